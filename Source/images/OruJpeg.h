// Baseline JPEG compression of 24-bit DIB rows, and the quality the JPEG setting selects.
#pragma once

#include <cstdint>
#include <string>

struct TOruDib24;

// Integer property 12: 0 switches JPEG off; 1 to 5 select the qualities 10, 25, 50, 75
// and 100; a negative value -n selects quality n; other values switch it on and keep
// the quality.
void ApplyJpegSetting(int32_t setting, bool& on, int32_t& quality);

// Compresses the DIB from its top row down as a red, green, blue image and appends the
// JPEG stream to out. Quality is clamped to 1..100. On a compressor failure whatever
// was produced stays in out and the result is false.
bool AppendJpegFromDib(const TOruDib24& dib, int32_t quality, std::string& out);

// True when the bytes start like a JPEG stream (start-of-image marker).
bool LooksLikeJpeg(const void* data, size_t size);
