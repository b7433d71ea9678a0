// Font selection: face rewriting, substitution, symbol and CJK fonts, standard fonts, Arial replacement.
#include <gtest/gtest.h>

#include <strings.h>

#include <map>

#include "common/OruError.h"
#include "common/OruNumbers.h"

#include "fonts/OruFontStream.h"
#include "fonts/OruPdfFont.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "platform/OruFontServices.h"
#include "platform/OruPlatform.h"
#include "support/OruTestFiles.h"

namespace
{
// Faces with fixed metrics; every code is 500 + code wide.
class TFakeFace final : public TOruRealisedFont
{
public:
    // The charset given here comes back as tmCharSet, so a test decides through the face table
    // whether a font reports itself as symbolic.
    explicit TFakeFace(uint8_t charset) : FCharset(charset) {}
    std::string FamilyName() const override { return "fake"; }
    // Related fields differ on purpose, so a result shows which one was used. With tmAscent 900
    // and otmAscent 800, an ascent of 18 at size 20 can come from tmAscent alone, since 800 would
    // give 16.
    bool GetOutlineMetrics(TOruOutlineMetrics& m) override
    {
        m = TOruOutlineMetrics();
        m.tmAscent = 900;
        m.tmDescent = 200;
        m.tmHeight = 1100;
        m.tmInternalLeading = 100;
        m.tmExternalLeading = 30;
        m.tmAveCharWidth = 450;
        m.tmFirstChar = 32;
        m.tmLastChar = 255;
        m.tmCharSet = FCharset;
        m.otmAscent = 800;
        m.otmDescent = -200;
        m.otmsXHeight = 500;
        m.otmrcFontBoxLeft = -100;
        m.otmrcFontBoxTop = 950;
        m.otmrcFontBoxRight = 1200;
        m.otmrcFontBoxBottom = -250;
        m.otmItalicAngle = -120;
        return true;
    }
    // Both ends of the range are included, so the caller's array needs last - first + 1 entries.
    // Code 32 gives 532 and 'A' (65) gives 565. The code page is ignored, so widths follow the
    // byte code and not the character.
    bool GetCharWidths(uint32_t first, uint32_t last, uint32_t, int32_t* widths) override
    {
        for (uint32_t c = first; c <= last; ++c)
            widths[c - first] = static_cast<int32_t>(500 + c);
        return true;
    }
    // A size of zero with empty data means this face has nothing to embed.
    size_t FontDataSize() override { return 0; }
    std::string FontData() override { return {}; }

private:
    uint8_t FCharset;
};

// Stands in for the platform's font lookup. FFaces decides which faces exist and FRealised counts
// the requests. Both are public so that a test can take a face away or check how often one was
// asked for.
class TFakeFonts final : public TOruFontServices
{
public:
    std::unique_ptr<TOruRealisedFont> Realise(const std::string& face, bool bold, bool italic) override
    {
        // Counted before the lookup, so requests for missing faces show up too. The key keeps the
        // caller's spelling and adds the style: "Arial" in bold italic becomes "Arial|bi", and
        // "arial" would get a counter of its own.
        ++FRealised[face + (bold ? "|b" : "|") + (italic ? "i" : "")];
        // Face names compare without regard to case, as the platform's do.
        for (const auto& known : FFaces)
            if (strcasecmp(known.first.c_str(), face.c_str()) == 0)
                return std::make_unique<TFakeFace>(known.second);
        // Null reports a face that is not installed; ReplacesUnknownFacesWithArial depends on
        // this.
        return nullptr;
    }
    std::string FaceWithCharacter(char32_t, bool, bool) override { return {}; }
    // Each face is paired with the charset its fake font reports. Wingdings reports 0 so that its
    // symbolic treatment has to come from the name, while Wingdings 2 reports 2 so that it has to
    // come from the charset.
    std::map<std::string, uint8_t> FFaces = {
        {"Arial", 0}, {"Times New Roman", 0}, {"Courier New", 0}, {"Wingdings", 0},
        {"Wingdings 2", 2}, {"Symbol", 2}, {"MS Mincho", 128},
    };
    std::map<std::string, int> FRealised;
};

// Matches the device's callback signature. userData has to be the fixture's FMessages and data a
// zero-terminated string. Kind 1 with value 5 and the text "x" is stored as "1/5 x".
void CollectMessage(void* userData, int32_t kind, int32_t value, void* data)
{
    static_cast<std::vector<std::string>*>(userData)->push_back(
        IntToStr(kind) + "/" + IntToStr(value) + " " + static_cast<const char*>(data));
}

class FontSelection : public ::testing::Test
{
protected:
    // Everything but the font services comes from the real Linux platform, so code pages and
    // shaping behave as in normal use while the set of installed faces stays fixed.
    FontSelection()
        : FPlatform{FFonts, OruLinuxPlatform().CodePages, OruLinuxPlatform().Bidi, OruLinuxPlatform().Clock,
                    OruLinuxPlatform().Ids, OruLinuxPlatform().Shaper},
          FDevice(FPlatform)
    {
        FDevice.FCallback = &CollectMessage;
        FDevice.FCallbackData = &FMessages;
    }

