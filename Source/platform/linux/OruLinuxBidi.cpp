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
    bool VisualRuns(std::u16string_view text, bool rightToLeft, std::vector<TOruBidiRun>& runs) override;
};

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A text as FriBidi's code points, each with its resolved level and its place in display order.
struct TOruBidiLine
{
    std::vector<FriBidiChar> Chars;
    std::vector<size_t> First;              // first UTF-16 unit of each code point, and the end
    std::vector<FriBidiCharType> Types;
    std::vector<FriBidiLevel> Levels;
    std::vector<FriBidiStrIndex> Map;       // Map[v]: the code point shown at display position v
    FriBidiParType Base = FRIBIDI_PAR_LTR;
};

void ReadCodePoints(std::u16string_view text, TOruBidiLine& line)
{
    line.Chars.reserve(text.size());
    line.First.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
    {
        line.First.push_back(i);
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            line.Chars.push_back(0x10000 + ((static_cast<FriBidiChar>(text[i]) - 0xD800) << 10) +
                                 (static_cast<FriBidiChar>(text[i + 1]) - 0xDC00));
            ++i;
        }
        else
            line.Chars.push_back(text[i]);
    }
    line.First.push_back(text.size());
}

// The levels of the code points and the display order; visual receives the characters with
// brackets mirrored when asked for. reorderMarks puts combining marks after their base.
bool ResolveLine(std::u16string_view text, bool rightToLeft, bool reorderMarks, TOruBidiLine& line,
                 std::vector<FriBidiChar>* visual)
{
    if (text.size() > 0x3FFFFFFF)        // beyond FriBidi's index type
        return false;
    ReadCodePoints(text, line);
    const size_t n = line.Chars.size();
    const auto len = static_cast<FriBidiStrIndex>(n);
    line.Types.resize(n);
    line.Levels.resize(n);
    line.Map.resize(n);
    std::vector<FriBidiBracketType> brackets(n);
    fribidi_get_bidi_types(line.Chars.data(), len, line.Types.data());
    fribidi_get_bracket_types(line.Chars.data(), len, line.Types.data(), brackets.data());
    line.Base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(line.Types.data(), brackets.data(), len, &line.Base, line.Levels.data()) ==
        0)
        return false;
    if (visual)
    {
        *visual = line.Chars;
        fribidi_shape_mirroring(line.Levels.data(), len, visual->data());
    }
    for (FriBidiStrIndex i = 0; i < len; ++i)
        line.Map[static_cast<size_t>(i)] = i;
    // Reordering moves the levels into display order as well; the runs need them logical.
    std::vector<FriBidiLevel> levels = line.Levels;
    return fribidi_reorder_line(reorderMarks ? FRIBIDI_FLAG_REORDER_NSM : 0, line.Types.data(), len, 0, line.Base,
                                levels.data(), visual ? visual->data() : nullptr, line.Map.data()) != 0;
}

bool TOruLinuxBidi::Reorder(std::u16string_view text, bool rightToLeft, std::u16string& display,
                            std::vector<int32_t>& order)
{
    display.assign(text.begin(), text.end());
    order.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    if (text.empty())
        return true;
    // No Arabic shaping here, so the characters stay the ones the font's code page can hold.
    TOruBidiLine line;
    std::vector<FriBidiChar> visual;
    if (!ResolveLine(text, rightToLeft, true, line, &visual))
        return false;
    display.clear();
    for (size_t v = 0; v < line.Chars.size(); ++v)
    {
        const auto logical = static_cast<size_t>(line.Map[v]);
        const FriBidiChar c = visual[v];
        for (size_t unit = line.First.at(logical); unit < line.First.at(logical + 1); ++unit)
            order[unit] = static_cast<int32_t>(display.size() + unit - line.First[logical]);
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

bool TOruLinuxBidi::VisualRuns(std::u16string_view text, bool rightToLeft, std::vector<TOruBidiRun>& runs)
{
    runs.clear();
    TOruBidiLine line;
    if (text.empty())
        return true;
    if (!ResolveLine(text, rightToLeft, false, line, nullptr))
        return false;
    // Neighbours in display order belong to one run when they are neighbours in the text at the
    // same level, in the direction of that level.
    size_t previous = 0;
    for (size_t v = 0; v < line.Chars.size(); ++v)
    {
        const auto logical = static_cast<size_t>(line.Map[v]);
        const bool rtl = (line.Levels[logical] & 1) != 0;
        const bool joins = v > 0 && line.Levels[previous] == line.Levels[logical] &&
                           (rtl ? logical + 1 == previous : previous + 1 == logical);
        const auto start = static_cast<int32_t>(line.First[logical]);
        const auto units = static_cast<int32_t>(line.First[logical + 1] - line.First[logical]);
        if (joins)
        {
            TOruBidiRun& run = runs.back();
            if (rtl)
                run.Start = start;
            run.Length += units;
        }
        else
            runs.push_back({start, units, rtl});
        previous = logical;
    }
    return true;
}
}

std::unique_ptr<TOruBidi> OruCreateLinuxBidi()
{
    return std::make_unique<TOruLinuxBidi>();
}
