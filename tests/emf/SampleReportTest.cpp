// The report sample that the converter's main job writes: text, a bitmap, shapes and a link.
#include <gtest/gtest.h>

#include <string>

#include "Quov200A.h"
#include "support/OruSamples.h"
#include "support/OruTestFiles.h"

TEST(SampleReport, FileInTheRepositoryMatchesTheBuilder)
{
    const std::string expected = OruReportSample();
    const std::string committed = ReadFileBytes(std::string(QUOV_SOURCE_DIR) + "/samples/report.emf");
    if (committed != expected)
    {
        const std::string path = TestTempPath("report.emf");
        WriteFileBytes(path, expected);
        ADD_FAILURE() << "samples/report.emf differs from the builder; the builder's bytes are in " << path;
    }
}

TEST(SampleReport, ConvertsToTextImageAndLinkThatReadersSee)
{
    const std::string emf = OruReportSample();
    const uint32_t metafile =
        ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
    ASSERT_NE(metafile, 0u);
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    ORUPDF_SetIProp(h, 2, 3);       // Flate
    ORUPDF_SetIProp(h, 27, 1);      // automatic links
    const std::string path = TestTempPath("report.pdf");
    // Given a path, the engine writes the document there, so the tools below can open it without
    // copying any output from memory.
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);
    EXPECT_EQ(ORUPDF_Action(h, 4544, static_cast<int32_t>(metafile), nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, 4555, 0, nullptr), 0);      // no damaged record
    // Finalising ends the handle, so the error query comes before it and the readers only start
    // after it.
    ORUPDF_Finalize(h);
    ORUPDF_DeleteEnhMetaFile(metafile);

    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    const std::string text = RunCommand("pdftotext -layout '" + path + "' -").Output;
    for (const char* words : {"Quarterly report", "Made with quovpdf", "Sales grew in every region",
                              "Zürich, Kraków and", "Malmö", "Monthly figures"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
    const std::string images = RunCommand("pdfimages -list '" + path + "'").Output;
    // The columns are type, width, height, colour space, components and bits per component, so
    // this asks for a 64 by 48 RGB image with 8 bits in each of 3 components.
    EXPECT_NE(images.find("image      64    48  rgb     3   8"), std::string::npos) << images;
    const std::string urls = RunCommand("pdfinfo -url '" + path + "'").Output;
    EXPECT_NE(urls.find("http://example.com/reports"), std::string::npos) << urls;
    const std::string fonts = RunCommand("pdffonts '" + path + "'").Output;
    EXPECT_NE(fonts.find("Arial,Bold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Times New Roman"), std::string::npos) << fonts;
}
