// Number, colour and string formats of the content work buffer, and its growth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "content/OruWorkBuffer.h"

namespace
{
// Each call writes into a fresh buffer, so the result is just this number's text, including the
// blank the writer puts after it.
std::string Float(double v)
{
    TOruPDFDeviceWorkBuffer b(2000);
    b.WriteFloat(v);
    return std::string(b.View());
}

// The number format spelled out the slow, plain way: digit counting, floor and a tie test on
// the long double product. The work buffer's writer must give the same bytes for every input.
std::string ReferenceFloat(double value)
{
    long double v = value;
    // NaN and both infinities come out as "0.000 ", while a finite value too large for the format
    // is clamped below instead.
    if (!std::isfinite(v))
        v = 0;
    // Negative zero does not count as negative here, so it never gets a sign.
    const bool negative = v < 0;
    long double mag = std::fabs(v);
    // The clamp also keeps the later integer steps in range: 1e12 becomes at most 1e15
    // thousandths, which fits 64 bits.
    if (mag > 1e12L)
        mag = 1e12L;
    int intDigits = 1;
    // Counts the digits before the decimal point, with at least one for values below 1. The count
    // is taken before rounding, so 9.9996 has one digit although it is written as 10.000.
    for (long double limit = 10; mag >= limit && intDigits < 16; limit *= 10)
        ++intDigits;
    // Seven significant digits, but never more than three decimals: 12345.6789 has five integer
    // digits and keeps two, 123456.789 keeps one, and seven or more integer digits leave none.
    const int decimals = std::max(0, std::min(3, 7 - intDigits));
    long double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long double scaled = mag * scale;
    long double whole = std::floor(scaled);
    // The sign was removed first, so a half goes away from zero on both sides: 0.0625 gives 62.5,
    // then 63 thousandths, and -0.0625 gives -0.063.
    if (scaled - whole >= 0.5L)
        whole += 1;
    uint64_t units = static_cast<uint64_t>(whole);
    // Brings the rounded number to thousandths, whatever decimals it kept: 123456.789 was rounded
    // to 1234568 tenths and becomes 123456800, written as 123456.800.
    for (int i = decimals; i < 3; ++i)
        units *= 10;
    std::string digits = std::to_string(units / 1000);
    const uint64_t frac = units % 1000;
    // The sign depends on the rounded number, so -0.0004 loses it and -0.0006 keeps it.
    std::string out = negative && units != 0 ? "-" : "";
    out += digits + "." + static_cast<char>('0' + frac / 100) + static_cast<char>('0' + frac / 10 % 10) +
           static_cast<char>('0' + frac % 10) + " ";
    return out;
}

std::vector<double> WriterInputs()
{
    // Both zeros, the ends of the double range, non-finite values, and magnitudes around the 1e12
    // clamp and the limits of 64-bit integers (2^63 is in the list, 2e19 is above 2^64).
    std::vector<double> in = {0.0, -0.0, -0.0004, 0.0004, -0.0005, 0.0005, -0.0006, 1e-300, -1e-300,
                              std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                              std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), 1e12, -1e12, 1e12 + 0.5, 999999999999.5,
                              1e13, 1e15, 1e19, 2e19, 9.2233720368547758e18, 1e300};
    // Every decade boundary where the number of decimals changes, and its neighbours.
    for (double p = 1; p <= 1e13; p *= 10)
        for (const double sign : {1.0, -1.0})
            for (const double d : {p, p - 0.5, p - 0.05, p - 0.005, p - 0.0005, p - 0.00005})
            {
                in.push_back(sign * d);
                // The neighbours are taken before the sign is applied, so this one is closer to
                // zero and the next one further away, for negative values too.
                in.push_back(sign * std::nextafter(d, 0.0));
                in.push_back(sign * std::nextafter(d, 1e300));
            }
    // Exact binary halves at the last written decimal (n/2048 and n/16 are exact), their
    // neighbours, and halves at the first and second decimal where fewer decimals remain.
    for (int n = -5000; n <= 5000; ++n)
    {
        // For example, n = 128 makes n/2048 exactly 0.0625, a true tie at the third decimal. Its
        // two neighbours must round to different sides.
        for (const double d : {n / 2048.0, n / 16.0, n / 2.0 + 100000.0, n / 2.0 * 10 + 1000000.0})
        {
            in.push_back(d);
            in.push_back(std::nextafter(d, -1e300));
            in.push_back(std::nextafter(d, 1e300));
        }
        // Most of these decimal halves have no exact binary form, so the stored value lies
        // slightly to one side of the tie. Passing through float in the next line shifts it again.
        in.push_back((n + 0.5) / 1000.0);
        in.push_back(static_cast<double>(static_cast<float>((n + 0.5) / 1000.0)));
    }
    // Random values over every magnitude the format meets, as doubles and as floats.
    std::mt19937_64 random(20240517);
    // Drawing the exponent evenly gives small and large magnitudes equal weight. The upper end
    // lies beyond the 1e12 clamp.
    std::uniform_real_distribution<double> exponent(-12.0, 14.0);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    for (int i = 0; i < 200000; ++i)
    {
        const double d = mantissa(random) * std::pow(10.0, exponent(random));
        in.push_back(d);
        in.push_back(static_cast<double>(static_cast<float>(d)));
    }
    // Random bit patterns: anything a damaged record can hold.
    for (int i = 0; i < 20000; ++i)
    {
        const uint64_t bits = random();
        double d;
        // Copying the bytes reinterprets the bits without converting the number, so NaNs,
        // infinities and denormals can occur.
        std::memcpy(&d, &bits, sizeof d);
        in.push_back(d);
    }
    return in;
}
}

