// Bitmaps held for hosts: copies of DIBs, .bmp files, and their rows at 1 or 24 bits.
#include "images/OruHostBitmaps.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/OruByteReader.h"

namespace
{
// Both MakeBitmap and OruDibBitsSize pass through this check, so a bitmap built here has a
// positive width, a nonzero height and a known pair of depth and compression. The row code relies
// on that when it divides by the stride.
bool UsableHeader(const TOruDibHeader& h)
{
    if (h.Size < kDibHeaderSize || h.Width <= 0 || h.Height == 0 || h.Planes != 1)
        return false;
    switch (h.BitCount)
    {
    case 1:
    case 4:
    case 24:
        return h.Compression == kBiRgb;
    case 8:
        // RLE8 length cannot be worked out from width and height, so SizeImage must be given, and
        // the rows must be bottom-up.
        return h.Compression == kBiRgb || (h.Compression == kBiRle8 && h.Height > 0 && h.SizeImage != 0);
    case 16:
    case 32:
        return h.Compression == kBiRgb || h.Compression == kBiBitfields;
    default:
        return false;
    }
}

// Bytes between the header and the colour table: the three masks of a 40-byte bitfields header.
uint64_t MaskBytes(const TOruDibHeader& h)
{
    // A longer header has the masks inside its own Size, so nothing lies in between. A 40-byte
    // bitfields header puts the colour table at byte 52.
    return h.Compression == kBiBitfields && h.Size == kDibHeaderSize ? 12 : 0;
}

std::unique_ptr<TOruBitmapObject> MakeBitmap(TOruByteReader info, std::string_view bits)
{
    TOruDibHeader h;
    if (!ReadDibHeader(info, h) || !UsableHeader(h))
        return nullptr;
    // Zero also stands for pixel data above kOruMaxBitmapBytes, so such a bitmap is refused before
    // anything is copied.
    const uint64_t need = OruDibBitsSize(h);
    if (need == 0 || bits.empty())
        return nullptr;
    auto bitmap = std::make_unique<TOruBitmapObject>();
    bitmap->Header = h;
    // Size comes from the data and may reach past the end of info. The table then stays empty, and
    // OruBitmapRows takes the palette or the default colours. The sum is made in 64 bits, so a
    // huge Size cannot wrap.
    if (h.Size + MaskBytes(h) <= info.Size())
        bitmap->Colors = ReadDibColorTable(info.From(static_cast<size_t>(h.Size + MaskBytes(h))), h);
    // Short data keep what they hold; the row conversions drop what is missing.
    bitmap->Bits.assign(bits.substr(0, static_cast<size_t>(std::min<uint64_t>(need, bits.size()))));
    return bitmap;
}

// The nearer of black and white, as a two-colour device matches colours.
bool IsWhite(const TOruRgb& c)
{
    // The sum runs to 765 and 383 is the first value above half. Gray 127 gives 381 and is black,
    // gray 128 gives 384 and is white.
    return static_cast<uint32_t>(c.R) + c.G + c.B >= 383;
}

// A 1-bit bitmap read at 1 bit: each index maps to black or white, rows turned bottom-up.
bool MonoFromMono(const TOruDibHeader& h, std::string_view bits, const TOruColorTable& colors, TOruBitmapRows& out)
{
    const uint64_t stride = DibStride(h.Width, 1);
    // Only complete rows count. The stride is not zero because UsableHeader refused widths below
    // 1.
    uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(DibRows(h), bits.size() / stride));
    if (rows == 0)
        return false;
    const bool white0 = IsWhite(colors.empty() ? TOruRgb() : colors[0]);
    // A table of one entry gives both indices the same colour.
    const bool white1 = colors.size() > 1 ? IsWhite(colors[1]) : white0;
    out.Header = h;
    out.Header.Height = static_cast<int32_t>(rows);
    out.Header.ClrUsed = 2;
    out.Header.ClrImportant = 0;
    out.Header.SizeImage = static_cast<uint32_t>(stride * rows);
    out.Colors = DefaultColorTable(1);
    out.Owned.resize(static_cast<size_t>(stride * rows));
    for (uint32_t y = 0; y < rows; ++y)
    {
        // The flip uses the rows held, not the rows declared: with 3 rows top-down, output row 0
        // reads stored row 2.
        const uint32_t stored = DibTopDown(h) ? rows - 1 - y : y;
        const char* s = bits.data() + stride * stored;
        char* d = &out.Owned[static_cast<size_t>(stride * y)];
        for (uint64_t i = 0; i < stride; ++i)
        {
            const uint8_t b = static_cast<uint8_t>(s[i]);
            // Eight pixels are mapped at once. Set bits survive when index 1 is white, clear bits
            // become set when index 0 is white: 0xA0 with only index 0 white gives 0x5F, and with
            // both white 0xFF.
            d[i] = static_cast<char>((white1 ? b : 0) | (white0 ? static_cast<uint8_t>(~b) : 0));
        }
    }
    // Rows points into this object's own Owned, so it is set after the last resize, and a copy of
    // the struct would still view the original's string.
    out.Rows = out.Owned;
    return true;
}
}

