// Parsed view of a TrueType file: character to glyph maps, advances and used-glyph marks.
#include "fonts/OruTrueTypeReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/OruByteReader.h"
#include "common/OruError.h"

std::unique_ptr<TOru_TTF_CMAP> TOru_TTF_CMAP::Load(std::string_view file)
{
    std::unique_ptr<TOru_TTF_CMAP> reader(new TOru_TTF_CMAP());
    try
    {
        reader->Parse(file);
    }
    catch (const TOruError&)
    {
        return nullptr;     // a damaged file: the caller goes on without a parsed file
    }
    if (reader->FUnusable)
        return nullptr;
    reader->TabulateGlyphs();
    return reader;
}

std::vector<TOruTableRecord> OruReadTableDirectory(const TOruByteReader& file)
{
    TOruByteReader head = file.Window(4, 2);
    const uint16_t numTables = head.U16BE();
    TOruByteReader directory = file.Window(12, static_cast<size_t>(numTables) * 16);
    std::vector<TOruTableRecord> records(numTables);
    for (TOruTableRecord& r : records)
    {
        r.Tag = std::string(directory.Bytes(4));
        r.Checksum = directory.U32BE();
        r.Offset = directory.U32BE();
        r.Length = directory.U32BE();
        file.Window(r.Offset, r.Length);        // every table lies inside the file
    }
    return records;
}

void TOru_TTF_CMAP::Parse(std::string_view data)
{
    const TOruByteReader file(data);

    bool haveFormat4 = false;
    size_t format4Pos = 0;
    uint16_t format4Length = 0;
    bool haveHhea = false;
    uint16_t numberOfHMetrics = 0;
    bool haveHmtx = false;
    size_t hmtxPos = 0;

    for (const TOruTableRecord& table : OruReadTableDirectory(file))
    {
        const std::string& tag = table.Tag;
        const uint32_t offset = table.Offset;
        if (tag == "cmap")
        {
            TOruByteReader cmap = file.From(offset);
            cmap.Skip(2);
            const uint16_t subtables = cmap.U16BE();
            for (uint16_t s = 0; s < subtables; ++s)
            {
                cmap.Skip(4);                       // platform and encoding are not consulted
                const uint64_t pos = static_cast<uint64_t>(offset) + cmap.U32BE();
                if (pos == 0 || pos >= file.Size())
                {
                    FUnusable = true;
                    return;
                }
                TOruByteReader sub = file.From(static_cast<size_t>(pos));
                const uint16_t format = sub.U16BE();
                if (format == 4)
                {
                    haveFormat4 = true;
                    format4Pos = static_cast<size_t>(pos);
                    format4Length = sub.U16BE();
                }
                else if (format == 0)
                {
                    FHasByteMap = true;
                    sub.Skip(4);
                    std::memcpy(FByteMap, sub.Bytes(256).data(), 256);
                }
            }
        }
        else if (tag == "maxp")
        {
            FNumGlyphs = file.Window(offset, 6).From(4).U16BE();
            FUsed.assign(FNumGlyphs, 0);
            FAdvances.assign(FNumGlyphs, 0);
            FHasVisibleChars = false;
        }
        else if (tag == "hhea")
        {
            haveHhea = true;
            numberOfHMetrics = file.Window(offset, 36).From(34).U16BE();
        }
        else if (tag == "hmtx")
        {
            haveHmtx = true;
            hmtxPos = offset;
        }
        else if (tag == "head")
            FUnitsPerEm = file.Window(offset, 20).From(18).U16BE();
    }

    if (haveHmtx)
    {
        // Glyphs past the last long metric repeat its advance. A header claiming no long
        // metrics at all is read as one, so no read lands before the table.
        const int32_t lastMetric = haveHhea ? std::max<int32_t>(numberOfHMetrics, 1) - 1 : 0;
        for (int32_t i = 0; i < FNumGlyphs; ++i)
        {
            const size_t metric = static_cast<size_t>(std::min(i, lastMetric));
            FAdvances[i] = file.From(hmtxPos).Window(metric * 4, 2).U16BE();
        }
    }

    if (haveFormat4)
    {
        TOruByteReader sub = file.From(format4Pos);
        sub.Skip(6);
        FSegCount = sub.U16BE() / 2;
        sub.Skip(6);
        if (!sub.HasArray(FSegCount, 8))
            throw TOruError("Read beyond the end of the data");
        FEndCodes.resize(FSegCount);
        FStartCodes.resize(FSegCount);
        FIdDeltas.resize(FSegCount);
        FIdRangeOffsets.resize(FSegCount);
        for (int32_t i = 0; i < FSegCount; ++i)
            FEndCodes[i] = sub.U16BE();
        sub.Skip(2);
        for (int32_t i = 0; i < FSegCount; ++i)
            FStartCodes[i] = sub.U16BE();
        for (int32_t i = 0; i < FSegCount; ++i)
            FIdDeltas[i] = sub.I16BE();
        for (int32_t i = 0; i < FSegCount; ++i)
            FIdRangeOffsets[i] = sub.U16BE();
        const int64_t rest = static_cast<int64_t>(format4Length) - 16 - 8 * static_cast<int64_t>(FSegCount);
        const int64_t glyphIds = rest > 0 ? rest / 2 : 0;
        if (!sub.HasArray(static_cast<uint64_t>(glyphIds), 2))
            throw TOruError("Read beyond the end of the data");
        FGlyphIds.resize(static_cast<size_t>(glyphIds));
        for (uint16_t& id : FGlyphIds)
            id = sub.U16BE();
    }
    else if (!FHasByteMap)
        FUnusable = true;
}

