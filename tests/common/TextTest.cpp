// ASCII case folding, comparison, trimming and hexadecimal strings.
#include <gtest/gtest.h>

#include "common/OruText.h"

TEST(Text, OnlyAsciiLettersFold)
{
    const std::string bytes = std::string("Ab9_z[@`{") + static_cast<char>(0xC4) + static_cast<char>(0xE4);
    EXPECT_EQ(UpperAscii(bytes), std::string("AB9_Z[@`{") + static_cast<char>(0xC4) + static_cast<char>(0xE4));
    EXPECT_EQ(LowerAscii(bytes), std::string("ab9_z[@`{") + static_cast<char>(0xC4) + static_cast<char>(0xE4));
    const struct { const char* name; const char* a; const char* b; bool same; } kCases[] = {
        {"case differs", "Wingdings", "WINGDINGS", true},
        {"empty", "", "", true},
        {"prefix only", "Arial", "Arial Black", false},
        {"brackets are not letters", "[", "{", false},
        {"at sign is not a letter", "@", "`", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SameTextAscii(c.a, c.b), c.same);
    }
    EXPECT_FALSE(SameTextAscii(std::string(1, static_cast<char>(0xC4)), std::string(1, static_cast<char>(0xE4))));
}

TEST(Text, TrimControlsDropsBlanksAndControlBytesAtBothEnds)
{
    EXPECT_EQ(TrimControls(std::string(" \t\x01Times New Roman\r\n ") + '\0'), "Times New Roman");
    EXPECT_EQ(TrimControls(" \x1f "), "");
    EXPECT_EQ(TrimControls(std::string(1, static_cast<char>(0xA0)) + "x"), std::string(1, static_cast<char>(0xA0)) + "x");
}

TEST(Text, HexStringHasTwoLowerCaseDigitsPerByte)
{
    EXPECT_EQ(HexString(""), "<>");
    EXPECT_EQ(HexString(std::string("\x00\x0f\xa0\xff", 4)), "<000fa0ff>");
}