uint64_t OruDibInfoSize(const TOruDibHeader& h)
{
    if (h.Size < kDibHeaderSize || h.Size > 1024)
        return 0;
    // An 8-bit header of 40 bytes with ClrUsed 0 gives 40 + 0 + 4 * 256 = 1064. The cap of 256
    // keeps a wild ClrUsed from inflating the size.
    return h.Size + MaskBytes(h) + 4 * static_cast<uint64_t>(std::min<uint32_t>(DibColorCount(h), 256));
}

uint64_t OruDibBitsSize(const TOruDibHeader& h)
{
    if (!UsableHeader(h))
        return 0;
    // The largest product, 2^31 - 1 pixels of 32 bits by 2^31 rows, is 2^64 - 2^33, so it still
    // fits 64 bits when it is compared with the limit.
    const uint64_t size = h.Compression == kBiRle8 ? h.SizeImage : DibStride(h.Width, h.BitCount) * DibRows(h);
    return size <= kOruMaxBitmapBytes ? size : 0;
}

std::unique_ptr<TOruBitmapObject> OruMakeBitmap(std::string_view info, std::string_view bits)
{
    return MakeBitmap(TOruByteReader(info), bits);
}

std::unique_ptr<TOruBitmapObject> OruLoadBitmapFile(const std::string& fileName)
{
    // Opening at the end lets tellg give the length, hence the seek back to 0 before reading.
    std::ifstream in(fileName, std::ios::binary | std::ios::ate);
    if (!in)
        return nullptr;
    const std::streamoff length = in.tellg();
    // 54 is the 14-byte file header plus the smallest info header. The 4096 extra bytes leave room
    // for headers and colour table beside pixel data of the full size.
    if (length < 54 || static_cast<uint64_t>(length) > kOruMaxBitmapBytes + 4096)
        return nullptr;
    std::string file(static_cast<size_t>(length), '\0');
    in.seekg(0);
    if (!in.read(&file[0], length))
        return nullptr;

    TOruByteReader r(file);
    if (r.U8() != 'B' || r.U8() != 'M')
        return nullptr;
    r.Skip(8);                          // file size and two reserved words
    const uint32_t offBits = r.U32LE();
    // The pixels must start after both headers and before the end of the file, so the window and
    // the substr below stay inside it and the bits are not empty.
    if (offBits < 14 + kDibHeaderSize || offBits >= file.size())
        return nullptr;
    // The info part is what lies between the file header and the pixels: an offset of 1078 gives
    // 1064 bytes, a header with 256 colours.
    const TOruByteReader info = r.Window(14, offBits - 14);
    return MakeBitmap(info, std::string_view(file).substr(offBits));
}

const TOruBitmapObject* OruFindBitmap(uint32_t handle)
{
    // The cast gives null for an object of another class as well as for a null result, so callers
    // have one case to test.
    return dynamic_cast<const TOruBitmapObject*>(TOruHandles::Instance().Find(handle, hkBitmap));
}

