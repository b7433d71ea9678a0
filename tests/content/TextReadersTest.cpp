// Text output read back by independent readers: poppler's pdftotext (text, order, word boxes) and pdffonts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "interactive/OruPDFDevEX.h"
#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPdfWords.h"
#include "support/OruWmfBuilder.h"

namespace
{
// Plays metafiles onto A4 pages and saves the document; checks it with qpdf.
std::string Convert(const std::string& name, const std::vector<std::string>& emfs, uint16_t drawOptions = 0,
                    uint8_t fontMode = 0)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.FSettings.DrawOptions = drawOptions;
    device.FSettings.FontEmbedding = fontMode;
    device.BeginDoc(595, 842, 72, 0);
    for (const std::string& emf : emfs)
        device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
    device.EndDoc();
    const std::string path = t.SaveTemp(name);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    return path;
}

TOruEmfText At(int32_t x, int32_t y, std::vector<int32_t> dx = {}, uint32_t options = 0)
{
    TOruEmfText t;
    t.X = x;
    t.Y = y;
    t.Dx = std::move(dx);
    t.Options = options;
    return t;
}

TOruEmfFont Font(const char16_t* face, uint8_t charset = 0, int32_t height = -16)
{
    TOruEmfFont f;
    f.Face = face;
    f.CharSet = charset;
    f.Height = height;
    return f;
}

TOruEmfBuilder A4()
{
    TOruEmfBuilder b;
    b.Header({0, 0, 794, 1123});
    return b;
}

constexpr double kPt = 72.0 / 96;       // points per unit of the A4 pictures
}

TEST(TextReaders, TextComesBackInReadingOrderInEachCharset)
{
    // Drawn bottom line first: readers order by position.
    TOruEmfBuilder b = A4();
    b.SetTextAlign(24);
    b.CreateFont(1, Font(u"Arial")).SelectObject(1);
    b.ExtTextOutW(At(50, 400), u"Fifth: \u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440");
    b.ExtTextOutA(At(50, 100), "First: Caf\xE9 na\xEFve \x93quoted\x94 \x80" "5 \x96 fin");
    b.ExtTextOutW(At(50, 160), u"Second: Gr\u00F6\u00DFe \u00DCbung \u2013 \u20AC");
    b.CreateFont(2, Font(u"Arial CE", 238)).SelectObject(2);
    b.ExtTextOutW(At(50, 220), u"Third: Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144");
    b.ExtTextOutA(At(50, 280), "Fourth: \xA3\xF3" "d\x9F \x8A\x9D");   // Łódź Šť in code page 1250
    b.CreateFont(3, Font(u"Times New Roman")).SelectObject(3);
    b.ExtTextOutW(At(400, 100), u"Right column");
    const std::string path = Convert("charsets.pdf", {b.Eof().Bytes()});
    const std::string text = RunCommand("pdftotext -layout '" + path + "' -").Output;
    const char* expected[] = {"First: Caf\u00E9 na\u00EFve \u201Cquoted\u201D \u20AC5 \u2013 fin",
                              "Right column",
                              "Second: Gr\u00F6\u00DFe \u00DCbung \u2013 \u20AC",
                              "Third: Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144",
                              "Fourth: \u0141\u00F3d\u017A \u0160\u0165",
                              "Fifth: \u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440"};
    size_t at = 0;
    for (const char* line : expected)
    {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << text;
        if (found != std::string::npos)
            at = found;
    }
}