TEST(WorkBuffer, RealsMatchTheReferenceFormatEverywhere)
{
    TOruPDFDeviceWorkBuffer b(256);
    TOruPDFDeviceWorkBuffer many(256);
    std::string expected;
    int shown = 0;
    for (const double v : WriterInputs())
    {
        b.Clear();
        b.WriteFloat(v);
        const std::string reference = ReferenceFloat(v);
        // The counter rises only on a mismatch and limits the messages to 20. It goes on counting
        // past that point, and the check after the loop requires it to be zero.
        if (b.View() != reference && shown++ < 20)
            ADD_FAILURE() << "value " << std::hexfloat << v << std::defaultfloat << " (" << v << "): wrote \""
                          << b.View() << "\", expected \"" << reference << "\"";
        // Text placement carries the written value on: it must be the number the text says.
        const double written = TOruPDFDeviceWorkBuffer::WrittenValue(v);
        // strtod stops at the trailing blank. The comparison is exact, though a negative zero
        // would equal zero.
        if (written != std::strtod(reference.c_str(), nullptr) && shown++ < 20)
            ADD_FAILURE() << "value " << std::hexfloat << v << std::defaultfloat << ": written value " << written
                          << ", text \"" << reference << "\"";
        many.WriteFloat(v);             // one long buffer as well: growth between numbers
        expected += reference;
    }
    EXPECT_EQ(shown, 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which hold over half
    // a million numbers.
    EXPECT_TRUE(many.View() == expected);
}

TEST(WorkBuffer, RealsHaveThreeDecimalsAndSevenDigits)
{
    const struct { const char* name; double in; const char* out; } kCases[] = {
        {"zero", 0, "0.000 "},
        {"pads to three decimals", 1.5, "1.500 "},
        {"integral real", 72, "72.000 "},
        {"leading zero", 0.75, "0.750 "},
        {"negative leading zero", -0.25, "-0.250 "},
        {"seven significant digits", 12345.6789, "12345.680 "},
        {"six integer digits keep one decimal", 123456.789, "123456.800 "},
        {"rounds to unsigned zero", -0.0004, "0.000 "},
        {"rounds away from zero", -0.0006, "-0.001 "},
        {"exact half goes up", 0.0625, "0.063 "},
        {"exact negative half goes away", -0.0625, "-0.063 "},
        {"single precision input", static_cast<double>(0.1f), "0.100 "},
        {"rounding carries into the integer", 9.9996, "10.000 "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Float(c.in), c.out);
    }
}

TEST(WorkBuffer, FloatsWriteExactZeroAndOneAsDigits)
{
    TOruPDFDeviceWorkBuffer b(2000);
    const double v[3] = {0, 0.5, 1};
    // The second argument is the last index, not the count: 2 writes three values. No blank
    // follows the last one.
    b.WriteFloats(v, 2);
    EXPECT_EQ(b.View(), "0 0.500 1");
}

TEST(WorkBuffer, IntegersAndCoordinates)
{
    TOruPDFDeviceWorkBuffer b(2000);
    b.WriteInt(-125, true);
    // Without the flag no blank follows the number, so the next call supplies the separator.
    b.WriteInt(0, false);
    b.WriteText(" ");
    // The smallest 32-bit integer has no positive counterpart in its type, so negating it before
    // taking digits would overflow.
    b.WriteInt(INT32_MIN, true);
    b.FCoordDivisor = 1;
    b.WriteCoord(7);
    // With divisor 1 the coordinate was written as a plain integer; now 7 becomes 7/4 = 1.750.
    // WriteScaledFloat divides by the same field, so 8 gives 2.000.
    b.FCoordDivisor = 4;
    b.WriteCoord(7);
    b.WriteCoord(1001);
    b.WriteScaledFloat(8);
    EXPECT_EQ(b.View(), "-125 0 -2147483648 7 1.750 250.250 2.000 ");
}

TEST(WorkBuffer, ColoursUseGrayForBlackOnly)
{
    // Red is in the lowest byte and each byte is divided by 255, so 0x80 gives 0.502. Black swaps
    // the given operator for the gray one of the same case, and equal non-zero components still
    // use three operands.
    const struct { const char* name; uint32_t color; const char* op; const char* out; } kCases[] = {
        {"black fill", 0, "rg ", " 0 g "},
        {"black stroke", 0, "RG ", " 0 G "},
        {"red fill", 0x0000FF, "rg ", "1 0 0 rg "},
        {"gray stroke", 0x808080, "RG ", "0.502 0.502 0.502 RG "},
        {"blue in the third byte", 0xFF0000, "rg ", "0 0 1 rg "},
        {"system window colour is white", 0xFF000005, "rg ", "1 1 1 rg "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruPDFDeviceWorkBuffer b(2000);
        b.WriteColor(c.color, c.op);
        EXPECT_EQ(b.View(), c.out);
    }
}

TEST(WorkBuffer, ContentAndObjectStringEscapes)
{
    TOruPDFDeviceWorkBuffer b(2000);
    // Bytes 200 and 12 must pass through unchanged here, whereas EscapePDFStringValue below turns
    // them into three octal digits: 200 is \310 and 12 is \014.
    b.WriteEscapedText(std::string("a(b)\\\t\r\n\b") + static_cast<char>(200) + static_cast<char>(12));
    EXPECT_EQ(b.View(), std::string("a\\(b\\)\\\\\\t\\r\\n\\b") + static_cast<char>(200) + static_cast<char>(12));
    EXPECT_EQ(EscapePDFStringValue(std::string("a(b)") + static_cast<char>(200) + static_cast<char>(12) +
                                   static_cast<char>(233)),
              "a\\(b\\)\\310\\014\\351");
    EXPECT_EQ(EscapePDFStringValue(""), "");
}

TEST(WorkBuffer, GrowthFollowsTheDoublingStep)
{
    TOruPDFDeviceWorkBuffer b(2000);
    b.WriteText(std::string(100, 'x'));
    b.Clear();
    EXPECT_EQ(b.Capacity(), 256);
    b.WriteText(std::string(300, 'y'));
    // A write that needs more than the current 256 bytes ends with room for exactly its 300.
    EXPECT_EQ(b.Capacity(), 300);
    EXPECT_EQ(b.GrowStep(), 256);
    b.EnsureSpace(20);
    // 320 bytes are needed and 300 are there, so the capacity grows by the step, 300 + 256 = 556,
    // and the step doubles to 512.
    EXPECT_EQ(b.Capacity(), 556);
    EXPECT_EQ(b.GrowStep(), 512);
    EXPECT_EQ(b.View(), std::string(300, 'y'));
    // Many small writes keep every byte.
    for (int i = 0; i < 100000; ++i)
        b.WriteInt(i % 10, false);
    EXPECT_EQ(b.Length(), 300 + 100000);
    EXPECT_EQ(b.View().substr(300, 12), "012345678901");
}

TEST(WorkBuffer, Helpers)
{
    EXPECT_EQ(CodePageOfCharset(0), 1252);
    EXPECT_EQ(CodePageOfCharset(2), 1252);
    // A charset without a code page of its own falls back to 1252, even a number beyond one byte.
    EXPECT_EQ(CodePageOfCharset(300), 1252);
    EXPECT_EQ(CodePageOfCharset(128), 932);
    EXPECT_EQ(CodePageOfCharset(238), 1250);
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    // The length counts bytes. Pairs are swapped in place, and the odd fifth byte has no partner
    // and stays.
    SwapUnicodeBytes(bytes, 5);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(bytes[4], 5);
}

TEST(WorkBuffer, IntegersMatchPlainDecimalsEverywhere)
{
    std::vector<int32_t> in = {0, 1, -1, 9, 10, 99, 100, -100, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    // The 64-bit counter lets p step from 1e9 to 1e10 and end the loop; in 32 bits that
    // multiplication would overflow.
    for (int64_t p = 1; p <= INT32_MAX; p *= 10)
        for (const int64_t d : {p - 1, p, p + 1})
            for (const int64_t sign : {1, -1})
                in.push_back(static_cast<int32_t>(sign * d));
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i)
        in.push_back(static_cast<int32_t>(random()));
    TOruPDFDeviceWorkBuffer b(256);
    std::string expected;
    for (const int32_t v : in)
    {
        // Odd values get the trailing blank and even ones do not, so both forms are mixed in one
        // growing buffer.
        b.WriteInt(v, (v & 1) != 0);
        expected += std::to_string(v) + ((v & 1) != 0 ? " " : "");
    }
    EXPECT_TRUE(b.View() == expected);
}
