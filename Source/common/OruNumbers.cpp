// Numeric conventions the output depends on: rounding, MulDiv and plain decimals.
#include "common/OruNumbers.h"

#include <cmath>
#include <limits>

int32_t RoundEven(double value)
{
    // nearbyint honours the default rounding mode, which sends halves to the even neighbour.
    const double r = std::nearbyint(value);
    if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min())))
        return std::numeric_limits<int32_t>::min();
    if (r > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

int64_t RoundEven64(long double value)
{
    // rint rounds like nearbyint in the default mode; it may raise "inexact", which nothing reads,
    // and avoids saving the floating-point environment, which costs more than the rounding.
    const long double r = std::rint(value);
    if (!(r >= static_cast<long double>(std::numeric_limits<int64_t>::min())))
        return std::numeric_limits<int64_t>::min();
    if (r >= static_cast<long double>(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    // r is already integral, so llrint converts it exactly; a cast would switch the x87 control
    // word to truncation and back, which stalls the pipeline for longer than the rest together.
    return std::llrint(r);
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t num = product < 0 ? 0ULL - static_cast<uint64_t>(product) : static_cast<uint64_t>(product);
    const uint64_t den = c < 0 ? 0ULL - static_cast<uint64_t>(static_cast<int64_t>(c)) : static_cast<uint64_t>(c);
    const uint64_t q = (num + den / 2) / den;   // half away from zero
    if (q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
        return -1;                              // the result does not fit: Windows answers -1
    return negative ? static_cast<int32_t>(0 - static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

std::string IntToStr(int64_t value)
{
    char buf[24];
    char* p = buf + sizeof buf;
    uint64_t v = value < 0 ? 0ULL - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do
    {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        *--p = '-';
    return std::string(p, buf + sizeof buf);
}
