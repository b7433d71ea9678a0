// Faces realised through fontconfig and FreeType: which file, metrics as GDI derives them, widths.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

#include "platform/OruCodePages.h"
#include "platform/OruFontServices.h"
#include "support/OruTestFiles.h"

namespace
{
// The tests compare against these installed files byte for byte or value for value, so they need
// the font packages at exactly these places.
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
const std::string kCrosextra = "/usr/share/fonts/truetype/crosextra/";
const std::string kNanum = "/usr/share/fonts/truetype/nanum/";
const std::string kWine = "/usr/share/wine/fonts/";
const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType's reading of a face, the independent side of the comparisons.
class TFreeTypeFace
{
public:
    explicit TFreeTypeFace(const std::string& path)
    {
        // If the file cannot be opened FFace stays null, which the destructor allows for. Test
        // Get() before reading through the arrow operator or calling Em, since both need a face.
        FT_Init_FreeType(&FLibrary);
        FT_New_Face(FLibrary, path.c_str(), 0, &FFace);
    }
    ~TFreeTypeFace()
    {
        // The face goes before the library: FT_Done_FreeType also frees the faces the library
        // still holds, so the reverse order would release the face twice.
        if (FFace)
            FT_Done_Face(FFace);
        FT_Done_FreeType(FLibrary);
    }
    FT_Face operator->() const { return FFace; }
    FT_Face Get() const { return FFace; }
    // Font units at an em of 1000, nearest with halves away from zero.
    int32_t Em(double v) const
    {
        // With 2048 units per em, 1366 becomes 666.99 and rounds to 667. Negative values are
        // rounded by magnitude, so -2.5 gives -3, where a plain floor(v + 0.5) would give -2.
        const double scaled = v * 1000.0 / FFace->units_per_EM;
        return static_cast<int32_t>(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
    }

private:
    // The handles are freed by the destructor, so an object must not be copied.
    FT_Library FLibrary = nullptr;
    FT_Face FFace = nullptr;
};
}

TEST(FontServices, FindsFacesAndTheirMetricCompatibleStandIns)
{
    const auto fonts = OruCreateLinuxFontServices();
    // An empty file name means that the exact file is left open. Those rows just require a large
    // font, as is usual for one with CJK glyphs.
    const struct { const char* name; const char* face; bool bold; bool italic; std::string file; } kCases[] = {
        {"Arial", "Arial", false, false, kLiberation + "LiberationSans-Regular.ttf"},
        {"Arial bold italic", "arial", true, true, kLiberation + "LiberationSans-BoldItalic.ttf"},
        {"Times New Roman italic", "Times New Roman", false, true, kLiberation + "LiberationSerif-Italic.ttf"},
        {"PDF name spelling", "TimesNewRoman", true, false, kLiberation + "LiberationSerif-Bold.ttf"},
        {"Courier New bold", "Courier New", true, false, kLiberation + "LiberationMono-Bold.ttf"},
        // PostScript names, whose first match in fontconfig has PostScript outlines.
        {"Helvetica", "Helvetica", false, false, kLiberation + "LiberationSans-Regular.ttf"},
        {"Times bold", "Times", true, false, kLiberation + "LiberationSerif-Bold.ttf"},
        {"Courier", "Courier", false, false, kLiberation + "LiberationMono-Regular.ttf"},
        {"its own name", "DejaVu Sans", false, false, kDejaVuSans},
        {"CJK with TrueType outlines", "MS Mincho", false, false, ""},
        {"Korean", "Gulim", false, false, kNanum + "NanumGothic.ttf"},
        {"Korean bold", "Malgun Gothic", true, false, kNanum + "NanumGothicBold.ttf"},
        {"Korean serif", "Batang", false, false, kNanum + "NanumMyeongjo.ttf"},
        {"Chinese, a collection member", "SimSun", false, false, ""},
        {"Calibri", "Calibri", false, false, kCrosextra + "Carlito-Regular.ttf"},
        {"Cambria bold", "Cambria", true, false, kCrosextra + "Caladea-Bold.ttf"},
        {"Arial Narrow", "Arial Narrow", false, false, "/usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf"},
        {"Verdana", "Verdana", false, false, kDejaVuSans},
        {"Tahoma", "Tahoma", false, false, kWine + "tahoma.ttf"},
        {"Tahoma bold", "Tahoma", true, false, kWine + "tahomabd.ttf"},
        {"Symbol", "Symbol", false, false, kWine + "symbol.ttf"},
        {"Wingdings", "Wingdings", false, false, kWine + "wingding.ttf"},
        {"Webdings", "Webdings", false, false, kWine + "webdings.ttf"},
        // fontconfig's choice for a generic family.
        {"sans-serif", "sans-serif", false, false, kDejaVuSans},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const auto font = fonts->Realise(c.face, c.bold, c.italic);
        // Stops at a face that is not installed, before its data is read through the null pointer.
        ASSERT_NE(font, nullptr);
        const std::string data = font->FontData();
        // The size is reported by a separate call and has to agree with the bytes actually
        // delivered.
        EXPECT_EQ(font->FontDataSize(), data.size());
        // Comparing whole files also proves the style: a regular face handed out for a bold
        // request would have other bytes.
        if (!c.file.empty())
            EXPECT_EQ(data, ReadFileBytes(c.file));
        else
            EXPECT_GT(data.size(), 1000000u);
    }
}

TEST(FontServices, MissingFacesAndFacesWithoutTrueTypeOutlines)
{
    const auto fonts = OruCreateLinuxFontServices();
    // fontconfig would hand out a generic fallback for these; they count as missing.
    EXPECT_EQ(fonts->Realise("No Such Face 123", false, false), nullptr);
    EXPECT_EQ(fonts->Realise("Century Gothic", false, false), nullptr);
    // An empty name must not fall through to the default font of fontconfig.
    EXPECT_EQ(fonts->Realise("", false, false), nullptr);

    // Found, measured, but not embeddable: PostScript outlines only, here through fontconfig's
    // own metric alias.
    const auto cff = fonts->Realise("Palatino", false, false);
    ASSERT_NE(cff, nullptr);
    TOruOutlineMetrics m;
    EXPECT_TRUE(cff->GetOutlineMetrics(m));
    EXPECT_GT(m.tmAscent, 0);
    int32_t widths[1] = {};
    // First and last are the same code, so a single width is written and one array element is
    // enough.
    EXPECT_TRUE(cff->GetCharWidths('A', 'A', 1252, widths));
    EXPECT_GT(widths[0], 0);
    EXPECT_EQ(cff->FontDataSize(), 0u);
    EXPECT_TRUE(cff->FontData().empty());
}

// Recomputes each metric from the raw font tables that FreeType exposes and compares it with the
// result of the font services, at an em of 1000.
TEST(FontServices, MetricsAgreeWithFreeType)
{
    const auto fonts = OruCreateLinuxFontServices();
    const struct { const char* face; bool bold; bool italic; std::string file; } kCases[] = {
        {"Arial", false, false, kLiberation + "LiberationSans-Regular.ttf"},
        {"Times New Roman", true, true, kLiberation + "LiberationSerif-BoldItalic.ttf"},
        {"Courier New", false, true, kLiberation + "LiberationMono-Italic.ttf"},
        {"DejaVu Sans", false, false, kDejaVuSans},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.face);
        const auto font = fonts->Realise(c.face, c.bold, c.italic);
        ASSERT_NE(font, nullptr);
        TOruOutlineMetrics m;
        ASSERT_TRUE(font->GetOutlineMetrics(m));

        // The table pointers fetched below belong to this face and are valid while it lives, so it
        // has to stay in scope for the whole comparison.
        const TFreeTypeFace ft(c.file);
        ASSERT_NE(ft.Get(), nullptr);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft.Get(), FT_SFNT_OS2));
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft.Get(), FT_SFNT_HHEA));
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft.Get(), FT_SFNT_POST));
        // FT_Get_Sfnt_Table returns null for a table the font lacks.
        ASSERT_TRUE(os2 && hhea && post);

        EXPECT_EQ(m.tmAscent, ft.Em(os2->usWinAscent));
        EXPECT_EQ(m.tmDescent, ft.Em(os2->usWinDescent));
        // The height is the sum of the two rounded values, not the rounded sum. Parts of 10.4 and
        // 10.4 give 20, while 20.8 would round to 21.
        EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
        // What the height has beyond the em of 1000 is the internal leading.
        EXPECT_EQ(m.tmInternalLeading, m.tmHeight - 1000);
        // The hhea descender is negative, so subtracting it gives the full height. A line gap of
        // 100 with a Windows height of 1200 and an hhea height of 1150 leaves 50. With an hhea
        // height of 1050 it would be -50, which is reported as 0.
        const double gap = hhea->Line_Gap - ((os2->usWinAscent + os2->usWinDescent) - (hhea->Ascender - hhea->Descender));
        EXPECT_EQ(m.tmExternalLeading, std::max(0, ft.Em(gap)));
        EXPECT_EQ(m.tmAveCharWidth, ft.Em(os2->xAvgCharWidth));
        // The OS/2 fields hold 16-bit character codes, while the metrics describe byte codes,
        // hence the cap at 255.
        EXPECT_EQ(m.tmFirstChar, std::min<int>(os2->usFirstCharIndex, 255));
        EXPECT_EQ(m.tmLastChar, std::min<int>(os2->usLastCharIndex, 255));
        EXPECT_EQ(m.tmCharSet, 0);
        EXPECT_EQ(m.otmAscent, ft.Em(os2->sTypoAscender));
        EXPECT_EQ(m.otmDescent, ft.Em(os2->sTypoDescender));
        EXPECT_EQ(m.otmLineGap, ft.Em(os2->sTypoLineGap));
        EXPECT_EQ(m.otmsCapEmHeight, ft.Em(os2->sCapHeight));
        EXPECT_EQ(m.otmsXHeight, ft.Em(os2->sxHeight));
        EXPECT_EQ(m.otmrcFontBoxLeft, ft.Em(ft->bbox.xMin));
        EXPECT_EQ(m.otmrcFontBoxBottom, ft.Em(ft->bbox.yMin));
        EXPECT_EQ(m.otmrcFontBoxRight, ft.Em(ft->bbox.xMax));
        EXPECT_EQ(m.otmrcFontBoxTop, ft.Em(ft->bbox.yMax));
        // The post table stores degrees as 16.16 fixed point. An angle of -12 degrees is -786432,
        // and times 10 / 65536 that gives -120.
        EXPECT_EQ(m.otmItalicAngle, static_cast<int32_t>(std::lround(post->italicAngle * 10.0 / 65536.0)));
    }
}

