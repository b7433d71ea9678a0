// Tokens of decoded page content.
#include "render/QuovContentLexer.h"

#include "common/OruPdfText.h"

namespace
{
// Digits past this many add nothing a double can hold, and never overflow anything.
constexpr int kMaxNumberDigits = 40;

// Splits page content into tokens, one for each call of Next, which looks at the first byte after
// spaces and comments and hands over to the matching reader. All the methods share the cursor
// FPos, and each leaves it just behind what it consumed. Names and keywords are returned as views
// into the content, while strings are decoded into the token's own Bytes. Damaged input raises no
// error here: unterminated items end with the content. Inline image data is not tokenised and has
// to be skipped by a separate call.
bool IsNumberStart(uint8_t c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}
}

// Loops because spaces and comments can alternate. The line break ending a comment is left in
// place and consumed as space on the next round.
void TQuovContentLexer::SkipSpaceAndComments()
{
    while (FPos < FContent.size())
    {
        const auto c = static_cast<uint8_t>(FContent[FPos]);
        if (IsPdfSpace(c))
            ++FPos;
        else if (c == '%')
        {
            while (FPos < FContent.size() && FContent[FPos] != '\n' && FContent[FPos] != '\r')
                ++FPos;
        }
        else
            break;
    }
}

// Returns an empty view when the cursor is already at a space, a delimiter or the end, so a slash
// followed by a space is an empty name.
std::string_view TQuovContentLexer::ReadRegular()
{
    const size_t start = FPos;
    while (FPos < FContent.size())
    {
        const auto c = static_cast<uint8_t>(FContent[FPos]);
        if (IsPdfSpace(c) || IsPdfDelimiter(c))
            break;
        ++FPos;
    }
    return FContent.substr(start, FPos - start);
}

// Text and Number are reset for each token but Bytes is not: it still holds the previous string
// until another is read, so use it only when Kind is tkString.
void TQuovContentLexer::Next(TQuovToken& token)
{
    SkipSpaceAndComments();
    token.Text = {};
    token.Number = 0;
    if (FPos >= FContent.size())
    {
        token.Kind = tkEnd;
        return;
    }
    const auto c = static_cast<uint8_t>(FContent[FPos]);
    // Zero stands for "no next byte" and matches neither bracket compared below.
    const auto next = FPos + 1 < FContent.size() ? static_cast<uint8_t>(FContent[FPos + 1]) : 0;
    switch (c)
    {
    case '(':
        ++FPos;
        ReadLiteralString(token);
        return;
    case '<':
        // The doubled bracket must be tested first, or a dictionary would be read as a hex string.
        if (next == '<')
        {
            FPos += 2;
            token.Kind = tkDictStart;
            return;
        }
        ++FPos;
        ReadHexString(token);
        return;
    case '>':
        // A single ">" also ends a dictionary; only the number of bytes consumed differs.
        FPos += next == '>' ? 2 : 1;
        token.Kind = tkDictEnd;
        return;
    case '[':
        ++FPos;
        token.Kind = tkArrayStart;
        return;
    case ']':
        ++FPos;
        token.Kind = tkArrayEnd;
        return;
    case '/':
        ++FPos;
        token.Kind = tkName;
        token.Text = ReadRegular();
        return;
    case ')':
    case '{':
    case '}':
        // A stray delimiter stands for itself as an unknown operator.
        token.Kind = tkKeyword;
        token.Text = FContent.substr(FPos++, 1);
        return;
    default:
        break;
    }
    // Comes before keywords, so a sign or point with no digits after it is a number of value zero,
    // and "-abc" gives a number and then the keyword "abc".
    if (IsNumberStart(c))
    {
        ReadNumber(token);
        return;
    }
    token.Kind = tkKeyword;
    token.Text = ReadRegular();
}

// A sign, digits and one point; what follows a malformed number (a second point or sign)
// starts the next token, as readers do.
void TQuovContentLexer::ReadNumber(TQuovToken& token)
{
    bool negative = false;
    if (FContent[FPos] == '-' || FContent[FPos] == '+')
    {
        negative = FContent[FPos] == '-';
        ++FPos;
        // Doubled signs ("--5") occur in damaged files; they count as one.
        while (FPos < FContent.size() && (FContent[FPos] == '-' || FContent[FPos] == '+'))
            ++FPos;
    }
    double value = 0;
    double scale = 1;
    bool fraction = false;
    int digits = 0;
    // For "-12.5" the value goes 1, 12, then 12 + 5 * 0.1, and the sign is applied last. In
    // "1.2.3" the second point stops the loop, so the next token is .3.
    while (FPos < FContent.size())
    {
        const char c = FContent[FPos];
        if (c >= '0' && c <= '9')
        {
            if (digits < kMaxNumberDigits)
            {
                if (fraction)
                {
                    scale /= 10;
                    value += (c - '0') * scale;
                }
                else
                    value = value * 10 + (c - '0');
                ++digits;
            }
        }
        else if (c == '.' && !fraction)
            fraction = true;
        else
            break;
        ++FPos;
    }
    token.Kind = tkNumber;
    token.Number = negative ? -value : value;
}

