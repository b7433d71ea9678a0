// Listing the files of a corpus folder; used by the conformance tests and the benchmarks.
#pragma once

#include <string>
#include <vector>

// The files below a folder and its subfolders whose names end in suffix (and are longer than
// it), sorted by path. A missing folder gives none.
std::vector<std::string> FilesBelow(const std::string& dir, const std::string& suffix);