TEST(FontServices, LiberationSansMetricsAtAnEmOf1000)
{
    // The service object is a temporary that is gone after this statement, so the realised font
    // has to work without it.
    const auto font = OruCreateLinuxFontServices()->Realise("Arial", false, false);
    ASSERT_NE(font, nullptr);
    TOruOutlineMetrics m;
    ASSERT_TRUE(font->GetOutlineMetrics(m));
    // The values GDI gives for Arial at height -1000, which Liberation Sans shares.
    EXPECT_EQ(m.tmAscent, 905);
    EXPECT_EQ(m.tmDescent, 212);
    // 905 + 212 - 1000 = 117.
    EXPECT_EQ(m.tmInternalLeading, 117);
    EXPECT_EQ(m.tmExternalLeading, 33);
    EXPECT_EQ(m.otmItalicAngle, 0);

    TOruOutlineMetrics italic;
    ASSERT_TRUE(OruCreateLinuxFontServices()->Realise("Arial", false, true)->GetOutlineMetrics(italic));
    EXPECT_EQ(italic.otmItalicAngle, -120);     // tenths of a degree
}

TEST(FontServices, WidthsAreFreeTypeAdvancesOfTheCodePageCharacters)
{
    const auto fonts = OruCreateLinuxFontServices();
    const auto codePages = OruCreateLinuxCodePages();
    const auto font = fonts->Realise("Arial", false, false);
    ASSERT_NE(font, nullptr);
    const TFreeTypeFace ft(kLiberation + "LiberationSans-Regular.ttf");
    // The same byte stands for different characters in these code pages, so a width table that
    // ignored the code page would fail on the upper half.
    for (const uint32_t codePage : {1252u, 1250u, 1251u})
    {
        SCOPED_TRACE(codePage);
        // Codes 32 to 255 make 224 entries, and entry b - 32 belongs to byte b.
        int32_t widths[224] = {};
        ASSERT_TRUE(font->GetCharWidths(32, 255, codePage, widths));
        std::string bytes;
        for (int b = 32; b <= 255; ++b)
            bytes.push_back(static_cast<char>(b));
        std::u16string text;
        // These are single-byte code pages, so the text has one UTF-16 unit per byte and can be
        // indexed like the widths.
        ASSERT_TRUE(codePages->ToUnicode(codePage, bytes, text));
        for (int b = 32; b <= 255; ++b)
        {
            // A character the font lacks gives glyph 0, so its expected width is the advance of
            // the missing-glyph shape.
            const FT_UInt glyph = FT_Get_Char_Index(ft.Get(), text[b - 32]);
            // FT_LOAD_NO_SCALE keeps the advance in font units, which Em then converts. Each load
            // overwrites the face's glyph slot, so the advance is read before the next one.
            ASSERT_EQ(FT_Load_Glyph(ft.Get(), glyph, FT_LOAD_NO_SCALE), 0);
            EXPECT_EQ(widths[b - 32], ft.Em(ft->glyph->metrics.horiAdvance)) << "code " << b;
        }
    }
    int32_t space[1] = {};
    ASSERT_TRUE(font->GetCharWidths(32, 32, 1252, space));
    EXPECT_EQ(space[0], 278);
    // A range whose first code lies above its last is refused.
    EXPECT_FALSE(font->GetCharWidths(40, 30, 1252, space));
}
