// ASCII text helpers shared by the subsystems: case folding, comparison without case, trimming
// and hexadecimal strings. Only 'A'-'Z' and 'a'-'z' fold; every other byte stays as it is, so
// the results never depend on the C locale.
#pragma once

#include <string>
#include <string_view>

std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);
// Equal apart from the case of ASCII letters.
bool SameTextAscii(std::string_view a, std::string_view b);
// Without the leading and trailing bytes up to 32 (blanks and control bytes).
std::string TrimControls(std::string_view text);
// Bytes as a PDF hexadecimal string: "<", two lower-case digits per byte, ">".
std::string HexString(std::string_view bytes);
