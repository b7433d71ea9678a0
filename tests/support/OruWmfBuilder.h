// Builds Windows metafiles record by record, with sizes and the header filled in.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct TOruWmfPoint
{
    int16_t x = 0, y = 0;
};

struct TOruWmfRect
{
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TOruWmfBuilder
{
public:
    // Record functions by their standard names, for Record and Raw.
    enum : uint16_t
    {
        META_EOF = 0x0000, META_SAVEDC = 0x001E, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103,
        META_RESTOREDC = 0x0127, META_SETTEXTALIGN = 0x012E, META_SELECTOBJECT = 0x012D,
        META_SELECTCLIPREGION = 0x012C, META_DELETEOBJECT = 0x01F0, META_SETTEXTCOLOR = 0x0209,
        META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTEXT = 0x020E,
        META_OFFSETWINDOWORG = 0x020F, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_FILLREGION = 0x0228,
        META_CREATEPALETTE = 0x00F7, META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410,
        META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
        META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
        META_PATBLT = 0x061D, META_ESCAPE = 0x0626, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
        META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940, META_DIBSTRETCHBLT = 0x0B41, META_STRETCHDIB = 0x0F43,
        META_DIBCREATEPATTERNBRUSH = 0x0142,
    };

    // A placeable header in front: the box in logical units and the units per inch.
    TOruWmfBuilder& Placeable(TOruWmfRect box, uint16_t unitsPerInch, bool goodChecksum = true);
    // The standard header's object count and file size (in words); both are computed unless set.
    TOruWmfBuilder& DeclareObjects(uint16_t count);
    TOruWmfBuilder& DeclareFileWords(uint32_t words);

    // Any record: its function and parameter words as the file stores them (the format keeps
    // most parameters in reverse order).
    TOruWmfBuilder& Record(uint16_t function, std::initializer_list<int16_t> words);
    // Any record: its function and the bytes after the size and function fields.
    TOruWmfBuilder& Raw(uint16_t function, const std::string& body);
    // Damage: the last record declares this size in words (its bytes stay as they are).
    TOruWmfBuilder& DeclareLastSize(uint32_t words);

    // Records in the parameters' natural order.
    TOruWmfBuilder& SetMapMode(int16_t mode) { return Record(META_SETMAPMODE, {mode}); }
    TOruWmfBuilder& SetWindowOrg(int16_t x, int16_t y) { return Record(META_SETWINDOWORG, {y, x}); }
    TOruWmfBuilder& SetWindowExt(int16_t cx, int16_t cy) { return Record(META_SETWINDOWEXT, {cy, cx}); }
    TOruWmfBuilder& SelectObject(uint16_t index) { return Record(META_SELECTOBJECT, {static_cast<int16_t>(index)}); }
    TOruWmfBuilder& DeleteObject(uint16_t index) { return Record(META_DELETEOBJECT, {static_cast<int16_t>(index)}); }
    TOruWmfBuilder& Rectangle(int16_t l, int16_t t, int16_t r, int16_t b)
    {
        return Record(META_RECTANGLE, {b, r, t, l});
    }
    TOruWmfBuilder& Ellipse(int16_t l, int16_t t, int16_t r, int16_t b) { return Record(META_ELLIPSE, {b, r, t, l}); }
    TOruWmfBuilder& IntersectClipRect(int16_t l, int16_t t, int16_t r, int16_t b)
    {
        return Record(META_INTERSECTCLIPRECT, {b, r, t, l});
    }
    TOruWmfBuilder& CreatePen(uint16_t style, int16_t width, uint32_t color);
    TOruWmfBuilder& CreateBrush(uint16_t style, uint32_t color, uint16_t hatch = 0);
    // LOGFONT16 with the face name as bytes in the font's code page.
    TOruWmfBuilder& CreateFont(int16_t height, const std::string& face, uint8_t charset = 0, int16_t escapement = 0);
    TOruWmfBuilder& CreatePalette(const std::vector<uint32_t>& entries);
    // A region of rectangles, each its own scan.
    TOruWmfBuilder& CreateRegion(const std::vector<TOruWmfRect>& rects);
    TOruWmfBuilder& Poly(uint16_t function, const std::vector<TOruWmfPoint>& points);
    TOruWmfBuilder& PolyPolygon(const std::vector<std::vector<TOruWmfPoint>>& polygons);
    TOruWmfBuilder& TextOut(int16_t x, int16_t y, const std::string& text);
    // EXTTEXTOUT; a rectangle is written when the options ask for one (ETO_OPAQUE, ETO_CLIPPED).
    TOruWmfBuilder& ExtTextOut(int16_t x, int16_t y, uint16_t options, const std::string& text,
                               const std::vector<int16_t>& dx = {}, TOruWmfRect rect = {});
    // STRETCHDIB with a DIB (BITMAPINFO and bits).
    TOruWmfBuilder& StretchDib(int16_t x, int16_t y, int16_t cx, int16_t cy, const std::string& bitmapInfo,
                               const std::string& bits, uint32_t rop = 0x00CC0020);
    // DIBBITBLT or DIBSTRETCHBLT of a whole DIB (the source is all of it).
    TOruWmfBuilder& DibBlt(uint16_t function, int16_t x, int16_t y, int16_t cx, int16_t cy,
                           const std::string& bitmapInfo, const std::string& bits, uint32_t rop = 0x00CC0020);
    // The old BITBLT with a Bitmap16 of rows top first, each rowBytes long.
    TOruWmfBuilder& BitBlt16(int16_t x, int16_t y, int16_t width, int16_t height, uint8_t bitsPerPixel,
                             uint16_t rowBytes, const std::string& rows, uint32_t rop = 0x00CC0020);
    TOruWmfBuilder& Escape(uint16_t function, const std::string& data);
    // The enhanced metafile as "WMFC" comment chunks of at most chunkSize bytes; damage
    // leaves out the chunk of that number (counted from 0), or none when it is negative.
    TOruWmfBuilder& EmbeddedEmf(const std::string& emf, uint32_t chunkSize, int missingChunk = -1);
    TOruWmfBuilder& Eof() { return Record(META_EOF, {}); }

    std::string Bytes() const;

    // A 24-bit BITMAPINFOHEADER for width × height pixels, and bottom-up rows of one colour (0xRRGGBB).
    static std::string DibInfo24(int32_t width, int32_t height);
    static std::string DibBits24(int32_t width, int32_t height, uint32_t rgb);

private:
    std::string FRecords;
    size_t FLastRecord = 0;
    uint32_t FMaxRecord = 0;
    uint16_t FObjects = 0;
    bool FObjectsSet = false;
    uint32_t FFileWords = 0;
    bool FFileWordsSet = false;
    bool FPlaceable = false;
    bool FGoodChecksum = true;
    TOruWmfRect FBox;
    uint16_t FUnitsPerInch = 0;
};
