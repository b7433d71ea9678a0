// Collecting the text of page content: strings, TJ arrays, repeats, the capacity, fonts.
#include <gtest/gtest.h>

#include "render/RenderTestSupport.h"

// Each shown string is followed by one space in the result. Repeats are dropped only when equal
// and adjacent: the second Total goes, Tot stays although it is a prefix, and the last a stays
// because 1 stands between.
TEST(TextCollection, StringsAndArraysWithoutACanvas)
{
    const struct
    {
        const char* name;
        std::string content;
        // Null marks the long-string case, whose expected text of 300 letters and a space is built
        // in the check below.
        const char* text;
    } kCases[] = {
        {"a shown string and a space", "BT (abc) Tj ET", "abc "},
        {"only exact consecutive repeats are dropped", "(Total) Tj (Total) Tj (Tot) Tj (a) Tj (1) Tj (a) Tj",
         "Total Tot a 1 a "},
        {"a wide TJ gap is a word space", "[(Hel) -500 (lo)] TJ", "Hel lo "},
        {"kerning is not", "[(Hel) -2 (l) -80 (o)] TJ", "Hello "},
        {"control bytes are dropped", "(a\\nb) Tj", "ab "},
        {"hex strings", "<414243> Tj", "ABC "},
        {"long strings are kept whole", "(" + std::string(300, 'x') + ") Tj", nullptr},
        {"inline image data holds no text", std::string("(a) Tj BI /W 1 ID (\0\xff) EI (b) Tj", 32), "a b "},
        {"WinAnsi codes become Unicode", "(\\200 caf\\351) Tj", "\xE2\x82\xAC caf\xC3\xA9 "},
        {"quote operators show their last operand", "(a) ' 1 2 (b) \"", "a b "},
        {"strings of other operators are not text", "/Span <</ActualText (no)>> BDC (yes) Tj EMC", "yes "},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CollectText(c.content), c.text ? std::string(c.text) : std::string(300, 'x') + " ");
    }
}

// The same content as in the table above, with other results: there the second Total was dropped
// and the wide gap gave "Hel lo ".
TEST(TextCollection, WithACanvasRepeatsStayAndGapsAddNoSpace)
{
    EXPECT_EQ(DrawContent("(Total) Tj (Total) Tj").Text, "Total Total ");
    EXPECT_EQ(DrawContent("[(Hel) -500 (lo)] TJ").Text, "Hello ");
}

TEST(TextCollection, AFullBufferStopsCollection)
{
    // 8 letters, their space and the zero fit 10 bytes only with room to spare: collection stops.
    EXPECT_EQ(CollectText("(abcdefgh) Tj (x) Tj", 10), "");
    // Seven letters, a space and the zero take 9 of the 10 bytes and are accepted, while eight
    // letters would take all 10. In the case above, x would have fitted but is not collected
    // either, so the stop is final.
    EXPECT_EQ(CollectText("(abcdefg) Tj (x) Tj", 10), "abcdefg ");
    // One byte has room for the zero alone. CollectText fills its buffer with x beforehand, so an
    // empty result shows that the zero was written.
    EXPECT_EQ(CollectText("(abc) Tj", 1), "");
}

TEST(TextCollection, FontsMapCodesToUnicode)
{
    TTestResources resources;
    TQuovFontDescription subset;            // codes 1, 2, 3 that only the CMap explains
    subset.Subtype = "TrueType";
    subset.BaseFont = "ABCDEF+LiberationSerif";
    subset.ToUnicode = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       "1 begincodespacerange <00> <FF> endcodespacerange\n"
                       "2 beginbfchar <01> <0048> <02> <00690020> endbfchar\n"
                       "1 beginbfrange <03> <04> <D835DC00> endbfrange\n"
                       "endcmap CMapName currentdict /CMap defineresource pop end end";
    // Code 2 maps to two characters, an i and a space, hence the double space after Hi. D835 DC00
    // is the surrogate pair of U+1D400, and code 4, the next in the range, gives U+1D401.
    resources.Add("T1", subset);
    TQuovFontDescription cid;               // two-byte codes, ranges and a list
    cid.Subtype = "Type0";
    // The first range lists a target for each code, 0010 to A and 0011 to B; the second counts up
    // from 0061, so 0020 to 0022 give a, b and c.
    cid.ToUnicode = "2 beginbfrange <0010> <0011> [<0041> <0042>] <0020> <0022> <0061> endbfrange";
    resources.Add("C1", cid);
    TQuovFontDescription named;             // glyph names of Differences over the standard encoding
    named.Subtype = "Type1";
    // The expected text has nothing for f_i and a plain a for a.sc. Codes not listed use the
    // standard encoding, where octal 047 is the curly quote.
    named.Differences = {{1, "Euro"}, {2, "afii10017"}, {3, "uni263A"}, {4, "f_i"}, {5, "a.sc"}};
    resources.Add("N1", named);

    EXPECT_EQ(CollectText("/T1 12 Tf <0102> Tj <0304> Tj", 4096, &resources),
              "Hi  \xF0\x9D\x90\x80\xF0\x9D\x90\x81 ");
    EXPECT_EQ(CollectText("/C1 12 Tf <00100011> Tj <002000210022> Tj", 4096, &resources), "AB abc ");
    EXPECT_EQ(CollectText("/N1 12 Tf (\\001\\002\\003\\004\\005 it\\047s) Tj", 4096, &resources),
              "\xE2\x82\xAC\xD0\x90\xE2\x98\xBA" "a it\xE2\x80\x99s ");
}

TEST(TextCollection, FontWidthsPlaceTheGlyphs)
{
    TTestResources resources;
    TQuovFontDescription simple;
    simple.Subtype = "TrueType";
    simple.FirstChar = 65;
    // Widths are thousandths of the font size, starting at FirstChar. At size 10, A advances 10
    // and B 2.5; C lies past the list and takes MissingWidth, 1, which puts the last A at 13.5.
    // The baseline is 792 - 692 = 100.
    simple.Widths = {1000, 250};
    simple.MissingWidth = 100;
    resources.Add("F1", simple);
    TQuovFontDescription cid;
    cid.Subtype = "Type0";
    cid.DefaultWidth = 400;
    // CIDs 5 to 6 are 2000 wide. At size 10, code 5 advances 20 and the unmapped code 9 the
    // default 4, so b lands at 24 and c at 28.
    cid.CidWidths = {{5, 6, 2000}};
    cid.ToUnicode = "1 beginbfchar <0005> <0061> endbfchar 1 beginbfrange <0001> <0002> <0062> endbfrange";
    resources.Add("F2", cid);
    EXPECT_EQ(DrawContent("BT /F1 10 Tf 0 692 Td (ABCA) Tj ET", 72, &resources).Calls.back(),
              "Text Arial [10 0 0 -10] A@0,100 B@10,100 C@12.5,100 A@13.5,100");
    // A code without a ToUnicode entry draws nothing, yet advances by the default width.
    EXPECT_EQ(DrawContent("BT /F2 10 Tf 0 692 Td <0005000900010002> Tj ET", 72, &resources).Calls.back(),
              "Text Arial [10 0 0 -10] a@0,100 b@24,100 c@28,100");
}
