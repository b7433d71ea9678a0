// The content device's skeleton: output, the written-state mirror, the transformation and painting.
#include <gtest/gtest.h>

#include <functional>

#include "common/OruError.h"
#include "support/OruEmfBuilder.h"
#include "support/OruTestDevice.h"

namespace
{
using B = TOruEmfBuilder;

// A 96 dpi picture of 400 x 400 pixels: logical units are pixels, 0.75 points each.
B Picture()
{
    B b;
    b.Header({0, 0, 400, 400});
    return b;
}

// Calls the device directly rather than through a metafile. No cm appears in these results, so
// coordinates come out as given with y negated: Rectangle(0, 0, 10, 10) becomes "0 0 10 -10 re".
// Reset() has to come first, because drawing needs the open level whose "q" starts each expected
// text.
std::string Draw(const std::function<void(TOruTestDevice&)>& draw)
{
    TOruTestDevice d;
    d.Reset();
    draw(d);
    return d.Content();
}
}

TEST(ContentDevice, SameStateIsWrittenOnce)
{
    TOruTestDevice d;
    const std::string emf = Picture()
        .CreatePen(1, 0, 1, 0x0000FF).SelectObject(1)
        .CreateBrush(2, 0, 0x00FF00).SelectObject(2)
        .Rectangle(10, 10, 100, 50)
        .Rectangle(20, 20, 30, 30)
        .Eof().Bytes();
    // Colours hold red in the low byte, so 0x0000FF is "1 0 0 RG". A rectangle is its corner,
    // width and negated height: 100 - 10 = 90 and -(50 - 10) = -40. The second one repeats only
    // the cap "1 J", since the colours and width are still in force.
    EXPECT_EQ(d.Play(emf),
              "q 0.750 0 0 0.750 0 0 cm 0 1 0 rg 1 0 0 RG 0.500 w 1 J 10 -10 90 -40 re b* 1 J 20 -20 10 -10 re b* Q ");
}

