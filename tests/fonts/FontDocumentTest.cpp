// Documents with real fonts: encodings, widths, shared font files and subsets, read back by poppler and qpdf.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "common/OruNumbers.h"
#include "fonts/OruFontStream.h"
#include "fonts/OruPdfFont.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "pdf/OruPdfStream.h"
#include "platform/OruCodePages.h"
#include "platform/OruPlatform.h"
#include "support/OruPixmaps.h"
#include "support/OruTestFiles.h"
#include "support/OruTestText.h"

namespace
{
// Arial is realised by this file here, so the expected widths, embedded bytes and subset size are
// all measured against it.
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The number in a Differences array is the code of the first name, and each further name takes the
// next code. Here only 128 departs from WinAnsi.
const char* const kEncoding0 = "/Type/Encoding/Differences\n[128 /Euro]/BaseEncoding/WinAnsiEncoding";
// Names run from 128 without a gap, so their order is their code: the first four rows hold 8, 8, 7
// and 9 names, which puts the last of them, /zacute, at 128 + 31 = 159, the byte 0x9F shown on the
// page.
const char* const kEncoding238 =
    "/Type/Encoding/Differences\n"
    "[128 /Euro/space/quotesinglbase/space/quotedblbase/ellipsis/dagger/daggerdbl\n"
    "/space/perthousand/Scaron/guilsinglleft/Sacute/Tcaron/Zcaron/Zacute\n"
    "/space/quoteleft/quoteright/quotedblleft/quotedblright/bullet/endash\n"
    "/emdash/space/trademark/scaron/guilsinglright/sacute/tcaron/zcaron/zacute\n"
    "/space/breve/breve/Lslash/currency/Aogonek/bar/section\n"
    "/dieresis/copyright/Scedilla/guillemotleft/logicalnot/hyphen/registered/Zdot\n"
    "/degree/plusminus/ogonek/lslash/acute/mu/paragraph/dotaccent\n"
    "/cedilla/aogonek/scedilla/guillemotright/Lcaron/hungarumlaut/lcaron/zdot\n"
    "/Racute/Aacute/Acircumflex/Abreve/Adieresis/Lacute/Cacute/Ccedilla/Ccaron\n"
    "/Eacute/Eogonek/Edieresis/Ecaron/Iacute/Icircumflex/Dcaron/Dcroat\n"
    "/Nacute/Ncaron/Oacute/Ocircumflex/Ohungarumlaut/Odieresis/multiply/Rcaron\n"
    "/Uring/Uacute/Uhungarumlaut/Udieresis/Yacute/Tcommaaccent/germandbls/racute\n"
    "/aacute/acircumflex/abreve/adieresis/lacute/cacute/ccedilla/ccaron\n"
    "/eacute/eogonek/edieresis/ecaron/iacute/icircumflex/dcaron/dcroat\n"
    "/nacute/ncaron/oacute/ocircumflex/ohungarumlaut/odieresis/divide/rcaron\n"
    "/uring/uacute/uhungarumlaut/udieresis/yacute/tcommaaccent/dotaccent]\n"
    "/BaseEncoding/WinAnsiEncoding";

// Writes one page showing "Za\x9F" ("Zaź" in code page 1250) with Arial in charsets 0 and 238.
struct TArialDocument
{
    // The whole document is made and closed in the constructor, so a test only picks the font mode
    // and then inspects the results.
    explicit TArialDocument(uint8_t fontMode) : Device(OruLinuxPlatform())
    {
        // The mode and the output name are set before BeginDoc starts the document; the mode is
        // part of the name, so each mode has its own file.
        Device.FSettings.FontEmbedding = fontMode;
        Device.FOutputName = TestTempPath("arial" + IntToStr(fontMode) + ".pdf");
        Device.BeginDoc(612, 792, 72, 0);
        Device.StartPage(0, 0, 0, 0, 0);
        TOruPDFResource& resource = *Device.FResources;
        // The number returned is also the font's resource name in the content, /F followed by the
        // number. CurrentFont gives whichever font UseFont chose last, so each pointer is fetched
        // before the next font is used.
        const int32_t western = FindOrAddFont(resource, OruLinuxPlatform(), "Arial", 0, 0);
        UseFont(resource, western);
        Western = CurrentFont(resource);
        // The text operators below are appended by hand, so the codes they show are marked here.
        // Both must name the same codes, or a subset could lack a glyph the page draws.
        Western->MarkUsedA("Hello");
        const int32_t central = FindOrAddFont(resource, OruLinuxPlatform(), "Arial CE", 238, 0);
        UseFont(resource, central);
        Central = CurrentFont(resource);
        Central->MarkUsedA("Za\x9F");
        Device.CheckOutput();
        Device.FContent->AppendText("BT /F" + IntToStr(western) + " 24 Tf 72 700 Td (Hello) Tj ET\n");
        // The doubled backslash leaves \237 for the PDF reader, an octal escape: 2*64 + 3*8 + 7 =
        // 159, the 0x9F marked above.
        Device.FContent->AppendText("BT /F" + IntToStr(central) + " 24 Tf 72 650 Td (Za\\237) Tj ET\n");
        // Copies of the widths, so the tests need not reach through the font pointers once the
        // document has ended.
        Widths0 = Western->FWidths->FNumbers;
        Widths238 = Central->FWidths->FNumbers;
        Device.EndPage();
        Device.EndDoc();
        Path = Device.FOpenedFileName;
        // Read only after EndDoc, so that the bytes are those of the finished file.
        File = ReadFileBytes(Path);
    }

