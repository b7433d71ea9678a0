// The TrueType reader against an installed font and against crafted damaged files.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "support/OruSfntBuilder.h"
#include "support/OruTestFiles.h"
#include "fonts/OruTrueTypeReader.h"

namespace
{
const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

using B = TOruSfntBuilder;

// Builds a minimal font around the given cmap, with an em of 1000. Glyph g has the advance 100 *
// (g + 1), so glyph 3 is 400 wide. With fewer metrics than glyphs, the remaining glyphs have no
// advance of their own.
std::string SmallFont(const std::string& cmap, uint16_t numGlyphs = 8, uint16_t numberOfHMetrics = 8)
{
    std::vector<uint16_t> advances;
    for (uint16_t i = 0; i < numberOfHMetrics; ++i)
        advances.push_back(static_cast<uint16_t>(100 * (i + 1)));
    return B()
        .Table("cmap", cmap)
        .Table("head", B::Head(1000))
        .Table("hhea", B::Hhea(numberOfHMetrics))
        .Table("hmtx", B::Hmtx(advances))
        .Table("maxp", B::Maxp(numGlyphs))
        .Bytes();
}
}

TEST(TrueTypeReader, AgreesWithFreeTypeOnLiberationSans)
{
    const std::string file = ReadFileBytes(kLiberationSans);
    ASSERT_FALSE(file.empty());
    const auto reader = TOru_TTF_CMAP::Load(file);
    ASSERT_NE(reader, nullptr);

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    // FreeType reads straight from this buffer without copying it, so the string has to outlive
    // the face.
    ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.data()),
                                 static_cast<FT_Long>(file.size()), 0, &face), 0);
    // Both sides must look up Unicode codes; another charmap would make the comparison below
    // meaningless.
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);

    EXPECT_EQ(reader->FUnitsPerEm, 2048);
    EXPECT_EQ(reader->FNumGlyphs, face->num_glyphs);
    EXPECT_EQ(reader->GlyphOf('A'), static_cast<int32_t>(FT_Get_Char_Index(face, 'A')));
    EXPECT_NE(reader->GlyphOf('A'), 0);
    // The reader returns font units and does not scale to 1000, where this advance would be 667.
    EXPECT_EQ(reader->AdvanceOf(reader->GlyphOf('A')), 1366);   // the em is 2048 units
    int mismatches = 0;
    // Covers the codes 1 to 0xFFFF. Differences are counted first, so a broken reader gives one
    // failure instead of thousands.
    for (FT_ULong c = 1; c < 0x10000; ++c)
        if (reader->GlyphOf(static_cast<int32_t>(c)) != static_cast<int32_t>(FT_Get_Char_Index(face, c)))
            ++mismatches;
    EXPECT_EQ(mismatches, 0);
    // Every 37th glyph is a sample that keeps the test quick and still reaches across the whole
    // metrics table.
    for (FT_Long g = 0; g < face->num_glyphs; g += 37)
    {
        ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE), 0);
        EXPECT_EQ(reader->AdvanceOf(static_cast<int32_t>(g)), face->glyph->metrics.horiAdvance) << "glyph " << g;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

TEST(TrueTypeReader, ByteMapOnlyAnswersByteCodes)
{
    // The map sends byte 65 to glyph 3, 200 to 5 and 201 to 8. The font has glyphs 0 to 7, so the
    // last entry points just past them.
    const std::string file = SmallFont(B::Cmap({{3, 0, B::CmapFormat0({{65, 3}, {200, 5}, {201, 8}})}}));
    const auto reader = TOru_TTF_CMAP::Load(file);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->FHasByteMap);
    EXPECT_EQ(reader->FSegCount, 0);
    EXPECT_EQ(reader->GlyphOf(65), 3);
    EXPECT_EQ(reader->GlyphOf(200), 5);
    EXPECT_EQ(reader->GlyphOf(201), 0);       // glyph 8 of 8 glyphs lies outside the font
    EXPECT_EQ(reader->GlyphOf(0), 0);
    // Cutting the code 321 down to a byte would give 65 and wrongly return glyph 3.
    EXPECT_EQ(reader->GlyphOf(65 + 256), 0);  // beyond the byte map
}

