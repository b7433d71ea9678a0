// Enhanced-metafile playback: header, frame fitting, the record loop and the record table.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "emf/OruCommentCommands.h"
#include "emf/OruGenDC.h"

namespace
{
enum : uint32_t
{
    EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
    EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
    EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
    EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_OFFSETCLIPRGN = 26, EMR_SETMETARGN = 28, EMR_EXCLUDECLIPRECT = 29, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_MOVETOEX = 27,
    EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33,
    EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41,
    EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
    EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_EXTFLOODFILL = 53, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_POLYDRAW = 56,
    EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
    EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68,
    EMR_GDICOMMENT = 70, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74,
    EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_MASKBLT = 78, EMR_PLGBLT = 79,
    EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83,
    EMR_EXTTEXTOUTW = 84,
    EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88,
    EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95, EMR_CREATECOLORSPACE = 99,
    EMR_SMALLTEXTOUT = 108, EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118, EMR_CREATECOLORSPACEW = 122,
};

// Raster operations of the mask sequence Office writes, and the mix mode that ANDs a shape's
// brush onto the destination.
constexpr uint32_t kRopPatInvert = 0x005A0049, kRopPatAnd = 0x00A000C9, kRopSrcAnd = 0x008800C6;
constexpr int32_t kR2MaskPen = 9;
// How many records a mask sequence spans at most between its two inversions.
constexpr uint32_t kMaskLookAhead = 32;

// The handle map grows for creation records whose index exceeds the header's count, up to the
// largest count a header can state.
constexpr uint32_t kMaxHandleIndex = 65536;

// The largest page side PDF readers accept, in points.
constexpr int32_t kLargestPage = 14400;

int32_t ClampI32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t RoundL(long double v)
{
    return RoundEven(static_cast<double>(v));
}

// The aspect a reference device realised its fonts for: the ratio of its x to its y units per
// inch when its units are clearly wider than tall (a printer of 72 by 120 dots per inch), else 1.
// A difference below a tenth is rounding of the millimetre sizes. Displays realise fonts for
// square pixels whatever their reported size, and most report the fixed 320 by 240 mm.
// Units taller than wide keep square glyphs, as under an anisotropic mapping.
long double GlyphAspect(int32_t unitsX, int32_t unitsY, int32_t millimetresX, int32_t millimetresY)
{
    if (unitsX <= 0 || unitsY <= 0 || (millimetresX == 320 && millimetresY == 240))
        return 1;
    const long double ratio = static_cast<long double>(unitsX) / unitsY;
    return ratio < 0.9L ? ratio : 1;
}

// Where the picture starts along one axis, in device units, and how far it reaches from there.
// The picture starts at its frame's start and reaches to the frame's end, so the page has the
// frame's size wherever the frame lies. A frame whose drawing (the bounds, inclusive) lies
// elsewhere, for example entirely above it, would leave the drawing off the page: a drawing of
// about the frame's size that lies mostly outside it takes the frame's place, and the picture
// reaches far enough to hold all of it. A drawing that merely spills over its frame keeps its place.
struct TPictureSpan
{
    int64_t Origin = 0;
    int32_t Extent = 0;
};

TPictureSpan PictureSpan(int32_t boundsLow, int32_t boundsHigh, int32_t frameLow, int32_t frameHigh)
{
    TPictureSpan span;
    span.Extent = frameHigh;
    const int64_t frameSize = static_cast<int64_t>(frameHigh) - frameLow;
    if (frameSize <= 0)
        return span;
    span.Origin = frameLow;
    span.Extent = static_cast<int32_t>(frameSize > INT32_MAX ? INT32_MAX : frameSize);
    const int64_t boundsEnd = static_cast<int64_t>(boundsHigh) + 1;
    const int64_t boundsSize = boundsEnd - boundsLow;
    if (boundsSize <= 0 || boundsSize > 2 * frameSize + 2)
        return span;
    const int64_t low = boundsLow > frameLow ? boundsLow : frameLow;
    const int64_t high = boundsEnd < frameHigh ? boundsEnd : frameHigh;
    const int64_t overlap = high > low ? high - low : 0;
    if (2 * overlap >= boundsSize)
        return span;
    span.Origin = boundsLow;
    const int64_t reach = boundsEnd - span.Origin;
    if (reach > span.Extent && reach <= INT32_MAX)
        span.Extent = static_cast<int32_t>(reach);
    return span;
}
}

// One playback: the metafile's records, its handle map and the point buffer.
class TOruEmfPlayback
{
public:
    TOruEmfPlayback(TOruGenericDevice& device, TOruByteReader data, uint32_t recordCount, uint32_t handleCount)
        : FDevice(device), FData(data), FRecordCount(recordCount), FHandleMap(handleCount + 1u, 0)
    {
    }

    void Run();

private:
    void Play(uint32_t type, TOruByteReader r);
    // One handler per record group; false for a record of another group.
    bool PlayStateRecord(uint32_t type, TOruByteReader& r);
    bool PlayObjectRecord(uint32_t type, TOruByteReader& r);
    bool PlayShapeRecord(uint32_t type, TOruByteReader& r);
    void PlayPoly(uint32_t type, TOruByteReader& r, bool shortPoints);
    void PlayPolyPoly(uint32_t type, TOruByteReader& r, bool shortPoints);
    void PlayExtSelectClipRgn(TOruByteReader& r);
    void PlayRegion(uint32_t type, TOruByteReader& r);
    void PlayText(uint32_t type, TOruByteReader& r);
    void PlaySmallText(TOruByteReader& r);
    uint32_t TextOptions(uint32_t recordOptions) const;
    void PlayBlt(TOruByteReader& r, bool stretch);
    // At a pattern inversion: starts or ends a mask sequence; false when it stands alone.
    bool PlayMaskSequence(bool stretch, const TOruRect& dest);
    // The number of the inversion that closes a mask sequence opened by the current record, or 0.
    uint32_t MaskSequenceEnd(bool stretch, const TOruRect& dest) const;
    void PlayStretchDIBits(TOruByteReader& r);
    void PlaySetDIBitsToDevice(TOruByteReader& r);
    void PlayAlphaBlend(TOruByteReader& r);
    void PlayTransparentBlt(TOruByteReader& r);
    void PlayMaskBlt(TOruByteReader& r);
    void PlayPlgBlt(TOruByteReader& r);
    void PlayGradientFill(TOruByteReader& r);
    bool ReadPoints(TOruByteReader& r, uint32_t count, bool shortPoints);
    int32_t Resolve(uint32_t index) const;
    void Store(uint32_t index, int32_t handle);
    bool HasSlot(uint32_t index);
    void ReportError(uint32_t recordNumber);

    TOruGenericDevice& FDevice;
    TOruByteReader FData;               // the records after the header; advances record by record
    uint32_t FRecordCount;
    uint32_t FCounter = 1;              // number of the record being played (the header is 0)
    std::vector<int32_t> FHandleMap;
    std::vector<TOruPoint> FPoints;
    uint32_t FMaskEnd = 0;              // the record that closes the open mask sequence
};

void TOruEmfPlayback::ReportError(uint32_t recordNumber)
{
    FDevice.FMetafileError = true;
    // Short date and long time of the document's start.
    const TOruDateTime& t = FDevice.FDocumentTime;
    const auto two = [](int32_t v) { return (v < 10 ? "0" : "") + IntToStr(v); };
    const std::string stamp = two(t.Day) + "." + two(t.Month) + "." + IntToStr(t.Year) + " " + two(t.Hour) + ":" +
                              two(t.Minute) + ":" + two(t.Second);
    FDevice.DebugOutput("PDF engine detected problem in EMF data [rec " + IntToStr(recordNumber) + "] " + stamp);
}

void TOruEmfPlayback::Run()
{
    for (; FCounter < FRecordCount; )
    {
        TOruByteReader head = FData;
        if (!head.Has(8))
        {
            ReportError(FCounter);
            break;
        }
        const uint32_t type = head.U32LE();
        const uint32_t size = head.U32LE();
        // A record shorter than its own type and size could never advance the loop.
        if (size < 8 || size > FData.Remaining())
        {
            ReportError(FCounter);
            break;
        }
        TOruByteReader record = FData.Take(size);
        if (type == EMR_EOF)
            break;
        Play(type, record);
        ++FCounter;
    }
    if (FMaskEnd != 0)
        FDevice.EndMaskedBrush();
}

