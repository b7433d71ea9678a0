// Tokens of page content: strings, hexadecimal strings, numbers, comments and inline images.
#include <gtest/gtest.h>

#include "render/QuovContentLexer.h"

namespace
{
// Each token as text: numbers as %g, strings in brackets, names with "/", others by kind.
std::string Tokens(const std::string& content)
{
    // Next() is called once before the loop's test and again after each token, so the end token
    // adds no text and empty content gives an empty string.
    TQuovContentLexer lexer(content);
    TQuovToken token;
    std::string out;
    for (lexer.Next(token); token.Kind != tkEnd; lexer.Next(token))
    {
        // The blank goes in front of each token but the first, so the result has no leading or
        // trailing blank and can be compared exactly.
        if (!out.empty())
            out += ' ';
        switch (token.Kind)
        {
        case tkNumber:
        {
            char text[40];
            // Twelve significant digits: 12345678901234567890 prints as 1.23456789012e+19, and 1
            // followed by a far-off decimal digit as plain 1.
            std::snprintf(text, sizeof text, "%.12g", token.Number);
            out += text;
            break;
        }
        case tkName: out += "/" + std::string(token.Text); break;
        // Braces keep a string apart from the array tokens, which print as [ and ].
        case tkString: out += "{" + token.Bytes + "}"; break;
        case tkArrayStart: out += "["; break;
        case tkArrayEnd: out += "]"; break;
        case tkDictStart: out += "<<"; break;
        case tkDictEnd: out += ">>"; break;
        default: out += std::string(token.Text); break;
        }
    }
    return out;
}
}

TEST(ContentLexer, TokensOfContent)
{
    const struct
    {
        const char* name;
        // A std::string because one case holds a zero byte and gives its length, 13, explicitly.
        // In the octal case \501 is 0x141, whose low byte 0x41 is A, and \0601 is the three-digit
        // escape for 0 followed by a plain 1.
        std::string content;
        std::string tokens;
    } kCases[] = {
        {"nested and escaped parentheses", "(a(b)c\\)d) Tj", "{a(b)c)d} Tj"},
        {"octal escapes keep the low byte", "(\\101B\\0601\\501)", "{AB01A}"},
        {"named escapes", "(a\\nb\\t)", "{a\nb\t}"},
        {"an unknown escape keeps its backslash", "(a\\qb)", "{a\\qb}"},
        {"a backslash at a line end continues the string", "(ab\\\r\ncd)", "{abcd}"},
        {"an unterminated string ends with the content", "(abc", "{abc}"},
        {"hex strings skip blanks and pad an odd digit", "<48 65 6c6C 6>", "{Hell`}"},
        {"a zero byte is white space, not the end", std::string("1 0 0 RG\0 2 w", 13), "1 0 0 RG 2 w"},
        {"comments run to the line end", "q % (not a string)\nQ", "q Q"},
        {"dictionaries and names", "/P <</MCID 3>> BDC", "/P << /MCID 3 >> BDC"},
        {"signs and points", "-.5 +3 4. --2 1.2.3", "-0.5 3 4 -2 1.2 0.3"},
        {"digits beyond double precision do not overflow", "1.000000000000000000000000001 12345678901234567890",
         "1 1.23456789012e+19"},
        {"operators of three characters stay whole", "/P0 scn /Span BDC EMC T* '", "/P0 scn /Span BDC EMC T* '"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.content), c.tokens);
    }
}

TEST(ContentLexer, InlineImageDataIsSkippedUpToAStandaloneEI)
{
    // The 27 bytes include a zero. The EI in "(EIx" has an x behind it and must not end the data,
    // and the lone parenthesis would swallow the rest if it were read as a string.
    const std::string content = std::string("BI /W 2 /H 1 ID \0\xff(EIx EI Q", 27) + " done";
    TQuovContentLexer lexer(content);
    TQuovToken token;
    do
        lexer.Next(token);
    while (!(token.Kind == tkKeyword && token.Text == "ID"));
    // Called straight after ID is read, since the bytes that follow are raw data and not tokens.
    lexer.SkipInlineImageData();
    lexer.Next(token);
    EXPECT_EQ(token.Text, "Q");
    lexer.Next(token);
    EXPECT_EQ(token.Text, "done");
}
