// Builds enhanced metafiles record by record, with sizes and header counts filled in.
#include "support/OruEmfBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Assembles a metafile in memory as one growing byte string, little-endian throughout. The record
// methods lay out a body with the Put helpers and pass it to Raw, which adds type and size, counts
// the record and returns the builder for chaining. Methods that create objects also report their
// index, from which the handle count is taken. The header has to be the first record, because
// Bytes patches the totals at fixed offsets in a copy of the data. Eof is not added automatically,
// so callers end the chain with it themselves.
void TOruEmfBuilder::PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void TOruEmfBuilder::PutU16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// The bits are copied with memcpy, since reading a float through an integer pointer is undefined.
// 1.0f is 0x3F800000 and is written as 00 00 80 3F.
void TOruEmfBuilder::PutF32(std::string& s, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(s, u);
}

namespace
{
void PutRect(std::string& s, const TOruEmfRect& r)
{
    TOruEmfBuilder::PutI32(s, r.Left);
    TOruEmfBuilder::PutI32(s, r.Top);
    TOruEmfBuilder::PutI32(s, r.Right);
    TOruEmfBuilder::PutI32(s, r.Bottom);
}

std::string Ints(std::initializer_list<int32_t> values)
{
    std::string s;
    for (const int32_t v : values)
        TOruEmfBuilder::PutI32(s, v);
    return s;
}

// The smallest rectangle that holds the points, right and bottom edges included. The first point
// sets all four sides, so points far from the origin do not pull 0 into the bounds. An empty list
// returns the rectangle as constructed.
TOruEmfRect BoundsOf(const std::vector<TOruEmfPoint>& points)
{
    TOruEmfRect r;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (i == 0 || points[i].x < r.Left) r.Left = points[i].x;
        if (i == 0 || points[i].x > r.Right) r.Right = points[i].x;
        if (i == 0 || points[i].y < r.Top) r.Top = points[i].y;
        if (i == 0 || points[i].y > r.Bottom) r.Bottom = points[i].y;
    }
    return r;
}

// Types 85 to 91 are the poly records with 16-bit points, from EMR_POLYBEZIER16 to
// EMR_POLYPOLYGON16. Poly and PolyPoly choose the point size by this, so the caller picks the
// width through the record type alone.
bool IsShort(uint32_t type)
{
    return type >= 85 && type <= 91;
}

// The short form keeps the low 16 bits of each coordinate: -1 becomes FF FF, while 70000 would
// come out as 4464. Points for the 16-bit records must therefore lie within -32768 to 32767.
void PutPoint(std::string& s, const TOruEmfPoint& p, bool shortPoints)
{
    if (shortPoints)
    {
        TOruEmfBuilder::PutU16(s, static_cast<uint16_t>(static_cast<int16_t>(p.x)));
        TOruEmfBuilder::PutU16(s, static_cast<uint16_t>(static_cast<int16_t>(p.y)));
    }
    else
    {
        TOruEmfBuilder::PutI32(s, p.x);
        TOruEmfBuilder::PutI32(s, p.y);
    }
}
}

TOruEmfBuilder& TOruEmfBuilder::Header(TOruEmfRect bounds)
{
    // The frame is in hundredths of a millimetre, 2540 to the inch, and the bounds are taken as
    // pixels at 96 dpi. A right edge of 800 gives 800 * 2540 / 96 = 21166, with the fraction cut
    // off.
    TOruEmfRect frame{bounds.Left * 2540 / 96, bounds.Top * 2540 / 96, bounds.Right * 2540 / 96,
                      bounds.Bottom * 2540 / 96};
    return Header(bounds, frame);
}

TOruEmfBuilder& TOruEmfBuilder::Header(TOruEmfRect bounds, TOruEmfRect frame, int32_t deviceCx, int32_t deviceCy,
                                       int32_t mmCx, int32_t mmCy)
{
    // Bytes writes its totals at offsets counted from the start of the data, so a record ahead of
    // the header would be overwritten there.
    if (!FData.empty())
        throw std::logic_error("the header comes first");
    std::string body;
    PutRect(body, bounds);
    PutRect(body, frame);
    PutU32(body, 0x464D4520);           // " EMF"
    PutU32(body, 0x10000);              // version
    PutU32(body, 0);                    // nBytes, filled in by Bytes()
    PutU32(body, 0);                    // nRecords, filled in by Bytes()
    PutU16(body, 0);                    // nHandles, filled in by Bytes()
    PutU16(body, 0);
    PutU32(body, 0);                    // nDescription
    PutU32(body, 0);                    // offDescription
    PutU32(body, 0);                    // nPalEntries
    PutI32(body, deviceCx);
    PutI32(body, deviceCy);
    PutI32(body, mmCx);
    PutI32(body, mmCy);
    PutU32(body, 0);                    // cbPixelFormat
    PutU32(body, 0);                    // offPixelFormat
    PutU32(body, 0);                    // bOpenGL
    // The device size once more, in micrometres. It completes a body of 100 bytes, so the header
    // record is 108 bytes long.
    PutI32(body, mmCx * 1000);
    PutI32(body, mmCy * 1000);
    return Raw(EMR_HEADER, body);
}

// The size field counts the eight bytes of type and size as well: LineTo has a body of 8 and
// declares 16. Nothing is padded here, so a caller who wants aligned records must pass a body
// whose length is a multiple of four. The start of the record is kept for DeclareLastSize.
TOruEmfBuilder& TOruEmfBuilder::Raw(uint32_t type, const std::string& body)
{
    FLastRecord = FData.size();
    PutU32(FData, type);
    PutU32(FData, static_cast<uint32_t>(body.size() + 8));
    FData += body;
    ++FRecords;
    return *this;
}

// Overwrites the size field of the newest record, four bytes after its start, and leaves its data
// alone. The stated size can thus differ from the real one. It needs a record before it, and a
// record added later is not affected.
TOruEmfBuilder& TOruEmfBuilder::DeclareLastSize(uint32_t size)
{
    std::string s;
    PutU32(s, size);
    FData.replace(FLastRecord + 4, 4, s);
    return *this;
}

