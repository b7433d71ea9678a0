// Sample metafiles that ship in samples/.
#include "support/OruSamples.h"

#include "support/OruEmfBuilder.h"

namespace
{
// A bottom-up 24-bit DIB: BITMAPINFOHEADER and rows of blue, green, red padded to 4 bytes.
void GradientBitmap(int32_t width, int32_t height, std::string& info, std::string& bits)
{
    info.clear();
    TOruEmfBuilder::PutU32(info, 40);
    TOruEmfBuilder::PutI32(info, width);
    TOruEmfBuilder::PutI32(info, height);
    TOruEmfBuilder::PutU16(info, 1);
    TOruEmfBuilder::PutU16(info, 24);
    for (int i = 0; i < 6; ++i)
        TOruEmfBuilder::PutU32(info, 0);    // BI_RGB, sizes, resolutions and colour counts
    bits.clear();
    const int32_t stride = (width * 3 + 3) & ~3;
    for (int32_t y = 0; y < height; ++y)
    {
        std::string row;
        for (int32_t x = 0; x < width; ++x)
        {
            row += static_cast<char>(255 - x * 255 / (width - 1));   // blue
            row += static_cast<char>(y * 255 / (height - 1));        // green
            row += static_cast<char>(x * 255 / (width - 1));         // red
        }
        row.resize(static_cast<size_t>(stride), '\0');
        bits += row;
    }
}

void Text(TOruEmfBuilder& b, int32_t x, int32_t y, const std::u16string& text)
{
    TOruEmfText t;
    t.X = x;
    t.Y = y;
    b.ExtTextOutW(t, text);
}
}

std::string OruReportSample()
{
    TOruEmfBuilder b;
    // An A4 page at 96 pixels per inch.
    b.Header({0, 0, 794, 1123}, {0, 0, 21000, 29700});
    b.SetBkMode(1).SetTextAlign(0x18);      // transparent text on its baseline

    // Title band.
    b.CreateBrush(1, 0, 0x6B3A1F).SelectObject(1).SelectObject(0x80000000u | 8);
    b.Rectangle(0, 0, 794, 110);
    TOruEmfFont title;
    title.Height = -34;
    title.Weight = 700;
    b.CreateFont(2, title).SelectObject(2).SetTextColor(0xFFFFFF);
    Text(b, 60, 70, u"Quarterly report");
    TOruEmfFont subtitle;
    subtitle.Height = -15;
    subtitle.Italic = 1;
    b.CreateFont(3, subtitle).SelectObject(3);
    Text(b, 62, 95, u"Made with quovpdf from an enhanced metafile");

    // Body text in a serif face.
    TOruEmfFont body;
    body.Height = -15;
    body.Face = u"Times New Roman";
    b.CreateFont(4, body).SelectObject(4).SetTextColor(0x202020);
    const char16_t* lines[] = {
        u"Sales grew in every region this quarter. The chart below shows the",
        u"monthly figures by region; the shapes beside it summarise the share",
        u"of each product line. Accented names such as Zürich, Kraków and",
        u"Malmö are drawn in the Windows code page of their font.",
    };
    int32_t y = 170;
    for (const char16_t* line : lines)
    {
        Text(b, 60, y, line);
        y += 22;
    }
    TOruEmfFont heading;
    heading.Height = -20;
    heading.Weight = 700;
    b.CreateFont(5, heading).SelectObject(5).SetTextColor(0x6B3A1F);
    Text(b, 60, 290, u"Monthly figures");

    // The chart: a bitmap in a thin frame.
    std::string info, bits;
    GradientBitmap(64, 48, info, bits);
    b.StretchDIBits(60, 310, 320, 240, 0, 0, 64, 48, info, bits);
    b.CreatePen(6, 0, 1, 0x404040).SelectObject(6).SelectObject(0x80000000u | 5);   // hollow brush
    b.Rectangle(60, 310, 380, 550);

    // Product shares: a pie of three slices.
    b.CreatePen(7, 0, 2, 0xFFFFFF).SelectObject(7);
    b.CreateBrush(8, 0, 0x3CB4E6).SelectObject(8);
    b.ArcLike(47, {450, 320, 690, 560}, {690, 440}, {570, 320});
    b.CreateBrush(9, 0, 0x3232C8).SelectObject(9);
    b.ArcLike(47, {450, 320, 690, 560}, {570, 320}, {450, 500});
    b.CreateBrush(10, 0, 0x50B450).SelectObject(10);
    b.ArcLike(47, {450, 320, 690, 560}, {450, 500}, {690, 440});

    // A link the engine turns into an annotation when automatic links are on.
    b.SelectObject(4).SetTextColor(0xC00000);
    Text(b, 60, 600, u"http://example.com/reports");
    b.Eof();
    return b.Bytes();
}