bool TOruEmfPlayback::PlayMaskSequence(bool stretch, const TOruRect& dest)
{
    if (FMaskEnd != 0)
    {
        if (FCounter != FMaskEnd)
            return false;
        FMaskEnd = 0;
        FDevice.EndMaskedBrush();
        return true;
    }
    FMaskEnd = MaskSequenceEnd(stretch, dest);
    if (FMaskEnd == 0)
        return false;
    FDevice.BeginMaskedBrush();
    return true;
}

uint32_t TOruEmfPlayback::MaskSequenceEnd(bool stretch, const TOruRect& dest) const
{
    // Between the inversions only selections, colours, transforms and the masks themselves:
    // blits that AND a brush or a bitmap, and shapes filled under R2_MASKPEN.
    TOruByteReader ahead = FData;
    int32_t rop2 = FDevice.DC().FRop2;
    bool masked = false;
    for (uint32_t k = 1; k <= kMaskLookAhead && FCounter + k < FRecordCount; ++k)
    {
        if (!ahead.Has(8))
            return 0;
        TOruByteReader head = ahead;
        const uint32_t type = head.U32LE(), size = head.U32LE();
        if (size < 8 || size > ahead.Remaining())
            return 0;
        TOruByteReader record = ahead.Take(size);
        record.Skip(8);
        switch (type)
        {
        case EMR_SELECTOBJECT: case EMR_CREATEBRUSHINDIRECT: case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH: case EMR_DELETEOBJECT: case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR:
        case EMR_SETBKMODE: case EMR_SETBRUSHORGEX: case EMR_MODIFYWORLDTRANSFORM: case EMR_SETWORLDTRANSFORM:
        case EMR_SETSTRETCHBLTMODE: case EMR_CREATEPEN: case EMR_EXTCREATEPEN:
            break;
        case EMR_SETROP2:
            if (!record.Has(4))
                return 0;
            rop2 = record.I32LE();
            break;
        case EMR_RECTANGLE: case EMR_POLYGON: case EMR_POLYGON16: case EMR_ELLIPSE: case EMR_ROUNDRECT:
            if (rop2 != kR2MaskPen)
                return 0;
            masked = true;
            break;
        case EMR_BITBLT: case EMR_STRETCHBLT:
        {
            if (!record.Has(36))
                return 0;
            record.Skip(16);
            const int32_t x = record.I32LE(), y = record.I32LE(), cx = record.I32LE(), cy = record.I32LE();
            const uint32_t rop = record.U32LE();
            if (rop == kRopPatInvert)
            {
                const bool same = (type == EMR_STRETCHBLT) == stretch && x == dest.Left && y == dest.Top &&
                                  cx == dest.Right && cy == dest.Bottom;
                return masked && same ? FCounter + k : 0;
            }
            if (rop != kRopPatAnd && rop != kRopSrcAnd)
                return 0;
            masked = true;
            break;
        }
        case EMR_STRETCHDIBITS:
            if (!record.Has(64))
                return 0;
            record.Skip(60);
            if (record.U32LE() != kRopSrcAnd)
                return 0;
            masked = true;
            break;
        default:
            return 0;
        }
    }
    return 0;
}

int32_t TOruEmfPlayback::Resolve(uint32_t index) const
{
    if (index & 0x80000000u)
        return FDevice.FObjects.GetStockObject(static_cast<int32_t>(index & 0x7FFFFFFFu));
    if (index >= FHandleMap.size())
        return 0;
    return FHandleMap[index];
}

bool TOruEmfPlayback::HasSlot(uint32_t index)
{
    if (index & 0x80000000u)
        return false;
    if (index >= FHandleMap.size())
    {
        if (index > kMaxHandleIndex)
            return false;
        FHandleMap.resize(index + 1u, 0);
    }
    return true;
}

void TOruEmfPlayback::Store(uint32_t index, int32_t handle)
{
    FHandleMap.at(index) = handle;
}

bool TOruEmfPlayback::ReadPoints(TOruByteReader& r, uint32_t count, bool shortPoints)
{
    if (!r.HasArray(count, shortPoints ? 4 : 8))
        return false;
    FPoints.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (shortPoints)
        {
            FPoints[i].x = r.I16LE();
            FPoints[i].y = r.I16LE();
        }
        else
        {
            FPoints[i].x = r.I32LE();
            FPoints[i].y = r.I32LE();
        }
    }
    return true;
}

void TOruEmfPlayback::PlayPoly(uint32_t type, TOruByteReader& r, bool shortPoints)
{
    if (!r.Has(20))
        return;
    r.Skip(16);                         // bounds
    const uint32_t count = r.U32LE();
    if (count == 0 || count > 0x7FFFFFFFu || !ReadPoints(r, count, shortPoints))
        return;
    const TOruPoint* p = FPoints.data();
    const int32_t n = static_cast<int32_t>(count);
    switch (shortPoints ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type)
    {
    case EMR_POLYBEZIER: FDevice.PolyBezier(p, n, false); break;
    case EMR_POLYGON: FDevice.Polygon(p, n); break;
    case EMR_POLYLINE: FDevice.Polyline(p, n, false, true, true); break;
    case EMR_POLYBEZIERTO: FDevice.PolyBezier(p, n, true); break;
    case EMR_POLYLINETO: FDevice.Polyline(p, n, true, true, true); break;
    default: break;
    }
}

void TOruEmfPlayback::PlayPolyPoly(uint32_t type, TOruByteReader& r, bool shortPoints)
{
    if (!r.Has(24))
        return;
    r.Skip(16);
    const uint32_t polyCount = r.U32LE();
    const uint32_t pointCount = r.U32LE();
    if (!r.HasArray(polyCount, 4))
        return;
    std::vector<uint32_t> counts(polyCount);
    uint64_t total = 0;
    for (uint32_t& c : counts)
    {
        c = r.U32LE();
        total += c;
    }
    // The polygons must use no more points than the record states and holds.
    if (total > pointCount || !ReadPoints(r, pointCount, shortPoints))
        return;
    const bool polygons = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
    // Polygons are one path, so that under the alternate rule a polygon inside another is a hole.
    if (type == EMR_POLYPOLYLINE16)
        FDevice.BeginPath(pkPolyPolyline);
    else if (polygons)
        FDevice.BeginPath(pkMetafile);
    size_t offset = 0;
    for (const uint32_t c : counts)
    {
        const TOruPoint* p = FPoints.data() + offset;
        offset += c;
        if (c == 0)
            continue;
        if (polygons)
            FDevice.Polygon(p, static_cast<int32_t>(c));
        else
            FDevice.Polyline(p, static_cast<int32_t>(c), false, true, true);
    }
    if (type == EMR_POLYPOLYLINE16)
    {
        FDevice.EndPath();
        if (FDevice.FPathDepth == 0)
            FDevice.PaintPath(true, false);
    }
    else if (polygons)
    {
        FDevice.CloseFigure();
        FDevice.EndPath();
        if (FDevice.FPathDepth == 0)
            FDevice.PaintPath(true, true);
    }
}

namespace
{
// RGNDATA: its 32-byte header with the bounds, then the rectangles; false when the data does
// not hold as many rectangles as the header counts.
bool ReadRegionData(TOruByteReader region, TOruRect& bound, std::vector<TOruRect>& rects)
{
    if (!region.Has(32))
        return false;
    region.Skip(8);                     // dwSize, iType
    const uint32_t rectCount = region.U32LE();
    region.Skip(4);                     // nRgnSize
    bound = ReadRect(region);
    if (!region.HasArray(rectCount, 16))
        return false;
    rects.resize(rectCount);
    for (TOruRect& rc : rects)
        rc = ReadRect(region);
    return true;
}
}

// EMR_FILLRGN and EMR_FRAMERGN with the brush they name, EMR_PAINTRGN with the selected one,
// EMR_INVERTRGN: the bounds, the region's size, the brush and frame size, then the region.
void TOruEmfPlayback::PlayRegion(uint32_t type, TOruByteReader& r)
{
    const size_t fields = type == EMR_FRAMERGN ? 32 : type == EMR_FILLRGN ? 24 : 20;
    if (!r.Has(fields))
        return;
    r.Skip(16);                         // bounds
    const uint32_t size = r.U32LE();
    TOruRegionPaint paint;
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN)
    {
        paint.Brush = Resolve(r.U32LE());
        if (paint.Brush == 0)
            return;                     // GDI paints nothing with a brush it does not know
    }
    if (type == EMR_FRAMERGN)
    {
        paint.Frame = true;
        paint.FrameWidth = r.I32LE();
        paint.FrameHeight = r.I32LE();
    }
    paint.Invert = type == EMR_INVERTRGN;
    TOruRect bound;
    if (size > r.Remaining() || !ReadRegionData(r.Take(size), bound, paint.Rects))
        return;
    FDevice.PaintRegion(paint);
}