// The cut is stored and made in Bytes, after the header is patched, so the header still states the
// uncut length. A second call replaces the first.
TOruEmfBuilder& TOruEmfBuilder::CutEnd(size_t n)
{
    FCut = n;
    return *this;
}

TOruEmfBuilder& TOruEmfBuilder::DeclareRecordCount(uint32_t count)
{
    // The flag is separate from the number so that a declared count of 0 is told apart from no
    // declaration.
    FRecordCountSet = true;
    FDeclaredRecords = count;
    return *this;
}

std::string TOruEmfBuilder::Bytes() const
{
    // The totals go into a copy, so Bytes can be called repeatedly and records may still be added
    // in between.
    std::string out = FData;
    if (out.size() >= 64)
    {
        std::string v;
        PutU32(v, static_cast<uint32_t>(out.size()));
        // Offsets from the file start: 8 bytes of type and size, two rectangles of 16, then
        // signature and version of 4 each put nBytes at 48, nRecords at 52 and nHandles at 56.
        out.replace(48, 4, v);
        v.clear();
        PutU32(v, FRecordCountSet ? FDeclaredRecords : FRecords);
        out.replace(52, 4, v);
        v.clear();
        PutU16(v, static_cast<uint16_t>(FHandles));
        out.replace(56, 2, v);
    }
    // A cut as long as the data or longer gives an empty string instead of wrapping around.
    out.resize(FCut < out.size() ? out.size() - FCut : 0);
    return out;
}

void TOruEmfBuilder::UseIndex(uint32_t index)
{
    // The count is one more than the highest index, because slot 0 of the handle table belongs to
    // the metafile itself; index 13 raises it to at least 14. Indices with the high bit set mean
    // stock objects and take no slot. The upper limit keeps the count within the header's 16-bit
    // field.
    if ((index & 0x80000000u) == 0 && index + 1 > FHandles && index < 0xFFFF)
        FHandles = index + 1;
}

TOruEmfBuilder& TOruEmfBuilder::MoveTo(int32_t x, int32_t y) { return Raw(27, Ints({x, y})); }
TOruEmfBuilder& TOruEmfBuilder::LineTo(int32_t x, int32_t y) { return Raw(54, Ints({x, y})); }
TOruEmfBuilder& TOruEmfBuilder::Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { return Raw(43, Ints({l, t, r, b})); }
TOruEmfBuilder& TOruEmfBuilder::Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { return Raw(42, Ints({l, t, r, b})); }

TOruEmfBuilder& TOruEmfBuilder::RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch)
{
    return Raw(44, Ints({l, t, r, b, cw, ch}));
}

// Arc, chord and pie share this body, so the caller's type decides the shape; the shapes sample
// uses 45, 46 and 47. The start and end points give directions from the box's centre and need not
// lie on the ellipse.
TOruEmfBuilder& TOruEmfBuilder::ArcLike(uint32_t type, TOruEmfRect box, TOruEmfPoint start, TOruEmfPoint end)
{
    return Raw(type, Ints({box.Left, box.Top, box.Right, box.Bottom, start.x, start.y, end.x, end.y}));
}

// The centre is signed, the radius unsigned, and both angles are floats in degrees, counted
// counterclockwise. A negative sweep runs clockwise.
TOruEmfBuilder& TOruEmfBuilder::AngleArc(int32_t x, int32_t y, uint32_t radius, float start, float sweep)
{
    std::string body = Ints({x, y});
    PutU32(body, radius);
    PutF32(body, start);
    PutF32(body, sweep);
    return Raw(41, body);
}

TOruEmfBuilder& TOruEmfBuilder::SetPixel(int32_t x, int32_t y, uint32_t color)
{
    std::string body = Ints({x, y});
    PutU32(body, color);
    return Raw(15, body);
}

TOruEmfBuilder& TOruEmfBuilder::Poly(uint32_t type, std::initializer_list<TOruEmfPoint> points)
{
    return Poly(type, std::vector<TOruEmfPoint>(points));
}

// Bounds, point count, then the points. Five points in a 16-bit record take 16 + 4 + 5 * 4 = 40
// bytes of body, in a 32-bit record 16 + 4 + 5 * 8 = 60.
TOruEmfBuilder& TOruEmfBuilder::Poly(uint32_t type, const std::vector<TOruEmfPoint>& points)
{
    std::string body;
    PutRect(body, BoundsOf(points));
    PutU32(body, static_cast<uint32_t>(points.size()));
    for (const auto& p : points)
        PutPoint(body, p, IsShort(type));
    return Raw(type, body);
}

// The reader needs every count before the first point, so the figures are joined first. Two
// triangles are written as 2, 6, 3, 3 and then six points. The bounds cover all figures together.
TOruEmfBuilder& TOruEmfBuilder::PolyPoly(uint32_t type, const std::vector<std::vector<TOruEmfPoint>>& polys)
{
    std::vector<TOruEmfPoint> all;
    for (const auto& p : polys)
        all.insert(all.end(), p.begin(), p.end());
    std::string body;
    PutRect(body, BoundsOf(all));
    PutU32(body, static_cast<uint32_t>(polys.size()));
    PutU32(body, static_cast<uint32_t>(all.size()));
    for (const auto& p : polys)
        PutU32(body, static_cast<uint32_t>(p.size()));
    for (const auto& p : all)
        PutPoint(body, p, IsShort(type));
    return Raw(type, body);
}

// The points are 32-bit here, whatever their range, and one type byte per point follows them. The
// stated count comes from the points alone, so types should have the same length.
TOruEmfBuilder& TOruEmfBuilder::PolyDraw(const std::vector<TOruEmfPoint>& points, const std::vector<uint8_t>& types)
{
    std::string body;
    PutRect(body, BoundsOf(points));
    PutU32(body, static_cast<uint32_t>(points.size()));
    for (const auto& p : points)
        PutPoint(body, p, false);
    for (const uint8_t t : types)
        body += static_cast<char>(t);
    // Type bytes can leave the body off a four-byte boundary: five points give 16 + 4 + 40 + 5 =
    // 65 bytes, padded to 68.
    while (body.size() % 4)
        body += '\0';
    return Raw(56, body);
}

