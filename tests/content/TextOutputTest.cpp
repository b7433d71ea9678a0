// Text output operators: placement, fitting, background, clip, decorations, runs, links.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/OruNumbers.h"
#include "fonts/OruPdfFont.h"
#include "interactive/OruPDFDevEX.h"
#include "pdf/OruPdfDocument.h"
#include "support/OruPdfTestDevice.h"
#include "platform/OruMetafileHandle.h"
#include "support/OruEmfBuilder.h"
#include "support/OruTestText.h"

namespace
{
// The bodies of every stream of a PDF written without compression.
std::string StreamsOf(const std::string& pdf)
{
    // Concatenated in file order, with the dictionaries between the streams left out, so a search
    // of the result sees stream data and no object syntax.
    std::string all;
    for (size_t at = pdf.find("stream"); at != std::string::npos; at = pdf.find("stream", at))
    {
        // The search word also occurs inside "endstream". A hit preceded by "end" is a closing
        // keyword and is stepped over, otherwise the text after it would be taken for a body.
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0)
        {
            at += 6;
            continue;
        }
        // Six characters for the keyword, then the line break after it. Further line breaks at the
        // start of the body are dropped too, which does not matter to the tokenizer.
        size_t begin = at + 6;
        while (begin < pdf.size() && (pdf[begin] == '\r' || pdf[begin] == '\n'))
            ++begin;
        // The body is bounded by the closing keyword and not by the stream's length entry. Without
        // a closing keyword the scan stops and returns what it has collected so far.
        const size_t end = pdf.find("endstream", begin);
        if (end == std::string::npos)
            break;
        all += pdf.substr(begin, end - begin);
        // Keeps the last token of one stream apart from the first token of the next.
        all += '\n';
        at = end + 9;
    }
    return all;
}

// One content operator with the numbers and strings written before it.
struct TOp
{
    // Operands are sorted by kind, so the order between numbers and strings is lost: [(a) 5 (b)]TJ
    // gives Strings {a, b} and Nums {5}. Names such as a font resource go into Strings with their
    // slash.
    std::string Name;
    std::vector<double> Nums;
    std::vector<std::string> Strings;   // raw, without the parentheses
};

// Splits content into operators in the order written. Operands gather in one pending entry until a
// token that is neither a number nor a name arrives; that token becomes the operator and closes
// the entry. "100 -200 Td" gives Name "Td" and Nums {100, -200}. Operands with no operator after
// them are dropped at the end.
std::vector<TOp> Ops(const std::string& content)
{
    std::vector<TOp> ops;
    TOp current;
    // Angle brackets are not delimiters, so a hexadecimal string comes out as a token of its own
    // and is filed as an operator. The tests look for such strings in the text of the content
    // instead.
    const auto delimiter = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '(' || c == ')' || c == '[' || c == ']' || c == '/';
    };
    for (size_t i = 0; i < content.size();)
    {
        const char c = content[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '[' || c == ']')
            ++i;
        else if (c == '(')
        {
            std::string s;
            // A string ends at the first unescaped closing parenthesis. The backslash is kept
            // together with the character after it, so an escaped parenthesis does not end the
            // string and the result stays in its written form.
            for (++i; i < content.size() && content[i] != ')'; ++i)
            {
                if (content[i] == '\\' && i + 1 < content.size())
                    s += content[i++];
                s += content[i];
            }
            ++i;
            current.Strings.push_back(s);
        }
        else
        {
            // Starts one past the current character, so the slash that opens a name does not end
            // its own token and the loop moves forward even on a single character.
            size_t end = i + 1;
            while (end < content.size() && !delimiter(content[end]))
                ++end;
            const std::string token = content.substr(i, end - i);
            i = end;
            char* stop = nullptr;
            // A token counts as a number when the conversion consumes it to its last character, so
            // an operator that merely begins with digits would not pass for one.
            const double v = std::strtod(token.c_str(), &stop);
            if (token[0] == '/')
                current.Strings.push_back(token);
            else if (stop && *stop == 0)
                current.Nums.push_back(v);
            else
            {
                current.Name = token;
                ops.push_back(current);
                current = TOp();
            }
        }
    }
    return ops;
}

// Parses the whole content again on each call and keeps the written order, so index 0 is the first
// use on the page. An operator that was not written gives an empty vector.
std::vector<TOp> OpsNamed(const std::string& content, const std::string& name)
{
    std::vector<TOp> found;
    for (const TOp& op : Ops(content))
        if (op.Name == name)
            found.push_back(op);
    return found;
}

// One A4 page at 96 units per inch played from a metafile; keeps the page content.
struct TTextPage
{
    // The device is set up and used up by one Play, so each drawing takes a fresh TTextPage. Pdf
    // and Content stay readable afterwards for checks on annotations and fonts.
    TPdfTestDevice T;
    std::string Pdf, Content;

    // Ends the record list itself, so callers pass a builder without its end record. The options
    // must be set before the document begins, and the bytes are read back after it ends. A host
    // scale of 0 means none is set.
    std::string Play(TOruEmfBuilder& records, uint16_t drawOptions = 0, uint8_t textLinks = 0,
                     float hostScale = 0)
    {
        TOruPDFDevice& device = *T.Device;
        device.FInfoBlock.DontSaveInfo = true;
        device.FSettings.DrawOptions = drawOptions;
        device.FSettings.AutoLinks = textLinks;
        // 595 by 842 points carry the 794 by 1123 units of the metafile, so one unit is 0.75
        // point. The link tests use that factor on annotation rectangles.
        device.BeginDoc(595, 842, 72, 0);
        const std::string emf = records.Eof().Bytes();
        if (hostScale != 0)
        {
            // The drawing reset clears the host's scale: it is set on a page already drawn on.
            device.StartPage(0, 0, 0, 0, 0);
            device.CheckOutput();
            device.FTextHorzScale = hostScale;
        }
        device.PlayEnhMetafile(TOruMetafileHandle::AddEnhanced(emf), 0, 0, 0, 0, 0, 0);
        // Closes the page opened above for the host scale. Without a host scale no page was opened
        // here, so none is closed.
        if (hostScale != 0)
            device.EndPage();
        device.EndDoc();
        Pdf = T.Bytes();
        Content = StreamsOf(Pdf);
        return Content;
    }
};

