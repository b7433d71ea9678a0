// Device-independent bitmaps: the header, colour tables, and the conversions to the
// rows that image XObjects are made from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TOruByteReader;

// The fields of a BITMAPINFOHEADER (40 bytes, little-endian).
struct TOruDibHeader
{
    uint32_t Size = 40;
    int32_t Width = 0;
    int32_t Height = 0;                 // negative: rows are stored top row first
    uint16_t Planes = 1;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
    // Red, green and blue masks of BI_BITFIELDS (the 12 bytes after the 40), when the reader
    // held them; zero masks take the depth's default layout.
    uint32_t Masks[3] = {0, 0, 0};
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiBitfields = 3;
constexpr size_t kDibHeaderSize = 40;

// Reads the 40 fixed bytes; false when they are missing or biSize is below 40.
bool ReadDibHeader(TOruByteReader reader, TOruDibHeader& header);
std::string DibHeaderBytes(const TOruDibHeader& header);

// Bytes of one row padded to 4 bytes; 0 for a width that is not positive or a depth of 0.
// Computed in 64 bits, so no width overflows it.
uint64_t DibStride(int32_t width, uint32_t bitCount);
// The number of rows, whatever the sign of the height (INT32_MIN included).
uint32_t DibRows(const TOruDibHeader& header);
inline bool DibTopDown(const TOruDibHeader& header) { return header.Height < 0; }

struct TOruRgb
{
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    bool operator==(const TOruRgb& o) const { return R == o.R && G == o.G && B == o.B; }
};
using TOruColorTable = std::vector<TOruRgb>;

// Entries a DIB's colour table declares: biClrUsed, else 2^bits for up to 8 bits, else none.
uint32_t DibColorCount(const TOruDibHeader& header);
// The table stored as blue, green, red, reserved quads; as many entries as declared and present.
TOruColorTable ReadDibColorTable(TOruByteReader reader, const TOruDibHeader& header);
// Colours for a DIB with neither its own table nor a selected palette: black and white for
// 1 bit, the 16 standard VGA colours for 4 bits, a gray ramp for 8 bits.
TOruColorTable DefaultColorTable(uint32_t bitCount);

// A 24-bit DIB in blue, green, red order, rows padded to 4 bytes, in the row order of
// the source (Header.Height keeps its sign).
struct TOruDib24
{
    TOruDibHeader Header;               // BitCount 24; Width and Height of the rows held
    uint32_t DroppedRows = 0;           // rows the source header promised and its data lacked
    std::string Owned;                  // converted pixels
    std::string_view Bits;              // Owned, or the caller's bytes when they were 24 bits already
};

// Largest 24-bit copy a conversion makes of one bitmap (256 MiB); rows beyond it are dropped.
constexpr uint64_t kOruMaxDib24Bytes = uint64_t(256) << 20;

// Converts 32, 24, 16 (5-5-5, or the BI_BITFIELDS masks), 8 (plain or RLE8), 4 and 1-bit DIBs. Indices beyond the
// table take entry 0. Rows the data do not hold (for RLE8: rows after the last one the
// stream paints or beyond 128 bytes per byte of data) and rows beyond kOruMaxDib24Bytes
// are dropped (counted in DroppedRows).
// RLE8 is decoded row by row into the 24-bit rows. 24-bit data are taken as they are.
// False when nothing can be made (unknown depth or compression, no complete row).
bool DibTo24(const TOruDibHeader& header, std::string_view bits, const TOruColorTable& colors,
             TOruDib24& out);

// The RLE8 decoder on its own: fills an 8-bit bottom-up buffer of stride x rows.
void DecodeRle8(std::string_view data, uint64_t stride, std::string& buffer);

// Keeps the rectangle at (x, y from the bottom row) of w x h pixels, cut to the bitmap.
void CropDib24(TOruDib24& dib, int32_t x, int32_t y, int32_t w, int32_t h);

// Image samples red, green, blue, from the last stored row to the first (the top row of a
// bottom-up DIB first), appended to out.
void AppendRgbRows(const TOruDib24& dib, std::string& out);

// 1-bit rows from the last stored row to the first, (w + 7) / 8 bytes each, inverted on
// request. Gives the number of rows written; rows the data lack are left out.
uint32_t AppendMonoRows(const TOruDibHeader& header, std::string_view bits, bool invert, std::string& out);
