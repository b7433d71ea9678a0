// Shapes of the content device: path geometry and the painting each one asks for.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "support/OruTestDevice.h"
#include "support/OruTestText.h"

namespace
{
// Draws on a fresh device with the identity page matrix (72 units per inch, MM_TEXT, no page height):
// x is written as given, y negated.
std::string Draw(const std::function<void(TOruTestDevice&)>& draw)
{
    TOruTestDevice d;
    d.Reset();
    d.SelectObject(d.FObjects.GetStockObject(7));     // black pen, flat cap
    draw(d);
    return d.Content();
}

}

TEST(Shapes, LinesOutsideAPathAreStrokedSegmentBySegment)
{
    EXPECT_EQ(Draw([](TOruTestDevice& d) {
                  d.MoveTo(0, 0, nullptr);
                  d.LineTo(10, 10);
                  d.LineTo(20, 0);
              }),
              "q  0 g  0 G 0.500 w 0 J 0 0 m 10 -10 l S 0 J 10 -10 m 20 0 l S Q ");
}

TEST(Shapes, PolylineFormsAndPolygon)
{
    const TOruPoint pts[3] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(Draw([&](TOruTestDevice& d) { d.Polyline(pts, 3, false, true, true); }),
              "q  0 g  0 G 0.500 w 0 J 0 0 m 10 0 l 10 -10 l S Q ");
    EXPECT_EQ(Draw([&](TOruTestDevice& d) {
                  d.MoveTo(5, 5, nullptr);
                  d.Polyline(pts, 3, true, true, true);
                  EXPECT_EQ(d.FCurrentX, 10);
                  EXPECT_EQ(d.FCurrentY, 10);
              }),
              "q  0 g  0 G 0.500 w 0 J 5 -5 m 0 0 l 10 0 l 10 -10 l S Q ");
    // A polygon is filled and stroked, closed with " h ", and examines the stroke state again at painting.
    EXPECT_EQ(Draw([&](TOruTestDevice& d) { d.Polygon(pts, 3); }),
              "q  0 g  0 G 0.500 w 0 J 0 0 m 10 0 l 10 -10 l  h b* Q ");
}

TEST(Shapes, PolyBezierDrawsWholeGroupsOnly)
{
    const TOruPoint pts[5] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
    EXPECT_EQ(Draw([&](TOruTestDevice& d) { d.PolyBezier(pts, 5, false); }),
              "q  0 g  0 G 0.500 w 0 J 0 0 m 1 -1 2 -2 3 -3 c S Q ");
    EXPECT_EQ(Draw([&](TOruTestDevice& d) { d.PolyBezier(pts, 3, false); }), "");
    EXPECT_EQ(Draw([&](TOruTestDevice& d) {
                  d.MoveTo(9, 9, nullptr);
                  d.PolyBezier(pts, 3, true);
                  EXPECT_EQ(d.FCurrentX, 2);
              }),
              "q  0 g  0 G 0.500 w 0 J 9 -9 m 0 0 1 -1 2 -2 c S Q ");
}

TEST(Shapes, RectangleAndRoundRect)
{
    EXPECT_EQ(Draw([](TOruTestDevice& d) { d.Rectangle(10, 20, 110, 70); }),
              "q  0 g  0 G 0.500 w 0 J 10 -20 100 -50 re b* Q ");
    // Corner width 3 gives dx = 0: the left and right corners collapse onto the edges.
    const std::string rr = Draw([](TOruTestDevice& d) { d.RoundRect(0, 0, 100, 40, 3, 8); });
    EXPECT_EQ(rr, "q  0 g  0 G 0.500 w 0 J 0 0 m 100 0 l 100 0 100 -2 100 -4 c 100 -36 l 100 -38 100 -40 100 -40 c "
                  "0 -40 l 0 -40 0 -38 0 -36 c 0 -4 l 0 -2 0 0 0 0 c b* Q ");
}

TEST(Shapes, EllipseIsFourQuartersFromTheRightmostPoint)
{
    const std::string c = Draw([](TOruTestDevice& d) { d.Ellipse(0, 0, 101, 51, true); });
    // Radii 50 and 25 around (50.5, 25.5); each point carries the 0.001 offset.
    EXPECT_EQ(c.substr(0, 50), "q  0 g  0 G 0.500 w 0 J 100.501 -25.499 m 100.501 ");
    EXPECT_EQ(CountOf(c, " c "), 4u);
    EXPECT_NE(c.find("50.501 -0.499 c "), std::string::npos);       // top point after the first quarter
    EXPECT_NE(c.find("c h b* Q "), std::string::npos);
    const std::string unfilled = Draw([](TOruTestDevice& d) { d.Ellipse(0, 0, 101, 51, false); });
    EXPECT_NE(unfilled.find("c h S Q "), std::string::npos);
}

