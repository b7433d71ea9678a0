// Word boxes of a PDF as poppler's pdftotext -bbox reports them, in points from the top-left.
#pragma once

#include <string>
#include <vector>

struct TPdfWord
{
    double xMin, yMin, xMax, yMax;
    std::string Text;
};

std::vector<TPdfWord> PdfWords(const std::string& path);
// The first word with exactly this text, or null.
const TPdfWord* FindWord(const std::vector<TPdfWord>& words, const std::string& text);
