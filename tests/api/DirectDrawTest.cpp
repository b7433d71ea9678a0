// Elements of a host text engine drawn through _ORUPDF_ORUTEXEC, read back with qpdf,
// poppler and mupdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "api/OruT2PDFDLL.h"
#include "images/OruDib.h"
#include "support/OruEmfBuilder.h"
#include "support/OruHostMessages.h"
#include "support/OruPdfWords.h"
#include "support/OruPixmaps.h"
#include "support/OruTestFiles.h"

namespace
{
constexpr uint32_t kNone = 0x1FFFFFFF;
constexpr int32_t kAdvances = 345612;

// A memory document with one open page of width x height host units at res dots per inch.
struct TDirectPage
{
    TMessages Messages;
    TOruEngineHandle* H = ORUPDF_Initialize(0, 0, 0, 2, &TMessages::Callback, &Messages);

    TDirectPage(int32_t res, int32_t hostUnit, int32_t width, int32_t height, int32_t xOrigin = 0,
                int32_t drawOptions = 0)
    {
        ORUPDF_SetIProp(H, ORUPDF_IPROP_COMPRESSION, 0);
        ORUPDF_SetIProp(H, ORUPDF_IPROP_HOSTUNIT, hostUnit);
        ORUPDF_SetIProp(H, ORUPDF_IPROP_DRAWOPTIONS, drawOptions);
        ORUPDF_Action(H, ORUPDF_BEGINDOC, 0, const_cast<char*>(""));
        TOruPageRecord page{};
        page.PageWidth = width;
        page.PageHeight = height;
        page.XRes = page.YRes = res;
        page.TextColorOverride = static_cast<int32_t>(kNone);
        page.XOrigin = xOrigin;
        ORUPDF_InitializePage(H, 0, &page);
        ORUPDF_Action(H, ORUPDF_STARTPAGE, 0, nullptr);
    }
    ~TDirectPage() { ORUPDF_Finalize(H); }

    int32_t Draw(TOruDrawCommand& command, std::vector<int32_t> rect, const char* text = nullptr)
    {
        return _ORUPDF_ORUTEXEC(H, &command, rect.data(), text, 0, 0);
    }
    std::string LastError()
    {
        char buffer[256];
        ORUPDF_GetLastError(H, buffer, sizeof buffer);
        return buffer;
    }
    TOruPDFDeviceEX& Device() { return *OruFindEngine(H)->Device; }
    // Ends page and document; the bytes, checked by qpdf, are in a scratch file.
    std::string Finish(const std::string& name)
    {
        ORUPDF_Action(H, ORUPDF_ENDDOC, 0, nullptr);
        const int32_t size = ORUPDF_Action(H, ORUPDF_COPYOUTPUT, 0, nullptr);
        Bytes.assign(static_cast<size_t>(size), '\0');
        ORUPDF_Action(H, ORUPDF_COPYOUTPUT, size, Bytes.data());
        return CheckedFile(Bytes, name);
    }
    std::string Bytes;
};

TOruDrawCommand TextRun(const char* font, int32_t size, int32_t baseline, int32_t style = 0)
{
    TOruDrawCommand c{};
    c.Command = 0;
    c.FontSize = size;
    c.StyleFlags = style;
    c.Baseline = baseline;
    c.BackColor = kNone;
    std::strncpy(c.FontName, font, sizeof c.FontName - 1);
    return c;
}

TOruDrawCommand Element(uint8_t kind, uint32_t back = kNone)
{
    TOruDrawCommand c{};
    c.Command = kind;
    c.BackColor = back;
    c.ImageNumber = -1;
    return c;
}

// The font size in points of the first "Tf", times the page's scale "s 0 0 s 0 0 cm" if any.
double FirstFontPoints(const std::string& bytes)
{
    std::smatch scale, font;
    if (!std::regex_search(bytes, font, std::regex("/F[0-9]+ ([0-9.]+) Tf")))
        return 0;
    const bool scaled = std::regex_search(bytes, scale, std::regex("q ([0-9.]+) 0 0 [0-9.]+ 0 0 cm"));
    return (scaled ? std::stod(scale[1]) : 1.0) * std::stod(font[1]);
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

uint32_t SmallBitmap()
{
    TOruDibHeader header;
    header.Width = 2;
    header.Height = 2;
    header.BitCount = 24;
    const std::string info = DibHeaderBytes(header);
    const std::string bits(16, '\x40');
    return ORUPDF_CreateBitmap(info.data(), bits.data());
}
}

// Font heights are character heights at the page's resolution: Arial Narrow 8 is drawn at
// 8.5, super- and subscripts at two thirds, and twips or device units give the same size.
TEST(DirectDraw, RunFontSizes)
{
    struct TCase
    {
        int32_t Res, HostUnit;
        const char* Font;
        int32_t Size, Style;
        double Points;
    };
    const TCase cases[] = {
        {300, 200, "Arial Narrow", 8, 0, 8.4},      // lfHeight -35
        {300, 200, "Arial Narrow", 9, 0, 8.88},     // -37
        {300, 200, "arial narrow", 8, 0, 7.92},     // the name is compared with its case
        {144, 200, "Arial", 12, 0x10, 8},           // -16
        {144, 200, "Arial", 12, 0x08, 8},
        {72, 200, "Arial", 12, 0, 12},              // a cell height would give about 10.5
        {300, 200, "Arial", 12, 0, 12},             // 50 units, not the 49 of a 32-bit factor
        {300, 0, "Arial", 12, 0, 12},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.Font) + " " + std::to_string(c.Size) + " at " + std::to_string(c.Res));
        TDirectPage page(c.Res, c.HostUnit, 8 * c.Res, 10 * c.Res);
        TOruDrawCommand run = TextRun(c.Font, c.Size, c.Res, c.Style);
        EXPECT_EQ(page.Draw(run, {c.Res, c.Res / 2, 4 * c.Res, c.Res + 10}, "Size"), 0);
        page.Finish("direct-size.pdf");
        EXPECT_NEAR(FirstFontPoints(page.Bytes), c.Points, 0.01);
    }
}

