// Builds enhanced metafiles record by record, with sizes and header counts filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct TOruEmfRect
{
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TOruEmfPoint
{
    int32_t x = 0, y = 0;
};

// A logical font for EMR_EXTCREATEFONTINDIRECTW.
struct TOruEmfFont
{
    int32_t Height = -12;
    int32_t Width = 0;
    int32_t Escapement = 0;             // tenths of a degree
    int32_t Weight = 400;
    uint8_t Italic = 0, Underline = 0, StrikeOut = 0, CharSet = 0;
    std::u16string Face = u"Arial";
};

// Everything of an EMR_EXTTEXTOUTA/W record but the text.
struct TOruEmfText
{
    int32_t X = 0, Y = 0;
    uint32_t Options = 0;               // ETO_OPAQUE 2, ETO_CLIPPED 4
    TOruEmfRect Rect;
    std::vector<int32_t> Dx;            // empty: no advances
    uint32_t GraphicsMode = 1;          // GM_COMPATIBLE 1, GM_ADVANCED 2
};

class TOruEmfBuilder
{
public:
    // Record types by their standard names, for Raw and for damaged records.
    enum : uint32_t
    {
        EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
        EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_EOF = 14, EMR_SAVEDC = 33,
        EMR_RESTOREDC = 34, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73, EMR_PAINTRGN = 74,
        EMR_EXTSELECTCLIPRGN = 75, EMR_POLYBEZIER16 = 85, EMR_POLYLINE16 = 87, EMR_POLYGON16 = 86,
        EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_EXTTEXTOUTW = 84,
    };

    // Picture bounds in device pixels; the frame is derived at 96 pixels per inch unless given.
    // szlDevice/szlMillimeters describe a 96 dpi reference device.
    TOruEmfBuilder& Header(TOruEmfRect bounds);
    TOruEmfBuilder& Header(TOruEmfRect bounds, TOruEmfRect frame, int32_t deviceCx = 960, int32_t deviceCy = 960,
                           int32_t mmCx = 254, int32_t mmCy = 254);

    TOruEmfBuilder& MoveTo(int32_t x, int32_t y);
    TOruEmfBuilder& LineTo(int32_t x, int32_t y);
    TOruEmfBuilder& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b);
    TOruEmfBuilder& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b);
    TOruEmfBuilder& RoundRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t cw, int32_t ch);
    // EMR_ARC, EMR_ARCTO, EMR_CHORD, EMR_PIE: box, start point, end point.
    TOruEmfBuilder& ArcLike(uint32_t type, TOruEmfRect box, TOruEmfPoint start, TOruEmfPoint end);
    TOruEmfBuilder& AngleArc(int32_t x, int32_t y, uint32_t radius, float start, float sweep);
    TOruEmfBuilder& SetPixel(int32_t x, int32_t y, uint32_t color);
    // EMR_POLYBEZIER .. EMR_POLYLINETO with 32-bit points, EMR_POLYBEZIER16 .. EMR_POLYLINETO16 with 16-bit.
    TOruEmfBuilder& Poly(uint32_t type, std::initializer_list<TOruEmfPoint> points);
    TOruEmfBuilder& Poly(uint32_t type, const std::vector<TOruEmfPoint>& points);
    // EMR_POLYPOLYLINE, EMR_POLYPOLYGON (32-bit) or their 16-bit forms.
    TOruEmfBuilder& PolyPoly(uint32_t type, const std::vector<std::vector<TOruEmfPoint>>& polys);
    TOruEmfBuilder& PolyDraw(const std::vector<TOruEmfPoint>& points, const std::vector<uint8_t>& types);

    TOruEmfBuilder& CreatePen(uint32_t index, uint32_t style, int32_t width, uint32_t color);
    // EMR_EXTCREATEPEN; a user style (PS_USERSTYLE) takes its dash and gap lengths from styleEntries.
    TOruEmfBuilder& ExtCreatePen(uint32_t index, uint32_t style, int32_t width, uint32_t color,
                                 const std::vector<uint32_t>& styleEntries = {});
    TOruEmfBuilder& SetMiterLimit(uint32_t limit) { return Raw(58, std::string(reinterpret_cast<const char*>(&limit), 4)); }
    TOruEmfBuilder& CreateBrush(uint32_t index, uint32_t style, uint32_t color, int32_t hatch = 0);
    TOruEmfBuilder& CreateFont(uint32_t index, int32_t height, const std::u16string& face, int32_t escapement = 0);
    // EMR_CREATEDIBPATTERNBRUSHPT (or EMR_CREATEMONOBRUSH when mono) with a BITMAPINFO and bits.
    TOruEmfBuilder& CreatePatternBrush(uint32_t index, const std::string& bitmapInfo, const std::string& bits,
                                       bool mono = false, uint32_t usage = 0);
    TOruEmfBuilder& SetBrushOrg(int32_t x, int32_t y);
    TOruEmfBuilder& SelectObject(uint32_t index);
    TOruEmfBuilder& DeleteObject(uint32_t index);

    TOruEmfBuilder& SetMapMode(int32_t mode);
    TOruEmfBuilder& SetWindowExt(int32_t cx, int32_t cy);
    TOruEmfBuilder& SetWindowOrg(int32_t x, int32_t y);
    TOruEmfBuilder& SetViewportExt(int32_t cx, int32_t cy);
    TOruEmfBuilder& SetViewportOrg(int32_t x, int32_t y);
    TOruEmfBuilder& ScaleViewportExt(int32_t xn, int32_t xd, int32_t yn, int32_t yd);
    TOruEmfBuilder& ScaleWindowExt(int32_t xn, int32_t xd, int32_t yn, int32_t yd);
    TOruEmfBuilder& SetWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy);
    TOruEmfBuilder& ModifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy,
                                         uint32_t mode);
    TOruEmfBuilder& SaveDC();
    TOruEmfBuilder& RestoreDC(int32_t relative = -1);
    TOruEmfBuilder& SetPolyFillMode(int32_t mode);
    TOruEmfBuilder& SetArcDirection(int32_t direction);
    TOruEmfBuilder& SetROP2(int32_t rop);
    TOruEmfBuilder& SetBkMode(int32_t mode);
    TOruEmfBuilder& SetTextColor(uint32_t color);
    TOruEmfBuilder& SetTextAlign(uint32_t align);

    // EMR_BEGINPATH (59) .. EMR_ABORTPATH (68) and the other records without parameters.
    TOruEmfBuilder& Simple(uint32_t type);
    TOruEmfBuilder& BeginPath() { return Simple(59); }
    TOruEmfBuilder& EndPath() { return Simple(60); }
    TOruEmfBuilder& CloseFigure() { return Simple(61); }
    TOruEmfBuilder& FillPath() { return Simple(62); }
    TOruEmfBuilder& StrokeAndFillPath() { return Simple(63); }
    TOruEmfBuilder& StrokePath() { return Simple(64); }
    TOruEmfBuilder& AbortPath() { return Simple(68); }
    TOruEmfBuilder& SelectClipPath(int32_t mode);
    TOruEmfBuilder& IntersectClipRect(int32_t l, int32_t t, int32_t r, int32_t b);
    TOruEmfBuilder& ExcludeClipRect(int32_t l, int32_t t, int32_t r, int32_t b);
    TOruEmfBuilder& OffsetClipRgn(int32_t x, int32_t y);
    TOruEmfBuilder& SetMetaRgn() { return Simple(28); }
    // Region in device units: its bounding box and rectangles.
    TOruEmfBuilder& ExtSelectClipRgn(int32_t mode, const std::vector<TOruEmfRect>& rects);
    // EMR_FILLRGN and EMR_FRAMERGN (with the brush's index and the frame size), EMR_PAINTRGN,
    // EMR_INVERTRGN: a region of logical rectangles.
    TOruEmfBuilder& PaintRegion(uint32_t type, const std::vector<TOruEmfRect>& rects, uint32_t brush = 0,
                                int32_t frameWidth = 0, int32_t frameHeight = 0);
    TOruEmfBuilder& BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop);
    // A 24-bit bottom-up DIB of width × height pixels, all of one colour.
    TOruEmfBuilder& StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                  uint32_t color, uint32_t rop = 0x00CC0020);
    // EMR_STRETCHDIBITS with a BITMAPINFO (header and colour table) and bits of any kind.
    TOruEmfBuilder& StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t xSrc, int32_t ySrc,
                                  int32_t cxSrc, int32_t cySrc, const std::string& bitmapInfo,
                                  const std::string& bits, uint32_t rop = 0x00CC0020, uint32_t usage = 0);
    // EMR_SETDIBITSTODEVICE: bits holds `scans` scan lines from startScan on.
    TOruEmfBuilder& SetDIBitsToDevice(int32_t x, int32_t y, int32_t xSrc, int32_t ySrc, int32_t cx, int32_t cy,
                                      uint32_t startScan, uint32_t scans, const std::string& bitmapInfo,
                                      const std::string& bits);
    // EMR_BITBLT and EMR_STRETCHBLT carrying a source bitmap (the whole bitmap is the source area).
    TOruEmfBuilder& BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                           const std::string& bits, uint32_t rop = 0x00CC0020);
    TOruEmfBuilder& StretchBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                               const std::string& bits, uint32_t rop = 0x00CC0020);
    // EMR_ALPHABLEND of the whole bitmap (or of the source area in the source's logical units,
    // sourceScale pixels to the unit): constant opacity, and per-pixel alpha with sourceAlpha.
    TOruEmfBuilder& AlphaBlend(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                               const std::string& bits, uint8_t constantAlpha, bool sourceAlpha,
                               TOruEmfRect source = {}, float sourceScale = 1);
    // EMR_TRANSPARENTBLT of the whole bitmap with the colour keyed out.
    TOruEmfBuilder& TransparentBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                                   const std::string& bits, uint32_t transparentColor);
    // EMR_MASKBLT of the bitmap from its corner, the raster operation pair in rop, through a
    // monochrome mask (none when maskInfo is empty).
    TOruEmfBuilder& MaskBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::string& bitmapInfo,
                            const std::string& bits, const std::string& maskInfo, const std::string& maskBits,
                            uint32_t rop);
    // EMR_PLGBLT of the whole bitmap onto the parallelogram of its upper-left, upper-right and
    // lower-left corners, through a mask when maskInfo is not empty.
    TOruEmfBuilder& PlgBlt(const TOruEmfPoint (&corners)[3], const std::string& bitmapInfo, const std::string& bits,
                           const std::string& maskInfo = "", const std::string& maskBits = "");
    // EMR_GRADIENTFILL: vertices with 16-bit channels, two indices per rectangle (modes 0 and 1)
    // or three per triangle (mode 2).
    struct TGradientVertex
    {
        int32_t x = 0, y = 0;
        uint16_t R = 0, G = 0, B = 0;
    };
    TOruEmfBuilder& GradientFill(const std::vector<TGradientVertex>& vertices, const std::vector<uint32_t>& indices,
                                 uint32_t mode);
    // EMR_CREATEPALETTE with entries 0x00BBGGRR; EMR_SELECTPALETTE.
    TOruEmfBuilder& CreatePalette(uint32_t index, const std::vector<uint32_t>& entries);
    TOruEmfBuilder& SelectPalette(uint32_t index);
    TOruEmfBuilder& ExtTextOutW(int32_t x, int32_t y, const std::u16string& text, bool withDx = true);
    TOruEmfBuilder& ExtTextOutW(const TOruEmfText& t, const std::u16string& text);
    TOruEmfBuilder& ExtTextOutA(const TOruEmfText& t, const std::string& text);
    TOruEmfBuilder& CreateFont(uint32_t index, const TOruEmfFont& font);
    TOruEmfBuilder& SetBkColor(uint32_t color);
    TOruEmfBuilder& Comment(const std::string& data);
    // The engine's command comments: code, signature 120269, rectangle and payload; the
    // wide layout with signature 291102 carries UTF-16LE text.
    static std::string CommandData(int32_t code, TOruEmfRect rect, const std::string& payload);
    TOruEmfBuilder& Command(int32_t code, TOruEmfRect rect, const std::string& payload);
    static std::string WideCommandData(int32_t code, TOruEmfRect rect, const std::u16string& text);
    TOruEmfBuilder& WideCommand(int32_t code, TOruEmfRect rect, const std::u16string& text);
    TOruEmfBuilder& Eof();

    // Any record: its type and the bytes after the type and size fields.
    TOruEmfBuilder& Raw(uint32_t type, const std::string& body);
    // Damage: the last record declares this size (its bytes stay as they are).
    TOruEmfBuilder& DeclareLastSize(uint32_t size);
    // Damage: the file loses its last n bytes (applied by Bytes()).
    TOruEmfBuilder& CutEnd(size_t n);
    // Damage: the header announces this many records instead of the real count.
    TOruEmfBuilder& DeclareRecordCount(uint32_t count);

    std::string Bytes() const;
    uint32_t RecordCount() const { return FRecords; }

    // Little-endian pieces for hand-made bodies.
    static void PutU32(std::string& s, uint32_t v);
    static void PutI32(std::string& s, int32_t v) { PutU32(s, static_cast<uint32_t>(v)); }
    static void PutU16(std::string& s, uint16_t v);
    static void PutF32(std::string& s, float v);

private:
    void UseIndex(uint32_t index);

    std::string FData;
    size_t FLastRecord = 0;
    uint32_t FRecords = 0;
    uint32_t FHandles = 1;
    size_t FCut = 0;
    bool FRecordCountSet = false;
    uint32_t FDeclaredRecords = 0;
};

// The shapes sample that ships in samples/shapes.emf: every kind of shape the converter draws.
std::string OruShapesSample();
