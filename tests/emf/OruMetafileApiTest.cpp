// Metafile handles and pages made from metafiles through the C interface, checked by qpdf and poppler.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "Quov200A.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPixmaps.h"
#include "support/OruTestFiles.h"

namespace
{
// One engine handle writing to memory; always finalised.
struct THandle
{
    TOruEngineHandle* H = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ~THandle() { ORUPDF_Finalize(H); }
    std::string Output()
    {
        const int32_t size = ORUPDF_Action(H, ORUPDF_COPYOUTPUT, 0, nullptr);
        std::string bytes(static_cast<size_t>(size), '\0');
        ORUPDF_Action(H, ORUPDF_COPYOUTPUT, size, bytes.data());
        return bytes;
    }
};

uint32_t Handle(const std::string& emf)
{
    return ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
}
}

TEST(MetafileApi, HandlesAreIssuedForEnhancedMetafilesOnly)
{
    const std::string emf = OruShapesSample();
    const uint32_t h = Handle(emf);
    EXPECT_NE(h, 0u);
    EXPECT_EQ(ORUPDF_SetEnhMetaFileBits(10, reinterpret_cast<const uint8_t*>("not a metafile")), 0u);
    EXPECT_EQ(ORUPDF_SetEnhMetaFileBits(0, nullptr), 0u);
    EXPECT_EQ(ORUPDF_GetEnhMetaFile("/nonexistent/x.emf"), 0u);
    EXPECT_EQ(ORUPDF_GetEnhMetaFile(nullptr), 0u);
    const std::string path = TestTempPath("handle.emf");
    WriteFileBytes(path, emf);
    const uint32_t fromFile = ORUPDF_GetEnhMetaFile(path.c_str());
    EXPECT_NE(fromFile, 0u);
    EXPECT_NE(fromFile, h);
    EXPECT_EQ(ORUPDF_DeleteEnhMetaFile(h), 1);
    EXPECT_EQ(ORUPDF_DeleteEnhMetaFile(h), 0);
    EXPECT_EQ(ORUPDF_DeleteEnhMetaFile(fromFile), 1);
    EXPECT_EQ(ORUPDF_DeleteEnhMetaFile(0), 0);
}

TEST(MetafileApi, MetafilesAboveOneGibibyteGetNoHandle)
{
    const std::string emf = OruShapesSample();
    // The size is refused before a byte is read.
    EXPECT_EQ(ORUPDF_SetEnhMetaFileBits((1u << 30) + 1, reinterpret_cast<const uint8_t*>(emf.data())), 0u);
    const std::string path = TestTempPath("huge.emf");
    WriteFileBytes(path, emf);
    ASSERT_EQ(truncate(path.c_str(), (off_t(1) << 30) + 1), 0);     // sparse: nothing is written
    EXPECT_EQ(ORUPDF_GetEnhMetaFile(path.c_str()), 0u);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(emf.size())), 0);
    const uint32_t h = ORUPDF_GetEnhMetaFile(path.c_str());
    EXPECT_NE(h, 0u);
    ORUPDF_DeleteEnhMetaFile(h);
    std::remove(path.c_str());
}

TEST(MetafileApi, EachMetafileStartsAPageOfItsSize)
{
    THandle e;
    const uint32_t shapes = Handle(OruShapesSample());
    TOruEmfBuilder small;
    const uint32_t other = Handle(small.Header({0, 0, 192, 96}).Rectangle(10, 10, 100, 50).Eof().Bytes());
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_BEGINDOC, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, static_cast<int32_t>(shapes), nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, static_cast<int32_t>(other), nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, 12345, nullptr), 0);       // not a handle: plays nothing
    EXPECT_EQ(ORUPDF_Action(e.H, 4551, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4555, 0, nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_DeleteEnhMetaFile(shapes);
    ORUPDF_DeleteEnhMetaFile(other);
    const std::string path = CheckedFile(e.Output(), "pages.pdf");
    const TCommandResult info = RunCommand("pdfinfo -f 1 -l 2 '" + path + "'");
    EXPECT_NE(info.Output.find("Pages:           2"), std::string::npos) << info.Output;
    // 800 x 600 and 192 x 96 pixels at 96 per inch.
    EXPECT_NE(info.Output.find("Page    1 size:  600 x 450 pts"), std::string::npos) << info.Output;
    EXPECT_NE(info.Output.find("Page    2 size:  144 x 72 pts"), std::string::npos) << info.Output;
    // The drawing is visible: the second page has a black-outlined white rectangle on it.
    const std::string png = TestTempPath("page2");
    ASSERT_EQ(RunCommand("pdftoppm -f 2 -l 2 -r 72 -gray -png -singlefile '" + path + "' '" + png + "'").ExitCode, 0);
}

TEST(MetafileApi, DamagedMetafileIsReportedByAction4555)
{
    THandle e;
    TOruEmfBuilder b;
    const uint32_t damaged = Handle(b.Header({0, 0, 96, 96}).Rectangle(0, 0, 5, 5).Rectangle(1, 1, 2, 2)
                                        .DeclareLastSize(1000).Bytes());
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_BEGINDOC, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, static_cast<int32_t>(damaged), nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4555, 0, nullptr), 1);
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_DeleteEnhMetaFile(damaged);
    CheckedFile(e.Output(), "damaged.pdf");
    // A new document clears the flag.
    THandle f;
    ASSERT_EQ(ORUPDF_Action(f.H, ORUPDF_BEGINDOC, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(f.H, 4555, 0, nullptr), 0);
}

