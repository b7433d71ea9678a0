// Parsed view of a TrueType file: character to glyph maps, advances and used-glyph marks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TOruByteReader;

// One entry of a TrueType file's table directory.
struct TOruTableRecord
{
    std::string Tag;
    uint32_t Checksum = 0;
    uint32_t Offset = 0;
    uint32_t Length = 0;
};

// The table directory of a TrueType file, in file order; a TOruError when the directory or
// any table it lists runs past the end of the file.
std::vector<TOruTableRecord> OruReadTableDirectory(const TOruByteReader& file);

class TOru_TTF_CMAP
{
public:
    // Parses the file; null when it is unusable (no format 4 or format 0 map, a map offset
    // outside the file) or when any table runs past the end of the file. The reader does not
    // own the bytes: the caller keeps them alive as long as the reader.
    static std::unique_ptr<TOru_TTF_CMAP> Load(std::string_view file);

    // Glyph index of a Unicode value (a byte code through the byte map as the last resort);
    // 0 when the font has no glyph for it.
    int32_t GlyphOf(int32_t code) const
    {
        if (code > 0 && code < static_cast<int32_t>(FTabulatedGlyphs.size()))
            return FTabulatedGlyphs[static_cast<size_t>(code)];
        return LookUpGlyph(code);
    }

    // Records a used character for subsetting. With useByteMap, a code below 256 goes through
    // the byte map when the font has one.
    void MarkCode(int32_t code, bool useByteMap);

    // Advance of a glyph in font units; 0 for an index outside the font.
    int32_t AdvanceOf(int32_t glyph) const
    {
        if (glyph < 0 || glyph >= static_cast<int32_t>(FAdvances.size()))
            return 0;
        return FAdvances[static_cast<size_t>(glyph)];
    }

    bool FHasByteMap = false;
    int32_t FSegCount = 0;
    std::vector<uint16_t> FEndCodes;
    std::vector<uint16_t> FStartCodes;
    std::vector<int32_t> FIdDeltas;
    std::vector<uint16_t> FIdRangeOffsets;
    std::vector<uint16_t> FGlyphIds;
    uint8_t FByteMap[256] = {};
    int32_t FUnitsPerEm = 2048;
    bool FUnusable = false;
    int32_t FNumGlyphs = 0;
    bool FHasVisibleChars = false;
    std::vector<uint8_t> FUsed;
    std::vector<int32_t> FAdvances;

private:
    // Characters below this are looked up in a table made once (Latin, Greek, Cyrillic, Hebrew,
    // Arabic, punctuation and the common signs), the others in the segments.
    static constexpr int32_t kTabulatedCodes = 0x3000;

    TOru_TTF_CMAP() = default;
    void Parse(std::string_view file);
    int32_t Format4Glyph(int32_t code) const;
    int32_t SegmentGlyph(int32_t segment, int32_t code) const;
    int32_t LookUpGlyph(int32_t code) const;
    void TabulateGlyphs();

    std::vector<uint16_t> FTabulatedGlyphs;
    std::vector<uint8_t> FMarkedCodes;      // tabulated characters already marked as used
};