TOruEmfBuilder& TOruEmfBuilder::CreatePen(uint32_t index, uint32_t style, int32_t width, uint32_t color)
{
    UseIndex(index);
    std::string body;
    PutU32(body, index);
    PutU32(body, style);
    PutI32(body, width);
    // A LOGPEN holds its width as a point, of which y is not used.
    PutI32(body, 0);
    PutU32(body, color);
    return Raw(38, body);
}

TOruEmfBuilder& TOruEmfBuilder::ExtCreatePen(uint32_t index, uint32_t style, int32_t width, uint32_t color,
                                             const std::vector<uint32_t>& styleEntries)
{
    UseIndex(index);
    std::string body;
    PutU32(body, index);
    // These are the offsets and sizes of a bitmap header and its bits, which a solid pen does not
    // have.
    for (int i = 0; i < 4; ++i)
        PutU32(body, 0);                // no brush bitmap
    PutU32(body, style);
    PutI32(body, width);
    PutU32(body, 0);                    // BS_SOLID
    PutU32(body, color);
    PutU32(body, 0);                    // hatch
    // The count is written even when it is 0; the dash and gap lengths follow for a user-defined
    // style.
    PutU32(body, static_cast<uint32_t>(styleEntries.size()));
    for (const uint32_t entry : styleEntries)
        PutU32(body, entry);
    return Raw(95, body);
}

// The hatch field is written for every style, which keeps the record at one size; a solid brush
// ignores it.
TOruEmfBuilder& TOruEmfBuilder::CreateBrush(uint32_t index, uint32_t style, uint32_t color, int32_t hatch)
{
    UseIndex(index);
    std::string body;
    PutU32(body, index);
    PutU32(body, style);
    PutU32(body, color);
    PutI32(body, hatch);
    return Raw(39, body);
}

TOruEmfBuilder& TOruEmfBuilder::CreateFont(uint32_t index, int32_t height, const std::u16string& face,
                                           int32_t escapement)
{
    UseIndex(index);
    std::string body;
    PutU32(body, index);
    // Height, width, escapement, orientation and weight. Width 0 leaves the choice to the font
    // mapper, the text angle is used for both escapement and orientation, and 400 is the normal
    // weight.
    body += Ints({height, 0, escapement, escapement, 400});
    // Eight one-byte fields, from italic to pitch and family, all left at their defaults.
    body += std::string(8, '\0');
    // The face name fills a fixed field of 32 UTF-16 units; a shorter name is padded with zeros
    // and a longer one is cut.
    for (size_t i = 0; i < 32; ++i)
        PutU16(body, i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
    body += std::string(64 + 32, '\0'); // full name, style, script of the ENUMLOGFONTEXW
    return Raw(82, body);
}

// The cast keeps the bits, so a stock object such as 0x80000008 passes through unchanged.
// Selecting does not extend the handle table; the call that created the object has done so.
TOruEmfBuilder& TOruEmfBuilder::SelectObject(uint32_t index) { return Raw(37, Ints({static_cast<int32_t>(index)})); }
TOruEmfBuilder& TOruEmfBuilder::DeleteObject(uint32_t index) { return Raw(40, Ints({static_cast<int32_t>(index)})); }
TOruEmfBuilder& TOruEmfBuilder::SetMapMode(int32_t mode) { return Raw(17, Ints({mode})); }
TOruEmfBuilder& TOruEmfBuilder::SetWindowExt(int32_t cx, int32_t cy) { return Raw(9, Ints({cx, cy})); }
TOruEmfBuilder& TOruEmfBuilder::SetWindowOrg(int32_t x, int32_t y) { return Raw(10, Ints({x, y})); }
TOruEmfBuilder& TOruEmfBuilder::SetViewportExt(int32_t cx, int32_t cy) { return Raw(11, Ints({cx, cy})); }
TOruEmfBuilder& TOruEmfBuilder::SetViewportOrg(int32_t x, int32_t y) { return Raw(12, Ints({x, y})); }

TOruEmfBuilder& TOruEmfBuilder::ScaleViewportExt(int32_t xn, int32_t xd, int32_t yn, int32_t yd)
{
    return Raw(31, Ints({xn, xd, yn, yd}));
}

TOruEmfBuilder& TOruEmfBuilder::ScaleWindowExt(int32_t xn, int32_t xd, int32_t yn, int32_t yd)
{
    return Raw(32, Ints({xn, xd, yn, yd}));
}

// The six floats follow the order of XFORM: x' = m11 * x + m21 * y + dx and y' = m12 * x + m22 * y
// + dy.
TOruEmfBuilder& TOruEmfBuilder::SetWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy)
{
    std::string body;
    for (const float f : {m11, m12, m21, m22, dx, dy})
        PutF32(body, f);
    return Raw(35, body);
}

TOruEmfBuilder& TOruEmfBuilder::ModifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy,
                                                     uint32_t mode)
{
    std::string body;
    for (const float f : {m11, m12, m21, m22, dx, dy})
        PutF32(body, f);
    // The mode comes after the matrix and tells whether it resets the transform or is multiplied
    // from the left or the right.
    PutU32(body, mode);
    return Raw(36, body);
}

TOruEmfBuilder& TOruEmfBuilder::SaveDC() { return Raw(33, ""); }
// A negative number counts back from the newest saved state: -1 restores the last SaveDC.
TOruEmfBuilder& TOruEmfBuilder::RestoreDC(int32_t relative) { return Raw(34, Ints({relative})); }
TOruEmfBuilder& TOruEmfBuilder::SetPolyFillMode(int32_t mode) { return Raw(19, Ints({mode})); }
TOruEmfBuilder& TOruEmfBuilder::SetArcDirection(int32_t direction) { return Raw(57, Ints({direction})); }
TOruEmfBuilder& TOruEmfBuilder::SetROP2(int32_t rop) { return Raw(20, Ints({rop})); }
TOruEmfBuilder& TOruEmfBuilder::SetBkMode(int32_t mode) { return Raw(18, Ints({mode})); }

TOruEmfBuilder& TOruEmfBuilder::SetBrushOrg(int32_t x, int32_t y) { return Raw(13, Ints({x, y})); }

