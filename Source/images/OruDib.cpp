// Device-independent bitmaps: header, colour tables and pixel conversions.
#include "images/OruDib.h"

#include <algorithm>
#include <cstring>

#include "common/OruByteReader.h"

namespace
{
// Appends byte by byte from the low end, so the output is little-endian whatever the host's byte
// order.
void PutU16(std::string& s, uint16_t v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void PutU32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An index past a short table takes the table's first entry, and an empty table gives the static
// colour, so no pixel value can read out of bounds. The result refers into colors or to that
// static.
const TOruRgb& ColorAt(const TOruColorTable& colors, uint32_t index)
{
    static const TOruRgb black;
    if (index < colors.size())
        return colors[index];
    return colors.empty() ? black : colors[0];
}

inline uint8_t* PutBgr(uint8_t* p, const TOruRgb& c)
{
    p[0] = c.B;
    p[1] = c.G;
    p[2] = c.R;
    return p + 3;
}

// Rows of `stride` bytes the data hold, capped at the header's row count.
uint32_t RowsPresent(size_t dataSize, uint64_t stride, uint32_t rows)
{
    // DibStride gives 0 for a width that is not positive, so this keeps the division below valid.
    // The division drops a partial last row: 1000 bytes at stride 300 count as 3 rows.
    if (stride == 0)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(rows, dataSize / stride));
}
}

// The reader is taken by value, so the caller's position stays put. A false result from the last
// check leaves h already filled in.
bool ReadDibHeader(TOruByteReader r, TOruDibHeader& h)
{
    if (!r.Has(kDibHeaderSize))
        return false;
    h.Size = r.U32LE();
    h.Width = r.I32LE();
    h.Height = r.I32LE();
    h.Planes = r.U16LE();
    h.BitCount = r.U16LE();
    h.Compression = r.U32LE();
    h.SizeImage = r.U32LE();
    h.XPelsPerMeter = r.I32LE();
    h.YPelsPerMeter = r.I32LE();
    h.ClrUsed = r.U32LE();
    h.ClrImportant = r.U32LE();
    // The masks follow the fixed fields directly. When fewer than 12 bytes remain, h.Masks keeps
    // what it held before.
    if (h.Compression == kBiBitfields && r.Has(12))
        for (uint32_t& mask : h.Masks)
            mask = r.U32LE();
    // A smaller declared size means another header layout, such as the 12-byte core header, whose
    // fields do not match those read above.
    return h.Size >= kDibHeaderSize;
}

std::string DibHeaderBytes(const TOruDibHeader& h)
{
    std::string s;
    s.reserve(kDibHeaderSize);
    // Writes the fixed size instead of h.Size, because just the fixed fields follow. Masks and any
    // longer header's extra fields are not written.
    PutU32(s, kDibHeaderSize);
    PutU32(s, static_cast<uint32_t>(h.Width));
    PutU32(s, static_cast<uint32_t>(h.Height));
    PutU16(s, h.Planes);
    PutU16(s, h.BitCount);
    PutU32(s, h.Compression);
    PutU32(s, h.SizeImage);
    PutU32(s, static_cast<uint32_t>(h.XPelsPerMeter));
    PutU32(s, static_cast<uint32_t>(h.YPelsPerMeter));
    PutU32(s, h.ClrUsed);
    PutU32(s, h.ClrImportant);
    return s;
}

// Rows are padded to 32-bit boundaries: width 5 at 24 bits is 120 bits, (120 + 31) / 32 = 4 words,
// so 16 bytes. The product is formed in 64 bits because a large width would overflow 32. A result
// of 0 marks an unusable width or depth, and callers must not divide by it.
uint64_t DibStride(int32_t width, uint32_t bitCount)
{
    if (width <= 0 || bitCount == 0)
        return 0;
    const uint64_t bitsPerRow = static_cast<uint64_t>(width) * bitCount;
    return (bitsPerRow + 31) / 32 * 4;
}