// Entered with the opening parenthesis already consumed. Balanced inner parentheses belong to the
// string, so "(a(b)c)" yields a(b)c, and only a closing one at depth 0 ends it. If the content
// runs out first, the bytes collected so far are the result.
void TQuovContentLexer::ReadLiteralString(TQuovToken& token)
{
    token.Kind = tkString;
    token.Bytes.clear();
    int depth = 0;
    while (FPos < FContent.size())
    {
        const char c = FContent[FPos++];
        if (c == ')')
        {
            if (depth == 0)
                return;
            --depth;
            token.Bytes.push_back(c);
        }
        else if (c == '(')
        {
            ++depth;
            token.Bytes.push_back(c);
        }
        else if (c == '\\')
        {
            if (FPos >= FContent.size())
                return;
            const char e = FContent[FPos++];
            switch (e)
            {
            case 'n': token.Bytes.push_back('\n'); break;
            case 'r': token.Bytes.push_back('\r'); break;
            case 't': token.Bytes.push_back('\t'); break;
            case 'b': token.Bytes.push_back('\b'); break;
            case 'f': token.Bytes.push_back('\f'); break;
            case '(':
            case ')':
            case '\\': token.Bytes.push_back(e); break;
            case '\r':
                // A backslash at the end of a line continues the string on the next.
                if (FPos < FContent.size() && FContent[FPos] == '\n')
                    ++FPos;
                break;
            case '\n': break;
            default:
                if (e >= '0' && e <= '7')
                {
                    int value = e - '0';
                    // Takes at most two more octal digits: \101 is 65, and \0053 is byte 5
                    // followed by the character 3. Three digits can exceed a byte, so \777 (511)
                    // is cut to 255.
                    for (int i = 0; i < 2 && FPos < FContent.size() && FContent[FPos] >= '0' && FContent[FPos] <= '7'; ++i)
                        value = value * 8 + (FContent[FPos++] - '0');
                    token.Bytes.push_back(static_cast<char>(value & 0xFF));
                }
                else
                {
                    // An unknown escape keeps its backslash; the byte is read again as itself.
                    token.Bytes.push_back('\\');
                    --FPos;
                }
                break;
            }
        }
        else
            token.Bytes.push_back(c);
    }
}

void TQuovContentLexer::ReadHexString(TQuovToken& token)
{
    token.Kind = tkString;
    token.Bytes.clear();
    // Holds the first digit of a pair, with -1 meaning none is waiting. "<48 6>" gives 0x48 and
    // then, from the lone 6, 0x60.
    int high = -1;
    while (FPos < FContent.size())
    {
        const auto c = static_cast<uint8_t>(FContent[FPos++]);
        if (c == '>')
            break;
        const int v = HexDigitValue(c);
        if (v < 0)
            continue;               // white space and stray bytes are skipped
        if (high < 0)
            high = v;
        else
        {
            token.Bytes.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0)
        token.Bytes.push_back(static_cast<char>(high * 16));   // an odd last digit is followed by 0
}

// Must be called with the cursor directly behind the ID keyword; Next does not call it, and would
// otherwise read the image bytes as tokens.
void TQuovContentLexer::SkipInlineImageData()
{
    // One white-space byte separates ID from the data.
    if (FPos < FContent.size() && IsPdfSpace(static_cast<uint8_t>(FContent[FPos])))
        ++FPos;
    while (FPos < FContent.size())
    {
        const size_t at = FContent.find("EI", FPos);
        if (at == std::string_view::npos)
            break;
        // The letters EI can occur inside binary data, so they count only with white space before
        // them and white space or the end of the content after them.
        const bool spaceBefore = at > 0 && IsPdfSpace(static_cast<uint8_t>(FContent[at - 1]));
        const bool endAfter = at + 2 >= FContent.size() || IsPdfSpace(static_cast<uint8_t>(FContent[at + 2]));
        // Moves on before the test, so a rejected match is not found again and an accepted EI is
        // not returned as a keyword.
        FPos = at + 2;
        if (spaceBefore && endAfter)
            return;
    }
    // With no accepted EI the rest of the content is given up, and Next then reports tkEnd.
    FPos = FContent.size();
}
