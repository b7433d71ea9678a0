// Numeric conventions the output depends on: rounding, MulDiv and plain decimals.
#pragma once

#include <cstdint>
#include <string>

// Nearest integer, halves to the even neighbour.
int32_t RoundEven(double value);
int64_t RoundEven64(long double value);

// (a * b) / c with a 64-bit intermediate, rounded half away from zero; c == 0 gives -1.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Plain decimal with a leading minus, independent of the C locale.
std::string IntToStr(int64_t value);