uint32_t DibRows(const TOruDibHeader& h)
{
    // Widened before the sign change, since negating the lowest 32-bit value would overflow; its
    // 2147483648 rows still fit the unsigned result.
    const int64_t height = h.Height;
    return static_cast<uint32_t>(height < 0 ? -height : height);
}

// An explicit ClrUsed wins over the depth and is passed on without a cap. Otherwise 4 bits give 16
// entries, and depths above 8 give none.
uint32_t DibColorCount(const TOruDibHeader& h)
{
    if (h.ClrUsed != 0)
        return h.ClrUsed;
    if (h.BitCount >= 1 && h.BitCount <= 8)
        return 1u << h.BitCount;
    return 0;
}

TOruColorTable ReadDibColorTable(TOruByteReader r, const TOruDibHeader& h)
{
    TOruColorTable table;
    // Limited to the whole 4-byte entries that remain, so a truncated table comes back shorter and
    // ColorAt covers the missing indices.
    const uint64_t count = std::min<uint64_t>(DibColorCount(h), r.Remaining() / 4);
    table.reserve(static_cast<size_t>(std::min<uint64_t>(count, 256)));
    // Indexed pixels have at most 8 bits, so entries past 256 could not be addressed, however
    // large ClrUsed is.
    for (uint64_t i = 0; i < count && i < 256; ++i)
    {
        TOruRgb c;
        c.B = r.U8();
        c.G = r.U8();
        c.R = r.U8();
        r.Skip(1);
        table.push_back(c);
    }
    return table;
}

