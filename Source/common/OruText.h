// Text helpers shared by the subsystems: ASCII case folding, comparison without case, trimming,
// hexadecimal strings and UTF-8. Only 'A'-'Z' and 'a'-'z' fold; every other byte stays as it is, so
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

// Appends the UTF-8 form of a character (at most U+10FFFF, no surrogate).
void AppendUtf8(std::string& out, char32_t c);
// UTF-16 text as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);
// The longest start of a UTF-8 text of at most the given bytes that ends between characters.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);
