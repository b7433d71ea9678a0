// GDI's outline metrics derived from a font's own tables, and standalone sfnt assembly.
#include "platform/linux/OruSfntMetrics.h"

#include <algorithm>

#include "common/OruByteReader.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"

namespace
{
// Turns raw big-endian font tables into outline metrics on a 1000-unit em, and packs a set of
// tables into a single sfnt file. OruDeriveOutlineMetrics reads fields by fixed offset through the
// small readers here; a read past the end of a table raises TOruError, which it catches and
// reports as false. Optional tables are size-checked first, so their absence only leaves defaults.
// OruBuildSfnt is independent of the metrics and works only on the tables it is given.
int16_t I16At(const std::string& table, size_t offset)
{
    return TOruByteReader(table).Window(offset, 2).I16BE();
}

uint16_t U16At(const std::string& table, size_t offset)
{
    return TOruByteReader(table).Window(offset, 2).U16BE();
}

// Walks the 8-byte encoding records after the 4-byte header, looking for platform 3, encoding 0. A
// directory cut short ends the walk and counts as having no symbol map.
bool HasSymbolMap(const std::string& cmap)
{
    TOruByteReader r(cmap);
    if (!r.Has(4))
        return false;
    r.Skip(2);
    const uint16_t count = r.U16BE();
    for (uint16_t i = 0; i < count && r.Has(8); ++i)
    {
        const uint16_t platform = r.U16BE();
        const uint16_t encoding = r.U16BE();
        r.Skip(4);
        if (platform == 3 && encoding == 0)
            return true;
    }
    return false;
}

// The Windows character set GDI reports for a face realised with DEFAULT_CHARSET: ANSI when
// the font covers Latin 1, else the first code page its OS/2 table claims.
uint8_t CharsetOfCodePageRange(uint32_t range)
{
    // Zero also covers fonts with no OS/2 table or one of version 0, because the caller then
    // leaves the range at 0.
    if (range == 0 || (range & 1) != 0)
        return 0;
    // Row order is the priority, not bit order: a range with bits 2 and 17 set gives 128, since
    // the row for 17 comes first.
    const struct { uint32_t Bit; uint8_t Charset; } kBits[] = {
        {17, 128}, {18, 134}, {19, 129}, {20, 136}, {1, 238}, {2, 204},
        {3, 161}, {4, 162}, {5, 177}, {6, 178}, {7, 186}, {16, 222},
    };
    for (const auto& b : kBits)
        if ((range >> b.Bit) & 1)
            return b.Charset;
    return 0;
}
}

int32_t OruScaleToEm1000(int32_t value, uint32_t unitsPerEm)
{
    // For example, 67 units at 2048 per em is 32.7 and becomes 33. The divisor must not be zero,
    // which OruDeriveOutlineMetrics checks before it scales anything.
    return MulDiv(value, 1000, static_cast<int32_t>(unitsPerEm));
}