// The glyph of a code inside the given segment; -1 when the segment's glyph list has no entry.
int32_t TOru_TTF_CMAP::SegmentGlyph(int32_t segment, int32_t code) const
{
    const auto i = static_cast<size_t>(segment);
    if (FIdRangeOffsets[i] == 0)
        return (FIdDeltas[i] + code) % 65536;       // truncated: a negative sum is no glyph
    const int64_t index = FIdRangeOffsets[i] / 2 + (code - FStartCodes[i]) - (FSegCount - segment);
    if (index < 0 || index >= static_cast<int64_t>(FGlyphIds.size()))
        return -1;
    const int32_t id = FGlyphIds[static_cast<size_t>(index)];
    return id == 0 ? 0 : (id + FIdDeltas[i]) % 65536;
}

// The first segment holding the code decides, as in a linear search.
int32_t TOru_TTF_CMAP::Format4Glyph(int32_t code) const
{
    for (int32_t i = 0; i < FSegCount; ++i)
        if (FStartCodes[static_cast<size_t>(i)] <= code && code <= FEndCodes[static_cast<size_t>(i)])
            return SegmentGlyph(i, code);
    return -1;
}

int32_t TOru_TTF_CMAP::LookUpGlyph(int32_t code) const
{
    if (code <= 0)
        return 0;
    int32_t glyph = Format4Glyph(code);
    if (glyph < 0 && FHasByteMap && code <= 255)
        glyph = FByteMap[code];
    if (glyph < 0 || glyph >= FNumGlyphs)
        return 0;
    return glyph;
}

// Each code takes the glyph of the first segment that holds it, as the search gives. Codes
// already taken are skipped through links to the next free code, so overlapping segments cost
// no more than their number.
void TOru_TTF_CMAP::TabulateGlyphs()
{
    std::vector<int32_t> segmentGlyph(kTabulatedCodes, -1);
    std::vector<int32_t> nextFree(kTabulatedCodes + 1);
    for (int32_t c = 0; c <= kTabulatedCodes; ++c)
        nextFree[static_cast<size_t>(c)] = c;
    const auto findFree = [&nextFree](int32_t c) {
        int32_t root = c;
        while (nextFree[static_cast<size_t>(root)] != root)
            root = nextFree[static_cast<size_t>(root)];
        while (nextFree[static_cast<size_t>(c)] != root)
            c = std::exchange(nextFree[static_cast<size_t>(c)], root);
        return root;
    };
    for (int32_t i = 0; i < FSegCount; ++i)
    {
        const int32_t start = FStartCodes[static_cast<size_t>(i)];
        const int32_t end = std::min<int32_t>(FEndCodes[static_cast<size_t>(i)], kTabulatedCodes - 1);
        if (start > end)
            continue;
        for (int32_t c = findFree(start); c <= end; c = findFree(c))
        {
            segmentGlyph[static_cast<size_t>(c)] = SegmentGlyph(i, c);
            nextFree[static_cast<size_t>(c)] = c + 1;
        }
    }
    FTabulatedGlyphs.assign(kTabulatedCodes, 0);
    FMarkedCodes.assign(kTabulatedCodes, 0);
    for (int32_t c = 1; c < kTabulatedCodes; ++c)
    {
        int32_t glyph = segmentGlyph[static_cast<size_t>(c)];
        if (glyph < 0 && FHasByteMap && c <= 255)
            glyph = FByteMap[c];
        FTabulatedGlyphs[static_cast<size_t>(c)] = glyph < 0 || glyph >= FNumGlyphs ? 0 : static_cast<uint16_t>(glyph);
    }
}

void TOru_TTF_CMAP::MarkCode(int32_t code, bool useByteMap)
{
    if (code <= 0)
        return;
    // Text repeats its characters: one marked before changes nothing.
    if (!useByteMap && code < static_cast<int32_t>(FMarkedCodes.size()))
    {
        if (FMarkedCodes[static_cast<size_t>(code)])
            return;
        FMarkedCodes[static_cast<size_t>(code)] = 1;
    }
    auto mark = [this](int32_t glyph) {
        if (glyph >= 0 && glyph < static_cast<int32_t>(FUsed.size()))
            FUsed[glyph] = 1;
    };
    const int32_t glyph = useByteMap && FHasByteMap && code < 256 ? FByteMap[code] : GlyphOf(code);
    mark(glyph);
    // A character the font lacks draws its glyph 0, which every subset keeps anyway.
    if (code > 32 && glyph != 0)
        FHasVisibleChars = true;
    // The encodings name these letters /Omega and /Delta, which readers may resolve to the ohm
    // and increment signs and draw with those glyphs; both twins are kept.
    if (code == 937)
        mark(GlyphOf(0x2126));
    else if (code == 916)
        mark(GlyphOf(0x2206));
}
