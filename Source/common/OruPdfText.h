// Escaping of literal strings inside document objects (info entries, names of
// destinations, titles, field values, scripts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Backslash escapes for BS, TAB, LF, CR, "(", ")" and "\"; every other byte below 32
// and every byte from 128 as a backslash and three octal digits; other bytes copied.
std::string EscapePDFString(const char* bytes, size_t count);
std::string EscapePDFStringValue(std::string_view text);

// Character classes of PDF syntax: white space (NUL, TAB, LF, FF, CR, blank), the delimiters
// that end a name or a number, and the value of a hexadecimal digit (-1 for any other byte).
bool IsPdfSpace(uint8_t c);
bool IsPdfDelimiter(uint8_t c);
int HexDigitValue(uint8_t c);

// Text as the body of a PDF name: bytes outside the printable range (the bytes of UTF-8
// characters among them), delimiters and "#" become "#" with two hexadecimal digits, so the
// name cannot break the syntax of the dictionary or content it is written into.
std::string PdfNameBody(std::string_view text);