    TOruPDFDevice Device;
    // Both pointers are borrowed from the device's resources; this struct does not delete them.
    TOruPDFFont* Western = nullptr;
    TOruPDFFont* Central = nullptr;
    // One entry for each code from 32 to 255 and a closing one: 224 + 1 = 225.
    std::vector<int32_t> Widths0;
    std::vector<int32_t> Widths238;
    std::string Path;
    std::string File;
};

// FreeType's advances of Liberation Sans for codes 32..255 of a code page, at an em of 1000.
std::vector<int32_t> FreeTypeWidths(uint32_t codePage)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, kLiberationSans, 0, &face);
    std::string bytes;
    for (int b = 32; b <= 255; ++b)
        bytes.push_back(static_cast<char>(b));
    std::u16string text;
    // These code pages have one byte per character, so the entry at index i belongs to code 32 +
    // i.
    OruLinuxPlatform().CodePages.ToUnicode(codePage, bytes, text);
    std::vector<int32_t> widths;
    for (const char16_t c : text)
    {
        // Without scaling the advance comes in font units and no pixel size has to be set. A
        // character the face lacks has index 0, so the width of glyph 0 is taken.
        FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE);
        // With 2048 units per em, an advance of 1024 becomes 500.
        widths.push_back(MulDiv(static_cast<int32_t>(face->glyph->metrics.horiAdvance), 1000, face->units_per_EM));
    }
    // The face goes first, since closing the library would destroy it too.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return widths;
}
}

TEST(FontDocument, ArialInTwoCharsetsIsTwoFontsWithTwoEncodings)
{
    const TArialDocument doc(0);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(doc.Path, &report)) << report;
    // A simple font has a single encoding, so one face in two charsets needs two font objects.
    EXPECT_EQ(CountOf(doc.File, "/Subtype/TrueType"), 2u);
    // The match runs on to endobj, so the base encoding must be the dictionary's last entry and
    // nothing may follow it.
    EXPECT_EQ(CountOf(doc.File, std::string(kEncoding0) + "\r\n>> \rendobj"), 1u);
    EXPECT_EQ(CountOf(doc.File, std::string(kEncoding238) + "\r\n>> \rendobj"), 1u);
    EXPECT_EQ(CountOf(doc.File, "/FontFile2"), 0u);          // font mode 0 embeds nothing

    // The closing element is left out of the written array.
    std::vector<int32_t> written0(doc.Widths0.begin(), doc.Widths0.end() - 1);
    std::vector<int32_t> written238(doc.Widths238.begin(), doc.Widths238.end() - 1);
    EXPECT_EQ(written0, FreeTypeWidths(1252));
    EXPECT_EQ(written238, FreeTypeWidths(1250));

    const TCommandResult fonts = RunCommand("pdffonts " + doc.Path);
    EXPECT_EQ(fonts.ExitCode, 0);
    // The padding is part of the match, as pdffonts lines up its columns. The last three are
    // embedded, subset and Unicode map.
    EXPECT_EQ(CountOf(fonts.Output, "Arial                                TrueType          Custom           no  no  no "), 2u)
        << fonts.Output;
}

