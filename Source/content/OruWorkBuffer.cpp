// Content work buffer: page content is appended here, with the content stream's number format.
#include "content/OruWorkBuffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace
{
// Room every number writer reserves before it formats in place.
constexpr int32_t kNumberRoom = 24;
// Largest magnitude formatted; the format covers seven integer digits, this only keeps damaged
// input from overflowing the digit arithmetic.
constexpr double kMaxMagnitude = 1e12;

// "00" to "99", so the digits go out two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v in decimal at p and returns the end. The digits are counted first and written from
// the last one backwards straight into place.
char* PutDigits(char* p, uint64_t v)
{
    int count = 1;
    for (uint64_t rest = v; rest >= 10; rest /= 10)
        ++count;
    char* end = p + count;
    char* q = end;
    while (v >= 100)
    {
        const size_t pair = static_cast<size_t>(v % 100) * 2;
        v /= 100;
        *--q = kDigitPairs[pair + 1];
        *--q = kDigitPairs[pair];
    }
    if (v >= 10)
    {
        *--q = kDigitPairs[v * 2 + 1];
        *--q = kDigitPairs[v * 2];
    }
    else
        *--q = static_cast<char>('0' + v);
    return end;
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

namespace
{
// A real as the content stream writes it, in thousandths: at most 7 significant digits and 3
// decimals, rounded half away from zero on the decimal value; the sign apart.
// The rounding works on the exact binary value in integers: a double is m * 2^e with m below
// 2^53, and m times the decimal scale (at most 1000) stays below 2^63, so the digits and the
// tie test are exact, need no floating-point rounding and do not depend on its mode.
uint64_t WrittenThousandths(double value, bool& negative)
{
    if (!std::isfinite(value))
        value = 0;
    negative = value < 0;
    double mag = std::fabs(value);
    if (mag > kMaxMagnitude)
        mag = kMaxMagnitude;
    // Integer digits decide how many decimals the 7 significant digits leave.
    uint32_t scale;
    uint64_t missing;                   // factor that pads the units to three decimals
    if (mag < 1e4)
        scale = 1000, missing = 1;
    else if (mag < 1e5)
        scale = 100, missing = 10;
    else if (mag < 1e6)
        scale = 10, missing = 100;
    else
        scale = 1, missing = 1000;
    uint64_t bits;
    std::memcpy(&bits, &mag, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
    const uint64_t mantissa = biased == 0 ? fraction : fraction | (uint64_t(1) << 52);
    const int shift = 1075 - (biased == 0 ? 1 : biased);   // mag = mantissa / 2^shift
    const uint64_t product = mantissa * scale;
    uint64_t units;
    if (shift <= 0)
        units = product << -shift;      // an integer of at most 13 digits: no bits are lost
    else if (shift >= 64)
        units = 0;                      // below 2^63 / 2^64: less than a half
    else
    {
        const uint64_t rest = product & ((uint64_t(1) << shift) - 1);
        units = (product >> shift) + (rest >= (uint64_t(1) << (shift - 1)) ? 1 : 0);
    }
    return units * missing;
}
}

double TOruPDFDeviceWorkBuffer::WrittenValue(double value)
{
    bool negative = false;
    const double mag = static_cast<double>(WrittenThousandths(value, negative)) / 1000;
    return negative ? -mag : mag;
}

// Formats a real straight into the buffer: the written value, always with 3 decimals and no
// sign on a zero result.
void TOruPDFDeviceWorkBuffer::PutFloat(double value)
{
    char* p = FData.get() + FLength;
    bool negative = false;
    const uint64_t units = WrittenThousandths(value, negative);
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

void TOruPDFDeviceWorkBuffer::WriteCoord(int64_t value)
{
    if (FCoordDivisor != 0 && FCoordDivisor != 1)
        WriteFloat(static_cast<double>(value) / FCoordDivisor);
    else
        WriteInt(value, true);
}

void TOruPDFDeviceWorkBuffer::WriteInt(int64_t value, bool addSpace)
{
    EnsureSpace(kNumberRoom);
    char* p = FData.get() + FLength;
    uint64_t v;
    if (value < 0)
    {
        *p++ = '-';
        v = 0ULL - static_cast<uint64_t>(value);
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

namespace
{
// The seven two-character escapes of literal strings; the end of what was written.
char* PutEscaped(char* p, std::string_view text)
{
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
    return p;
}
}

void TOruPDFDeviceWorkBuffer::WriteEscapedText(std::string_view text)
{
    if (text.empty())
        return;
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2 - FLength))
        throw std::bad_alloc();
    EnsureSpace(static_cast<int32_t>(text.size() * 2));
    FLength = static_cast<int32_t>(PutEscaped(FData.get() + FLength, text) - FData.get());
}

void TOruPDFDeviceWorkBuffer::WriteLiteralString(std::string_view text)
{
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2 - 1 - FLength))
        throw std::bad_alloc();
    EnsureSpace(static_cast<int32_t>(text.size() * 2 + 2));
    char* p = FData.get() + FLength;
    *p++ = '(';
    p = PutEscaped(p, text);
    *p++ = ')';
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

bool OruIsDark(uint8_t red, uint8_t green, uint8_t blue)
{
    return red + green + blue < 384;
}

bool OruIsDarkColor(uint32_t color)
{
    const uint32_t rgb = OruColorToRGB(color);
    return OruIsDark(static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb >> 16));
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