void TOruEmfPlayback::PlayExtSelectClipRgn(TOruByteReader& r)
{
    if (!r.Has(8))
        return;
    const uint32_t regionSize = r.U32LE();
    const int32_t mode = r.I32LE();
    if (!(FDevice.FSettings.DrawOptions & doMetafileClip))
        return;
    if (regionSize > r.Remaining())
        return;
    constexpr int32_t kRgnCopy = 5;
    if (regionSize == 0)
    {
        // No region: copying it removes the clip region; the other modes fail in GDI.
        if (mode == kRgnCopy)
            FDevice.RemoveClipRegion();
        return;
    }
    TOruRect bound;
    std::vector<TOruRect> rects;
    if (!ReadRegionData(r.Take(regionSize), bound, rects))
        return;
    // The rectangles are the region; an empty list is an empty region.
    FDevice.SelectClipRects(mode, bound.Left, bound.Top, bound.Right, bound.Bottom,
                            static_cast<int32_t>(rects.size()), rects.empty() ? &bound : rects.data());
}

// The options a text record is drawn with: its own, and the cell background of an opaque
// background mode, which no record can set itself.
uint32_t TOruEmfPlayback::TextOptions(uint32_t recordOptions) const
{
    const uint32_t own = recordOptions & ~uint32_t{etoCellBackground};
    return FDevice.DC().FBkOpaque ? own | etoCellBackground : own;
}

// EMR_SMALLTEXTOUT, which spoolers write for short texts without advances: the reference point,
// the options, a clip rectangle unless ETO_NO_RECT, and 8-bit characters with ETO_SMALL_CHARS or
// UTF-16 ones otherwise.
void TOruEmfPlayback::PlaySmallText(TOruByteReader& r)
{
    constexpr uint32_t kEtoNoRect = 0x0100, kEtoSmallChars = 0x0200;
    if (!r.Has(28))
        return;
    const int32_t x = r.I32LE();
    const int32_t y = r.I32LE();
    const uint32_t count = r.U32LE();
    const uint32_t options = r.U32LE();
    FDevice.SetTextGraphicsMode(r.U32LE());
    r.Skip(8);                          // scales
    TOruRect rect;
    if ((options & kEtoNoRect) == 0)
    {
        if (!r.Has(16))
            return;
        rect.Left = r.I32LE();
        rect.Top = r.I32LE();
        rect.Right = r.I32LE();
        rect.Bottom = r.I32LE();
    }
    const bool small = (options & kEtoSmallChars) != 0;
    if (count > 0x7FFFFFFFu || !r.HasArray(count, small ? 1 : 2))
        return;
    const uint32_t drawn = TextOptions(options & ~(kEtoNoRect | kEtoSmallChars));
    if (small)
    {
        const std::string text(reinterpret_cast<const char*>(r.Current()), count);
        FDevice.ExtTextOut(x, y, drawn, &rect, nullptr, text.c_str(), static_cast<int32_t>(count), nullptr);
        return;
    }
    std::u16string text(count, u'\0');
    for (char16_t& ch : text)
        ch = static_cast<char16_t>(r.U16LE());
    FDevice.ExtTextOut(x, y, drawn, &rect, text.c_str(), nullptr, static_cast<int32_t>(count), nullptr);
}

void TOruEmfPlayback::PlayText(uint32_t type, TOruByteReader& r)
{
    if (!r.Has(68))
        return;
    r.Skip(16);                         // bounds
    FDevice.SetTextGraphicsMode(r.U32LE());
    r.Skip(8);                          // scales
    const int32_t x = r.I32LE();
    const int32_t y = r.I32LE();
    const uint32_t count = r.U32LE();
    const uint32_t stringOffset = r.U32LE();
    const uint32_t options = TextOptions(r.U32LE());
    TOruRect rect;
    rect.Left = r.I32LE();
    rect.Top = r.I32LE();
    rect.Right = r.I32LE();
    rect.Bottom = r.I32LE();
    const uint32_t dxOffset = r.U32LE();
    const bool wide = type == EMR_EXTTEXTOUTW;
    const size_t recordSize = r.Size();
    if (count > 0x7FFFFFFFu || stringOffset > recordSize)
        return;
    TOruByteReader text = r.From(stringOffset);
    if (!text.HasArray(count, wide ? 2 : 1))
        return;                         // more characters than the record holds
    std::u16string wideText;
    std::string ansiText;
    if (wide)
    {
        wideText.resize(count);
        for (char16_t& ch : wideText)
            ch = static_cast<char16_t>(text.U16LE());
    }
    else
        ansiText.assign(reinterpret_cast<const char*>(text.Current()), count);
    // With ETO_PDY the array holds a horizontal and a vertical advance for every character.
    const bool pairs = (options & etoPdy) != 0;
    std::vector<int32_t> dx, dy;
    if (dxOffset != 0 && dxOffset <= recordSize)
    {
        TOruByteReader advances = r.From(dxOffset);
        if (advances.HasArray(count, pairs ? 8 : 4))
        {
            dx.resize(count);
            if (pairs)
                dy.resize(count);
            for (uint32_t i = 0; i < count; ++i)
            {
                dx[i] = advances.I32LE();
                if (pairs)
                    dy[i] = advances.I32LE();
            }
        }
    }
    const auto show = [&](int32_t atX, int32_t atY, uint32_t first, uint32_t n) {
        const int32_t* dxData = dx.empty() ? nullptr : dx.data() + first;
        if (wide)
            FDevice.ExtTextOut(atX, atY, options, &rect, wideText.c_str() + first, nullptr, static_cast<int32_t>(n),
                               dxData);
        else
            FDevice.ExtTextOut(atX, atY, options, &rect, nullptr, ansiText.c_str() + first, static_cast<int32_t>(n),
                               dxData);
    };
    const TOruDCState& dc = FDevice.DC();
    const bool shifted = std::any_of(dy.begin(), dy.end(), [](int32_t v) { return v != 0; });
    if (!shifted || (dc.FTextAlignFlags & (taRight | taCenter | taUpdateCP)) != 0 || dc.FLogFont.Escapement != 0)
    {
        // Vertical advances need a start point of their own for each run; where the alignment
        // or the current position decides it, only the horizontal ones are kept.
        show(x, y, 0, count);
        return;
    }
    // Each run of characters on one line starts where the advances before it lead; a vertical
    // advance moves the following characters up.
    int64_t runX = x, runY = y;
    uint32_t first = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (dy[i] != 0 || i + 1 == count)
        {
            show(ClampI32(runX), ClampI32(runY), first, i + 1 - first);
            for (uint32_t k = first; k <= i; ++k)
            {
                runX += dx[k];
                runY -= dy[k];
            }
            first = i + 1;
        }
}

namespace
{
// The bitmap header and bits a blit record points at, each inside the record; false when not.
bool BitmapParts(const TOruByteReader& r, uint32_t bmiOffset, uint32_t bmiSize, uint32_t bitsOffset,
                 uint32_t bitsSize, TOruByteReader& bmi, TOruByteReader& bits)
{
    const size_t size = r.Size();
    if (bmiOffset > size || bmiSize > size - bmiOffset || bitsOffset > size || bitsSize > size - bitsOffset)
        return false;
    bmi = r.Window(bmiOffset, bmiSize);
    bits = r.Window(bitsOffset, bitsSize);
    return true;
}
}

