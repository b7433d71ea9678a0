// The composite parts of Windows-metafile records: regions and bitmaps.
#include "platform/OruWmfParts.h"

#include "images/OruDib.h"

bool ReadWmfRegion(TOruByteReader& r, TOruWmfRegion& region)
{
    if (!r.Has(22))
        return false;
    r.Skip(2 + 2 + 4 + 2);              // next in chain, object type, object count, region size
    const uint16_t scans = r.U16LE();
    r.Skip(2);                          // the largest scan
    region.Bound.Left = r.I16LE();
    region.Bound.Top = r.I16LE();
    region.Bound.Right = r.I16LE();
    region.Bound.Bottom = r.I16LE();
    region.Rects.clear();
    for (uint16_t i = 0; i < scans; ++i)
    {
        if (!r.Has(6))
            return false;
        const uint16_t count = r.U16LE();   // left and right values, two per rectangle
        const int16_t top = r.I16LE();
        const int16_t bottom = r.I16LE();
        if (!r.Has(static_cast<size_t>(count) * 2 + 2))
            return false;
        for (uint16_t k = 0; k < count / 2u; ++k)
        {
            TOruRect rc;
            rc.Left = r.I16LE();
            rc.Right = r.I16LE();
            rc.Top = top;
            rc.Bottom = bottom;
            region.Rects.push_back(rc);
        }
        r.Skip((count % 2u) * 2 + 2);   // an unpaired value, the count again
    }
    return true;
}

bool ReadWmfDib(TOruByteReader& r, uint32_t usage, TOruWmfDib& dib)
{
    TOruDibHeader h;
    if (!ReadDibHeader(r, h) || h.Size > r.Remaining())
        return false;
    const uint64_t masks = h.Compression == kBiBitfields && h.Size == kDibHeaderSize ? 12 : 0;
    const uint64_t table = static_cast<uint64_t>(DibColorCount(h)) * (usage == 1 ? 2 : 4);
    const uint64_t infoSize = h.Size + masks + table;
    if (infoSize > r.Remaining())
        return false;
    dib.Info.assign(r.Bytes(static_cast<size_t>(infoSize)));
    dib.Bits.assign(r.Bytes(r.Remaining()));
    dib.Width = h.Width;
    dib.Height = h.Height;
    return true;
}

namespace
{
// Bitmap16 fields after its type: width, height, bytes per row, planes, bits per pixel.
bool Bitmap16Rows(TOruByteReader& r, uint32_t headerSkip, TOruWmfDib& dib)
{
    if (!r.Has(10))
        return false;
    r.Skip(2);                          // type
    const int16_t width = r.I16LE();
    const int16_t height = r.I16LE();
    const uint16_t rowBytes = r.U16LE();
    const uint8_t planes = r.U8();
    const uint8_t bits = r.U8();
    if (!r.Has(headerSkip))
        return false;
    r.Skip(headerSkip);
    const uint32_t depth = static_cast<uint32_t>(planes) * bits;
    if (width <= 0 || height <= 0 || planes != 1 ||
        !(depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32))
        return false;
    const uint64_t used = (static_cast<uint64_t>(width) * depth + 7) / 8;
    if (rowBytes < used || !r.HasArray(static_cast<uint64_t>(height), rowBytes))
        return false;
    TOruDibHeader h;
    h.Width = width;
    h.Height = height;
    h.BitCount = static_cast<uint16_t>(depth);
    const TOruColorTable colors = DefaultColorTable(depth);
    h.ClrUsed = static_cast<uint32_t>(colors.size());
    dib.Info = DibHeaderBytes(h);
    for (const TOruRgb& c : colors)
        dib.Info += std::string{static_cast<char>(c.B), static_cast<char>(c.G), static_cast<char>(c.R), '\0'};
    // Rows are stored top first on a 2-byte boundary; the DIB keeps them bottom first on 4.
    const uint64_t stride = DibStride(width, depth);
    dib.Bits.assign(static_cast<size_t>(stride * static_cast<uint64_t>(height)), '\0');
    const uint8_t* rows = r.Current();
    for (int32_t y = 0; y < height; ++y)
        dib.Bits.replace(static_cast<size_t>(stride * static_cast<uint64_t>(height - 1 - y)), static_cast<size_t>(used),
                         reinterpret_cast<const char*>(rows + static_cast<size_t>(y) * rowBytes),
                         static_cast<size_t>(used));
    r.Skip(static_cast<size_t>(height) * rowBytes);
    dib.Width = width;
    dib.Height = height;
    return true;
}
}

bool ReadWmfBitmap16(TOruByteReader& r, TOruWmfDib& dib)
{
    return Bitmap16Rows(r, 0, dib);
}

bool ReadWmfPatternBitmap(TOruByteReader& r, TOruWmfDib& dib)
{
    // The bitmap's bits pointer (4 bytes) and 18 reserved bytes come before the bits.
    return Bitmap16Rows(r, 4 + 18, dib);
}
