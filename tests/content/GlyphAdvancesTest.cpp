// Glyph placement read back by poppler: each glyph of a long line starts where its advances put it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interactive/OruPDFDevEX.h"
#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPdfWords.h"

TEST(GlyphAdvances, GlyphsStartWhereTheAdvancesPutThemOnALongLine)
{
    // 80 characters, irregular advances (72 dpi: one unit is one point).
    std::u16string line;
    const char* words[] = {"Lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed",
                           "do", "eiusmod", "tempor", "incid"};
    for (const char* w : words)
    {
        if (!line.empty())
            line += u' ';
        for (const char* c = w; *c; ++c)
            line += static_cast<char16_t>(*c);
    }
    line.resize(80, u'x');
    std::vector<int32_t> dx(line.size());
    for (size_t i = 0; i < dx.size(); ++i)
        dx[i] = line[i] == u' ' ? 13 : 7 + static_cast<int32_t>((i * 7) % 4);   // irregular, never the font's own

    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.FSettings.DrawOptions = doGlyphPlacement;
    device.BeginDoc(595, 842, 72, 0);
    const std::string emf = TOruEmfBuilder()
                                .Header({0, 0, 794, 1123})
                                .SetMapMode(1)
                                .CreateFont(1, -12, u"Arial")
                                .SelectObject(1)
                                .SetTextAlign(24)         // baseline
                                .ExtTextOutW(TOruEmfText{20, 100, 0, {20, 100, 1020, 120}, dx}, line)
                                .Eof()
                                .Bytes();
    device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
    device.EndDoc();
    const std::string path = t.SaveTemp("placed.pdf");
    std::string report;
    ASSERT_TRUE(QpdfCheckPasses(path, &report)) << report;

    const std::vector<TPdfWord> boxes = PdfWords(path);
    ASSERT_FALSE(boxes.empty());
    // The page x of each character according to the advances (96 units per inch).
    std::vector<double> starts;
    double x = 20 * 72.0 / 96;
    for (size_t i = 0; i < line.size(); ++i)
    {
        starts.push_back(x);
        x += dx[i] * 72.0 / 96;
    }
    const std::string narrow(line.begin(), line.end());
    // poppler cuts words where the advances leave gaps; each piece starts where its first
    // character was placed.
    size_t at = 0;
    for (const TPdfWord& box : boxes)
    {
        SCOPED_TRACE(box.Text);
        at = narrow.find(box.Text, at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(box.xMin, starts[at], 0.5);
        at += box.Text.size();
    }
    EXPECT_EQ(at, narrow.size());
}