// EMR_BITBLT and EMR_STRETCHBLT: a raster operation on the destination, drawing the source
// bitmap the record carries when the operation uses a source.
void TOruEmfPlayback::PlayBlt(TOruByteReader& r, bool stretch)
{
    if (!r.Has(36))
        return;
    r.Skip(16);                         // bounds
    const int32_t x = r.I32LE(), y = r.I32LE(), cx = r.I32LE(), cy = r.I32LE();
    const uint32_t rop = r.U32LE();
    const bool usesSource = (((rop >> 2) ^ rop) & 0x00330000) != 0;
    // The size of the destination, not its corner, in Right and Bottom.
    if (rop == kRopPatInvert && PlayMaskSequence(stretch, TOruRect{x, y, cx, cy}))
        return;
    if (!usesSource || !r.Has(stretch ? 64 : 56))
    {
        FDevice.PatBlt(x, y, cx, cy, rop);
        return;
    }
    r.Skip(40);                         // source origin, transform, background colour, usage
    const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
    if (bitsOffset == 0)
    {
        FDevice.PatBlt(x, y, cx, cy, rop);
        return;
    }
    TOruByteReader bmi, bits;
    if (!BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, bmi, bits) || !bmi.Has(12))
        return;
    TOruByteReader head = bmi;
    head.Skip(4);
    const int32_t width = head.I32LE();
    const int32_t height = head.I32LE();
    try
    {
        // The recorded bitmap is the source area: all of it goes to the destination.
        FDevice.StretchDIBits(x, y, cx, cy, 0, 0, width, height, bits, bmi, kDibBlitUsage, rop);
    }
    catch (const TOruError&)            // a bitmap that cannot be drawn does not end the page
    {
    }
}

void TOruEmfPlayback::PlayStretchDIBits(TOruByteReader& r)
{
    if (!r.Has(72))
        return;
    r.Skip(16);                         // bounds
    const int32_t x = r.I32LE(), y = r.I32LE(), xSrc = r.I32LE(), ySrc = r.I32LE();
    const int32_t cxSrc = r.I32LE(), cySrc = r.I32LE();
    const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
    const uint32_t usage = r.U32LE(), rop = r.U32LE();
    const int32_t cx = r.I32LE(), cy = r.I32LE();
    TOruByteReader bmi, bits;
    if (!BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, bmi, bits))
        return;
    FDevice.StretchDIBits(x, y, cx, cy, xSrc, ySrc, cxSrc, cySrc, bits, bmi, usage, rop);
}

namespace
{
// The part EMR_ALPHABLEND and EMR_TRANSPARENTBLT share: the destination, the word in the place
// of the raster operation, the source origin, the bitmap and the source area.
struct TOruStretchSource
{
    int32_t X = 0, Y = 0, Cx = 0, Cy = 0;
    uint32_t Word = 0;
    int32_t XSrc = 0, YSrc = 0, CxSrc = 0, CySrc = 0;
    uint32_t Usage = 0;
    TOruByteReader Info, Bits;
};

// Rows of the bitmap a header describes, 0 when the header is too short to say.
int64_t HeaderRows(const TOruByteReader& info)
{
    if (!info.Has(12))
        return 0;
    TOruByteReader head = info;
    head.Skip(8);
    return std::abs(static_cast<int64_t>(head.I32LE()));
}

// A size in the source's logical units as source pixels, by the source transform's scale.
int32_t SourceExtent(int32_t size, float scale)
{
    const double v = static_cast<double>(size) * scale;
    if (scale == 0 || !std::isfinite(v))
        return size;
    return ClampI32(std::llround(std::min(std::fabs(v), 2e9)));
}

// Where a source origin lies in source pixels.
int32_t SourceOrigin(int32_t origin, float scale, float offset)
{
    const double v = scale == 0 || !std::isfinite(scale) ? origin : static_cast<double>(origin) * scale + offset;
    return std::isfinite(v) ? ClampI32(std::llround(std::clamp(v, -2e9, 2e9))) : 0;
}

// The source area is in the source's logical units; its transform gives the bitmap's pixels.
bool ReadStretchSource(TOruByteReader& r, TOruStretchSource& s)
{
    if (!r.Has(100))
        return false;
    r.Skip(16);                         // bounds
    s.X = r.I32LE();
    s.Y = r.I32LE();
    s.Cx = r.I32LE();
    s.Cy = r.I32LE();
    s.Word = r.U32LE();
    const int32_t xSrc = r.I32LE(), ySrc = r.I32LE();
    const float m11 = r.F32LE();
    r.Skip(8);                          // no shear or rotation of the source
    const float m22 = r.F32LE();
    const float dx = r.F32LE(), dy = r.F32LE();
    r.Skip(4);                          // background colour
    s.Usage = r.U32LE();
    const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
    s.XSrc = SourceOrigin(xSrc, m11, dx);
    s.YSrc = SourceOrigin(ySrc, m22, dy);
    s.CxSrc = SourceExtent(r.I32LE(), m11);
    s.CySrc = SourceExtent(r.I32LE(), m22);
    return BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, s.Info, s.Bits) && s.Info.Has(12);
}

// The source origin counts from the top row; bitmap draws count from the bottom one.
int32_t RowFromBottom(const TOruByteReader& info, int32_t fromTop, int32_t height)
{
    return ClampI32(HeaderRows(info) - fromTop - static_cast<int64_t>(height));
}

// The mask part of EMR_MASKBLT and EMR_PLGBLT: its origin, usage and bitmap. A record without
// mask bits has no mask; false when the bitmap lies outside the record.
bool ReadMask(TOruByteReader& r, int32_t sourceHeight, TOruBitmapMasking& m)
{
    if (!r.Has(28))
        return false;
    const int32_t x = r.I32LE(), y = r.I32LE();
    r.Skip(4);                          // usage: a monochrome mask takes its own two colours
    const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
    if (bitsSize == 0 || bmiSize == 0)
        return true;
    if (!BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, m.MaskInfo, m.MaskBits) || !m.MaskInfo.Has(12))
        return false;
    m.MaskX = x;
    m.MaskY = RowFromBottom(m.MaskInfo, y, sourceHeight);
    return true;
}

// The raster operations of a mask's two halves: does the source reach the page?
bool RopDrawsSource(uint32_t index)
{
    return (((index >> 2) ^ index) & 0x33) != 0;
}
}

// EMR_SETDIBITSTODEVICE: the source area of a bitmap one to one in device pixels, its top left
// corner at the destination point. The bits hold only the scan lines from the start scan on
// (counted from the bottom row), so only the part of the source area they hold is drawn.
void TOruEmfPlayback::PlaySetDIBitsToDevice(TOruByteReader& r)
{
    if (!r.Has(68))
        return;
    r.Skip(16);                         // bounds
    const int32_t x = r.I32LE(), y = r.I32LE(), xSrc = r.I32LE(), ySrc = r.I32LE();
    const int32_t cx = r.I32LE(), cy = r.I32LE();
    const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
    const uint32_t usage = r.U32LE(), startScan = r.U32LE(), scans = r.U32LE();
    TOruByteReader bmi, bits;
    if (cx <= 0 || cy <= 0 || scans == 0 || !BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, bmi, bits) ||
        !bmi.Has(20))
        return;
    TOruByteReader head = bmi;
    head.Skip(8);
    const int32_t height = head.I32LE();
    head.Skip(4);                       // planes, bit count
    const uint32_t compression = head.U32LE();
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    const bool whole = startScan == 0 && scans >= rows;
    // Scan lines of a part of a bitmap are rows of the plain layouts, stored from the bottom.
    if (!whole && (height < 0 || (compression != 0 && compression != 3)))
        return;
    // A bitmap stored from the top is drawn whole, its source origin counted from the top row.
    const int64_t first = height < 0 ? ySrc : std::max<int64_t>(ySrc, startScan);
    const int64_t end = height < 0 ? static_cast<int64_t>(ySrc) + cy
                                   : std::min({static_cast<int64_t>(ySrc) + cy, static_cast<int64_t>(startScan) + scans, rows});
    if (end <= first)
        return;
    // A bitmap of the scan lines the bits hold: the header with their number as its height.
    std::string part(reinterpret_cast<const char*>(bmi.Data()), bmi.Size());
    int64_t fromBottom = rows - ySrc - cy;
    if (height > 0)
    {
        fromBottom = first - startScan;
        const uint32_t held = static_cast<uint32_t>(std::min<int64_t>(scans, rows - startScan));
        for (int i = 0; i < 4; ++i)
            part[8 + i] = static_cast<char>((held >> (8 * i)) & 0xFF);
    }
    const TOruByteReader header(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    try
    {
        FDevice.SetDIBitsToDevice(x, y, ClampI32(static_cast<int64_t>(ySrc) + cy - end), cx,
                                  ClampI32(end - first), xSrc, ClampI32(fromBottom), bits, header,
                                  usage == kDibPalColors ? kDibPalColors : kDibRgbColors);
    }
    catch (const TOruError&)            // a bitmap that cannot be drawn does not end the page
    {
    }
}

