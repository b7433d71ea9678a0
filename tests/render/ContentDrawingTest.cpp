// Drawing page content on the recording canvas: device coordinates, paths painted when
// painted, clipping, the CTM, curves, text placement and the state stack.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "render/RenderTestSupport.h"
#include "common/OruError.h"

using ::testing::ElementsAre;

// The page is 792 points high and device y grows downward, so y 700 becomes 792 - 700 = 92. At 144
// per inch coordinates and line width double: 92 becomes 184 and the width 2.
TEST(ContentDrawing, LinesMapToPixelsAtTheResolution)
{
    EXPECT_THAT(DrawContent("100 700 m 200 700 l S").Calls,
                ElementsAre("Stroke w1 rgb(0,0,0) M 100 92 L 200 92"));
    EXPECT_THAT(DrawContent("100 700 m 200 700 l S", 144).Calls,
                ElementsAre("Stroke w2 rgb(0,0,0) M 200 184 L 400 184"));
}

TEST(ContentDrawing, PathsArePaintedByTheirOperatorOnly)
{
    // The call lists show the order as well. The operators b* and B fill before they stroke, and a
    // clip set by W or W* takes effect after the painting operator that follows it. Colours arrive
    // as RGB: cyan alone, 1 0 0 0, becomes 0 1 1. The name given to cs is not needed for sc, whose
    // three numbers are taken as RGB.
    const struct
    {
        const char* name;
        const char* content;
        std::vector<std::string> calls;
    } kCases[] = {
        {"n draws nothing", "0 0 m 100 0 l n", {}},
        {"f fills without stroking", "0 792 m 100 792 l 100 692 l f",
         {"Fill rgb(0,0,0) M 0 0 L 100 0 L 100 100"}},
        {"s closes and strokes", "0 792 m 10 792 l 10 782 l s", {"Stroke w1 rgb(0,0,0) M 0 0 L 10 0 L 10 10 Z"}},
        {"b* fills even-odd, then strokes", "0.5 g 1 0 0 RG 0 792 m 10 792 l 10 782 l b*",
         {"FillEvenOdd rgb(0.5,0.5,0.5) M 0 0 L 10 0 L 10 10 Z", "Stroke w1 rgb(1,0,0) M 0 0 L 10 0 L 10 10 Z"}},
        {"re is a closed subpath", "10 20 30 40 re f", {"Fill rgb(0,0,0) M 10 772 L 40 772 L 40 732 L 10 732 Z"}},
        {"re W n clips and paints nothing", "0 0 612 792 re W n 0 0 m 5 5 l S",
         {"Clip M 0 792 L 612 792 L 612 0 L 0 0 Z", "Stroke w1 rgb(0,0,0) M 0 792 L 5 787"}},
        {"W* clips even-odd after painting", "0 0 10 10 re W* f",
         {"Fill rgb(0,0,0) M 0 792 L 10 792 L 10 782 L 0 782 Z", "ClipEvenOdd M 0 792 L 10 792 L 10 782 L 0 782 Z"}},
        {"c draws a cubic from the current point", "0 792 m 10 792 20 782 30 772 c S",
         {"Stroke w1 rgb(0,0,0) M 0 0 C 10 0 20 10 30 20"}},
        {"v takes the current point as first control", "0 792 m 20 782 30 772 v S",
         {"Stroke w1 rgb(0,0,0) M 0 0 C 0 0 20 10 30 20"}},
        {"y takes the end as second control", "0 792 m 10 792 30 772 y S",
         {"Stroke w1 rgb(0,0,0) M 0 0 C 10 0 30 20 30 20"}},
        {"cmyk and line width", "0 0 0 1 K 1 0 0 0 k 4 w 0 0 m 1 1 l B",
         {"Fill rgb(0,1,1) M 0 792 L 1 791", "Stroke w4 rgb(0,0,0) M 0 792 L 1 791"}},
        {"sc takes its colour from the count of numbers", "/CS0 cs 1 0 0 sc 0 0 m 1 1 l f",
         {"Fill rgb(1,0,0) M 0 792 L 1 791"}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so an extra call fails the case just like a missing one.
        EXPECT_EQ(DrawContent(c.content).Calls, c.calls);
    }
}

// The matrix given last applies first. The line width scales along, 1 * 3 * 2 = 6, and the end
// point (2, 1) goes through (6, 3) to (22, 16), which is y 776 on the device. In the rotated case
// (50, 0) becomes (100, 150), so y is 792 - 150 = 642.
TEST(ContentDrawing, CmConcatenatesWithTheCurrentMatrix)
{
    // (1, 1) -> scale 3 -> (3, 3) -> scale 2, move 10 -> (16, 16).
    EXPECT_THAT(DrawContent("2 0 0 2 10 10 cm 3 0 0 3 0 0 cm 1 1 m 2 1 l S").Calls,
                ElementsAre("Stroke w6 rgb(0,0,0) M 16 776 L 22 776"));
    // A rotation by 90 degrees turns the x axis up the page.
    EXPECT_THAT(DrawContent("0 1 -1 0 100 100 cm 0 0 m 50 0 l S").Calls,
                ElementsAre("Stroke w1 rgb(0,0,0) M 100 692 L 100 642"));
}

TEST(ContentDrawing, QAndQRestoreTheStateAndTheClip)
{
    // The line after Q is back to width 1 and unscaled coordinates, so the matrix was restored
    // along with the clip. The second Q has no matching q and must reach the canvas as nothing, or
    // the canvas would restore once too often.
    EXPECT_THAT(DrawContent("q 2 0 0 2 0 0 cm 0 0 1 1 re W n Q 1 1 m 2 1 l S Q").Calls,
                ElementsAre("Save", "Clip M 0 792 L 2 792 L 2 790 L 0 790 Z", "Restore",
                            "Stroke w1 rgb(0,0,0) M 1 791 L 2 791"));
    // Saves left open at the end are restored on the canvas, so the next run starts unclipped.
    EXPECT_THAT(DrawContent("q q").Calls, ElementsAre("Save", "Save", "Restore", "Restore"));
}

TEST(ContentDrawing, DeepNestingIsBoundedAndStaysBalanced)
{
    std::string content;
    // Each level doubles the scale, so a matrix that is not properly restored shows up in the last
    // line.
    for (int i = 0; i < 1000; ++i)
        content += "q 2 0 0 2 0 0 cm ";
    for (int i = 0; i < 1000; ++i)
        content += "Q ";
    content += "0 0 m 1 0 l S";
    const std::vector<std::string> calls = DrawContent(content).Calls;
    const auto saves = std::count(calls.begin(), calls.end(), "Save");
    // Only 64 of the 1000 saves reach the canvas. The Q operators for the levels beyond must not
    // restore anything there either.
    EXPECT_EQ(saves, 64);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Restore"), saves);
    // Width 1 and unscaled coordinates show that the matrix, too, is back where it began, although
    // most levels were past the limit.
    EXPECT_EQ(calls.back(), "Stroke w1 rgb(0,0,0) M 0 792 L 1 792");
}

TEST(ContentDrawing, TextIsPlacedAndAdvancesByItsGlyphs)
{
    // The bracket holds the glyph matrix, followed by each glyph with its device position. The
    // glyphs here are half the font size wide: at size 12, "i" follows "H" by 6. The TJ number
    // -1000 moves on by 1000 / 1000 * 10 = 10, so B stands at 5 + 10 = 15. With spacing, "a" takes
    // 5 + 2 = 7 and the space 5 + 2 + 3 = 10, which puts "b" at 17.
    const struct
    {
        const char* name;
        const char* content;
        const char* call;
    } kCases[] = {
        {"baseline at the text position", "BT /F1 12 Tf 72 720 Td (Hi) Tj ET", "Text Arial [12 0 0 -12] H@72,72 i@78,72"},
        {"a second Tj continues after the first", "BT /F1 10 Tf 0 692 Td (A) Tj (B) Tj ET",
         "Text Arial [10 0 0 -10] B@5,100"},
        {"TJ gaps scale with the font size", "BT /F1 10 Tf 0 692 Td [(A) -1000 (B)] TJ ET",
         "Text Arial [10 0 0 -10] A@0,100 B@15,100"},
        {"character and word spacing", "BT /F1 10 Tf 2 Tc 3 Tw 0 692 Td (a b) Tj ET",
         "Text Arial [10 0 0 -10] a@0,100  @7,100 b@17,100"},
        {"horizontal scaling", "BT /F1 10 Tf 50 Tz 0 692 Td (ab) Tj ET", "Text Arial [5 0 0 -10] a@0,100 b@2.5,100"},
        {"the rotation comes from the matrix", "BT /F1 10 Tf 0 1 -1 0 100 100 Tm (ab) Tj ET",
         "Text Arial [0 -10 -10 0] a@100,692 b@100,687"},
        {"a shear is kept", "BT /F1 10 Tf 1 0 0.5 1 0 692 Tm (a) Tj ET", "Text Arial [10 0 5 -10] a@0,100"},
        {"T* moves down by the leading", "BT /F1 10 Tf 14 TL 0 692 Td T* (a) Tj ET", "Text Arial [10 0 0 -10] a@0,114"},
        {"TD sets the leading", "BT /F1 10 Tf 0 692 Td 0 -20 TD (a) ' ET", "Text Arial [10 0 0 -10] a@0,140"},
        {"text rise", "BT /F1 10 Tf 5 Ts 0 692 Td (a) Tj ET", "Text Arial [10 0 0 -10] a@0,95"},
        {"the CTM applies to text", "2 0 0 2 0 0 cm BT /F1 10 Tf 0 300 Td (a) Tj ET", "Text Arial [20 0 0 -20] a@0,192"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> calls = DrawContent(c.content).Calls;
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(calls.empty());
        // Only the last call is compared; the case with two Tj operators draws an earlier one as
        // well.
        EXPECT_EQ(calls.back(), c.call);
    }
}

TEST(ContentDrawing, InvisibleTextIsCollectedButNotDrawn)
{
    // Text mode 3 paints nothing, as in the text layer over a scanned page, yet the text still has
    // to be found. A space follows the collected string.
    const TDrawnContent drawn = DrawContent("BT 3 Tr /F1 10 Tf (ocr) Tj ET");
    EXPECT_TRUE(drawn.Calls.empty());
    EXPECT_EQ(drawn.Text, "ocr ");
}

TEST(ContentDrawing, TooManyOperandsFailTheRun)
{
    std::string nineteen;
    for (int i = 0; i < 19; ++i)
        nineteen += "1 ";
    // Nineteen operands are the most accepted, even for an operator that needs only two.
    EXPECT_NO_THROW(DrawContent(nineteen + "l"));
    TOruRecordingCanvas canvas;
    char buffer[64];
    // Set up by hand rather than through DrawContent, so the buffer and the canvas can still be
    // examined after the exception.
    TQuovRunSetup setup;
    setup.Buffer = buffer;
    setup.Capacity = sizeof buffer;
    setup.Canvas = &canvas;
    // The extra "1 " makes the twentieth operand. The run stops there, so "(after)" is never
    // reached, while the text before it is kept and ends with a null.
    const std::string content = "(before) Tj q " + nineteen + "1 l (after) Tj";
    try
    {
        TQuovDrawInterface().Process(content, setup);
        FAIL() << "twenty operands were accepted";
    }
    catch (const TOruError& e)
    {
        EXPECT_STREQ(e.what(), "PDF Error");
    }
    EXPECT_STREQ(buffer, "before ");
    EXPECT_EQ(canvas.Calls.back(), "Restore");      // the open q gives the canvas back its state
}

TEST(ContentDrawing, FormsDrawInTheirMatrixClippedToTheirBox)
{
    TTestResources resources;
    TQuovForm form;
    // No font is set inside the form, so the text comes out in Arial at size 11: doubled by the
    // form matrix that gives 22, and an advance of 11.
    form.Content = "q 0 0 m 10 0 l S BT (in) Tj ET";         // the open q is undone at the form's end
    form.Matrix = {2, 0, 0, 2, 0, 0};
    form.HasBox = true;
    // The box is 50 by 50 in form units. Scaled by 2 and moved by 100 it clips x from 100 to 200
    // and y from 792 to 692.
    form.Box[2] = form.Box[3] = 50;
    resources.AddForm("Fm1", form);
    const TDrawnContent drawn = DrawContent("1 0 0 1 100 0 cm /Fm1 Do /Missing Do 0 0 m 1 0 l S", 72, &resources);
    // The outer Save and Restore belong to the form, the inner pair to its open q. The unknown
    // name draws nothing, and the last line has width 1 and starts at 100 again, so the form's
    // matrix is gone.
    EXPECT_THAT(drawn.Calls,
                ElementsAre("Save", "Clip M 100 792 L 200 792 L 200 692 L 100 692 Z", "Save",
                            "Stroke w2 rgb(0,0,0) M 100 792 L 120 792", "Text Arial [22 0 0 -22] i@100,792 n@111,792",
                            "Restore", "Restore", "Stroke w1 rgb(0,0,0) M 100 792 L 101 792"));
    EXPECT_EQ(drawn.Text, "in ");
}

TEST(ContentDrawing, FormsThatDrawThemselvesStop)
{
    TTestResources resources;
    TQuovForm form;
    // The form calls itself twice, so the number of runs doubles with each level. A limit on depth
    // alone could still leave a huge amount of work: 20 levels already mean about a million runs.
    form.Content = "/Fm1 Do /Fm1 Do (x) Tj";
    resources.AddForm("Fm1", form);
    const TDrawnContent drawn = DrawContent("/Fm1 Do", 72, &resources);
    EXPECT_EQ(std::count(drawn.Calls.begin(), drawn.Calls.end(), "Save"),
              std::count(drawn.Calls.begin(), drawn.Calls.end(), "Restore"));
    // Bounds the total output, not just the nesting, at 15000 canvas calls.
    EXPECT_LE(drawn.Calls.size(), 3u * 5000);
}
