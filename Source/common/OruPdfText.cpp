// Escaping of literal strings inside document objects.
#include "common/OruPdfText.h"

#include <cstdint>

// Turns raw bytes into text that can stand inside PDF syntax, and classifies the bytes of that
// syntax. The two string functions give the body of a literal string without its parentheses, so
// the caller writes those. PdfNameBody leans on IsPdfDelimiter to find what a name cannot hold as
// it is. No state is shared, so the calls need no order.
std::string EscapePDFString(const char* bytes, size_t count)
{
    std::string out;
    out.reserve(count + count / 4);
    for (size_t i = 0; i < count; ++i)
    {
        const auto b = static_cast<uint8_t>(bytes[i]);
        switch (b)
        {
        case 8: out += "\\b"; continue;
        case 9: out += "\\t"; continue;
        case 10: out += "\\n"; continue;
        case 13: out += "\\r"; continue;
        case '(': out += "\\("; continue;
        case ')': out += "\\)"; continue;
        case '\\': out += "\\\\"; continue;
        default: break;
        }
        if (b < 32 || b >= 128)
        {
            // Three digits are written even for small values, so a digit that follows in the text
            // is not read as part of the escape. Byte 200 is 3 * 64 + 1 * 8 + 0 and gives \310.
            out += '\\';
            out += static_cast<char>('0' + (b >> 6));
            out += static_cast<char>('0' + ((b >> 3) & 7));
            out += static_cast<char>('0' + (b & 7));
        }
        else
            out += static_cast<char>(b);
    }
    return out;
}

std::string EscapePDFStringValue(std::string_view text)
{
    return EscapePDFString(text.data(), text.size());
}

bool IsPdfSpace(uint8_t c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

bool IsPdfDelimiter(uint8_t c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

int HexDigitValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PdfNameBody(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string body;
    body.reserve(text.size());
    for (const char ch : text)
    {
        const auto c = static_cast<uint8_t>(ch);
        // A plain "#" would make a reader take the next two characters as digits, so it is coded
        // as well. "A B" becomes A#20B.
        if (c > 32 && c < 127 && !IsPdfDelimiter(c) && c != '#')
            body += ch;
        else
        {
            body += '#';
            body += kHex[c >> 4];
            body += kHex[c & 15];
        }
    }
    return body;
}
