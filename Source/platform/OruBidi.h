// Reorders right-to-left text into display order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A stretch of text at one embedding level: the UTF-16 units [Start, Start + Length).
struct TOruBidiRun
{
    int32_t Start = 0;
    int32_t Length = 0;
    bool RightToLeft = false;
};

/// Display order of Hebrew and Arabic text, as a screen shows it from left to right.
class TOruBidi
{
public:
    virtual ~TOruBidi() = default;

    /// Reorders text given in logical order. display receives the UTF-16 units in display
    /// order, with brackets and similar characters mirrored inside right-to-left runs;
    /// order receives, for each logical unit, its position in display (a surrogate pair
    /// keeps its two units together and in order). The paragraph runs left to right unless
    /// rightToLeft is set. False when the text cannot be reordered: display is then the
    /// text unchanged and order the identity.
    virtual bool Reorder(std::u16string_view text, bool rightToLeft, std::u16string& display,
                         std::vector<int32_t>& order) = 0;

    /// The runs of text in display order from left to right, each in logical order with its
    /// direction, for a shaper that orders the glyphs of a run itself. False when the text
    /// cannot be reordered.
    virtual bool VisualRuns(std::u16string_view text, bool rightToLeft, std::vector<TOruBidiRun>& runs) = 0;
};

/// Moves per-unit values (advance widths) from logical to display order: the value of
/// logical unit i goes to position order[i]. Positions outside count are ignored.
inline void OruPermuteToDisplay(const std::vector<int32_t>& order, int32_t* values, size_t count)
{
    if (!values || order.size() != count)
        return;
    const std::vector<int32_t> logical(values, values + count);
    for (size_t i = 0; i < count; ++i)
        if (order[i] >= 0 && static_cast<size_t>(order[i]) < count)
            values[order[i]] = logical[i];
}

/// The Linux implementation.
std::unique_ptr<TOruBidi> OruCreateLinuxBidi();
