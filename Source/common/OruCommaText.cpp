// Comma text: the list format of the font-name properties.
#include "common/OruCommaText.h"

#include <cstdint>

namespace
{
bool IsBlank(char ch)
{
    const auto b = static_cast<uint8_t>(ch);
    return b >= 1 && b <= ' ';
}
}

// Each pass starts on a non-blank byte and takes one item, the blanks after it and at most one
// comma. So a b,,"c, d" gives a, b, an empty item and c, d.
std::vector<std::string> CommaTextToList(std::string_view text)
{
    std::vector<std::string> items;
    // A zero byte ends the text, as it does for the host's zero-terminated strings.
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n)
    {
        std::string item;
        if (text[p] == '"')
        {
            ++p;
            // Without a closing quote the item runs to the end of the text.
            while (p < n)
            {
                if (text[p] == '"')
                {
                    if (p + 1 < n && text[p + 1] == '"')
                    {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        }
        else
        {
            const size_t start = p;
            // The cast keeps bytes from 0x80 up in the item; as signed chars they would compare
            // below a blank and end it.
            while (p < n && static_cast<uint8_t>(text[p]) > ' ' && text[p] != ',')
                ++p;
            item.assign(text.substr(start, p - start));
        }
        items.push_back(std::move(item));
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == ',')
        {
            // Only a comma in the last byte counts here: "a," gives a and an empty item, but a
            // blank after the comma leaves just a.
            if (p + 1 == n)
                items.emplace_back();
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
    return items;
}