TEST(FontDocument, EmbeddedWholeFileIsSharedByBothCharsets)
{
    const TArialDocument doc(1);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(doc.Path, &report)) << report;
    // Two references but a single /Length1 mean that both descriptors point to one font stream.
    EXPECT_EQ(CountOf(doc.File, "/FontFile2 "), 2u);
    EXPECT_EQ(CountOf(doc.File, " /Length1 "), 1u);
    const std::string file = ReadFileBytes(kLiberationSans);
    EXPECT_EQ(CountOf(doc.File, " /Length1 " + IntToStr(static_cast<int64_t>(file.size())) + " >>"), 1u);
    // This can match only while the stream is written without a compression filter.
    EXPECT_NE(doc.File.find(file), std::string::npos);       // the file byte for byte

    const TCommandResult fonts = RunCommand("pdffonts " + doc.Path);
    EXPECT_EQ(CountOf(fonts.Output, "Arial                                TrueType          Custom           yes no  no "), 2u)
        << fonts.Output;
    const TCommandResult text = RunCommand("pdftotext " + doc.Path + " -");
    // The fonts have no Unicode map, so poppler gets the letter from the encoding's name /zacute;
    // C5 BA is U+017A in UTF-8. The form feed ends the page.
    EXPECT_EQ(text.Output, "Hello\nZa\xC5\xBA\n\n\f");
}

TEST(FontDocument, SubsetKeepsTheGlyphsOfBothCharsets)
{
    const TArialDocument doc(5);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(doc.Path, &report)) << report;
    // The newline ends the name, so nothing may follow Arial. Both fonts carry the same tag
    // because they share one subset.
    EXPECT_EQ(CountOf(doc.File, "/BaseFont/KORVAN+Arial\n"), 2u);
    EXPECT_EQ(CountOf(doc.File, "/FontName/KORVAN+Arial\n"), 2u);
    EXPECT_EQ(CountOf(doc.File, " /Length1 "), 1u);
    const std::string whole = ReadFileBytes(kLiberationSans);
    const size_t at = doc.File.find(" /Length1 ");
    // Without this stop, adding 10 to npos would wrap round to 9 and a number would be read from
    // the wrong place.
    ASSERT_NE(at, std::string::npos);
    // The key is 10 characters long with its spaces, and stoul stops at the first character after
    // the digits.
    EXPECT_LT(std::stoul(doc.File.substr(at + 10)), whole.size() / 2);

    const TCommandResult fonts = RunCommand("pdffonts " + doc.Path);
    EXPECT_EQ(CountOf(fonts.Output, "KORVAN+Arial                         TrueType          Custom           yes yes no "), 2u)
        << fonts.Output;
    const TCommandResult text = RunCommand("pdftotext " + doc.Path + " -");
    EXPECT_EQ(text.Output, "Hello\nZa\xC5\xBA\n\n\f");
    // The used glyphs keep their outlines: the rendered page is not blank.
    const TOruPixmap page = RenderPage(doc.Path, 1, 30);
    ASSERT_FALSE(page.Empty());
    // Two short lines cover little of the page, so the bound lies just above zero.
    EXPECT_GT(page.MeanInk(), 0.001);
}
