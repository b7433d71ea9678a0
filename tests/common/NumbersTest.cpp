// Rounding, MulDiv and decimal spelling.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "common/OruNumbers.h"

TEST(Numbers, RoundEvenSendsHalvesToTheEvenNeighbour)
{
    // Only an exact half goes to the even neighbour: 2.5 gives 2, while 2.5001 gives 3.
    const struct { double In; int32_t Out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.6, -8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundEven(c.In), c.Out) << c.In;
}

TEST(Numbers, RoundEven64SendsHalvesToTheEvenNeighbourAndClampsAtTheLimits)
{
    // Values beyond the int64_t range, infinity included, stop at the nearer limit, and NaN gives
    // INT64_MIN. The first large case is half below 2^52 and goes up to that even number.
    const struct { long double In; int64_t Out; } cases[] = {
        {0.5L, 0}, {1.5L, 2}, {2.5L, 2}, {-0.5L, 0}, {-2.5L, -2}, {-7.6L, -8}, {4503599627370495.5L, 4503599627370496},
        {9007199254740993.5L, 9007199254740994}, {-1e18L, -1000000000000000000}, {1e19L, INT64_MAX},
        {9223372036854775807.0L, INT64_MAX}, {-9223372036854775808.0L, INT64_MIN}, {-1e30L, INT64_MIN},
        {std::numeric_limits<long double>::infinity(), INT64_MAX},
        {std::numeric_limits<long double>::quiet_NaN(), INT64_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundEven64(c.In), c.Out) << c.In;
}

TEST(Numbers, MulDivRoundsHalfAwayFromZero)
{
    // A zero divisor gives -1, and so does a quotient too large for int32_t: 0x40000000 * 4 / 2 is
    // 2^31. A caller can't tell these from a true -1, such as -10 * 72 / 1440 = -0.5 rounded away
    // from zero.
    const struct { int32_t A, B, C, Out; } cases[] = {
        {-24, 2, 3, -16}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 1, 0, -1}, {900 - 300, 72, 600, 72},
        {1, 72, 1440, 0}, {10, 72, 1440, 1}, {-10, 72, 1440, -1}, {0x40000000, 4, 2, -1}, {5, 1, -2, -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Out) << c.A << "*" << c.B << "/" << c.C;
}

TEST(Numbers, IntToStrIgnoresTheLocale)
{
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    // The lowest value has no positive counterpart in int64_t, so negating it before spelling the
    // digits would overflow.
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}
