// Content work buffer: page content is appended here, with the content stream's number format.
#include "content/OruWorkBuffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// Room every number writer reserves before it formats in place.
constexpr int32_t kNumberRoom = 20;
// Largest magnitude formatted; the format covers seven integer digits, this only keeps damaged
// input from overflowing the digit arithmetic.
constexpr long double kMaxMagnitude = 1e12L;

char* PutDigits(char* p, uint64_t v)
{
    char tmp[24];
    char* t = tmp + sizeof tmp;
    do
    {
        *--t = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    const size_t n = static_cast<size_t>(tmp + sizeof tmp - t);
    std::memcpy(p, t, n);
    return p + n;
}
}

TOruPDFDeviceWorkBuffer::TOruPDFDeviceWorkBuffer(int32_t initialCapacity)
    : FData(new char[static_cast<size_t>(initialCapacity > 0 ? initialCapacity : 1)]),
      FAllocated(initialCapacity > 0 ? initialCapacity : 1),
      FCapacity(initialCapacity)
{
}

void TOruPDFDeviceWorkBuffer::EnsureSpace(int32_t count)
{
    if (static_cast<int64_t>(count) + FLength < FCapacity)
        return;
    Grow(count);
}

void TOruPDFDeviceWorkBuffer::Grow(int32_t count)
{
    int64_t n = count;
    if (n < FGrowStep)
    {
        n = FGrowStep;
        if (FGrowStep < (std::numeric_limits<int32_t>::max() >> 1))
            FGrowStep *= 2;
    }
    const int64_t capacity = FLength + n;
    if (capacity > std::numeric_limits<int32_t>::max())
        throw std::bad_alloc();
    FCapacity = static_cast<int32_t>(capacity);
    if (FCapacity > FAllocated)
    {
        std::unique_ptr<char[]> block(new char[static_cast<size_t>(FCapacity)]);
        if (FLength > 0)
            std::memcpy(block.get(), FData.get(), static_cast<size_t>(FLength));
        FData = std::move(block);
        FAllocated = FCapacity;
    }
}

void TOruPDFDeviceWorkBuffer::WriteText(std::string_view text)
{
    if (text.empty())
        return;
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() - FLength))
        throw std::bad_alloc();
    const int32_t n = static_cast<int32_t>(text.size());
    EnsureSpace(n);
    std::memcpy(FData.get() + FLength, text.data(), text.size());
    FLength += n;
}

// Formats a real straight into the buffer: at most 7 significant digits and 3 decimals, rounded
// half away from zero on the decimal value, always 3 decimals, no sign on a zero result.
void TOruPDFDeviceWorkBuffer::PutFloat(double value)
{
    char* p = FData.get() + FLength;
    long double v = value;
    if (!std::isfinite(v))
        v = 0;
    const bool negative = v < 0;
    long double mag = std::fabs(v);
    if (mag > kMaxMagnitude)
        mag = kMaxMagnitude;
    // Integer digits decide how many decimals the 7 significant digits leave.
    int intDigits = 1;
    for (long double limit = 10; mag >= limit && intDigits < 16; limit *= 10)
        ++intDigits;
    int decimals = 7 - intDigits;
    if (decimals > 3)
        decimals = 3;
    if (decimals < 0)
        decimals = 0;
    long double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // A double times at most 1000 is exact in the 64-bit mantissa, so the tie test is exact.
    const long double scaled = mag * scale;
    long double whole = std::floor(scaled);
    if (scaled - whole >= 0.5L)
        whole += 1;
    uint64_t units = static_cast<uint64_t>(whole);
    for (int i = decimals; i < 3; ++i)
        units *= 10;
    if (negative && units != 0)
        *p++ = '-';
    p = PutDigits(p, units / 1000);
    *p++ = '.';
    const uint32_t frac = static_cast<uint32_t>(units % 1000);
    *p++ = static_cast<char>('0' + frac / 100);
    *p++ = static_cast<char>('0' + frac / 10 % 10);
    *p++ = static_cast<char>('0' + frac % 10);
    FLength = static_cast<int32_t>(p - FData.get());
}

void TOruPDFDeviceWorkBuffer::WriteFloat(double value)
{
    EnsureSpace(kNumberRoom);
    PutFloat(value);
    FData[static_cast<size_t>(FLength++)] = ' ';
}

void TOruPDFDeviceWorkBuffer::WriteScaledFloat(double value)
{
    if (FCoordDivisor != 0 && FCoordDivisor != 1)
        value /= FCoordDivisor;
    WriteFloat(value);
}