TEST(Shapes, ArcSegmentsFollowTheSweep)
{
    const struct { const char* name; int32_t xe, ye; size_t segments; } kCases[] = {
        {"45 degrees is one segment", 151, -49, 1},
        {"90 degrees is three", 51, 0, 3},
        {"180 degrees is three", 0, 51, 3},
        {"coinciding points give the full ellipse", 151, 51, 3},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // A circle of radius 50.5 around (51, 51), from its rightmost point.
        const std::string text = Draw([&](TOruTestDevice& d) { d.Arc(0, 0, 102, 102, 151, 51, c.xe, c.ye, false); });
        EXPECT_EQ(CountOf(text, " c "), c.segments) << text;
        EXPECT_NE(text.find("0 J 102 -51 m "), std::string::npos) << text;
    }
}

TEST(Shapes, ClockwiseArcDrawsTheOtherPart)
{
    // From the rightmost to the topmost point: a quarter counter-clockwise, three quarters clockwise.
    const std::string ccw = Draw([](TOruTestDevice& d) { d.Arc(0, 0, 102, 102, 151, 51, 51, 0, false); });
    const std::string cw = Draw([](TOruTestDevice& d) {
        d.SetArcDirection(2);
        d.Arc(0, 0, 102, 102, 151, 51, 51, 0, false);
    });
    EXPECT_EQ(ccw, "q  0 g  0 G 0.500 w 0 J 102 -51 m 102 -42 99 -33 95 -26 c 90 -18 84 -12 76 -7 c "
                   "69 -3 60 0 51 0 c S Q ");
    // Clockwise runs from the top point over the left and the bottom back to the right.
    EXPECT_EQ(cw.find("q  0 g  0 G 0.500 w 0 J 51 0 m "), 0u) << cw;
    EXPECT_NE(cw.find(" 51 -101 "), std::string::npos) << cw;
    EXPECT_NE(cw.find(" 102 -51 c S Q "), std::string::npos) << cw;
}

TEST(Shapes, ArcToLinksFromTheCurrentPositionAndMovesIt)
{
    const std::string c = Draw([](TOruTestDevice& d) {
        d.MoveTo(0, 0, nullptr);
        d.Arc(0, 0, 102, 102, 151, 51, 51, 0, true);
        EXPECT_EQ(d.FCurrentX, 51);
        EXPECT_EQ(d.FCurrentY, 0);
    });
    EXPECT_EQ(c.find("q  0 g  0 G 0.500 w 0 J 0 0 m 102 -51 l 102 -42 "), 0u) << c;
    // Clockwise, ArcTo runs its points backwards so that it still starts at the start point.
    const std::string cw = Draw([](TOruTestDevice& d) {
        d.SetArcDirection(2);
        d.MoveTo(0, 0, nullptr);
        d.Arc(0, 0, 102, 102, 151, 51, 51, 0, true);
        EXPECT_EQ(d.FCurrentX, 51);
        EXPECT_EQ(d.FCurrentY, 0);
    });
    EXPECT_EQ(cw.find("q  0 g  0 G 0.500 w 0 J 0 0 m 102 -51 l "), 0u) << cw;
}

TEST(Shapes, PieReturnsToTheCentreAndChordClosesItsArc)
{
    const std::string pie = Draw([](TOruTestDevice& d) { d.Pie(0, 0, 100, 100, 100, 50, 50, 0); });
    EXPECT_EQ(pie.find("q  0 g  0 G 0.500 w 0 J 50 -50 m 100 -50 l "), 0u) << pie;
    EXPECT_NE(pie.find(" c 50 -50 l b* Q "), std::string::npos) << pie;
    const std::string chord = Draw([](TOruTestDevice& d) { d.Chord(0, 0, 100, 100, 100, 50, 50, 0); });
    EXPECT_EQ(chord.find("q  0 g  0 G 0.500 w 0 J 100 -50 m "), 0u) << chord;
    EXPECT_NE(chord.find(" c h b* Q "), std::string::npos) << chord;
}

TEST(Shapes, AngleArcFromTheCurrentPosition)
{
    TOruPoint where;
    const std::string c = Draw([&](TOruTestDevice& d) {
        d.MoveTo(0, 100, nullptr);
        d.AngleArc(200, 100, 100, 180, 90);
        where = TOruPoint{d.FCurrentX, d.FCurrentY};
    });
    EXPECT_EQ(c, "q  0 g  0 G 0.500 w 0 J 0 -100 m 100 -100 l 100 -155 145 -200 200 -200 c S Q ");
    EXPECT_EQ(where.x, 200);
    EXPECT_EQ(where.y, 200);            // the lowest point of the circle in a y-down mapping
    // A negative sweep runs clockwise: from the leftmost point up to the top.
    const std::string back = Draw([](TOruTestDevice& d) {
        d.MoveTo(100, 100, nullptr);
        d.AngleArc(200, 100, 100, 180, -90);
    });
    EXPECT_NE(back.find("100 -100 l 100 -45 145 0 200 0 c "), std::string::npos) << back;
}

