// Conformance run over the shared corpus of real-world metafiles: each one converts without a
// crash into a PDF that qpdf accepts, or is refused with a clean error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "support/OruCorpusFiles.h"
#include "support/OruDrawnPage.h"
#include "support/OruTestFiles.h"

namespace
{
// The corpus files whose manifest row says "yes" in any of the named columns.
std::vector<std::string> ManifestFiles(const std::string& corpus, const std::vector<std::string>& columns)
{
    std::ifstream in(corpus + "/MANIFEST.tsv");
    std::string line;
    std::vector<size_t> wanted;
    std::vector<std::string> files;
    const auto split = [](const std::string& text) {
        std::vector<std::string> fields;
        std::istringstream s(text);
        for (std::string f; std::getline(s, f, '\t');)
            fields.push_back(f);
        return fields;
    };
    if (std::getline(in, line))
    {
        const std::vector<std::string> head = split(line);
        for (size_t i = 0; i < head.size(); ++i)
            if (std::find(columns.begin(), columns.end(), head[i]) != columns.end())
                wanted.push_back(i);
    }
    while (std::getline(in, line))
    {
        const std::vector<std::string> fields = split(line);
        if (fields.empty() || fields[0].compare(0, 4, "emf/") != 0)
            continue;
        for (const size_t i : wanted)
            if (i < fields.size() && fields[i] == "yes")
            {
                files.push_back(corpus + "/" + fields[0]);
                break;
            }
    }
    return files;
}

// Converts a metafile through the C interface as one page; empty when it gives no PDF.
std::string ConvertMetafile(const std::string& file)
{
    const uint32_t metafile = ORUPDF_GetEnhMetaFile(file.c_str());
    if (metafile == 0)
        return std::string();
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ORUPDF_SetIProp(h, 2, 3);           // Flate, fast
    std::string pdf;
    if (ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, nullptr) == 0 &&
        ORUPDF_Action(h, 4544, static_cast<int32_t>(metafile), nullptr) == 0 &&
        ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr) == 0)
    {
        const int32_t size = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
        pdf.assign(static_cast<size_t>(size), '\0');
        ORUPDF_Action(h, ORUPDF_COPYOUTPUT, size, pdf.data());
    }
    ORUPDF_DeleteEnhMetaFile(metafile);
    ORUPDF_Finalize(h);
    return pdf;
}
}

TEST(Corpus, EveryEnhancedMetafileConverts)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    const std::vector<std::string> files = FilesBelow(corpus + "/emf", ".emf");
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

// The files with bitmap records: qpdf accepts them and poppler renders them without an error.
TEST(Corpus, MetafilesWithBitmapsRenderWithoutErrors)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    const std::vector<std::string> files = ManifestFiles(corpus, {"bitmap_any", "stretchdibits"});
    ASSERT_FALSE(files.empty());
    int rendered = 0, refused = 0;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string pdf = ConvertMetafile(file);
        if (pdf.empty())
        {
            ++refused;
            continue;
        }
        const std::string path = TestTempPath("bitmaps.pdf");
        WriteFileBytes(path, pdf);
        std::string report;
        EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
        const TCommandResult r = RunCommand("pdftoppm -r 20 -png '" + path + "' 2>&1 >/dev/null");
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Output, "") << "poppler reported errors";
        rendered += r.ExitCode == 0 && r.Output.empty();
        std::remove(path.c_str());
    }
    std::cout << "corpus bitmaps: " << files.size() << " metafiles, " << rendered << " rendered cleanly, " << refused
              << " without a document\n";
}

// The files whose drawing once made readers warn (a closepath without a current point, a page
// larger than readers draw) or that lean on clips, patterns and pen styles: with the converter's
// clip option mupdf and ghostscript draw each without a word.
TEST(Corpus, NamedFilesDrawWithoutReaderWarnings)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    const char* const files[] = {
        "libuemf/test_mm_text_ref.emf", "libuemf/test_mm_lometric_ref.emf", "libuemf/test_mm_himetric_ref.emf",
        "libuemf/test_mm_loenglish_ref.emf", "libuemf/test_mm_hienglish_ref.emf", "libuemf/test_mm_twips_ref.emf",
        "libuemf/test_mm_isotropic_ref.emf", "libuemf/test_mm_anisotropic_ref.emf", "libuemf/test_libuemf_ref.emf",
        "libuemf/test_libuemf_ref30.emf", "libemf2svg/test-039.emf", "libemf2svg/test-040.emf",
        "libemf2svg/test-065.emf", "libemf2svg/test-179.emf", "hughbe-misc/image-type_test-2.emf",
        "hughbe-misc/image-type_test-3.emf", "hughbe-misc/NicheRecords.emf", "pyemf3/test-stockobject.emf",
        "libreoffice-qa/LibreOffice_image15.emf", "freehep/TestLineStyles.emf",
    };
    for (const char* name : files)
    {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFileBytes(corpus + "/emf/" + name);
        if (bytes.empty())
            continue;                   // not in this copy of the corpus
        EXPECT_EQ(DrawnPage(bytes, 0x0020).ReaderWarnings(), "");
    }
}