// 80 characters, irregular advances that are never the font's own.
struct TLongLine
{
    std::string Text;
    std::vector<int32_t> Dx;
    TLongLine()
    {
        const char* words[] = {"Lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                               "sed", "do", "eiusmod", "tempor", "incid"};
        for (const char* w : words)
            Text += (Text.empty() ? "" : " ") + std::string(w);
        Text.resize(80, 'x');
        for (size_t i = 0; i < Text.size(); ++i)
            Dx.push_back(Text[i] == ' ' ? 13 : 7 + static_cast<int32_t>((i * 7) % 4));
    }
    // Page x of each character's start for a line at x = 20.
    std::vector<double> Starts() const
    {
        std::vector<double> starts;
        double x = 20 * kPt;
        for (const int32_t d : Dx)
        {
            starts.push_back(x);
            x += d * kPt;
        }
        return starts;
    }
};

TEST(TextReaders, GlyphPlacementPutsEveryWordWhereTheAdvancesSay)
{
    const TLongLine line;
    const std::u16string wide(line.Text.begin(), line.Text.end());
    struct TCase
    {
        const char* Name;
        bool Wide;
        uint16_t Options;
    };
    // UTF-16 text with option 0x0008 is placed glyph by glyph; 8-bit text gets one "TJ" with
    // an adjustment per glyph and its rounding carried forward.
    const TCase cases[] = {{"UTF-16", true, 0x0008}, {"8-bit", false, 0x0008}, {"symbol-like Greek charset", false, 0}};
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TOruEmfBuilder b = A4();
        b.SetTextAlign(24);
        b.CreateFont(1, Font(u"Arial", c.Options == 0 ? 161 : 0, -12)).SelectObject(1);
        if (c.Wide)
            b.ExtTextOutW(At(20, 100, line.Dx), wide);
        else
            b.ExtTextOutA(At(20, 100, line.Dx), line.Text);
        const std::string path = Convert("placed.pdf", {b.Eof().Bytes()}, c.Options);
        const std::vector<TPdfWord> boxes = PdfWords(path);
        ASSERT_FALSE(boxes.empty());
        const std::vector<double> starts = line.Starts();
        // poppler cuts words where the advances leave gaps; each piece starts where its first
        // character was placed.
        size_t at = 0;
        for (const TPdfWord& box : boxes)
        {
            SCOPED_TRACE(box.Text);
            at = line.Text.find(box.Text, at);
            ASSERT_NE(at, std::string::npos);
            EXPECT_NEAR(box.xMin, starts[at], 0.5);
            at += box.Text.size();
        }
        EXPECT_EQ(at, line.Text.size());
    }
}

TEST(TextReaders, SpacingFitKeepsTheLineToItsAdvances)
{
    const TLongLine line;
    TOruEmfBuilder b = A4();
    b.SetTextAlign(24);
    b.CreateFont(1, Font(u"Arial", 0, -12)).SelectObject(1);
    b.ExtTextOutA(At(20, 100, line.Dx), line.Text);
    const std::vector<TPdfWord> boxes = PdfWords(Convert("fitted.pdf", {b.Eof().Bytes()}));
    ASSERT_FALSE(boxes.empty());
    const std::vector<double> starts = line.Starts();
    EXPECT_NEAR(boxes.front().xMin, starts.front(), 0.5);
    // The last glyph ends where the advances end, within the last glyph's own misfit.
    double end = starts.back() + line.Dx.back() * kPt;
    EXPECT_NEAR(boxes.back().xMax, end, 2.0);
}