// The same run placed one inch in and one inch down lands at (72, 72) points however the
// host counts: twips at 72 and at 300 dpi, device units with an x origin. Advances in twips
// are taken to the page's resolution as well.
TEST(DirectDraw, RunsLandOnTheHostRectangles)
{
    struct TCase
    {
        int32_t Res, HostUnit, XOrigin, Left, Baseline, Advance;
    };
    const TCase cases[] = {
        {72, 0, 0, 1440, 1440, 240},                // twips: 12 pt a character
        {300, 0, 0, 1440, 1440, 240},
        {300, 200, 150, 450, 300, 50},              // device units: 12 pt a character
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Res) + " dpi, host unit " + std::to_string(c.HostUnit));
        TDirectPage page(c.Res, c.HostUnit, 8 * c.Res, 10 * c.Res, c.XOrigin);
        TOruDrawCommand run = TextRun("Arial", 12, c.Baseline);
        const int32_t advances[4] = {c.Advance, c.Advance, c.Advance, c.Advance};
        run.ExtraKind = kAdvances;
        run.ExtraData = advances;
        page.Draw(run, {c.Left, c.Baseline / 2, c.Left + 8 * c.Advance, c.Baseline + c.Baseline / 4}, "WIDE");
        TOruDrawCommand plain = TextRun("Arial", 12, 2 * c.Baseline);
        page.Draw(plain, {c.Left, c.Baseline, c.Left + 8 * c.Advance, 3 * c.Baseline}, "Plain");
        const std::vector<TPdfWord> words = PdfWords(page.Finish("direct-place.pdf"));
        // The spaced run may read as several words: its extent is that of the first line's.
        TPdfWord wide{1e9, 0, -1e9, 0, ""};
        for (const TPdfWord& w : words)
            if (w.yMax < 100)
            {
                wide.xMin = std::min(wide.xMin, w.xMin);
                wide.xMax = std::max(wide.xMax, w.xMax);
                wide.yMax = w.yMax;
            }
        const TPdfWord* second = FindWord(words, "Plain");
        ASSERT_TRUE(second);
        EXPECT_NEAR(wide.xMin, 72, 0.5);
        EXPECT_NEAR(wide.xMax, 72 + 4 * 12, 0.5);   // the run is fitted to its advances
        EXPECT_NEAR(second->xMin, 72, 0.5);
        // A 12 pt Arial run: the baseline sits about 2.5 pt above the box's bottom.
        EXPECT_NEAR(wide.yMax, 72 + 2.5, 0.5);
        EXPECT_NEAR(second->yMax, 144 + 2.5, 0.5);
    }
}

