// The page thumbnail raster.
#include "images/OruThumbnail.h"

#include <algorithm>
#include <cstring>

#include "common/OruNumbers.h"

namespace
{
// Keeps a small 24-bit picture of a page. Prepare sizes and whitens the raster, FillRect scales
// page rectangles into it, and Bitmap hands out that raster or a 1-bit copy. Before Prepare the
// width is 0 and FillRect paints nothing.
constexpr int32_t kThumbSide = 66;
}

void TOruThumbnail::Prepare(int32_t pageWidth, int32_t pageHeight, bool landscape)
{
    FPageWidth = pageWidth;
    FPageHeight = pageHeight;
    // Preparing goes back to 24 bits, so SetMonochrome has to come after it.
    FMonochrome = false;
    // A page of 612 by 792 gives 66 * 792 / 612 = 85.4, so 85.
    const int32_t other = pageWidth > 0 ? RoundEven(66.0 * pageHeight / pageWidth) : kThumbSide;
    // A page too narrow or too wide for a sensible thumbnail keeps a bounded raster.
    const int32_t side = std::clamp(other, 1, 16 * kThumbSide);
    FWidth = landscape ? side : kThumbSide;
    FHeight = landscape ? kThumbSide : side;
    FBitmap.Header = TOruDibHeader();
    FBitmap.Header.Width = FWidth;
    FBitmap.Header.Height = FHeight;
    FBitmap.Header.BitCount = 24;
    FBitmap.Header.SizeImage = static_cast<uint32_t>(DibStride(FWidth, 24) * FHeight);
    FBitmap.Bits.assign(FBitmap.Header.SizeImage, '\xFF');
}

void TOruThumbnail::FillWhite()
{
    std::fill(FBitmap.Bits.begin(), FBitmap.Bits.end(), '\xFF');
}

void TOruThumbnail::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, TOruRgb color)
{
    if (!Exists() || FPageWidth <= 0 || FPageHeight <= 0)
        return;
    const double sx = static_cast<double>(FWidth) / FPageWidth;
    const double sy = static_cast<double>(FHeight) / FPageHeight;
    // A negative size extends left or up: x = 100 with w = -20 covers 80 to 100.
    const double left = std::min<double>(x, static_cast<double>(x) + w);
    const double top = std::min<double>(y, static_cast<double>(y) + h);
    const int32_t x0 = std::clamp(RoundEven(left * sx), 0, FWidth);
    // Edges are rounded rather than the width, so touching rectangles stay joined; a thin one
    // whose edges round alike paints nothing.
    const int32_t x1 = std::clamp(RoundEven((left + std::abs(static_cast<double>(w))) * sx), x0, FWidth);
    const int32_t y0 = std::clamp(RoundEven(top * sy), 0, FHeight);
    const int32_t y1 = std::clamp(RoundEven((top + std::abs(static_cast<double>(h))) * sy), y0, FHeight);
    const uint64_t stride = DibStride(FWidth, 24);
    for (int32_t row = y0; row < y1; ++row)
    {
        // Rows are stored bottom-up: in a raster 85 high, row 0 is stored row 84.
        char* p = &FBitmap.Bits[static_cast<size_t>(stride * (FHeight - 1 - row)) + 3 * static_cast<size_t>(x0)];
        for (int32_t col = x0; col < x1; ++col, p += 3)
        {
            p[0] = static_cast<char>(color.B);
            p[1] = static_cast<char>(color.G);
            p[2] = static_cast<char>(color.R);
        }
    }
}

const TOruBitmapObject& TOruThumbnail::Bitmap()
{
    if (!FMonochrome)
        return FBitmap;
    TOruBitmapRows rows;
    // The copy is made anew on each call, so it shows what was painted since the last one.
    OruBitmapRows(FBitmap, 1, nullptr, rows);
    FMono.Header = rows.Header;
    FMono.Colors = rows.Colors;
    FMono.Bits.assign(rows.Rows);
    return FMono;
}