// EMR_ALPHABLEND: the source area blended over the destination with the constant opacity of
// the blend function, and with the bitmap's own alpha when it says it has one.
void TOruEmfPlayback::PlayAlphaBlend(TOruByteReader& r)
{
    TOruStretchSource s;
    if (!ReadStretchSource(r, s))
        return;
    const uint8_t constantAlpha = static_cast<uint8_t>(s.Word >> 16);
    const bool sourceAlpha = (s.Word >> 24 & 0x01) != 0;        // AC_SRC_ALPHA
    if (constantAlpha == 0)
        return;
    try
    {
        FDevice.AlphaBlend(s.X, s.Y, s.Cx, s.Cy, s.XSrc, RowFromBottom(s.Info, s.YSrc, s.CySrc), s.CxSrc, s.CySrc,
                           s.Bits, s.Info, s.Usage == kDibPalColors ? kDibPalColors : kDibBlitUsage, constantAlpha,
                           sourceAlpha);
    }
    catch (const TOruError&)            // a bitmap that cannot be drawn does not end the page
    {
    }
}

namespace
{
void DrawBlit(TOruGenericDevice& device, const TOruBlit& blit)
{
    try
    {
        device.MaskedBlit(blit);
    }
    catch (const TOruError&)            // a bitmap that cannot be drawn does not end the page
    {
    }
}
}

// EMR_TRANSPARENTBLT: the source area stretched onto the destination, its pixels of the
// transparent colour left out.
void TOruEmfPlayback::PlayTransparentBlt(TOruByteReader& r)
{
    TOruStretchSource s;
    if (!ReadStretchSource(r, s))
        return;
    TOruBlit blit;
    blit.X = s.X;
    blit.Y = s.Y;
    blit.Width = s.Cx;
    blit.Height = s.Cy;
    blit.SrcX = s.XSrc;
    blit.SrcY = RowFromBottom(s.Info, s.YSrc, s.CySrc);
    blit.SrcWidth = s.CxSrc;
    blit.SrcHeight = s.CySrc;
    blit.Bits = s.Bits;
    blit.BitmapInfo = s.Info;
    blit.Usage = s.Usage == kDibPalColors ? kDibPalColors : kDibBlitUsage;
    blit.Masking.TransparentColor = s.Word & 0x00FFFFFF;
    DrawBlit(FDevice, blit);
}

// EMR_MASKBLT: the source where the mask is 1 goes through the foreground raster operation,
// where it is 0 through the background one (the high byte). PDF shows a source-using operation
// as a copy of the source and any other as leaving the destination; without a mask the
// record is a blit with the foreground operation.
void TOruEmfPlayback::PlayMaskBlt(TOruByteReader& r)
{
    if (!r.Has(120))
        return;
    r.Skip(16);                         // bounds
    const int32_t x = r.I32LE(), y = r.I32LE(), cx = r.I32LE(), cy = r.I32LE();
    const uint32_t rop = r.U32LE();
    const int32_t xSrc = r.I32LE(), ySrc = r.I32LE();
    const float m11 = r.F32LE();
    r.Skip(8);
    const float m22 = r.F32LE();
    const float dx = r.F32LE(), dy = r.F32LE();
    r.Skip(4);                          // background colour
    const uint32_t usage = r.U32LE();
    const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
    if (bitsOffset == 0)
    {
        FDevice.PatBlt(x, y, cx, cy, rop & 0x00FFFFFF);
        return;
    }
    TOruBlit blit;
    blit.X = x;
    blit.Y = y;
    blit.Width = cx;
    blit.Height = cy;
    blit.SrcWidth = SourceExtent(cx, m11);
    blit.SrcHeight = SourceExtent(cy, m22);
    if (!BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, blit.BitmapInfo, blit.Bits) ||
        !blit.BitmapInfo.Has(12) || !ReadMask(r, blit.SrcHeight, blit.Masking))
        return;
    blit.SrcX = SourceOrigin(xSrc, m11, dx);
    blit.SrcY = RowFromBottom(blit.BitmapInfo, SourceOrigin(ySrc, m22, dy), blit.SrcHeight);
    blit.Usage = usage == kDibPalColors ? kDibPalColors : kDibBlitUsage;
    const bool foreground = RopDrawsSource(rop >> 16 & 0xFF), background = RopDrawsSource(rop >> 24);
    if (blit.Masking.MaskBits.Size() == 0 || (foreground && background))
    {
        try
        {
            FDevice.StretchDIBits(x, y, cx, cy, blit.SrcX, blit.SrcY, blit.SrcWidth, blit.SrcHeight, blit.Bits,
                                  blit.BitmapInfo, blit.Usage, blit.Masking.MaskBits.Size() == 0 ? rop & 0x00FFFFFF
                                                                                           : 0x00CC0020);
        }
        catch (const TOruError&)
        {
        }
        return;
    }
    if (!foreground && !background)
        return;
    blit.Masking.MaskInverted = background;
    DrawBlit(FDevice, blit);
}

// EMR_PLGBLT: the source area onto the parallelogram of three points (its upper-left,
// upper-right and lower-left corners), through the mask where the record has one.
void TOruEmfPlayback::PlayPlgBlt(TOruByteReader& r)
{
    if (!r.Has(132))
        return;
    r.Skip(16);                         // bounds
    TOruBlit blit;
    blit.Parallelogram = true;
    for (TOruPoint& p : blit.Corners)
    {
        p.x = r.I32LE();
        p.y = r.I32LE();
    }
    const int32_t xSrc = r.I32LE(), ySrc = r.I32LE();
    blit.SrcWidth = r.I32LE();
    blit.SrcHeight = r.I32LE();
    r.Skip(28);                         // source transform, background colour
    const uint32_t usage = r.U32LE();
    const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
    if (!BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, blit.BitmapInfo, blit.Bits) ||
        !blit.BitmapInfo.Has(12) || !ReadMask(r, blit.SrcHeight, blit.Masking))
        return;
    blit.SrcX = xSrc;
    blit.SrcY = RowFromBottom(blit.BitmapInfo, ySrc, blit.SrcHeight);
    blit.Usage = usage == kDibPalColors ? kDibPalColors : kDibBlitUsage;
    DrawBlit(FDevice, blit);
}

// EMR_GRADIENTFILL: the vertices (point and 16-bit channels), then two vertex indices per
// rectangle or three per triangle. Writers pad the rectangles' list to the triangles' size,
// so what follows the objects is not read. A record whose objects name a vertex it lacks
// is skipped whole, as GDI refuses the call.
void TOruEmfPlayback::PlayGradientFill(TOruByteReader& r)
{
    if (!r.Has(28))
        return;
    r.Skip(16);                         // bounds
    const uint32_t vertexCount = r.U32LE();
    const uint32_t objectCount = r.U32LE();
    const uint32_t mode = r.U32LE();
    if (mode > gmTriangle || !r.HasArray(vertexCount, 16))
        return;
    std::vector<TOruGradientVertex> vertices(vertexCount);
    for (TOruGradientVertex& v : vertices)
    {
        v.X = r.I32LE();
        v.Y = r.I32LE();
        v.R = static_cast<uint8_t>(r.U16LE() >> 8);
        v.G = static_cast<uint8_t>(r.U16LE() >> 8);
        v.B = static_cast<uint8_t>(r.U16LE() >> 8);
        r.Skip(2);                      // alpha: not used by the fill
    }
    const uint32_t perObject = mode == gmTriangle ? 3 : 2;
    if (!r.HasArray(objectCount, perObject * 4))
        return;
    std::vector<uint32_t> indices(static_cast<size_t>(objectCount) * perObject);
    for (uint32_t& index : indices)
    {
        index = r.U32LE();
        if (index >= vertexCount)
            return;
    }
    FDevice.GradientFill(vertices, indices, static_cast<TOruGradientMode>(mode));
}

