// Encoding dictionaries of the Windows character sets: the differences to WinAnsiEncoding.
#pragma once

#include <cstdint>

// The body of the /Encoding dictionary for a charset (every charset without its own table
// gets the Euro sign at 128).
const char* OruEncodingText(int32_t charset);

// The characters the codes of a Windows symbol face stand for (Symbol, Wingdings, Webdings), for
// the /ToUnicode map of its fonts: 256 entries, 0 where a code has none. Null for other faces.
const char16_t* OruSymbolFaceCharacters(const char* face);

#include <string>
#include <utility>
#include <vector>

// A /ToUnicode CMap program: each code (of one or two bytes) with the UTF-16 text it stands for.
std::string OruToUnicodeCMap(const std::vector<std::pair<uint16_t, std::u16string>>& entries, int codeBytes);