TEST(Shapes, SetPixelFillsTheDevicePixelInItsColour)
{
    EXPECT_EQ(Draw([](TOruTestDevice& d) { d.SetPixel(3, 4, 0x0000FF); }),
              "q q 1 0 0 rg 3.000 -5.000 1.000 1.000 re f Q Q ");
}

TEST(Shapes, PatBltByRasterOperation)
{
    const struct { const char* name; uint32_t rop; uint16_t options; const char* out; } kCases[] = {
        {"blackness", 0x00000042, 0, "q q  0 g 1 -2 3 -4 re f Q Q "},
        {"source copy without a source", 0x00CC0020, 0, "q q  0 g 1 -2 3 -4 re f Q Q "},
        {"whiteness", 0x00FF0062, 0, "q q 1 1 1 rg 1 -2 3 -4 re f Q Q "},
        {"whiteness with white dropped", 0x00FF0062, 0x0004, "q Q "},
        {"pattern copy in the brush colour", 0x00F00021, 0, "q q 1 0 0 rg 1 -2 3 -4 re f Q Q "},
        {"pattern copy switched off", 0x00F00021, 0x0001, "q Q "},
        {"other operations draw nothing", 0x00AA0029, 0, "q Q "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Draw([&](TOruTestDevice& d) {
                      d.FSettings.DrawOptions = c.options;
                      d.SelectObject(d.CreateBrush(0, 0x0000FF, 0));
                      d.PatBlt(1, 2, 3, 4, c.rop);
                  }),
                  c.out);
    }
}

TEST(Shapes, PolyDrawFollowsPointTypes)
{
    const TOruPoint pts[6] = {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {30, 30}};
    const uint8_t types[6] = {6, 2, 4, 4, 4 | 1, 2};
    EXPECT_EQ(Draw([&](TOruTestDevice& d) { d.PolyDraw(pts, types, 6); }),
              "q  0 g  0 G 0.500 w 0 J 0 0 m 10 0 l 10 -10 20 -10 20 -20 c h 30 -30 l S Q ");
}

TEST(Shapes, PathBracketDefersPainting)
{
    const TOruPoint pts[3] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(Draw([&](TOruTestDevice& d) {
                  d.BeginPath(3);
                  d.Polygon(pts, 3);
                  d.Rectangle(0, 0, 5, 5);
                  d.EndPath();
                  d.PaintPath(false, true);
              }),
              "q  0 g  0 G 0.500 w 0 J 0 0 m 10 0 l 10 -10 l 0 0 l 0 0 5 -5 re f* Q ");
}

TEST(Shapes, FigureInAPathStaysOneSubpath)
{
    // Line, arc-to, polyline-to, Bézier-to and angle arc continue one figure: a single "m", then
    // segments only, as GDI fills and closes it.
    const TOruPoint line[2] = {{200, 50}, {200, 0}};
    const TOruPoint curve[3] = {{150, -50}, {100, -50}, {50, 0}};
    const std::string c = Draw([&](TOruTestDevice& d) {
        d.BeginPath(3);
        d.MoveTo(0, 50, nullptr);
        d.LineTo(0, 100);
        d.Arc(0, 100, 102, 202, 0, 151, 102, 151, true);
        d.Polyline(line, 2, true, true, true);
        d.PolyBezier(curve, 3, true);
        d.AngleArc(50, 25, 25, 270, 90);
        d.CloseFigure();
        d.EndPath();
        d.PaintPath(true, true);
    });
    EXPECT_EQ(CountOf(c, " m "), 1u) << c;
    EXPECT_NE(c.find("0 -50 m 0 -100 l 1 -151 l "), std::string::npos) << c;
    EXPECT_NE(c.find(" 102 -151 c 200 -50 l 200 0 l 150 50 100 50 50 0 c 50 -50 l "), std::string::npos) << c;
    // A closed shape in between leaves the current position where it was: the next line starts there.
    const std::string r = Draw([&](TOruTestDevice& d) {
        d.BeginPath(3);
        d.MoveTo(0, 0, nullptr);
        d.LineTo(10, 0);
        d.Rectangle(50, 50, 60, 60);
        d.LineTo(10, 10);
        d.Polygon(line, 2);
        d.LineTo(20, 10);
        d.EndPath();
        d.PaintPath(true, false);
    });
    EXPECT_NE(r.find("50 -50 10 -10 re 10 0 m 10 -10 l "), std::string::npos) << r;
    EXPECT_NE(r.find("200 -50 l 10 -10 m 20 -10 l "), std::string::npos) << r;
}