// Mapping, transforms, the state stack, attributes, selections, clipping, and the current
// position (moving it and drawing a line to a point).
bool TOruEmfPlayback::PlayStateRecord(uint32_t type, TOruByteReader& r)
{
    TOruGenericDevice& d = FDevice;
    switch (type)
    {
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETVIEWPORTORGEX:
    case EMR_SETBRUSHORGEX: case EMR_MOVETOEX: case EMR_LINETO:
    {
        if (!r.Has(8))
            return true;
        const int32_t a = r.I32LE(), b = r.I32LE();
        switch (type)
        {
        case EMR_SETWINDOWEXTEX: d.SetWindowExt(a, b); break;
        case EMR_SETWINDOWORGEX: d.SetWindowOrg(a, b); break;
        case EMR_SETVIEWPORTEXTEX: d.SetViewportExt(a, b); break;
        case EMR_SETVIEWPORTORGEX: d.SetViewportOrg(a, b); break;
        case EMR_SETBRUSHORGEX: d.SetBrushOrg(a, b); break;
        case EMR_MOVETOEX: d.MoveTo(a, b, nullptr); break;
        default: d.LineTo(a, b); break;
        }
        return true;
    }
    case EMR_SETMAPMODE: case EMR_SETBKMODE: case EMR_SETPOLYFILLMODE: case EMR_SETROP2: case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR: case EMR_SETARCDIRECTION: case EMR_RESTOREDC:
    case EMR_SELECTOBJECT: case EMR_DELETEOBJECT: case EMR_SELECTPALETTE: case EMR_SELECTCLIPPATH:
    {
        if (!r.Has(4))
            return true;
        const uint32_t v = r.U32LE();
        const int32_t i = static_cast<int32_t>(v);
        switch (type)
        {
        case EMR_SETMAPMODE: d.SetMapMode(i); break;
        case EMR_SETBKMODE: d.SetBkMode(i); break;
        case EMR_SETPOLYFILLMODE: d.SetPolyFillMode(i); break;
        case EMR_SETROP2: d.SetROP2(i); break;
        case EMR_SETTEXTALIGN: d.SetTextAlign(i); break;
        case EMR_SETTEXTCOLOR: d.SetTextColor(v); break;
        case EMR_SETBKCOLOR: d.SetBkColor(v); break;
        case EMR_SETARCDIRECTION: d.SetArcDirection(i); break;
        case EMR_RESTOREDC: d.RestoreDC(i); break;
        case EMR_SELECTOBJECT: d.SelectObject(Resolve(v)); break;
        case EMR_DELETEOBJECT: d.DeleteObject(Resolve(v)); break;
        case EMR_SELECTPALETTE: d.SelectPalette(Resolve(v)); break;
        default: d.SelectClipPath(i); break;
        }
        return true;
    }
    case EMR_INTERSECTCLIPRECT: case EMR_EXCLUDECLIPRECT:
    {
        if (!r.Has(16) || !(d.FSettings.DrawOptions & doMetafileClip))
            return true;
        const int32_t l = r.I32LE(), t = r.I32LE(), rt = r.I32LE(), b = r.I32LE();
        constexpr int32_t kRgnAnd = 1, kRgnDiff = 4;
        // A rectangle reaching far beyond the page is how producers say "no clipping".
        if (type == EMR_INTERSECTCLIPRECT && l < 0 && t <= 0 && rt >= 32000)
            return true;
        d.SelectClipRects(type == EMR_INTERSECTCLIPRECT ? kRgnAnd : kRgnDiff, l, t, rt, b, 0, nullptr);
        return true;
    }
    case EMR_OFFSETCLIPRGN:
    {
        if (!r.Has(8) || !(d.FSettings.DrawOptions & doMetafileClip))
            return true;
        const int32_t x = r.I32LE(), y = r.I32LE();
        d.OffsetClipRgn(x, y);
        return true;
    }
    case EMR_SETMITERLIMIT:
    {
        if (!r.Has(4))
            return true;
        // Recorded as a whole number by some producers and as a 32-bit real by others.
        const uint32_t bits = r.U32LE();
        float limit;
        std::memcpy(&limit, &bits, sizeof limit);
        d.SetMiterLimit(bits <= 0xFFFF ? static_cast<float>(bits) : limit);
        return true;
    }
    case EMR_SETMETARGN:
        if (d.FSettings.DrawOptions & doMetafileClip)
            d.SetMetaRgn();
        return true;
    case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX:
    {
        if (!r.Has(16))
            return true;
        const int32_t xn = r.I32LE(), xd = r.I32LE(), yn = r.I32LE(), yd = r.I32LE();
        if (type == EMR_SCALEVIEWPORTEXTEX)
            d.ScaleViewportExt(xn, xd, yn, yd);
        else
            d.ScaleWindowExt(xn, xd, yn, yd);
        return true;
    }
    case EMR_SAVEDC:
        d.SaveDC();
        return true;
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM:
    {
        if (!r.Has(type == EMR_SETWORLDTRANSFORM ? 24 : 28))
            return true;
        TOruXForm x;
        x.eM11 = r.F32LE();
        x.eM12 = r.F32LE();
        x.eM21 = r.F32LE();
        x.eM22 = r.F32LE();
        x.eDx = r.F32LE();
        x.eDy = r.F32LE();
        if (type == EMR_SETWORLDTRANSFORM)
            d.SetWorldTransform(x);
        else
            d.ModifyWorldTransform(x, r.I32LE());
        return true;
    }
    case EMR_GDICOMMENT:
    {
        if (!r.Has(4))
            return true;
        const uint32_t size = r.U32LE();
        if (size > r.Remaining())
            return true;
        d.GdiComment(r.Take(size));
        return true;
    }
    case EMR_EXTSELECTCLIPRGN: PlayExtSelectClipRgn(r); return true;
    default:
        return false;
    }
}