TEST(TextReaders, AlignmentAndRotationPlaceTextOnThePage)
{
    // Right alignment without advances ends at the reference point (measured width), at 96 units
    // per inch; under a stretched mapping too; rotated text under a y-up mapping keeps its place.
    TOruEmfBuilder plain = A4();
    plain.SetTextAlign(24 | 2);
    plain.CreateFont(1, Font(u"Arial", 0, -20)).SelectObject(1);
    plain.ExtTextOutW(At(600, 100), u"RightEdge");
    plain.SetTextAlign(24 | 6);
    plain.ExtTextOutW(At(400, 200, std::vector<int32_t>(8, 15)), u"Centered");

    // MM_ANISOTROPIC with x units twice as large as y units.
    TOruEmfBuilder stretched = A4();
    stretched.SetMapMode(8).SetWindowExt(397, 1123).SetViewportExt(794, 1123);
    stretched.SetTextAlign(24 | 2);
    stretched.CreateFont(1, Font(u"Arial", 0, -20)).SelectObject(1);
    stretched.ExtTextOutW(At(300, 300, std::vector<int32_t>(7, 8)), u"Stretch");
    stretched.SetTextAlign(24);
    stretched.ExtTextOutW(At(50, 400, std::vector<int32_t>(11, 8)), u"Left spaced");

    // MM_LOMETRIC: tenths of a millimetre, y up; escapement 90 degrees.
    TOruEmfBuilder lometric = A4();
    lometric.SetMapMode(2);
    lometric.SetTextAlign(24);
    TOruEmfFont up = Font(u"Arial", 0, -50);
    up.Escapement = 900;
    lometric.CreateFont(1, up).SelectObject(1);
    lometric.ExtTextOutW(At(500, -1500, std::vector<int32_t>(6, 30)), u"Upward");
    lometric.CreateFont(2, Font(u"Arial", 0, -50)).SelectObject(2);
    lometric.ExtTextOutW(At(500, -500, std::vector<int32_t>(4, 30)), u"Flat");

    const std::string path = Convert("placement.pdf", {plain.Eof().Bytes(), stretched.Eof().Bytes(),
                                                        lometric.Eof().Bytes()});
    // One word list per page.
    std::vector<std::vector<TPdfWord>> pages;
    for (int page = 1; page <= 3; ++page)
    {
        const std::string one = TestTempPath("placement-page.pdf");
        RunCommand("qpdf '" + path + "' --pages . " + std::to_string(page) + " -- '" + one + "'");
        pages.push_back(PdfWords(one));
    }
    {
        SCOPED_TRACE("plain");
        const TPdfWord* right = FindWord(pages[0], "RightEdge");
        ASSERT_NE(right, nullptr);
        EXPECT_NEAR(right->xMax, 600 * kPt, 1.0);
        EXPECT_NEAR(right->yMax, 100 * kPt + 20 * kPt * 0.21, 1.5);   // the baseline plus the descent
        const TPdfWord* centred = FindWord(pages[0], "Centered");
        ASSERT_NE(centred, nullptr);
        EXPECT_NEAR(centred->xMin, (400 - 60) * kPt, 0.5);
    }
    {
        SCOPED_TRACE("stretched");
        const TPdfWord* right = FindWord(pages[1], "Stre");    // poppler splits the spread word
        ASSERT_NE(right, nullptr);
        EXPECT_NEAR(right->xMin, (300 - 56) * 2 * kPt, 0.5);
        const TPdfWord* left = FindWord(pages[1], "Left");
        const TPdfWord* spaced = FindWord(pages[1], "spaced");
        ASSERT_NE(left, nullptr);
        ASSERT_NE(spaced, nullptr);
        EXPECT_NEAR(left->xMin, 50 * 2 * kPt, 0.5);
        // The word spacing takes what the advances add: the line ends where they end.
        EXPECT_NEAR(spaced->xMax, (50 + 11 * 8) * 2 * kPt, 1.5);
    }
    {
        SCOPED_TRACE("y up, rotated");
        const double unit = 72 / 254.0;             // points per tenth of a millimetre
        const TPdfWord* flat = FindWord(pages[2], "Flat");
        ASSERT_NE(flat, nullptr);
        EXPECT_NEAR(flat->xMin, 500 * unit, 0.5);
        EXPECT_NEAR(flat->yMax, 500 * unit + 50 * unit * 0.21, 1.5);
        const TPdfWord* upward = FindWord(pages[2], "Upward");
        ASSERT_NE(upward, nullptr);
        EXPECT_NEAR(upward->yMax, 1500 * unit, 1.0);     // starts at the reference point, going up
        EXPECT_LT(upward->yMin, upward->yMax - 40);      // rotated text keeps its own width
        EXPECT_NEAR(upward->xMax, 500 * unit + 50 * unit * 0.21, 1.5);
    }
}

TEST(TextReaders, FontNamesAsReadersReportThem)
{
    TOruEmfBuilder b = A4();
    b.SetTextAlign(24);
    TOruEmfFont bold = Font(u"Times New Roman");
    bold.Weight = 700;
    TOruEmfFont italic = Font(u"Courier New");
    italic.Italic = 1;
    b.CreateFont(1, Font(u"Arial")).SelectObject(1).ExtTextOutW(At(50, 100), u"Arial");
    b.CreateFont(2, bold).SelectObject(2).ExtTextOutW(At(50, 150), u"Times bold");
    b.CreateFont(3, italic).SelectObject(3).ExtTextOutW(At(50, 200), u"Courier italic");
    b.CreateFont(4, Font(u"MS Mincho", 128)).SelectObject(4);
    b.ExtTextOutW(At(50, 250, {20, 20}), u"\u65E5\u672C");
    for (const uint8_t mode : {0, 5})
    {
        SCOPED_TRACE(mode);
        const std::string path = Convert("fonts.pdf", {b.Bytes()}, 0, mode);
        const std::string fonts = RunCommand("pdffonts '" + path + "'").Output;
        // Rows after the two heading lines; the name fills the first 37 columns.
        std::vector<std::string> names;
        std::istringstream rows(fonts);
        std::string line;
        for (int skip = 0; skip < 2 && std::getline(rows, line); ++skip)
        {
        }
        while (std::getline(rows, line))
        {
            if (line.size() < 60)
                continue;
            std::string name = line.substr(0, 37);
            name.erase(name.find_last_not_of(' ') + 1);
            std::istringstream rest(line.substr(37));
            std::string type, word;
            std::vector<std::string> fields;
            while (rest >> word)
                fields.push_back(word);
            ASSERT_GE(fields.size(), 5u) << line;
            const size_t n = fields.size();
            const bool embedded = fields[n - 5] == "yes";
            const bool subset = fields[n - 4] == "yes";
            if (name.size() > 7 && name[6] == '+')
            {
                EXPECT_TRUE(subset);
                name = name.substr(7);
            }
            names.push_back(name);
            if (name == "HeiseiMin-W3")
                EXPECT_FALSE(embedded);
            else
            {
                EXPECT_EQ(embedded, mode == 5) << name;
                EXPECT_EQ(subset, mode == 5) << name;
            }
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Arial", "Times New Roman,Bold", "Courier New,Italic",
                                                   "HeiseiMin-W3"}))
            << fonts;
        std::string text = RunCommand("pdftotext '" + path + "' -").Output;
        EXPECT_NE(text.find("Courier italic"), std::string::npos) << text;
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());   // the condensed glyphs stand apart
        EXPECT_NE(text.find("\u65E5\u672C"), std::string::npos) << text;
    }
}