TOruEmfBuilder& TOruEmfBuilder::CreatePatternBrush(uint32_t index, const std::string& bitmapInfo,
                                                   const std::string& bits, bool mono, uint32_t usage)
{
    UseIndex(index);
    std::string body;
    PutU32(body, index);
    PutU32(body, usage);
    PutU32(body, 32);                               // offBmi: after type, size and these six fields
    PutU32(body, static_cast<uint32_t>(bitmapInfo.size()));
    // Offsets count from the start of the record. With a bitmap header of 48 bytes the bits begin
    // at 32 + 48 = 80.
    PutU32(body, static_cast<uint32_t>(32 + bitmapInfo.size()));
    PutU32(body, static_cast<uint32_t>(bits.size()));
    // Record 93 is the monochrome pattern brush and 94 the one with a colour bitmap; their bodies
    // have the same layout.
    return Raw(mono ? 93 : 94, body + bitmapInfo + bits);
}
TOruEmfBuilder& TOruEmfBuilder::SetTextColor(uint32_t color) { return Raw(24, Ints({static_cast<int32_t>(color)})); }
TOruEmfBuilder& TOruEmfBuilder::SetTextAlign(uint32_t align) { return Raw(22, Ints({static_cast<int32_t>(align)})); }
// For records that consist of type and size alone, eight bytes in all.
TOruEmfBuilder& TOruEmfBuilder::Simple(uint32_t type) { return Raw(type, ""); }
TOruEmfBuilder& TOruEmfBuilder::SelectClipPath(int32_t mode) { return Raw(67, Ints({mode})); }

TOruEmfBuilder& TOruEmfBuilder::IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return Raw(30, Ints({l, t, r, b}));
}

TOruEmfBuilder& TOruEmfBuilder::ExcludeClipRect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return Raw(29, Ints({l, t, r, b}));
}

TOruEmfBuilder& TOruEmfBuilder::OffsetClipRgn(int32_t x, int32_t y) { return Raw(26, Ints({x, y})); }

namespace
{
// RGNDATA: header with the bounding box, then the rectangles; nothing for no rectangles.
std::string RegionData(const std::vector<TOruEmfRect>& rects)
{
    std::string region;
    if (rects.empty())
        return region;
    // The bounding box starts from the first rectangle, so 0 is not drawn into it when the region
    // lies away from the origin.
    TOruEmfRect bound = rects[0];
    for (const auto& r : rects)
    {
        bound.Left = std::min(bound.Left, r.Left);
        bound.Top = std::min(bound.Top, r.Top);
        bound.Right = std::max(bound.Right, r.Right);
        bound.Bottom = std::max(bound.Bottom, r.Bottom);
    }
    TOruEmfBuilder::PutU32(region, 32);
    TOruEmfBuilder::PutU32(region, 1);              // RDH_RECTANGLES
    TOruEmfBuilder::PutU32(region, static_cast<uint32_t>(rects.size()));
    // The size of the rectangles without the 32-byte header, 16 bytes each. Two rectangles state
    // 32 here, while the whole region is 64 bytes long.
    TOruEmfBuilder::PutU32(region, static_cast<uint32_t>(rects.size() * 16));
    PutRect(region, bound);
    for (const auto& r : rects)
        PutRect(region, r);
    return region;
}
}

// No rectangles give a region size of 0 and no data. With the copy mode that form removes the
// clipping region.
TOruEmfBuilder& TOruEmfBuilder::ExtSelectClipRgn(int32_t mode, const std::vector<TOruEmfRect>& rects)
{
    const std::string region = RegionData(rects);
    std::string body;
    PutU32(body, static_cast<uint32_t>(region.size()));
    PutI32(body, mode);
    body += region;
    return Raw(75, body);
}

TOruEmfBuilder& TOruEmfBuilder::PaintRegion(uint32_t type, const std::vector<TOruEmfRect>& rects, uint32_t brush,
                                            int32_t frameWidth, int32_t frameHeight)
{
    const std::string region = RegionData(rects);
    std::string body(16, '\0');        // bounds
    PutU32(body, static_cast<uint32_t>(region.size()));
    // Filling and framing name a brush, and framing adds the stroke's width and height. Other
    // types go straight from the size to the region data, so their brush and frame arguments are
    // dropped. The brush must already have been created, as its index is not counted here.
    if (type == EMR_FILLRGN || type == EMR_FRAMERGN)
        PutU32(body, brush);
    if (type == EMR_FRAMERGN)
    {
        PutI32(body, frameWidth);
        PutI32(body, frameHeight);
    }
    body += region;
    return Raw(type, body);
}

// The form without a source bitmap, for raster operations that use just the brush or the
// destination. Its offsets and sizes are 0, and the record ends after 100 bytes, where the other
// overload would place its bitmap.
TOruEmfBuilder& TOruEmfBuilder::BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop)
{
    std::string body;
    PutRect(body, TOruEmfRect{x, y, x + cx, y + cy});
    body += Ints({x, y, cx, cy});
    PutU32(body, rop);
    body += Ints({0, 0});               // source origin
    PutF32(body, 1); PutF32(body, 0); PutF32(body, 0); PutF32(body, 1); PutF32(body, 0); PutF32(body, 0);
    body += Ints({0, 0, 0, 0, 0, 0});   // background, usage, no bitmap
    return Raw(76, body);
}

