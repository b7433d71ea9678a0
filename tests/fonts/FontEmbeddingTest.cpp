// Embedded font files and subsets of documents made through the C interface, read back by FreeType,
// poppler, mupdf and qpdf.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "common/OruNumbers.h"
#include "fonts/OruFontStream.h"
#include "platform/OruFontServices.h"
#include "platform/OruPlatform.h"
#include "support/OruEmfBuilder.h"
#include "support/OruPixmaps.h"
#include "support/OruTestFiles.h"
#include "support/OruTestText.h"

namespace
{
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// EMR_EXTCREATEFONTINDIRECTW with charset, weight and italic flag, which the builder's own font
// record leaves at their defaults.
std::string FontRecord(uint32_t index, int32_t height, const std::u16string& face, uint8_t charset,
                       int32_t weight = 400)
{
    std::string body;
    TOruEmfBuilder::PutU32(body, index);
    for (const int32_t v : {height, 0, 0, 0, weight})
        TOruEmfBuilder::PutI32(body, v);
    body += std::string{0, 0, 0, static_cast<char>(charset), 0, 0, 0, 0};
    for (size_t i = 0; i < 32; ++i)
        TOruEmfBuilder::PutU16(body, i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
    body += std::string(64 + 32, '\0');
    return body;
}

struct TLine
{
    std::u16string Face;
    uint8_t Charset;
    std::u16string Text;
    int32_t Weight = 400;
};

// One A4 page at 96 units per inch, one line of text per entry, each in its own font.
std::string TextMetafile(const std::vector<TLine>& lines)
{
    TOruEmfBuilder emf;
    emf.Header({0, 0, 794, 1123}).SetTextAlign(24);      // baseline
    uint32_t index = 1;
    int32_t y = 80;
    for (const TLine& line : lines)
    {
        emf.Raw(82, FontRecord(index, -32, line.Face, line.Charset, line.Weight)).SelectObject(index);
        emf.ExtTextOutW(60, y, line.Text, false);
        ++index;
        y += 60;
    }
    return emf.Eof().Bytes();
}

// A converted document: the PDF file and the numbered messages the host received.
struct TDocument
{
    std::string Path;
    std::string Bytes;
    std::vector<std::pair<int32_t, std::string>> Messages;
};

void ORUPDF_CALL OnMessage(void* self, int32_t kind, int32_t value, void* data)
{
    if (kind == 1)
        static_cast<TDocument*>(self)->Messages.emplace_back(value, static_cast<const char*>(data));
}

TDocument Convert(const std::string& emf, int32_t fontMode, const std::string& name, bool reportEmbedding = false,
                  int32_t compression = 0)
{
    TDocument doc;
    TOruEngineHandle* handle = ORUPDF_Initialize(0, 0, 0, 2, &OnMessage, &doc);
    EXPECT_TRUE(ORUPDF_SetIProp(handle, 4, fontMode));
    EXPECT_TRUE(ORUPDF_SetIProp(handle, 21, reportEmbedding ? 1 : 0));
    EXPECT_TRUE(ORUPDF_SetIProp(handle, 2, compression));
    EXPECT_EQ(ORUPDF_Action(handle, ORUPDF_BEGINDOC, 0, const_cast<char*>("")), 0);
    const uint32_t metafile =
        ORUPDF_SetEnhMetaFileBits(static_cast<uint32_t>(emf.size()), reinterpret_cast<const uint8_t*>(emf.data()));
    EXPECT_NE(metafile, 0u);
    EXPECT_EQ(ORUPDF_Action(handle, ORUPDF_METAFILE, static_cast<int32_t>(metafile), nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(handle, ORUPDF_ENDDOC, 0, nullptr), 0);
    const int32_t size = ORUPDF_Action(handle, ORUPDF_COPYOUTPUT, 0, nullptr);
    doc.Bytes.assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
    ORUPDF_Action(handle, ORUPDF_COPYOUTPUT, size, doc.Bytes.data());
    ORUPDF_DeleteEnhMetaFile(metafile);
    ORUPDF_Finalize(handle);
    doc.Path = TestTempPath(name + ".pdf");
    WriteFileBytes(doc.Path, doc.Bytes);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(doc.Path, &report)) << report;
    return doc;
}

// Object numbers after a key such as "/FontFile2 ", in file order, each once.
std::vector<int32_t> ReferencesAfter(const std::string& pdf, const std::string& key)
{
    std::vector<int32_t> numbers;
    const std::regex re(key + "([0-9]+) 0 R");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), re); it != std::sregex_iterator(); ++it)
    {
        const int32_t n = std::stoi((*it)[1]);
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end())
            numbers.push_back(n);
    }
    return numbers;
}

// The decoded data of a stream object, as qpdf reads it.
std::string StreamData(const std::string& path, int32_t object)
{
    const std::string out = TestTempPath("stream" + IntToStr(object));
    RunCommand("{ qpdf --show-object=" + IntToStr(object) + " --filtered-stream-data '" + path +
               "' 2>/dev/null; } > '" + out + "'");
    return ReadFileBytes(out);
}

std::string ObjectText(const std::string& path, int32_t object)
{
    return RunCommand("qpdf --show-object=" + IntToStr(object) + " '" + path + "'").Output;
}

// A face opened by FreeType from bytes in memory (which it keeps).
class TFreeTypeFace
{
public:
    explicit TFreeTypeFace(std::string bytes) : FBytes(std::move(bytes))
    {
        FT_Init_FreeType(&FLibrary);
        FError = FT_New_Memory_Face(FLibrary, reinterpret_cast<const FT_Byte*>(FBytes.data()),
                                    static_cast<FT_Long>(FBytes.size()), 0, &FFace);
    }
    ~TFreeTypeFace()
    {
        if (FFace)
            FT_Done_Face(FFace);
        FT_Done_FreeType(FLibrary);
    }
    TFreeTypeFace(const TFreeTypeFace&) = delete;
    TFreeTypeFace& operator=(const TFreeTypeFace&) = delete;

