// Splits decoded page content into tokens: numbers, names, strings, brackets and keywords.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum TQuovTokenKind : uint8_t
{
    tkEnd,
    tkNumber,
    tkName,
    tkString,       // literal or hexadecimal; Bytes holds the decoded bytes
    tkArrayStart,
    tkArrayEnd,
    tkDictStart,
    tkDictEnd,
    tkKeyword,      // operators and the words true, false and null
};

struct TQuovToken
{
    TQuovTokenKind Kind = tkEnd;
    double Number = 0;
    std::string_view Text;     // a name without its "/" (escapes as written), or a keyword
    std::string Bytes;         // a string's bytes; reused from token to token
};

/// Reads one content buffer front to back. Every read stays inside the buffer; damaged
/// syntax ends a token where the bytes stop making sense and never throws.
class TQuovContentLexer
{
public:
    explicit TQuovContentLexer(std::string_view content) : FContent(content) {}

    /// The next token; tkEnd once the content is used up.
    void Next(TQuovToken& token);

    /// Skips the data of an inline image after its ID keyword, up to and including the EI
    /// that stands alone between white space (or at the end of the content).
    void SkipInlineImageData();

    size_t Position() const { return FPos; }

private:
    void SkipSpaceAndComments();
    void ReadNumber(TQuovToken& token);
    void ReadLiteralString(TQuovToken& token);
    void ReadHexString(TQuovToken& token);
    std::string_view ReadRegular();

    std::string_view FContent;
    size_t FPos = 0;
};
