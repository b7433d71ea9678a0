// Shapes of the content device: lines, polygons, Bézier chains, rectangles, ellipses, arcs and fills.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

#include "common/OruNumbers.h"
#include "content/OruPdfDC.h"

namespace
{
using ld = long double;

// Angles are accumulated in float by Ellipse, ArcPoints and AngleArc, while the points are
// computed in long double. Halving and doubling are exact in binary floating point, so kTwoPi is
// exactly four times kHalfPi.
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = 2 * kPi;

// Subtracts in 64 bits and clamps, because the distance between two 32-bit coordinates may not fit
// in 32 bits: from -2000000000 to 2000000000 is 4000000000, which comes back as 2147483647.
int32_t Span(int32_t from, int32_t to)
{
    const int64_t v = static_cast<int64_t>(to) - from;
    return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(v, INT32_MAX), INT32_MIN));
}

// INT32_MIN has no positive counterpart in 32 bits and negating it would overflow, so it becomes
// INT32_MAX, one less than the exact value.
int32_t Neg(int32_t v)
{
    return v == INT32_MIN ? INT32_MAX : -v;
}

// Sets a flag for the length of a call.
class TFlagScope
{
public:
    // FSaved is initialised before the body assigns the new value, so it holds the flag as the
    // caller left it.
    TFlagScope(bool& flag, bool value) : FFlag(flag), FSaved(flag) { FFlag = value; }
    // Restoring in the destructor covers early returns as well. The flag is held by reference, so
    // it has to outlive the scope object.
    ~TFlagScope() { FFlag = FSaved; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};
}

// ---- lines ----

void TOruGenericPSDevice::MoveTo(int32_t x, int32_t y, TOruPoint* oldPos)
{
    // The old position is handed out before the lines below overwrite it.
    if (oldPos)
        *oldPos = TOruPoint{FCurrentX, FCurrentY};
    // No operator is written here. The position is only remembered, and the raised FResendPosition
    // makes the next operation that continues from it write the "m". The figure start is kept as
    // well, because PolyDraw returns to it when a figure is closed.
    FCurrentX = FFigureStartX = x;
    FCurrentY = FFigureStartY = y;
    FHasFigureStart = true;
    FResendPosition = true;
}

void TOruGenericPSDevice::LineTo(int32_t x, int32_t y)
{
    BeginGraphics();
    WriteStrokeFillState(true, false);
    // The line needs a current point in the path, so the pending move has to be written after the
    // state operators and before the "l" operands.
    WritePendingMoveTo();
    FBuffer->WriteCoord(x);
    FBuffer->WriteCoord(PageY(y));
    FBuffer->WriteText("l ");
    FCurrentX = x;
    FCurrentY = y;
    // The flag is true just while PaintNow runs and then returns to its former value, so a caller
    // that had already set it keeps its setting.
    const TFlagScope written(FStateWritten, true);
    PaintNow(true, false);
}

// Draws a chain of lines in one of two ways: onward from the current position, which then follows
// the points, or as a separate figure that leaves the current position alone. With beginFigure
// false the caller must have prepared the graphics state itself; with paint false the path stays
// unpainted for the caller to extend or paint.
void TOruGenericPSDevice::Polyline(const TOruPoint* points, int32_t count, bool continueFromCurrent,
                                   bool beginFigure, bool paint)
{
    if (!points || count <= 0)
        return;
    if (beginFigure)
    {
        BeginGraphics();
        WriteStrokeFillState(true, false);
    }
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    if (continueFromCurrent)
    {
        WritePendingMoveTo();
        for (int32_t i = 0; i < count; ++i)
        {
            b.WriteCoord(points[i].x);
            b.WriteCoord(PageY(points[i].y));
            b.WriteText("l ");
            // Updated point by point, so after the loop the current position is the last point
            // drawn.
            FCurrentX = points[i].x;
            FCurrentY = points[i].y;
        }
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
        {
            b.WriteCoord(points[i].x);
            b.WriteCoord(PageY(points[i].y));
            // The first point opens a subpath of its own, so a count of 1 writes a move and no
            // line.
            b.WriteText(i == 0 ? "m " : "l ");
        }
    }
    // After a separate chain the path stands at the chain's last point while the current position
    // is still the old one, so the next continuing operation must write its move again. After a
    // continued chain the two agree.
    FResendPosition = !continueFromCurrent;
    if (paint)
    {
        const TFlagScope written(FStateWritten, true);
        PaintNow(true, false);
    }
}

void TOruGenericPSDevice::Polygon(const TOruPoint* points, int32_t count)
{
    if (!points || count <= 0)
        return;
    BeginGraphics();
    WriteStrokeFillState(true, true);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    for (int32_t i = 0; i < count; ++i)
    {
        b.WriteCoord(points[i].x);
        b.WriteCoord(PageY(points[i].y));
        b.WriteText(i == 0 ? "m " : "l ");
    }
    // Inside a path bracket the return to the first point is written as an ordinary line, which
    // leaves the subpath open in PDF terms; outside, "h" closes it, so the last corner is joined
    // like the others.
    if (FPathDepth > 0)
    {
        b.WriteCoord(points[0].x);
        b.WriteCoord(PageY(points[0].y));
        b.WriteText("l ");
    }
    else
        b.WriteText(" h ");
    FResendPosition = true;             // a closed shape leaves the current position where it was
    PaintNow(true, true);
}