TOruDibHeader OruBitmapHeader(const TOruBitmapObject& bitmap)
{
    TOruDibHeader h = bitmap.Header;
    // TOruDibHeader keeps only the fields of the 40-byte header, so a longer source header is
    // reported as 40. The bitmap itself is not changed.
    h.Size = kDibHeaderSize;
    h.Planes = 1;
    h.ClrImportant = std::min(h.ClrImportant, h.ClrUsed);
    if (h.SizeImage == 0)
        h.SizeImage = static_cast<uint32_t>(std::min<uint64_t>(DibStride(h.Width, h.BitCount) * DibRows(h), UINT32_MAX));
    return h;
}

bool OruBitmapRows(const TOruBitmapObject& bitmap, uint32_t bitCount, const TOruColorTable* palette,
                   TOruBitmapRows& out)
{
    // Clearing first means a false return leaves no rows from an earlier call.
    out = TOruBitmapRows();
    const TOruDibHeader& h = bitmap.Header;
    TOruColorTable colors = bitmap.Colors;
    if (colors.empty())
        colors = palette && !palette->empty() ? *palette : DefaultColorTable(h.BitCount);

    // One bit to one bit skips the 24-bit copy, which would take about 24 times the space.
    if (bitCount == 1 && h.BitCount == 1)
        return MonoFromMono(h, bitmap.Bits, colors, out);

    TOruDib24 dib;
    if (!DibTo24(h, bitmap.Bits, colors, dib))
        return false;
    // The row count comes from the converted header, which leaves out dropped rows, and not from
    // the bitmap's header.
    const uint32_t rows = DibRows(dib.Header);
    const uint64_t stride24 = DibStride(dib.Header.Width, 24);
    out.Header = dib.Header;
    out.Header.Height = static_cast<int32_t>(rows);

    if (bitCount == 24)
    {
        out.Header.BitCount = 24;
        if (!DibTopDown(dib.Header))
        {
            // This view is valid only while the bitmap lives and its Bits stay unchanged.
            if (dib.Owned.empty())
                out.Rows = dib.Bits;    // the bitmap's own 24-bit rows, no copy
            else
            {
                // Rows must be taken from out.Owned after the move, since dib and its string end
                // with this call.
                out.Owned = std::move(dib.Owned);
                out.Rows = out.Owned;
            }
            return true;
        }
        out.Owned.resize(static_cast<size_t>(stride24 * rows));
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(&out.Owned[static_cast<size_t>(stride24 * y)], dib.Bits.data() + stride24 * (rows - 1 - y),
                        static_cast<size_t>(stride24));
        out.Rows = out.Owned;
        return true;
    }

    // One bit: each pixel becomes the nearer of black (0) and white (1).
    const uint64_t stride1 = DibStride(dib.Header.Width, 1);
    out.Header.BitCount = 1;
    out.Header.ClrUsed = 2;
    out.Header.ClrImportant = 0;
    out.Header.SizeImage = static_cast<uint32_t>(stride1 * rows);
    out.Colors = DefaultColorTable(1);
    // The loop below only sets bits for white pixels, so black pixels and the padding depend on
    // this zero fill.
    out.Owned.assign(static_cast<size_t>(stride1 * rows), '\0');
    for (uint32_t y = 0; y < rows; ++y)
    {
        const uint32_t stored = DibTopDown(dib.Header) ? rows - 1 - y : y;
        const uint8_t* s = reinterpret_cast<const uint8_t*>(dib.Bits.data()) + stride24 * stored;
        uint8_t* d = reinterpret_cast<uint8_t*>(&out.Owned[static_cast<size_t>(stride1 * y)]);
        // Pixels are stored blue first, so s[2] is red. The leftmost pixel is the highest bit: x =
        // 10 sets 0x20 in byte 1.
        for (int32_t x = 0; x < dib.Header.Width; ++x, s += 3)
            if (IsWhite({s[2], s[1], s[0]}))
                d[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    out.Rows = out.Owned;
    return true;
}
