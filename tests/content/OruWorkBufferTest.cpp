// Number, colour and string formats of the content work buffer, and its growth.
#include <gtest/gtest.h>

#include "content/OruWorkBuffer.h"

namespace
{
std::string Float(double v)
{
    TOruPDFDeviceWorkBuffer b(2000);
    b.WriteFloat(v);
    return std::string(b.View());
}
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
    b.WriteFloats(v, 2);
    EXPECT_EQ(b.View(), "0 0.500 1");
}

TEST(WorkBuffer, IntegersAndCoordinates)
{
    TOruPDFDeviceWorkBuffer b(2000);
    b.WriteInt(-125, true);
    b.WriteInt(0, false);
    b.WriteText(" ");
    b.WriteInt(INT32_MIN, true);
    b.FCoordDivisor = 1;
    b.WriteCoord(7);
    b.FCoordDivisor = 4;
    b.WriteCoord(7);
    b.WriteCoord(1001);
    b.WriteScaledFloat(8);
    EXPECT_EQ(b.View(), "-125 0 -2147483648 7 1.750 250.250 2.000 ");
}

TEST(WorkBuffer, ColoursUseGrayForBlackOnly)
{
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
    EXPECT_EQ(b.Capacity(), 300);
    EXPECT_EQ(b.GrowStep(), 256);
    b.EnsureSpace(20);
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
    EXPECT_EQ(CodePageOfCharset(300), 1252);
    EXPECT_EQ(CodePageOfCharset(128), 932);
    EXPECT_EQ(CodePageOfCharset(238), 1250);
    uint8_t bytes[5] = {1, 2, 3, 4, 5};
    SwapUnicodeBytes(bytes, 5);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(bytes[4], 5);
}
