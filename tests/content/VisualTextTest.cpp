// Faults seen when corpus pages were compared with another program's rendering, each reduced to a
// small metafile and read back with poppler's pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interactive/OruPDFDevEX.h"
#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruDrawnPage.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPdfWords.h"

namespace
{
std::string Convert(const std::string& name, const std::string& emf)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(595, 842, 72, 0);
    device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
    device.EndDoc();
    const std::string path = t.SaveTemp(name);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    return path;
}

TOruEmfBuilder A4WithFont(const char16_t* face)
{
    TOruEmfBuilder b;
    b.Header({0, 0, 794, 1123});
    b.SetTextAlign(24);                 // baseline
    TOruEmfFont font;
    font.Face = face;
    font.Height = -20;
    b.CreateFont(1, font).SelectObject(1);
    return b;
}

constexpr double kPt = 72.0 / 96;       // points per unit of the A4 pictures
constexpr uint32_t kEtoPdy = 0x2000;
}

// Java and Office exports write Greek in fonts of the ANSI character set; code page 1252 has no
// Greek letters, so they are shown in the Greek code page as Cyrillic is in the Russian one.
TEST(VisualText, GreekInAnAnsiFontIsShownNotBlanked)
{
    TOruEmfBuilder b = A4WithFont(u"Arial");
    TOruEmfText t;
    t.X = 50;
    t.Y = 100;
    b.ExtTextOutW(t, u"Greek: \u0391\u0392\u03A7 \u03B1\u03B2\u03C7 \u03AC\u03CE 123");
    t.Y = 160;
    b.ExtTextOutW(t, u"Latin: Caf\u00E9 after it");
    const std::string path = Convert("visual-greek.pdf", b.Eof().Bytes());
    const std::string text = RunCommand("pdftotext '" + path + "' -").Output;
    EXPECT_NE(text.find("Greek: \u0391\u0392\u03A7 \u03B1\u03B2\u03C7 \u03AC\u03CE 123"), std::string::npos) << text;
    EXPECT_NE(text.find("Latin: Caf\u00E9 after it"), std::string::npos) << text;   // the next line is ANSI again
}

// ETO_PDY records carry a horizontal and a vertical advance per character.
TEST(VisualText, PairedAdvancesPlaceCharactersAndRaiseThem)
{
    struct TCase
    {
        const char* Name;
        uint32_t Align;
        int32_t RaiseSecondWord;        // vertical advance of the space before the second word
    };
    const TCase cases[] = {
        {"flat", 24, 0},
        {"raised", 24, 30},
        {"current position", 24 | 1, 30},   // TA_UPDATECP: the horizontal advances still hold
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TOruEmfBuilder b = A4WithFont(u"Arial");
        if (c.Align & 1)
            b.MoveTo(100, 300);
        b.SetTextAlign(c.Align);
        TOruEmfText t;
        t.X = 100;
        t.Y = 300;
        t.Options = kEtoPdy;
        const std::u16string text = u"ab cd";
        // The letters keep about their own widths; the space is 120 units wide.
        t.Dx = {11, 0, 11, 0, 120, c.RaiseSecondWord, 10, 0, 11, 0};
        b.ExtTextOutW(t, text);
        const std::string path = Convert("visual-pdy.pdf", b.Eof().Bytes());
        const std::vector<TPdfWord> words = PdfWords(path);
        const TPdfWord* first = FindWord(words, "ab");
        const TPdfWord* second = FindWord(words, "cd");
        ASSERT_TRUE(first && second) << RunCommand("pdftotext -bbox '" + path + "' -").Output;
        // The line is fitted to the sum of the horizontal advances, 163 units.
        EXPECT_NEAR(first->xMin, 100 * kPt, 1.0);
        EXPECT_NEAR(second->xMax, 263 * kPt, 1.5);
        if (c.Align & 1)
            continue;
        const double raise = c.RaiseSecondWord * kPt;
        EXPECT_NEAR(first->yMin - second->yMin, raise, 0.5);
        if (raise != 0)
        {
            EXPECT_NEAR(second->xMin, 242 * kPt, 1.0);  // a raised run starts where the advances lead
        }
    }
}

// Advances made for a far narrower face than the one drawn (a replaced face): the line is
// condensed to its advances, and its words stay apart instead of losing the spaces between them.
TEST(VisualText, TextFarNarrowerThanItsFaceKeepsItsWordsApart)
{
    TOruEmfBuilder b = A4WithFont(u"Arial");
    TOruEmfText t;
    t.X = 100;
    t.Y = 100;
    const std::u16string line = u"This font is a special font";
    t.Dx.assign(line.size(), 6);        // Arial needs about 8 units a character at this size
    b.ExtTextOutW(t, line);
    const std::string path = Convert("visual-condensed.pdf", b.Eof().Bytes());
    EXPECT_EQ(RunCommand("pdftotext '" + path + "' -").Output, "This font is a special font\n\n\f");
    const std::vector<TPdfWord> words = PdfWords(path);
    ASSERT_FALSE(words.empty());
    EXPECT_NEAR(words.front().xMin, 100 * kPt, 1.0);
    EXPECT_NEAR(words.back().xMax, (100 + 6.0 * static_cast<double>(line.size())) * kPt, 1.0);
}

