// The English names of the East Asian Windows faces that documents name in their own script.
#pragma once

#include <cstddef>
#include <string>

// The English name of a face given by its native name ("ＭＳ ゴシック" is "MS Gothic", "宋体"
// "SimSun"); empty for any other name. Full-width Latin letters and the ideographic space
// compare as their ASCII forms, and the name ends at its first zero unit.
std::string EnglishFaceName(const char16_t* face, size_t units);