    // The font mode and the output name are set before BeginDoc opens the document. A test has to
    // call this before Select, because fonts are added to the resources of the open document.
    void Begin(uint8_t fontMode)
    {
        FDevice.FSettings.FontEmbedding = fontMode;
        FDevice.FOutputName = TestTempPath("selection.pdf");
        FDevice.BeginDoc(612, 792, 72, 0);
    }

    // Goes through the same lookup as a caller selecting a font, then reads the current font back.
    // The number check ties the two together: the font just found or added must also have become
    // the current one.
    TOruPDFFont& Select(const std::string& face, int32_t charset, uint8_t style, int32_t* number = nullptr)
    {
        const int32_t n = FindOrAddFont(*FDevice.FResources, FPlatform, face, charset, style);
        if (number)
            *number = n;
        TOruPDFFont* font = CurrentFont(*FDevice.FResources);
        EXPECT_NE(font, nullptr);
        EXPECT_EQ(font->FFontNumber, n);
        return *font;
    }

    // The /Encoding value: the encoding object's charset, or the name written.
    static std::string EncodingOf(const TOruPDFFont& font)
    {
        // An encoding object takes precedence; without one the value is read from the dictionary
        // text. The 10 skipped characters are the length of "/Encoding ". If no line break
        // follows, the count becomes huge and substr returns the rest of the text.
        if (font.FEncoding)
            return "charset " + IntToStr(font.FEncoding->FCharset);
        const size_t at = font.FName.find("/Encoding ");
        if (at == std::string::npos)
            return "none";
        return font.FName.substr(at + 10, font.FName.find('\n', at) - at - 10);
    }

    static std::string BaseFontOf(const TOruPDFFont& font)
    {
        // The text must contain "/BaseFont/", which is also 10 characters long. The value runs to
        // the next line break, so a style suffix such as ",Bold" is part of the result.
        const size_t at = font.FName.find("/BaseFont/");
        return font.FName.substr(at + 10, font.FName.find('\n', at) - at - 10);
    }

    // Members are built in the order of declaration: FPlatform takes FFonts and FDevice takes
    // FPlatform, so these three must stay in this order.
    TFakeFonts FFonts;
    TOruPlatform FPlatform;
    TOruPDFDevice FDevice;
    std::vector<std::string> FMessages;
};
}