// A chain needs three points for each curve, plus a starting point when it doesn't continue from
// the current position. Hence the least useful count is 3 when continuing and 4 otherwise;
// anything less draws nothing.
void TOruGenericPSDevice::PolyBezier(const TOruPoint* points, int32_t count, bool continueFromCurrent)
{
    if (!points || count <= (continueFromCurrent ? 2 : 3))
        return;
    const TFlagScope written(FStateWritten, true);
    BeginGraphics();
    WriteStrokeFillState(true, false);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    int32_t i = 0;
    if (!continueFromCurrent)
    {
        b.WriteCoord(points[0].x);
        b.WriteCoord(PageY(points[0].y));
        b.WriteText("m ");
        FResendPosition = true;
        // Point 0 has been used as the start, so the triples begin at index 1.
        i = 1;
    }
    else
        WritePendingMoveTo();
    // Points left over after the last full triple are ignored. With 9 points and a start of its
    // own, i takes the values 1 and 4; at 7 only two points remain and the loop ends after two
    // curves.
    for (; count - i >= 3; i += 3)
    {
        for (int32_t j = 0; j < 3; ++j)
        {
            b.WriteCoord(points[i + j].x);
            b.WriteCoord(PageY(points[i + j].y));
        }
        b.WriteText("c ");
        // Only a continued chain moves the current position, to the end point of each curve; the
        // two control points before it never become the position.
        if (continueFromCurrent)
        {
            FCurrentX = points[i + 2].x;
            FCurrentY = points[i + 2].y;
        }
    }
    PaintNow(true, false);
}

void TOruGenericPSDevice::PolyDraw(const TOruPoint* points, const uint8_t* types, int32_t count)
{
    // Follows the point types as GDI does: moves, lines, Bézier triples, each optionally closing the figure.
    enum : uint8_t { ptCloseFigure = 1, ptLineTo = 2, ptBezierTo = 4, ptMoveTo = 6 };
    if (!points || !types || count <= 0)
        return;
    const TFlagScope written(FStateWritten, true);
    BeginGraphics();
    WriteStrokeFillState(true, false);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    // There is no step in the loop header: a move advances i by one, and a line or curve by the
    // number of points it uses.
    for (int32_t i = 0; i < count;)
    {
        // The close bit is combined with the type, so it is masked off before comparing: a line
        // that closes its figure has type 3, and 3 without bit 1 is 2, ptLineTo.
        const uint8_t kind = types[i] & ~ptCloseFigure;
        if (kind == ptMoveTo)
        {
            b.WriteCoord(points[i].x);
            b.WriteCoord(PageY(points[i].y));
            b.WriteText("m ");
            FCurrentX = FFigureStartX = points[i].x;
            FCurrentY = FFigureStartY = points[i].y;
            FHasFigureStart = true;
            // The "m" has just been written, so a pending move from before is obsolete; leaving
            // the flag raised would repeat the move ahead of the next segment.
            FResendPosition = false;
            ++i;
            continue;
        }
        // Number of points the segment consumes. A curve is accepted only if all three of its
        // points exist and carry the Bézier type, which also keeps the reads at i + 1 and i + 2
        // within count.
        int32_t used;
        if (kind == ptLineTo)
            used = 1;
        else if (kind == ptBezierTo && count - i >= 3 && (types[i + 1] & ~ptCloseFigure) == ptBezierTo &&
                 (types[i + 2] & ~ptCloseFigure) == ptBezierTo)
            used = 3;
        else
            break;                      // an unknown type or an incomplete curve ends the drawing, as in GDI
        WritePendingMoveTo();
        for (int32_t j = 0; j < used; ++j)
        {
            b.WriteCoord(points[i + j].x);
            b.WriteCoord(PageY(points[i + j].y));
        }
        b.WriteText(used == 1 ? "l " : "c ");
        FCurrentX = points[i + used - 1].x;
        FCurrentY = points[i + used - 1].y;
        // Only the last point of a segment is asked for the close bit; on the first two points of
        // a curve it is masked off and has no effect.
        if (types[i + used - 1] & ptCloseFigure)
        {
            b.WriteText("h ");
            // "h" takes the path back to the start of its subpath, so the logical position has to
            // go back too, or the next segment would be recorded from the wrong place. Without a
            // known figure start the position stays at the segment's end.
            if (FHasFigureStart)
            {
                FCurrentX = FFigureStartX;
                FCurrentY = FFigureStartY;
            }
        }
        i += used;
    }
    PaintNow(true, false);
}

// ---- rectangles ----

void TOruGenericPSDevice::WriteRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Adds the rectangle to the path and leaves painting to the caller. It starts at the top left
    // corner, and the height is signed to reach the bottom edge in page coordinates: with y
    // pointing down, top 10 and bottom 30 give 10 - 30 = -20.
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteCoord(left);
    b.WriteCoord(PageY(top));
    b.WriteCoord(Span(left, right));
    b.WriteCoord(DC().FYAxisUp ? Span(top, bottom) : Span(bottom, top));
    b.WriteText("re ");
}

void TOruGenericPSDevice::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    BeginGraphics();
    WriteStrokeFillState(true, true);
    WriteRect(left, top, right, bottom);
    FResendPosition = true;             // a closed shape leaves the current position where it was
    const TFlagScope written(FStateWritten, true);
    PaintNow(true, true);
}

void TOruGenericPSDevice::FillRectColor(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color)
{
    // Nothing may be painted while a path is being collected, and white can be left out altogether
    // by a drawing option.
    if (InPathBracket() || (color == 0xFFFFFF && (FSettings.DrawOptions & doSkipWhite)))
        return;
    BeginGraphics();
    DrawThumbnailRect(x, y, width, height, color);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    // The fill colour and blend mode are set between "q" and "Q", so the state in force for the
    // surrounding drawing stays as it was.
    b.WriteText("q ");
    b.WriteText(LocalBlend(blNormal));
    b.WriteColor(ResolvedColor(color), "rg ");
    b.WriteCoord(x);
    b.WriteCoord(PageY(y));
    b.WriteCoord(width);
    // The height is given in logical units; when logical y points down, the rectangle has to
    // extend towards smaller page y, hence the negation.
    b.WriteCoord(DC().FYAxisUp ? height : Neg(height));
    b.WriteText("re f Q ");
}