TOruEmfBuilder& TOruEmfBuilder::StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t width,
                                              int32_t height, uint32_t color, uint32_t rop)
{
    // Rows of a DIB are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes
    // (15 + 3) & ~3 = 16.
    const uint32_t stride = static_cast<uint32_t>((width * 3 + 3) & ~3);
    // A plain BITMAPINFOHEADER of 40 bytes: one plane, 24 bits a pixel, no compression, no
    // palette. The arithmetic below expects a positive height, which also means that rows are
    // stored from the bottom up.
    std::string bmi;
    PutU32(bmi, 40);
    PutI32(bmi, width);
    PutI32(bmi, height);
    PutU16(bmi, 1);
    PutU16(bmi, 24);
    PutU32(bmi, 0);
    PutU32(bmi, stride * static_cast<uint32_t>(height));
    for (int i = 0; i < 4; ++i)
        PutU32(bmi, 0);
    std::string bits(stride * static_cast<uint32_t>(height), '\0');
    for (int32_t row = 0; row < height; ++row)
        for (int32_t col = 0; col < width; ++col)
        {
            const size_t at = row * stride + col * 3;
            // The colour argument has red in its low byte, while the bitmap stores blue first.
            // Red, 0x0000FF, therefore becomes the bytes 00 00 FF.
            bits[at] = static_cast<char>((color >> 16) & 0xFF);
            bits[at + 1] = static_cast<char>((color >> 8) & 0xFF);
            bits[at + 2] = static_cast<char>(color & 0xFF);
        }
    std::string body;
    PutRect(body, TOruEmfRect{x, y, x + cx, y + cy});
    body += Ints({x, y, 0, 0, width, height});
    // The fixed part is 8 bytes of type and size, 16 of bounds, 24 of positions, 24 of bitmap
    // fields and 8 of destination size, 80 in all.
    PutU32(body, 80);                               // offBmiSrc
    PutU32(body, static_cast<uint32_t>(bmi.size()));
    PutU32(body, static_cast<uint32_t>(80 + bmi.size()));
    PutU32(body, static_cast<uint32_t>(bits.size()));
    PutU32(body, 0);                                // DIB_RGB_COLORS
    PutU32(body, rop);
    body += Ints({cx, cy});
    body += bmi;
    body += bits;
    return Raw(81, body);
}

// Takes a ready bitmap of any format and a source rectangle, and writes both as given without
// comparing them. The sizes come from the strings, so a bitmap that is too short for its header
// can be described as well.
TOruEmfBuilder& TOruEmfBuilder::StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc,
                                              int32_t ySrc, int32_t cxSrc, int32_t cySrc,
                                              const std::string& bitmapInfo, const std::string& bits, uint32_t rop,
                                              uint32_t usage)
{
    std::string body;
    PutRect(body, TOruEmfRect{x, y, x + cx, y + cy});
    body += Ints({x, y, xSrc, ySrc, cxSrc, cySrc});
    PutU32(body, 80);                               // offBmiSrc
    PutU32(body, static_cast<uint32_t>(bitmapInfo.size()));
    PutU32(body, static_cast<uint32_t>(80 + bitmapInfo.size()));
    PutU32(body, static_cast<uint32_t>(bits.size()));
    PutU32(body, usage);
    PutU32(body, rop);
    body += Ints({cx, cy});
    body += bitmapInfo;
    body += bits;
    return Raw(81, body);
}

TOruEmfBuilder& TOruEmfBuilder::SetDIBitsToDevice(int32_t x, int32_t y, int32_t xSrc, int32_t ySrc, int32_t cx,
                                                  int32_t cy, uint32_t startScan, uint32_t scans,
                                                  const std::string& bitmapInfo, const std::string& bits)
{
    std::string body;
    PutRect(body, TOruEmfRect{x, y, x + cx, y + cy});
    body += Ints({x, y, xSrc, ySrc, cx, cy});
    // Four bytes less than in StretchDIBits: three fields follow the bitmap sizes here, usage,
    // first scan line and number of lines, and there is no separate destination size.
    PutU32(body, 76);                               // offBmiSrc
    PutU32(body, static_cast<uint32_t>(bitmapInfo.size()));
    PutU32(body, static_cast<uint32_t>(76 + bitmapInfo.size()));
    PutU32(body, static_cast<uint32_t>(bits.size()));
    PutU32(body, 0);                                // DIB_RGB_COLORS
    // The bits may hold just a band of the bitmap: startScan is the first line present and scans
    // the number of lines.
    PutU32(body, startScan);
    PutU32(body, scans);
    body += bitmapInfo;
    body += bits;
    return Raw(80, body);
}