// Pens, brushes, palettes and fonts under the metafile's handle indices.
bool TOruEmfPlayback::PlayObjectRecord(uint32_t type, TOruByteReader& r)
{
    TOruGenericDevice& d = FDevice;
    switch (type)
    {
    case EMR_CREATEPEN:
    {
        if (!r.Has(20))
            return true;
        const uint32_t index = r.U32LE();
        const uint32_t style = r.U32LE();
        const int32_t width = r.I32LE();
        r.Skip(4);
        const uint32_t color = r.U32LE();
        if (HasSlot(index))
            Store(index, d.CreatePen(style, width, color));
        return true;
    }
    case EMR_EXTCREATEPEN:
    {
        if (!r.Has(36))
            return true;
        const uint32_t index = r.U32LE();
        r.Skip(16);                     // bitmap offsets and sizes
        const uint32_t style = r.U32LE();
        const int32_t width = r.I32LE();
        r.Skip(4);                      // brush style
        const uint32_t color = r.U32LE();
        // A user style's dash and gap lengths follow the hatch and their count.
        std::vector<uint32_t> entries;
        if (r.Has(8))
        {
            r.Skip(4);
            const uint32_t count = r.U32LE();
            if (count <= 64 && r.HasArray(count, 4))
                for (uint32_t i = 0; i < count; ++i)
                    entries.push_back(r.U32LE());
        }
        if (HasSlot(index))
            Store(index, d.CreateExtPen(style, width, color, entries));
        return true;
    }
    case EMR_CREATEBRUSHINDIRECT:
    {
        if (!r.Has(16))
            return true;
        const uint32_t index = r.U32LE();
        const uint32_t style = r.U32LE();
        const uint32_t color = r.U32LE();
        const int32_t hatch = r.I32LE();
        if (HasSlot(index))
            Store(index, d.CreateBrush(style, color, hatch));
        return true;
    }
    case EMR_CREATEPALETTE:
    {
        if (!r.Has(8))
            return true;
        const uint32_t index = r.U32LE();
        r.Skip(2);                      // version
        const uint32_t declared = r.U16LE();
        const size_t held = r.Remaining() / 4;
        std::vector<uint32_t> entries(declared < held ? declared : held);
        for (uint32_t& e : entries)
            e = r.U32LE();
        if (HasSlot(index))
            Store(index, d.CreatePalette(entries));
        return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW:
    {
        if (!r.Has(4 + 28))
            return true;
        const uint32_t index = r.U32LE();
        TOruLogFontHeader h;
        h.Height = r.I32LE();
        h.Width = r.I32LE();
        h.Escapement = r.I32LE();
        h.Orientation = r.I32LE();
        h.Weight = r.I32LE();
        ReadLogFontFlags(r, h);
        char16_t face[32] = {};
        const size_t units = r.Remaining() / 2 < 32 ? r.Remaining() / 2 : 32;
        for (size_t i = 0; i < units; ++i)
            face[i] = static_cast<char16_t>(r.U16LE());
        if (HasSlot(index))
            Store(index, d.CreateFont(h, face, units));
        return true;
    }
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT:
    {
        if (!r.Has(4))
            return true;
        const uint32_t index = r.U32LE();
        if (!HasSlot(index))
            return true;
        Store(index, 0);                // without a usable bitmap a later selection selects nothing
        if (!r.Has(20))
            return true;
        const uint32_t usage = r.U32LE();
        const uint32_t bmiOffset = r.U32LE(), bmiSize = r.U32LE(), bitsOffset = r.U32LE(), bitsSize = r.U32LE();
        TOruByteReader bmi, bits;
        if (!BitmapParts(r, bmiOffset, bmiSize, bitsOffset, bitsSize, bmi, bits))
            return true;
        Store(index, d.CreatePatternBrush(type == EMR_CREATEMONOBRUSH ? bsPattern : bsDibPattern, usage, bmi, bits));
        return true;
    }
    case EMR_CREATECOLORSPACE: case EMR_CREATECOLORSPACEW:
    {
        // Objects not made here still take their index: a later selection of it must not pick up
        // whatever object the index named before.
        if (!r.Has(4))
            return true;
        const uint32_t index = r.U32LE();
        if (!(index & 0x80000000u) && index < FHandleMap.size())
            FHandleMap[index] = 0;
        return true;
    }
    default:
        return false;
    }
}

// Lines, curves, shapes, pixels, paths and regions.
bool TOruEmfPlayback::PlayShapeRecord(uint32_t type, TOruByteReader& r)
{
    TOruGenericDevice& d = FDevice;
    switch (type)
    {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
        PlayPoly(type, r, false);
        return true;
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        PlayPoly(type, r, true);
        return true;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON:
        PlayPolyPoly(type, r, false);
        return true;
    case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
        PlayPolyPoly(type, r, true);
        return true;
    case EMR_SETPIXELV:
    {
        if (!r.Has(12))
            return true;
        const int32_t x = r.I32LE(), y = r.I32LE();
        d.SetPixel(x, y, r.U32LE());
        return true;
    }
    case EMR_ANGLEARC:
    {
        if (!r.Has(20))
            return true;
        const int32_t x = r.I32LE(), y = r.I32LE();
        const uint32_t radius = r.U32LE();
        const float start = r.F32LE();
        const float sweep = r.F32LE();
        d.AngleArc(x, y, radius, start, sweep);
        return true;
    }
    case EMR_ELLIPSE: case EMR_RECTANGLE: case EMR_ROUNDRECT: case EMR_ARC: case EMR_CHORD: case EMR_PIE:
    case EMR_ARCTO:
    {
        if (!r.Has(16))
            return true;
        const int32_t l = r.I32LE(), t = r.I32LE(), rt = r.I32LE(), b = r.I32LE();
        if (type == EMR_ELLIPSE)
        {
            d.Ellipse(l, t, rt, b, true);
            return true;
        }
        if (type == EMR_RECTANGLE)
        {
            d.Rectangle(l, t, rt, b);
            return true;
        }
        if (type == EMR_ROUNDRECT)
        {
            if (!r.Has(8))
                return true;
            const int32_t cw = r.I32LE(), ch = r.I32LE();
            d.RoundRect(l, t, rt, b, cw, ch);
            return true;
        }
        if (!r.Has(16))
            return true;
        const int32_t xs = r.I32LE(), ys = r.I32LE(), xe = r.I32LE(), ye = r.I32LE();
        switch (type)
        {
        case EMR_ARC:
            if (xs == 0 && ys == 0 && xe == 0 && ye == 0)
                d.Ellipse(l, t, rt, b, false);
            else
                d.Arc(l, t, rt, b, xs, ys, xe, ye, false);
            break;
        case EMR_ARCTO: d.Arc(l, t, rt, b, xs, ys, xe, ye, true); break;
        case EMR_CHORD: d.Chord(l, t, rt, b, xs, ys, xe, ye); break;
        default: d.Pie(l, t, rt, b, xs, ys, xe, ye); break;
        }
        return true;
    }
    case EMR_POLYDRAW:
    {
        if (!r.Has(20))
            return true;
        r.Skip(16);
        const uint32_t count = r.U32LE();
        if (count == 0 || count > 0x7FFFFFFFu || !ReadPoints(r, count, false) || !r.HasArray(count, 1))
            return true;
        std::vector<uint8_t> types(count);
        for (uint8_t& t : types)
            t = r.U8();
        d.PolyDraw(FPoints.data(), types.data(), static_cast<int32_t>(count));
        return true;
    }
    case EMR_BEGINPATH: d.BeginPath(pkMetafile); return true;
    case EMR_ENDPATH: d.EndPath(); return true;
    case EMR_CLOSEFIGURE: d.CloseFigure(); return true;
    case EMR_FILLPATH: d.PaintPath(false, true); return true;
    case EMR_STROKEANDFILLPATH: d.PaintPath(true, true); return true;
    case EMR_STROKEPATH: d.PaintPath(true, false); return true;
    case EMR_ABORTPATH:
        while (d.EndPath())
        {
        }
        return true;
    case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_INVERTRGN: case EMR_PAINTRGN:
        PlayRegion(type, r);
        return true;
    case EMR_EXTFLOODFILL:
    {
        // A flood fill spreads over the pixels already drawn, which a PDF page does not hold:
        // the record is left out and said so.
        if (!r.Has(8))
            return true;
        const int32_t x = r.I32LE(), y = r.I32LE();
        d.DebugOutput("Quov: flood fill at (" + IntToStr(x) + ", " + IntToStr(y) + ") not drawn");
        return true;
    }
    default:
        return false;
    }
}
void TOruEmfPlayback::Play(uint32_t type, TOruByteReader r)
{
    r.Skip(8);                          // type and size
    if (PlayStateRecord(type, r) || PlayObjectRecord(type, r) || PlayShapeRecord(type, r))
        return;
    switch (type)
    {
    case EMR_BITBLT: PlayBlt(r, false); break;
    case EMR_STRETCHBLT: PlayBlt(r, true); break;
    case EMR_STRETCHDIBITS: PlayStretchDIBits(r); break;
    case EMR_SETDIBITSTODEVICE: PlaySetDIBitsToDevice(r); break;
    case EMR_ALPHABLEND: PlayAlphaBlend(r); break;
    case EMR_TRANSPARENTBLT: PlayTransparentBlt(r); break;
    case EMR_MASKBLT: PlayMaskBlt(r); break;
    case EMR_PLGBLT: PlayPlgBlt(r); break;
    case EMR_GRADIENTFILL: PlayGradientFill(r); break;
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: PlayText(type, r); break;
    case EMR_SMALLTEXTOUT: PlaySmallText(r); break;
    default:
        break;                          // a second header and the records without effect
    }
}

// The fields of the metafile header that playback uses.
struct TOruEmfHeader
{
    uint32_t HeaderSize = 0;
    TOruRect Bounds, Frame;             // device units; hundredths of a millimetre
    uint32_t RecordCount = 0;
    uint32_t HandleCount = 0;
    int32_t DeviceCx = 0, DeviceCy = 0; // the reference device in pixels
    int32_t MmCx = 0, MmCy = 0;         // and in millimetres
};

namespace
{
TOruEmfHeader ReadEmfHeader(const TOruByteReader& all)
{
    if (!all.Has(88))
        throw TOruError("This is not an enhanced metafile");
    TOruByteReader h = all;
    TOruEmfHeader e;
    const uint32_t type = h.U32LE();
    e.HeaderSize = h.U32LE();
    e.Bounds.Left = h.I32LE();
    e.Bounds.Top = h.I32LE();
    e.Bounds.Right = h.I32LE();
    e.Bounds.Bottom = h.I32LE();
    e.Frame.Left = h.I32LE();
    e.Frame.Top = h.I32LE();
    e.Frame.Right = h.I32LE();
    e.Frame.Bottom = h.I32LE();
    const uint32_t signature = h.U32LE();
    h.Seek(52);
    e.RecordCount = h.U32LE();
    e.HandleCount = h.U16LE();
    h.Seek(72);
    e.DeviceCx = h.I32LE();
    e.DeviceCy = h.I32LE();
    e.MmCx = h.I32LE();
    e.MmCy = h.I32LE();
    if (type != EMR_HEADER || signature != 0x464D4520)
        throw TOruError("This is not an enhanced metafile");
    return e;
}

// Logical units per inch of a reference device, 96 when its size is unknown.
int32_t UnitsFrom(int32_t pixels, int32_t millimetres)
{
    if (millimetres == 0)
        return 96;
    const int32_t u = RoundL(pixels / (millimetres / 25.4L));
    return u > 0 ? u : 96;
}
}

// Sets the metafile's units, the fitting into the target rectangle and the base matrix;
// gives the picture's extent in its own units.
TOruPoint TOruGenericDevice::PlaceMetafile(const TOruEmfHeader& e, int32_t left, int32_t top, int32_t width,
                                           int32_t height, int32_t xRes, int32_t yRes)
{
    TOruDCStack& k = FDCStack;
    const TOruRect& bounds = e.Bounds;
    const TOruRect& frame = e.Frame;
    k.FFitX = k.FFitY = 1;
    const long double xr = FXRes > 0 ? FXRes : 72;
    const long double yr = FYRes > 0 ? FYRes : 72;
    if (bounds.Right == 0 || frame.Right == 0)
    {
        if (e.MmCx != 0 && e.MmCy != 0)
        {
            k.FUnitsX = UnitsFrom(e.DeviceCx, e.MmCx);
            k.FUnitsY = UnitsFrom(e.DeviceCy, e.MmCy);
        }
        else
            k.FUnitsX = k.FUnitsY = 96;
        k.FRefUnitsX = k.FUnitsX;
        k.FRefUnitsY = k.FUnitsY;
        k.FBase = TOruMatrix{static_cast<float>(72.0L / k.FUnitsX), 0, 0, static_cast<float>(72.0L / k.FUnitsY),
                             static_cast<float>(left * 72.0L / xr), static_cast<float>(top * 72.0L / yr)};
        return TOruPoint{bounds.Right, bounds.Bottom};
    }
    k.FUnitsX = xRes > 0 ? xRes : UnitsFrom(e.DeviceCx, e.MmCx);
    k.FUnitsY = yRes > 0 ? yRes : UnitsFrom(e.DeviceCy, e.MmCy);
    k.FRefUnitsX = k.FUnitsX;
    k.FRefUnitsY = k.FUnitsY;
    long double w = std::fabs(static_cast<long double>(frame.Right) - frame.Left);
    long double hgt = std::fabs(static_cast<long double>(frame.Bottom) - frame.Top);
    if (FSettings.DrawOptions & doNoFrameFit)
        w = hgt = 0;
    const int32_t frameLeft = RoundL(frame.Left / 2540.0L * k.FUnitsX);
    const int32_t frameRight = RoundL(frame.Right / 2540.0L * k.FUnitsX);
    const int32_t frameTop = RoundL(frame.Top / 2540.0L * k.FUnitsY);
    const int32_t frameBottom = RoundL(frame.Bottom / 2540.0L * k.FUnitsY);
    const TPictureSpan spanX = PictureSpan(bounds.Left, bounds.Right, frameLeft, frameRight);
    const TPictureSpan spanY = PictureSpan(bounds.Top, bounds.Bottom, frameTop, frameBottom);
    TOruPoint extent;
    if (width > 0 && w != 0)
    {
        k.FFitX = RoundL(width * 2540.0L / xr) / w;
        extent.x = ClampInt32(static_cast<int64_t>(RoundL(width / xr * k.FUnitsX)) + RoundL(left / xr * k.FUnitsX));
    }
    else
        extent.x = spanX.Extent;
    if (height > 0 && hgt != 0)
    {
        k.FFitY = RoundL(height * 2540.0L / yr) / hgt;
        extent.y = ClampInt32(static_cast<int64_t>(RoundL(height / yr * k.FUnitsY)) + RoundL(top / yr * k.FUnitsY));
    }
    else
        extent.y = spanY.Extent;
    // The offset is in the caller's units; the drawing is in the metafile's, from the span's origin.
    const long double scaleX = 72.0L / k.FUnitsX * k.FFitX;
    const long double scaleY = 72.0L / k.FUnitsY * k.FFitY;
    k.FBase = TOruMatrix{static_cast<float>(scaleX), 0, 0, static_cast<float>(scaleY),
                         static_cast<float>(left * 72.0L / xr - spanX.Origin * scaleX),
                         static_cast<float>(top * 72.0L / yr - spanY.Origin * scaleY)};
    return extent;
}

bool TOruGenericDevice::PlayMetafile(const uint8_t* data, size_t size, int32_t left, int32_t top, int32_t width,
                                     int32_t height, bool headerOnly, int32_t xRes, int32_t yRes)
{
    if (!data)
        return false;
    TOruDCStack& k = FDCStack;
    const int32_t savedUnitsX = k.FUnitsX, savedUnitsY = k.FUnitsY;
    const int32_t savedRefUnitsX = k.FRefUnitsX, savedRefUnitsY = k.FRefUnitsY;
    const TOruMatrix savedBase = k.FBase;
    const long double savedGlyphAspect = k.FGlyphAspect;
    const int32_t savedXRes = FXRes, savedYRes = FYRes;
    const TOruScopeExit restore([&]() noexcept {
        k.FGlyphAspect = savedGlyphAspect;
        k.FUnitsX = savedUnitsX;
        k.FUnitsY = savedUnitsY;
        k.FRefUnitsX = savedRefUnitsX;
        k.FRefUnitsY = savedRefUnitsY;
        k.FBase = savedBase;
        FXRes = savedXRes;
        FYRes = savedYRes;
    });

    const TOruByteReader all(data, size);
    const TOruEmfHeader header = ReadEmfHeader(all);
    const TOruPoint extent = PlaceMetafile(header, left, top, width, height, xRes, yRes);
    k.FGlyphAspect = GlyphAspect(k.FRefUnitsX, k.FRefUnitsY, header.MmCx, header.MmCy);
    k.Current().FViewportExt = TOruPoint{k.FUnitsX, k.FUnitsY};
    k.Current().FMatrixDirty = 1;
    TOruMatrix base = k.FBase;
    // A page of the picture's size stays within what PDF readers draw: larger pictures are
    // scaled down to fit.
    const long double pointsX = static_cast<long double>(extent.x) * 72 / k.FUnitsX;
    const long double pointsY = static_cast<long double>(extent.y) * 72 / k.FUnitsY;
    const long double largest = std::max(pointsX, pointsY);
    const long double fit = largest > kLargestPage ? kLargestPage / largest : 1;
    const bool started = BeginPicture(RoundL(extent.x * fit), RoundL(extent.y * fit), k.FUnitsX, k.FUnitsY);
    if (started)
    {
        // A page started for the picture resets the base to its own resolution, which would lose
        // the fitting, the offset and a vertical resolution that differs from the horizontal one.
        if (fit != 1)
        {
            base = TOruMatrix{static_cast<float>(base.a * fit), 0, 0, static_cast<float>(base.d * fit),
                              static_cast<float>(base.e * fit), static_cast<float>(base.f * fit)};
            k.FFitX *= fit;
            k.FFitY *= fit;
            HostMessage(11, "Picture of " + IntToStr(RoundL(pointsX)) + " x " + IntToStr(RoundL(pointsY)) +
                                " points scaled down to fit a page of at most " + IntToStr(kLargestPage) +
                                " points");
        }
        k.FBase = base;
        k.MarkDirty();
    }
    if (headerOnly)
        return started;
    // GDI starts a device context with the white stock brush, and plays a metafile in the
    // opaque background mode with a white background; the host's own mode comes back after it.
    if (DC().FBrush == 0)
        SelectObject(FObjects.GetStockObject(0));
    const uint8_t hostBkOpaque = DC().FBkOpaque;
    const uint32_t hostBkColor = DC().FBkColor;
    SetBkMode(2);
    SetBkColor(0xFFFFFF);

    // The first record follows the header; a header size outside the data leaves no records.
    TOruByteReader records;
    if (header.HeaderSize <= size)
        records = all.From(header.HeaderSize);
    TOruEmfPlayback playback(*this, records, header.RecordCount, header.HandleCount);
    playback.Run();
    FlushPending();
    DC().FBkOpaque = hostBkOpaque;
    DC().FBkColor = hostBkColor;
    SetTextGraphicsMode(2);             // a host's text follows the transform
    EndPicture(started);
    FPageMatrixDirty = true;
    return started;
}