    bool Loaded() const { return FError == 0 && FFace; }
    long GlyphCount() const { return FFace ? FFace->num_glyphs : 0; }
    uint32_t GlyphOf(uint32_t code) const { return FFace ? FT_Get_Char_Index(FFace, code) : 0; }
    // Advance of a glyph in ems.
    double Advance(uint32_t glyph) const
    {
        if (!FFace || FT_Load_Glyph(FFace, glyph, FT_LOAD_NO_SCALE) != 0)
            return 0;
        return static_cast<double>(FFace->glyph->metrics.horiAdvance) / FFace->units_per_EM;
    }
    // Outline points of a glyph with its components resolved; -1 when FreeType cannot load it.
    int32_t Points(uint32_t glyph) const
    {
        if (!FFace || FT_Load_Glyph(FFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            return -1;
        return FFace->glyph->outline.n_points;
    }
    // Components of a composite glyph, empty for a simple one.
    std::vector<uint32_t> Components(uint32_t glyph) const
    {
        std::vector<uint32_t> parts;
        if (!FFace || FT_Load_Glyph(FFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0 ||
            FFace->glyph->format != FT_GLYPH_FORMAT_COMPOSITE)
            return parts;
        for (FT_UInt i = 0; i < FFace->glyph->num_subglyphs; ++i)
        {
            FT_Int index = 0, arg1 = 0, arg2 = 0;
            FT_UInt flags = 0;
            FT_Matrix matrix;
            FT_Get_SubGlyph_Info(FFace->glyph, i, &index, &flags, &arg1, &arg2, &matrix);
            parts.push_back(static_cast<uint32_t>(index));
        }
        return parts;
    }

private:
    std::string FBytes;
    FT_Library FLibrary = nullptr;
    FT_Face FFace = nullptr;
    FT_Error FError = -1;
};

// The complete file of a face as the platform hands it over.
std::string WholeFontFile(const std::string& face)
{
    const auto realised = OruLinuxPlatform().Fonts.Realise(face, false, false);
    return realised ? realised->FontData() : std::string();
}

// Every character of a text keeps the outline it has in the whole file. Subsets keep the glyph
// numbers, and a composite font's subset has no character map, so the whole file's map finds them.
void ExpectOutlinesKept(const TFreeTypeFace& subset, const TFreeTypeFace& whole, const std::u16string& text)
{
    for (const char16_t c : text)
    {
        if (c == u' ')
            continue;
        SCOPED_TRACE("U+" + std::to_string(static_cast<int>(c)));
        const uint32_t glyph = whole.GlyphOf(c);
        ASSERT_NE(glyph, 0u);
        EXPECT_GT(subset.Points(glyph), 0);
        EXPECT_EQ(subset.Points(glyph), whole.Points(glyph));
    }
}

// pdffonts rows: name -> "type | emb sub".
std::multimap<std::string, std::string> FontRows(const std::string& path)
{
    std::multimap<std::string, std::string> rows;
    const std::string out = RunCommand("pdffonts '" + path + "'").Output;
    const std::regex re("([^\\s]+) +(.+?) +([^\\s]+) +(yes|no) +(yes|no) +(yes|no) +[0-9]+ +[0-9]+");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
        rows.emplace((*it)[1], std::string((*it)[2]) + " | " + std::string((*it)[4]) + " " + std::string((*it)[5]));
    return rows;
}

// mupdf's messages while it renders every page (empty when it has nothing to say). The build
// of mupdf without colour management says so on every run; that line is not about the file.
std::string MupdfComplaints(const std::string& path)
{
    const std::string out = RunCommand("mutool draw -q -o /dev/null -r 40 '" + path + "'").Output;
    return std::regex_replace(out, std::regex("warning: ICC support is not available\n"), "");
}

const std::u16string kWestern = u"Hello World";
const std::u16string kCentral = u"Za\u017A\u00F3\u0142\u0107 \u0158\u0161";     // code page 1250
const std::vector<TLine> kArialLines = {{u"Arial", 0, kWestern}, {u"Arial CE", 238, kCentral}};
}

TEST(FontEmbedding, FontModesEmbedWholeFilesOrSubsetsThatReadersLoad)
{
    const std::string whole = WholeFontFile("Arial");
    ASSERT_FALSE(whole.empty());
    const TFreeTypeFace wholeFace(whole);
    ASSERT_TRUE(wholeFace.Loaded());

    const struct
    {
        int32_t mode;
        int32_t compression;
        const char* rows;       // pdffonts' type, emb and sub of both Arial fonts
        size_t files;
    } kCases[] = {
        {1, 0, "TrueType | yes no", 1},
        {1, 9, "TrueType | yes no", 1},     // /Length1 counts the bytes before Flate
        {2, 0, "TrueType | no no", 0},
        {4, 0, "TrueType | yes yes", 1},
        {5, 0, "TrueType | yes yes", 1},
        {5, 3, "TrueType | yes yes", 1},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("font mode " + std::to_string(c.mode) + ", compression " + std::to_string(c.compression));
        const TDocument doc =
            Convert(TextMetafile(kArialLines), c.mode, "mode" + std::to_string(c.mode), false, c.compression);
        if (c.compression != 0)
        {
            EXPECT_NE(doc.Bytes.find("/Filter"), std::string::npos);
        }
        const auto rows = FontRows(doc.Path);
        const std::string name = c.mode >= 4 ? "KORVAN+Arial" : "Arial";
        ASSERT_EQ(rows.count(name), 2u) << RunCommand("pdffonts '" + doc.Path + "'").Output;
        for (auto it = rows.lower_bound(name); it != rows.upper_bound(name); ++it)
            EXPECT_EQ(it->second, c.rows);

        // Both charsets of the face share one file stream.
        const std::vector<int32_t> files = ReferencesAfter(doc.Bytes, "/FontFile2 ");
        ASSERT_EQ(files.size(), c.files);
        if (c.files)
        {
            EXPECT_EQ(CountOf(doc.Bytes, "/FontFile2 " + IntToStr(files[0]) + " 0 R"), 2u);
        }
        for (const int32_t object : files)
        {
            const std::string data = StreamData(doc.Path, object);
            const TFreeTypeFace face(data);
            ASSERT_TRUE(face.Loaded());
            EXPECT_EQ(face.GlyphCount(), wholeFace.GlyphCount());   // glyph numbers stay
            const std::string dictionary = ObjectText(doc.Path, object);
            EXPECT_NE(dictionary.find("/Length1 " + IntToStr(static_cast<int64_t>(data.size()))), std::string::npos);
            EXPECT_EQ(dictionary.find("/FlateDecode") != std::string::npos, c.compression != 0) << dictionary;
            ExpectOutlinesKept(face, wholeFace, kWestern + kCentral);
            if (c.mode == 1)
            {
                EXPECT_EQ(data, whole);
            }
            if (c.mode == 4)
            {
                // The whole code page stays, used or not.
                ExpectOutlinesKept(face, wholeFace, u"QXYZqxyz0123456789\u00C4\u00E9\u00DF\u20AC");
                ExpectOutlinesKept(face, wholeFace, u"\u0104\u0165\u017C");
            }
            if (c.mode == 5)
            {
                const uint32_t unused = face.GlyphOf(u'Q');
                EXPECT_EQ(face.Points(unused), 0);
                EXPECT_GT(wholeFace.Points(unused), 0);
                EXPECT_LT(data.size(), whole.size() / 2);
            }
        }
        EXPECT_EQ(RunCommand("pdftotext '" + doc.Path + "' -").Output,
                  Utf8(kWestern) + "\n" + Utf8(kCentral) + "\n\n\f");
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
    }
}

TEST(FontEmbedding, SubsetKeepsTheInnerGlyphsOfNestedComposites)
{
    // Composites of DejaVu Sans naming a composite with a lower glyph number, such as
    // U+01D6 (u, diaeresis, macron) built on U+00FC (u, diaeresis).
    const std::string whole = ReadFileBytes(kDejaVuSans);
    ASSERT_FALSE(whole.empty());
    const TFreeTypeFace wholeFace(whole);
    ASSERT_TRUE(wholeFace.Loaded());
    std::vector<uint32_t> nested;
    for (uint32_t g = 1; g < static_cast<uint32_t>(wholeFace.GlyphCount()) && nested.size() < 24; ++g)
        for (const uint32_t part : wholeFace.Components(g))
            if (part < g && !wholeFace.Components(part).empty())
            {
                nested.push_back(g);
                break;
            }
    ASSERT_GE(nested.size(), 10u);

    for (const uint32_t g : nested)
    {
        SCOPED_TRACE("glyph " + std::to_string(g));
        std::vector<uint8_t> used(static_cast<size_t>(wholeFace.GlyphCount()), 0);
        used[g] = 1;
        std::string subset;
        ASSERT_TRUE(OruSubsetTrueType(whole, subset, used));
        const TFreeTypeFace face(subset);
        ASSERT_TRUE(face.Loaded());
        EXPECT_GT(face.Points(g), 0);
        EXPECT_EQ(face.Points(g), wholeFace.Points(g));
        for (const uint32_t part : wholeFace.Components(g))
            for (const uint32_t inner : wholeFace.Components(part))
                EXPECT_EQ(face.Points(inner), wholeFace.Points(inner)) << "inner glyph " << inner;
    }
}

TEST(FontEmbedding, DrawnGlyphsOfDejaVuSansKeepTheirOutlines)
{
    const TFreeTypeFace wholeFace(ReadFileBytes(kDejaVuSans));
    ASSERT_TRUE(wholeFace.Loaded());
    const struct
    {
        const char* name;
        std::u16string text;
        std::u16string kept;        // characters whose outlines the subset must hold
        std::u16string extracted;   // poppler's text
    } kCases[] = {
        // U+0390 is a composite of iota and the composite of U+0385, which has a lower number.
        {"nested composite", u"\u0390", u"\u0390", u"\u0390"},
        // The Greek capitals bring the ohm and increment signs: the encoding names them /Omega and
        // /Delta, which readers may resolve to U+2126 and U+2206 and draw with those glyphs. poppler
        // does, and extracts the signs.
        {"ohm and increment", u"\u03A9\u0394", u"\u03A9\u0394\u2126\u2206", u"\u2126\u2206"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(wholeFace.Components(wholeFace.GlyphOf(0x0390)).size(), 0u);
        const TDocument doc = Convert(TextMetafile({{u"DejaVu Sans", 161, c.text}}), 5, "dejavu");
        const std::vector<int32_t> files = ReferencesAfter(doc.Bytes, "/FontFile2 ");
        ASSERT_EQ(files.size(), 1u);
        const TFreeTypeFace face(StreamData(doc.Path, files[0]));
        ASSERT_TRUE(face.Loaded());
        ExpectOutlinesKept(face, wholeFace, c.kept);
        EXPECT_EQ(RunCommand("pdftotext '" + doc.Path + "' -").Output, Utf8(c.extracted) + "\n\n\f");
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
    }
    // The twins are glyphs of their own in this font, so the check above is not idle.
    EXPECT_NE(wholeFace.GlyphOf(0x2126), wholeFace.GlyphOf(0x03A9));
    EXPECT_NE(wholeFace.GlyphOf(0x2206), wholeFace.GlyphOf(0x0394));
}

TEST(FontEmbedding, SubsetOfALargeFontIsMuchSmaller)
{
    const std::string whole = ReadFileBytes(kDejaVuSans);
    const TDocument doc = Convert(TextMetafile({{u"DejaVu Sans", 0, u"The quick brown fox jumps over the lazy dog"}}), 5,
                                  "small");
    const std::vector<int32_t> files = ReferencesAfter(doc.Bytes, "/FontFile2 ");
    ASSERT_EQ(files.size(), 1u);
    const std::string data = StreamData(doc.Path, files[0]);
    EXPECT_LT(data.size(), whole.size() / 3);
}

TEST(FontEmbedding, BlankOnlyFontInSubsetModeLeavesItsFileOut)
{
    const TDocument doc = Convert(TextMetafile({{u"Arial", 0, u"Visible"}, {u"DejaVu Sans", 0, u"   "}}), 5, "blank");
    // The font names it without the tag of a subset, as its descriptor does.
    EXPECT_NE(doc.Bytes.find("/BaseFont/DejaVu#20Sans\n"), std::string::npos);
    EXPECT_NE(doc.Bytes.find("/FontName/DejaVu#20Sans\n"), std::string::npos);
    EXPECT_NE(doc.Bytes.find("/FontName/KORVAN+Arial\n"), std::string::npos);
    EXPECT_EQ(ReferencesAfter(doc.Bytes, "/FontFile2 ").size(), 1u);       // Arial's
    EXPECT_EQ(CountOf(doc.Bytes, " /Length1 "), 1u);                         // no file that nothing refers to
    // poppler lists it as a font not embedded, and not as a subset without its file.
    const std::string fonts = RunCommand("pdffonts '" + doc.Path + "'").Output;
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\nDejaVu Sans +TrueType +Custom +no  no "))) << fonts;
    EXPECT_TRUE(std::regex_search(fonts, std::regex("KORVAN\\+Arial +TrueType +Custom +yes yes"))) << fonts;
    EXPECT_EQ(MupdfComplaints(doc.Path), "");
}

TEST(FontEmbedding, FaceWithoutATrueTypeFileIsNamedAsNotEmbedded)
{
    // Bookman Old Style is drawn by a PostScript-outline face here, which a TrueType font
    // cannot carry: no font claims to be a subset without its file.
    const TDocument doc = Convert(TextMetafile({{u"Bookman Old Style", 0, u"Bookman"}}), 5, "bookman");
    EXPECT_NE(doc.Bytes.find("/BaseFont/Bookman#20Old#20Style\n"), std::string::npos);
    EXPECT_EQ(doc.Bytes.find("KORVAN+Bookman"), std::string::npos);
    const std::string fonts = RunCommand("pdffonts '" + doc.Path + "'").Output;
    EXPECT_TRUE(std::regex_search(fonts, std::regex("\nBookman Old Style +TrueType +Custom +no  no "))) << fonts;
}

// Characters no face has (U+0378 is unassigned) are drawn as glyph 0 of a composite font, and
// glyph numbers mean nothing without the font's file: it is embedded even then.
TEST(FontEmbedding, CompositeFontOfMissingCharactersKeepsItsFile)
{
    const TDocument doc = Convert(TextMetafile({{u"Arial", 0, u"Visible"}, {u"Arial", 0, u"\u0378\u0378"}}), 5, "missing");
    const auto rows = FontRows(doc.Path);
    const auto arial = rows.equal_range("KORVAN+Arial");
    EXPECT_TRUE(std::any_of(arial.first, arial.second, [](const auto& row) { return row.second == "CID TrueType | yes yes"; }))
        << RunCommand("pdffonts '" + doc.Path + "'").Output;
    // poppler draws it without a word (the pixels go nowhere).
    EXPECT_EQ(RunCommand("pdftoppm -r 20 '" + doc.Path + "' 2>&1 >/dev/null").Output, "");
    EXPECT_EQ(MupdfComplaints(doc.Path), "");
}

TEST(FontEmbedding, JapaneseTextUsesThePredefinedCidFontWithoutAFile)
{
    const std::u16string text = u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8";
    const TDocument doc = Convert(TextMetafile({{u"IPAMincho", 128, text, 700}, {u"Arial", 0, u"Latin"}}), 5, "cjk");
    EXPECT_EQ(CountOf(doc.Bytes, "/FontFile2 "), 1u);        // Arial's only
    const std::string fonts = RunCommand("pdffonts '" + doc.Path + "'").Output;
    EXPECT_TRUE(std::regex_search(fonts, std::regex("HeiseiMin-W3-Bold +CID TrueType +90msp-RKSJ-H +no  no "))) << fonts;
    EXPECT_EQ(RunCommand("pdftotext '" + doc.Path + "' -").Output, Utf8(text) + "\nLatin\n\n\f");

    // The descendant names the bold face and its character collection.
    const std::vector<int32_t> descendants = ReferencesAfter(doc.Bytes, "/DescendantFonts\\[");
    ASSERT_EQ(descendants.size(), 1u);
    const std::string descendant = ObjectText(doc.Path, descendants[0]);
    EXPECT_NE(descendant.find("/BaseFont /HeiseiMin-W3-Bold"), std::string::npos) << descendant;
    EXPECT_NE(descendant.find("/Subtype /CIDFontType2"), std::string::npos) << descendant;
    const std::vector<int32_t> info = ReferencesAfter(descendant, "/CIDSystemInfo ");
    ASSERT_EQ(info.size(), 1u);
    const std::string system = ObjectText(doc.Path, info[0]);
    EXPECT_NE(system.find("/Ordering (Japan1)"), std::string::npos) << system;
    EXPECT_NE(system.find("/Registry (Adobe)"), std::string::npos) << system;
    EXPECT_NE(system.find("/Supplement 2"), std::string::npos) << system;
    EXPECT_EQ(MupdfComplaints(doc.Path), "");
}

TEST(FontEmbeddingMessages, EachFontFileReadIsReportedWhenAsked)
{
    const std::vector<TLine> lines = {{u"Arial", 0, u"One"}, {u"Arial CE", 238, u"Two"}, {u"DejaVu Sans", 0, u"Three"},
                                      {u"DejaVu Sans", 0, u"Bold", 700}};
    const struct
    {
        int32_t mode;
        bool report;
        std::vector<std::string> expected;
    } kCases[] = {
        {5, true, {"Embed Font: Arial", "Embed Font: DejaVu#20Sans", "Embed Font: DejaVu#20Sans,Bold"}},
        {1, true, {"Embed Font: Arial", "Embed Font: DejaVu#20Sans", "Embed Font: DejaVu#20Sans,Bold"}},
        {5, false, {}},
        {0, true, {}},      // nothing is embedded, nothing is read
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.report ? " reported" : ""));
        const TDocument doc = Convert(TextMetafile(lines), c.mode, "messages", c.report);
        std::vector<std::string> embedded;
        for (const auto& m : doc.Messages)
            if (m.first == 10)
                embedded.push_back(m.second);
        EXPECT_EQ(embedded, c.expected);
    }
}

TEST(FontEmbedding, ReadersKeepTwoSubsetsWithTheSameTagApart)
{
    // Both subsets are called KORVAN+...; a reader that found font files by tag would draw one
    // face's text with the other's file and lose glyphs. Each page must look as it does with the
    // whole files, which carry no tag.
    const std::u16string text = u"Quick brown fox 0123";
    const std::vector<TLine> lines = {{u"Arial", 0, text}, {u"DejaVu Sans", 0, text}, {u"Arial", 0, u"jumps"},
                                      {u"DejaVu Sans", 0, u"over"}};
    const TDocument subset = Convert(TextMetafile(lines), 5, "tags5");
    const TDocument whole = Convert(TextMetafile(lines), 1, "tags1");
    ASSERT_EQ(ReferencesAfter(subset.Bytes, "/FontFile2 ").size(), 2u);
    ASSERT_EQ(CountOf(subset.Bytes, "/FontName/KORVAN+"), 2u);
    const struct
    {
        const char* reader;
        std::string command;    // renders %in to %out.ppm
    } kReaders[] = {
        {"poppler", "pdftoppm -r 60 -singlefile %in %out"},
        {"mupdf", "mutool draw -q -r 60 -o %out.ppm %in"},
    };
    for (const auto& r : kReaders)
    {
        SCOPED_TRACE(r.reader);
        std::string pages[2];
        const TDocument* docs[2] = {&subset, &whole};
        for (int i = 0; i < 2; ++i)
        {
            pages[i] = TestTempPath(std::string(r.reader) + "_tags");
            const std::string command = std::regex_replace(
                std::regex_replace(r.command, std::regex("%in"), docs[i]->Path), std::regex("%out"), pages[i]);
            RunCommand(command);
            pages[i] += ".ppm";
        }
        const TOruPixmap subsetPage = ReadPnm(pages[0]), wholePage = ReadPnm(pages[1]);
        ASSERT_FALSE(subsetPage.Empty()) << pages[0];
        EXPECT_TRUE(subsetPage.Samples == wholePage.Samples) << pages[0] << " differs from " << pages[1];
    }
}

TEST(FontEmbedding, SubsetHoldsTheGlyphsOfTheBytesWideTextBecomes)
{
    // Wide text is drawn as the font's 8-bit codes. Characters of the symbol area stand for their
    // low byte: U+F0E9 is drawn as code 0xE9, e acute, whose outline the subset must hold.
    const std::string whole = WholeFontFile("Arial");
    const TFreeTypeFace wholeFace(whole);
    const TDocument doc = Convert(TextMetafile({{u"Arial", 0, u"a\uF0E9"}}), 5, "lowbytes");
    const std::vector<int32_t> files = ReferencesAfter(doc.Bytes, "/FontFile2 ");
    ASSERT_EQ(files.size(), 1u);
    const TFreeTypeFace face(StreamData(doc.Path, files[0]));
    ASSERT_TRUE(face.Loaded());
    ExpectOutlinesKept(face, wholeFace, u"a\u00E9");
    EXPECT_EQ(RunCommand("pdftotext '" + doc.Path + "' -").Output, "a\xC3\xA9\n\n\f");
}

TEST(FontEmbedding, FontFileSharedWithACjkFontIsStillWritten)
{
    // A CJK font of a face whose file an embedded font of the same face already refers to.
    const std::u16string japanese = u"\u65E5\u672C";
    const struct
    {
        const char* name;
        std::vector<TLine> lines;
    } kCases[] = {
        {"Arial then Japanese Arial", {{u"Arial", 0, kWestern}, {u"Arial", 128, japanese}}},
        {"MS Gothic then Japanese", {{u"MS Gothic", 0, kWestern}, {u"MS Gothic", 128, japanese}}},
        {"missing faces replaced by Arial",
         {{u"Gulim", 0, kWestern}, {u"SimSun", 134, u"\u4E2D\u6587"}, {u"MingLiU", 136, u"\u4E2D\u6587"},
          {u"Arial", 128, japanese}}},
    };
    for (const auto& c : kCases)
        for (const int32_t mode : {1, 5})
        {
            SCOPED_TRACE(std::string(c.name) + ", font mode " + std::to_string(mode));
            const TDocument doc = Convert(TextMetafile(c.lines), mode, "sharedcjk");
            EXPECT_EQ(doc.Bytes.find("undef"), std::string::npos);
            const std::vector<int32_t> files = ReferencesAfter(doc.Bytes, "/FontFile2 ");
            ASSERT_EQ(files.size(), 1u);
            const TFreeTypeFace face(StreamData(doc.Path, files[0]));
            EXPECT_TRUE(face.Loaded());
            EXPECT_NE(RunCommand("pdftotext '" + doc.Path + "' -").Output.find(Utf8(kWestern)), std::string::npos);
            EXPECT_EQ(MupdfComplaints(doc.Path), "");
        }
}

namespace
{
// The tags of a file's table directory, each with its length; empty when a record is blank.
std::map<std::string, uint32_t> TableDirectory(const std::string& file)
{
    std::map<std::string, uint32_t> tables;
    const auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(file[at]) << 8 | static_cast<uint8_t>(file[at + 1])); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    const uint32_t count = u16(4);
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t at = 12 + i * 16;
        if (u32(at) == 0 || u32(at + 8) + u32(at + 12) > file.size())
            return {};
        tables[file.substr(at, 4)] = u32(at + 12);
    }
    return tables;
}

