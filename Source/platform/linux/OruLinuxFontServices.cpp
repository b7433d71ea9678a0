// Realises logical fonts on fontconfig and FreeType: metrics, widths and font file bytes.
#include "platform/OruFontServices.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/OruCodePages.h"
#include "platform/linux/OruSfntMetrics.h"

namespace
{
// Face names compare without case and blanks, so "TimesNewRoman" finds "Times New Roman".
std::string FaceKey(std::string_view face)
{
    std::string key;
    for (const char c : face)
    {
        if (c == ' ')
            continue;
        key.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return key;
}

// Faces the documents name that Linux has under other names with the same metrics.
// fontconfig's own configuration usually knows the Liberation ones; the table makes the
// match independent of it and decides which family counts as the face asked for. The
// PostScript names (Java's metafiles use them) find TrueType faces of the same widths, where
// fontconfig's first choice has PostScript outlines only, which are not embedded.
const std::vector<std::string>& AliasesOf(const std::string& key)
{
    static const std::map<std::string, std::vector<std::string>> kAliases = {
        {"ARIAL", {"Liberation Sans", "Arimo"}},
        {"TIMESNEWROMAN", {"Liberation Serif", "Tinos"}},
        {"COURIERNEW", {"Liberation Mono", "Cousine"}},
        {"HELVETICA", {"Liberation Sans", "Arimo"}},
        {"TIMES", {"Liberation Serif", "Tinos"}},
        {"COURIER", {"Liberation Mono", "Cousine"}},
        {"CALIBRI", {"Carlito"}},
        {"CAMBRIA", {"Caladea"}},
        {"ARIALNARROW", {"Liberation Sans Narrow"}},
        {"VERDANA", {"DejaVu Sans"}},
        {"MSMINCHO", {"IPAMincho"}},
        {"MSPMINCHO", {"IPAPMincho"}},
        {"MSGOTHIC", {"IPAGothic"}},
        {"MSPGOTHIC", {"IPAPGothic"}},
        // Korean and Chinese faces: TrueType faces of the same scripts whose Latin widths stay
        // within a few percent of the Dx the documents record (the Chinese faces' as Arial's do).
        {"GULIM", {"NanumGothic"}},
        {"GULIMCHE", {"NanumGothic"}},
        {"DOTUM", {"NanumGothic"}},
        {"DOTUMCHE", {"NanumGothic"}},
        {"MALGUNGOTHIC", {"NanumGothic"}},
        {"BATANG", {"NanumMyeongjo"}},
        {"BATANGCHE", {"NanumMyeongjo"}},
        {"GUNGSUH", {"NanumMyeongjo"}},
        {"SIMSUN", {"WenQuanYi Micro Hei"}},
        {"NSIMSUN", {"WenQuanYi Micro Hei"}},
        {"SIMHEI", {"WenQuanYi Micro Hei"}},
        {"MICROSOFTYAHEI", {"WenQuanYi Micro Hei"}},
        {"MICROSOFTYAHEIUI", {"WenQuanYi Micro Hei"}},
        {"MINGLIU", {"WenQuanYi Micro Hei"}},
        {"PMINGLIU", {"WenQuanYi Micro Hei"}},
        {"MICROSOFTJHENGHEI", {"WenQuanYi Micro Hei"}},
    };
    static const std::vector<std::string> kNone;
    const auto it = kAliases.find(key);
    return it == kAliases.end() ? kNone : it->second;
}

// Generic family names: any face fontconfig prefers for them will do.
bool IsGenericFamily(const std::string& key)
{
    return key == "SANS-SERIF" || key == "SERIF" || key == "MONOSPACE" || key == "SANS" || key == "MONO";
}

// Faces with the glyphs of the Windows symbol and dingbat fonts, which the engine registers in its
// own configuration so that the system's does not decide whether they are found.
const char* const kEngineFontFiles[] = {
    "/usr/share/wine/fonts/symbol.ttf",   "/usr/share/wine/fonts/wingding.ttf",
    "/usr/share/wine/fonts/webdings.ttf", "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

// The engine's fontconfig configuration: the system's fonts and the files above. Built once per
// process; fontconfig configurations are safe to use from several threads.
FcConfig* EngineFontConfig()
{
    static FcConfig* const config = []() -> FcConfig* {
        FcConfig* loaded = FcInitLoadConfigAndFonts();
        if (!loaded)
            return nullptr;
        for (const char* file : kEngineFontFiles)
            FcConfigAppFontAddFile(loaded, reinterpret_cast<const FcChar8*>(file));
        return loaded;
    }();
    return config;
}

struct TOruFontMatch
{
    bool Found = false;
    bool TrueType = false;       // TrueType outlines: the file can be embedded
    std::string File;
    int Index = 0;               // face index inside a collection
    std::string Family;
};

bool FamilyAccepted(FcPattern* font, const std::vector<std::string>& acceptedKeys)
{
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    {
        const std::string key = FaceKey(reinterpret_cast<const char*>(family));
        for (const std::string& accepted : acceptedKeys)
            if (key == accepted)
                return true;
    }
    return false;
}

TOruFontMatch FillMatch(FcPattern* font, bool trueType)
{
    TOruFontMatch match;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return match;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
        match.Family = reinterpret_cast<const char*>(family);
    match.Found = true;
    match.TrueType = trueType;
    match.File = reinterpret_cast<const char*>(file);
    match.Index = index;
    return match;
}

bool IsTrueTypeOutline(FcPattern* font)
{
    FcChar8* format = nullptr;
    FcBool outline = FcFalse;
    return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           std::string_view(reinterpret_cast<const char*>(format)) == "TrueType" &&
           FcPatternGetBool(font, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

// Families fontconfig's own rules bind strongly to the face, its metric aliases such as a
// Helvetica stand-in; the generic fallbacks it appends are bound weakly.
void AddConfiguredAliases(FcPattern* substituted, const std::string& key, std::vector<std::string>& acceptedKeys)
{
    FcPatternIter it;
    FcPatternIterStart(substituted, &it);
    if (!FcPatternFindIter(substituted, &it, FC_FAMILY))
        return;
    const int count = FcPatternIterValueCount(substituted, &it);
    for (int i = 0; i < count; ++i)
    {
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        if (FcPatternIterGetValue(substituted, &it, i, &value, &binding) != FcResultMatch ||
            binding != FcValueBindingStrong || value.type != FcTypeString)
            break;
        const std::string alias = FaceKey(reinterpret_cast<const char*>(value.u.s));
        if (alias != key)
            acceptedKeys.push_back(alias);
    }
}

// Asks fontconfig for the faces of the family (or its aliases) in order of style fit and
// takes the best one with TrueType outlines, the way a TrueType-only request does. A face
// found only with other outlines is found but cannot be embedded; a face whose family is
// missing altogether (fontconfig's generic fallback) is not found, unless a generic family
// was asked for.
TOruFontMatch MatchFace(const std::string& face, bool bold, bool italic)
{
    TOruFontMatch match;
    FcConfig* config = EngineFontConfig();
    if (face.empty() || !config)
        return match;
    const std::string key = FaceKey(face);
    const bool generic = IsGenericFamily(key);
    std::vector<std::string> acceptedKeys = {key};
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!pattern)
        return match;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    for (const std::string& alias : AliasesOf(key))
    {
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(alias.c_str()));
        acceptedKeys.push_back(FaceKey(alias));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    AddConfiguredAliases(pattern.get(), key, acceptedKeys);
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result), &FcFontSetDestroy);
    if (!fonts)
        return match;
    for (int i = 0; i < fonts->nfont; ++i)
    {
        FcPattern* font = fonts->fonts[i];
        if (!generic && !FamilyAccepted(font, acceptedKeys))
            continue;
        if (IsTrueTypeOutline(font))
            return FillMatch(font, true);
        if (!match.Found)
            match = FillMatch(font, false);
    }
    return match;
}

// A value of a cache shared by every handle of the process. The lock guards the map only:
// making a value runs outside it, so handles on other threads are not held up by a slow
// fontconfig sort. Two threads may make the same value at once; both make the same one and
// the first stored is kept.
template <typename Key, typename Value, typename Make>
Value CachedValue(std::mutex& lock, std::map<Key, Value>& cache, const Key& key, Make make)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
    }
    Value made = make();
    const std::lock_guard<std::mutex> guard(lock);
    return cache.emplace(key, std::move(made)).first->second;
}

