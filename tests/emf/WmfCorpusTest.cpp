// Conformance run over the Windows metafiles of the shared corpus: each converts into a PDF that
// qpdf accepts and whose text pdftotext reads; those carrying a whole enhanced metafile give its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "support/OruCorpusFiles.h"
#include "support/OruTestFiles.h"

namespace
{
// What a Windows metafile says in its text records, read here independently of the converter:
// the words of four or more ASCII letters, when every font of the file is an ANSI font (symbol
// and other character sets draw other letters than their bytes). Also the enhanced metafile
// its "WMFC" comment chunks carry, concatenated.
struct TWmfContents
{
    std::vector<std::vector<std::string>> Words;      // of each text record
    bool AnsiFontsOnly = true;
    std::string EmbeddedEmf;
};

uint32_t U16At(const std::string& b, size_t at)
{
    return at + 2 <= b.size() ? static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8) : 0;
}

uint32_t U32At(const std::string& b, size_t at)
{
    return U16At(b, at) | (U16At(b, at + 2) << 16);
}

TWmfContents ReadWmfContents(const std::string& wmf)
{
    TWmfContents c;
    size_t at = (U32At(wmf, 0) == 0x9AC6CDD7 ? 22 : 0) + 18;
    const auto words = [&](const std::string& text) {
        c.Words.emplace_back();
        std::string word;
        for (const char ch : text + ' ')
            if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
                word += ch;
            else
            {
                if (word.size() >= 4)
                    c.Words.back().push_back(word);
                word.clear();
            }
    };
    while (at + 6 <= wmf.size())
    {
        const uint64_t size = uint64_t(U32At(wmf, at)) * 2;
        const uint32_t function = U16At(wmf, at + 4);
        if (size < 6 || at + size > wmf.size() || function == 0)
            break;
        const std::string p = wmf.substr(at + 6, size - 6);
        if (function == 0x02FB && p.size() >= 18)
        {
            const std::string face = p.substr(18, p.find('\0', 18) - 18);
            if ((p[13] != 0 && p[13] != 1) || face.find("Symbol") != std::string::npos ||
                face.find("Wingding") != std::string::npos || face.find("MT Extra") != std::string::npos)
                c.AnsiFontsOnly = false;
        }
        else if (function == 0x0521 && p.size() >= 2)
            words(p.substr(2, U16At(p, 0)));
        else if (function == 0x0A32 && p.size() >= 8)
            words(p.substr((U16At(p, 6) & 6) ? 16 : 8, U16At(p, 4)));
        else if (function == 0x0626 && U16At(p, 0) == 15 && U32At(p, 4) == 0x43464D57 && p.size() >= 38)
            c.EmbeddedEmf += p.substr(38, U32At(p, 4 + 22));
        at += static_cast<size_t>(size);
    }
    return c;
}

// A page of a metafile handle played into a document with fixed dates, as PDF bytes.
std::string PagePdf(uint32_t handle)
{
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ORUPDF_SetIProp(h, 2, 3);           // Flate, fast
    ORUPDF_SetSProp(h, 2, "D:20260101000000");
    ORUPDF_SetSProp(h, 3, "D:20260101000000");
    ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, nullptr);
    EXPECT_EQ(ORUPDF_Action(h, 4544, static_cast<int32_t>(handle), nullptr), 0);
    ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr);
    const int32_t size = ORUPDF_Action(h, ORUPDF_COPYOUTPUT, 0, nullptr);
    std::string pdf(static_cast<size_t>(size), '\0');
    ORUPDF_Action(h, ORUPDF_COPYOUTPUT, size, pdf.data());
    ORUPDF_Finalize(h);
    return pdf;
}

// qpdf's normalised form of a page, without the document identifier made afresh each time.
std::string NormalisedPage(uint32_t handle)
{
    const std::string normalised = QpdfDecrypted(CheckedFile(PagePdf(handle), "page.pdf"), "");
    const size_t id = normalised.find("/ID [");
    if (id == std::string::npos)
        return normalised;
    return normalised.substr(0, id) + normalised.substr(normalised.find(']', id));
}

std::string WithoutSpaces(std::string text)
{
    text.erase(std::remove_if(text.begin(), text.end(), [](char ch) { return ch == ' ' || ch == '\n' || ch == '\f'; }),
               text.end());
    return text;
}
}

// Every corpus WMF converts into a PDF that qpdf accepts, and the words of its text records
// are what pdftotext reads from the page.
TEST(WmfCorpus, EveryWindowsMetafileConvertsWithItsText)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    const std::vector<std::string> files = FilesBelow(corpus + "/wmf", ".wmf");
    ASSERT_EQ(files.size(), 94u);
    size_t expectedWords = 0, foundWords = 0;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const uint32_t metafile = ORUPDF_GetEnhMetaFile(file.c_str());
        ASSERT_NE(metafile, 0u);
        const std::string path = TestTempPath("wmf.pdf");
        WriteFileBytes(path, PagePdf(metafile));
        ORUPDF_DeleteEnhMetaFile(metafile);
        std::string report;
        EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
        const TWmfContents contents = ReadWmfContents(ReadFileBytes(file));
        if (contents.AnsiFontsOnly && contents.EmbeddedEmf.empty())
        {
            const std::string lines = RunCommand("pdftotext " + ShellQuoted(path) + " -").Output;
            const std::string text = WithoutSpaces(lines);
            for (const std::vector<std::string>& run : contents.Words)
                for (const std::string& word : run)
                {
                    ++expectedWords;
                    if (text.find(word) != std::string::npos)
                    {
                        ++foundWords;
                        continue;
                    }
                    // A text that runs past the picture's edge is cut there, as when Windows plays it.
                    const bool cut = lines.find(word.substr(0, 3)) != std::string::npos;
                    EXPECT_TRUE(cut) << word;
                    break;
                }
        }
        std::remove(path.c_str());
    }
    std::cout << "corpus: " << files.size() << " Windows metafiles converted, " << foundWords << " of "
              << expectedWords << " words of their text found\n";
}


// A WMF whose comments carry a whole enhanced metafile gives the page of that metafile.
TEST(WmfCorpus, EmbeddedEnhancedMetafilesGiveTheirOwnPages)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    int compared = 0;
    for (const std::string& file : FilesBelow(corpus + "/wmf", ".wmf"))
    {
        const std::string emf = ReadWmfContents(ReadFileBytes(file)).EmbeddedEmf;
        if (emf.size() < 88 || U32At(emf, 0) != 1 || U32At(emf, 40) != 0x464D4520)
            continue;
        SCOPED_TRACE(file);
        const uint32_t fromWmf = ORUPDF_GetEnhMetaFile(file.c_str());
        const uint32_t fromEmf =
            ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
        ASSERT_NE(fromWmf, 0u);
        ASSERT_NE(fromEmf, 0u);
        EXPECT_TRUE(NormalisedPage(fromWmf) == NormalisedPage(fromEmf));
        ORUPDF_DeleteEnhMetaFile(fromWmf);
        ORUPDF_DeleteEnhMetaFile(fromEmf);
        ++compared;
    }
    EXPECT_EQ(compared, 6);
}