TEST(TextReaders, FacesNamedInTheirOwnScriptAreFoundByTheirEnglishNames)
{
    // "ＭＳ ゴシック" (full-width letters) is MS Gothic, which Linux has as its metric twin IPAGothic;
    // "楷体" is KaiTi, not installed: its replacement message names it legibly.
    TOruEmfBuilder b = A4();
    b.SetTextAlign(24);
    b.CreateFont(1, Font(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", 1)).SelectObject(1);
    b.ExtTextOutW(At(50, 100), u"Gothic");
    b.CreateFont(2, Font(u"\u6977\u4F53", 1)).SelectObject(2);
    b.ExtTextOutW(At(50, 150), u"Song");
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.FSettings.FontEmbedding = 5;
    device.BeginDoc(595, 842, 72, 0);
    device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(b.Eof().Bytes()), 0, 0, 0, 0, 0, 0);
    device.EndDoc();
    const std::string path = t.SaveTemp("native-faces.pdf");
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    const std::string fonts = RunCommand("pdffonts '" + path + "'").Output;
    EXPECT_NE(fonts.find("+MS Gothic "), std::string::npos) << fonts;
    EXPECT_EQ(t.Messages, (std::vector<std::pair<int, std::string>>{{5, "KaiTi has been replaced with \"Arial\""}}));
    const std::vector<TPdfWord> words = PdfWords(path);
    EXPECT_NE(FindWord(words, "Gothic"), nullptr);
    EXPECT_NE(FindWord(words, "Song"), nullptr);
}

TEST(TextReaders, FaceNamesOutsideAsciiKeepTheirCharacters)
{
    // "IPAゴシック" is a family name fontconfig knows; "HGPひげ文字" is not installed. A Windows
    // metafile gives the missing one in Shift-JIS, which reaches the messages as the same text.
    TOruEmfBuilder emf = A4();
    emf.SetTextAlign(24);
    emf.CreateFont(1, Font(u"IPA\u30B4\u30B7\u30C3\u30AF", 1)).SelectObject(1).ExtTextOutW(At(50, 100), u"Gothic");
    emf.CreateFont(2, Font(u"HGP\u3072\u3052\u6587\u5B57", 1)).SelectObject(2).ExtTextOutW(At(50, 150), u"Hige");
    TOruWmfBuilder wmf;
    wmf.Placeable({0, 0, 2000, 500}, 720).CreateFont(-100, "HGP\x82\xD0\x82\xB0\x95\xB6\x8E\x9A", 128).SelectObject(0);
    wmf.TextOut(100, 200, "Hige");
    const std::string missing = "HGP\u3072\u3052\u6587\u5B57 has been replaced with \"Arial\"";
    for (const bool windows : {false, true})
    {
        SCOPED_TRACE(windows);
        TPdfTestDevice t;
        TOruPDFDevice& device = *t.Device;
        device.FInfoBlock.DontSaveInfo = true;
        device.FSettings.FontEmbedding = 5;
        device.BeginDoc(595, 842, 72, 0);
        const uint32_t handle = windows ? TOruMetafileHandle::AddWindows(wmf.Eof().Bytes())
                                        : TOruMetafileHandle::AddEnhanced(emf.Eof().Bytes());
        device.PlayEnhMetafile(handle, 0, 0, 0, 0, 0, 0);
        device.EndDoc();
        const std::string path = t.SaveTemp("face-names.pdf");
        std::string report;
        EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
        EXPECT_EQ(t.Messages, (std::vector<std::pair<int, std::string>>{{5, missing}}));
        if (windows)
            continue;
        // The name is written with its UTF-8 bytes as #xx escapes, which readers decode.
        const std::string fonts = RunCommand("pdffonts '" + path + "'").Output;
        EXPECT_NE(fonts.find("+IPA\u30B4\u30B7\u30C3\u30AF "), std::string::npos) << fonts;
        EXPECT_NE(ReadFileBytes(path).find("/BaseFont/KORVAN+IPA#E3#82#B4#E3#82#B7#E3#83#83#E3#82#AF"),
                  std::string::npos);
        const std::vector<TPdfWord> words = PdfWords(path);
        EXPECT_NE(FindWord(words, "Gothic"), nullptr);
        EXPECT_NE(FindWord(words, "Hige"), nullptr);
    }
}

TEST(TextReaders, FontWithoutAFaceNameIsTheDefaultFaceAtItsHeight)
{
    TOruEmfBuilder b = A4();
    b.SetTextAlign(24);
    b.CreateFont(1, Font(u"", 0, -40)).SelectObject(1);
    b.ExtTextOutW(At(50, 200), u"Label");
    const std::string path = Convert("noface.pdf", {b.Eof().Bytes()});
    const std::vector<TPdfWord> words = PdfWords(path);
    const TPdfWord* label = FindWord(words, "Label");
    ASSERT_NE(label, nullptr);
    // 40 units are 30 pt; poppler's word box of the face is 0.925 of the em.
    EXPECT_NEAR(label->yMax - label->yMin, 40 * kPt * 0.925, 1.0);
    EXPECT_NE(RunCommand("pdffonts '" + path + "'").Output.find("Arial"), std::string::npos);
}

TEST(TextReaders, WideTextWithOwnAdvancesKeepsWordsWhereTheAdvancesPutThem)
{
    // A listing laid out in 15-unit columns, a little wider than Courier New's 14.4 units at
    // this size: each word starts at its column, and stays one word.
    const std::u16string line = u"int count = limit + offset;";
    TOruEmfBuilder b = A4();
    b.SetTextAlign(24);
    b.CreateFont(1, Font(u"Courier New", 0, -24)).SelectObject(1);
    b.ExtTextOutW(At(50, 200, std::vector<int32_t>(line.size(), 15)), line);
    const std::string path = Convert("columns.pdf", {b.Eof().Bytes()});
    const std::vector<TPdfWord> words = PdfWords(path);
    size_t column = 0;
    for (const char* word : {"int", "count", "=", "limit", "+", "offset;"})
    {
        SCOPED_TRACE(word);
        column = line.find(std::u16string(word, word + std::strlen(word)), column);
        const TPdfWord* found = FindWord(words, word);
        ASSERT_NE(found, nullptr);
        EXPECT_NEAR(found->xMin, (50 + 15.0 * static_cast<double>(column)) * kPt, 0.5);
    }
    EXPECT_EQ(words.size(), 6u);
}

TEST(TextReaders, SmallTextRecordsAreDrawn)
{
    // EMR_SMALLTEXTOUT: x, y, count, options, graphics mode, two scales, the rectangle unless
    // ETO_NO_RECT (0x100), then 8-bit characters with ETO_SMALL_CHARS (0x200) or UTF-16 ones.
    const auto record = [](int32_t x, int32_t y, uint32_t options, const std::string& chars, uint32_t count) {
        std::string body;
        for (const int32_t v : {x, y})
            TOruEmfBuilder::PutI32(body, v);
        TOruEmfBuilder::PutU32(body, count);
        TOruEmfBuilder::PutU32(body, options);
        TOruEmfBuilder::PutU32(body, 1);
        TOruEmfBuilder::PutF32(body, 1);
        TOruEmfBuilder::PutF32(body, 1);
        if ((options & 0x100) == 0)
            for (const int32_t v : {0, 0, 0, 0})
                TOruEmfBuilder::PutI32(body, v);
        body += chars;
        body.resize((body.size() + 3) & ~size_t{3}, '\0');
        return body;
    };
    std::string wide;
    for (const char16_t c : std::u16string(u"Page 2 \u2013 \u00A7 3"))
        TOruEmfBuilder::PutU16(wide, static_cast<uint16_t>(c));
    TOruEmfBuilder b = A4();
    b.SetTextAlign(24);
    b.CreateFont(1, Font(u"Arial")).SelectObject(1);
    b.Raw(108, record(50, 100, 0x300, "Header", 6));
    b.Raw(108, record(50, 150, 0x000, wide, 12));
    b.Raw(108, record(50, 200, 0x300, "Cut", 40));         // more characters than the record holds
    const std::string path = Convert("smalltext.pdf", {b.Eof().Bytes()});
    EXPECT_EQ(RunCommand("pdftotext '" + path + "' -").Output, "Header\nPage 2 \xE2\x80\x93 \xC2\xA7 3\n\n\f");
}