// A page whose text is transparent, as most files set it, so only the text itself is written.
TOruEmfBuilder Page(uint32_t align = 24, const TOruEmfFont& font = {})
{
    // Alignment 24 puts the reference point on the baseline, and background mode 1 is transparent.
    // Records appended later override these, which is how the background tests switch to the
    // opaque mode.
    TOruEmfBuilder b;
    b.Header({0, 0, 794, 1123}).CreateFont(1, font).SelectObject(1).SetTextAlign(align).SetBkMode(1);
    return b;
}

// The defaults describe a text with no advances, no options and an all-zero rectangle. With
// advances, the tests keep one entry per character.
TOruEmfText At(int32_t x, int32_t y, std::vector<int32_t> dx = {}, uint32_t options = 0, TOruEmfRect rect = {})
{
    TOruEmfText t;
    t.X = x;
    t.Y = y;
    t.Dx = std::move(dx);
    t.Options = options;
    t.Rect = rect;
    return t;
}

// Metrics of a face as the document's font resource reports them.
struct TFontFacts
{
    // Ascent, Height and the two widths are for the size asked for. AvgWidth takes no size and is
    // in thousandths of the em.
    int32_t Ascent = 0, Height = 0;
    long double SpaceWidth = 0;
    long double Width = 0;              // of the text given
    int32_t AvgWidth = 0;
};

// Measures through the same font resource code that the drawing uses, in a throwaway document.
// Expected values built from it follow the installed font instead of being fixed numbers.
TFontFacts FactsOf(const char* face, float size, const std::u16string& text = u"")
{
    TOruPDFDevice device(OruLinuxPlatform());
    device.FOutputName = TestTempPath("facts.pdf");
    device.BeginDoc(612, 792, 72, 0);
    device.StartPage(0, 0, 0, 0, 0);
    // This call must come before CurrentFont, which returns the font it leaves selected.
    FindOrAddFont(*device.FResources, OruLinuxPlatform(), face, 0, 0);
    TOruPDFFont* font = CurrentFont(*device.FResources);
    TFontFacts facts;
    font->GetFontExtents(size, facts.Ascent, facts.Height);
    facts.SpaceWidth = font->TextWidthA(" ", size);
    facts.Width = font->TextWidthW(text, size);
    facts.AvgWidth = font->GetFontAvgWidth();
    device.EndPage();
    device.EndDoc();
    return facts;
}

// The text width the tests expect is count times each: Advances(10, 30) makes a text 300 units
// wide.
std::vector<int32_t> Advances(size_t count, int32_t each)
{
    return std::vector<int32_t>(count, each);
}
}

// ---- alignment and position ----

struct TAlignCase
{
    // The two baseline columns are multipliers and not distances: the expected baseline is 200 +
    // first * ascent - second * height. Top alignment uses 1 and 0, baseline 0 and 0, bottom 1 and
    // 1.
    const char* Name;
    uint32_t Align;                     // TA_ bits of SETTEXTALIGN
    int32_t X;                          // expected Td x for a Dx sum of 300 at x = 400
    int32_t BaselineFromAscent;         // expected y below the reference in ascents (1) or none (0)
    int32_t BaselineFromHeight;         // ... and in negative heights
};

TEST(TextOutput, AlignmentMovesTheStartAlongAndAcrossTheBaseline)
{
    // The size must agree with that of the font Page creates by default, as the expected baselines
    // are built from these metrics.
    const TFontFacts f = FactsOf("Arial", 12);
    // TA_TOP 0, TA_RIGHT 2, TA_CENTER 6, TA_BOTTOM 8, TA_BASELINE 24.
    const TAlignCase cases[] = {
        {"left top", 0, 400, 1, 0},     {"right top", 2, 100, 1, 0},      {"centre top", 6, 250, 1, 0},
        {"left baseline", 24, 400, 0, 0}, {"right baseline", 26, 100, 0, 0}, {"left bottom", 8, 400, 1, 1},
        {"centre bottom", 14, 250, 1, 1},
    };
    for (const TAlignCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTextPage p;
        auto b = Page(c.Align);
        // Ten advances of 30 make 300 units. From x = 400, right alignment starts at 400 - 300 =
        // 100 and centring at 400 - 150 = 250.
        b.ExtTextOutW(At(400, 200, Advances(10, 30)), u"abcdefghij");
        const auto td = OpsNamed(p.Play(b), "Td");
        // With a single Td its numbers are the absolute start of the text. A second one would be
        // relative to the first and would need adding up.
        ASSERT_EQ(td.size(), 1u);
        ASSERT_EQ(td[0].Nums.size(), 2u);
        EXPECT_EQ(td[0].Nums[0], c.X);
        // Page y grows downwards and is written negated. For bottom alignment the cell ends at
        // 200, so the baseline lies one height up and one ascent down from it.
        EXPECT_EQ(td[0].Nums[1], -(200 + c.BaselineFromAscent * f.Ascent - c.BaselineFromHeight * f.Height));
    }
}

TEST(TextOutput, UpdateCurrentPositionChainsCallsAndSharesOneTextObject)
{
    TTextPage p;
    auto b = Page(24 | 1);              // TA_BASELINE | TA_UPDATECP
    // The texts give 999, 999 as their own point, which must be ignored here: the start comes from
    // this move and then from the end of the previous text.
    b.MoveTo(50, 60);
    b.ExtTextOutW(At(999, 999, Advances(4, 25)), u"abcd");
    b.ExtTextOutW(At(999, 999, Advances(2, 40)), u"ef");
    const std::string content = p.Play(b);
    const auto td = OpsNamed(content, "Td");
    ASSERT_EQ(td.size(), 2u);
    EXPECT_EQ(td[0].Nums, (std::vector<double>{50, -60}));
    // The first text is 4 * 25 = 100 wide, so the second begins at x = 150. Td counts from the
    // previous start at 50, which leaves 100.
    EXPECT_EQ(td[1].Nums, (std::vector<double>{100, 0}));   // relative to the first
    EXPECT_EQ(CountOf(content, "BT"), 1u);
    EXPECT_EQ(CountOf(content, "Tf"), 1u);
}

