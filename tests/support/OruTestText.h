// Small questions tests ask of texts they read back.
#pragma once

#include <cstddef>
#include <string>

// How often `part` occurs in `text`, counting non-overlapping occurrences from the start.
inline size_t CountOf(const std::string& text, const std::string& part)
{
    if (part.empty())
        return 0;
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}
