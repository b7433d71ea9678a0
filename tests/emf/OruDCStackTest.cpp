// The GDI object table and the device-context state stack with its page matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "common/OruError.h"
#include "support/OruTestDevice.h"

namespace
{
// Drives a test device through GDI-style calls and checks the state they leave behind. Objects are
// created in a table and selected by handle into the current device context, while the mapping,
// extent and transform calls change that context and the page matrix is then read through
// GetMatrix. Each test takes a fresh device and calls Reset before drawing state is set; where a
// resolution is given, it is set before Reset. The expected scales are 72 / resolution * viewport
// / window, rounded to four decimals.
const char16_t kArial[] = u"Arial";
}

TEST(GdiObjects, StockObjectsAndSelection)
{
    TOruTestDevice d;
    d.Reset();
    const TOruGenericDeviceObjects& t = d.FObjects;
    EXPECT_EQ(t.FStockCount, 11);
    EXPECT_EQ(t.GetStockObject(17), 10);        // DEFAULT_GUI_FONT is the Arial font
    EXPECT_EQ(t.GetStockObject(15), 0);         // no stock palette
    EXPECT_EQ(t.GetStockObject(18), 0);
    // Placeholder and unknown handles select nothing.
    const int32_t pen = d.CreatePen(0x200 | 1, 3, 0x123456);
    // Selecting returns the handle it displaces: 0 for this first pen, and the pen itself when the
    // stock pen replaces it below. The style 0x200 | 1 is split into dash style 1 and a flat cap,
    // stored as 0.
    EXPECT_EQ(d.SelectObject(pen), 0);
    EXPECT_EQ(d.DC().FPenStyle, 1);
    EXPECT_EQ(d.DC().FPenCap, 0);
    EXPECT_EQ(d.SelectObject(0), 0);
    EXPECT_EQ(d.SelectObject(9999), 0);
    EXPECT_EQ(d.DC().FPen, pen);
    EXPECT_EQ(d.SelectObject(t.GetStockObject(7)), pen);
    // A font without a face name is the default face at its own height.
    TOruLogFontHeader h;
    h.Height = -20;
    const int32_t courier = d.CreateFont(h, u"Courier New", 11);
    h.Height = -30;
    const int32_t nameless = d.CreateFont(h, u"", 0);
    // Courier New is selected first so that the Arial seen afterwards cannot be a name left over
    // from the previous font.
    d.SelectObject(courier);
    d.SelectObject(nameless);
    EXPECT_EQ(d.DC().FFont, nameless);
    EXPECT_STREQ(d.DC().FFaceName, "Arial");
    EXPECT_EQ(d.DC().FLogFont.Height, -30);
    // Created objects stay until the table is reset, deleted or not.
    d.DeleteObject(pen);
    EXPECT_NE(d.FObjects.GetObject(pen), nullptr);
    EXPECT_EQ(d.FObjects.GetObject(pen)->Describe(), "TOruDvPen[1] style:1 color:$00123456 width:3");
    d.Reset();
    EXPECT_EQ(d.FObjects.GetObject(pen), nullptr);
    // The counter outlives the Reset that emptied the table: one pen and two fonts make 3.
    EXPECT_EQ(d.FObjects.FCreated, 3);
}

TEST(GdiObjects, UnknownKindIsAnInternalError)
{
    TOruGenericDeviceObjects t;
    try
    {
        t.CreateObject(5);
        FAIL();
    }
    catch (const TOruError& e)
    {
        EXPECT_STREQ(e.what(), "Object was not created");
    }
}

TEST(DCStack, SaveRestoreAndMappingMode)
{
    TOruTestDevice d;
    d.Reset();
    d.SaveDC();
    d.SetMapMode(2);                            // MM_LOMETRIC: y up, 254 units per inch
    EXPECT_EQ(d.FDCStack.FYAxisUp, 1);
    EXPECT_EQ(d.FDCStack.FUnitsX, 254);
    d.RestoreDC(-1);
    EXPECT_EQ(d.FDCStack.FYAxisUp, 0);
    EXPECT_EQ(d.DC().FMapMode, 1);
    // The restored mode brings its units back with it.
    EXPECT_EQ(d.FDCStack.FUnitsX, d.FDCStack.FRefUnitsX);
    // RestoreDC pops one level whatever its argument says.
    d.SetTextColor(1);
    d.SaveDC();
    d.SetTextColor(2);
    d.SaveDC();
    d.SetTextColor(3);
    // In GDI, -2 would go back two saves to colour 1; here one level is popped, which gives colour
    // 2.
    d.RestoreDC(-2);
    EXPECT_EQ(d.DC().FTextColor, 2u);
}

