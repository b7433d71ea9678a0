// Listing the files of a corpus folder.
#include "support/OruCorpusFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace
{
// Walks a folder tree depth first and gathers the paths whose names end in the suffix. FilesBelow
// sorts them afterwards, because readdir promises no order. A folder that cannot be opened adds
// nothing.
void Collect(const std::string& dir, const std::string& suffix, std::vector<std::string>& out)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d))
    {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            continue;
        // stat follows links, so a linked folder is entered too. The length test below also keeps
        // the subtraction from wrapping.
        if (S_ISDIR(st.st_mode))
            Collect(path, suffix, out);
        else if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(path);
    }
    ::closedir(d);
}
}

std::vector<std::string> FilesBelow(const std::string& dir, const std::string& suffix)
{
    std::vector<std::string> files;
    Collect(dir, suffix, files);
    std::sort(files.begin(), files.end());
    return files;
}
