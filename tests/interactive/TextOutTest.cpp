// Text output end to end: metafile text becomes PDF text that independent readers place and extract.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>

#include "interactive/OruPDFDevEX.h"
#include "pdf/PdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruEmfBuilder.h"

namespace
{
// Appends the value with its lowest byte first, as metafiles store it, whatever the byte order of
// the machine. 76 becomes 4C 00 00 00.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// EMR_EXTTEXTOUTW at (x, y) with the given advances.
std::string TextRecord(int32_t x, int32_t y, const std::u16string& text, const std::vector<int32_t>& dx)
{
    // The text built here starts after the record's type and size, which take 8 bytes. The fixed
    // fields below add 68, so the characters begin 76 bytes from the start of the record, which is
    // the base of both offsets.
    const uint32_t count = static_cast<uint32_t>(text.size());
    const uint32_t stringOffset = 76;
    // Rounded up to a multiple of four so that the advances behind the characters are aligned: 3
    // characters take 6 bytes and are padded to 8, while 80 characters fill 160 exactly.
    const uint32_t stringBytes = (count * 2 + 3) & ~3u;
    std::string body;
    for (int32_t v : {x, y, x + 1000, y + 20})
        Put32(body, static_cast<uint32_t>(v));
    Put32(body, 1);
    const float one = 1;
    uint32_t bits;
    // Copies the bits of the float into an integer, since Put32 would convert the value 1.0 to a
    // plain 1 otherwise.
    std::memcpy(&bits, &one, 4);
    Put32(body, bits);
    Put32(body, bits);
    Put32(body, static_cast<uint32_t>(x));
    Put32(body, static_cast<uint32_t>(y));
    Put32(body, count);
    Put32(body, stringOffset);
    Put32(body, 0);
    for (int i = 0; i < 4; ++i)
        Put32(body, 0);
    // An offset of 0 stands for a record without advances. With 80 characters the advances start
    // at 76 + 160 = 236.
    Put32(body, dx.empty() ? 0 : stringOffset + stringBytes);
    std::string chars;
    for (const char16_t ch : text)
    {
        chars += static_cast<char>(ch & 0xFF);
        chars += static_cast<char>(ch >> 8);
    }
    // The padding has to match stringBytes, or the advances would not be at the offset written
    // above.
    chars.resize(stringBytes, '\0');
    body += chars;
    for (const int32_t d : dx)
        Put32(body, static_cast<uint32_t>(d));
    return body;
}

// A word as poppler sees it, with its left and right edge in points.
struct TWordBox
{
    double xMin, xMax;
    std::string word;
};

std::vector<TWordBox> Words(const std::string& path)
{
    const std::string html = RunCommand("pdftotext -bbox '" + path + "' -").Output;
    std::vector<TWordBox> words;
    // Captures the two x positions and the word and skips the y positions. The matches keep the
    // order of the output, on which the search through the line relies.
    const std::regex re("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    return words;
}
}

// Plays a metafile with one text record and compares the start of each extracted word with the sum
// of the advances before it. On a long line small placement errors would add up and become visible
// towards the end.
TEST(TextOut, GlyphsStartWhereTheAdvancesPutThemOnALongLine)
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
    // The words and the spaces between them come to 82 characters, so this cuts two off and the
    // last word ends as "inc".
    line.resize(80, u'x');
    std::vector<int32_t> dx(line.size());
    for (size_t i = 0; i < dx.size(); ++i)
        dx[i] = line[i] == u' ' ? 13 : 7 + static_cast<int32_t>((i * 7) % 4);   // irregular, never the font's own

    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.FSettings.DrawOptions = 0x0008;                         // glyph placement
    device.BeginDoc(595, 842, 72, 0);
    const std::string emf = TOruEmfBuilder()
                                .Header({0, 0, 794, 1123})
                                .SetMapMode(1)
                                .CreateFont(1, -12, u"Arial")
                                .SelectObject(1)
                                .SetTextAlign(24)         // baseline
                                .Raw(84, TextRecord(20, 100, line, dx))
                                .Eof()
                                .Bytes();
    device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
    device.EndDoc();
    const std::string path = t.SaveTemp("placed.pdf");
    std::string report;
    ASSERT_TRUE(QpdfCheckPasses(path, &report)) << report;

    const std::vector<TWordBox> boxes = Words(path);
    ASSERT_FALSE(boxes.empty());
    // The page x of each character according to the advances (96 units per inch).
    std::vector<double> starts;
    // Metafile units are converted at 96 to the inch, so the line starts at 20 * 72 / 96 = 15
    // points, and an advance of 7 units moves it by 5.25.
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
    for (const TWordBox& box : boxes)
    {
        SCOPED_TRACE(box.word);
        // The search goes on from the end of the previous piece. A short piece that also occurs
        // earlier in the line is therefore not compared with the wrong position.
        at = narrow.find(box.word, at);
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(box.xMin, starts[at], 0.5);
        at += box.word.size();
    }
    // The last piece has to end at the last character, so a line that was cut short fails even if
    // the words before it are placed correctly.
    EXPECT_EQ(at, narrow.size());
}
