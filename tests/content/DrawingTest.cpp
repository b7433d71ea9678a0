// What GDI draws, read back by independent readers: clips, brushes, pens, pages.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "support/OruDrawnPage.h"
#include "support/OruEmfBuilder.h"

namespace
{
using B = TOruEmfBuilder;
constexpr uint32_t kStock = 0x80000000u;
constexpr uint32_t kBlackBrush = kStock + 4, kNullPen = kStock + 8;
enum : int32_t { kAnd = 1, kOr = 2, kXor = 3, kDiff = 4, kCopy = 5 };

// 400 x 300 pixels at 96 dpi: a page of 300 x 225 points, 0.75 points to the pixel.
B Picture()
{
    B b;
    b.Header({0, 0, 399, 299}, {0, 0, 10583, 7937});
    return b;
}

// The whole picture filled black after the clip records of `clip`.
std::string FilledAfter(const std::function<void(B&)>& clip, int32_t options = 0x0020)
{
    B b = Picture();
    clip(b);
    b.SelectObject(kBlackBrush).SelectObject(kNullPen).Rectangle(0, 0, 400, 300).Eof();
    const TOruDrawnPage page = DrawnPage(b.Bytes(), options);
    EXPECT_EQ(page.ReaderWarnings(), "");
    // Pixels 50, 150, 250 and 350 of row 50.
    return page.Pattern(37, {37, 112, 187, 262});
}

B& PathRect(B& b, int32_t l, int32_t r)
{
    return b.BeginPath().Rectangle(l, 0, r, 300).EndPath();
}
}