TEST_F(FontSelection, RewritesFacesAndPicksEncodings)
{
    Begin(0);
    // The pair has to be in place before the HELVETICA row is selected. Without it that face would
    // be unknown and would be replaced with a message, which the check after the loop would catch.
    ASSERT_EQ(FontSubstitutionAction(FDevice, 101, "Helvetica=Arial"), -1);
    // In style, 1 is bold and 2 is italic, so 3 gives ",BoldItalic". Spaces in a base font name
    // are written as #20. Flags 6 sets the Serif and Symbolic bits of a PDF font descriptor, and
    // 32 sets Nonsymbolic.
    const struct { const char* name; const char* face; int32_t charset; uint8_t style;
                   const char* faceName; int32_t fontCharset; const char* baseFont; const char* encoding; int32_t flags; } kCases[] = {
        {"central european suffix", "Arial CE", 238, 0, "Arial", 238, "Arial", "charset 238", 32},
        {"bracketed script name", "Arial (Western)", 0, 1, "Arial", 0, "Arial,Bold", "charset 0", 32},
        {"Times", "times", 0, 3, "Times New Roman", 0, "Times#20New#20Roman,BoldItalic", "charset 0", 32},
        {"MS Sans Serif", "MS Sans Serif", 0, 0, "Arial", 0, "Arial", "charset 0", 32},
        {"System", "System", 204, 2, "Courier New", 204, "Courier#20New,Italic", "charset 204", 32},
        {"substitution without regard to case", "HELVETICA", 0, 2, "Arial", 0, "Arial,Italic", "charset 0", 32},
        {"Wingdings capitalised, symbolic by name", "WINGDINGS", 0, 0, "Wingdings", 2, "Wingdings", "/WinAnsiEncoding", 6},
        {"Wingdings and a digit, symbolic by charset", "Wingdings 2", 0, 0, "Wingdings 2", 2, "Wingdings#202", "/WinAnsiEncoding", 6},
        {"Symbol", "symbol", 0, 0, "symbol", 2, "Symbol", "/WinAnsiEncoding", 6},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const TOruPDFFont& font = Select(c.face, c.charset, c.style);
        EXPECT_EQ(font.FFaceName, c.faceName);
        // The font's charset can differ from the one asked for: the symbol faces are requested
        // with 0 and end up with 2.
        EXPECT_EQ(font.FCharset, c.fontCharset);
        EXPECT_EQ(BaseFontOf(font), c.baseFont);
        // Symbolic fonts name a predefined encoding and get no encoding object. The others use
        // charsets 238, 0 and 204, which is why three objects are expected after the loop.
        EXPECT_EQ(EncodingOf(font), c.encoding);
        // The flags are read through this pointer next, so a null has to end the test here.
        ASSERT_NE(font.FDescriptor, nullptr);
        EXPECT_EQ(font.FDescriptor->FFlags, c.flags);
        EXPECT_EQ(font.FName.substr(0, 28), "Type/Font\n/Subtype/TrueType\n");
    }
    EXPECT_TRUE(FMessages.empty());
    // One encoding object per charset.
    EXPECT_EQ(FDevice.FResources->FEncodings.size(), 3u);
}

TEST_F(FontSelection, FindsAFontAgainAndRealisesAFaceOncePerStyle)
{
    Begin(0);
    int32_t first = 0, again = 0, other = 0, bold = 0;
    // "Arial CE" is rewritten to Arial before the lookup, so "arial" with charset 238 finds the
    // same font. A different charset or style makes a new font with the next number.
    Select("Arial CE", 238, 0, &first);
    Select("arial", 238, 0, &again);
    Select("Arial", 0, 0, &other);
    Select("Arial", 0, 1, &bold);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(other, 2);
    EXPECT_EQ(bold, 3);
    // Fonts 1 and 2 differ in charset alone and share one realised face; bold needs a face of its
    // own.
    EXPECT_EQ(FFonts.FRealised["Arial|"], 1);
    EXPECT_EQ(FFonts.FRealised["Arial|b"], 1);
}

// Font mode 3 maps each face to one of PDF's standard fonts. Verdana has no counterpart of its own
// and becomes Helvetica, just as Arial does.
TEST_F(FontSelection, StandardFontsOfFontMode3)
{
    Begin(3);
    const struct { const char* face; uint8_t style; const char* baseFont; } kCases[] = {
        {"Times New Roman", 3, "Times-BoldItalic"},
        {"Times New Roman", 0, "Times-Roman"},
        {"Courier New", 1, "Courier-Bold"},
        {"Courier", 3, "Courier-BoldOblique"},
        {"Symbol", 0, "Symbol"},
        {"Wingdings", 0, "ZapfDingbats"},
        {"Verdana", 2, "Helvetica-Oblique"},
        {"Arial", 1, "Helvetica-Bold"},
    };
    int32_t expected = 0;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.baseFont);
        // Charset 238 is passed for each row, yet the dictionary is expected to name
        // WinAnsiEncoding.
        const TOruPDFFont& font = Select(c.face, 238, c.style);
        // No two rows share a base font, so each one adds a font and the number follows the row: 1
        // for the first, 8 for the last.
        ++expected;
        EXPECT_EQ(font.FFontNumber, expected);
        EXPECT_EQ(font.FName, "Type/Font/Subtype/Type1/Name/F" + IntToStr(expected) + "/BaseFont/" + c.baseFont +
                                  "\n/Encoding/WinAnsiEncoding");
        EXPECT_TRUE(font.IsStandardFont());
        EXPECT_EQ(font.FDescriptor, nullptr);
        EXPECT_EQ(font.FWidths, nullptr);
    }
    // A standard font is found again, whatever its charset.
    int32_t again = 0;
    Select("Verdana", 238, 2, &again);
    EXPECT_EQ(again, 7);
    // Failed requests are counted as well, so an empty map proves that the platform was never
    // asked for a face in this mode.
    EXPECT_TRUE(FFonts.FRealised.empty());
}