TEST(TextOutput, PositiveHeightIsACellHeight)
{
    TOruEmfFont font;
    // A positive height covers ascent and descent together, while a negative one gives the em
    // size. The size written must therefore be smaller than 120.
    font.Height = 120;
    TTextPage p;
    auto b = Page(24, font);
    b.ExtTextOutW(At(100, 300), u"Cell");
    const auto tf = OpsNamed(p.Play(b), "Tf");
    ASSERT_EQ(tf.size(), 1u);
    const float size = static_cast<float>(tf[0].Nums.at(0));
    EXPECT_LT(size, 120);
    // The size moves in steps of one half. The next two checks bracket it: at this size the cell
    // fits into 120, and half a unit larger it no longer does, so it is the largest step that
    // fits.
    EXPECT_EQ(std::fmod(size, 0.5f), 0);
    EXPECT_LE(FactsOf("Arial", size).Height, 120);
    EXPECT_GT(FactsOf("Arial", size + 0.5f).Height, 120);
}

// ---- spacing fit ----

TEST(TextOutput, SpacingFitsTheGivenAdvances)
{
    const float size = 12;
    struct TCase
    {
        // Each row states how far the advances miss the natural width and which operator has to
        // absorb the difference. Tz defaults to 0, so rows without condensing leave it out.
        const char* Name;
        std::u16string Text;
        int32_t Extra;                  // Dx sum minus the measured width
        uint16_t Options;
        double Tw, Tc;                  // expected
        double Tz = 0;                  // expected horizontal scale; 0: none written
    };
    const std::u16string spaced = u"ab cd ef gh ij";
    const TFontFacts spacedFacts = FactsOf("Arial", size, spaced);
    const std::u16string solid = u"abcdefghij";
    const TFontFacts solidFacts = FactsOf("Arial", size, solid);
    // An extra 40 over four spaces gives a word spacing of 10, and 27 over the nine gaps of ten
    // letters gives a character spacing of 3. A shortfall of 300 would need about -33 per gap and
    // is held at -12 / 5 = -2.4. A shortfall of 30 would take 7.5 from each space, more than half
    // its width, so the whole text is scaled instead.
    const TCase cases[] = {
        {"wider, four spaces: word spacing only", spaced, 40, 0, 10, 0},
        {"wider, no spaces: character spacing", solid, 27, 0, 0, 3},
        {"much narrower, no spaces: character spacing held at a fifth of the size", solid, -300, 0, 0, -size / 5},
        {"narrower than half a space per space: condensed as a whole", spaced, -30, 0, 0, 0,
         100.0 * (RoundEven(static_cast<double>(spacedFacts.Width)) - 30) / RoundEven(static_cast<double>(spacedFacts.Width))},
        {"option 0x0080: no fitting", spaced, 40, 0x0080, 0, 0},
        {"option 0x0008: glyph placement instead", spaced, 40, 0x0008, 0, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const TFontFacts& facts = c.Text == spaced ? spacedFacts : solidFacts;
        const int32_t measured = RoundEven(static_cast<double>(facts.Width));
        std::vector<int32_t> dx(c.Text.size(), measured / static_cast<int32_t>(c.Text.size()));
        // The last advance takes the rounding remainder and the extra, so the sum is exactly
        // measured + Extra. With 14 characters, a width of 75 and an extra of 40, thirteen
        // advances are 5 and the last is 50, together 115.
        dx.back() += measured + c.Extra - measured / static_cast<int32_t>(c.Text.size()) * static_cast<int32_t>(dx.size());
        TTextPage p;
        auto b = Page();
        b.ExtTextOutW(At(100, 100, dx), c.Text);
        const std::string content = p.Play(b, c.Options);
        const auto tw = OpsNamed(content, "Tw");
        const auto tc = OpsNamed(content, "Tc");
        // A missing operator counts as 0, its default, so a row expecting 0 accepts both no
        // operator and one written with 0.
        EXPECT_NEAR(tw.empty() ? 0 : tw[0].Nums.at(0), c.Tw, 0.0015);
        EXPECT_NEAR(tc.empty() ? 0 : tc[0].Nums.at(0), c.Tc, 0.02);
        const auto tz = OpsNamed(content, "Tz");
        EXPECT_NEAR(tz.empty() ? 0 : tz[0].Nums.at(0), c.Tz, 0.01);
    }
}

TEST(TextOutput, FontWidthAndHostScaleGiveHorizontalScaling)
{
    const TFontFacts f = FactsOf("Arial", 20);
    struct TCase
    {
        const char* Name;
        int32_t Width;                  // of the logical font
        float Host;                     // integer property 22 / 100
        double Tz;                      // 0: none written
    };
    // The width asked for divided by the natural average width at that size. An average of 500
    // thousandths is 10 units at size 20, so a font width of 20 would give 200 percent.
    const double fromWidth = 100.0 * 20 / (20.0 * f.AvgWidth / 1000);
    const TCase cases[] = {
        {"font width", 20, 0, fromWidth},
        {"host scale", 0, 0.9f, 90},
        {"both multiply", 20, 0.9f, fromWidth * 0.9},
        {"neither", 0, 0, 0},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TOruEmfFont font;
        font.Height = -20;
        font.Width = c.Width;
        TTextPage p;
        auto b = Page(24, font);
        // The text has a space, and advances of 37 are far wider than its glyphs at size 20.
        // Spacing would therefore show up if a font with its own width were still fitted.
        b.ExtTextOutW(At(100, 100, Advances(5, 37)), u"a bcd");
        const std::string content = p.Play(b, 0, 0, c.Host);
        const auto tz = OpsNamed(content, "Tz");
        // Expects the operator to be absent, not merely written with 100.
        if (c.Tz == 0)
            EXPECT_TRUE(tz.empty());
        else
        {
            ASSERT_EQ(tz.size(), 1u);
            EXPECT_NEAR(tz[0].Nums.at(0), c.Tz, 0.01);
        }
        if (c.Width != 0)          // a scaled font is not fitted with spacing
        {
            EXPECT_TRUE(OpsNamed(content, "Tw").empty());
            EXPECT_TRUE(OpsNamed(content, "Tc").empty());
        }
    }
}

// ---- rotation ----

TEST(TextOutput, RotatedTextHasItsOwnTextObjectWithItsPlaceInTheMatrix)
{
    TOruEmfFont rotated;
    // In tenths of a degree, so this is a quarter turn counterclockwise. Its cosine of 0 and sine
    // of 1 give the matrix 0 1 -1 0 checked below.
    rotated.Escapement = 900;
    TTextPage p;
    auto b = Page(24, rotated);
    b.ExtTextOutW(At(100, 400, Advances(4, 20)), u"up 1");
    b.ExtTextOutW(At(150, 400, Advances(4, 20)), u"up 2");
    b.CreateFont(2, TOruEmfFont()).SelectObject(2);
    b.ExtTextOutW(At(200, 500, Advances(4, 20)), u"flat");
    const std::string content = p.Play(b);
    const auto tm = OpsNamed(content, "Tm");
    ASSERT_EQ(tm.size(), 3u);
    // The place is in the last two numbers of the matrix, with y negated, so the Td that follows
    // has nothing left to move.
    EXPECT_EQ(tm[0].Nums, (std::vector<double>{0, 1, -1, 0, 100, -400}));
    EXPECT_EQ(tm[1].Nums, (std::vector<double>{0, 1, -1, 0, 150, -400}));
    EXPECT_EQ(tm[2].Nums, (std::vector<double>{1, 0, 0, 1, 0, 0}));
    // The second rotated text ends the first one's object; the flat text resets the matrix.
    EXPECT_EQ(CountOf(content, "BT"), 2u) << content;
    const auto td = OpsNamed(content, "Td");
    ASSERT_EQ(td.size(), 3u);
    EXPECT_EQ(td[0].Nums, (std::vector<double>{0, 0}));
    // After the identity matrix the flat text is placed by its own coordinates again, not relative
    // to the rotated text before it.
    EXPECT_EQ(td[2].Nums, (std::vector<double>{200, -500}));
    // Rotated text is not fitted with spacing.
    EXPECT_TRUE(OpsNamed(content, "Tw").empty());
}

// ---- background, clip ----

struct TBackgroundCase
{
    // One text of five advances of 20 at (300, 200) is drawn for each row. Re describes the
    // rectangle given with the record and Cell the area behind the text; the two are painted
    // independently, so a row may expect either, both or neither.
    const char* Name;
    uint32_t Align;
    // Bit 2 asks for the rectangle to be filled and bit 4 for the text to be clipped to it, so 6
    // does both.
    uint32_t Options;                   // ETO_
    int32_t BkMode;                     // 1 transparent, 2 opaque
    TOruEmfRect Rect;
    uint32_t BkColor;
    uint16_t DrawOptions;
    bool Clip;
    // The rectangle filled or clipped as written (x, PageY(top), width, height), or empty.
    std::vector<double> Re;
    // The text cell painted by the background mode: its left and right and the top relative to
    // the reference point along y (0 top, -ascent baseline, -height bottom), or no left.
    std::vector<double> Cell;
};

// The corners of the first four-sided filled polygon (m l l l h f) of the content, in order.
std::vector<double> FilledQuad(const std::vector<TOp>& ops)
{
    // The bound is written as a sum because ops.size() - 5 would wrap around for content of fewer
    // than five operators.
    for (size_t i = 0; i + 5 < ops.size(); ++i)
        if (ops[i].Name == "m" && ops[i + 1].Name == "l" && ops[i + 2].Name == "l" && ops[i + 3].Name == "l" &&
            ops[i + 4].Name == "h" && ops[i + 5].Name == "f")
        {
            std::vector<double> corners;
            for (size_t k = i; k < i + 4; ++k)
                corners.insert(corners.end(), ops[k].Nums.begin(), ops[k].Nums.end());
            return corners;
        }
    return {};
}

TEST(TextOutput, OpaqueBackgroundAndClipRectangle)
{
    const TFontFacts f = FactsOf("Arial", 12);
    const double h = f.Height, asc = f.Ascent;
    const TOruEmfRect box{290, 180, 450, 215};
    // The same box as written: left 290, top 180 negated, width 450 - 290 = 160 and height 215 -
    // 180 = 35, negative because the written y axis points up.
    const std::vector<double> boxRe{290, -180, 160, -35};
    // The cell is 100 wide: 300 to 400 from the left, 200 to 300 when right aligned and 250 to 350
    // when centred. Its top is at the reference point for top alignment, one ascent above it for
    // baseline and one height above it for bottom.
    const TBackgroundCase cases[] = {
        // GDI paints the cell in the opaque mode whether or not the record asks for it.
        {"opaque mode, baseline cell", 24, 0, 2, {}, 0x00FF00, 0, false, {}, {300, 400, -asc}},
        {"opaque mode and option, baseline cell", 24, 2, 2, {}, 0x00FF00, 0, false, {}, {300, 400, -asc}},
        {"opaque mode, top cell", 0, 2, 2, {}, 0x00FF00, 0, false, {}, {300, 400, 0}},
        {"opaque mode, bottom cell", 8, 0, 2, {}, 0x00FF00, 0, false, {}, {300, 400, -h}},
        {"opaque mode, right aligned cell", 26, 0, 2, {}, 0x00FF00, 0, false, {}, {200, 300, -asc}},
        {"opaque mode, centred cell", 30, 0, 2, {}, 0x00FF00, 0, false, {}, {250, 350, -asc}},
        {"opaque option and mode: rectangle and cell", 24, 2, 2, box, 0x00FF00, 0, false, boxRe, {300, 400, -asc}},
        {"opaque option, given rectangle", 24, 2, 1, box, 0x00FF00, 0, false, boxRe, {}},
        {"white background left out with option 0x0004", 24, 2, 2, {}, 0xFFFFFF, 0x0004, false, {}, {}},
        {"coloured background kept with option 0x0004", 24, 0, 2, {}, 0x0000FF, 0x0004, false, {}, {300, 400, -asc}},
        {"clipped", 24, 4, 1, box, 0, 0, true, boxRe, {}},
        {"clipped and opaque", 24, 6, 1, box, 0x00FF00, 0, true, boxRe, {}},
        {"clipped in opaque mode: the cell inside the clip", 24, 4, 2, box, 0x00FF00, 0, true, boxRe,
         {300, 400, -asc}},
        {"clip ignored with option 0x0010", 24, 4, 1, box, 0, 0x0010, false, {}, {}},
        {"opaque option without a rectangle in transparent mode", 24, 2, 1, {}, 0x00FF00, 0, false, {}, {}},
        {"clip ignored for right alignment", 26, 4, 1, box, 0, 0, false, {}, {}},
    };
    for (const TBackgroundCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TTextPage p;
        auto b = Page(c.Align);
        // Comes after the transparent mode set in Page and replaces it for the text below.
        b.SetBkMode(c.BkMode).SetBkColor(c.BkColor);
        b.ExtTextOutW(At(300, 200, Advances(5, 20), c.Options, c.Rect), u"words");
        const std::string content = p.Play(b, c.DrawOptions);
        const auto ops = Ops(content);
        std::vector<TOp> re;
        std::string after;              // the operators that use the rectangle
        for (size_t i = 0; i < ops.size(); ++i)
            if (ops[i].Name == "re")
            {
                re.push_back(ops[i]);
                // Takes at most the two operators after the rectangle and stops at a text object
                // or a colour change, which belong to the next drawing. That is enough to tell
                // "f", "W n" and "W f" apart.
                for (size_t j = i + 1; j < ops.size() && j < i + 3 && ops[j].Name != "BT" && ops[j].Name != "rg"; ++j)
                    after += ops[j].Name + " ";
            }
        const std::vector<double> quad = FilledQuad(ops);
        if (c.Cell.empty())
            EXPECT_TRUE(quad.empty()) << content;
        else
        {
            // Cell[2] is an offset down the page, so it is added before negating. For a baseline
            // row the top is -(200 - ascent), and the bottom lies one height below it.
            const double top = -(200 + c.Cell[2]), bottom = top - h;
            EXPECT_EQ(quad, (std::vector<double>{c.Cell[0], top, c.Cell[1], top, c.Cell[1], bottom, c.Cell[0], bottom}))
                << content;
        }
        if (c.Re.empty())
            EXPECT_TRUE(re.empty()) << content;
        else
        {
            // A rectangle that both clips and fills is still written once: "W f" uses the same
            // path for both, and "W n" drops the path without painting.
            ASSERT_EQ(re.size(), 1u) << content;
            EXPECT_EQ(re[0].Nums, c.Re);
            const bool filled = (c.Options & 2) != 0;
            EXPECT_EQ(after, c.Clip ? (filled ? "W f " : "W n ") : "f ");
        }
        // The clip level closes after the text, and the cell is painted inside it.
        if (c.Clip)
        {
            const size_t et = content.find("ET");
            ASSERT_NE(et, std::string::npos);
            // The clip needs its own saved graphics state, or it would stay in force for
            // everything drawn later on the page.
            EXPECT_NE(content.find("Q", et), std::string::npos);
            EXPECT_LT(content.find("q "), content.find("re"));
            if (!c.Cell.empty())
            {
                EXPECT_LT(content.find(" re "), content.find(" h f"));
            }
        }
        if (!c.Cell.empty() || (!c.Re.empty() && (c.Options & 2) != 0))
        {
            // Colours are stored as blue, green, red from the high byte down, so 0x0000FF is red
            // and is written as 1 0 0. It is checked in rows where a background gets painted.
            EXPECT_NE(content.find(c.BkColor == 0x00FF00 ? "0 1 0 rg" : "1 0 0 rg"), std::string::npos) << content;
        }
    }
}

TEST(TextOutput, EmptyTextOnlyPaintsTheBackgroundAndAControlCharacterNothing)
{
    TTextPage p;
    auto b = Page();
    b.SetBkColor(0x0000FF);
    // Both calls carry the opaque option and the same rectangle. The single rectangle expected
    // below belongs to the empty string; the tab must not add a second one.
    b.ExtTextOutW(At(10, 10, {}, 2, {10, 20, 110, 70}), u"");
    b.ExtTextOutW(At(10, 10, {}, 2, {10, 20, 110, 70}), u"\t");
    const std::string content = p.Play(b);
    EXPECT_EQ(CountOf(content, "BT"), 0u);
    const auto re = OpsNamed(content, "re");
    ASSERT_EQ(re.size(), 1u) << content;
    // The rectangle 10, 20, 110, 70 as x, negated top, width 100 and negated height 50.
    EXPECT_EQ(re[0].Nums, (std::vector<double>{10, -20, 100, -50}));
}

// ---- decorations ----

TEST(TextOutput, UnderlineAndStrikeOutFollowTheBaseline)
{
    // The face's own underline (post table) and strike-out (OS/2 table), read by FreeType.
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    // The test depends on this font file, and "Arial" must resolve to the same face for the
    // expected positions to hold.
    ASSERT_EQ(FT_New_Face(library, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0, &face), 0);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    ASSERT_NE(os2, nullptr);
    // Em/1000 as the platform rounds them, at the size of 12.
    const auto em = [&](long v) { return std::nearbyint(v * 1000.0 / face->units_per_EM) * 12 / 1000; };
    // The underline position is negative below the baseline, so it is negated into a distance. The
    // line stays at least one unit away from the baseline.
    const double drop = std::max(1.0, -em(face->underline_position));
    const double rise = em(os2->yStrikeoutPosition);
    // Both lines share the greater of the two thicknesses.
    const double thickness = em(std::max<long>(face->underline_thickness, os2->yStrikeoutSize));
    // The table pointer belongs to the face and em reads the face too, so neither may be used from
    // here on. The values needed were copied into doubles above.
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const TFontFacts f = FactsOf("Arial", 12);
    struct TCase
    {
        const char* Name;
        uint32_t Align;
        double UnderY, StrikeY;         // logical y of the lines for a reference y of 200
    };
    const double a = f.Ascent;
    // With a drop of 1 the baseline row puts the underline at 201 + 1 = 202, written as -202. For
    // top alignment the strike-out is measured from one ascent below the reference point, the
    // underline from 1.12 ascents.
    const TCase cases[] = {
        {"baseline", 24, std::nearbyint(200 + drop) + 1, std::nearbyint(200 - rise)},
        {"top", 0, std::nearbyint(200 + a * 1.12 + drop) + 1, std::nearbyint(200 + a - rise)},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TOruEmfFont font;
        font.Underline = 1;
        font.StrikeOut = 1;
        TTextPage p;
        auto bld = Page(c.Align, font);
        bld.SetTextColor(0x0000FF);
        bld.ExtTextOutW(At(100, 200, Advances(6, 20)), u"struck");
        const std::string content = p.Play(bld);
        const auto m = OpsNamed(content, "m");
        const auto l = OpsNamed(content, "l");
        ASSERT_EQ(m.size(), 2u) << content;
        ASSERT_EQ(l.size(), 2u);
        // The underline is drawn first and the strike-out second. Both run from 100 to 220, the
        // width of six advances of 20.
        EXPECT_EQ(m[0].Nums, (std::vector<double>{100, -c.UnderY}));
        EXPECT_EQ(l[0].Nums, (std::vector<double>{220, -c.UnderY}));
        EXPECT_EQ(m[1].Nums, (std::vector<double>{100, -c.StrikeY}));
        EXPECT_EQ(l[1].Nums, (std::vector<double>{220, -c.StrikeY}));
        // In the text colour, the face's thickness wide, outside the text object.
        EXPECT_EQ(CountOf(content, "1 0 0 RG"), 2u);
        const auto w = OpsNamed(content, "w");
        ASSERT_EQ(w.size(), 2u);
        EXPECT_NEAR(w[0].Nums.at(0), thickness, 0.002);
        // Path operators are not allowed inside a text object, so it has to be closed before the
        // first line starts.
        EXPECT_LT(content.find("ET"), content.find(" m "));
    }
}

// ---- CJK runs, Cyrillic, Wingdings ----

TEST(TextOutput, MixedCjkStringIsDrawnAsRuns)
{
    TOruEmfFont font;
    // 128 is the Shift-JIS character set. The face has no font file embedded under its own name
    // here: the output is expected to use HeiseiMin-W3.
    font.CharSet = 128;
    font.Face = u"MS Mincho";
    TTextPage p;
    auto b = Page(24, font);
    b.ExtTextOutW(At(100, 100, Advances(6, 20)), u"ABC\u65E5\u672C\u8A9E");
    const std::string content = p.Play(b);
    const auto ops = Ops(content);
    std::vector<std::string> fonts;
    std::vector<std::vector<double>> moves;
    for (const TOp& op : ops)
    {
        if (op.Name == "Tf")
            fonts.push_back(op.Strings.at(0));
        if (op.Name == "Td")
            moves.push_back(op.Nums);
    }
    ASSERT_EQ(fonts.size(), 2u) << content;
    EXPECT_NE(fonts[0], fonts[1]);
    // The Latin run is one string with its glyphs adjusted, so it stays a word; the ideographs
    // go glyph by glyph, each where its advance puts it.
    ASSERT_EQ(moves.size(), 4u) << content;
    EXPECT_EQ(moves[0], (std::vector<double>{100, -100}));
    // Three Latin advances of 20 lead to the first ideograph at x = 160. The remaining two moves
    // are 20 each, relative to the ideograph before.
    EXPECT_EQ(moves[1], (std::vector<double>{60, 0}));
    for (size_t i = 2; i < 4; ++i)
        EXPECT_EQ(moves[i], (std::vector<double>{20, 0})) << i;
    EXPECT_EQ(CountOf(content, "]TJ"), 1u) << content;
    // The CJK run is condensed; the Latin run is in the fallback face.
    const auto tz = OpsNamed(content, "Tz");
    ASSERT_EQ(tz.size(), 1u) << content;
    // A single scale of 80 percent, so the Latin run drawn before it has none.
    EXPECT_EQ(tz[0].Nums, std::vector<double>{80});
    EXPECT_NE(p.Pdf.find("/BaseFont/HeiseiMin-W3"), std::string::npos);
    EXPECT_NE(p.Pdf.find("/BaseFont/Arial"), std::string::npos);
}

TEST(TextOutput, WingdingsBulletIsArialsBullet)
{
    TOruEmfFont font;
    font.Face = u"Wingdings";
    font.CharSet = 2;
    font.Height = -10;
    TTextPage p;
    auto b = Page(24, font);
    // "l" and 0x9F are both round bullets in Wingdings, in different sizes. They are expected as
    // character 0x95 of Arial, the bullet of code page 1252, while "n" has no such replacement.
    b.ExtTextOutA(At(100, 100), "l");
    b.ExtTextOutA(At(100, 120), "\x9F");
    b.ExtTextOutA(At(100, 140), "n");
    const std::string content = p.Play(b);
    const auto ops = Ops(content);
    std::vector<TOp> tf, tj;
    for (const TOp& op : ops)
        (op.Name == "Tf" ? tf : tj).push_back(op);
    ASSERT_GE(tf.size(), 3u) << content;
    EXPECT_EQ(tf[0].Nums, std::vector<double>{20});      // twice the size for "l"
    EXPECT_EQ(tf[1].Nums, std::vector<double>{10});
    // The same font resource serves both bullets, so only the size differs between them.
    EXPECT_EQ(tf[0].Strings, tf[1].Strings);
    EXPECT_NE(tf.back().Strings, tf[0].Strings);         // Wingdings again
    EXPECT_EQ(CountOf(content, "(\x95)Tj"), 2u) << content;
    // Other Wingdings codes are drawn by glyph number, through the face's own symbol map.
    EXPECT_EQ(CountOf(content, "(n)Tj"), 0u);
    // The closing angle bracket before ]TJ marks a hexadecimal string, the form in which glyph
    // numbers are written.
    EXPECT_EQ(CountOf(content, ">]TJ"), 1u);
}

TEST(TextOutput, CyrillicTextInAnAnsiFontUsesTheRussianCharset)
{
    TTextPage p;
    auto b = Page();
    b.ExtTextOutW(At(100, 100), u"\u041F\u0440\u0438\u0432\u0435\u0442");
    b.ExtTextOutW(At(100, 140), u"Latin");
    const std::string content = p.Play(b);
    const auto tf = OpsNamed(content, "Tf");
    ASSERT_EQ(tf.size(), 2u);
    EXPECT_NE(tf[0].Strings, tf[1].Strings);            // charset back to 0 for the second call
    // A Cyrillic glyph name of the font's encoding. This letter is not in the text, so it shows
    // that the encoding covers the alphabet and not just the letters used.
    EXPECT_NE(p.Pdf.find("/afii10017"), std::string::npos);
    // The text as single bytes of code page 1251, one for each of the six letters.
    EXPECT_NE(content.find("(\xCF\xF0\xE8\xE2\xE5\xF2)Tj"), std::string::npos) << content;
}

// ---- links ----

TEST(TextOutput, AutomaticLinksFromWebAndBookmarkText)
{
    TTextPage p;
    auto b = Page();
    b.ExtTextOutA(At(100, 200, Advances(18, 10)), "http://example.org");
    b.ExtTextOutA(At(100, 300, Advances(12, 10)), "bookm://Next");
    b.ExtTextOutA(At(100, 400, Advances(4, 10)), "http");
    // The last argument turns automatic links on. A bare "http" without the colon and slashes must
    // stay plain text.
    const std::string content = p.Play(b, 0, 1);
    EXPECT_NE(content.find("(http://example.org)Tj"), std::string::npos);
    // Bookmark text is an instruction and is not drawn, yet it still yields one of the two link
    // annotations counted below.
    EXPECT_EQ(content.find("bookm"), std::string::npos);
    EXPECT_NE(content.find("(http)Tj"), std::string::npos);
    EXPECT_NE(p.Pdf.find("/URI (http://example.org)"), std::string::npos);
    EXPECT_EQ(CountOf(p.Pdf, "/Subtype/Link"), 2u);
    // The web link covers the text: from the underline up by the size, in page points.
    const size_t rect = p.Pdf.find("/Rect [");
    ASSERT_NE(rect, std::string::npos);
    double l = 0, bottom = 0, r = 0, top = 0;
    ASSERT_EQ(std::sscanf(p.Pdf.c_str() + rect, "/Rect [%lf %lf %lf %lf]", &l, &bottom, &r, &top), 4);
    // 100 units are 75 points, and 18 advances of 10 are 180 units or 135 points. The baseline at
    // 200 units is 150 points below the top of the page, and the text size of 12 units is 9
    // points.
    EXPECT_NEAR(l, 75, 1);
    EXPECT_NEAR(r, 75 + 135, 1);
    EXPECT_NEAR(842 - bottom, 200 * 0.75 + 1.5, 1.5);
    EXPECT_NEAR(bottom - top, -9, 1.5);
    // The bookmark target has no destination: reported, no action.
    bool reported = false;
    for (const auto& m : p.T.Messages)
        reported = reported || m.second.find("Next") != std::string::npos;
    EXPECT_TRUE(reported);

    TTextPage off;
    auto b2 = Page();
    b2.ExtTextOutA(At(100, 300, Advances(12, 10)), "bookm://Next");
    // With links off the same string is ordinary text and no annotation is written.
    EXPECT_NE(off.Play(b2).find("(bookm://Next)Tj"), std::string::npos);
    EXPECT_EQ(off.Pdf.find("/Subtype/Link"), std::string::npos);
}

TEST(TextOutput, LinksOfEitherSchemeInAnyCaseAndAroundRotatedText)
{
    const struct
    {
        const char* name;
        const char* text;
        int32_t escapement;
        bool tall;              // the link box is taller than wide
    } kCases[] = {
        {"secure", "https://example.org/a", 0, false},
        {"capitals", "HTTP://EXAMPLE.ORG", 0, false},
        {"rotated a quarter turn", "https://example.org/up", 900, true},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruEmfFont font;
        font.Escapement = c.escapement;
        font.Height = -20;
        TTextPage p;
        auto b = Page(24, font);
        const auto n = static_cast<int32_t>(std::strlen(c.text));
        b.ExtTextOutA(At(300, 500, Advances(n, 10)), c.text);
        p.Play(b, 0, 1);
        EXPECT_NE(p.Pdf.find(std::string("/URI (") + c.text + ")"), std::string::npos) << p.Pdf;
        const size_t rect = p.Pdf.find("/Rect [");
        ASSERT_NE(rect, std::string::npos);
        double l = 0, bottom = 0, r = 0, top = 0;
        ASSERT_EQ(std::sscanf(p.Pdf.c_str() + rect, "/Rect [%lf %lf %lf %lf]", &l, &bottom, &r, &top), 4);
        // The distances are taken without sign, so the checks do not depend on which corner the
        // rectangle names first.
        const double width = std::fabs(r - l), height = std::fabs(top - bottom);
        EXPECT_EQ(height > width, c.tall) << width << " x " << height;
        // The long side follows the advances and the short side the font size, whichever way the
        // text runs. The 21 characters of the first address give 210 units or 157.5 points by
        // about 15.
        EXPECT_NEAR(std::max(width, height), n * 10 * 0.75, 2);
        EXPECT_NEAR(std::min(width, height), 20 * 0.75, 3);
    }
}

TEST(TextOutput, RightAlignedTextAtTheCurrentPositionMovesItBack)
{
    // TA_UPDATECP | TA_RIGHT: each text ends at the current position, which moves to its start.
    TTextPage p;
    auto b = Page(24 | 0x01 | 0x02);
    b.MoveTo(400, 300);
    b.ExtTextOutA(At(0, 0, Advances(3, 10)), "abc");
    b.ExtTextOutA(At(0, 0, Advances(3, 10)), "xyz");
    const std::string content = p.Play(b);
    const auto moves = OpsNamed(content, "Td");
    ASSERT_EQ(moves.size(), 2u) << content;
    EXPECT_NEAR(moves[0].Nums[0], 370, 0.5);
    // The first text ends at 400 and starts at 370, which becomes the new position, so the second
    // starts at 340. Its Td is relative, hence the sum.
    EXPECT_NEAR(moves[0].Nums[0] + moves[1].Nums[0], 340, 0.5);
}

// ---- glyph placement ----

TEST(TextOutput, GlyphPlacementOf8BitTextWritesOneAdjustmentPerGlyph)
{
    const std::string text = "Wavy line";
    std::vector<int32_t> dx = {13, 9, 7, 8, 5, 4, 6, 9, 11};
    TTextPage p;
    auto b = Page();
    b.ExtTextOutA(At(100, 100, dx), text);
    const std::string content = p.Play(b, 0x0008);
    const auto tj = OpsNamed(content, "TJ");
    ASSERT_EQ(tj.size(), 1u) << content;
    // Each glyph is a string of its own. The characters of this text need no escaping, so the raw
    // strings compare directly.
    ASSERT_EQ(tj[0].Strings.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(tj[0].Strings[i], text.substr(i, 1));
    // Nine glyphs leave eight gaps. An adjustment after the last glyph would move nothing visible.
    EXPECT_EQ(tj[0].Nums.size(), text.size() - 1);      // none after the last glyph
    // Without the option the same text is one string fitted with spacing.
    TTextPage plain;
    auto b2 = Page();
    b2.ExtTextOutA(At(100, 100, dx), text);
    EXPECT_TRUE(OpsNamed(plain.Play(b2), "TJ").empty());
    EXPECT_NE(plain.Content.find("(Wavy line)Tj"), std::string::npos);
}

TEST(TextOutput, EveryWrittenPagePassesQpdf)
{
    TOruEmfFont font;
    font.Underline = 1;
    // Half of a right angle, combined with an underline, a fill and a clip, so the file checked
    // holds several of the paths tested above at once.
    font.Escapement = 450;
    TTextPage p;
    auto b = Page(24, font);
    b.SetBkColor(0x00FFFF);
    b.ExtTextOutW(At(300, 300, Advances(5, 20), 6, {290, 280, 420, 310}), u"tilt!");
    p.Play(b);
    const std::string path = TestTempPath("text-ops.pdf");
    // The check reads a file, so the bytes are stored first. Its report becomes the failure
    // message.
    WriteFileBytes(path, p.Pdf);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
}

TEST(TextOutput, HebrewWithAdvancesIsWrittenInDisplayOrder)
{
    TOruEmfFont font;
    // 177 is the Hebrew character set.
    font.CharSet = 177;
    TTextPage p;
    auto b = Page(24, font);
    // Alef, bet, gimel, then a Latin word: logical order.
    b.ExtTextOutW(At(100, 100, {10, 11, 12, 5, 20, 21}), u"\u05D0\u05D1\u05D2 ab");
    const std::string content = p.Play(b);
    // Code page 1255: alef 0xE0, bet 0xE1, gimel 0xE2; the Hebrew run reads right to left.
    EXPECT_NE(content.find("(\xE2\xE1\xE0 ab)Tj"), std::string::npos) << content;
}

TEST(TextOutput, BaselineEntriesOfTheDirectDrawingInterface)
{
    TPdfTestDevice t;
    TOruPDFDevice& device = *t.Device;
    device.FInfoBlock.DontSaveInfo = true;
    device.BeginDoc(595, 842, 72, 0);
    device.StartPage(0, 0, 0, 0, 0);
    TOruLogFontHeader header;
    header.Height = -20;
    header.Weight = 400;
    device.SelectObject(device.CreateFont(header, u"Arial", 5));
    device.SetTextAlign(0);             // top: the entries draw on the baseline all the same
    device.SetBkColor(0x0000FF);
    device.SetBkMode(2);                // opaque: the background is painted
    device.TextOutBaseline(100, 200, "Plain", nullptr);
    // Transparent from here on, so the one rectangle expected below can only come from the first
    // text.
    device.SetBkMode(1);
    const int32_t dx[] = {20, 20, 20};
    device.TextOutBaselineDx(100, 300, "Dxs", dx, 3, nullptr);
    // Drawing on the baseline must not leak into the alignment the caller has set.
    EXPECT_EQ(device.DC().FTextAlignFlags, 0);  // restored
    device.EndPage();
    device.EndDoc();
    const std::string content = StreamsOf(t.Bytes());
    const auto td = OpsNamed(content, "Td");
    ASSERT_EQ(td.size(), 2u) << content;
    // Both on their baselines: the second relative to the first.
    EXPECT_EQ(td[0].Nums, (std::vector<double>{100, -200}));
    // From (100, 200) to (100, 300) is no step in x and -100 in the negated y.
    EXPECT_EQ(td[1].Nums, (std::vector<double>{0, -100}));
    EXPECT_EQ(OpsNamed(content, "re").size(), 1u);
    EXPECT_NE(content.find("1 0 0 rg"), std::string::npos);
    // The second text is fitted to its advances: 60 units.
    EXPECT_FALSE(OpsNamed(content, "Tc").empty());
}