TEST(DCStack, AnisotropicScalesAspectAndPrecision)
{
    // At 100 units per inch the base scale is 0.72. The first row gives 0.72 * 500 / 1000 = 0.36
    // and 0.72 * 250 / 1000 = 0.18, hence aspect 0.5. In the two rows with the 40000 window the
    // axis scales differ a hundredfold, yet the aspect stays 1.
    const struct { const char* name; int32_t wx, wy, vx, vy; uint16_t options; float a, d; long double aspect;
                   int32_t precision; } kCases[] = {
        {"window twice and four times the viewport", 1000, 1000, 500, 250, 0, 0.36f, 0.18f, 0.5L, 1},
        {"large extent divides by four", 40000, 100, 400, 100, 0, 0.0072f, 0.72f, 1.0L, 4},
        {"option forces divisor one", 40000, 100, 400, 100, 0x0800, 0.0072f, 0.72f, 1.0L, 1},
        {"option forces divisor four", 100, 100, 100, 100, 0x0400, 0.72f, 0.72f, 1.0L, 4},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruTestDevice d;
        d.FXRes = d.FYRes = 100;
        d.Reset();
        d.FSettings.DrawOptions = c.options;
        d.SetMapMode(8);
        d.SetWindowExt(c.wx, c.wy);
        d.SetViewportExt(c.vx, c.vy);
        const TOruMatrix& m = d.FDCStack.GetMatrix();
        EXPECT_NEAR(m.a, c.a, 1e-6);
        EXPECT_NEAR(m.d, c.d, 1e-6);
        // The aspect is a long double, and EXPECT_NEAR compares doubles.
        EXPECT_NEAR(static_cast<double>(d.FDCStack.FAspect), static_cast<double>(c.aspect), 1e-9);
        EXPECT_EQ(d.FDCStack.FMapping.CoordPrecision, c.precision);
    }
}

TEST(DCStack, ViewportExtentEqualToTheStartingOneStillCounts)
{
    // The player starts with a viewport extent of the units per inch; a metafile that sets
    // exactly that extent before a large window extent must not fall back to one device unit.
    TOruTestDevice d;
    d.FXRes = d.FYRes = 100;
    d.Reset();
    // Written straight into the field, as a starting value that no viewport call has set; the call
    // below then passes the same numbers and must still be noticed.
    d.DC().FViewportExt = TOruPoint{100, 100};
    d.SetMapMode(8);
    d.SetViewportExt(100, 100);
    d.SetWindowExt(2540, 2540);
    const TOruMatrix& m = d.FDCStack.GetMatrix();
    // 0.72 * 100 / 2540 = 0.02835, rounded to 0.0283; counting the viewport as one device unit
    // would give 0.72 instead.
    EXPECT_FLOAT_EQ(m.a, 0.0283f);
    EXPECT_FLOAT_EQ(m.d, 0.0283f);
}

TEST(DCStack, IsotropicKeepsTheDirectionOfEachAxis)
{
    TOruTestDevice d;
    d.Reset();
    d.SetMapMode(7);
    d.SetWindowExt(100, -200);
    d.SetViewportExt(100, 100);
    const TOruMatrix& m = d.FDCStack.GetMatrix();
    // Taken alone the axes would scale by 1 and -0.5. The smaller size, 0.5, is used for both, and
    // each keeps its own sign.
    EXPECT_FLOAT_EQ(m.a, 0.5f);
    EXPECT_FLOAT_EQ(m.d, -0.5f);
}

TEST(DCStack, ScalesAreRoundedToFourDecimals)
{
    TOruTestDevice d;
    d.FXRes = d.FYRes = 72;
    d.Reset();
    d.SetMapMode(8);
    d.SetWindowExt(1000000, 1000);
    d.SetViewportExt(123456, 1000);
    const TOruMatrix& m = d.FDCStack.GetMatrix();
    EXPECT_FLOAT_EQ(m.a, 0.1235f);
    // The residue is the exact scale less the rounded one, here -0.000044. Across the whole window
    // of 1000000 units that is 44 units: 123500 instead of 123456.
    EXPECT_NEAR(static_cast<double>(d.FDCStack.FResidueX), 0.123456 - 0.1235, 1e-7);
}