TEST_F(FontSelection, CJKCharsetsGivePredefinedType0Fonts)
{
    Begin(1);
    // The charset picks the base font and not the face: Arial yields three different ones for 129,
    // 134 and 136. Bold and italic are appended as "-Bold" and "-Italic".
    const struct { const char* face; int32_t charset; uint8_t style; const char* baseFont; const char* cmap;
                   const char* ordering; const char* supplement; } kCases[] = {
        {"MS Mincho", 128, 1, "HeiseiMin-W3-Bold", "90msp-RKSJ-H", "<4a6170616e31>", "2"},
        {"Arial", 129, 0, "HYSMyeongJo-Medium", "KSCms-UHC-H", "<4b6f72656131>", "1"},
        {"Arial", 134, 2, "AdobeSongStd-Light-Acro-Italic", "GBK-EUC-H", "<474231>", "2"},
        {"Arial", 136, 0, "AdobeMingStd-Light-Acro", "ETenms-B5-H", "<434e5331>", "0"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.baseFont);
        TOruPDFFont& font = Select(c.face, c.charset, c.style);
        TOruFontDescriptor& d = *font.FDescriptor;
        EXPECT_EQ(font.FName, std::string("Type/Font\n/Subtype/Type0\n/BaseFont/") + c.baseFont + "\n/Encoding /" +
                                  c.cmap + "\n");
        // Called by hand so that the texts of the descendant font and the system info can be
        // compared before the document is closed.
        d.DescribeCIDFont();
        // The object references are taken from the objects themselves, because their numbers
        // depend on the order of creation.
        EXPECT_EQ(d.FDescendant->FName, std::string("Type/Font\n/Subtype/CIDFontType2\n/BaseFont/") + c.baseFont +
                                            "\n/WinCharSet " + IntToStr(c.charset) + "\n/CIDSystemInfo " +
                                            d.FSystemInfo->GetReference() + "\n/FontDescriptor " +
                                            font.FDescriptor->GetReference() + " ");
        EXPECT_EQ(d.FSystemInfo->FName, std::string("Registry <41646f6265> /Ordering ") + c.ordering +
                                            " /Supplement " + c.supplement);
        EXPECT_FALSE(d.FEmbedded);      // font mode 1 embeds, but never a CJK font
    }
    FDevice.EndDoc();
    EXPECT_TRUE(QpdfCheckPasses(FDevice.FOpenedFileName));
}

TEST_F(FontSelection, ReplacesUnknownFacesWithArial)
{
    Begin(0);
    int32_t number = 0, again = 0;
    const TOruPDFFont& font = Select("Frutiger Next", 0, 1, &number);
    EXPECT_EQ(font.FFaceName, "Arial");
    // The requested name is kept beside the replacement. That lets the second request, in another
    // case, find the same font, and the single message shows that the replacement is announced
    // once.
    EXPECT_EQ(font.FReplacedFace, "Frutiger Next");
    EXPECT_EQ(BaseFontOf(font), "Arial,Bold");
    Select("frutiger next", 0, 1, &again);
    EXPECT_EQ(again, number);
    EXPECT_EQ(FMessages, std::vector<std::string>{"1/5 Frutiger Next has been replaced with \"Arial\""});

    FMessages.clear();
    // With Arial gone the replacement fails too. The request uses a new name and the regular
    // style, since the font made above was bold and answers to "Frutiger Next".
    FFonts.FFaces.erase("Arial");
    try
    {
        Select("Frutiger", 0, 0);
        FAIL() << "no exception";
    }
    catch (const TOruError& e)
    {
        // The error names Arial, the face tried last, while the message names the face that was
        // asked for.
        EXPECT_STREQ(e.what(), "Cannot load font data  (dc=0 font=0 font=Arial)!");
    }
    EXPECT_EQ(FMessages, std::vector<std::string>{"1/5 Frutiger replacement was not possibel!"});
}