TEST(TrueTypeReader, ScansEverySegment)
{
    // The first segment starts above the code; a later one holds it.
    const std::string file = SmallFont(B::Cmap({{3, 1, B::CmapFormat4({{0x100, 0x105, -0xFF}, {0x41, 0x43, -0x40}})}}));
    const auto reader = TOru_TTF_CMAP::Load(file);
    ASSERT_NE(reader, nullptr);
    // Each segment is given as first code, last code and delta, and the glyph is code plus delta:
    // 0x42 - 0x40 = 2 and 0x103 - 0xFF = 4. The codes 0x44 and 0x107 lie beyond the ends of their
    // segments and give glyph 0.
    EXPECT_EQ(reader->GlyphOf(0x42), 2);
    EXPECT_EQ(reader->GlyphOf(0x103), 4);
    EXPECT_EQ(reader->GlyphOf(0x44), 0);
    EXPECT_EQ(reader->GlyphOf(0x107), 0);
}

TEST(TrueTypeReader, OneLongMetricServesEveryGlyph)
{
    // Eight glyphs share one metric. In the hmtx table the last advance applies to all glyphs
    // after it, so each glyph reports 100.
    const std::string file = SmallFont(B::Cmap({{3, 1, B::CmapFormat4({{0x41, 0x47, -0x40}})}}), 8, 1);
    const auto reader = TOru_TTF_CMAP::Load(file);
    ASSERT_NE(reader, nullptr);
    for (int32_t g = 0; g < 8; ++g)
        EXPECT_EQ(reader->AdvanceOf(g), 100) << "glyph " << g;
}

TEST(TrueTypeReader, UnusableFilesGiveNoReader)
{
    const std::string good = B::CmapFormat4({{0x41, 0x47, -0x40}});
    // A usable font whose first directory entry claims a length reaching past the file.
    std::string longTable = SmallFont(B::Cmap({{3, 1, good}}));
    // The file header takes 12 bytes, and the length sits 12 bytes into a directory entry, after
    // tag, checksum and offset. A length equal to the whole file must overrun, because the table
    // does not start at 0.
    longTable.replace(12 + 12, 4, B::U32(static_cast<uint32_t>(longTable.size())));
    // Each file breaks one thing. The directory row, for instance, claims 40 entries of 16 bytes
    // in a file of 12 bytes, and the metrics row promises 500 advances but stores one.
    const struct { const char* name; std::string file; } kCases[] = {
        {"subtable offset beyond the file, beside a good map",
         SmallFont(B::Cmap({{3, 1, good}, {1, 0, B::CmapFormat0({}), 0x7FFFFFF0}}))},
        {"no format 4 or format 0 map", SmallFont(B::Cmap({{3, 1, B::U16(6) + std::string(8, '\0')}}))},
        {"no cmap at all", B().Table("maxp", B::Maxp(1)).Bytes()},
        {"directory longer than the file", B::U32(0x00010000) + B::U16(40) + std::string(6, '\0')},
        {"metrics table past the end",
         B().Table("cmap", B::Cmap({{3, 1, good}}))
             .Table("hhea", B::Hhea(500))
             .Table("maxp", B::Maxp(500))
             .Table("hmtx", B::Hmtx({1}))
             .Bytes()},
        {"format 4 segments past the end", B().Table("cmap", B::Cmap({{3, 1, good.substr(0, 20)}})).Bytes()},
        {"empty", std::string()},
        {"a table running past the end", longTable},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TOru_TTF_CMAP::Load(c.file), nullptr);
    }
}

TEST(TrueTypeReader, MarksGreekLettersWithTheirSymbolTwins)
{
    // The deltas map the space to glyph 1, the Greek omega 0x3A9 to glyph 2 and the ohm sign
    // 0x2126 to glyph 3.
    const std::string file = SmallFont(
        B::Cmap({{3, 1, B::CmapFormat4({{0x20, 0x20, -0x1F}, {0x3A9, 0x3A9, -0x3A7}, {0x2126, 0x2126, -0x2123}})}}));
    auto reader = TOru_TTF_CMAP::Load(file);
    ASSERT_NE(reader, nullptr);
    // A space marks its glyph as used but does not count as visible.
    reader->MarkCode(0x20, false);
    EXPECT_FALSE(reader->FHasVisibleChars);
    reader->MarkCode(0x3A9, false);
    EXPECT_TRUE(reader->FHasVisibleChars);
    // FUsed has one entry per glyph. Marking omega set glyph 2 and also glyph 3, its ohm twin,
    // although 0x2126 was never marked; glyph 1 comes from the space.
    EXPECT_EQ(reader->FUsed, (std::vector<uint8_t>{0, 1, 1, 1, 0, 0, 0, 0}));
}