// The variant for fractional units, which PatBlt uses for divided extents. The colour is written
// as given, without ResolvedColor, and white is painted whatever doSkipWhite says.
void TOruGenericPSDevice::FillRectColorF(uint32_t color, double x, double y, double width, double height)
{
    if (InPathBracket())
        return;
    BeginGraphics();
    // The thumbnail takes whole units, so the values are rounded for it, halves away from zero:
    // 2.5 becomes 3. The page output below keeps the fraction.
    DrawThumbnailRect(static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)),
                      static_cast<int32_t>(std::lround(width)), static_cast<int32_t>(std::lround(height)), color);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteText("q ");
    b.WriteText(LocalBlend(blNormal));
    b.WriteColor(color, "rg ");
    b.WriteScaledFloat(x);
    b.WriteScaledFloat(PageYF(y));
    b.WriteScaledFloat(width);
    b.WriteScaledFloat(DC().FYAxisUp ? height : -height);
    b.WriteText("re f Q ");
}

// Reduces the raster operation to a plain colour where it can: white, black or the brush. Other
// codes go to BlendedPatBlt, which expresses them as blend modes. Inside a mask sequence the AND
// with the pattern is taken out first, because there it stands for painting the masked brush.
void TOruGenericPSDevice::PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop)
{
    constexpr uint32_t kWhiteness = 0x00FF0062, kSrcCopy = 0x00CC0020, kPatCopy = 0x00F00021;
    if (InPathBracket())
        return;
    BeginGraphics();
    constexpr uint8_t kPatAnd = 0xA0;
    if (FMaskedBrush && static_cast<uint8_t>(rop >> 16) == kPatAnd)
    {
        // A mask of the sequence: the masked brush where the selected brush is dark.
        if (BrushIsPattern() || OruIsDarkColor(ResolvedColor(DC().FBrushColor)))
            FillBlitRect(x, y, width, height, blNormal, bfMaskedThroughBrush);
        return;
    }
    uint32_t color;
    // White has to be tested before black: the low byte 0x62 of its code also contains both bits
    // of 0x42, so the next test would accept it and paint it black. Testing bits instead of
    // equality lets codes with extra flag bits through.
    if ((rop & kWhiteness) == kWhiteness)
        color = 0xFFFFFF;
    else if ((rop & 0x42) == 0x42 || rop == kSrcCopy)
    {
        // There is no source bitmap in this call. SRCCOPY is therefore painted black, except with
        // divided extents, where it paints nothing.
        if (rop == kSrcCopy && FDCStack.FExtentDivided)
            return;
        color = 0;
    }
    else if (rop == kPatCopy)
    {
        const uint8_t style = DC().FBrushStyle;
        if ((FSettings.DrawOptions & doNoPatCopy) || style == bsNull)
            return;
        // Hatched and bitmap brushes paint their pattern.
        if (style == bsHatched || style == bsPattern || style == bsDibPattern)
        {
            DrawThumbnailRect(x, y, width, height, DC().FBrushColor);
            if (FillBlitRect(x, y, width, height, blNormal, bfBrush))
                return;
        }
        // Reached by solid brushes, and by patterned ones whose FillBlitRect returned false; those
        // fall back to the brush's plain colour.
        color = DC().FBrushColor;
    }
    else
    {
        // Bits 16 to 23 of the code are the operation's truth table: 0x005A0049 gives 0x5A.
        BlendedPatBlt(x, y, width, height, static_cast<uint8_t>(rop >> 16));
        return;
    }
    // With divided extents the arguments are tenths of a unit, so 125 means 12.5 and needs the
    // fractional variant.
    if (FDCStack.FExtentDivided)
        FillRectColorF(color, x / 10.0, y / 10.0, width / 10.0, height / 10.0);
    else
        FillRectColor(x, y, width, height, color);
}

void TOruGenericPSDevice::BlendedPatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t rop3)
{
    // The operation's truth table over the pattern (0xF0) and the destination (0xAA).
    constexpr uint8_t kDstInvert = 0x55, kPatInvert = 0x5A, kNotPatInvert = 0xA5, kPatAnd = 0xA0,
                      kNotPatAnd = 0x0A, kPatOr = 0xFA, kNotPatOr = 0xAF, kNotPatCopy = 0x0F;
    // Inverting the destination is the one operation here that doesn't use the brush, so it works
    // even when a null brush is selected.
    const bool brush = rop3 != kDstInvert;
    if (brush && DC().FBrushStyle == bsNull)
        return;
    // Blend modes stand in for the bit operations: multiply for AND, screen for OR, difference for
    // XOR. For components of 0 or 1 the results agree, as with difference, |1 - 1| = 0 and |1 - 0|
    // = 1; between those values they are smooth approximations. The result of FillBlitRect is
    // ignored, so an operation whose blend can't be written leaves the page unchanged.
    switch (rop3)
    {
    case kDstInvert: FillBlitRect(x, y, width, height, blDifference, bfWhite); break;
    case kPatInvert: FillBlitRect(x, y, width, height, blDifference, bfBrush); break;
    case kNotPatInvert: FillBlitRect(x, y, width, height, blDifference, bfInvertedBrush); break;
    case kPatAnd: FillBlitRect(x, y, width, height, blMultiply, bfBrush); break;
    case kNotPatAnd: FillBlitRect(x, y, width, height, blMultiply, bfInvertedBrush); break;
    case kPatOr: FillBlitRect(x, y, width, height, blScreen, bfBrush); break;
    case kNotPatOr: FillBlitRect(x, y, width, height, blScreen, bfInvertedBrush); break;
    case kNotPatCopy: FillBlitRect(x, y, width, height, blNormal, bfInvertedBrush); break;
    default: break;                     // operations on the source, or none PDF can show
    }
}

bool TOruGenericPSDevice::FillBlitRect(int32_t x, int32_t y, int32_t width, int32_t height, TOruBlend blend,
                                       TOruBlitFill fill)
{
    const std::string blending = LocalBlend(blend);
    // An empty text means either that the wanted blend is already in force or that it can't be
    // set; comparing with the written state tells the two apart. Returning before any output lets
    // the caller choose another way to paint.
    if (blend != WrittenState().FBlend && blending.empty())
        return false;
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteText("q ");
    b.WriteText(blending);
    WriteBlitFill(fill);
    WriteBlitRect(x, y, width, height);
    b.WriteText("re f Q ");
    return true;
}