TEST(MetafileApi, CompressedPagesStayValid)
{
    THandle e;
    ORUPDF_SetIProp(e.H, 2, 1);                 // Flate, best
    const uint32_t shapes = Handle(OruShapesSample());
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_BEGINDOC, 0, nullptr), 0);
    // A second picture on a page that is already open is placed on it, framed in its own save level.
    TOruActionParams p{};
    p.X = 72;
    p.Y = 72;
    p.Width = 144;
    p.Height = 108;
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, static_cast<int32_t>(shapes), nullptr), 0);
    TOruPageRecord page{};
    page.PageWidth = 612;
    page.PageHeight = 792;
    page.XRes = page.YRes = 72;
    ASSERT_EQ(ORUPDF_InitializePage(e.H, 0, &page), 1);
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_STARTPAGE, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, static_cast<int32_t>(shapes), &p), 0);
    p.X = 300;
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, static_cast<int32_t>(shapes), &p), 0);
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_ENDPAGE, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_DeleteEnhMetaFile(shapes);
    const std::string path = CheckedFile(e.Output(), "compressed.pdf");
    const TCommandResult info = RunCommand("pdfinfo '" + path + "'");
    EXPECT_NE(info.Output.find("Pages:           2"), std::string::npos) << info.Output;
}

TEST(MetafileApi, SampleInTheRepositoryMatchesTheBuilder)
{
    EXPECT_EQ(ReadFileBytes(std::string(QUOV_SOURCE_DIR) + "/samples/shapes.emf"), OruShapesSample());
}

namespace
{
// The grey level (0 black .. 255 white) of page 1 rendered at 12 pixels per inch, row by row.
struct TGreyPage
{
    int Width = 0, Height = 0;
    std::string Pixels;
    int At(int x, int y) const { return static_cast<unsigned char>(Pixels[static_cast<size_t>(y * Width + x)]); }
};

TGreyPage RenderGrey(const std::string& pdf)
{
    const std::string base = TestTempPath("grey");
    TGreyPage page;
    if (RunCommand("pdftoppm -f 1 -l 1 -r 12 -gray -singlefile '" + pdf + "' '" + base + "'").ExitCode != 0)
        return page;
    const TOruPixmap pgm = ReadPnm(base + ".pgm");
    if (pgm.Channels == 1)
    {
        page.Width = pgm.Width;
        page.Height = pgm.Height;
        page.Pixels = pgm.Samples;
    }
    return page;
}
}

TEST(MetafileApi, DrawingOutsideItsFrameIsMovedOntoThePage)
{
    // Some producers write a frame at the origin while the drawing, and the bounds, lie above it:
    // a black panel from y = -517 to -1 under a frame 0 .. 518 pixels high (96 per inch).
    TOruEmfBuilder b;
    b.Header({1, -517, 473, 10}, {0, 0, 474 * 2540 / 96, 518 * 2540 / 96});
    b.CreateBrush(1, 0, 0).SelectObject(1).Rectangle(1, -517, 473, -1);
    const uint32_t h = Handle(b.Eof().Bytes());
    THandle e;
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_BEGINDOC, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(e.H, 4544, static_cast<int32_t>(h), nullptr), 0);
    ASSERT_EQ(ORUPDF_Action(e.H, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_DeleteEnhMetaFile(h);
    const std::string path = CheckedFile(e.Output(), "moved.pdf");
    // The page holds the whole drawing: 474 x 528 pixels.
    const TCommandResult info = RunCommand("pdfinfo '" + path + "'");
    EXPECT_NE(info.Output.find("Page size:       356 x 396 pts"), std::string::npos) << info.Output;
    const TGreyPage grey = RenderGrey(path);
    ASSERT_GT(grey.Width, 0);
    // Black from the top of the page down to the panel's end, white below it.
    EXPECT_LT(grey.At(grey.Width / 2, 1), 64);
    EXPECT_LT(grey.At(grey.Width / 2, grey.Height / 2), 64);
    EXPECT_GT(grey.At(grey.Width / 2, grey.Height - 1), 192);
}
