// Path objects of a PDF's content as qpdf's content parser reads them.
#pragma once

#include <string>

// Every content stream of the file at `path` (pages, forms, tiling patterns) read with qpdf:
// an operator other than path construction or clipping between the start of a path and its
// painting operator, or a painting, clipping or closepath operator without a path, is listed as
// "operator after previous" (a line each, at most eight). Empty when every path is whole.
std::string BrokenPaths(const std::string& path);