bool TOruGenericPSDevice::BrushIsPattern()
{
    const uint8_t style = DC().FBrushStyle;
    return style == bsHatched || style == bsPattern || style == bsDibPattern;
}

// Returns the operators as text instead of writing them, because StretchDIBits needs them for a
// stencil that is painted later, while WriteBlitFill puts them straight into the page.
std::string TOruGenericPSDevice::BrushFillOperators(TOruBlitFill fill)
{
    // A patterned brush is its tiling pattern; as a mask, the masked colour through it.
    if ((fill == bfBrush || fill == bfMaskedThroughBrush) && BrushIsPattern())
        if (const int32_t pattern = fill == bfBrush ? BrushPattern() : StencilPattern(FMaskedColor))
            return "/Pattern cs /P" + IntToStr(pattern) + " scn ";
    // Also reached by a patterned brush when its pattern number is 0, and by an inverted one: both
    // are then represented by the brush's plain colour.
    const uint32_t brush = OruColorToRGB(ResolvedColor(DC().FBrushColor)) & 0xFFFFFF;
    const bool masked = fill == bfMaskedBrush || fill == bfMaskedThroughBrush;
    uint32_t color = fill == bfWhite ? 0xFFFFFF : fill == bfBlack ? 0 : masked ? FMaskedColor : brush;
    // Flipping all 24 bits gives the complement of each component: 0x204060 becomes 0xDFBF9F.
    if (fill == bfInvertedBrush)
        color ^= 0xFFFFFF;
    // A local buffer formats the colour, so nothing reaches the page's own buffer here.
    TOruPDFDeviceWorkBuffer text(48);
    text.FCoordDivisor = 0;
    text.WriteColor(color, "rg ");
    return std::string(text.View());
}

void TOruGenericPSDevice::WriteBlitFill(TOruBlitFill fill)
{
    FBuffer->WriteText(BrushFillOperators(fill));
}

// Opens a mask sequence. The brush colour is captured now, so a different brush selected during
// the sequence doesn't change what is painted; PatBlt and StretchDIBits test the flag to treat
// their AND operations as parts of the sequence. EndMaskedBrush must follow, or later blits would
// still be taken that way.
void TOruGenericPSDevice::BeginMaskedBrush()
{
    FMaskedBrush = true;
    FMaskedColor = OruColorToRGB(ResolvedColor(DC().FBrushColor)) & 0xFFFFFF;
}

void TOruGenericPSDevice::EndMaskedBrush()
{
    FMaskedBrush = false;
}

// Writes only the four operands; the caller adds "re" and the painting operator. With divided
// extents the values are tenths, so a width of 125 is written from 12.5.
void TOruGenericPSDevice::WriteBlitRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    const bool up = DC().FYAxisUp;
    if (FDCStack.FExtentDivided)
    {
        b.WriteScaledFloat(x / 10.0);
        b.WriteScaledFloat(PageYF(y / 10.0));
        b.WriteScaledFloat(width / 10.0);
        b.WriteScaledFloat(up ? height / 10.0 : -height / 10.0);
        return;
    }
    b.WriteCoord(x);
    b.WriteCoord(PageY(y));
    b.WriteCoord(width);
    b.WriteCoord(up ? height : Neg(height));
}

namespace
{
// Where a bitmap record puts its bitmap and which part of it, in the terms of DrawBitmap.
TOruBitmapDraw BitmapRecordDraw(bool yAxisUp, bool crop, int32_t xDest, int32_t yDest, int32_t cxDest,
                                int32_t cyDest, int32_t xSrc, int32_t ySrc, int32_t cxSrc, int32_t cySrc,
                                const TOruByteReader& bits, const TOruByteReader& bitmapInfo, uint32_t usage)
{
    TOruBitmapDraw draw;
    draw.UseColorTable = bitmapInfo.Size() > 0;
    draw.SrcX = xSrc;
    draw.SrcY = ySrc;
    draw.SrcWidth = cxSrc;
    draw.SrcHeight = cySrc;
    draw.X = static_cast<float>(xDest);
    // The value is converted to double before it is negated, so that even INT32_MIN can change
    // sign without overflow.
    draw.Y = static_cast<float>(yAxisUp ? -static_cast<double>(yDest) : yDest);
    draw.Width = static_cast<float>(cxDest);
    draw.Height = static_cast<float>(cyDest);
    draw.Crop = crop;
    draw.Bits = bits;
    draw.Header = bitmapInfo;
    // A BITMAPINFOHEADER takes 40 bytes and the colour table starts after it. With a header of 40
    // bytes or less, ColorTable keeps its default.
    if (bitmapInfo.Size() > 40)
        draw.ColorTable = bitmapInfo.From(40);
    draw.Usage = usage;
    return draw;
}
}