// The match of a face and style to a file.
TOruFontMatch CachedMatch(const std::string& face, bool bold, bool italic)
{
    static std::mutex lock;
    static std::map<std::string, TOruFontMatch> cache;
    const std::string key = FaceKey(face) + (bold ? "|B" : "|") + (italic ? "I" : "");
    return CachedValue(lock, cache, key, [&]() { return MatchFace(face, bold, italic); });
}

std::string LoadTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
        return {};
    std::string bytes(length, '\0');
    if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0)
        return {};
    bytes.resize(length);
    return bytes;
}

class TOruLinuxRealisedFont final : public TOruRealisedFont
{
public:
    TOruLinuxRealisedFont(TOruFontMatch match, TOruCodePages& codePages)
        : FMatch(std::move(match)), FCodePages(codePages)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return;
        FLibrary.reset(library);
        FT_Face face = nullptr;
        if (FT_New_Face(library, FMatch.File.c_str(), FMatch.Index, &face) != 0)
            return;
        FFace.reset(face);
        FSymbol = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
        if (!FSymbol)
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    }

    std::string FamilyName() const override { return FMatch.Family; }

    bool GetOutlineMetrics(TOruOutlineMetrics& metrics) override
    {
        if (!FFace || !FT_IS_SFNT(FFace.get()))
            return false;
        TOruSfntMetricTables tables;
        tables.Head = LoadTable(FFace.get(), TTAG_head);
        tables.Hhea = LoadTable(FFace.get(), TTAG_hhea);
        tables.Os2 = LoadTable(FFace.get(), TTAG_OS2);
        tables.Post = LoadTable(FFace.get(), TTAG_post);
        tables.Cmap = LoadTable(FFace.get(), TTAG_cmap);
        return OruDeriveOutlineMetrics(tables, metrics);
    }

    bool GetCharWidths(uint32_t first, uint32_t last, uint32_t codePage, int32_t* widths) override
    {
        if (!FFace || first > last || last > 255 || FFace->units_per_EM == 0)
            return false;
        std::string bytes;
        for (uint32_t code = first; code <= last; ++code)
            bytes.push_back(static_cast<char>(code));
        std::u16string chars;
        if (!FSymbol && !FCodePages.ToUnicode(codePage, bytes, chars))
            return false;
        for (uint32_t code = first; code <= last; ++code)
        {
            FT_UInt glyph = 0;
            if (FSymbol)
            {
                glyph = FT_Get_Char_Index(FFace.get(), 0xF000 + code);
                if (glyph == 0)
                    glyph = FT_Get_Char_Index(FFace.get(), code);
            }
            else if (code - first < chars.size())
                glyph = FT_Get_Char_Index(FFace.get(), chars[code - first]);
            FT_Fixed advance = 0;
            if (FT_Get_Advance(FFace.get(), glyph, FT_LOAD_NO_SCALE, &advance) != 0)
                return false;
            widths[code - first] = OruScaleToEm1000(static_cast<int32_t>(advance), FFace->units_per_EM);
        }
        return true;
    }

    size_t FontDataSize() override
    {
        LoadFontData();
        return FFontData.size();
    }

    std::string FontData() override
    {
        LoadFontData();
        return FFontData;
    }

