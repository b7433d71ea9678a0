// The two layouts of command comments: what is recognised, and the texts handed on.
#include <gtest/gtest.h>

#include "emf/OruCommentCommands.h"
#include "support/OruEmfBuilder.h"

// Builds command blocks, damages some, and checks that the narrow and wide readers accept a block
// only when its signature and stated payload length fit the bytes exactly. An accepted block fills
// a TOruCommandComment, whose payload then goes through the text functions.
TEST(CommentLayout, CommandsAreRecognisedOnlyWhenTheirLengthsAgree)
{
    const std::string good = TOruEmfBuilder::CommandData(501, {1, -2, 3, 4}, "abc");
    std::string badSignature = good;
    badSignature[4] = 0;
    // The payload length is the last four bytes of the 28-byte fixed part, so the final row keeps
    // 24 bytes and claims 0xffffffff bytes with none behind them.
    const struct { const char* name; std::string data; bool recognised; } kCases[] = {
        {"exact", good, true},
        {"one byte longer than its payload", good + "x", false},
        {"one byte shorter", good.substr(0, good.size() - 1), false},
        {"other signature", badSignature, false},
        {"shorter than the fixed part", good.substr(0, 27), false},
        {"payload length past the end", TOruEmfBuilder::CommandData(501, {}, "").substr(0, 24) + "\xff\xff\xff\xff", false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruCommandComment command;
        EXPECT_EQ(ReadCommandComment(TOruByteReader(c.data), command), c.recognised);
        if (c.recognised)
        {
            EXPECT_EQ(command.Code, 501);
            EXPECT_EQ(command.Rect.Top, -2);
            EXPECT_EQ(CommentText(command.Payload), "abc");
        }
    }
}

TEST(CommentLayout, TextsLoseOneTrailingZero)
{
    const struct { std::string payload; std::string text; } kCases[] = {
        {std::string("abc\0", 4), "abc"}, {std::string("abc\0\0", 5), std::string("abc\0", 4)}, {"", ""}};
    for (const auto& c : kCases)
        EXPECT_EQ(CommentText(TOruByteReader(c.payload)), c.text);
    // Seven bytes give the code units a, b and 0 plus a stray x; with the x left out the zero is
    // last, so it is removed.
    const std::string wide("a\0b\0\0\0x", 7);                      // an odd last byte is no code unit
    EXPECT_EQ(CommentWideText(TOruByteReader(wide)), u"ab");
}

TEST(CommentLayout, WideCommandsHaveTheirOwnSignatureAndLength)
{
    const std::string data = TOruEmfBuilder::WideCommandData(503, {0, 0, 5, 5}, u"A=\u00e9t\u00e9");
    TOruCommandComment command;
    ASSERT_TRUE(ReadWideCommandComment(TOruByteReader(data), command));
    EXPECT_EQ(command.Code, 503);
    EXPECT_EQ(CommentWideText(command.Payload), u"A=\u00e9t\u00e9");
    // The narrow reader has to refuse a wide block, or its UTF-16 payload would be handed on as
    // single bytes.
    EXPECT_FALSE(ReadCommandComment(TOruByteReader(data), command));
    EXPECT_FALSE(ReadWideCommandComment(TOruByteReader(data + "x"), command));
}