void TOruGenericPSDevice::StretchDIBits(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
                                        int32_t ySrc, int32_t cxSrc, int32_t cySrc, const TOruByteReader& bits,
                                        const TOruByteReader& bitmapInfo, uint32_t usage, uint32_t rop)
{
    if (InPathBracket())
        return;
    BeginGraphics();
    // The codes are SRCAND, MERGEPAINT and SRCPAINT, the operations typically used to combine a
    // mask with the destination. The flag stays set until the method returns, so it covers
    // DrawBitmap below.
    const bool mask = rop == 0x008800C6 || rop == 0x00BB0226 || rop == 0x00EE0086;
    const TFlagScope masked(FMaskBitmap, mask);
    TOruBitmapDraw draw = BitmapRecordDraw(DC().FYAxisUp, (FSettings.DrawOptions & doNoBitmapCrop) == 0, xDest, yDest,
                                           cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc, bits, bitmapInfo, usage);
    draw.Rop = rop;
    // Operations that paint the brush through the source: where it is dark (PSDPxax, and SRCAND
    // inside a mask sequence) or light (DSPDxax).
    constexpr uint8_t kBrushWhereDark = 0xB8, kBrushWhereLight = 0xE2;
    constexpr uint32_t kMergeCopy = 0x00C000CA;
    // In the truth table the source is 0xCC, the brush 0xF0 and the destination 0xAA. 0xB8 matches
    // the brush in the bits where the source is 0 and the destination where it is 1; 0xE2 is the
    // other way round.
    const uint8_t rop3 = static_cast<uint8_t>(rop >> 16);
    if (FMaskedBrush && rop == 0x008800C6)
        draw.StencilFill = BrushFillOperators(bfMaskedBrush);
    else if ((rop3 == kBrushWhereDark || rop3 == kBrushWhereLight) && DC().FBrushStyle != bsNull)
    {
        // The brush may yield a pattern as well as a colour here. With a null brush this branch is
        // skipped, and the bitmap goes to DrawBitmap without a stencil fill.
        draw.StencilFill = BrushFillOperators(bfBrush);
        draw.StencilLight = rop3 == kBrushWhereLight;
    }
    DrawBitmap(draw);
    // MERGECOPY: the source ANDed with the brush.
    if (rop == kMergeCopy && DC().FBrushStyle != bsNull)
        FillBlitRect(xDest, yDest, cxDest, cyDest, blMultiply, bfBrush);
}

void TOruGenericPSDevice::AlphaBlend(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
                                     int32_t ySrc, int32_t cxSrc, int32_t cySrc, const TOruByteReader& bits,
                                     const TOruByteReader& bitmapInfo, uint32_t usage, uint8_t constantAlpha,
                                     bool sourceAlpha)
{
    if (InPathBracket())
        return;
    BeginGraphics();
    // The part of the source blended is always cut out: the rest of the bitmap is not drawn.
    TOruBitmapDraw draw = BitmapRecordDraw(DC().FYAxisUp, true, xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc,
                                           cySrc, bits, bitmapInfo, usage);
    draw.Rop = 0x00CC0020;              // SRCCOPY
    draw.SourceAlpha = sourceAlpha;
    draw.ConstantAlpha = constantAlpha;
    DrawBitmap(draw);
}

void TOruGenericPSDevice::MaskedBlit(const TOruBlit& blit)
{
    if (InPathBracket())
        return;
    BeginGraphics();
    TOruBitmapDraw draw = BitmapRecordDraw(DC().FYAxisUp, true, blit.X, blit.Y, blit.Width, blit.Height, blit.SrcX,
                                           blit.SrcY, blit.SrcWidth, blit.SrcHeight, blit.Bits, blit.BitmapInfo,
                                           blit.Usage);
    draw.Rop = 0x00CC0020;              // SRCCOPY where the masking lets the source through
    draw.Masking = blit.Masking;
    draw.Parallelogram = blit.Parallelogram;
    // Corners are copied only for a parallelogram; otherwise the rectangle set by BitmapRecordDraw
    // determines the placement.
    if (blit.Parallelogram)
    {
        std::copy(std::begin(blit.Corners), std::end(blit.Corners), std::begin(draw.Corners));
        draw.Width = draw.Height = 1;   // the size comes from the corners
    }
    DrawBitmap(draw);
}

// Shows one bitmap pixel per device pixel whatever the mapping, so the size in pixels has to be
// converted into the logical units that DrawBitmap's callers supply. The vertical position is
// moved by rowsDown device pixels in the same way.
void TOruGenericPSDevice::SetDIBitsToDevice(int32_t x, int32_t y, int32_t rowsDown, int32_t cx, int32_t cy,
                                            int32_t xSrc, int32_t ySrc, const TOruByteReader& bits,
                                            const TOruByteReader& bitmapInfo, uint32_t usage)
{
    if (InPathBracket())
        return;
    // Logical units along each axis of a device pixel, signed as the mapping runs.
    const TOruMatrix d = DeviceToPage();
    // The mapping is measured over a span of 65536 units rather than one, so that rounding in the
    // two page points hardly affects the ratio.
    constexpr double kReach = 1 << 16;
    double x0, y0, x1, y1;
    LogicalToPage(0, 0, x0, y0);
    LogicalToPage(kReach, kReach, x1, y1);
    // A mapping that collapses an axis would make the divisions below divide by zero, and it has
    // no area to show.
    if (x1 == x0 || y1 == y0)
        return;
    // Page points per device pixel divided by page points per logical unit. If a pixel is 0.75
    // points and 65536 units span 98304 points, the result is 49152 / 98304 = 0.5, so 100 pixels
    // become 50 units.
    const double unitX = d.a * kReach / (x1 - x0), unitY = d.d * kReach / (y1 - y0);
    // Clamped before the cast, since converting a double outside the int32_t range is undefined.
    const auto logical = [](double v) {
        return static_cast<int32_t>(std::nearbyint(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX))));
    };
    BeginGraphics();
    // The source area is always cut out: the rest of the bitmap is not drawn.
    TOruBitmapDraw draw = BitmapRecordDraw(DC().FYAxisUp, true, x, logical(y + rowsDown * unitY), logical(cx * unitX),
                                           logical(cy * unitY), xSrc, ySrc, cx, cy, bits, bitmapInfo, usage);
    draw.Rop = 0x00CC0020;              // SRCCOPY
    DrawBitmap(draw);
}

