// The page thumbnail: a small raster that drawing paints rectangles into.
#pragma once

#include <cstdint>

#include "images/OruHostBitmaps.h"

class TOruThumbnail
{
public:
    // A white raster for a page of the given size in points: 66 pixels wide (66 high
    // for a landscape page) and as tall (wide) as the page's proportions give.
    void Prepare(int32_t pageWidth, int32_t pageHeight, bool landscape);
    bool Exists() const { return FWidth > 0; }

    // Integer property 11: the raster is read at 1 bit per pixel instead of 24.
    void SetMonochrome(bool mono) { FMonochrome = mono; }

    // Paints a rectangle given in page points (y from the top of the page).
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, TOruRgb color);
    void FillWhite();

    // The raster as a bitmap, at the depth property 11 chose.
    const TOruBitmapObject& Bitmap();

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }

private:
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FPageWidth = 0;
    int32_t FPageHeight = 0;
    bool FMonochrome = false;
    TOruBitmapObject FBitmap;           // 24 bits, bottom-up
    TOruBitmapObject FMono;             // 1-bit copy, made on demand
};