TEST(ContentDevice, PaintingOperatorFromPenBrushAndOptions)
{
    // Pen style 5 is the null pen and brush style 1 the null brush. Option 0x0002 drops fills, and
    // 0x0004 drops only white ones. With nothing left to paint the path still needs an ending
    // operator, hence "n".
    const struct { const char* name; uint32_t penStyle, brushStyle, brushColor; bool winding; uint16_t options;
                   const char* paint; } kCases[] = {
        {"both", 0, 0, 0x00FF00, false, 0, "re b* "},
        {"both, winding", 0, 0, 0x00FF00, true, 0, "re b "},
        {"null brush strokes", 0, 1, 0x00FF00, false, 0, "re S "},
        {"null pen fills", 5, 0, 0x00FF00, false, 0, "re f* "},
        {"null pen fills, winding", 5, 0, 0x00FF00, true, 0, "re f "},
        {"both null discard the path", 5, 1, 0x00FF00, false, 0, "re n "},
        {"no fills", 0, 0, 0x00FF00, false, 0x0002, "re S "},
        {"white is not painted", 0, 0, 0xFFFFFF, false, 0x0004, "re S "},
        {"white painted without the option", 0, 0, 0xFFFFFF, false, 0, "re b* "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = Draw([&](TOruTestDevice& d) {
            d.FSettings.DrawOptions = c.options;
            d.SelectObject(d.CreatePen(c.penStyle, 1, 0));
            d.SelectObject(d.CreateBrush(c.brushStyle, c.brushColor, 0));
            // Mode 2 is the nonzero winding rule, written without a star; mode 1 is even-odd,
            // written with one.
            d.SetPolyFillMode(c.winding ? 2 : 1);
            d.Rectangle(0, 0, 10, 10);
        });
        // Only the tail is compared, because the state written before it varies with the pen and
        // brush. The space after the operator keeps "re f " from matching "re f* ".
        EXPECT_NE(text.find(std::string("0 0 10 -10 ") + c.paint + "Q "), std::string::npos) << text;
    }
}

TEST(ContentDevice, LineWidthsAndDashes)
{
    // The style combines a dash pattern in the low bits with cap bits (0x100 square, 0x200 flat)
    // and join bits (0x1000 bevel, 0x2000 mitre). Geometric dashes scale with the pen: width 3
    // gives 3 * 3 = 9 on and 3 off. The mitre row has no "j" because join 0 is already PDF's
    // initial value.
    const struct { const char* name; uint32_t style; int32_t width; const char* state; } kCases[] = {
        {"hairline", 0, 0, " 0 G 0.000 w 1 J "},
        {"one unit is half a unit", 0, 1, " 0 G 0.500 w 1 J "},
        {"wider pens as they are, with round joins", 0, 3, " 0 G 3.000 w 1 J 1 j "},
        {"flat ends", 0x200, 3, " 0 G 3.000 w 0 J 1 j "},
        {"square ends and bevelled joins", 0x1100, 3, " 0 G 3.000 w 2 J 2 j "},
        {"mitred joins are what PDF starts with", 0x2000, 3, " 0 G 3.000 w 1 J "},
        {"cosmetic dashes are 18 and 6 device pixels", 1, 1, " 0 G 0.500 w [18.000 6.000] 0 d 1 J "},
        {"geometric dashes are three widths and one", 1, 3, " 0 G 3.000 w [9.000 3.000] 0 d 1 J 1 j "},
        {"geometric dots are one width and one", 2, 4, " 0 G 4.000 w [4.000 4.000] 0 d 1 J 1 j "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = Draw([&](TOruTestDevice& d) {
            d.SelectObject(d.CreatePen(c.style, c.width, 0));
            d.MoveTo(0, 0, nullptr);
            d.LineTo(5, 0);
        });
        // All state stands before "m", since PDF allows no state operators between the start of a
        // path and its painting.
        EXPECT_EQ(text, std::string("q  0 g ") + c.state + "0 0 m 5 0 l S Q ");
    }
}

TEST(ContentDevice, LargeExtentsDivideCoordinatesByFour)
{
    TOruTestDevice d;
    const std::string emf = Picture()
        .SetMapMode(8).SetWindowExt(40000, 40000).SetViewportExt(400, 400)
        .CreatePen(1, 0, 8, 0).SelectObject(1)
        .MoveTo(1001, 0).LineTo(2000, 0)
        .Eof().Bytes();
    // The scale is 400 / 40000 * 0.75 = 0.0075, written four times larger as 0.030 to make up for
    // the division. So 1001 becomes 250.250, and the pen width 8 becomes 2.
    const std::string text = d.Play(emf);
    EXPECT_EQ(text, "q 0.030 0 0 0.030 0 0 cm 1 1 1 rg  0 G 2.000 w 1 J 1 j 250.250 0.000 m 500.000 0.000 l S Q ") << text;
}

TEST(ContentDevice, TransformChangesAreRelativeToTheLevel)
{
    TOruTestDevice d;
    // cm multiplies the current matrix and cannot replace it. The move is therefore in the level's
    // units: (22.5 - 7.5) / 0.75 = 20. For the scale change the inverse comes first: 1 / 0.75 =
    // 1.333, -22.5 / 0.75 = -30 and 15 / 0.75 = 20.
    const std::string emf = Picture()
        .SetWorldTransform(1, 0, 0, 1, 10, 20).Rectangle(0, 0, 1, 1)
        .SetWorldTransform(1, 0, 0, 1, 30, 20).Rectangle(0, 0, 1, 1)
        .SetWorldTransform(2, 0, 0, 2, 30, 20).Rectangle(0, 0, 1, 1)
        .Eof().Bytes();
    const std::string text = d.Play(emf);
    // The first transform, a pure move of 20 points, then a scale change undoing the level's matrix first.
    EXPECT_EQ(text, "q 0.750 0 0 0.750 7.500 -15.000 cm 1 1 1 rg  0 G 0.000 w 0 J 0 0 1 -1 re b* "
                    "1 0 0 1 20.000 0 cm 0 J 0 0 1 -1 re b* "
                    "1.333 0 0 1.333 -30.000 20.000 cm 1.500 0 0 1.500 22.500 -15.000 cm 0 J 0 0 1 -1 re b* Q ");
}

TEST(ContentDevice, OptionResetsTransformThroughTheBaseLevel)
{
    TOruTestDevice d;
    // With this option each matrix is complete instead of relative to the last: 0.75 * 2 = 1.5,
    // then 0.75 * 3 = 2.25.
    d.FSettings.DrawOptions = 0x0040;
    const std::string emf = Picture()
        .SetWorldTransform(2, 0, 0, 2, 0, 0).Rectangle(0, 0, 1, 1)
        .SetWorldTransform(3, 0, 0, 3, 0, 0).Rectangle(0, 0, 1, 1)
        .Eof().Bytes();
    const std::string text = d.Play(emf);
    // Every change pops to the page level and starts a fresh one, so the state is written again too.
    EXPECT_EQ(text, "q Q q 1.500 0 0 1.500 0 0 cm 1 1 1 rg  0 G 0.000 w 0 J 0 0 1 -1 re b* "
                    "Q q 2.250 0 0 2.250 0 0 cm 1 1 1 rg  0 G 0.000 w 0 J 0 0 1 -1 re b* Q ");
}

TEST(ContentDevice, SaveAndRestoreBecomeQAndTheMatrixReturns)
{
    TOruTestDevice d;
    const std::string emf = Picture()
        .Rectangle(0, 0, 1, 1)
        .SaveDC().SetWorldTransform(1, 0, 0, 1, 10, 0).Rectangle(0, 0, 1, 1).RestoreDC(-1)
        .Rectangle(0, 0, 1, 1)
        .Eof().Bytes();
    // After the inner "Q" the last rectangle needs neither a cm nor colours. The device's own
    // record of matrix and state must go back together with the PDF's, or later changes would be
    // computed from the wrong base.
    const std::string text = d.Play(emf);
    EXPECT_EQ(text, "q 0.750 0 0 0.750 0 0 cm 1 1 1 rg  0 G 0.000 w 0 J 0 0 1 -1 re b* "
                    "q 1 0 0 1 10.000 0 cm 0 J 0 0 1 -1 re b* Q 0 J 0 0 1 -1 re b* Q ");
}

TEST(ContentDevice, EndOutputClosesEveryLevel)
{
    const std::string text = Draw([](TOruTestDevice& d) {
        d.Rectangle(0, 0, 1, 1);
        d.SaveDC();
        d.SaveDC();
        d.SaveDC();
    });
    // Three saves plus the level opened by Reset() make four closings of two characters each,
    // hence the last 8.
    EXPECT_EQ(text.substr(text.size() - 8), "Q Q Q Q ");
    size_t q = 0, Q = 0;
    for (const char ch : text)
    {
        q += ch == 'q';
        Q += ch == 'Q';
    }
    EXPECT_EQ(q, Q);
}

TEST(ContentDevice, OutputErrors)
{
    TOruTestDevice d;
    std::string stream;
    try
    {
        // This device was never Reset(), so no output is open yet. FAIL() is reached only if the
        // call does not throw, and it leaves the test at once.
        d.EndOutput();
        FAIL();
    }
    catch (const TOruError& e)
    {
        EXPECT_STREQ(e.what(), "Output is not open!");
    }
    d.StartOutput(stream);
    try
    {
        d.StartOutput(stream);
        FAIL();
    }
    catch (const TOruError& e)
    {
        EXPECT_STREQ(e.what(), "Output is not open - use StartOutput()!");
    }
}

TEST(ContentDevice, ResetWhileOpenFlushesAndStartsANewLevel)
{
    const std::string text = Draw([](TOruTestDevice& d) {
        d.SaveDC();
        d.Rectangle(0, 0, 1, 1);
        d.Reset();
        d.Rectangle(0, 0, 2, 2);
    });
    // Reset() closes both the saved level and the base level. The new level then writes colours
    // and width again, because "Q" discarded them.
    EXPECT_EQ(text, "q q  0 g  0 G 0.000 w 0 J 0 0 1 -1 re b* Q Q q  0 g  0 G 0.000 w 0 J 0 0 2 -2 re b* Q ");
}

TEST(ContentDevice, ClipRectanglesNeedTheOption)
{
    // Region rectangles are device units, written in page points before the next drawing.
    const TOruRect rects[2] = {{0, 0, 10, 10}, {20, 0, 30, 10}};
    // Both rectangles must share one path before "W": successive clips intersect, and these two do
    // not overlap, so separate clips would leave nothing visible. The second call, which passes no
    // rectangles, leaves the clip in place.
    const auto clipped = [&](uint16_t options) {
        return Draw([&](TOruTestDevice& d) {
            d.FSettings.DrawOptions = options;
            d.SelectClipRects(1, 0, 0, 30, 10, 2, rects);
            d.SelectClipRects(0, 0, 0, 30, 10, 0, nullptr);
            d.Rectangle(0, 0, 1, 1);
        });
    };
    EXPECT_EQ(clipped(0), "q  0 g  0 G 0.000 w 0 J 0 0 1 -1 re b* Q ");
    EXPECT_EQ(clipped(0x0020), "q 0.000 -10.000 10.000 10.000 re 20.000 -10.000 10.000 10.000 re W n  0 g  0 G 0.000 w "
                               "0 J 0 0 1 -1 re b* Q ");
}

TEST(ContentDevice, ClipPathModes)
{
    const TOruPoint pts[3] = {{0, 0}, {10, 0}, {10, 10}};
    const auto clip = [&](int32_t mode) {
        return Draw([&](TOruTestDevice& d) {
            // With a null pen and brush the later rectangle ends in "n" in each mode, so the
            // expected texts differ only in what becomes of the path.
            d.SelectObject(d.FObjects.GetStockObject(8));       // null pen
            d.SelectObject(d.FObjects.GetStockObject(5));       // null brush
            d.BeginPath(3);
            d.Polygon(pts, 3);
            d.EndPath();
            // Mode 1 intersects and mode 4 subtracts. In mode 4 a point inside the triangle is
            // enclosed twice, by triangle and outer rectangle, so even-odd leaves it out; a point
            // outside the triangle is enclosed once and stays.
            d.SelectClipPath(mode);
            d.Rectangle(0, 0, 1, 1);
        });
    };
    // The path leaves the content and comes back in page points as the clip of what follows.
    EXPECT_EQ(clip(1), "q 1 1 1 rg 1 1 1 RG 0.500 w 0 J 0.000 0.000 m 10.000 0.000 l 10.000 -10.000 l "
                       "0.000 0.000 l W* n 0 J 0 0 1 -1 re n Q ");
    // Difference: the page minus the path, by the even-odd rule around an enclosing rectangle.
    EXPECT_EQ(clip(4), "q 1 1 1 rg 1 1 1 RG 0.500 w 0 J 0.000 0.000 m 10.000 0.000 l 10.000 -10.000 l "
                       "0.000 0.000 l -100000 -100000 200000 200000 re W* n 0 J 0 0 1 -1 re n Q ");
    // A mode GDI refuses gives the path up.
    EXPECT_EQ(clip(9), "q 1 1 1 rg 1 1 1 RG 0.500 w 0 J 0 0 m 10 0 l 10 -10 l 0 0 l n 0 J 0 0 1 -1 re n Q ");
}

TEST(ContentDevice, DashLengthsDoNotDependOnTheOrigins)
{
    // The same dash-dot pen with and without moved window and viewport origins.
    const auto dashes = [](B& b) {
        TOruTestDevice d;
        const std::string text = d.Play(b.CreatePen(1, 3, 1, 0).SelectObject(1).MoveTo(0, 0).LineTo(50, 0)
                                            .Eof().Bytes());
        const size_t from = text.find('['), to = text.find("] 0 d");
        // Without a dash array the whole text is returned, so a failing comparison shows what was
        // written.
        return from == std::string::npos || to == std::string::npos ? text : text.substr(from, to - from);
    };
    B plain = Picture();
    B moved = Picture();
    // These origins move the point (0, 0) to (0 + 300 + 400, 0 - 700 + 400) = (700, -300). A dash
    // length converted like a point would pick up that shift; a length must use the scale alone.
    moved.SetViewportOrg(400, 400).SetWindowOrg(-300, 700);
    EXPECT_EQ(dashes(plain), "[9.000 6.000 3.000 6.000");
    EXPECT_EQ(dashes(moved), dashes(plain));
}
