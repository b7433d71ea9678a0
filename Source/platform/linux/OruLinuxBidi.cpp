// Reorders right-to-left text into display order with FriBidi.
#include "platform/OruBidi.h"

#include <fribidi.h>

namespace
{
class TOruLinuxBidi final : public TOruBidi
{
public:
    bool Reorder(std::u16string_view text, bool rightToLeft, std::u16string& display,
                 std::vector<int32_t>& order) override;
};

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

bool TOruLinuxBidi::Reorder(std::u16string_view text, bool rightToLeft, std::u16string& display,
                            std::vector<int32_t>& order)
{
    display.assign(text.begin(), text.end());
    order.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    if (text.empty())
        return true;
    if (text.size() > 0x3FFFFFFF)        // beyond FriBidi's index type
        return false;

    // FriBidi works on code points; first[c] is the first UTF-16 unit of code point c.
    std::vector<FriBidiChar> chars;
    std::vector<size_t> first;
    chars.reserve(text.size());
    first.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        first.push_back(i);
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            chars.push_back(0x10000 + ((static_cast<FriBidiChar>(text[i]) - 0xD800) << 10) +
                            (static_cast<FriBidiChar>(text[i + 1]) - 0xDC00));
            ++i;
        }
        else
            chars.push_back(text[i]);
    }
    first.push_back(text.size());
    const auto len = static_cast<FriBidiStrIndex>(chars.size());

    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    std::vector<FriBidiStrIndex> map(chars.size());
    fribidi_get_bidi_types(chars.data(), len, types.data());
    fribidi_get_bracket_types(chars.data(), len, types.data(), brackets.data());
    FriBidiParType base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0)
        return false;
    // Mirroring follows the resolved levels; no Arabic shaping, so the characters stay
    // the ones the font's code page can hold.
    std::vector<FriBidiChar> visual = chars;
    fribidi_shape_mirroring(levels.data(), len, visual.data());
    for (FriBidiStrIndex i = 0; i < len; ++i)
        map[static_cast<size_t>(i)] = i;
    if (fribidi_reorder_line(FRIBIDI_FLAG_REORDER_NSM, types.data(), len, 0, base, levels.data(), visual.data(),
                             map.data()) == 0)
        return false;

    // map[v] is the logical code point shown at display position v.
    display.clear();
    for (size_t v = 0; v < chars.size(); ++v)
    {
        const auto logical = static_cast<size_t>(map[v]);
        const FriBidiChar c = visual[v];
        for (size_t unit = first.at(logical); unit < first.at(logical + 1); ++unit)
            order[unit] = static_cast<int32_t>(display.size() + unit - first[logical]);
        if (c >= 0x10000)
        {
            display += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            display += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            display += static_cast<char16_t>(c);
    }
    return true;
}
}

std::unique_ptr<TOruBidi> OruCreateLinuxBidi()
{
    return std::make_unique<TOruLinuxBidi>();
}