TEST(DCStack, ExtentScalingLeavesZeroDenominatorsAlone)
{
    TOruTestDevice d;
    d.Reset();
    d.SetWindowExt(100, 200);
    // Each axis has its own numerator and denominator, so a zero in one does not hold up the
    // other: x becomes 100 * 3 / 2 = 150 while y stays 200.
    d.ScaleWindowExt(3, 2, 5, 0);
    EXPECT_EQ(d.DC().FWindowExt.x, 150);
    EXPECT_EQ(d.DC().FWindowExt.y, 200);
    d.SetViewportExt(7, 9);
    d.ScaleViewportExt(1, 0, -1, 3);
    EXPECT_EQ(d.DC().FViewportExt.x, 7);
    EXPECT_EQ(d.DC().FViewportExt.y, -3);
}

TEST(DCStack, WorldTransformModes)
{
    TOruTestDevice d;
    d.Reset();
    TOruXForm scale;
    scale.eM11 = scale.eM22 = 2;
    TOruXForm move;
    move.eDx = 10;
    d.SetWorldTransform(scale);
    d.ModifyWorldTransform(move, 2);            // left: move first, then scale
    EXPECT_FLOAT_EQ(d.DC().FXForm.eDx, 20);
    // The scale is set afresh because ModifyWorldTransform combines with the transform in force.
    // The two orders then differ only in the offset: (x + 10) * 2 moves by 20, x * 2 + 10 by 10.
    d.SetWorldTransform(scale);
    d.ModifyWorldTransform(move, 3);            // right: scale first, then move
    EXPECT_FLOAT_EQ(d.DC().FXForm.eDx, 10);
    // Reading the matrix first brings it up to date, so the dirty flag checked below comes from
    // the unknown mode and not from the earlier calls.
    d.FDCStack.GetMatrix();
    d.ModifyWorldTransform(move, 4);            // unknown mode: unchanged, but recomputed
    EXPECT_FLOAT_EQ(d.DC().FXForm.eDx, 10);
    EXPECT_EQ(d.DC().FMatrixDirty, 1);
    d.ModifyWorldTransform(move, 1);
    EXPECT_EQ(d.DC().FXFormSet, 0);
    EXPECT_FLOAT_EQ(d.DC().FXForm.eM11, 1);
}

TEST(DCStack, TextRotationUnderAFlippedMatrix)
{
    TOruTestDevice d;
    d.Reset();
    d.SetMapMode(8);
    d.SetWindowExt(100, -100);
    d.SetViewportExt(100, 100);
    TOruLogFontHeader h;
    // Escapement counts tenths of a degree, so 2700 is 270 degrees. The negative window height
    // flips the y axis, and the sine must still come out as -1.
    h.Escapement = 2700;
    d.SelectObject(d.CreateFont(h, kArial, 5));
    const TOruMatrix& r = d.FDCStack.GetTextRotation();
    EXPECT_EQ(d.FDCStack.FFlipped, 1);
    EXPECT_NEAR(r.c, -1.0f, 1e-6);              // sin 270°, not its negation
    EXPECT_TRUE(d.FDCStack.FMapping.TextRotated);
}

TEST(DCStack, TextAlignmentFlags)
{
    TOruTestDevice d;
    d.Reset();
    d.SetTextAlign(24 | 6 | 1);                 // baseline, centre, update position
    // Baseline (24) contains the bit for bottom (8), so both flags are reported. Centre (6)
    // likewise contains the bit for right (2), but there only centre is set.
    EXPECT_EQ(d.DC().FTextAlignFlags, taBaseline | taBottom | taCenter | taUpdateCP);
    d.SetTextAlign(2);
    EXPECT_EQ(d.DC().FTextAlignFlags, taRight);
}

TEST(DCStack, WindowExtentWithoutViewportRecordIsOneDeviceUnit)
{
    TOruTestDevice d;
    d.FXRes = d.FYRes = 96;
    d.Reset();
    d.SetMapMode(8);
    d.SetWindowExt(1, 1);
    // 72 / 96 = 0.75 for one device unit. The viewport call that follows must replace this assumed
    // extent even though the matrix has already been read, giving 0.75 * 2 = 1.5.
    EXPECT_FLOAT_EQ(d.FDCStack.GetMatrix().a, 0.75f);
    d.SetViewportExt(2, 2);
    EXPECT_FLOAT_EQ(d.FDCStack.GetMatrix().a, 1.5f);
}
