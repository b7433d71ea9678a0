// Encoding dictionaries of the Windows character sets: the differences to WinAnsiEncoding.
#pragma once

#include <cstdint>

// The body of the /Encoding dictionary for a charset (every charset without its own table
// gets the Euro sign at 128).
const char* OruEncodingText(int32_t charset);