TEST_F(FontSelection, SubstitutionPairs)
{
    Begin(0);
    EXPECT_EQ(FontSubstitutionAction(FDevice, 101, "Garamond"), -1);    // no "=": nothing added
    // The return value tells whether the action was accepted, not whether a pair was stored: 101
    // without "=" returns -1 and adds nothing, while action 100 or a null string returns 0.
    EXPECT_EQ(FontSubstitutionAction(FDevice, 100, "Garamond=Arial"), 0);
    EXPECT_EQ(FontSubstitutionAction(FDevice, 101, nullptr), 0);
    // FSubstituteNames is a different member from FSubstitutedNames, the list of pairs whose order
    // and size are checked further down.
    EXPECT_TRUE(FDevice.FSubstituteNames.empty());
    EXPECT_EQ(FontSubstitutionAction(FDevice, 101, "Garamond=Times New Roman"), -1);
    EXPECT_EQ(FontSubstitutionAction(FDevice, 101, "Bodoni=Courier New"), -1);
    EXPECT_EQ(Select("garamond", 0, 0).FFaceName, "Times New Roman");
    EXPECT_EQ(Select("Bodoni", 0, 0).FFaceName, "Courier New");
    EXPECT_EQ(FDevice.FSubstitutedNames.front().first, "Bodoni");   // kept sorted
    // Naming a face again points it at the new replacement; the list keeps one entry for it.
    EXPECT_EQ(FontSubstitutionAction(FDevice, 101, "GARAMOND=Arial"), -1);
    // GARAMOND and Garamond count as one face, so the pair is overwritten and Bodoni remains the
    // second entry.
    EXPECT_EQ(FDevice.FSubstitutedNames.size(), 2u);
    // Garamond gave Times New Roman earlier in this document. The new pair must win over the font
    // that was already made for the name.
    EXPECT_EQ(Select("Garamond", 0, 0).FFaceName, "Arial");
    // A substitution set by the caller is silent, unlike the replacement of an unknown face.
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(FontSelection, WidthsAndDescriptorOfAPlatformFont)
{
    Begin(0);
    TOruPDFFont& font = Select("Times New Roman", 0, 2);
    ASSERT_NE(font.FWidths, nullptr);
    EXPECT_EQ(font.FFirstChar, 32);
    EXPECT_EQ(font.FLastChar, 255);
    EXPECT_EQ(font.FWidths->Count(), 225u);             // 32..255 and the closing element
    EXPECT_EQ(font.FWidths->FNumbers.front(), 532);
    EXPECT_EQ(font.FWidths->FNumbers.back(), 450);      // the average width closes the list
    // Widths are thousandths of the font size: 'A' and 'B' are 565 and 566 wide, so at size 10 the
    // text measures 1131 * 10 / 1000 = 11.31.
    EXPECT_DOUBLE_EQ(static_cast<double>(font.TextWidthA("AB", 10)), (565 + 566) / 100.0);
    EXPECT_DOUBLE_EQ(static_cast<double>(font.TextWidthW(u"A\u03A9", 10)), (565 + 532) / 100.0);   // omega: blank
    // The -1 entries show whether an element was written at all; a zero could pass for a width.
    int32_t widths[2] = {-1, -1};
    EXPECT_TRUE(font.GetCharWidthsA("A\x1F", 1000, widths, 10));
    EXPECT_EQ(widths[0], 5650);
    EXPECT_EQ(widths[1], -1);                           // below the first code: unchanged
    int32_t ascent = 0, height = 0;
    // Extents come from the tm values: 900 * 20 / 1000 = 18 for the ascent and 1100 * 20 / 1000 =
    // 22 for the height.
    font.GetFontExtents(20, ascent, height);
    EXPECT_EQ(ascent, 18);
    EXPECT_EQ(height, 22);
    EXPECT_EQ(font.GetFontAvgWidth(), 450);
    // The descriptor takes its ascent and descent from the otm values. Leading is 100 + 30, the
    // internal and external leading together. The box is written left, bottom, right, top, and the
    // angle of -120 tenths becomes -12 degrees.
    EXPECT_EQ(font.FDescriptor->GetAsString(),
              "/Type/FontDescriptor\n/FontName/Times#20New#20Roman,Italic\n/Ascent 800\n/CapHeight 500\n"
              "/Descent -200\n/Flags 32\n/FontBBox [-100 -250 1200 950]\n/ItalicAngle -12\n/StemV 0\n"
              "/AvgWidth 450\n/Leading 130\n/MaxWidth 0\n/XHeight 500");
    // The file is complete after EndDoc, so the qpdf check has to come after it.
    FDevice.EndDoc();
    EXPECT_TRUE(QpdfCheckPasses(FDevice.FOpenedFileName));
}