void TOruGenericPSDevice::RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                                    int32_t cornerHeight)
{
    BeginGraphics();
    WriteStrokeFillState(true, true);
    // The corner arithmetic is done in 64 bits, so that sums near the ends of the 32-bit range
    // can't overflow; pt clamps each result when it is written.
    const int64_t t = PageY(top), bt = PageY(bottom);
    // A quarter of the corner ellipse's size is the unit: the curve starts two units from the
    // corner and its control point lies one unit from it. A cornerWidth of 40 gives dx 10, so the
    // top edge ends 20 before the right side. Sizes below 4 give 0 and a square corner.
    const int64_t dx = cornerWidth / 4, dy = cornerHeight / 4;
    const int64_t l = left, r = right;
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    const auto pt = [&b](int64_t x, int64_t y) {
        b.WriteCoord(static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(x, INT32_MAX), INT32_MIN)));
        b.WriteCoord(static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(y, INT32_MAX), INT32_MIN)));
    };
    // The outline runs along the top edge, down the right side, back along the bottom and up the
    // left side, with a curve at each corner. The last curve ends exactly on this starting point,
    // so no closing operator is written.
    pt(l + 2 * dx, t); b.WriteText("m ");
    pt(r - 2 * dx, t); b.WriteText("l ");
    pt(r - dx, t); pt(r, t - dy); pt(r, t - 2 * dy); b.WriteText("c ");
    pt(r, bt + 2 * dy); b.WriteText("l ");
    pt(r, bt + dy); pt(r - dx, bt); pt(r - 2 * dx, bt); b.WriteText("c ");
    pt(l + 2 * dx, bt); b.WriteText("l ");
    pt(l + dx, bt); pt(l, bt + dy); pt(l, bt + 2 * dy); b.WriteText("c ");
    pt(l, t - 2 * dy); b.WriteText("l ");
    pt(l, t - dy); pt(l + dx, t); pt(l + 2 * dx, t); b.WriteText("c ");
    FResendPosition = true;
    PaintNow(true, true);
}

void TOruGenericPSDevice::SetPixel(int32_t x, int32_t y, uint32_t color)
{
    // The device pixel at the point, in the pixel's colour, written in page points.
    if (InPathBracket())
        return;
    BeginGraphics();
    double px, py;
    LogicalToPage(x, y, px, py);
    const TOruMatrix d = DeviceToPage();
    // Fails when the written matrix can't be inverted, before anything is output. After success
    // EndPagePoints has to follow to balance the "q".
    if (!BeginPagePoints())
        return;
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteText(LocalBlend(blNormal));  // a pixel takes its colour whatever the mix mode
    b.WriteColor(ResolvedColor(color), "rg ");
    // One device pixel, starting at the row's far edge and measured back to the point. With d.d =
    // -0.75 the rectangle begins at py - 0.75 and is 0.75 high, so it ends at py.
    const double values[4] = {px, py + d.d, d.a, -static_cast<double>(d.d)};
    for (const double v : values)
        b.WriteFloat(v);
    b.WriteText("re f ");
    EndPagePoints();
}

// ---- curves ----

void TOruGenericPSDevice::AppendArcSegment(ld sweep, ld start, ld cx, ld cy, ld rx, ld ry)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    // The tiny radius keeps a flat ellipse drawable as a line.
    if (!(rx > 0))
        rx = 0.001L;
    if (!(ry > 0))
        ry = 0.001L;
    // The segment is first built symmetrically about angle 0, from -g to g on the unit circle, and
    // then turned by start + g into its place.
    const ld g = sweep / 2;
    const ld s = std::sin(g);
    const ld k = std::cos(g);
    // Chosen so that the middle of the curve lies on the circle: its x is k + 3t/4 = 1. With u the
    // control points also lie on the tangents at the ends. For a quarter turn k = s = 0.7071, t =
    // 0.3905 and u = 0.3166.
    const ld t = 4.0L / 3.0L * (1 - k);
    // A sweep of zero would divide by zero in the next step. The error flag tells the caller to
    // discard the arc.
    if (s == 0)
    {
        FArcError = true;
        return;
    }
    const ld u = s - k * t / s;
    const ld unit[4][2] = {{k, -s}, {k + t, -u}, {k + t, u}, {k, s}};
    const ld r = start + g;
    const ld cr = std::cos(r), sr = std::sin(r);
    // Only the centre is converted to page coordinates; the offsets are added with y pointing up,
    // so positive angles run counter-clockwise on the page under either axis direction.
    const ld pageCy = PageYF(static_cast<double>(cy));
    // Each later segment starts where the previous one ended, so its first point is left out. The
    // first segment adds 8 floats and the others 6.
    const int first = FArcCount == 0 ? 0 : 1;
    // Keeps the buffer within 40 floats: six segments take 8 + 5 * 6 = 38, and a seventh would
    // need 44. It is dropped without raising FArcError.
    if (FArcCount + (4 - first) * 2 > 40)
        return;
    for (int i = first; i < 4; ++i)
    {
        const ld x = cr * unit[i][0] - sr * unit[i][1];
        const ld y = sr * unit[i][0] + cr * unit[i][1];
        const ld px = cx + rx * x + 0.001L;
        const ld py = pageCy + ry * y + 0.001L;
        // Points stored before this one remain in the buffer, so callers must check FArcError and
        // not the count alone.
        if (!std::isfinite(px) || !std::isfinite(py))
        {
            FArcError = true;
            return;
        }
        FArc[FArcCount++] = static_cast<float>(px);
        FArc[FArcCount++] = static_cast<float>(py);
    }
}

void TOruGenericPSDevice::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, bool fill)
{
    BeginGraphics();
    WriteStrokeFillState(true, true);
    const ld cx = (static_cast<ld>(left) + right) / 2;
    const ld cy = (static_cast<ld>(top) + bottom) / 2;
    // The radius is half of the extent less one unit, so left 0 and right 101 give 50. The
    // absolute value accepts edges in either order.
    ld rx = (std::fabs(static_cast<ld>(left) - right) - 1) / 2;
    ld ry = (std::fabs(static_cast<ld>(top) - bottom) - 1) / 2;
    if (!(rx > 0))
        rx = 0.001L;
    if (!(ry > 0))
        ry = 0.001L;
    FArcError = false;
    FArcCount = 0;
    float start = 0;
    float remaining = kTwoPi;
    while (remaining > kHalfPi)
    {
        AppendArcSegment(kHalfPi, start, cx, cy, rx, ry);
        start += kHalfPi;
        remaining -= kHalfPi;
    }
    // Repeated float subtraction can leave a minute remainder after the fourth quarter; the
    // threshold keeps it from becoming a segment of its own.
    if (remaining > 0.0001f)
        AppendArcSegment(remaining, start, cx, cy, rx, ry);
    // A single segment already gives 8 floats, so fewer means there is no curve to draw.
    if (FArcError || FArcCount < 8)
        return;
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteScaledFloat(FArc[0]);
    b.WriteScaledFloat(FArc[1]);
    b.WriteText("m ");
    for (int32_t i = 2; i + 6 <= FArcCount; i += 6)
    {
        for (int32_t j = 0; j < 6; ++j)
            b.WriteScaledFloat(FArc[i + j]);
        b.WriteText("c ");
    }
    b.WriteText("h ");
    FResendPosition = true;
    PaintNow(true, fill);
}

