// Pages recorded for a reference device whose units are not square (print spoolers of low
// resolution printers): the device realised its fonts for its aspect, so the advances are
// narrower in x units than the font at its height, and the text must follow that aspect.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPdfWords.h"

namespace
{
struct TConverted
{
    std::string Path;
    std::string Pdf;
};

TConverted Convert(const std::string& name, const std::string& emf)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(595, 842, 72, 0);
    device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
    device.EndDoc();
    TConverted c{t.SaveTemp(name), t.Bytes()};
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(c.Path, &report)) << report;
    return c;
}

// A letter page in landscape recorded at 72 by 120 dots per inch: a unit is 1 pt across and
// 0.6 pt down. The text is Arial 50 units (30 pt) tall with the advances of Arial at 30 pt.
std::string SpoolPage(int32_t deviceCx, int32_t deviceCy, int32_t mmCx, int32_t mmCy, int32_t mapMode)
{
    TOruEmfBuilder b;
    b.Header({0, 0, deviceCx - 1, deviceCy - 1}, {0, 0, mmCx * 100, mmCy * 100}, deviceCx, deviceCy, mmCx, mmCy);
    if (mapMode != 1)
        b.SetMapMode(mapMode);
    b.SetTextAlign(24);                 // baseline
    TOruEmfFont font;
    font.Height = -50;
    b.CreateFont(1, font).SelectObject(1);
    TOruEmfText t;
    t.X = 100;
    t.Y = mapMode == 1 ? 200 : -200;
    // A 667, V 667, W 944 and the space 278 thousandths of an em of 30 pt.
    t.Dx = {20, 20, 20, 8, 28, 20, 20, 20};
    b.ExtTextOutW(t, u"AVA WAVA");
    return b.Eof().Bytes();
}
}

TEST(DeviceAspect, TextFollowsTheAspectOfANonSquareReferenceDevice)
{
    const TConverted c = Convert("aspect-spool.pdf", SpoolPage(792, 960, 279, 203, 1));
    // The glyphs are 0.6 of their height's width in x units; the line needs no squeezing.
    EXPECT_NE(c.Pdf.find("BT 0.600 0 0 1 0 0 Tm"), std::string::npos);
    EXPECT_EQ(c.Pdf.find(" Tc "), std::string::npos) << "the line is squeezed with character spacing";
    const std::vector<TPdfWord> words = PdfWords(c.Path);
    const TPdfWord* first = FindWord(words, "AVA");
    const TPdfWord* second = FindWord(words, "WAVA");
    ASSERT_TRUE(first && second) << RunCommand("pdftotext -bbox '" + c.Path + "' -").Output;
    EXPECT_NEAR(first->xMin, 100, 1.0);
    EXPECT_NEAR(first->xMax, 160, 1.5);          // where the space's advance starts
    EXPECT_NEAR(second->xMin, 168, 1.5);         // after the 8-unit space
    EXPECT_NEAR(second->xMax, 256, 1.5);         // the sum of the advances
    EXPECT_NEAR(first->yMax - first->yMin, 30, 3);   // a 30 pt line
}

// Units that are square, or only differ by rounding, or belong to a display (which realises fonts
// for square pixels whatever size it reports), or belong to a fixed mapping mode keep square glyphs.
TEST(DeviceAspect, SquareGlyphsWhereTheDeviceDidNotNarrowThem)
{
    struct TCase
    {
        const char* Name;
        int32_t DeviceCx, DeviceCy, MmCx, MmCy, MapMode;
    };
    const TCase cases[] = {
        {"square", 960, 960, 254, 254, 1},
        {"millimetres rounded", 4760, 6814, 202, 288, 1},
        {"display of fixed size", 1248, 1388, 320, 240, 1},
        {"units taller than wide", 960, 792, 203, 279, 1},
        {"metric mapping", 792, 960, 279, 203, 2},
    };
    for (const TCase& k : cases)
    {
        SCOPED_TRACE(k.Name);
        const TConverted c =
            Convert("aspect-square.pdf", SpoolPage(k.DeviceCx, k.DeviceCy, k.MmCx, k.MmCy, k.MapMode));
        const std::regex scaled("BT (?!1 )[-0-9.]+ 0 0 1 0 0 Tm");
        EXPECT_FALSE(std::regex_search(c.Pdf, scaled)) << "the text matrix was scaled";
        EXPECT_NE(c.Pdf.find("(AVA WAVA)Tj"), std::string::npos);
    }
}