// Backgrounds, borders and underlines as a renderer draws them, at 72 dpi on a 72 dpi page.
TEST(DirectDraw, BackgroundsBordersAndUnderlines)
{
    TDirectPage page(72, 200, 300, 300);
    TOruDrawCommand back = Element(7, 0x0000FF);                // red box 20..60, 20..40
    page.Draw(back, {20, 20, 60, 39});
    for (uint32_t none : {0x1FFFFFFFu, 0xFF000005u, 0x80000005u})
    {
        TOruDrawCommand nothing = Element(7, none);
        page.Draw(nothing, {100, 20, 140, 39});
        TOruDrawCommand run = TextRun("Arial", 10, 120);         // no box behind the text
        run.BackColor = none;
        page.Draw(run, {100, 100, 200, 125}, "Clear");
    }
    for (uint8_t side : {3, 4, 5, 6})                            // a frame 20..80 x 160..200
    {
        TOruDrawCommand border = Element(side);
        border.LineWidth = 2;
        page.Draw(border, {20, 160, 80, 201});
    }
    TOruDrawCommand under = Element(10);
    under.TextColor = 0xFF0000;                                   // blue
    under.Baseline = 249;
    page.Draw(under, {20, 240, 120, 255});
    const TOruPixmap pixels = RenderPage(page.Finish("direct-boxes.pdf"), 1, 72);
    ASSERT_FALSE(pixels.Empty());
    EXPECT_EQ(pixels.At(40, 30), std::string("\xFF\0\0", 3));
    EXPECT_EQ(pixels.At(120, 30), std::string("\xFF\xFF\xFF", 3));
    EXPECT_LT(pixels.MeanInk(100, 100, 200, 125), 0.05) << "only the glyphs";
    EXPECT_EQ(pixels.At(50, 160), std::string("\0\0\0", 3));    // top
    EXPECT_EQ(pixels.At(20, 180), std::string("\0\0\0", 3));    // left
    EXPECT_EQ(pixels.At(50, 200), std::string("\0\0\0", 3));    // bottom at Bottom - 1
    EXPECT_EQ(pixels.At(80, 180), std::string("\0\0\0", 3));    // right
    EXPECT_EQ(pixels.At(50, 180), std::string("\xFF\xFF\xFF", 3));
    EXPECT_EQ(pixels.At(60, 250), std::string("\0\0\xFF", 3)) << "underline in the text colour, one below the baseline";
}

// White backgrounds are drawn unless the drawing options skip white; commands 1, 8, 9 and
// those above 10 draw nothing.
TEST(DirectDraw, WhiteBackgroundsAndCommandsWithoutDrawing)
{
    for (int32_t options : {0, 0x0004})
    {
        TDirectPage page(72, 200, 300, 300, 0, options);
        TOruDrawCommand white = Element(7, 0xFFFFFF);
        page.Draw(white, {10, 10, 50, 50});
        for (uint8_t kind : {1, 8, 9, 11, 255})
        {
            TOruDrawCommand other = Element(kind, 0x00FF00);
            other.LineWidth = 5;
            page.Draw(other, {10, 10, 50, 50}, "none");
        }
        page.Finish("direct-white.pdf");
        EXPECT_EQ(Count(page.Bytes, "1 1 1 rg"), options ? 0u : 1u);
        EXPECT_EQ(Count(page.Bytes, " re"), options ? 0u : 1u);
        EXPECT_EQ(Count(page.Bytes, "Tj"), 0u);
    }
}

// One image made for a record and placed twice; a bad handle gives message 2 and no image;
// a number this document never gave out places nothing.
TEST(DirectDraw, ImagesAreMadeOnceAndPlacedByNumber)
{
    const uint32_t bitmap = SmallBitmap();
    ASSERT_NE(bitmap, 0u);
    TDirectPage page(144, 200, 1000, 1000);
    TOruDrawCommand image = Element(2);
    image.BitmapHandle = bitmap;
    page.Draw(image, {144, 144, 288, 288});
    EXPECT_EQ(int32_t{image.ImageNumber}, 1);     // a copy: the packed field is unaligned
    page.Draw(image, {432, 144, 576, 288});
    EXPECT_EQ(int32_t{image.ImageNumber}, 1);     // a copy: the packed field is unaligned

    TOruDrawCommand bad = Element(2);
    bad.BitmapHandle = 0x7FFF0001;
    page.Draw(bad, {144, 432, 288, 576});
    EXPECT_LT(int32_t{bad.ImageNumber}, 0);
    ASSERT_EQ(page.Messages.Items.size(), 1u);
    EXPECT_EQ(page.Messages.Items[0].first, 2);

    TOruDrawCommand stale = Element(2);
    stale.ImageNumber = 7;
    page.Draw(stale, {144, 432, 288, 576});
    const std::string path = page.Finish("direct-images.pdf");
    EXPECT_EQ(Count(page.Bytes, "/orut1 Do"), 2u);
    EXPECT_EQ(Count(page.Bytes, "/orut7"), 0u);
    const std::string list = RunCommand("pdfimages -list " + ShellQuoted(path)).Output;
    // Two placements of object 2, the one image.
    EXPECT_EQ(Count(list, "image       2     2  rgb     3   8  image  no         2  0"), 2u) << list;
    // Both placements at their rectangles: 72..144 and 216..288 points across, 72..144 down.
    const TOruPixmap pixels = RenderPage(path, 1, 72, true);
    EXPECT_GT(pixels.MeanInk(80, 80, 136, 136), 0.5);
    EXPECT_GT(pixels.MeanInk(224, 80, 280, 136), 0.5);
    EXPECT_LT(pixels.MeanInk(150, 80, 210, 136), 0.01);
    ORUPDF_DeleteBitmap(bitmap);
}

