// Stream filters: Flate through zlib, RunLength, ASCII85 and ASCIIHex.
#pragma once

#include <string>
#include <string_view>

// zlib stream (header and Adler-32) at a zlib level; false when zlib fails.
bool FlateCompress(std::string_view data, int zlibLevel, std::string& out);
// Inflates a zlib stream; false when the data are damaged.
bool FlateDecompress(std::string_view data, std::string& out);

// RunLength data ending with the end-of-data byte 128; empty for empty input.
std::string RunLengthEncodeBytes(std::string_view data);
// ASCII85 with line feeds every 80 characters, ending with "~>" and a line feed.
std::string Ascii85EncodeBytes(std::string_view data);
// Raises "Encoding Error" for a byte outside the alphabet.
std::string Ascii85DecodeBytes(std::string_view data);
// Lower-case hexadecimal, a line feed every 40 input bytes, ending with ">" and a line feed.
std::string AsciiHexEncodeBytes(std::string_view data);
