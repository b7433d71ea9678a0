// Small questions tests ask of texts they read back.
#pragma once

#include <cstddef>
#include <string>

// How often `part` occurs in `text`, counting non-overlapping occurrences from the start.
inline size_t CountOf(const std::string& text, const std::string& part)
{
    if (part.empty())
        return 0;
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// UTF-8 of UTF-16 text of the basic plane, as the PDF readers print it.
inline std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text)
    {
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
