// Numeric conventions the output depends on: rounding, MulDiv and plain decimals.
#pragma once

#include <cstdint>
#include <string>

// Nearest integer, halves to the even neighbour.
int32_t RoundEven(double value);
int64_t RoundEven64(long double value);

// A 64-bit value brought into the 32-bit range, saturating: sums and differences of
// coordinates are computed in 64 bits and stored with it, so extreme input never wraps.
constexpr int32_t ClampInt32(int64_t value)
{
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

// (a * b) / c with a 64-bit intermediate, rounded half away from zero; c == 0 gives -1.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Plain decimal with a leading minus, independent of the C locale.
std::string IntToStr(int64_t value);
