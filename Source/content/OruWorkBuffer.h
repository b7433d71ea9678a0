// Content work buffer: page content is appended here, with the content stream's number format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/OruPdfText.h"   // string escaping for document objects lives with the object writers

// Append-only byte buffer holding one page's (or form's) content until it is flushed.
class TOruPDFDeviceWorkBuffer
{
public:
    explicit TOruPDFDeviceWorkBuffer(int32_t initialCapacity);

    void EnsureSpace(int32_t count);

    void WriteText(std::string_view text);
    // Fixed point with 3 decimals and at most 7 significant digits, then one blank.
    void WriteFloat(double value);
    // The number WriteFloat writes for a value, for code that carries the written rounding on.
    static double WrittenValue(double value);
    void WriteScaledFloat(double value);
    // Integers are 64 bits wide so that differences of extreme 32-bit coordinates are
    // written as they are, never wrapped.
    void WriteCoord(int64_t value);
    void WriteInt(int64_t value, bool addSpace);
    // highIndex + 1 values separated by blanks, nothing after the last; exact 0 and 1 are single digits.
    void WriteFloats(const double* values, int32_t highIndex);
    void WriteColor(uint32_t color, std::string_view op);
    // The seven two-character escapes of literal strings; no parentheses.
    void WriteEscapedText(std::string_view text);
    // The text as a literal string: escaped, in parentheses.
    void WriteLiteralString(std::string_view text);

    void FlushTo(std::string& stream) const;
    void Clear();
    // Drops what was written after the first length bytes.
    void Truncate(int32_t length) { if (length >= 0 && length < FLength) FLength = length; }

    std::string_view View() const { return std::string_view(FData.get(), static_cast<size_t>(FLength)); }
    int32_t Length() const { return FLength; }
    int32_t Capacity() const { return FCapacity; }
    int32_t GrowStep() const { return FGrowStep; }

    int32_t FCoordDivisor = 0;          // coordinates are divided by this unless it is 0 or 1

private:
    void Grow(int32_t count);
    void PutFloat(double value);

    std::unique_ptr<char[]> FData;
    int32_t FAllocated = 0;             // size of the heap block, at least FCapacity
    int32_t FCapacity = 0;
    int32_t FLength = 0;
    int32_t FGrowStep = 256;
};

// Swaps each pair of bytes in place (UTF-16 between byte orders).
void SwapUnicodeBytes(uint8_t* data, size_t byteCount);
// Windows code page used for text of a font with this character set.
int32_t CodePageOfCharset(int32_t charset);
// Angle of the vector (x, y), -pi to pi.
long double ArcTan2(long double y, long double x);
// RGB value of a colour reference; system colour constants (high byte 0xFF) give their default colour.
uint32_t OruColorToRGB(uint32_t color);
// Darker than mid grey: what a raster operation's mask takes for black.
bool OruIsDark(uint8_t red, uint8_t green, uint8_t blue);
bool OruIsDarkColor(uint32_t color);