// Sums of the big-endian words of a range, the last one padded with zeros.
uint32_t WordSum(const std::string& file, size_t offset, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += static_cast<uint32_t>(static_cast<uint8_t>(file[offset + i])) << (8 * (3 - i % 4));
    return sum;
}

// Each table's recorded checksum is its sum, and the whole file sums to the number the head
// table's adjustment is made for.
void ExpectChecksumsHold(const std::string& file)
{
    const auto u32 = [&](size_t at) { return static_cast<uint32_t>(WordSum(file, at, 4)); };
    const uint32_t count = u32(4) >> 16;
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t at = 12 + i * 16;
        const std::string tag = file.substr(at, 4);
        // The head table is summed with its adjustment at zero.
        const uint32_t adjustment = tag == "head" ? u32(u32(at + 8) + 8) : 0;
        EXPECT_EQ(u32(at + 4), WordSum(file, u32(at + 8), u32(at + 12)) - adjustment) << tag;
    }
    EXPECT_EQ(WordSum(file, 0, file.size()), 0xB1B0AFBAu);
}
}

TEST(FontEmbedding, SubsetsKeepGlyphZeroAndOnlyTheTablesReadersUse)
{
    const std::string whole = ReadFileBytes(kDejaVuSans);
    const TFreeTypeFace wholeFace(whole);
    ASSERT_TRUE(wholeFace.Loaded());
    ASSERT_EQ(TableDirectory(whole).count("GPOS"), 1u);
    const std::u16string used31 = u"The quick brown fox jumps lazy dg.,0123";
    const struct
    {
        const char* name;
        std::u16string text;
        size_t largest;
    } kCases[] = {
        {"31 glyphs", used31, 16000},
        {"nothing the font has", u"", 10000},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> used(static_cast<size_t>(wholeFace.GlyphCount()), 0);
        for (const char16_t ch : c.text)
            used[wholeFace.GlyphOf(ch)] = 1;
        std::string subset;
        ASSERT_TRUE(OruSubsetTrueType(whole, subset, used));
        const std::map<std::string, uint32_t> tables = TableDirectory(subset);
        ASSERT_FALSE(tables.empty());
        for (const char* gone : {"GPOS", "GSUB", "kern", "name"})
            EXPECT_EQ(tables.count(gone), 0u) << gone;
        for (const char* kept : {"glyf", "loca", "head", "hmtx", "cmap", "post"})
            EXPECT_EQ(tables.count(kept), 1u) << kept;
        EXPECT_EQ(tables.at("post"), 32u);
        // Without loca padding and the table of all glyph widths, a few kilobytes.
        EXPECT_LT(subset.size() - tables.at("loca") - tables.at("hmtx"), c.largest);
        ExpectChecksumsHold(subset);
        const TFreeTypeFace face(subset);
        ASSERT_TRUE(face.Loaded());
        EXPECT_GT(face.Points(0), 0);
        EXPECT_EQ(face.Points(0), wholeFace.Points(0));
        ExpectOutlinesKept(face, wholeFace, c.text);
    }
}

