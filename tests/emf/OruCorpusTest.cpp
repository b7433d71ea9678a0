// Conformance run over the shared corpus of real-world metafiles: each one converts without a
// crash into a PDF that qpdf accepts, or is refused with a clean error.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "support/OruTestFiles.h"

namespace
{
void FindFiles(const std::string& dir, const std::string& suffix, std::vector<std::string>& out)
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
        if (S_ISDIR(st.st_mode))
            FindFiles(path, suffix, out);
        else if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(path);
    }
    ::closedir(d);
}
}

TEST(Corpus, EveryEnhancedMetafileConverts)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    std::vector<std::string> files;
    FindFiles(corpus + "/emf", ".emf", files);
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    int converted = 0, refused = 0, damaged = 0;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const uint32_t metafile = ORUPDF_GetEnhMetaFile(file.c_str());
        if (metafile == 0)
        {
            ++refused;                  // not even a header: no handle, nothing to play
            continue;
        }
        TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
        ORUPDF_SetIProp(h, 2, 3);       // Flate, fast
        ASSERT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, nullptr), 0);
        const int32_t played = ORUPDF_Action(h, 4544, static_cast<int32_t>(metafile), nullptr);
        damaged += ORUPDF_Action(h, 4555, 0, nullptr) == 1;
        ORUPDF_DeleteEnhMetaFile(metafile);
        ASSERT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
        if (played != 0)
        {
            char text[512];
            ORUPDF_GetLastError(h, text, sizeof text);
            ADD_FAILURE() << "refused: " << text;
            ORUPDF_Finalize(h);
            continue;
        }
        const int32_t size = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
        std::string pdf(static_cast<size_t>(size), '\0');
        ORUPDF_Action(h, ORUPDF_COPYOUTPUT, size, pdf.data());
        ORUPDF_Finalize(h);
        const std::string path = TestTempPath("corpus.pdf");
        WriteFileBytes(path, pdf);
        std::string report;
        if (QpdfCheckPasses(path, &report))
            ++converted;
        else
            ADD_FAILURE() << report;
        std::remove(path.c_str());
    }
    std::cout << "corpus: " << files.size() << " metafiles, " << converted << " converted (" << damaged
              << " with damaged records skipped), " << refused << " refused without a header\n";
}
