// Display order of Hebrew and Arabic text for the advance widths of text output.
#include <gtest/gtest.h>

#include "platform/OruBidi.h"
#include "platform/OruPlatform.h"

TEST(Bidi, DisplayOrderAndOrderArray)
{
    // An order entry belongs to a character in logical order and holds its place on display. In
    // "hebrew with digits" the first letter goes to place 7 and the digit 1, at index 5, to place
    // 0, since digits keep their own direction.
    const struct { const char* name; std::u16string text; bool rtl; std::u16string display; std::vector<int32_t> order; }
        kCases[] = {
            {"hebrew word", u"שלום", false, u"םולש", {3, 2, 1, 0}},
            {"hebrew with digits", u"שלום 123", false, u"123 םולש", {7, 6, 5, 4, 3, 0, 1, 2}},
            {"latin then hebrew", u"ab שלום", false, u"ab םולש", {0, 1, 2, 6, 5, 4, 3}},
            {"arabic with digits", u"سلام 12", false, u"12 مالس", {6, 5, 4, 3, 2, 0, 1}},
            {"brackets mirrored", u"א(ב)", true, u"(ב)א", {3, 2, 1, 0}},
            {"surrogate pair kept whole", u"א\U0001F600ב", true, u"ב\U0001F600א", {3, 1, 2, 0}},
            {"latin only", u"abc", false, u"abc", {0, 1, 2}},
        };
    TOruBidi& bidi = OruLinuxPlatform().Bidi;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::u16string display;
        std::vector<int32_t> order;
        // Both results are indexed by UTF-16 code unit, so the two halves of a surrogate pair have
        // entries of their own and must stay in sequence.
        ASSERT_TRUE(bidi.Reorder(c.text, c.rtl, display, order));
        EXPECT_TRUE(display == c.display);
        EXPECT_EQ(order, c.order);
    }
}

TEST(Bidi, AdvanceWidthsFollowTheirCharacters)
{
    std::u16string display;
    std::vector<int32_t> order;
    ASSERT_TRUE(OruLinuxPlatform().Bidi.Reorder(u"שלום 12", false, display, order));
    int32_t dx[] = {10, 11, 12, 13, 5, 7, 8};     // logical order: four letters, blank, two digits
    // Each width moves to the place its order entry names: the order is {6, 5, 4, 3, 2, 0, 1}, so
    // width 10 goes to place 6 and the digit widths 7 and 8 go to places 0 and 1.
    OruPermuteToDisplay(order, dx, 7);
    EXPECT_EQ(std::vector<int32_t>(dx, dx + 7), (std::vector<int32_t>{7, 8, 5, 13, 12, 11, 10}));
    int32_t shortDx[] = {1, 2};
    OruPermuteToDisplay(order, shortDx, 2);        // an order array of another length changes nothing
    EXPECT_EQ(shortDx[0], 1);
}