namespace
{
// What Ghostscript says while it draws every page (empty when it has nothing to say).
std::string GhostscriptComplaints(const std::string& path)
{
    return RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + path + "' 2>&1").Output;
}

// Each character of a text, as UTF-8, is found in pdftotext's text of the file.
void ExpectCharactersExtracted(const std::string& path, const std::u16string& text)
{
    const std::string extracted = RunCommand("pdftotext '" + path + "' -").Output;
    for (const char16_t c : text)
    {
        if (c != u' ')
        {
            EXPECT_NE(extracted.find(Utf8(std::u16string(1, c))), std::string::npos)
                << "U+" << std::hex << static_cast<int>(c) << " in " << extracted;
        }
    }
}
}

TEST(FontEmbedding, HebrewAndArabicCodesDrawAndExtractEveryLetter)
{
    const struct
    {
        const char* name;
        uint8_t charset;
        std::u16string text;
    } kCases[] = {
        // Final forms of kaf, mem, nun, pe and tsadi, and the points.
        {"Hebrew", 177, u"\u05DA\u05DD\u05DF\u05E3\u05E5 \u05D0\u05D1\u05EA \u05B0\u05BC"},
        {"Arabic", 178, u"\u0628\u0645\u0644\u0627 \u0643\u062A\u0627\u0628 \u067E\u06AF\u060C"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        const TDocument doc = Convert(TextMetafile({{u"DejaVu Sans", c.charset, c.text}}), 5, "rtl");
        ExpectCharactersExtracted(doc.Path, c.text);
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
        EXPECT_EQ(GhostscriptComplaints(doc.Path), "");
        const std::vector<int32_t> files = ReferencesAfter(doc.Bytes, "/FontFile2 ");
        ASSERT_EQ(files.size(), 1u);
        const TFreeTypeFace face(StreamData(doc.Path, files[0]));
        ASSERT_TRUE(face.Loaded());
        // Arabic letters are shaped into their joined forms, not the glyphs of their codes.
        if (c.charset == 177)
            ExpectOutlinesKept(face, TFreeTypeFace(ReadFileBytes(kDejaVuSans)), c.text);
    }
}

namespace
{
struct TTextCall
{
    std::u16string Face;
    uint8_t Charset;
    std::u16string Text;
    uint32_t Options = 0;
    std::vector<int32_t> Dx;
};

// Advances a tenth wider than the face's own at 24 units, for the characters of a text.
std::vector<int32_t> WideAdvances(const std::string& face, const std::u16string& text)
{
    const TFreeTypeFace whole(WholeFontFile(face));
    std::vector<int32_t> dx;
    for (const char16_t c : text)
        dx.push_back(static_cast<int32_t>(std::lround(whole.Advance(whole.GlyphOf(c)) * 24 * 1.1)));
    return dx;
}

// One line per call on an A4 page at 96 units per inch.
std::string CallsMetafile(const std::vector<TTextCall>& calls)
{
    TOruEmfBuilder emf;
    emf.Header({0, 0, 794, 1123}).SetTextAlign(24);
    uint32_t index = 1;
    int32_t y = 80;
    for (const TTextCall& call : calls)
    {
        TOruEmfFont font;
        font.Height = -24;
        font.Face = call.Face;
        font.CharSet = call.Charset;
        emf.CreateFont(index, font).SelectObject(index);
        TOruEmfText t;
        t.X = 60;
        t.Y = y;
        t.Options = call.Options;
        t.Dx = call.Dx;
        emf.ExtTextOutW(t, call.Text);
        ++index;
        y += 50;
    }
    return emf.Eof().Bytes();
}

// Glyph numbers of a text in a face, as a spooler records them.
std::u16string GlyphNumbers(const std::string& face, const std::u16string& text)
{
    const TFreeTypeFace whole(WholeFontFile(face));
    std::u16string glyphs;
    for (const char16_t c : text)
        glyphs.push_back(static_cast<char16_t>(whole.GlyphOf(c)));
    return glyphs;
}

// Every embedded font program of a file loads in FreeType.
void ExpectEmbeddedFontsLoad(const TDocument& doc)
{
    for (const int32_t object : ReferencesAfter(doc.Bytes, "/FontFile2 "))
    {
        const TFreeTypeFace face(StreamData(doc.Path, object));
        EXPECT_TRUE(face.Loaded()) << "font file " << object;
    }
}
// What pypdf finds written but unused: objects the trailer does not reach, font selections no
// text follows, font resources the content (of the pages and their forms) never names; empty
// when every object is used.
std::string UnusedObjects(const std::string& path)
{
    const std::string script =
        "import sys, re, pypdf\n"
        "from pypdf.generic import IndirectObject, DictionaryObject, ArrayObject\n"
        "r = pypdf.PdfReader(sys.argv[1])\n"
        "seen, todo = set(), [r.trailer]\n"
        "while todo:\n"
        "    o = todo.pop()\n"
        "    if isinstance(o, IndirectObject):\n"
        "        if o.idnum not in seen:\n"
        "            seen.add(o.idnum)\n"
        "            todo.append(o.get_object())\n"
        "    elif isinstance(o, DictionaryObject): todo.extend(o.values())\n"
        "    elif isinstance(o, ArrayObject): todo.extend(o)\n"
        "for n in sorted(set(r.xref[0]) - seen): print('unreferenced object', n)\n"
        "streams = [p.get_contents() for p in r.pages if p.get_contents() is not None]\n"
        "streams += [o for o in (r.get_object(n) for n in seen) if hasattr(o, 'get_data') and o.get('/Subtype') == '/Form']\n"
        "content = b' '.join(c.get_data() for c in streams)\n"
        "tf = rb'/F\\d+ +[-\\d.]+ +Tf'\n"
        "for m in re.finditer(tf + rb'(?:(?!T[jJ]).)*?' + tf, content, re.S): print('unshown font', m.group(0))\n"
        "named = set(re.findall(rb'/(F\\d+) +[-\\d.]+ +Tf', content))\n"
        "for p in r.pages:\n"
        "    for name in p['/Resources']['/Font']:\n"
        "        if name[1:].encode() not in named: print('font never named', name)\n";
    return RunCommand("/usr/bin/python3 -c " + ShellQuoted(script) + " " + ShellQuoted(path) + " 2>&1").Output;
}
}

TEST(FontEmbedding, GlyphNumbersAndCharactersNoCodePageHoldsDrawAndCopyAsText)
{
    const std::u16string symbols = u"\u0141\u00F3d\u017A \u263A\u2665 \u2212 \uFB01 \u0131 \u25A0\u25B2";
    const std::vector<TTextCall> calls = {
        {u"Arial", 0, GlyphNumbers("Arial", u"Imports System"), 0x10, {}},
        {u"Arial", 0, GlyphNumbers("Arial", u"Dim x As Integer"), 0x10, WideAdvances("Arial", u"Dim x As Integer")},
        {u"Arial", 0, symbols, 0, {}},
        {u"Arial", 1, u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", 0, {}},
        {u"Arial", 1, u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1", 0,
         WideAdvances("Arial", u"\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1")},
        {u"Arial", 0, u"Tokyo \u65E5\u672C\u8A9E", 0, {}},
    };
    for (const int32_t mode : {0, 5})
    {
        SCOPED_TRACE("font mode " + std::to_string(mode));
        const TDocument doc = Convert(CallsMetafile(calls), mode, "composite");
        const std::string text = RunCommand("pdftotext '" + doc.Path + "' -").Output;
        for (const char* line : {"Imports System", "Dim x As Integer"})
            EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
        for (const auto& call : std::vector<TTextCall>(calls.begin() + 2, calls.end()))
            EXPECT_NE(text.find(Utf8(call.Text)), std::string::npos) << Utf8(call.Text) << " in " << text;
        const std::string fonts = RunCommand("pdffonts '" + doc.Path + "'").Output;
        // The composite fonts are embedded subsets with /ToUnicode; the Japanese ones come from
        // another face that has them.
        EXPECT_TRUE(std::regex_search(fonts, std::regex("KORVAN\\+Arial +CID TrueType +Identity-H +yes yes yes")))
            << fonts;
        EXPECT_GE(CountOf(fonts, "CID TrueType"), 2u) << fonts;
        ExpectEmbeddedFontsLoad(doc);
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
        EXPECT_EQ(GhostscriptComplaints(doc.Path), "");
    }
}

TEST(FontEmbedding, SymbolFacesDrawTheirSignsAndCopyAsThem)
{
    const std::vector<TTextCall> calls = {
        {u"Symbol", 2, u"\uF061\uF062\uF063 \uF0B3 \uF0A5", 0, {}},          // as word processors record them
        {u"Symbol", 2, u"pqr", 0, {}},
        {u"Wingdings", 2, u"\uF0FC\uF06E\uF06C", 0, {}},
    };
    for (const int32_t mode : {0, 5})
    {
        SCOPED_TRACE("font mode " + std::to_string(mode));
        const TDocument doc = Convert(CallsMetafile(calls), mode, "symbols");
        const std::string text = RunCommand("pdftotext '" + doc.Path + "' -").Output;
        for (const std::u16string& expected : {std::u16string(u"\u03B1\u03B2\u03C7 \u2265 \u221E"),
                                                std::u16string(u"\u03C0\u03B8\u03C1"), std::u16string(u"\u2713\u25A0\u25CF")})
            EXPECT_NE(text.find(Utf8(expected)), std::string::npos) << Utf8(expected) << " in " << text;
        const std::string fonts = RunCommand("pdffonts '" + doc.Path + "'").Output;
        for (const char* face : {"Symbol", "Wingdings"})
            EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string(face) + " +CID TrueType +Identity-H +yes yes yes")))
                << fonts;
        ExpectEmbeddedFontsLoad(doc);
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
        EXPECT_EQ(GhostscriptComplaints(doc.Path), "");
    }
}