// Metrics are written as they are computed, and the "head" box is read late, so after a false
// return m may be partly filled and must not be used.
bool OruDeriveOutlineMetrics(const TOruSfntMetricTables& tables, TOruOutlineMetrics& m)
{
    try
    {
        const uint16_t upem = U16At(tables.Head, 18);
        if (upem == 0)
            return false;
        auto scale = [upem](int32_t v) { return OruScaleToEm1000(v, upem); };

        const int32_t hheaAscender = I16At(tables.Hhea, 4);
        const int32_t hheaDescender = I16At(tables.Hhea, 6);
        const int32_t hheaLineGap = I16At(tables.Hhea, 8);

        // Without OS/2 (old Macintosh fonts) the horizontal header stands in for it.
        int32_t winAscent = hheaAscender;
        // The header stores the descender as a negative number below the baseline, while the
        // Windows descent is a positive distance: -434 becomes 434.
        int32_t winDescent = -hheaDescender;
        int32_t typoAscender = hheaAscender;
        int32_t typoDescender = hheaDescender;
        int32_t typoLineGap = hheaLineGap;
        int32_t avgWidth = 0;
        uint32_t firstChar = 32;
        uint32_t lastChar = 255;
        uint32_t codePageRange = 0;
        int32_t xHeight = 0;
        int32_t capHeight = 0;
        const bool symbol = HasSymbolMap(tables.Cmap);
        // 78 bytes is the end of the last field read here, at offset 76. The later fields need
        // both a high enough version and enough bytes, so each group is tested again below.
        if (tables.Os2.size() >= 78)
        {
            const uint16_t version = U16At(tables.Os2, 0);
            avgWidth = I16At(tables.Os2, 2);
            firstChar = U16At(tables.Os2, 64);
            lastChar = U16At(tables.Os2, 66);
            typoAscender = I16At(tables.Os2, 68);
            typoDescender = I16At(tables.Os2, 70);
            typoLineGap = I16At(tables.Os2, 72);
            winAscent = U16At(tables.Os2, 74);
            winDescent = U16At(tables.Os2, 76);
            if (version >= 1 && tables.Os2.size() >= 82)
                codePageRange = TOruByteReader(tables.Os2).Window(78, 4).U32BE();
            if (version >= 2 && tables.Os2.size() >= 90)
            {
                xHeight = I16At(tables.Os2, 86);
                capHeight = I16At(tables.Os2, 88);
            }
            // A symbol font numbers its characters from U+F000.
            if (symbol)
            {
                // Done before the clamp to 255 further down: 0xF020 to 0xF0FF becomes 0x20 to
                // 0xFF, where unshifted values would both end as 255.
                if (firstChar >= 0xF000)
                    firstChar -= 0xF000;
                if (lastChar >= 0xF000)
                    lastChar -= 0xF000;
            }
        }

        m.tmAscent = scale(winAscent);
        m.tmDescent = scale(winDescent);
        // Adds the already rounded parts, so height equals ascent plus descent exactly. With 1854
        // and 434 at 2048 per em, that is 905 + 212 = 1117, and the internal leading is 117.
        m.tmHeight = m.tmAscent + m.tmDescent;
        m.tmInternalLeading = m.tmHeight - 1000;
        // Only the part of the line gap not already used by the Windows height exceeding the
        // header height remains; a negative rest becomes 0.
        m.tmExternalLeading = std::max(0, scale(hheaLineGap - ((winAscent + winDescent) - (hheaAscender - hheaDescender))));
        m.tmAveCharWidth = scale(avgWidth);
        m.tmLastChar = static_cast<uint8_t>(std::min<uint32_t>(lastChar, 255));
        // Clamped to the last character, so the range is never reversed.
        m.tmFirstChar = static_cast<uint8_t>(std::min<uint32_t>(firstChar, m.tmLastChar));
        m.tmCharSet = symbol ? 2 : CharsetOfCodePageRange(codePageRange);
        m.otmAscent = scale(typoAscender);
        m.otmDescent = scale(typoDescender);
        m.otmLineGap = scale(typoLineGap);
        m.otmsCapEmHeight = scale(capHeight);
        m.otmsXHeight = scale(xHeight);
        m.otmrcFontBoxLeft = scale(I16At(tables.Head, 36));
        m.otmrcFontBoxBottom = scale(I16At(tables.Head, 38));
        m.otmrcFontBoxRight = scale(I16At(tables.Head, 40));
        m.otmrcFontBoxTop = scale(I16At(tables.Head, 42));
        // post holds the angle as 16.16 degrees; GDI reports tenths of a degree.
        m.otmItalicAngle = 0;
        if (tables.Post.size() >= 8)
        {
            const int32_t angle = TOruByteReader(tables.Post).Window(4, 4).I32BE();
            // An angle of -12 degrees is stored as -786432 and gives -120.
            m.otmItalicAngle = RoundEven(static_cast<double>(angle) * 10.0 / 65536.0);
        }
        // When "post" or OS/2 is too short, the underscore or strikeout fields keep the values the
        // caller passed in.
        if (tables.Post.size() >= 12)
        {
            m.otmsUnderscorePosition = scale(I16At(tables.Post, 8));
            m.otmsUnderscoreSize = scale(I16At(tables.Post, 10));
        }
        if (tables.Os2.size() >= 30)
        {
            m.otmsStrikeoutSize = scale(I16At(tables.Os2, 26));
            m.otmsStrikeoutPosition = scale(I16At(tables.Os2, 28));
        }
        return true;
    }
    catch (const TOruError&)
    {
        return false;     // a table too short for its fields: no metrics
    }
}

std::string OruBuildSfnt(uint32_t version, std::vector<TOruSfntTableData> tables)
{
    // The vector is a private copy, so sorting leaves the caller's order alone. Both loops below
    // rely on this one order to match directory entries with data.
    std::sort(tables.begin(), tables.end(),
              [](const TOruSfntTableData& a, const TOruSfntTableData& b) { return a.Tag < b.Tag; });
    auto put16 = [](std::string& s, uint32_t v) {
        s.push_back(static_cast<char>((v >> 8) & 0xFF));
        s.push_back(static_cast<char>(v & 0xFF));
    };
    auto put32 = [&](std::string& s, uint32_t v) {
        put16(s, v >> 16);
        put16(s, v & 0xFFFF);
    };
    const uint32_t count = static_cast<uint32_t>(tables.size());
    uint32_t power = 1;
    uint32_t log2 = 0;
    // Finds the largest power of two not above the count, for the directory's binary-search
    // fields. Ten tables give power 8 and log2 3, so the header gets 128, 3 and 160 - 128 = 32.
    while (power * 2 <= count)
    {
        power *= 2;
        ++log2;
    }
    std::string out;
    put32(out, version);
    put16(out, count);
    put16(out, power * 16);
    put16(out, log2);
    put16(out, count * 16 - power * 16);
    // Table data starts after the 12-byte header and one 16-byte record per table: 172 for ten
    // tables.
    size_t offset = 12 + 16 * static_cast<size_t>(count);
    for (const TOruSfntTableData& t : tables)
    {
        uint32_t checksum = 0;
        // Sums the table as big-endian 32-bit words, modulo 2^32. Bytes missing from the last word
        // count as zero, which matches the padding written later.
        for (size_t i = 0; i < t.Bytes.size(); ++i)
            checksum += static_cast<uint32_t>(static_cast<uint8_t>(t.Bytes[i])) << (24 - 8 * (i % 4));
        put32(out, t.Tag);
        put32(out, checksum);
        put32(out, static_cast<uint32_t>(offset));
        put32(out, static_cast<uint32_t>(t.Bytes.size()));
        // The directory holds the true length, but the offset advances by the padded one: 54 bytes
        // take 56. This must agree with the padding appended below, or later offsets would point
        // to the wrong place.
        offset += (t.Bytes.size() + 3) & ~static_cast<size_t>(3);
    }
    for (const TOruSfntTableData& t : tables)
    {
        out += t.Bytes;
        // The outer modulo makes the padding 0, not 4, when the length is already a multiple of 4.
        out.append((4 - t.Bytes.size() % 4) % 4, '\0');
    }
    return out;
}
