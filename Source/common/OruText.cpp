// Text helpers shared by the subsystems.
#include "common/OruText.h"

#include <cstdint>

namespace
{
// Folds, compares, trims and converts byte strings. The two character functions hold the case rule
// for the whole strings and for the comparison, so these agree with each other. The UTF-16
// conversion joins surrogate pairs first and hands complete characters to AppendUtf8, which does
// no checking of its own. Nothing keeps state between calls.
char UpperChar(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        c = UpperChar(c);
    return text;
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        c = LowerChar(c);
    return text;
}

bool SameTextAscii(std::string_view a, std::string_view b)
{
    // Folding never changes a length, so unequal sizes settle the answer and the loop can index
    // both texts with one counter.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i]))
            return false;
    return true;
}

std::string TrimControls(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    // Without the cast, bytes from 128 would be negative where char is signed, and UTF-8
    // characters at either end would be trimmed as controls.
    while (begin < end && static_cast<uint8_t>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<uint8_t>(text[end - 1]) <= 32)
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string HexString(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2 + 2);
    hex += '<';
    for (const char c : bytes)
    {
        hex += kDigits[static_cast<uint8_t>(c) >> 4];
        hex += kDigits[static_cast<uint8_t>(c) & 15];
    }
    hex += '>';
    return hex;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string Utf8FromUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            // The high surrogate carries the upper ten bits and the low one the lower ten: D83D
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else
            AppendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? char32_t(0xFFFD) : char32_t(c));
    }
    return out;
}

// The result is a view into the caller's text and lives no longer than that text.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = maxBytes;
    // text[end] is the first byte left out. While it is a continuation byte the cut lies inside a
    // character and moves back: with a three-byte character at 4 to 6 and maxBytes 6, end goes 6,
    // 5, 4.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