// The opaque option with no rectangle (Office writes 0, 0, 0, 0) fills nothing in transparent
// background mode, so the text does not cover what lies beneath it; in opaque mode the cell is filled.
TEST(VisualText, OpaqueOptionWithoutARectangleFillsOnlyInOpaqueMode)
{
    for (const int32_t mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        TOruEmfBuilder b = A4WithFont(u"Arial");
        b.SelectObject(0x80000004u).Rectangle(0, 0, 400, 300);   // black
        b.SetBkMode(mode).SetBkColor(0xFFFFFF);
        TOruEmfText t;
        t.X = 100;
        t.Y = 150;
        t.Options = 2;
        t.Dx.assign(4, 20);
        b.ExtTextOutW(t, u"____");
        const TOruDrawnPage page = DrawnPage(b.Eof().Bytes());
        // Inside the cell, above the underscores.
        EXPECT_EQ(page.Pattern(static_cast<int>(140 * kPt), {static_cast<int>(140 * kPt)}), mode == 1 ? "X" : "o");
    }
}

// GDI plays a metafile in the opaque background mode with a white background, paints the cell
// of every text in that mode with or without ETO_OPAQUE, turns the cell with the escapement and
// brings the mode back with the state it saved.
TEST(VisualText, OpaqueModePaintsTheTurnedCellOfEveryText)
{
    TOruEmfBuilder b = A4WithFont(u"Arial");
    b.SelectObject(0x80000004u).Rectangle(0, 0, 794, 600);   // black
    TOruEmfText t;
    t.Dx.assign(4, 20);
    t.X = 100;
    t.Y = 100;
    b.ExtTextOutW(t, u"____");          // the initial mode and colour
    b.SetBkMode(1).SaveDC().SetBkMode(2).RestoreDC();
    t.Y = 200;
    b.ExtTextOutW(t, u"____");          // transparent again
    TOruEmfFont up;
    up.Face = u"Arial";
    up.Height = -20;
    up.Escapement = 900;
    b.CreateFont(2, up).SelectObject(2).SetBkMode(2).SetBkColor(0x00FF00);
    t.X = 400;
    t.Y = 400;
    b.ExtTextOutW(t, u"____");          // reads upwards from (400, 400)
    const TOruDrawnPage page = DrawnPage(b.Eof().Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    const auto at = [&](int x, int y) { return page.Pixel(static_cast<int>(x * kPt), static_cast<int>(y * kPt)); };
    EXPECT_EQ(at(140, 90), "FFFFFF");
    EXPECT_EQ(at(140, 190), "000000");
    EXPECT_EQ(at(390, 340), "00FF00");  // left of the upward baseline, within the ascent
    EXPECT_EQ(at(390, 410), "000000");  // below where the text starts
    EXPECT_EQ(at(440, 390), "000000");  // where the cell of level text would be
}

// Under a world transform that turns the page, text written in GM_COMPATIBLE stays level on the
// page at its transformed reference point, its opaque cell with it; in GM_ADVANCED it turns.
TEST(VisualText, CompatibleTextStaysLevelUnderATurningWorldTransform)
{
    TOruEmfBuilder b = A4WithFont(u"Arial");
    const float c = std::cos(3.14159265f / 6), s = std::sin(3.14159265f / 6);
    b.SetWorldTransform(c, s, -s, c, 300, 300);
    b.SetBkMode(2).SetBkColor(0x00FF00);
    TOruEmfText level;
    level.X = 100;
    level.Dx.assign(5, 20);
    b.ExtTextOutW(level, u"Level");
    b.SetBkMode(1);
    TOruEmfText turned = level;
    turned.Y = 200;
    turned.GraphicsMode = 2;
    b.ExtTextOutW(turned, u"Turned");
    const TOruDrawnPage page = DrawnPage(b.Eof().Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    const std::vector<TPdfWord> words = PdfWords(page.Path);
    const TPdfWord* l = FindWord(words, "Level");
    ASSERT_TRUE(l);
    // poppler cuts the turned word where its baseline climbs: its first and last letters.
    const auto starting = [&](char first) {
        const auto w = std::find_if(words.begin(), words.end(), [&](const TPdfWord& w) { return w.Text[0] == first; });
        return w == words.end() ? nullptr : &*w;
    };
    const TPdfWord* tu = starting('T');
    const TPdfWord* ed = FindWord(words, "ed") ? FindWord(words, "ed") : FindWord(words, "Turned");
    ASSERT_TRUE(tu && ed);
    // The reference point (100, 0) is at (386.6, 350) on the page; the level word starts there
    // and is no taller than its font.
    EXPECT_NEAR(l->xMin, (300 + 100 * c) * kPt, 2);
    EXPECT_LT(l->yMax - l->yMin, 20 * kPt);
    EXPECT_NEAR(l->yMax, 350 * kPt, 20 * kPt);
    EXPECT_GT(ed->yMax - tu->yMin, 40 * kPt);
    // Inside the level cell, past the last letter and above the baseline.
    EXPECT_EQ(page.Pixel(static_cast<int>(480 * kPt), static_cast<int>(338 * kPt)), "00FF00");
}

// GM_COMPATIBLE text reads left to right even where the transform mirrors the page across x.
TEST(VisualText, CompatibleTextReadsLeftToRightUnderAMirror)
{
    TOruEmfBuilder b = A4WithFont(u"Arial");
    b.SetWorldTransform(-1, 0, 0, 1, 700, 0);
    TOruEmfText t;
    t.X = 400;                          // at 300 on the page
    t.Y = 100;
    b.ExtTextOutW(t, u"Mirror");
    const TOruDrawnPage page = DrawnPage(b.Eof().Bytes());
    EXPECT_EQ(page.ReaderWarnings(), "");
    const std::vector<TPdfWord> words = PdfWords(page.Path);
    const TPdfWord* w = FindWord(words, "Mirror");
    ASSERT_TRUE(w) << (words.empty() ? "" : words[0].Text);
    EXPECT_NEAR(w->xMin, 300 * kPt, 2);
}
