// Complex scripts: text shaped by the face's own rules and put in display order, read back by
// HarfBuzz's own hb-shape, poppler (text, word boxes, fonts), mupdf, ghostscript and qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "support/OruDrawnPage.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPdfWords.h"
#include "support/OruTestFiles.h"
#include "support/OruTestText.h"

namespace
{
constexpr uint32_t kRtlReading = 0x0080;
constexpr double kPt = 72.0 / 96;       // points per unit of the A4 pictures

// One line of text at (50, 100) on an A4 page at 96 units per inch, in a face 32 units high.
std::string OneLine(const char16_t* face, const std::u16string& text, uint32_t options = 0,
                    std::vector<int32_t> dx = {})
{
    TOruEmfBuilder b;
    b.Header({0, 0, 794, 1123});
    b.SetTextAlign(24);                 // baseline
    TOruEmfFont font;
    font.Face = face;
    font.Height = -32;
    b.CreateFont(1, font).SelectObject(1);
    TOruEmfText t;
    t.X = 50;
    t.Y = 100;
    t.Options = options;
    t.Dx = std::move(dx);
    b.ExtTextOutW(t, text);
    return b.Eof().Bytes();
}

std::string FontFileOf(const std::string& face)
{
    return RunCommand("fc-match -f '%{file}' " + ShellQuoted(face)).Output;
}

struct THbGlyph
{
    int Glyph, Cluster, Advance;        // the advance in font units
};

// hb-shape's glyphs of a text in a face's file, left to right.
std::vector<THbGlyph> HbShape(const std::string& face, const std::u16string& text)
{
    const std::string out =
        RunCommand("hb-shape --no-glyph-names " + ShellQuoted(FontFileOf(face)) + " " + ShellQuoted(Utf8(text))).Output;
    std::vector<THbGlyph> glyphs;
    const std::regex re("([0-9]+)=([0-9]+)(@-?[0-9]+,-?[0-9]+)?\\+(-?[0-9]+)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        glyphs.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[4])});
    return glyphs;
}

// Advances a tenth wider than the face's own at 32 units, one per character: a cluster's width
// on its first character, nothing on the others, as a layout that knows the clusters gives them.
std::vector<int32_t> WideAdvances(const std::string& face, const std::u16string& text, int unitsPerEm)
{
    std::vector<int32_t> dx(text.size(), 0);
    for (const THbGlyph& g : HbShape(face, text))
        dx.at(static_cast<size_t>(g.Cluster)) += static_cast<int32_t>(g.Advance * 32 * 1.1 / unitsPerEm + 0.5);
    return dx;
}

int32_t SumOf(const std::vector<int32_t>& dx, size_t from, size_t to)
{
    int32_t sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += dx.at(i);
    return sum;
}

// The glyph numbers a content stream shows through composite fonts.
std::vector<int> ShownGlyphs(const std::string& content)
{
    std::vector<int> glyphs;
    const std::regex re("<([0-9A-F]{4})>");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), re); it != std::sregex_iterator(); ++it)
        glyphs.push_back(std::stoi((*it)[1], nullptr, 16));
    return glyphs;
}

// A word as pdftotext's word boxes spell it: right-to-left words from left to right.
std::u16string AsBoxed(const std::u16string& word)
{
    const bool rightToLeft = word[0] >= 0x0590 && word[0] <= 0x08FF;
    return rightToLeft ? std::u16string(word.rbegin(), word.rend()) : word;
}

std::string TextOf(const TOruDrawnPage& page)
{
    return RunCommand("pdftotext " + ShellQuoted(page.Path) + " -").Output;
}
}

TEST(ShapedText, ComplexScriptsTakeTheFacesGlyphsAndCopyInLogicalOrder)
{
    const struct
    {
        const char* Name;
        const char16_t* Face;           // the face the record asks for
        const char* ShapedBy;           // the face that has the letters
        std::u16string Text;
    } kCases[] = {
        {"Arabic joining", u"DejaVu Sans", "DejaVu Sans", u"\u0645\u0631\u062D\u0628\u0627"},
        {"lam-alef ligature", u"DejaVu Sans", "DejaVu Sans", u"\u0644\u0627 \u0633\u0644\u0627\u0645"},
        {"Arabic marks", u"DejaVu Sans", "DejaVu Sans", u"\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627"},
        {"Hebrew points", u"DejaVu Sans", "DejaVu Sans", u"\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD"},
        {"Devanagari clusters", u"Lohit Devanagari", "Lohit Devanagari",
         u"\u0915\u094D\u0937\u093F \u0928\u092E\u0938\u094D\u0924\u0947"},
        {"Arabic in a Latin face", u"Arial", "DejaVu Sans", u"\u0645\u0631\u062D\u0628\u0627"},
        {"Devanagari in a Latin face", u"Arial", "Lohit Devanagari", u"\u0928\u092E\u0938\u094D\u0924\u0947"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.Name);
        const TOruDrawnPage page = DrawnPage(OneLine(c.Face, c.Text));
        EXPECT_NE(TextOf(page).find(Utf8(c.Text)), std::string::npos) << TextOf(page);
        // The joined forms, ligatures and conjuncts HarfBuzz's own tool picks; inside a cluster
        // marks are written after the letters they sit on.
        std::vector<int> expected;
        for (const THbGlyph& glyph : HbShape(c.ShapedBy, c.Text))
            expected.push_back(glyph.Glyph);
        std::vector<int> shown = ShownGlyphs(page.Content);
        std::sort(expected.begin(), expected.end());
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected) << page.Content;
        const std::string fonts = RunCommand("pdffonts " + ShellQuoted(page.Path)).Output;
        EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+" + std::string(c.ShapedBy) +
                                                        " +CID TrueType +Identity-H +yes yes yes")))
            << fonts;
        EXPECT_EQ(page.ReaderWarnings(), "");
    }
}