void TOruPDFDeviceWorkBuffer::WriteCoord(int32_t value)
{
    if (FCoordDivisor != 0 && FCoordDivisor != 1)
        WriteFloat(static_cast<double>(value) / FCoordDivisor);
    else
        WriteInt(value, true);
}

void TOruPDFDeviceWorkBuffer::WriteInt(int32_t value, bool addSpace)
{
    EnsureSpace(kNumberRoom);
    char* p = FData.get() + FLength;
    uint64_t v;
    if (value < 0)
    {
        *p++ = '-';
        v = 0ULL - static_cast<uint64_t>(static_cast<int64_t>(value));
    }
    else
        v = static_cast<uint64_t>(value);
    p = PutDigits(p, v);
    if (addSpace)
        *p++ = ' ';
    FLength = static_cast<int32_t>(p - FData.get());
}

void TOruPDFDeviceWorkBuffer::WriteFloats(const double* values, int32_t highIndex)
{
    if (highIndex < 0)
        return;
    EnsureSpace(kNumberRoom * (highIndex + 1));
    for (int32_t i = 0; i <= highIndex; ++i)
    {
        if (i > 0)
            FData[static_cast<size_t>(FLength++)] = ' ';
        if (values[i] == 0.0)
            FData[static_cast<size_t>(FLength++)] = '0';
        else if (values[i] == 1.0)
            FData[static_cast<size_t>(FLength++)] = '1';
        else
            PutFloat(values[i]);
    }
}

void TOruPDFDeviceWorkBuffer::WriteColor(uint32_t color, std::string_view op)
{
    if (color == 0 && op == "rg ")
    {
        WriteText(" 0 g ");
        return;
    }
    if (color == 0 && op == "RG ")
    {
        WriteText(" 0 G ");
        return;
    }
    const uint32_t rgb = OruColorToRGB(color);
    const double components[3] = {static_cast<double>(rgb & 0xFF) / 255.0,
                                  static_cast<double>((rgb >> 8) & 0xFF) / 255.0,
                                  static_cast<double>((rgb >> 16) & 0xFF) / 255.0};
    WriteFloats(components, 2);
    WriteText(" ");
    WriteText(op);
}

void TOruPDFDeviceWorkBuffer::WriteEscapedText(std::string_view text)
{
    if (text.empty())
        return;
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2 - FLength))
        throw std::bad_alloc();
    EnsureSpace(static_cast<int32_t>(text.size() * 2));
    char* p = FData.get() + FLength;
    for (const char ch : text)
    {
        switch (ch)
        {
        case 8: *p++ = '\\'; *p++ = 'b'; break;
        case 9: *p++ = '\\'; *p++ = 't'; break;
        case 10: *p++ = '\\'; *p++ = 'n'; break;
        case 13: *p++ = '\\'; *p++ = 'r'; break;
        case '(': case ')': case '\\': *p++ = '\\'; *p++ = ch; break;
        default: *p++ = ch; break;
        }
    }
    FLength = static_cast<int32_t>(p - FData.get());
}

void TOruPDFDeviceWorkBuffer::FlushTo(std::string& stream) const
{
    if (FLength > 0)
        stream.append(FData.get(), static_cast<size_t>(FLength));
}

void TOruPDFDeviceWorkBuffer::Clear()
{
    FLength = 0;
    FCapacity = 256;
    FGrowStep = 256;
}

void SwapUnicodeBytes(uint8_t* data, size_t byteCount)
{
    if (!data)
        return;
    for (size_t i = 0; i + 1 < byteCount; i += 2)
    {
        const uint8_t t = data[i];
        data[i] = data[i + 1];
        data[i + 1] = t;
    }
}

int32_t CodePageOfCharset(int32_t charset)
{
    switch (charset)
    {
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 238: return 1250;
    default: return 1252;
    }
}

long double ArcTan2(long double y, long double x)
{
    return std::atan2(y, x);
}

uint32_t OruColorToRGB(uint32_t color)
{
    if ((color & 0xFF000000u) != 0xFF000000u)
        return color;
    // Default Windows system colours (COLOR_SCROLLBAR .. COLOR_MENUBAR), as the stock theme has them.
    static const uint32_t kSystemColors[31] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};
    const uint32_t index = color & 0xFF;
    return index < 31 ? kSystemColors[index] : 0;
}
