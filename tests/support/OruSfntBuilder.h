// Builds small sfnt files in code for TrueType reader fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TOruSfntBuilder
{
public:
    // Tables are written and listed in the order they are added (the reader visits them so).
    TOruSfntBuilder& Table(const std::string& tag, std::string bytes);
    std::string Bytes() const;

    static std::string Head(uint16_t unitsPerEm);
    static std::string Maxp(uint16_t numGlyphs);
    static std::string Hhea(uint16_t numberOfHMetrics);
    static std::string Hmtx(const std::vector<uint16_t>& advances);   // long metrics, lsb 0

    struct TSubtable
    {
        uint16_t Platform = 3;
        uint16_t Encoding = 1;
        std::string Bytes;
        int64_t OffsetOverride = -1;   // written instead of the true offset when not negative
    };
    static std::string Cmap(const std::vector<TSubtable>& subtables);
    static std::string CmapFormat0(const std::vector<std::pair<uint8_t, uint8_t>>& codeToGlyph);
    struct TSegment
    {
        uint16_t Start;
        uint16_t End;
        int16_t Delta;
    };
    // Segments with idRangeOffset 0; the closing 0xFFFF segment is added.
    static std::string CmapFormat4(const std::vector<TSegment>& segments);

    static std::string U16(uint16_t v);
    static std::string U32(uint32_t v);

private:
    std::vector<std::pair<std::string, std::string>> FTables;
};