TEST(FontEmbedding, SignsASymbolFaceLacksComeFromAFaceThatHasThem)
{
    // Wine's Wingdings has no glyph for ✌ ① ✗ (codes 41 81 FB) but has ☺ and ■ (4A 6E). The
    // second line draws the same signs as Unicode text in a face that lacks the first three
    // too, which font linking finds in the same face as the symbol codes.
    const std::vector<int32_t> dx(5, 40);
    const std::vector<TTextCall> calls = {
        {u"Wingdings", 2, u"\uF041\uF04A\uF081\uF0FB\uF06E", 0, dx},
        {u"Arial", 0, u"\u270C\u263A\u2460\u2717\u25A0", 0, dx},
    };
    for (const int32_t mode : {0, 5})
    {
        SCOPED_TRACE("font mode " + std::to_string(mode));
        const TDocument doc = Convert(CallsMetafile(calls), mode, "lacking-signs");
        std::string text = RunCommand("pdftotext '" + doc.Path + "' -").Output;
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());   // the signs stand apart
        EXPECT_EQ(CountOf(text, "\u270C\u263A\u2460\u2717\u25A0"), 2u) << text;
        const std::string fonts = RunCommand("pdffonts '" + doc.Path + "'").Output;
        EXPECT_TRUE(std::regex_search(fonts, std::regex("Wingdings +CID TrueType +Identity-H +yes yes yes"))) << fonts;
        ExpectEmbeddedFontsLoad(doc);
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
        EXPECT_EQ(GhostscriptComplaints(doc.Path), "");
        // Each sign's cell (30 pt wide, 20 pt above the baselines at 60 and 97.5 pt) is inked,
        // and the linked ones as on the second line: the sign's glyph, not an empty box.
        for (const char* renderer : {"pdftoppm", "mutool"})
        {
            const TOruPixmap page = RenderPageGrey(renderer, doc.Path, 1, 72);
            for (int i = 0; i < 5; ++i)
            {
                const int x = 45 + 30 * i;
                const double symbol = page.MeanInk(x, 42, x + 30, 64);
                const double linked = page.MeanInk(x, 80, x + 30, 102);
                EXPECT_GT(symbol, 0.02) << renderer << " sign " << i;
                if (i != 1 && i != 4)
                {
                    EXPECT_NEAR(symbol, linked, 0.2 * linked) << renderer << " sign " << i;
                }
            }
        }
    }
}