TOruColorTable DefaultColorTable(uint32_t bitCount)
{
    TOruColorTable table;
    if (bitCount == 1)
    {
        table = {{0, 0, 0}, {255, 255, 255}};
    }
    else if (bitCount == 4)
    {
        table = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                 {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    }
    else if (bitCount == 8)
    {
        // A grey ramp: index i becomes grey level i. Depths other than 1, 4 and 8 leave the table
        // empty.
        table.resize(256);
        for (int i = 0; i < 256; ++i)
            table[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    }
    return table;
}

namespace
{
// Walks an RLE8 stream over a bottom-up buffer of `size` bytes in rows of `stride` and
// hands each painted span to paint(position, source, value, count): source points to
// literal indices, or is null for a run of value. Positions only grow; spans never pass
// the end of the buffer.
template <typename TPaint>
void WalkRle8(std::string_view data, uint64_t size, uint64_t stride, TPaint paint)
{
    uint64_t pos = 0;
    size_t in = 0;
    // Each code takes two bytes, so a lone trailing byte ends the walk. So does a position at or
    // past the end of the buffer, which a delta can reach; size - pos below therefore cannot wrap.
    while (in + 1 < data.size() && pos < size)
    {
        const uint8_t count = static_cast<uint8_t>(data[in]);
        const uint8_t value = static_cast<uint8_t>(data[in + 1]);
        in += 2;
        if (count > 0)
        {
            const uint64_t n = std::min<uint64_t>(count, size - pos);
            paint(pos, nullptr, value, n);
            pos += n;
        }
        else if (value == 0)
        {
            // End of line. A position already on a row start stays there, because a run that
            // filled the row to its stride has moved on by itself. With stride 8, position 5 goes
            // to 8 and position 8 stays.
            if (pos % stride != 0)
                pos = (pos / stride + 1) * stride;
        }
        else if (value == 1)
        {
            break;
        }
        else if (value == 2)
        {
            if (in + 1 >= data.size())
                break;
            const uint8_t dx = static_cast<uint8_t>(data[in]);
            const uint8_t dy = static_cast<uint8_t>(data[in + 1]);
            in += 2;
            // Delta: right by dx and on by dy rows without painting. With stride 8, position 3, dx
            // 2 and dy 1 give 13, which is row 1, column 5.
            pos += dx + static_cast<uint64_t>(dy) * stride;
        }
        else
        {
            // Clipped both to the buffer and to the bytes left in the stream, so a truncated
            // literal run paints what it has.
            const uint64_t n = std::min<uint64_t>({value, size - pos, data.size() - in});
            paint(pos, reinterpret_cast<const uint8_t*>(data.data()) + in, 0, n);
            pos += n;
            in += value;
            // Literal runs are padded to an even length. Every code before this one took an even
            // number of bytes, so the parity of in alone shows whether a pad byte follows: 3
            // literals starting at 2 end at 5, and the next code is at 6.
            if (in % 2 != 0)
                ++in;
        }
    }
}

// Rows of a bottom-up RLE8 bitmap up to the last one the stream paints.
uint32_t Rle8PaintedRows(std::string_view data, uint64_t stride, uint32_t rows)
{
    uint64_t end = 0;
    // Overwriting end is enough, without taking a maximum, because positions only grow. Deltas and
    // line ends that nothing is painted after do not count.
    WalkRle8(data, stride * rows, stride, [&](uint64_t pos, const uint8_t*, uint8_t, uint64_t n) { end = pos + n; });
    // Rounded up, so a partly painted row counts: end 17 at stride 8 gives 3 rows. A stream that
    // paints nothing gives 0.
    return static_cast<uint32_t>((end + stride - 1) / stride);
}
}

// The size of buffer sets the limit of the walk, so the caller sizes it beforehand. Pixels the
// stream skips keep the values they had in it.
void DecodeRle8(std::string_view data, uint64_t stride, std::string& buffer)
{
    WalkRle8(data, buffer.size(), stride, [&](uint64_t pos, const uint8_t* source, uint8_t value, uint64_t n) {
        if (source)
            std::memcpy(&buffer[pos], source, n);
        else
            std::memset(&buffer[pos], value, n);
    });
}

namespace
{
// One colour component of a pixel under a BI_BITFIELDS mask, scaled to 8 bits.
struct TMaskedComponent
{
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;

    // Strips the mask's trailing zeros to find the shift and the largest value. Mask 0x07E0 gives
    // Shift 5 and Max 63; a zero mask skips the loop and leaves Max 0.
    explicit TMaskedComponent(uint32_t mask) : Mask(mask)
    {
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++Shift;
        }
        Max = mask;
    }
    uint8_t Of(uint32_t pixel) const
    {
        // With mask 0x07E0, pixel 0x0400 gives 32 * 255 / 63 = 129. The 64-bit factor keeps a wide
        // mask from overflowing, and a zero mask yields 0 instead of a division by zero.
        return Max == 0 ? 0 : static_cast<uint8_t>(((pixel & Mask) >> Shift) * 255ULL / Max);
    }
};

// Pixels of 16 or 32 bits through their masks: blue, green, red bytes.
void MaskedRowTo24(const TOruDibHeader& h, const uint8_t* s, uint8_t* d)
{
    // The masks are stored red, green, blue, the reverse of the order in which the bytes are
    // written below.
    const TMaskedComponent red(h.Masks[0]), green(h.Masks[1]), blue(h.Masks[2]);
    const uint32_t width = static_cast<uint32_t>(h.Width);
    const int bytes = h.BitCount / 8;
    for (uint32_t x = 0; x < width; ++x, s += bytes, d += 3)
    {
        uint32_t v = s[0] | (s[1] << 8);
        if (bytes == 4)
            v |= (static_cast<uint32_t>(s[2]) << 16) | (static_cast<uint32_t>(s[3]) << 24);
        d[0] = blue.Of(v);
        d[1] = green.Of(v);
        d[2] = red.Of(v);
    }
}

// One stored row of a DIB of 32, 16, 8, 4 or 1 bits as blue, green, red bytes.
void RowTo24(const TOruDibHeader& h, const uint8_t* s, uint8_t* d, const TOruColorTable& colors)
{
    // When all masks are zero the pixels fall through to the fixed layouts below, which would
    // otherwise turn out black.
    if (h.Compression == kBiBitfields && (h.Masks[0] | h.Masks[1] | h.Masks[2]) != 0)
    {
        MaskedRowTo24(h, s, d);
        return;
    }
    const uint32_t width = static_cast<uint32_t>(h.Width);
    switch (h.BitCount)
    {
    case 32:
        for (uint32_t x = 0; x < width; ++x, s += 4, d += 3)
        {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
        break;
    case 16:
        for (uint32_t x = 0; x < width; ++x, s += 2, d += 3)
        {
            // Five bits per component with blue lowest and the top bit ignored. The shift by 3
            // maps the full value 31 to 248.
            const uint32_t v = s[0] | (s[1] << 8);
            d[0] = static_cast<uint8_t>((v & 0x1F) << 3);
            d[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
            d[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
        }
        break;
    case 8:
        for (uint32_t x = 0; x < width; ++x)
            d = PutBgr(d, ColorAt(colors, s[x]));
        break;
    case 4:
        for (uint32_t x = 0; x < width; ++x)
        {
            // Two pixels share a byte, the left one in the high half: x = 5 is the low half of
            // s[2].
            const uint8_t b = s[x / 2];
            d = PutBgr(d, ColorAt(colors, (x % 2 == 0) ? (b >> 4) : (b & 0x0F)));
        }
        break;
    case 1:
        // The leftmost pixel is the highest bit: x = 10 is bit 5 of s[1].
        for (uint32_t x = 0; x < width; ++x)
            d = PutBgr(d, ColorAt(colors, (s[x / 8] >> (7 - x % 8)) & 1));
        break;
    }
}

// Decodes an RLE8 stream one row at a time straight into the 24-bit rows of out, so no
// 8-bit copy of the whole bitmap is ever held.
void Rle8To24(const TOruDibHeader& h, std::string_view data, uint64_t stride, uint32_t rows,
              const TOruColorTable& colors, uint64_t stride24, uint8_t* out)
{
    std::string row(static_cast<size_t>(stride), '\0');
    // The first row not yet converted; row holds its indices so far. Since positions only grow, a
    // converted row is never painted again, which is what makes a single row buffer enough.
    uint32_t current = 0;
    const auto finishRowsBefore = [&](uint64_t next) {
        for (; current < next; ++current)
        {
            RowTo24(h, reinterpret_cast<const uint8_t*>(row.data()), out + stride24 * current, colors);
            // Cleared to index 0, so pixels the stream skips in the next row take colour 0.
            std::fill(row.begin(), row.end(), '\0');
        }
    };
    WalkRle8(data, stride * rows, stride, [&](uint64_t pos, const uint8_t* source, uint8_t value, uint64_t n) {
        while (n > 0)
        {
            finishRowsBefore(pos / stride);
            const uint64_t column = pos % stride;
            // Spans may cross row ends and are cut there. At stride 8, 5 pixels from position 6
            // become 2 in row 0 from column 6 and 3 in row 1 from column 0.
            const uint64_t part = std::min(n, stride - column);
            if (source)
            {
                std::memcpy(&row[column], source, part);
                source += part;
            }
            else
                std::memset(&row[column], value, part);
            pos += part;
            n -= part;
        }
    });
    // Converts the row still in the buffer and any left after it; without this the last painted
    // row would be lost.
    finishRowsBefore(rows);
}
}

bool DibTo24(const TOruDibHeader& h, std::string_view bits, const TOruColorTable& colors, TOruDib24& out)
{
    // Reset before anything else is read, so h and bits must not refer into out. A false return
    // leaves out in this fresh state.
    out = TOruDib24();
    const uint32_t rows = DibRows(h);
    const uint64_t stride24 = DibStride(h.Width, 24);
    if (rows == 0 || stride24 == 0)
        return false;

    uint32_t kept = 0;
    std::string_view source = bits;
    const uint64_t sourceStride = DibStride(h.Width, h.BitCount);
    const bool rle8 = h.BitCount == 8 && h.Compression == kBiRle8;
    if (rle8)
    {
        // A SizeImage of 0, or one beyond the data, is ignored; a smaller one cuts trailing bytes
        // off the stream.
        if (h.SizeImage != 0 && h.SizeImage < source.size())
            source = source.substr(0, h.SizeImage);
        // Rows after the last one the stream paints count as dropped, and so do rows beyond
        // what its runs could fill: a run of two bytes paints at most 255 pixels, and the
        // slack covers deltas over empty areas.
        const uint64_t runRows = (static_cast<uint64_t>(source.size()) * 128 + (1u << 16)) / sourceStride;
        // Keeps a tiny stream under a huge header from demanding a huge buffer: 1000 bytes at
        // stride 1024 allow (128000 + 65536) / 1024 = 189 rows.
        kept = static_cast<uint32_t>(std::min<uint64_t>(Rle8PaintedRows(source, sourceStride, rows), runRows));
    }
    else
    {
        switch (h.BitCount)
        {
        case 32:
        case 16:
            if (h.Compression != kBiRgb && h.Compression != kBiBitfields)
                return false;
            break;
        case 24:
        case 8:
        case 4:
        case 1:
            if (h.Compression != kBiRgb)
                return false;
            break;
        default:
            return false;
        }
        kept = RowsPresent(source.size(), sourceStride, rows);
        if (h.BitCount == 24 && h.SizeImage != 0)
            kept = std::min(kept, RowsPresent(h.SizeImage, sourceStride, rows));
    }
    // Bounds the buffer allocated below. 24-bit input is exempt because it is viewed in place and
    // needs no buffer.
    if (h.BitCount != 24)
        kept = static_cast<uint32_t>(std::min<uint64_t>(kept, kOruMaxDib24Bytes / stride24));
    if (kept == 0)
        return false;

    out.Header = h;
    out.Header.BitCount = 24;
    out.Header.Compression = kBiRgb;
    // The sign carries the row order, which the conversion leaves as it was. The dropped rows are
    // the last stored ones.
    out.Header.Height = DibTopDown(h) ? -static_cast<int32_t>(kept) : static_cast<int32_t>(kept);
    out.Header.SizeImage = static_cast<uint32_t>(std::min<uint64_t>(stride24 * kept, UINT32_MAX));
    out.Header.ClrUsed = 0;
    out.Header.ClrImportant = 0;
    out.DroppedRows = rows - kept;

    if (h.BitCount == 24)
    {
        // No copy is made: Bits views the caller's bytes, which must outlive out.
        out.Bits = source.substr(0, static_cast<size_t>(sourceStride * kept));
        return true;
    }

    out.Owned.assign(static_cast<size_t>(stride24 * kept), '\0');
    uint8_t* const rowsOut = reinterpret_cast<uint8_t*>(&out.Owned[0]);
    if (rle8)
        Rle8To24(h, source, sourceStride, kept, colors, stride24, rowsOut);
    else
        for (uint32_t y = 0; y < kept; ++y)
            RowTo24(h, reinterpret_cast<const uint8_t*>(source.data()) + sourceStride * y, rowsOut + stride24 * y,
                    colors);
    // Bits points into Owned, so changing Owned later means setting Bits again, as CropDib24 does.
    out.Bits = out.Owned;
    return true;
}

void CropDib24(TOruDib24& dib, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int64_t width = dib.Header.Width;
    const int64_t rows = DibRows(dib.Header);
    const int64_t x0 = std::clamp<int64_t>(x, 0, width);
    const int64_t y0 = std::clamp<int64_t>(y, 0, rows);
    // Summed in 64 bits so that x + w cannot overflow, and never below x0. With width 100, x = -10
    // and w = 50 keep columns 0 to 40, the end excluded; a negative w gives an empty range.
    const int64_t x1 = std::clamp<int64_t>(static_cast<int64_t>(x) + w, x0, width);
    const int64_t y1 = std::clamp<int64_t>(static_cast<int64_t>(y) + h, y0, rows);
    // The whole bitmap is wanted, so Bits stays as it is and may go on viewing the caller's bytes.
    if (x1 - x0 == width && y1 - y0 == rows)
        return;
    if (x1 <= x0 || y1 <= y0)
        return;                         // nothing of the bitmap inside: keep it whole

    const uint64_t oldStride = DibStride(dib.Header.Width, 24);
    const int32_t newWidth = static_cast<int32_t>(x1 - x0);
    const int32_t newRows = static_cast<int32_t>(y1 - y0);
    const uint64_t newStride = DibStride(newWidth, 24);
    std::string cropped(static_cast<size_t>(newStride * newRows), '\0');
    for (int64_t r = 0; r < newRows; ++r)
    {
        // Source y counts from the bottom row, which a top-down DIB stores last.
        const int64_t fromBottom = y0 + r;
        // In a top-down bitmap of 10 rows, y = 2 and h = 3 start with fromBottom 2, which is
        // stored row 7 and goes to target row 2, the last of the new bitmap.
        const int64_t stored = DibTopDown(dib.Header) ? rows - 1 - fromBottom : fromBottom;
        const int64_t target = DibTopDown(dib.Header) ? newRows - 1 - r : r;
        std::memcpy(&cropped[static_cast<size_t>(newStride * target)],
                    dib.Bits.data() + oldStride * stored + x0 * 3, static_cast<size_t>(newWidth * 3));
    }
    // Replaced after the last row is copied, because Bits may view the old Owned. Bits must be set
    // again at once.
    dib.Owned = std::move(cropped);
    dib.Bits = dib.Owned;
    dib.Header.Width = newWidth;
    dib.Header.Height = DibTopDown(dib.Header) ? -newRows : newRows;
    dib.Header.SizeImage = static_cast<uint32_t>(dib.Owned.size());
}

// Adds tightly packed rows after what out already holds, without the stride's padding. Bits must
// hold every row the header counts, as DibTo24 arranges.
void AppendRgbRows(const TOruDib24& dib, std::string& out)
{
    const uint32_t rows = DibRows(dib.Header);
    const uint64_t stride = DibStride(dib.Header.Width, 24);
    const size_t rowBytes = static_cast<size_t>(dib.Header.Width) * 3;
    size_t at = out.size();
    out.resize(at + rowBytes * rows);
    // Runs from the last stored row to row 0, which puts the top row of a bottom-up bitmap first.
    // Testing before the decrement lets the unsigned counter stop at 0.
    for (uint32_t r = rows; r-- > 0;)
    {
        const char* s = dib.Bits.data() + stride * r;
        char* d = &out[at];
        for (size_t i = 0; i < rowBytes; i += 3)
        {
            d[i] = s[i + 2];
            d[i + 1] = s[i + 1];
            d[i + 2] = s[i];
        }
        at += rowBytes;
    }
}

// Returns the number of rows appended, which is below the header's count when the data or
// SizeImage is short, so the caller should describe the image by this result.
uint32_t AppendMonoRows(const TOruDibHeader& h, std::string_view bits, bool invert, std::string& out)
{
    const uint64_t stride = DibStride(h.Width, 1);
    uint32_t rows = RowsPresent(bits.size(), stride, DibRows(h));
    if (h.SizeImage != 0)
        rows = std::min(rows, RowsPresent(h.SizeImage, stride, DibRows(h)));
    // Also catches a width that is not positive, whose stride is 0, before the width is converted
    // to an unsigned size below.
    if (rows == 0)
        return 0;
    // Whole bytes without the row padding: width 10 takes 2 bytes of a 4-byte stride. The unused
    // bits of the last byte are copied, or inverted, along with the pixels.
    const size_t rowBytes = (static_cast<size_t>(h.Width) + 7) / 8;
    size_t at = out.size();
    out.resize(at + rowBytes * rows);
    for (uint32_t r = rows; r-- > 0;)
    {
        const char* s = bits.data() + stride * r;
        for (size_t i = 0; i < rowBytes; ++i)
            out[at + i] = invert ? static_cast<char>(~s[i]) : s[i];
        at += rowBytes;
    }
    return rows;
}