// Fills FArc with the arc's Bézier points in page coordinates and returns the number of floats,
// not points; 0 means failure. Arc, Pie and Chord share the buffer, so its contents last only
// until the next arc is computed.
int32_t TOruGenericPSDevice::ArcPoints(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
                                       int32_t yStart, int32_t xEnd, int32_t yEnd)
{
    const ld cx = (static_cast<ld>(left) + right) / 2;
    const ld cy = (static_cast<ld>(top) + bottom) / 2;
    ld rx = (std::fabs(static_cast<ld>(left) - right) - 1) / 2;
    ld ry = (std::fabs(static_cast<ld>(top) - bottom) - 1) / 2;
    if (!(rx > 0))
        rx = 0.00001L;
    if (!(ry > 0))
        ry = 0.00001L;
    // Angles run counter-clockwise as the page shows them: against logical y when it points down.
    const ld ySign = DC().FYAxisUp ? 1 : -1;
    // Scaling by the opposite radius turns a point's direction into the angle on the unit circle
    // that the segments use. With radii 100 and 50, a point 100 right and 50 up gives equal
    // arguments of 5000, thus 45 degrees.
    const auto angleOf = [&](int32_t px, int32_t py) {
        return static_cast<float>(ArcTan2(ySign * (py - cy) * rx, (px - cx) * ry));
    };
    FArcError = false;
    FArcCount = 0;
    float from, sweep;
    // Coinciding start and end points mean the whole ellipse, not an empty arc.
    if (xStart == xEnd && yStart == yEnd)
    {
        from = angleOf(xStart, yStart);
        sweep = kTwoPi;
    }
    else
    {
        float to;
        // A clockwise arc from start to end covers the same curve as a counter-clockwise one from
        // end to start. Swapping the ends leaves one direction to compute, but the buffer then
        // begins at the arc's end.
        if (!DC().FArcClockwise)
        {
            from = angleOf(xStart, yStart);
            to = angleOf(xEnd, yEnd);
        }
        else
        {
            from = angleOf(xEnd, yEnd);
            to = angleOf(xStart, yStart);
        }
        sweep = to - from;
        // The angles wrap at a full turn: from 270 to 90 degrees gives -180, which becomes 180.
        if (!(sweep > 0))
            sweep += kTwoPi;
    }
    if (sweep > kTwoPi)
        sweep = kTwoPi;
    // A sweep below a quarter turn is one segment; a larger one is split in thirds, so 270 degrees
    // gives pieces of 90 and a full turn pieces of 120.
    float length = sweep < kHalfPi ? kHalfPi : sweep / 3;
    if (length < kPi / 10)
        length = kPi / 10;
    float start = from;
    float remaining = sweep;
    while (remaining > length && !FArcError)
    {
        AppendArcSegment(length, start, cx, cy, rx, ry);
        start += length;
        remaining -= length;
    }
    if (remaining > 0 && !FArcError)
        AppendArcSegment(remaining, start, cx, cy, rx, ry);
    // Discards a partly built arc, so the callers' single test on the count also covers errors.
    if (FArcError)
        FArcCount = 0;
    return FArcCount;
}