TEST(Drawing, ClipRegionsCombineAsGdiCombinesThem)
{
    const struct
    {
        const char* Name;
        std::function<void(B&)> Clip;
        const char* Expected;
    } cases[] = {
        {"intersect", [](B& b) { b.IntersectClipRect(0, 0, 200, 300).ExtSelectClipRgn(kAnd, {{100, 0, 400, 300}}); },
         "oXoo"},
        {"union", [](B& b) { b.ExtSelectClipRgn(kCopy, {{0, 0, 100, 300}}).ExtSelectClipRgn(kOr, {{200, 0, 300, 300}}); },
         "XoXo"},
        {"exclusive or",
         [](B& b) { b.ExtSelectClipRgn(kCopy, {{0, 0, 200, 300}}).ExtSelectClipRgn(kXor, {{100, 0, 300, 300}}); },
         "XoXo"},
        {"difference",
         [](B& b) { b.ExtSelectClipRgn(kCopy, {{0, 0, 300, 300}}).ExtSelectClipRgn(kDiff, {{100, 0, 200, 300}}); },
         "XoXo"},
        {"copy replaces", [](B& b) { b.IntersectClipRect(0, 0, 100, 300).ExtSelectClipRgn(kCopy, {{200, 0, 300, 300}}); },
         "ooXo"},
        {"no region removes the clip", [](B& b) { b.IntersectClipRect(0, 0, 100, 300).ExtSelectClipRgn(kCopy, {}); },
         "XXXX"},
        {"union with no clip is the whole surface", [](B& b) { b.ExtSelectClipRgn(kOr, {{0, 0, 100, 300}}); }, "XXXX"},
        {"exclude", [](B& b) { b.ExcludeClipRect(100, 0, 200, 300); }, "XoXX"},
        {"offset", [](B& b) { b.ExtSelectClipRgn(kCopy, {{0, 0, 100, 300}}).OffsetClipRgn(200, 0); }, "ooXo"},
        {"meta region stays under a copy",
         [](B& b) { b.IntersectClipRect(0, 0, 200, 300).SetMetaRgn().ExtSelectClipRgn(kCopy, {{100, 0, 400, 300}}); },
         "oXoo"},
        {"restore brings the saved clip back",
         [](B& b) { b.IntersectClipRect(0, 0, 300, 300).SaveDC().IntersectClipRect(0, 0, 100, 300).RestoreDC(); },
         "XXXo"},
        {"clip path and", [](B& b) { PathRect(b.IntersectClipRect(0, 0, 200, 300), 100, 400).SelectClipPath(kAnd); },
         "oXoo"},
        {"clip path difference", [](B& b) { PathRect(b, 100, 200).SelectClipPath(kDiff); }, "XoXX"},
        {"clip path copy", [](B& b) { PathRect(b.IntersectClipRect(0, 0, 100, 300), 200, 300).SelectClipPath(kCopy); },
         "ooXo"},
        {"clip path union",
         [](B& b) { PathRect(b.ExtSelectClipRgn(kCopy, {{0, 0, 100, 300}}), 200, 300).SelectClipPath(kOr); }, "XoXo"},
        {"clip path exclusive or",
         [](B& b) { PathRect(b.ExtSelectClipRgn(kCopy, {{0, 0, 200, 300}}), 100, 300).SelectClipPath(kXor); }, "XoXo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilledAfter(c.Clip), c.Expected) << c.Name;
    // Hosts that leave clip records off still get clip paths.
    EXPECT_EQ(FilledAfter([](B& b) { b.IntersectClipRect(0, 0, 100, 300); }, 0), "XXXX");
    EXPECT_EQ(FilledAfter([](B& b) { PathRect(b, 100, 200).SelectClipPath(kCopy); }, 0), "oXoo");
}

TEST(Drawing, ContentHasNoPaintingOrClosepathWithoutAPath)
{
    // Brackets with nothing in them, and a figure closed where none was begun.
    B b = Picture();
    b.CloseFigure().BeginPath().CloseFigure().EndPath().FillPath().BeginPath().EndPath().StrokeAndFillPath();
    b.BeginPath().EndPath().SelectClipPath(kAnd).SelectObject(kBlackBrush).Rectangle(10, 10, 20, 20).Eof();
    const TOruDrawnPage page = DrawnPage(b.Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    EXPECT_EQ(page.Content.find(" h "), std::string::npos) << page.Content;
}

TEST(Drawing, PagesTakeTheFrameExtentWithinTheLargestPage)
{
    // A picture of 84 x 101 points whose frame lies 12,000 points from the origin.
    B offset;
    offset.Header({16000, 16000, 16111, 16134}, {423333, 423333, 426296, 426896});
    offset.SelectObject(kBlackBrush).SelectObject(kNullPen).Rectangle(16000, 16000, 16112, 16135).Eof();
    const TOruDrawnPage near = DrawnPage(offset.Bytes());
    EXPECT_EQ(near.Width, 84);
    EXPECT_EQ(near.Height, 101);
    EXPECT_EQ(near.Pattern(50, {2, 42, 81}), "XXX");
    EXPECT_EQ(near.Messages, "");
    // A picture of 1,000,000 x 500,000 points is scaled to the largest page readers draw.
    B huge;
    huge.Header({0, 0, 1333332, 666666}, {0, 0, 35277777, 17638888});
    huge.SelectObject(kBlackBrush).SelectObject(kNullPen).Rectangle(0, 0, 666667, 666667).Eof();
    const TOruDrawnPage far = DrawnPage(huge.Bytes());
    EXPECT_EQ(far.Width, 14400);
    EXPECT_EQ(far.Height, 7200);
    EXPECT_EQ(far.ReaderWarnings(), "");
    EXPECT_EQ(far.Messages, "Picture of 1000000 x 500000 points scaled down to fit a page of at most 14400 points\n");
    // The square of 500,000 points is the left half.
    const TOruPixmap small = RenderPage(far.Path, 1, 2);
    EXPECT_EQ(small.At(50, 100), std::string(3, '\0'));
    EXPECT_EQ(small.At(350, 100), std::string(3, '\xFF'));
}

namespace
{
// A BITMAPINFOHEADER (and colour table) of a bottom-up DIB.
std::string DibHeader(int32_t width, int32_t height, uint16_t bitCount, const std::vector<uint32_t>& table = {})
{
    std::string h;
    B::PutU32(h, 40);
    B::PutI32(h, width);
    B::PutI32(h, height);
    B::PutU16(h, 1);
    B::PutU16(h, bitCount);
    for (int i = 0; i < 6; ++i)
        B::PutU32(h, i == 4 ? static_cast<uint32_t>(table.size()) : 0);
    for (const uint32_t c : table)
        B::PutU32(h, c);
    return h;
}

std::string Bgr(uint8_t r, uint8_t g, uint8_t b)
{
    return std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r)};
}

// 40 x 30 pixels; rendered at 288 dpi a pixel is 3 x 3 render pixels. poppler smooths images it
// enlarges, so a pixel's own colour is at its top left corner.
B Small()
{
    B b;
    b.Header({0, 0, 39, 29}, {0, 0, 1058, 794});
    return b;
}

// The name of a pure colour; with nearest, of the pure colour each sample is closest to.
std::string ColourName(std::string rgb, bool nearest = false)
{
    if (nearest && rgb.size() == 3)
        for (char& c : rgb)
            c = static_cast<uint8_t>(c) >= 128 ? '\xFF' : '\0';
    return rgb == std::string("\xFF\x00\x00", 3) ? "red" : rgb == std::string("\x00\xFF\x00", 3) ? "green"
         : rgb == std::string("\x00\x00\xFF", 3) ? "blue" : rgb == std::string("\xFF\xFF\x00", 3) ? "yellow"
         : rgb == std::string("\xFF\xFF\xFF", 3) ? "white" : rgb == std::string(3, '\0') ? "black"
         : rgb == std::string("\x00\xFF\xFF", 3) ? "cyan" : rgb == std::string("\xFF\x80\x00", 3) ? "orange" : "other";
}

// The colour name of a picture pixel rendered at 288 dpi, sampled `within` render pixels from
// its top left corner (the middle, 1, keeps clear of the smoothing of neighbouring edges).
std::string At(const TOruPixmap& p, int pixelX, int pixelY, int within = 0)
{
    return ColourName(p.At(3 * pixelX + within, 3 * pixelY + within));
}

// How many render pixels of a block of the picture have each colour name.
std::map<std::string, int> Colours(const TOruPixmap& p, int fromX, int fromY, int size)
{
    std::map<std::string, int> count;
    for (int y = fromY; y < fromY + size; ++y)
        for (int x = fromX; x < fromX + size; ++x)
            ++count[At(p, x, y)];
    return count;
}
}

TEST(Drawing, BrushesPaintAsGdiPaintsThem)
{
    // Before any brush is selected GDI fills with the white stock brush.
    B plain = Small();
    plain.Rectangle(0, 0, 40, 30).Eof();
    const TOruDrawnPage first = DrawnPage(plain.Bytes());
    const TOruPixmap firstPixels = RenderPage(first.Path, 1, 288);
    EXPECT_EQ(At(firstPixels, 20, 15), "white");

    // A cross hatch in red: transparent gaps show what is under them, opaque gaps the
    // background colour.
    for (const bool opaque : {false, true})
    {
        SCOPED_TRACE(opaque);
        B b = Small();
        b.SelectObject(kNullPen).SelectObject(kBlackBrush).Rectangle(0, 0, 40, 30);
        b.CreateBrush(1, 2, 0x0000FF, 4).SelectObject(1).SetBkColor(0xFF0000).SetBkMode(opaque ? 2 : 1);
        b.Rectangle(0, 0, 40, 30).Eof();
        const TOruDrawnPage page = DrawnPage(b.Bytes());
        EXPECT_EQ(page.ReaderWarnings(), "");
        EXPECT_NE(page.Content.find("/Pattern cs /P1 scn "), std::string::npos) << page.Content;
        const std::map<std::string, int> colours = Colours(RenderPage(page.Path, 1, 288), 8, 8, 16);
        EXPECT_GT(colours.count("red") ? colours.at("red") : 0, 16 * 16 / 8);
        EXPECT_GT(colours.count(opaque ? "blue" : "black") ? colours.at(opaque ? "blue" : "black") : 0, 16 * 16 / 2);
        EXPECT_EQ(colours.count(opaque ? "black" : "blue"), 0u);
    }

    // A bitmap brush repeats its bitmap from the brush origin; a monochrome one takes the
    // text colour for 0 bits and the background colour for 1 bits.
    const std::string dib = DibHeader(2, 2, 24);
    const std::string bits = Bgr(0, 0, 255) + Bgr(255, 255, 0) + std::string(2, '\0') +   // bottom row
                             Bgr(255, 0, 0) + Bgr(0, 255, 0) + std::string(2, '\0');       // top row
    const std::string mono = DibHeader(2, 1, 1, {0x000000, 0xFFFFFF});
    const std::string monoBits("\x40\0\0\0", 4);                                           // 0, 1
    const struct
    {
        const char* Name;
        std::function<void(B&)> Brush;
        const char* Expected;           // pixels (0, 0), (1, 0), (0, 1), (3, 1)
    } cases[] = {
        {"bitmap", [&](B& b) { b.CreatePatternBrush(1, dib, bits); }, "red green blue yellow"},
        {"moved origin", [&](B& b) { b.SetBrushOrg(1, 0).CreatePatternBrush(1, dib, bits); }, "green red yellow blue"},
        {"monochrome", [&](B& b) { b.SetTextColor(0x0000FF).SetBkColor(0xFF0000).CreatePatternBrush(1, mono, monoBits, true); },
         "red blue red blue"},
    };
    for (const auto& c : cases)
    {
        B b = Small();
        c.Brush(b);
        b.SelectObject(1).SelectObject(kNullPen).Rectangle(0, 0, 40, 30).Eof();
        const TOruDrawnPage page = DrawnPage(b.Bytes());
        EXPECT_EQ(page.ReaderWarnings(), "") << c.Name;
        const TOruPixmap p = RenderPage(page.Path, 1, 288);
        EXPECT_EQ(At(p, 0, 0) + " " + At(p, 1, 0) + " " + At(p, 0, 1) + " " + At(p, 3, 1), c.Expected) << c.Name;
    }
}

TEST(Drawing, PensDrawTheirEndsJoinsAndDashes)
{
    enum : uint32_t { kGeometric = 0x10000, kUserStyle = 7, kFlat = 0x200, kMiter = 0x2000, kSquare = 0x100,
                      kBevel = 0x1000 };
    // A geometric pen 4 pixels wide with a user style of 8 on and 4 off, flat ends and mitred joins.
    B b = Small();
    b.ExtCreatePen(1, kGeometric | kUserStyle | kFlat | kMiter, 4, 0, {8, 4}).SelectObject(1).SetMiterLimit(4);
    b.MoveTo(0, 10).LineTo(40, 10);
    b.ExtCreatePen(2, kGeometric | kSquare | kBevel, 2, 0).SelectObject(2).MoveTo(0, 25).LineTo(20, 25);
    b.CreatePen(3, 1, 1, 0).SelectObject(3).MoveTo(0, 2).LineTo(40, 2);
    b.Eof();
    const TOruDrawnPage page = DrawnPage(b.Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    for (const char* op : {"[8.000 4.000] 0 d 0 J 4.000 M ", "[] 0 d 2 J 2 j ", "[18.000 6.000] 0 d 1 J "})
        EXPECT_NE(page.Content.find(op), std::string::npos) << op << " in " << page.Content;
    const TOruPixmap p = RenderPage(page.Path, 1, 288);
    // Dashes on pixels 0 to 7 and 12 to 19, gaps on 8 to 11; the flat end stops at pixel 40.
    std::string dashes;
    for (const int x : {1, 6, 9, 10, 13, 18, 21})
        dashes += At(p, x, 10) == "black" ? 'X' : 'o';
    EXPECT_EQ(dashes, "XXooXXo");
    // The square end reaches a pen half width past the line's end.
    EXPECT_EQ(At(p, 20, 25), "black");
    EXPECT_EQ(At(p, 22, 25), "white");

    // In opaque mode the gaps of a dashed pen (12 on, 4 off) take the background colour.
    B opaque = Small();
    opaque.ExtCreatePen(1, kGeometric | kFlat | 1, 4, 0).SelectObject(1).SetBkColor(0x0000FF).SetBkMode(2);
    opaque.MoveTo(0, 10).LineTo(40, 10).Eof();
    const TOruDrawnPage gaps = DrawnPage(opaque.Bytes());
    EXPECT_EQ(gaps.ReaderWarnings(), "");
    const TOruPixmap g = RenderPage(gaps.Path, 1, 288);
    EXPECT_EQ(At(g, 5, 10) + " " + At(g, 13, 10) + " " + At(g, 20, 10), "black red black");
}

TEST(Drawing, PathBracketsHoldOnlyTheirPath)
{
    // Drawings GDI leaves out of an open path bracket, between two figures of the path: the
    // path is whole, both figures are filled and the drawing at the right is not there.
    const std::string dib = DibHeader(2, 2, 24);
    const std::string black = Bgr(0, 0, 0) + Bgr(0, 0, 0) + std::string(2, '\0');
    const struct
    {
        const char* Name;
        std::function<void(B&)> Draw;
    } cases[] = {
        {"stretched bitmap", [](B& b) { b.StretchDIBits(250, 0, 150, 300, 2, 2, 0); }},
        {"alpha blend", [&](B& b) { b.AlphaBlend(250, 0, 150, 300, dib, black + black, 255, false); }},
        {"scan lines", [&](B& b) { b.SetDIBitsToDevice(250, 0, 0, 0, 2, 2, 0, 2, dib, black + black); }},
        {"gradient", [](B& b) { b.GradientFill({{250, 0, 0, 0, 0}, {400, 300, 0, 0, 0}}, {0, 1}, 0); }},
        {"pattern copy", [](B& b) { b.BitBlt(250, 0, 150, 300, 0x00F00021); }},
        {"region", [](B& b) { b.PaintRegion(B::EMR_PAINTRGN, {{250, 0, 400, 300}}); }},
        {"pixel", [](B& b) { b.SetPixel(350, 50, 0); }},
    };
    for (const auto& c : cases)
    {
        B b = Picture();
        b.SelectObject(kBlackBrush).SelectObject(kNullPen).BeginPath().Rectangle(0, 0, 100, 300);
        c.Draw(b);
        b.Rectangle(100, 0, 200, 300).EndPath().FillPath().Eof();
        const TOruDrawnPage page = DrawnPage(b.Bytes());
        EXPECT_EQ(page.ReaderWarnings(), "") << c.Name;
        EXPECT_EQ(page.Pattern(37, {37, 112, 187, 262}), "XXoo") << c.Name;
    }
    // The state a bracket's painting needs goes before its path: a dashed pen's lines and
    // polygons of several figures.
    B b = Picture();
    b.ExtCreatePen(1, 0x00010001, 1, 0x0000FF).SelectObject(1).BeginPath().MoveTo(10, 10).LineTo(390, 10);
    b.MoveTo(10, 20).LineTo(390, 20).EndPath().StrokePath();
    b.CreateBrush(2, 0, 0x00FF00).SelectObject(2);
    b.PolyPoly(B::EMR_POLYPOLYGON16, {{{0, 100}, {200, 100}, {200, 300}}, {{200, 100}, {400, 100}, {400, 300}}}).Eof();
    EXPECT_EQ(DrawnPage(b.Bytes()).ReaderWarnings(), "");
    // A bracket the metafile never ends is given up at the end of the page.
    B open = Picture();
    open.BeginPath().MoveTo(10, 10).LineTo(390, 290).Eof();
    EXPECT_EQ(DrawnPage(open.Bytes()).ReaderWarnings(), "");
}

TEST(Drawing, PixelsPolygonsAndPaletteColours)
{
    B b = Small();
    // A polygon inside another is a hole under the alternate rule, as one path.
    b.SelectObject(kBlackBrush).SelectObject(kNullPen);
    b.PolyPoly(B::EMR_POLYPOLYGON, {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{5, 5}, {15, 5}, {15, 15}, {5, 15}}});
    // A pixel in its own colour, and a brush in palette entry 1.
    b.SetPixel(30, 5, 0x0000FF);
    b.CreatePalette(2, {0x00FF00, 0xFF0000}).SelectPalette(2);
    b.CreateBrush(1, 0, 0x01000001).SelectObject(1).Rectangle(25, 15, 40, 30);
    // Text in palette entry 1 on an opaque background in entry 0.
    TOruEmfText text;
    text.X = 0;
    text.Y = 22;
    text.Options = 2;
    text.Rect = {0, 22, 20, 30};
    b.CreateFont(3, 8, u"Arial").SelectObject(3).SetTextColor(0x01000001).SetBkColor(0x01000000);
    b.ExtTextOutW(text, u"i").Eof();
    const TOruDrawnPage page = DrawnPage(b.Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    const TOruPixmap p = RenderPage(page.Path, 1, 288);
    EXPECT_EQ(At(p, 2, 2), "black");
    EXPECT_EQ(At(p, 10, 10), "white");
    EXPECT_EQ(At(p, 30, 5), "red");
    EXPECT_EQ(At(p, 31, 5), "white");
    EXPECT_EQ(At(p, 32, 20), "blue");
    EXPECT_EQ(At(p, 18, 28), "green");
    EXPECT_NE(page.Content.find("0 0 1 rg"), std::string::npos) << page.Content;
}

namespace
{
// A rendered "RRGGBB" pixel within a few steps of the colour expected.
::testing::AssertionResult Near(const std::string& hex, uint32_t rgb)
{
    if (hex.size() != 6)
        return ::testing::AssertionFailure() << hex;
    const uint32_t got = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 12)
            return ::testing::AssertionFailure() << hex;
    return ::testing::AssertionSuccess();
}
}

TEST(Drawing, GradientFillsShadeRectanglesAndTriangles)
{
    // Horizontal red to blue; vertical green (top) to black; the same horizontal one given
    // right to left; a triangle red, green, blue; and a rectangle naming a vertex the record
    // lacks, which GDI refuses whole.
    constexpr uint16_t F = 0xFFFF;
    B b = Picture();
    b.GradientFill({{0, 0, F, 0, 0}, {200, 100, 0, 0, F}}, {0, 1}, 0);
    b.GradientFill({{200, 0, 0, F, 0}, {400, 100, 0, 0, 0}}, {0, 1}, 1);
    b.GradientFill({{400, 150, F, 0, 0}, {200, 250, 0, 0, F}}, {0, 1}, 0);
    b.GradientFill({{0, 150, F, 0, 0}, {200, 150, 0, F, 0}, {0, 300, 0, 0, F}}, {0, 1, 2}, 2);
    b.GradientFill({{300, 260, 0, 0, 0}, {400, 300, 0, 0, 0}}, {0, 7}, 0);
    const TOruDrawnPage page = DrawnPage(b.Eof().Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    EXPECT_NE(page.Content.find(" re W n /Sh1 sh Q"), std::string::npos) << page.Content;
    const struct
    {
        int X, Y;                       // picture pixels
        uint32_t Rgb;                   // 0xRRGGBB
    } points[] = {
        {4, 50, 0xFF0000}, {100, 50, 0x800080}, {196, 50, 0x0000FF}, {100, 104, 0xFFFFFF},   // horizontal
        {300, 4, 0x00FF00}, {300, 50, 0x008000}, {300, 96, 0x000000}, {300, 104, 0xFFFFFF}, // vertical
        {396, 200, 0xFF0000}, {204, 200, 0x0000FF}, {300, 146, 0xFFFFFF},                    // right to left
        {2, 152, 0xFF0000}, {197, 151, 0x00FF00}, {1, 297, 0x0000FF}, {150, 260, 0xFFFFFF},  // triangle
        {350, 280, 0xFFFFFF},                                                                  // refused
    };
    for (const auto& p : points)
        EXPECT_TRUE(Near(page.Pixel(p.X * 3 / 4, p.Y * 3 / 4), p.Rgb)) << p.X << "," << p.Y;
}

namespace
{
constexpr uint32_t kBlackness = 0x00000042, kWhiteness = 0x00FF0062, kPatCopy = 0x00F00021, kDstInvert = 0x00550009,
                   kPatInvert = 0x005A0049, kPatAnd = 0x00A000C9;

// The pixels of a picture whose left half is black, at a point of each half and at (1, 0).
std::string HalvesAfter(const std::function<void(B&)>& draw, int32_t options = 0x0020)
{
    B b = Small();
    b.SelectObject(kNullPen).BitBlt(0, 0, 20, 30, kBlackness);
    draw(b);
    b.Eof();
    const TOruDrawnPage page = DrawnPage(b.Bytes(), options);
    EXPECT_EQ(page.ReaderWarnings(), "");
    const TOruPixmap p = RenderPage(page.Path, 1, 288);
    return At(p, 5, 15) + " " + At(p, 30, 15) + " " + At(p, 1, 0);
}
}

TEST(Drawing, BlitsWithoutASourceApplyTheirRasterOperation)
{
    const std::string dib = DibHeader(2, 2, 24);
    const std::string bits = Bgr(0, 0, 255) + Bgr(255, 255, 0) + std::string(2, '\0') +
                             Bgr(255, 0, 0) + Bgr(0, 255, 0) + std::string(2, '\0');
    const auto red = [](B& b) { b.CreateBrush(1, 0, 0x0000FF).SelectObject(1); };
    const struct
    {
        const char* Name;
        std::function<void(B&)> Draw;
        const char* Expected;           // over black, over white, pixel (1, 0)
    } cases[] = {
        {"whiteness", [](B& b) { b.BitBlt(0, 0, 40, 30, kWhiteness); }, "white white white"},
        {"pattern copy with a solid brush", [&](B& b) { red(b); b.BitBlt(0, 0, 40, 30, kPatCopy); }, "red red red"},
        {"pattern copy with a bitmap brush",
         [&](B& b) { b.CreatePatternBrush(1, dib, bits).SelectObject(1).BitBlt(0, 0, 40, 30, kPatCopy); },
         "yellow blue green"},
        {"pattern copy with the null brush", [](B& b) { b.SelectObject(kStock + 5).BitBlt(0, 0, 40, 30, kPatCopy); },
         "black white black"},
        {"destination inverted", [](B& b) { b.BitBlt(0, 0, 40, 30, kDstInvert); }, "white black white"},
        {"pattern inverted onto the destination", [&](B& b) { red(b); b.BitBlt(0, 0, 40, 30, kPatInvert); },
         "red cyan red"},
        {"pattern and destination", [&](B& b) { red(b); b.BitBlt(0, 0, 40, 30, kPatAnd); }, "black red black"},
        {"destination kept", [&](B& b) { red(b); b.BitBlt(0, 0, 40, 30, 0x00AA0029); }, "black white black"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HalvesAfter(c.Draw), c.Expected) << c.Name;
    // Hosts that asked for output without blending, or without pattern fills, keep what they had.
    EXPECT_EQ(HalvesAfter([](B& b) { b.BitBlt(0, 0, 40, 30, kDstInvert); }, 0x0220), "black white black");
    EXPECT_EQ(HalvesAfter([&](B& b) { red(b); b.BitBlt(0, 0, 40, 30, kPatCopy); }, 0x0021), "black white black");
    // Hosts that never paint white get no white page ground to blend with.
    EXPECT_EQ(HalvesAfter([](B& b) { b.BitBlt(0, 0, 40, 30, kDstInvert); }, 0x0024), "white white white");
}

TEST(Drawing, MixModesPaintAsTheyDoOnAWhitePage)
{
    const struct
    {
        int32_t Mode;
        const char* Expected;           // over black, over white, over black
    } cases[] = {
        {13, "red red red"},     {11, "black white black"}, {1, "black black black"}, {16, "white white white"},
        {6, "white black white"}, {7, "red cyan red"},      {10, "cyan red cyan"},     {4, "cyan cyan cyan"},
        {9, "black red black"},  {15, "red white red"},
    };
    const auto fill = [](int32_t mode) {
        return [mode](B& b) {
            b.CreateBrush(1, 0, 0x0000FF).SelectObject(1).SetROP2(mode).Rectangle(0, 0, 40, 30);
        };
    };
    for (const auto& c : cases)
        EXPECT_EQ(HalvesAfter(fill(c.Mode)), c.Expected) << c.Mode;
    // A line under R2_NOP leaves the page as it is; without blending XOR paints the pen.
    EXPECT_EQ(HalvesAfter([](B& b) { b.CreatePen(1, 0, 5, 0x0000FF).SelectObject(1).SetROP2(11).MoveTo(0, 15).LineTo(40, 15); }),
              "black white black");
    EXPECT_EQ(HalvesAfter(fill(7), 0x0220), "red red red");
}

TEST(Drawing, RegionsPaintAsGdiPaintsThem)
{
    B b = Small();
    b.SelectObject(kBlackBrush).SelectObject(kNullPen);
    b.CreateBrush(1, 0, 0x0000FF).CreateBrush(2, 0, 0xFF0000).CreateBrush(3, 0, 0x00FF00);
    b.CreateBrush(4, 0, 0x00FFFF);
    // Filled with the brush the record names; the selected brush stays selected.
    b.PaintRegion(B::EMR_FILLRGN, {{0, 0, 10, 10}, {12, 0, 16, 10}}, 1);
    b.Rectangle(0, 12, 4, 16);
    // An L-shaped region framed 2 pixels wide and 1 high, along its inner corner too.
    b.PaintRegion(B::EMR_FRAMERGN, {{20, 0, 30, 10}, {20, 10, 40, 20}}, 2, 2, 1);
    // Painted with the selected brush.
    b.SelectObject(3).PaintRegion(B::EMR_PAINTRGN, {{0, 20, 10, 30}});
    // Inverted over black and over the white page.
    b.SelectObject(kBlackBrush).Rectangle(12, 20, 24, 30).PaintRegion(B::EMR_INVERTRGN, {{18, 20, 30, 30}});
    // Logical units: a tenth of a pixel each.
    b.SaveDC().SetMapMode(8).SetWindowExt(400, 300).SetViewportExt(40, 30);
    b.PaintRegion(B::EMR_FILLRGN, {{300, 200, 400, 300}}, 4).RestoreDC();
    // A brush never made, and a region holding fewer rectangles than it counts, paint nothing.
    b.PaintRegion(B::EMR_FILLRGN, {{0, 0, 40, 30}}, 9);
    std::string shortRegion(16, '\0');
    for (const uint32_t v : {48u, 1u, 32u, 1u, 5u, 16u * 5, 0u, 0u, 40u, 30u, 0u, 0u, 40u, 30u})
        B::PutU32(shortRegion, v);
    b.Raw(B::EMR_FILLRGN, shortRegion).Eof();
    const TOruDrawnPage page = DrawnPage(b.Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    const TOruPixmap p = RenderPage(page.Path, 1, 288);
    const struct
    {
        int X, Y;
        const char* Colour;
    } pixels[] = {
        {5, 5, "red"}, {9, 9, "red"}, {10, 5, "white"}, {13, 5, "red"}, {16, 5, "white"}, {2, 14, "black"},
        {20, 5, "blue"}, {21, 5, "blue"}, {22, 5, "white"}, {27, 5, "white"}, {28, 5, "blue"}, {25, 0, "blue"},
        {25, 1, "white"}, {35, 10, "blue"}, {35, 11, "white"}, {28, 12, "white"}, {39, 15, "blue"},
        {37, 15, "white"}, {25, 19, "blue"}, {25, 18, "white"},
        {5, 25, "green"}, {14, 25, "black"}, {20, 25, "white"}, {27, 25, "black"}, {35, 25, "yellow"},
    };
    for (const auto& px : pixels)
        EXPECT_EQ(At(p, px.X, px.Y, 1), px.Colour) << px.X << ", " << px.Y;
    // Under a world transform the rectangles turn with the drawing: a square turned by 45
    // degrees about its corner at (20, 5) leaves the corners of its bounding box white.
    B turned = Small();
    turned.SetWorldTransform(0.7071f, 0.7071f, -0.7071f, 0.7071f, 20, 5).CreateBrush(1, 0, 0x0000FF);
    turned.PaintRegion(B::EMR_FILLRGN, {{0, 0, 10, 10}}, 1).Eof();
    const TOruPixmap t = RenderPage(DrawnPage(turned.Bytes()).Path, 1, 288);
    EXPECT_EQ(At(t, 20, 12, 1) + " " + At(t, 14, 6, 1) + " " + At(t, 26, 18, 1), "red white white");
    // The inversion as mupdf and ghostscript draw it.
    for (const char* renderer : {"mutool", "gs"})
    {
        const TOruPixmap grey = RenderPageGrey(renderer, page.Path, 1, 72);
        EXPECT_EQ(grey.At(15, 18), "\xFF") << renderer;                   // pixel 20, 25
        EXPECT_EQ(grey.At(10, 18), std::string(1, '\0')) << renderer;       // pixel 14, 25 stays black
        EXPECT_EQ(grey.At(20, 18), std::string(1, '\0')) << renderer;       // pixel 27, 25
    }
}

TEST(Drawing, ScanLinesGoToTheDeviceOneToOne)
{
    // 4 x 4 pixels, rows from the bottom red, green, blue, yellow.
    const std::string dib = DibHeader(4, 4, 24);
    std::string rows[4];
    const std::string colours[4] = {Bgr(255, 0, 0), Bgr(0, 255, 0), Bgr(0, 0, 255), Bgr(255, 255, 0)};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            rows[i] += colours[i];
    const std::string all = rows[0] + rows[1] + rows[2] + rows[3];
    B b = Small();
    b.SetDIBitsToDevice(0, 0, 0, 0, 4, 4, 0, 4, dib, all);
    // The bits of scan lines 0 and 1, then of 2 and 3: each part in its own rows.
    b.SetDIBitsToDevice(10, 0, 0, 0, 4, 4, 0, 2, dib, rows[0] + rows[1]);
    b.SetDIBitsToDevice(20, 0, 0, 0, 4, 4, 2, 2, dib, rows[2] + rows[3]);
    // A source area of 2 x 2 pixels from (1).
    b.SetDIBitsToDevice(30, 0, 1, 1, 2, 2, 0, 4, dib, all);
    // Device pixels whatever the mapping: a tenth of a pixel to the unit, and the y axis up.
    b.SaveDC().SetMapMode(8).SetWindowExt(400, 300).SetViewportExt(40, 30);
    b.SetDIBitsToDevice(0, 100, 0, 0, 4, 4, 0, 4, dib, all).SetWindowExt(400, -300);
    b.SetDIBitsToDevice(100, -100, 0, 0, 4, 4, 0, 4, dib, all).RestoreDC();
    // A part of a compressed bitmap has no scan lines to place: nothing is drawn.
    std::string rle = DibHeader(4, 4, 8);
    rle[16] = 1;                        // BI_RLE8
    b.SetDIBitsToDevice(30, 20, 0, 0, 4, 4, 0, 2, rle, std::string(16, '\0')).Eof();
    const TOruDrawnPage page = DrawnPage(b.Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    // poppler smooths the enlarged pixels: the middle of each is nearest its own colour.
    const TOruPixmap p = RenderPage(page.Path, 1, 288);
    const auto at = [&](int x, int y) { return ColourName(p.At(3 * x + 1, 3 * y + 1), true); };
    const auto column = [&](int x, int y) {
        std::string names;
        for (int i = 0; i < 4; ++i)
            names += (i ? " " : "") + at(x, y + i);
        return names;
    };
    EXPECT_EQ(column(0, 0), "yellow blue green red");
    EXPECT_EQ(at(4, 0), "white");
    EXPECT_EQ(column(10, 0), "white white green red");
    EXPECT_EQ(column(23, 0), "yellow blue white white");
    EXPECT_EQ(column(30, 0) + " / " + column(31, 0), "blue green white white / blue green white white");
    EXPECT_EQ(at(32, 0), "white");
    EXPECT_EQ(column(0, 10), "yellow blue green red");
    EXPECT_EQ(at(4, 10), "white");
    EXPECT_EQ(column(10, 10), "yellow blue green red");
    EXPECT_EQ(at(14, 13), "white");
    EXPECT_EQ(column(30, 20), "white white white white");
}
TEST(Drawing, MaskSequencesPaintTheBrushThroughTheirMasks)
{
    // A 2 x 2 checker (black at the top left) as a pattern brush, and a bitmap of four columns,
    // black, white, black, white, stretched over the picture.
    const std::string checker = DibHeader(2, 2, 24);
    const std::string checkerBits = Bgr(255, 255, 255) + Bgr(0, 0, 0) + std::string(2, '\0') +   // bottom row
                                    Bgr(0, 0, 0) + Bgr(255, 255, 255) + std::string(2, '\0');    // top row
    const std::string columns = DibHeader(4, 1, 24);
    const std::string columnBits = Bgr(0, 0, 0) + Bgr(255, 255, 255) + Bgr(0, 0, 0) + Bgr(255, 255, 255);
    // Orange, not black or white in every channel, shows whether the sequence is recognised:
    // blending the three steps one by one would leave a colour where the mask is white.
    const auto red = [](B& b) { b.CreateBrush(1, 0, 0x0080FF).SelectObject(1); };
    const auto invert = [](B& b) { b.BitBlt(0, 0, 40, 30, kPatInvert); };
    const auto mask = [&](B& b) { b.CreatePatternBrush(2, checker, checkerBits).SelectObject(2); };
    const struct
    {
        const char* Name;
        std::function<void(B&)> Draw;
        bool Columns;                   // the result is read by columns rather than by the checker
        const char* Expected;
    } cases[] = {
        {"pattern brush ANDed by a blit",
         [&](B& b) { red(b); invert(b); mask(b); b.BitBlt(0, 0, 40, 30, kPatAnd).SelectObject(1); invert(b); }, false,
         "orange black orange white"},
        {"pattern brush ANDed by a shape under R2_MASKPEN",
         [&](B& b) {
             red(b);
             invert(b);
             mask(b);
             b.SetROP2(9).Rectangle(0, 0, 40, 30).SetROP2(7).SelectObject(1);
             invert(b);
         },
         false, "orange black orange white"},
        {"bitmap ANDed",
         [&](B& b) { red(b); invert(b); b.StretchBlt(0, 0, 40, 30, columns, columnBits, 0x008800C6); invert(b); }, true,
         "orange black orange white"},
        {"brush where the source is dark", [&](B& b) { red(b); b.StretchBlt(0, 0, 40, 30, columns, columnBits, 0x00B8074A); },
         true, "orange black orange white"},
        {"brush where the source is light", [&](B& b) { red(b); b.StretchBlt(0, 0, 40, 30, columns, columnBits, 0x00E20746); },
         true, "black orange white orange"},
    };
    for (const auto& c : cases)
    {
        B b = Small();
        b.SelectObject(kNullPen).BitBlt(0, 0, 20, 30, kBlackness);
        c.Draw(b);
        const TOruDrawnPage page = DrawnPage(b.Eof().Bytes());
        EXPECT_EQ(page.ReaderWarnings(), "") << c.Name;
        const TOruPixmap p = RenderPage(page.Path, 1, 288);
        const std::string got = c.Columns ? At(p, 5, 15) + " " + At(p, 15, 15) + " " + At(p, 25, 15) + " " + At(p, 35, 15)
                                          : At(p, 0, 0) + " " + At(p, 1, 0) + " " + At(p, 20, 0) + " " + At(p, 21, 0);
        EXPECT_EQ(got, c.Expected) << c.Name;
    }
}
