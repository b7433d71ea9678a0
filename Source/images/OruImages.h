// Image and form XObjects: what the document device's image operations take.
#pragma once

#include <cstdint>

#include <string>

#include "emf/OruGenDC.h"                // TOruBitmapDraw: what DrawBitmap is handed

// Raster operations that blit a bitmap onto what is there (the transparent-bitmap flag).
constexpr uint32_t kRopSrcAnd = 0x008800C6;
constexpr uint32_t kRopMergePaint = 0x00BB0226;
constexpr uint32_t kRopSrcPaint = 0x00EE0086;
constexpr uint32_t kRopSrcInvert = 0x00660046;
constexpr uint32_t kRopNotSrcCopy = 0x00330008;

// A matrix number of a form: "0", "1", a whole number as an integer, else in the content
// number format without the blank.
std::string FormMatrixNumber(double value);

// What the image action hands over, taken from the host's action record: the rectangle
// (points, unconverted), then the sources tried in order: an image number, a bitmap
// handle, a BITMAPINFO with its bits, ready-made data.
struct TOruImageRequest
{
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t Number = 0;
    uint32_t BitmapHandle = 0;
    const void* BitmapInfo = nullptr;
    const void* Bits = nullptr;
    const void* Data = nullptr;
    int32_t DataLength = 0, DataKind = 0, DataWidth = 0, DataHeight = 0;
};