void TOruGenericPSDevice::Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
                              int32_t yStart, int32_t xEnd, int32_t yEnd, bool arcTo)
{
    BeginGraphics();
    WriteStrokeFillState(true, false);
    const int32_t n = ArcPoints(left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    if (n < 6)
        return;
    // Points in drawing order; ArcTo in the clockwise direction runs the buffer backwards.
    const bool reversed = arcTo && DC().FArcClockwise;
    const int32_t pointCount = n / 2;
    // Reversing the order of the points, control points included, gives the same Bézier curves
    // traversed backwards. With 7 points, index 0 then reads the pair at 12 and 13.
    const auto px = [&](int32_t i) { return RoundEven(FArc[2 * (reversed ? pointCount - 1 - i : i)]); };
    const auto py = [&](int32_t i) { return RoundEven(FArc[2 * (reversed ? pointCount - 1 - i : i) + 1]); };
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    if (!arcTo)
    {
        b.WriteCoord(px(0));
        b.WriteCoord(py(0));
        b.WriteText("m ");
    }
    else if (FResendPosition)
    {
        // Inside a figure the path already stands at the current position; a new "m" would split it.
        b.WriteCoord(FCurrentX);
        b.WriteCoord(PageY(FCurrentY));
        b.WriteText("m ");
    }
    const int32_t last = pointCount - 1;
    // In this mode the path only moves to the arc's last point and no curve is written, but the
    // position update below still takes place.
    if (DC().FRop2 == 11)
    {
        b.WriteCoord(px(last));
        b.WriteCoord(py(last));
        b.WriteText("m ");
    }
    else
    {
        // ArcTo connects the current position to the arc's first point with a line; a plain arc
        // has already moved there.
        if (arcTo)
        {
            b.WriteCoord(px(0));
            b.WriteCoord(py(0));
            b.WriteText("l ");
        }
        // Point 0 is already in the path, and each curve takes three more: ten points give curves
        // at i = 1, 4 and 7.
        for (int32_t i = 1; i + 3 <= pointCount; i += 3)
        {
            for (int32_t j = 0; j < 3; ++j)
            {
                b.WriteCoord(px(i + j));
                b.WriteCoord(py(i + j));
            }
            b.WriteText("c ");
        }
    }
    if (arcTo)
    {
        // The arc is in page coordinates while the current position is logical, so y is converted
        // back through the reference: with y pointing down, reference 800 and page y 300 give 500.
        const int32_t y = py(last);
        FCurrentX = px(last);
        FCurrentY = DC().FYAxisUp ? Span(FDCStack.FMapping.YReference, y) : Span(y, FDCStack.FMapping.YReference);
    }
    // An arc-to leaves the path at its end, the new current position, so the figure goes on from
    // there; painting (outside a path bracket) asks for the position again.
    FResendPosition = !arcTo;
    PaintNow(true, false);
}

// Works on the floats that ArcPoints or AngleArc left in FArc, in buffer order. Chord passes "m "
// to open a figure at the arc, whereas Pie and AngleArc pass "l " to join it to the path already
// begun.
void TOruGenericPSDevice::WriteArcPoints(int32_t n, const char* firstOperator)
{
    // The arc's first point with the operator that reaches it, then its Bezier segments.
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteCoord(RoundEven(FArc[0]));
    b.WriteCoord(RoundEven(FArc[1]));
    b.WriteText(firstOperator);
    // n counts floats: the first two are the starting point and each curve takes six, so 14 floats
    // give two curves.
    for (int32_t i = 2; i + 6 <= n; i += 6)
    {
        for (int32_t j = 0; j < 6; ++j)
            b.WriteCoord(RoundEven(FArc[i + j]));
        b.WriteText("c ");
    }
}

void TOruGenericPSDevice::Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
                              int32_t yStart, int32_t xEnd, int32_t yEnd)
{
    // The sum is taken in 64 bits because two large edges can exceed 32 bits; their average fits
    // again.
    const int32_t cx = static_cast<int32_t>((static_cast<int64_t>(left) + right) / 2);
    const int32_t cy = PageY(static_cast<int32_t>((static_cast<int64_t>(top) + bottom) / 2));
    BeginGraphics();
    const int32_t n = ArcPoints(left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    if (n < 6)
        return;
    // A path still waiting outside a bracket is dealt with before the new state and figure are
    // written, so that the two don't run together.
    if (FPathPending && FPathDepth <= 0)
        PaintPendingByMode();
    WriteStrokeFillState(true, true);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    // The outline goes from the centre by a line to the arc's first point, along the arc, and by
    // another line back to the centre.
    b.WriteCoord(cx);
    b.WriteCoord(cy);
    b.WriteText("m ");
    WriteArcPoints(n, "l ");
    b.WriteCoord(cx);
    b.WriteCoord(cy);
    b.WriteText("l ");
    FResendPosition = true;
    PaintNow(true, true);
}

void TOruGenericPSDevice::Chord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart,
                                int32_t yStart, int32_t xEnd, int32_t yEnd)
{
    // The arc closed by the straight line between its ends, stroked and filled as GDI draws it.
    BeginGraphics();
    const int32_t n = ArcPoints(left, top, right, bottom, xStart, yStart, xEnd, yEnd);
    if (n < 6)
        return;
    if (FPathPending && FPathDepth <= 0)
        PaintPendingByMode();
    WriteStrokeFillState(true, true);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    WriteArcPoints(n, "m ");
    // Closing the subpath draws the straight side, so the line back to the arc's first point isn't
    // written separately.
    b.WriteText("h ");
    FResendPosition = true;
    PaintNow(true, true);
}

void TOruGenericPSDevice::AngleArc(int32_t x, int32_t y, uint32_t radius, float startAngle, float sweepAngle)
{
    BeginGraphics();
    // Degrees become radians: 90 / 360 * 2 * pi is 1.5708.
    float start = startAngle / 360 * 2 * kPi;
    float sweep = sweepAngle / 360 * 2 * kPi;
    // A negative sweep runs clockwise, as in GDI: the same segments with negative angles.
    const float direction = sweep < 0 ? -1.0f : 1.0f;
    float remaining = std::fabs(sweep);
    // Infinite or NaN angles are rejected before the loop, whose arithmetic depends on finite
    // values.
    if (!std::isfinite(remaining) || !std::isfinite(start))
        return;
    if (remaining > 4 * kTwoPi)
        remaining = 4 * kTwoPi;
    const ld r = radius;
    FArcError = false;
    FArcCount = 0;
    while (remaining > kHalfPi && !FArcError && FArcCount + 6 <= 40)
    {
        // The same radius on both axes makes a circle in logical units. The direction multiplies
        // both the sweep and the step, while remaining stays positive and counts down.
        AppendArcSegment(direction * kHalfPi, start, x, y, r, r);
        start += direction * kHalfPi;
        remaining -= kHalfPi;
    }
    if (remaining >= 0.0001f && !FArcError)
        AppendArcSegment(direction * remaining, start, x, y, r, r);
    const int32_t n = FArcError ? 0 : FArcCount;
    if (n < 6)
        return;
    if (FPathPending && FPathDepth <= 0)
        PaintPendingByMode();
    WriteStrokeFillState(true, false);
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    // The arc is preceded by a line from the current position, so the path must stand there first;
    // if it already does, another move would split the figure.
    if (FResendPosition)
    {
        b.WriteCoord(FCurrentX);
        b.WriteCoord(PageY(FCurrentY));
        b.WriteText("m ");
    }
    WriteArcPoints(n, "l ");
    // The last two floats are the end of the final curve. They are rounded as WriteArcPoints
    // rounds them, so the recorded position matches the one in the path.
    const int32_t lastY = RoundEven(FArc[n - 1]);
    FCurrentX = RoundEven(FArc[n - 2]);
    FCurrentY = DC().FYAxisUp ? Span(FDCStack.FMapping.YReference, lastY) : Span(lastY, FDCStack.FMapping.YReference);
    FResendPosition = false;            // the path ends at the new current position
    PaintNow(true, false);
}