TEST(ShapedText, RightToLeftTextIsDrawnInDisplayOrder)
{
    const std::u16string hebrew = u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD";   // two words
    const std::u16string arabic = u"\u0644\u0627 \u0633\u0644\u0627\u0645";               // lam-alef twice
    const std::u16string devanagari = u"\u0915\u094D\u0937\u093F \u0928\u092E\u0938\u094D\u0924\u0947";
    const std::vector<int32_t> hebrewDx = WideAdvances("DejaVu Sans", hebrew, 2048);
    const std::vector<int32_t> arabicDx = WideAdvances("DejaVu Sans", arabic, 2048);
    const std::vector<int32_t> devanagariDx = WideAdvances("Lohit Devanagari", devanagari, 1024);
    const struct
    {
        const char* Name;
        const char16_t* Face;
        std::u16string Text;
        uint32_t Options;
        std::vector<int32_t> Dx;
        std::u16string Right;           // the word drawn on the right
        std::u16string Left;
        int32_t RightStart;             // where the advances start the right word, 0 without them
        bool Copies = true;             // pdftotext gives the text as it is; not for mixed lines
    } kCases[] = {
        {"without advances", u"DejaVu Sans", hebrew, 0, {}, u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD", 0},
        // The first word in logical order ends the line on the right, where its advances end.
        {"with advances", u"DejaVu Sans", hebrew, 0, hebrewDx, u"\u05E9\u05DC\u05D5\u05DD",
         u"\u05E2\u05D5\u05DC\u05DD", 50 + SumOf(hebrewDx, 4, hebrewDx.size())},
        {"ligatures with advances", u"DejaVu Sans", arabic, 0, arabicDx, u"\u0644\u0627", u"\u0633\u0644\u0627\u0645",
         50 + SumOf(arabicDx, 2, arabicDx.size())},
        {"clusters from the left with advances", u"Lohit Devanagari", devanagari, 0, devanagariDx,
         u"\u0928\u092E\u0938\u094D\u0924\u0947", u"\u0915\u094D\u0937\u093F", 50 + SumOf(devanagariDx, 0, 5)},
        {"Latin first in a paragraph from the left", u"DejaVu Sans", u"abc \u05E9\u05DC\u05D5\u05DD", 0, {},
         u"\u05E9\u05DC\u05D5\u05DD", u"abc", 0, false},
        {"Latin first in a paragraph from the right", u"DejaVu Sans", u"abc \u05E9\u05DC\u05D5\u05DD", kRtlReading, {},
         u"abc", u"\u05E9\u05DC\u05D5\u05DD", 0, false},
        {"Arabic after a Latin word", u"DejaVu Sans", u"ab \u0645\u0631\u062D\u0628\u0627 cd", 0, {},
         u"\u0645\u0631\u062D\u0628\u0627", u"ab", 0, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.Name);
        const TOruDrawnPage page = DrawnPage(OneLine(c.Face, c.Text, c.Options, c.Dx));
        const std::vector<TPdfWord> words = PdfWords(page.Path);
        const TPdfWord* right = FindWord(words, Utf8(AsBoxed(c.Right)));
        const TPdfWord* left = FindWord(words, Utf8(AsBoxed(c.Left)));
        ASSERT_TRUE(right && left) << RunCommand("pdftotext -bbox " + ShellQuoted(page.Path) + " -").Output;
        EXPECT_GT(right->xMin, left->xMax);
        EXPECT_NEAR(left->xMin, 50 * kPt, 1.5);
        if (c.RightStart != 0)
        {
            EXPECT_NEAR(left->xMin, 50 * kPt, 0.5);
            EXPECT_NEAR(right->xMin, c.RightStart * kPt, 0.5);
        }
        if (c.Copies)
        {
            EXPECT_NE(TextOf(page).find(Utf8(c.Text)), std::string::npos) << TextOf(page);
        }
        EXPECT_EQ(page.ReaderWarnings(), "");
    }
}