namespace
{
// The body of EMR_BITBLT (stretch false) or EMR_STRETCHBLT with its bitmap after the fixed part.
std::string BltBody(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                    const std::string& bits, uint32_t rop, bool stretch, int32_t cxSrc, int32_t cySrc,
                    int32_t xSrc = 0, int32_t ySrc = 0, float sourceScale = 1)
{
    // The stretching records end their fixed part with the source width and height, 8 bytes more.
    // The bitmap offsets are derived from this value, so it has to match the fields written below.
    const uint32_t fixed = stretch ? 108 : 100;
    std::string body;
    PutRect(body, TOruEmfRect{x, y, x + cx, y + cy});
    body += Ints({x, y, cx, cy});
    TOruEmfBuilder::PutU32(body, rop);
    body += Ints({xSrc, ySrc});
    // The source transform has the scale on its diagonal and no shift; 1 gives the identity.
    for (const float f : {sourceScale, 0.0f, 0.0f, sourceScale, 0.0f, 0.0f})
        TOruEmfBuilder::PutF32(body, f);
    TOruEmfBuilder::PutU32(body, 0xFFFFFF);          // background colour
    TOruEmfBuilder::PutU32(body, 0);                 // DIB_RGB_COLORS
    TOruEmfBuilder::PutU32(body, fixed);
    TOruEmfBuilder::PutU32(body, static_cast<uint32_t>(bitmapInfo.size()));
    TOruEmfBuilder::PutU32(body, static_cast<uint32_t>(fixed + bitmapInfo.size()));
    TOruEmfBuilder::PutU32(body, static_cast<uint32_t>(bits.size()));
    if (stretch)
        body += Ints({cxSrc, cySrc});
    return body + bitmapInfo + bits;
}

// Reads a little-endian integer from a bitmap header; in a BITMAPINFOHEADER the width is at 4 and
// the height at 8. Bytes past the end count as 0, so an empty header gives a size of 0 by 0. A
// negative height, for a top-down bitmap, keeps its sign.
int32_t InfoInt(const std::string& info, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && at + i < info.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(info[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}
}

TOruEmfBuilder& TOruEmfBuilder::BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                                       const std::string& bits, uint32_t rop)
{
    // The source extents are passed as 0 and not written, since this record copies without
    // scaling.
    return Raw(76, BltBody(x, y, cx, cy, bitmapInfo, bits, rop, false, 0, 0));
}

// The whole bitmap is the source, with its size read from bitmapInfo, which must therefore begin
// like a BITMAPINFOHEADER. The height is passed on with its sign.
TOruEmfBuilder& TOruEmfBuilder::StretchBlt(int32_t x, int32_t y, int32_t cx, int32_t cy,
                                           const std::string& bitmapInfo, const std::string& bits, uint32_t rop)
{
    return Raw(77, BltBody(x, y, cx, cy, bitmapInfo, bits, rop, true, InfoInt(bitmapInfo, 4), InfoInt(bitmapInfo, 8)));
}

TOruEmfBuilder& TOruEmfBuilder::AlphaBlend(int32_t x, int32_t y, int32_t cx, int32_t cy,
                                           const std::string& bitmapInfo, const std::string& bits,
                                           uint8_t constantAlpha, bool sourceAlpha, TOruEmfRect source,
                                           float sourceScale)
{
    // The blend function takes the place of the raster operation: op, flags, opacity, format.
    const uint32_t blend = (static_cast<uint32_t>(constantAlpha) << 16) | (sourceAlpha ? 0x01000000u : 0u);
    // A source without width stands for the whole bitmap. Just the width is tested, so a source
    // with a width but no height is used as it is.
    if (source.Right <= source.Left)
        source = TOruEmfRect{0, 0, InfoInt(bitmapInfo, 4), InfoInt(bitmapInfo, 8)};
    return Raw(114, BltBody(x, y, cx, cy, bitmapInfo, bits, blend, true, source.Right - source.Left,
                            source.Bottom - source.Top, source.Left, source.Top, sourceScale));
}

// The same layout as StretchBlt, with the colour to leave out in the place of the raster
// operation.
TOruEmfBuilder& TOruEmfBuilder::TransparentBlt(int32_t x, int32_t y, int32_t cx, int32_t cy,
                                               const std::string& bitmapInfo, const std::string& bits,
                                               uint32_t transparentColor)
{
    return Raw(116, BltBody(x, y, cx, cy, bitmapInfo, bits, transparentColor, true, InfoInt(bitmapInfo, 4),
                            InfoInt(bitmapInfo, 8)));
}

namespace
{
// The source part of EMR_MASKBLT and EMR_PLGBLT after the source origin or area: an identity
// transform, background colour, usage and where the bitmap lies; then the mask's origin,
// usage and where it lies. The bitmaps follow the fixed part in that order.
std::string SourceAndMask(uint32_t fixed, const std::string& bitmapInfo, const std::string& bits,
                          const std::string& maskInfo, const std::string& maskBits)
{
    std::string body;
    for (const float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        TOruEmfBuilder::PutF32(body, f);
    TOruEmfBuilder::PutU32(body, 0xFFFFFF);
    TOruEmfBuilder::PutU32(body, 0);
    const uint32_t info = static_cast<uint32_t>(bitmapInfo.size()), size = static_cast<uint32_t>(bits.size());
    for (const uint32_t v : {fixed, info, fixed + info, size})
        TOruEmfBuilder::PutU32(body, v);
    body += Ints({0, 0});
    TOruEmfBuilder::PutU32(body, 0);
    // The mask follows the source's bits. With a fixed part of 128, a header of 40 and 16 bytes of
    // bits, the source lies at 128 and 168 and the mask header at 184; a mask header of 48 bytes
    // puts the mask's bits at 232.
    const uint32_t maskAt = fixed + info + size;
    const uint32_t mi = static_cast<uint32_t>(maskInfo.size()), ms = static_cast<uint32_t>(maskBits.size());
    // Without a mask header both mask offsets are 0, which tells a reader that there is no mask.
    for (const uint32_t v : {mi ? maskAt : 0, mi, mi ? maskAt + mi : 0, ms})
        TOruEmfBuilder::PutU32(body, v);
    return body;
}
}

TOruEmfBuilder& TOruEmfBuilder::MaskBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                                        const std::string& bits, const std::string& maskInfo,
                                        const std::string& maskBits, uint32_t rop)
{
    std::string body;
    PutRect(body, TOruEmfRect{x, y, x + cx, y + cy});
    body += Ints({x, y, cx, cy});
    PutU32(body, rop);
    body += Ints({0, 0});
    // 52 bytes up to and including the source origin and 76 from SourceAndMask make 128. The
    // bitmaps must be appended in the order in which it counted them.
    body += SourceAndMask(128, bitmapInfo, bits, maskInfo, maskBits);
    return Raw(78, body + bitmapInfo + bits + maskInfo + maskBits);
}

TOruEmfBuilder& TOruEmfBuilder::PlgBlt(const TOruEmfPoint (&corners)[3], const std::string& bitmapInfo,
                                       const std::string& bits, const std::string& maskInfo,
                                       const std::string& maskBits)
{
    std::string body;
    // Right and bottom lie before left and top, which marks the bounds as empty.
    PutRect(body, TOruEmfRect{0, 0, -1, -1});
    // The corners are where the source's upper left, upper right and lower left go; the fourth
    // follows from them as a parallelogram.
    for (const TOruEmfPoint& p : corners)
        body += Ints({p.x, p.y});
    // The source is the whole bitmap. The height of a top-down bitmap is negative in its header,
    // so its absolute value is taken as the extent.
    body += Ints({0, 0, InfoInt(bitmapInfo, 4), std::abs(InfoInt(bitmapInfo, 8))});
    // 64 bytes up to and including the source area and 76 from SourceAndMask make 140.
    body += SourceAndMask(140, bitmapInfo, bits, maskInfo, maskBits);
    return Raw(79, body + bitmapInfo + bits + maskInfo + maskBits);
}

TOruEmfBuilder& TOruEmfBuilder::GradientFill(const std::vector<TGradientVertex>& vertices,
                                             const std::vector<uint32_t>& indices, uint32_t mode)
{
    std::string body;
    PutRect(body, TOruEmfRect{0, 0, -1, -1});
    PutU32(body, static_cast<uint32_t>(vertices.size()));
    // Mode 2 takes three vertex indices for a triangle, the others two for a rectangle: six
    // indices are two triangles or three rectangles. A remainder is still written below but not
    // counted.
    PutU32(body, static_cast<uint32_t>(indices.size() / (mode == 2 ? 3 : 2)));
    PutU32(body, mode);
    for (const TGradientVertex& v : vertices)
    {
        body += Ints({v.x, v.y});
        // Each vertex ends with four 16-bit channels, the last being alpha, which is left at 0.
        for (const uint16_t c : {v.R, v.G, v.B, uint16_t(0)})
            PutU16(body, c);
    }
    for (const uint32_t i : indices)
        PutU32(body, i);
    return Raw(118, body);
}

// Palettes share the handle table with pens, brushes and fonts, so an index must not be in use by
// one of those.
TOruEmfBuilder& TOruEmfBuilder::CreatePalette(uint32_t index, const std::vector<uint32_t>& entries)
{
    UseIndex(index);
    std::string body;
    PutU32(body, index);
    // The version number that a LOGPALETTE starts with, followed by a 16-bit count of entries.
    PutU16(body, 0x300);
    PutU16(body, static_cast<uint16_t>(entries.size()));
    for (const uint32_t e : entries)
        PutU32(body, e);
    return Raw(49, body);
}

TOruEmfBuilder& TOruEmfBuilder::SelectPalette(uint32_t index)
{
    std::string body;
    PutU32(body, index);
    return Raw(48, body);
}

TOruEmfBuilder& TOruEmfBuilder::ExtTextOutW(int32_t x, int32_t y, const std::u16string& text, bool withDx)
{
    const uint32_t count = static_cast<uint32_t>(text.size());
    const uint32_t stringOffset = 76;
    // The characters are padded to four bytes so that the advances after them are aligned. Three
    // characters take 6 bytes, padded to 8, and the advances begin at 76 + 8 = 84.
    const uint32_t stringBytes = (count * 2 + 3) & ~3u;
    std::string body;
    // An estimate of 10 units a character and 12 in height; no font is measured.
    PutRect(body, TOruEmfRect{x, y, x + 10 * static_cast<int32_t>(count), y + 12});
    PutU32(body, 1);                    // GM_COMPATIBLE
    PutF32(body, 1);
    PutF32(body, 1);
    body += Ints({x, y});
    PutU32(body, count);
    PutU32(body, stringOffset);
    PutU32(body, 0);                    // options
    PutRect(body, TOruEmfRect{});
    // An offset of 0 says that the record carries no advances. With them, each character moves on
    // by 10 units.
    PutU32(body, withDx ? stringOffset + stringBytes : 0);
    std::string chars;
    for (const char16_t ch : text)
        PutU16(chars, static_cast<uint16_t>(ch));
    chars.resize(stringBytes, '\0');
    body += chars;
    if (withDx)
        for (uint32_t i = 0; i < count; ++i)
            PutI32(body, 10);
    return Raw(84, body);
}

// Returns the comment's data without a record around it; Command wraps it through Comment. The
// payload begins at byte 28, after code, number, rectangle and length, and it is not padded here.
std::string TOruEmfBuilder::CommandData(int32_t code, TOruEmfRect rect, const std::string& payload)
{
    std::string data;
    PutI32(data, code);
    PutU32(data, 120269);
    PutRect(data, rect);
    PutU32(data, static_cast<uint32_t>(payload.size()));
    return data + payload;
}

TOruEmfBuilder& TOruEmfBuilder::Command(int32_t code, TOruEmfRect rect, const std::string& payload)
{
    return Comment(CommandData(code, rect, payload));
}

TOruEmfBuilder& TOruEmfBuilder::WideCommand(int32_t code, TOruEmfRect rect, const std::u16string& text)
{
    return Comment(WideCommandData(code, rect, text));
}

std::string TOruEmfBuilder::WideCommandData(int32_t code, TOruEmfRect rect, const std::u16string& text)
{
    std::string data;
    PutI32(data, code);
    PutU32(data, 291102);
    PutRect(data, rect);
    // These zeros put the length at byte 48 and the text at 52.
    data.append(24, '\0');
    // The length is in bytes, not characters: five characters state 10. No terminator is written.
    PutU32(data, static_cast<uint32_t>(text.size() * 2));
    for (const char16_t c : text)
        PutU16(data, c);
    return data;
}

TOruEmfBuilder& TOruEmfBuilder::Comment(const std::string& data)
{
    std::string body;
    // The stated size is that of the data without its padding, so a reader can drop the filler.
    // Five bytes of data make a body of 4 + 5 = 9, padded to 12, and a record of 20.
    PutU32(body, static_cast<uint32_t>(data.size()));
    body += data;
    while (body.size() % 4)
        body += '\0';
    return Raw(70, body);
}

TOruEmfBuilder& TOruEmfBuilder::Eof()
{
    // No palette entries, the offset where they would begin, and the record's own size once more.
    // That last field lets a reader find the start of this record from the end of the file.
    return Raw(EMR_EOF, Ints({0, 16, 20}));
}

// Draws a fixed scene that covers lines, curves, closed shapes, both fill modes and a path. The
// calls depend on order, since each figure uses the pen, brush and fill mode selected last.
// Objects 1 to 13 are created and stay alive to the end.
std::string OruShapesSample()
{
    TOruEmfBuilder b;
    b.Header({0, 0, 800, 600});
    // Pen style 5 draws nothing, so the background has no outline. Colours have blue in the high
    // byte: 0xF0E6DC is red DC, green E6, blue F0.
    b.CreateBrush(1, 0, 0xF0E6DC).SelectObject(1).CreatePen(2, 5, 0, 0).SelectObject(2).Rectangle(0, 0, 800, 600);
    // Rounded panel with a thick flat-ended border.
    b.CreatePen(3, 0x200, 6, 0x7F3F00).SelectObject(3).CreateBrush(4, 0, 0xFFD8A8).SelectObject(4);
    b.RoundRect(40, 40, 380, 280, 60, 60);
    // Ellipse, pie and chord.
    b.CreatePen(5, 0, 3, 0x202020).SelectObject(5).CreateBrush(6, 0, 0x3CB4E6).SelectObject(6);
    b.Ellipse(420, 40, 760, 280);
    b.CreateBrush(7, 0, 0x3232C8).SelectObject(7);
    b.ArcLike(47, {450, 70, 610, 250}, {610, 160}, {530, 70});
    b.CreateBrush(8, 0, 0x50B450).SelectObject(8);
    b.ArcLike(46, {590, 90, 730, 230}, {590, 160}, {730, 160});
    // A winding star and a dashed polyline.
    b.SetPolyFillMode(2).CreateBrush(9, 0, 0x00C8FF).SelectObject(9).CreatePen(10, 0, 2, 0x0050A0).SelectObject(10);
    // The star's edges cross each other. Winding mode 2 fills its centre too, which the even-odd
    // rule would leave open.
    b.Poly(TOruEmfBuilder::EMR_POLYGON16, {{210, 320}, {260, 480}, {120, 380}, {300, 380}, {160, 480}});
    b.CreatePen(11, 1, 1, 0x800000).SelectObject(11);
    b.Poly(TOruEmfBuilder::EMR_POLYLINE16, {{40, 540}, {140, 500}, {240, 560}, {340, 500}, {380, 540}});
    // Bézier curve and arcs.
    b.CreatePen(12, 0, 4, 0x8000C0).SelectObject(12);
    b.Poly(TOruEmfBuilder::EMR_POLYBEZIER16, {{420, 540}, {480, 300}, {560, 600}, {620, 340}});
    b.ArcLike(45, {600, 320, 760, 480}, {760, 400}, {600, 400});
    // AngleArc first draws a line from the current point, hence the MoveTo. The arc begins at 180
    // degrees, at (660, 520), and runs 270 degrees clockwise.
    b.MoveTo(640, 560).AngleArc(700, 520, 40, 180, -270);
    // A filled path of two figures with a hole under the even-odd rule.
    b.SetPolyFillMode(1).CreateBrush(13, 0, 0x808080).SelectObject(13).SelectObject(0x80000000u | 8);
    // The ellipse lies wholly inside the rectangle, so a ray from its centre crosses two edges and
    // the inside stays unfilled. Between BeginPath and EndPath the shapes are gathered and not
    // drawn; FillPath then paints them as one.
    b.BeginPath().Rectangle(440, 300, 560, 360).Ellipse(470, 310, 530, 350).EndPath().FillPath();
    b.Eof();
    return b.Bytes();
}

// Writes the same record as the other overload, with width, weight, style flags and character set
// taken from the font. The escapement again serves as orientation too.
TOruEmfBuilder& TOruEmfBuilder::CreateFont(uint32_t index, const TOruEmfFont& font)
{
    UseIndex(index);
    std::string body;
    PutU32(body, index);
    body += Ints({font.Height, font.Width, font.Escapement, font.Escapement, font.Weight});
    // These flags are single bytes, and with the character set and the four zeros they fill the
    // eight bytes ahead of the face name.
    body += static_cast<char>(font.Italic);
    body += static_cast<char>(font.Underline);
    body += static_cast<char>(font.StrikeOut);
    body += static_cast<char>(font.CharSet);
    body += std::string(4, '\0');       // precisions, quality, pitch and family
    for (size_t i = 0; i < 32; ++i)
        PutU16(body, i < font.Face.size() ? static_cast<uint16_t>(font.Face[i]) : 0);
    body += std::string(64 + 32, '\0'); // full name, style, script of the ENUMLOGFONTEXW
    return Raw(82, body);
}

TOruEmfBuilder& TOruEmfBuilder::SetBkColor(uint32_t color) { return Raw(25, Ints({static_cast<int32_t>(color)})); }

namespace
{
// EMR_EXTTEXTOUTA/W body: the fixed part, then the characters padded to 4 bytes, then the advances.
std::string TextBody(const TOruEmfText& t, const std::string& chars, uint32_t count)
{
    const uint32_t stringOffset = 76;
    // chars is already encoded, so its size is in bytes, while count is in characters. "abc" has a
    // count of 3 both ways, but takes 4 padded bytes as ANSI and 8 as UTF-16, which puts the
    // advances at 80 or 84.
    const uint32_t stringBytes = (static_cast<uint32_t>(chars.size()) + 3) & ~3u;
    std::string body;
    PutRect(body, TOruEmfRect{t.X, t.Y, t.X + 10 * static_cast<int32_t>(count), t.Y + 12});
    TOruEmfBuilder::PutU32(body, t.GraphicsMode);
    TOruEmfBuilder::PutF32(body, 1);
    TOruEmfBuilder::PutF32(body, 1);
    body += Ints({t.X, t.Y});
    TOruEmfBuilder::PutU32(body, count);
    TOruEmfBuilder::PutU32(body, stringOffset);
    TOruEmfBuilder::PutU32(body, t.Options);
    PutRect(body, t.Rect);
    // An empty Dx writes offset 0 and no advances. Otherwise its entries are written as given,
    // without a check against the number of characters.
    TOruEmfBuilder::PutU32(body, t.Dx.empty() ? 0 : stringOffset + stringBytes);
    std::string padded = chars;
    padded.resize(stringBytes, '\0');
    body += padded;
    for (const int32_t d : t.Dx)
        TOruEmfBuilder::PutI32(body, d);
    return body;
}
}

TOruEmfBuilder& TOruEmfBuilder::ExtTextOutW(const TOruEmfText& t, const std::u16string& text)
{
    // The characters are turned into little-endian pairs first, and the count is passed
    // separately, because TextBody cannot tell it from the bytes. A surrogate pair counts as two.
    std::string chars;
    for (const char16_t ch : text)
        PutU16(chars, static_cast<uint16_t>(ch));
    return Raw(84, TextBody(t, chars, static_cast<uint32_t>(text.size())));
}

// One byte is one character here, so the string goes in unchanged and its size is the count.
TOruEmfBuilder& TOruEmfBuilder::ExtTextOutA(const TOruEmfText& t, const std::string& text)
{
    return Raw(83, TextBody(t, text, static_cast<uint32_t>(text.size())));
}