// Fonts only measured are left out: the 8-bit font of text drawn by glyph number, the faces
// asked for characters, a CJK font whose Latin text went to the Latin face. A composite font
// that shows only missing glyphs keeps its file, which its glyph numbers need.
TEST(FontEmbedding, EveryObjectWrittenIsUsed)
{
    const std::vector<TTextCall> calls = {
        {u"Arial", 0, u"Plain", 0, {}},
        {u"Arial", 0, u"\u65E5\u672C\u8A9E", 0, {}},                 // Arial lacks them all
        {u"Arial", 136, u"Test", 0, WideAdvances("Arial", u"Test")},
        {u"Arial", 0, u"\u0378\u0379", 0, {}},                         // no face has them
    };
    for (const int32_t mode : {0, 5})
    {
        SCOPED_TRACE("font mode " + std::to_string(mode));
        const TDocument doc = Convert(CallsMetafile(calls), mode, "used");
        EXPECT_EQ(UnusedObjects(doc.Path), "");
        const std::string text = RunCommand("pdftotext '" + doc.Path + "' -").Output;
        for (const char* line : {"Plain", "\u65E5\u672C\u8A9E", "Test"})
            EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
        ExpectEmbeddedFontsLoad(doc);
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
    }
}

TEST(FontEmbedding, HangulAndSimplifiedChineseDrawFromEmbeddableFaces)
{
    // The only TrueType faces here with these characters; the Noto CJK faces have CFF outlines.
    for (const char* file : {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
        if (!std::ifstream(file).good())
            GTEST_SKIP() << file << " is not installed";
    // 안녕하세요 and 简体字们说话 (simplified forms the Japanese faces lack), in a Latin face and in
    // the Korean and Chinese Windows faces, which these machines do not have. With the Korean and
    // Chinese charsets they are the predefined CJK fonts; otherwise they are drawn as Unicode text.
    const std::u16string korean = u"\uC548\uB155\uD558\uC138\uC694";
    const std::u16string chinese = u"\u7B80\u4F53\u5B57\u4EEC\u8BF4\u8BDD";
    const std::vector<int32_t> ko(korean.size(), 30);
    const std::vector<int32_t> zh(chinese.size(), 30);
    const std::vector<TTextCall> calls = {
        {u"Arial", 0, korean, 0, ko},    {u"Arial", 0, chinese, 0, zh},          {u"Gulim", 129, korean, 0, ko},
        {u"SimSun", 134, chinese, 0, zh}, {u"Malgun Gothic", 1, korean, 0, ko}, {u"Microsoft YaHei", 1, chinese, 0, zh},
    };
    for (const int32_t mode : {0, 5})
    {
        SCOPED_TRACE("font mode " + std::to_string(mode));
        const TDocument doc = Convert(CallsMetafile(calls), mode, "hangul-hanzi");
        std::string text = RunCommand("pdftotext '" + doc.Path + "' -").Output;
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        EXPECT_EQ(CountOf(text, Utf8(korean)), 3u) << text;
        EXPECT_EQ(CountOf(text, Utf8(chinese)), 3u) << text;
        // Every font but the two predefined ones is an embedded subset with /ToUnicode.
        const std::string fonts = RunCommand("pdffonts '" + doc.Path + "'").Output;
        const std::regex row("\n(\\S.*?) +(CID TrueType|TrueType|Type ?\\S*) +(\\S+) +(yes|no) +(yes|no) +(yes|no)");
        size_t embedded = 0;
        for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), row); it != std::sregex_iterator(); ++it)
        {
            const std::string name = (*it)[1];
            if (name == "HYSMyeongJo-Medium" || name == "AdobeSongStd-Light-Acro")
                continue;
            EXPECT_EQ((*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str() + (*it)[5].str() + (*it)[6].str(),
                      "CID TrueType Identity-H yesyesyes")
                << name << "\n" << fonts;
            ++embedded;
        }
        EXPECT_GE(embedded, 2u) << fonts;
        // The Windows faces are realised by the TrueType faces of their scripts, not replaced by Arial.
        for (const char* face : {"Malgun Gothic", "Microsoft YaHei"})
            EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("\\+") + face + " +CID TrueType"))) << fonts;
        for (const auto& message : doc.Messages)
            EXPECT_EQ(message.second.find("Malgun Gothic"), std::string::npos) << message.second;
        ExpectEmbeddedFontsLoad(doc);
        EXPECT_EQ(MupdfComplaints(doc.Path), "");
        EXPECT_EQ(GhostscriptComplaints(doc.Path), "");
        // Each character's cell (22.5 pt wide, 16 pt above baselines 37.5 pt apart from 60 pt) is
        // inked in the lines drawn from embedded faces.
        for (const char* renderer : {"pdftoppm", "mutool"})
        {
            const TOruPixmap page = RenderPageGrey(renderer, doc.Path, 1, 72);
            for (const size_t line : {0u, 1u, 4u, 5u})
                for (size_t i = 0; i < calls[line].Text.size(); ++i)
                {
                    const int x = 45 + static_cast<int>(22.5 * static_cast<double>(i));
                    const int baseline = 60 + static_cast<int>(37.5 * static_cast<double>(line));
                    EXPECT_GT(page.MeanInk(x, baseline - 16, x + 22, baseline), 0.05)
                        << renderer << " line " << line << " character " << i;
                }
        }
    }
}
