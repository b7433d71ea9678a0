// Word boxes of a PDF as poppler's pdftotext -bbox reports them.
#include "support/OruPdfWords.h"

#include <regex>

#include "support/OruTestFiles.h"

// Runs pdftotext on a PDF and picks each word element out of its output with a regular expression,
// keeping the printed order; FindWord then searches such a list. Output without word elements
// gives an empty list.
std::vector<TPdfWord> PdfWords(const std::string& path)
{
    const std::string html = RunCommand("pdftotext -bbox " + ShellQuoted(path) + " -").Output;
    std::vector<TPdfWord> words;
    const std::regex re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                         (*it)[5]});
    return words;
}

// The result points into words, so it holds only while that vector lives unchanged.
const TPdfWord* FindWord(const std::vector<TPdfWord>& words, const std::string& text)
{
    for (const TPdfWord& w : words)
        if (w.Text == text)
            return &w;
    return nullptr;
}
