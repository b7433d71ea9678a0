// ASCII case folding, comparison, trimming and hexadecimal strings.
#include <gtest/gtest.h>

#include "common/OruText.h"

TEST(Text, OnlyAsciiLettersFold)
{
    // The punctuation lies just outside the letter ranges, where an off-by-one bound would show.
    // 0xC4 and 0xE4 differ by 0x20 as a letter's two cases do, yet must stay as they are.
    const std::string bytes = std::string("Ab9_z[@`{") + static_cast<char>(0xC4) + static_cast<char>(0xE4);
    EXPECT_EQ(UpperAscii(bytes), std::string("AB9_Z[@`{") + static_cast<char>(0xC4) + static_cast<char>(0xE4));
    EXPECT_EQ(LowerAscii(bytes), std::string("ab9_z[@`{") + static_cast<char>(0xC4) + static_cast<char>(0xE4));
    // '[' and '{' are 0x5B and 0x7B, so a comparison that merely ignored bit 0x20 would call them
    // the same.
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
    // The NUL is appended separately because inside the literal it would end the string. Blanks
    // between words stay.
    EXPECT_EQ(TrimControls(std::string(" \t\x01Times New Roman\r\n ") + '\0'), "Times New Roman");
    EXPECT_EQ(TrimControls(" \x1f "), "");
    // 0xA0 is negative where char is signed, so a signed comparison with the space would wrongly
    // trim it.
    EXPECT_EQ(TrimControls(std::string(1, static_cast<char>(0xA0)) + "x"), std::string(1, static_cast<char>(0xA0)) + "x");
}

TEST(Text, HexStringHasTwoLowerCaseDigitsPerByte)
{
    EXPECT_EQ(HexString(""), "<>");
    EXPECT_EQ(HexString(std::string("\x00\x0f\xa0\xff", 4)), "<000fa0ff>");
}

TEST(Text, Utf8KeepsEveryCharacterAndCutsOnlyBetweenThem)
{
    EXPECT_EQ(Utf8FromUtf16(u"A\u00E9\u30B4\U0001F600"), "A\xC3\xA9\xE3\x82\xB4\xF0\x9F\x98\x80");
    // A surrogate without its partner, at either end, is the replacement character.
    EXPECT_EQ(Utf8FromUtf16(std::u16string(1, char16_t(0xDC00)) + u"x" + char16_t(0xD800)),
              "\xEF\xBF\xBDx\xEF\xBF\xBD");
    // Three one-byte and two three-byte characters make 9 bytes. The limit counts bytes, so 7 and
    // 8 fall inside the last character and the cut moves back to 6.
    const std::string gothic = "IPA\xE3\x82\xB4\xE3\x82\xB7";
    EXPECT_EQ(Utf8Prefix(gothic, 7), "IPA\xE3\x82\xB4");
    EXPECT_EQ(Utf8Prefix(gothic, 8), "IPA\xE3\x82\xB4");
    EXPECT_EQ(Utf8Prefix(gothic, 9), gothic);
}
