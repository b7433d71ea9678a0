// Windows code page conversions of the Linux platform layer.
#include <gtest/gtest.h>

#include "platform/OruCodePages.h"

// Each row is converted on its own and compared in full, covering plain single-byte pages,
// double-byte pages and bytes their page leaves undefined. The test after it takes the opposite
// direction, where characters can be lost.
TEST(CodePages, ConvertsBytesToUnicode)
{
    const auto pages = OruCreateLinuxCodePages();
    // Literals are split where a letter follows a hex escape, as "\x8D" "b", because the escape
    // would swallow the b. In the bad trail byte row only 0x81 is replaced, by U+30FB; the 0x20
    // after it is read again as a space.
    const struct { const char* name; uint32_t codePage; std::string bytes; std::u16string text; } kCases[] = {
        {"euro and quotes in 1252", 1252, "\x80\x93x", u"\u20AC\u201Cx"},
        {"undefined 1252 byte keeps its value", 1252, "a\x81\x8D" "b", u"a\u0081\u008Db"},
        {"central european", 1250, "\x8A\xB9\xE8", u"\u0160\u0105\u010D"},
        {"cyrillic", 1251, "\xC0\xFF", u"\u0410\u044F"},
        {"greek undefined byte", 1253, "\xAA\xC1", u"\u00AA\u0391"},
        {"baltic", 1257, "\xC0\xFE", u"\u0104\u017E"},
        {"thai", 874, "\xA1", u"\u0E01"},
        {"shift-jis", 932, "\x93\xFA\x96\x7B" "A", u"\u65E5\u672CA"},
        {"shift-jis bad trail byte goes on", 932, "\x81\x20" "B", u"\u30FB B"},
        {"gbk", 936, "\xD6\xD0", u"\u4E2D"},
        {"uhc", 949, "\xC7\xD1", u"\uD55C"},
        {"big5", 950, "\xA4\xA4", u"\u4E2D"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::u16string text;
        ASSERT_TRUE(pages->ToUnicode(c.codePage, c.bytes, text));
        EXPECT_EQ(text, c.text);
    }
    std::u16string text;
    // A code page the converter does not support is refused, not converted by some other page.
    EXPECT_FALSE(pages->ToUnicode(437, "a", text));
}

TEST(CodePages, ConvertsUnicodeToBytesAndReportsTheDefaultCharacter)
{
    const auto pages = OruCreateLinuxCodePages();
    const struct { const char* name; uint32_t codePage; std::u16string text; std::string bytes; bool usedDefault; } kCases[] = {
        {"1252 round trip", 1252, u"\u20ACa\u0081", "\x80" "a\x81", false},
        {"omega is not in 1252", 1252, u"a\u03A9", "a ", true},
        {"1250", 1250, u"\u0160\u0105", "\x8A\xB9", false},
        {"symbol area is not in 1252", 1252, u"\uF041", " ", true},
        {"shift-jis", 932, u"\u65E5A", "\x93\xFA" "A", false},
        {"hangul is not in shift-jis", 932, u"A\uD55C" "B", "A B", true},
        {"lone surrogate", 950, u"\xD800" "a", " a", true},
        {"uhc", 949, u"\uD55C", "\xC7\xD1", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::string bytes;
        // Starts as the opposite of the expected value, so a call that never sets it fails.
        bool usedDefault = !c.usedDefault;
        ASSERT_TRUE(pages->FromUnicode(c.codePage, c.text, ' ', bytes, usedDefault));
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(usedDefault, c.usedDefault);
    }
    std::string bytes;
    bool usedDefault = true;
    EXPECT_FALSE(pages->FromUnicode(1, u"a", ' ', bytes, usedDefault));
}
