// Real-world metafiles with text: what poppler extracts holds the known lines, in reading order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interactive/OruPDFDevEX.h"
#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"

namespace
{
struct TKnownText
{
    const char* File;                   // under the corpus's emf directory
    // In reading order. Lines in faces that are not installed are left out: the replacement
    // face's widths differ from the advances, and readers see gaps inside words.
    std::vector<std::string> Lines;
};

// Collapses runs of blanks and line ends to one blank, so that layout does not matter.
std::string Flat(const std::string& text)
{
    std::string flat;
    for (const char c : text)
    {
        const bool blank = c == ' ' || c == '\n' || c == '\f' || c == '\r';
        if (blank && (flat.empty() || flat.back() == ' '))
            continue;
        flat += blank ? ' ' : c;
    }
    return flat;
}
}

TEST(TextCorpus, KnownLinesComeOutInReadingOrder)
{
    const std::string corpus = SharedCorpusDir();
    if (corpus.empty())
        GTEST_SKIP() << "the shared corpus is not available";
    const TKnownText cases[] = {
        {"windows-spool/EMFSpool_0006.emf",
         {"FileSystemWatcher Class", ".NET Framework Class Library", "Listens to the file system change notifications",
          "Remarks", "You can watch for changes in files and subdirectories of the specified directory."}},
        {"freehep/TestFonts.emf",
         {"[java.awt.Font[family=Serif,name=Serif,style=plain,size=12]]", "This font is a standard font: Serif.",
          // Characters beyond the code page, from the composite fonts and a face that has the dingbats.
          "Unicode chars (greek, dingbats): \u03B1 \u03B2 \u03B3 \u263A \u2665 \u2729 \u270C in Serif"}},
        {"apache-poi/SimpleEMF_mac.emf",
         {"Apache Tika - Apache Tika", "from various documents using existing parser libraries.",
          "See the Apache Tika Incubation Status page for the current incubation status."}},
        {"libemf2svg-ea/EA-test-file-020.emf", {"\u00ABFeatureType\u00BB", "Veglenke", "\u00ABCodeList\u00BB"}},
        {"pyemf3/test-fontbackground.emf",
         {"height=48", "height=-48", "Times New Roman", "All text should be on a green background"}},
    };
    for (const TKnownText& c : cases)
    {
        SCOPED_TRACE(c.File);
        const std::string emf = ReadFileBytes(corpus + "/emf/" + c.File);
        ASSERT_FALSE(emf.empty());
        TPdfTestDevice t;
        TOruPDFDevice& device = *t.Device;
        device.FInfoBlock.DontSaveInfo = true;
        device.BeginDoc(595, 842, 72, 0);
        device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
        device.EndDoc();
        const std::string path = t.SaveTemp("corpus-text.pdf");
        std::string report;
        EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
        const std::string text = Flat(RunCommand("pdftotext '" + path + "' -").Output);
        size_t at = 0;
        for (const std::string& line : c.Lines)
        {
            const size_t found = text.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << "\n" << text.substr(0, 2000);
            if (found != std::string::npos)
                at = found + line.size();
        }
    }
}
