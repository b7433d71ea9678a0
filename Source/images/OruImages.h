// Image and form XObjects: what the document device's image operations take.
#pragma once

#include <cstdint>

#include "common/OruByteReader.h"

// A device-independent bitmap to draw: where it goes and its bytes, each bounded.
struct TOruDibDraw
{
    bool UseColorTable = false;         // the bitmap's own colour table rather than the palette
    int32_t SrcX = 0, SrcY = 0, SrcWidth = 0, SrcHeight = 0;
    float X = 0, Y = 0, Width = 0, Height = 0;   // page units, y from the top
    bool Crop = false;
    TOruByteReader Bits;
    TOruByteReader Header;              // BITMAPINFOHEADER and what follows it
    TOruByteReader ColorTable;          // the bytes after the 40-byte header
    uint32_t Rop = 0;
};

// Raster operations that blit a bitmap onto what is there (the transparent-bitmap flag).
constexpr uint32_t kRopSrcAnd = 0x008800C6;
constexpr uint32_t kRopMergePaint = 0x00BB0226;
constexpr uint32_t kRopSrcPaint = 0x00EE0086;

// Content number: fixed point with 3 decimals, at most 7 significant digits, no
// negative zero, followed by one blank.
std::string ContentFloat(double value);
// A matrix number of a form: "0", "1", a whole number as an integer, else as ContentFloat
// without the blank.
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