// Errors leave the element out but reach the host; the fixed scale is taken off on that path
// too, and a metafile played after direct elements is drawn at its own scale.
TEST(DirectDraw, ErrorsAreReportedAndTheScaleIsRestored)
{
    TDirectPage page(300, 200, 2550, 3300);
    ORUPDF_Action(page.H, ORUPDF_ENDPAGE, 0, nullptr);
    TOruDrawCommand run = TextRun("Arial", 12, 300);
    EXPECT_EQ(page.Draw(run, {300, 250, 900, 320}, "No page"), 0);
    EXPECT_EQ(page.LastError(), "Output is not open!");
    ASSERT_FALSE(page.Messages.Items.empty());
    EXPECT_EQ(page.Messages.Items.back(), std::make_pair(11, std::string("Output is not open!")));
    EXPECT_EQ(page.Device().FDCStack.FFixed, 0);

    ORUPDF_Action(page.H, ORUPDF_STARTPAGE, 0, nullptr);
    // Null text and null advances draw no text and do not fail.
    run.ExtraKind = kAdvances;
    EXPECT_EQ(page.Draw(run, {300, 250, 900, 320}, nullptr), 0);
    EXPECT_EQ(page.Draw(run, {300, 250, 900, 320}, "Fine"), 0);
    EXPECT_EQ(page.LastError(), "");
    TOruDrawCommand back = Element(7, 0x00FF00);
    page.Draw(back, {300, 600, 900, 900});

    // A rectangle over the page's upper-left quarter in a 96 dpi metafile.
    const std::string emf = TOruEmfBuilder()
                                .Header({0, 0, 816, 1056})
                                .CreateBrush(1, 0, 0x000000)
                                .SelectObject(1)
                                .Rectangle(0, 0, 408, 528)
                                .Eof()
                                .Bytes();
    const uint32_t metafile =
        ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
    EXPECT_EQ(ORUPDF_Action(page.H, ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr), 0);
    ORUPDF_DeleteEnhMetaFile(metafile);
    const std::string path = page.Finish("direct-then-metafile.pdf");
    EXPECT_NE(FindWord(PdfWords(path), "Fine"), nullptr);
    const TOruPixmap pixels = RenderPage(path, 2, 72, true);
    ASSERT_FALSE(pixels.Empty());
    EXPECT_GT(pixels.MeanInk(10, 10, 296, 386), 0.9) << "the metafile's quarter";
    EXPECT_LT(pixels.MeanInk(310, 400, 600, 780), 0.01);
}

// Every run sets its whole font: a character set and an escapement left by the run or the
// metafile before do not carry over.
TEST(DirectDraw, EachRunSetsItsWholeFont)
{
    TDirectPage page(72, 200, 600, 800);
    TOruDrawCommand cyrillic = TextRun("Arial", 12, 100);
    cyrillic.ExtraFlags = 0x02;
    cyrillic.Charset = 204;
    page.Draw(cyrillic, {72, 80, 300, 110}, "abc");
    EXPECT_EQ(page.Device().DC().FLogFont.CharSet, 204);
    page.Device().DC().FLogFont.Escapement = 900;
    page.Device().DC().FLogFont.Orientation = 900;
    TOruDrawCommand plain = TextRun("Arial", 12, 200, 0x02);
    page.Draw(plain, {72, 180, 300, 210}, "Upright");
    EXPECT_EQ(page.Device().DC().FLogFont.CharSet, 0);
    const std::vector<TPdfWord> words = PdfWords(page.Finish("direct-font.pdf"));
    const TPdfWord* upright = FindWord(words, "Upright");
    ASSERT_NE(upright, nullptr);
    EXPECT_GT(upright->xMax - upright->xMin, 3 * (upright->yMax - upright->yMin)) << "not turned";
}
