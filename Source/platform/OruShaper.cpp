// Which texts are shaped, and which are reordered for display.
#include "platform/OruShaper.h"

namespace
{
struct TOruRange
{
    char16_t First, Last;
};

bool InAnyRange(char16_t c, const TOruRange* ranges, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (c >= ranges[i].First && c <= ranges[i].Last)
            return true;
    return false;
}

// Scripts whose letters join or form clusters, and combining marks, which a face positions.
// Presentation forms are already the shaped letters and need nothing.
constexpr TOruRange kShaped[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05C7}, {0x0600, 0x08FF}, {0x0900, 0x0FFF},
    {0x1000, 0x109F}, {0x1100, 0x11FF}, {0x1780, 0x18AF}, {0x1A00, 0x1C4F}, {0x1DC0, 0x1DFF},
    {0x200C, 0x200D}, {0x20D0, 0x20FF}, {0xA800, 0xABFF}, {0xFE20, 0xFE2F},
};

// Right-to-left letters; the high surrogates stand for the right-to-left scripts beyond the
// basic plane (U+10800 to U+10FFF, U+1E800 to U+1EFFF).
constexpr TOruRange kRightToLeft[] = {
    {0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFE}, {0xD802, 0xD803}, {0xD83A, 0xD83B},
};
}

bool OruNeedsShaping(std::u16string_view text)
{
    for (const char16_t c : text)
        if (c >= 0x0300 && InAnyRange(c, kShaped, std::size(kShaped)))
            return true;
    return false;
}

bool OruHasRightToLeft(std::u16string_view text)
{
    for (const char16_t c : text)
        if (c >= 0x0590 && InAnyRange(c, kRightToLeft, std::size(kRightToLeft)))
            return true;
    return false;
}
