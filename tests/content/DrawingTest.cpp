// What GDI draws, read back by independent readers: clips, brushes, pens, pages.
#include <gtest/gtest.h>

#include <functional>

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
