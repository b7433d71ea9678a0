// Regions the metafile paints: filled with a brush, framed along their outline, or inverted.
// A region record holds logical units: its rectangles are drawn as figures of the drawing, so
// that the mapping and the world transform place them as they place every shape.
#include "common/OruScopeExit.h"
#include "content/OruPdfDC.h"

bool TOruGenericPSDevice::BeginPagePoints()
{
    const TOruMatrix o = WrittenState().FMatrix;
    double inverse[6];
    if (!InverseOf(o, inverse))
        return false;
    FBuffer->WriteText("q ");
    PushWrittenState();
    if (o != TOruMatrix())
    {
        FBuffer->WriteFloats(inverse, 5);
        FBuffer->WriteText(" cm ");
        WrittenState().FMatrix = TOruMatrix();
    }
    return true;
}

void TOruGenericPSDevice::EndPagePoints()
{
    FBuffer->WriteText("Q ");
    PopWrittenState();
    FResendPosition = true;
}

void TOruGenericPSDevice::WriteInversion(const TOruRegion& region)
{
    // The difference with white is 1 minus every colour below it. Output that cannot blend
    // keeps what it had: nothing.
    const std::string blending = LocalBlend(blDifference);
    if (blending.empty() && WrittenState().FBlend != blDifference)
        return;
    FBuffer->WriteText("q ");
    FBuffer->WriteText(blending);
    WriteBlitFill(bfWhite);
    for (const TOruRect& r : region.Rects())
        WriteRect(r.Left, r.Top, r.Right, r.Bottom);
    FBuffer->WriteText("f Q ");
    FResendPosition = true;
}

void TOruGenericPSDevice::PaintRegion(const TOruRegionPaint& paint)
{
    if (InPathBracket())
        return;
    TOruDCState& dc = DC();
    const int32_t brush = dc.FBrush, hatch = dc.FBrushHatch;
    const uint8_t style = dc.FBrushStyle;
    const uint32_t color = dc.FBrushColor;
    const TOruScopeExit restoreBrush([&]() noexcept {
        TOruDCState& s = DC();
        s.FBrush = brush;
        s.FBrushStyle = style;
        s.FBrushColor = color;
        s.FBrushHatch = hatch;
    });
    if (!paint.Invert && paint.Brush != 0)
    {
        const TOruBasicGDIObject* object = FObjects.GetObject(paint.Brush);
        if (!object || object->FKind != okBrush)
            return;
        SelectObject(paint.Brush);
    }
    TOruRegion region(paint.Rects);
    if (paint.Frame)
        region = region.Frame(std::max(paint.FrameWidth, 0), std::max(paint.FrameHeight, 0));
    if (region.Empty())
        return;
    BeginGraphics();
    if (paint.Invert)
    {
        WriteInversion(region);
        return;
    }
    // Filled as a shape is, with the options and the mix mode that apply to fills.
    for (const TOruRect& r : region.Rects())
        WriteRect(r.Left, r.Top, r.Right, r.Bottom);
    WritePaintOperator(false, true, false);
}
