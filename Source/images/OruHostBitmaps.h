// Bitmaps the library holds for hosts, and the questions the image code asks about them
// (the header, and pixel rows at 1 or 24 bits).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "images/OruDib.h"
#include "platform/OruHandles.h"

/// Largest pixel data the library copies for one bitmap (1 GiB).
constexpr uint64_t kOruMaxBitmapBytes = uint64_t(1) << 30;

/// A device-independent bitmap: header, own colour table (may be empty) and bits.
class TOruBitmapObject : public TOruHandleObject
{
public:
    TOruDibHeader Header;
    TOruColorTable Colors;
    std::string Bits;
};

/// Pixel rows as the image code reads them: bottom-up, each padded to 4 bytes.
struct TOruBitmapRows
{
    TOruDibHeader Header;               ///< BitCount 1 or 24, positive height
    TOruColorTable Colors;              ///< black and white for 1 bit, empty for 24
    std::string Owned;
    std::string_view Rows;              ///< Owned, or the bitmap's own bits when they fit as they are
};

/// Bytes of a BITMAPINFO: the header and the colour table it declares; 0 when unusable.
uint64_t OruDibInfoSize(const TOruDibHeader& header);
/// Bytes of pixel data a header describes (biSizeImage for RLE8); 0 when unusable or
/// above kOruMaxBitmapBytes.
uint64_t OruDibBitsSize(const TOruDibHeader& header);

/// A copy of a BITMAPINFO and its bits; null when the header is not a bitmap the
/// engine can draw. `info` holds the header and colour table, `bits` the pixels.
std::unique_ptr<TOruBitmapObject> OruMakeBitmap(std::string_view info, std::string_view bits);
/// A .bmp file; null when it cannot be read or is not a usable bitmap.
std::unique_ptr<TOruBitmapObject> OruLoadBitmapFile(const std::string& fileName);
/// The bitmap behind a handle the table issued, or null.
const TOruBitmapObject* OruFindBitmap(uint32_t handle);

/// The header of a bitmap (what GetObjectA gives): planes 1, biClrImportant at most
/// biClrUsed, the image size filled in from rows padded to 4 bytes when not given.
TOruDibHeader OruBitmapHeader(const TOruBitmapObject& bitmap);
/// The rows at 1 bit (colours matched to the nearer of black and white) or 24 bits.
/// A palette, when given, stands in for a missing colour table (the selected palette).
/// False when the bitmap gives no rows.
bool OruBitmapRows(const TOruBitmapObject& bitmap, uint32_t bitCount, const TOruColorTable* palette,
                   TOruBitmapRows& out);
