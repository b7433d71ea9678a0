// Regions the metafile paints: filled with a brush, framed along their outline, or inverted.
// A region is a set of device pixels, so it is written in page points as its rectangles.
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "content/OruPdfDC.h"

TOruRegion TOruGenericPSDevice::DeviceRegion(const std::vector<TOruRect>& logical)
{
    std::vector<TOruRect> device;
    device.reserve(logical.size());
    for (const TOruRect& r : logical)
        if (r.Right > r.Left && r.Bottom > r.Top)
            device.push_back(LogicalRectToDevice(r.Left, r.Top, r.Right, r.Bottom));
    return TOruRegion(device);
}

TOruPoint TOruGenericPSDevice::DeviceFrameSize(int32_t width, int32_t height)
{
    const TOruRect unit = LogicalRectToDevice(0, 0, width > 0 ? width : 0, height > 0 ? height : 0);
    const auto atLeastOne = [](int32_t logical, int32_t device) { return logical > 0 && device < 1 ? 1 : device; };
    return TOruPoint{atLeastOne(width, unit.Right - unit.Left), atLeastOne(height, unit.Bottom - unit.Top)};
}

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

void TOruGenericPSDevice::WriteInversion(const TOruRegion& region, const TOruMatrix& deviceToPage)
{
    // The difference with white is 1 minus every colour below it. Output that cannot blend
    // keeps what it had: nothing.
    const std::string blending = LocalBlend(blDifference);
    if (blending.empty() && WrittenState().FBlend != blDifference)
        return;
    FBuffer->WriteText(blending);
    WriteBlitFill(bfWhite);
    WriteRegionRects(region, deviceToPage);
    FBuffer->WriteText("f ");
}

void TOruGenericPSDevice::PaintRegion(const TOruRegionPaint& paint)
{
    // GDI paints a region at once, also inside a path bracket; a PDF path being built cannot
    // take a painting of its own, so the region is left out there.
    if (FPathDepth > 0)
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
    if (!paint.Invert)
    {
        const TOruBasicGDIObject* object = paint.Brush != 0 ? FObjects.GetObject(paint.Brush) : nullptr;
        if (paint.Brush != 0 && (!object || object->FKind != okBrush))
            return;
        if (paint.Brush != 0)
            SelectObject(paint.Brush);
        if (dc.FBrushStyle == bsNull ||
            ((FSettings.DrawOptions & doSkipWhite) && dc.FBrushStyle == bsSolid && ResolvedColor(dc.FBrushColor) == 0xFFFFFF))
            return;
    }
    TOruRegion region = DeviceRegion(paint.Rects);
    if (paint.Frame)
    {
        const TOruPoint size = DeviceFrameSize(paint.FrameWidth, paint.FrameHeight);
        region = region.Frame(size.x, size.y);
    }
    if (region.Empty())
        return;
    BeginGraphics();
    if (!BeginPagePoints())
        return;
    const TOruMatrix deviceToPage = DeviceToPage();
    if (paint.Invert)
        WriteInversion(region, deviceToPage);
    else
    {
        WriteGraphicsState(false, true, FBuffer.get());
        WriteRegionRects(region, deviceToPage);
        FBuffer->WriteText("f ");
    }
    EndPagePoints();
}
