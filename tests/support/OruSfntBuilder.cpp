// Builds small sfnt files in code for TrueType reader fixtures.
#include "OruSfntBuilder.h"

// Assembles sfnt font files in memory as byte strings. The static helpers make table bodies, Table
// collects them under their tags, and Bytes writes the directory followed by the data, all of it
// big-endian through U16 and U32. Counts are written as given, so tables that disagree with each
// other stay that way.
std::string TOruSfntBuilder::U16(uint16_t v)
{
    return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

std::string TOruSfntBuilder::U32(uint32_t v)
{
    return U16(static_cast<uint16_t>(v >> 16)) + U16(static_cast<uint16_t>(v & 0xFFFF));
}

TOruSfntBuilder& TOruSfntBuilder::Table(const std::string& tag, std::string bytes)
{
    FTables.emplace_back(tag, std::move(bytes));
    return *this;
}

std::string TOruSfntBuilder::Bytes() const
{
    const uint16_t count = static_cast<uint16_t>(FTables.size());
    std::string out = U32(0x00010000) + U16(count) + U16(0) + U16(0) + U16(0);
    // Data starts after the 12-byte header and 16 bytes per directory entry: at 44 for two tables.
    uint32_t offset = 12 + 16u * count;
    for (const auto& t : FTables)
    {
        // A longer tag is cut to four bytes; a shorter one would shift the rest of the directory.
        // The checksum is written as 0.
        out += t.first.substr(0, 4) + U32(0) + U32(offset) + U32(static_cast<uint32_t>(t.second.size()));
        // The directory keeps the true length while the offset moves by the padded one: a 54-byte
        // table is listed as 54 and the next starts 56 later. This must match the padding written
        // below.
        offset += static_cast<uint32_t>((t.second.size() + 3) & ~size_t(3));
    }
    for (const auto& t : FTables)
    {
        out += t.second;
        // The outer remainder adds nothing when the size is already a multiple of 4.
        out.append((4 - t.second.size() % 4) % 4, '\0');
    }
    return out;
}

std::string TOruSfntBuilder::Head(uint16_t unitsPerEm)
{
    std::string head(54, '\0');
    head.replace(0, 4, U32(0x00010000));
    head.replace(12, 4, U32(0x5F0F3CF5));
    head.replace(18, 2, U16(unitsPerEm));
    return head;
}

std::string TOruSfntBuilder::Maxp(uint16_t numGlyphs)
{
    // Version 0.5 of the table ends after the glyph count, so six bytes are complete.
    return U32(0x00005000) + U16(numGlyphs);
}

std::string TOruSfntBuilder::Hhea(uint16_t numberOfHMetrics)
{
    std::string hhea(36, '\0');
    hhea.replace(0, 4, U32(0x00010000));
    // The last field of the table; it should equal the number of advances given to Hmtx.
    hhea.replace(34, 2, U16(numberOfHMetrics));
    return hhea;
}

std::string TOruSfntBuilder::Hmtx(const std::vector<uint16_t>& advances)
{
    std::string hmtx;
    for (const uint16_t a : advances)
        hmtx += U16(a) + U16(0);
    return hmtx;
}

std::string TOruSfntBuilder::Cmap(const std::vector<TSubtable>& subtables)
{
    std::string out = U16(0) + U16(static_cast<uint16_t>(subtables.size()));
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(subtables.size());
    std::string bodies;
    for (const TSubtable& s : subtables)
    {
        // An override changes just the written offset. The running one still follows the real
        // sizes, so later subtables stay reachable.
        const uint32_t written = s.OffsetOverride >= 0 ? static_cast<uint32_t>(s.OffsetOverride) : offset;
        out += U16(s.Platform) + U16(s.Encoding) + U32(written);
        bodies += s.Bytes;
        offset += static_cast<uint32_t>(s.Bytes.size());
    }
    return out + bodies;
}

std::string TOruSfntBuilder::CmapFormat0(const std::vector<std::pair<uint8_t, uint8_t>>& codeToGlyph)
{
    std::string map(256, '\0');
    for (const auto& e : codeToGlyph)
        map[e.first] = static_cast<char>(e.second);
    // 262 is the 6-byte header plus the 256-byte map; codes not listed map to glyph 0.
    return U16(0) + U16(262) + U16(0) + map;
}

std::string TOruSfntBuilder::CmapFormat4(const std::vector<TSegment>& segments)
{
    std::vector<TSegment> all = segments;
    // The format requires a last segment ending at 0xFFFF; delta 1 wraps that code to glyph 0.
    // Segments are not sorted here, so callers give them in ascending order.
    all.push_back({0xFFFF, 0xFFFF, 1});
    const uint16_t segCount = static_cast<uint16_t>(all.size());
    std::string ends, starts, deltas, ranges;
    for (const TSegment& s : all)
    {
        ends += U16(s.End);
        starts += U16(s.Start);
        deltas += U16(static_cast<uint16_t>(s.Delta));
        ranges += U16(0);
    }
    // 14 header bytes, 2 of padding between ends and starts, and 8 per segment: one given segment
    // plus the closing one makes 32.
    const uint16_t length = static_cast<uint16_t>(16 + 8 * segCount);
    return U16(4) + U16(length) + U16(0) + U16(segCount * 2) + U16(0) + U16(0) + U16(0) + ends + U16(0) +
           starts + deltas + ranges;
}