private:
    // The file once per realised face: as it is, or for a collection member the member's
    // tables assembled into a file of their own.
    void LoadFontData()
    {
        if (FFontDataLoaded)
            return;
        FFontDataLoaded = true;
        if (!FFace || !FMatch.TrueType)
            return;
        FT_ULong count = 0;
        FT_Sfnt_Table_Info(FFace.get(), 0, nullptr, &count);
        const std::string whole = LoadTable(FFace.get(), 0);
        if (whole.size() < 12)
            return;
        if (whole.compare(0, 4, "ttcf") != 0)
        {
            FFontData = whole;
            return;
        }
        std::vector<TOruSfntTableData> tables;
        for (FT_ULong i = 0; i < count; ++i)
        {
            FT_ULong tag = 0;
            FT_ULong length = 0;
            if (FT_Sfnt_Table_Info(FFace.get(), static_cast<FT_UInt>(i), &tag, &length) != 0)
                return;
            TOruSfntTableData table;
            table.Tag = static_cast<uint32_t>(tag);
            table.Bytes = LoadTable(FFace.get(), tag);
            if (table.Bytes.size() != length)
                return;
            tables.push_back(std::move(table));
        }
        FFontData = OruBuildSfnt(0x00010000, std::move(tables));
    }

    TOruFontMatch FMatch;
    TOruCodePages& FCodePages;
    std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> FLibrary{nullptr, &FT_Done_FreeType};
    std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> FFace{nullptr, &FT_Done_Face};
    bool FSymbol = false;
    bool FFontDataLoaded = false;
    std::string FFontData;
};

// The best face with TrueType outlines whose character set holds the character, by fontconfig's
// own order for a sans-serif face of the style.
std::string MatchCharacter(char32_t c, bool bold, bool italic)
{
    FcConfig* config = EngineFontConfig();
    if (!config)
        return {};
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> chars(FcCharSetCreate(), &FcCharSetDestroy);
    if (!pattern || !chars || !FcCharSetAddChar(chars.get(), c))
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontSort(config, pattern.get(), FcFalse, nullptr, &result), &FcFontSetDestroy);
    if (!fonts)
        return {};
    for (int i = 0; i < fonts->nfont; ++i)
    {
        FcPattern* font = fonts->fonts[i];
        FcCharSet* has = nullptr;
        FcChar8* family = nullptr;
        if (IsTrueTypeOutline(font) && FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, c) && FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
            return reinterpret_cast<const char*>(family);
    }
    return {};
}

class TOruLinuxFontServices final : public TOruFontServices
{
public:
    std::string FaceWithCharacter(char32_t c, bool bold, bool italic) override
    {
        static std::mutex lock;
        static std::map<std::pair<char32_t, int>, std::string> cache;
        const std::pair<char32_t, int> key(c, (bold ? 1 : 0) + (italic ? 2 : 0));
        return CachedValue(lock, cache, key, [&]() { return MatchCharacter(c, bold, italic); });
    }

    std::unique_ptr<TOruRealisedFont> Realise(const std::string& face, bool bold, bool italic) override
    {
        TOruFontMatch match = CachedMatch(face, bold, italic);
        if (!match.Found)
            return nullptr;
        return std::make_unique<TOruLinuxRealisedFont>(std::move(match), *FCodePages);
    }

private:
    std::unique_ptr<TOruCodePages> FCodePages = OruCreateLinuxCodePages();
};
}

std::unique_ptr<TOruFontServices> OruCreateLinuxFontServices()
{
    return std::make_unique<TOruLinuxFontServices>();
}
