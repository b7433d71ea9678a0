// The composite parts of Windows-metafile records: regions and bitmaps, read with bounds checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/OruByteReader.h"
#include "emf/OruDCStack.h"

/// A region object: its bounding box and rectangles, in logical units.
struct TOruWmfRegion
{
    TOruRect Bound;
    std::vector<TOruRect> Rects;
};

/// A device-independent bitmap as an enhanced metafile carries it: the BITMAPINFO
/// (header, masks, colour table) and the bits.
struct TOruWmfDib
{
    std::string Info;
    std::string Bits;
    int32_t Width = 0, Height = 0;      ///< Height negative for rows stored top first
};

/// The region of a CREATEREGION record; false when its scans do not fit the record.
bool ReadWmfRegion(TOruByteReader& r, TOruWmfRegion& region);

/// A DIB that fills the rest of a record; usage 1 means a colour table of 16-bit palette indices.
/// False for a header the engine cannot draw or a table that does not fit.
bool ReadWmfDib(TOruByteReader& r, uint32_t usage, TOruWmfDib& dib);

/// An old device-dependent bitmap (Bitmap16) made into a bottom-up DIB: 1 bit is black on
/// white, 4 and 8 bits take the standard colours, 24 and 32 bits are kept.
bool ReadWmfBitmap16(TOruByteReader& r, TOruWmfDib& dib);

/// The bitmap of a CREATEPATTERNBRUSH record: a Bitmap16 header, 18 reserved bytes, the bits.
bool ReadWmfPatternBitmap(TOruByteReader& r, TOruWmfDib& dib);
