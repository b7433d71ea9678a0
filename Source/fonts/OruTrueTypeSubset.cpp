// Subsets of TrueType files: unused glyph outlines are dropped, glyph numbers stay.
#include <algorithm>
#include <string>
#include <vector>

#include "common/OruByteReader.h"
#include "common/OruError.h"
#include "fonts/OruFontStream.h"
#include "fonts/OruTrueTypeReader.h"

namespace
{
void Put16(std::string& s, size_t at, uint32_t v)
{
    s[at] = static_cast<char>((v >> 8) & 0xFF);
    s[at + 1] = static_cast<char>(v & 0xFF);
}

void Put32(std::string& s, size_t at, uint32_t v)
{
    Put16(s, at, v >> 16);
    Put16(s, at + 2, v & 0xFFFF);
}

// Layout, kerning, naming and signature tables: a PDF reader draws single glyphs by number and
// does not read them, and in a large face they are most of what is left beside the outlines.
bool DroppedFromSubsets(const std::string& tag)
{
    static const char* const kDropped[] = {"GPOS", "GSUB", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG",
                                           "hdmx", "VDMX", "LTSH", "PCLT", "morx", "mort", "feat", "kerx",
                                           "name", "FFTM"};
    return std::any_of(std::begin(kDropped), std::end(kDropped), [&](const char* t) { return tag == t; });
}

// The post table without glyph names (version 3): the names are large and glyphs are found by number.
std::string PostWithoutNames(TOruByteReader header)
{
    std::string post(header.Bytes(32));
    Put32(post, 0, 0x00030000);
    return post;
}

// The sum of the big-endian 32-bit words of a table, its last word padded with zeros.
uint32_t Checksum(const std::string& s, size_t offset, size_t length)
{
    const auto* p = reinterpret_cast<const uint8_t*>(s.data() + offset);
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
        sum += (static_cast<uint32_t>(p[i]) << 24) | (static_cast<uint32_t>(p[i + 1]) << 16) |
               (static_cast<uint32_t>(p[i + 2]) << 8) | p[i + 3];
    uint32_t last = 0;
    for (size_t k = 0; k < 4; ++k)
        last = (last << 8) | (i + k < length ? p[i + k] : 0u);
    return length % 4 != 0 ? sum + last : sum;
}

// Marks the components of the used composite glyphs. Every glyph marked here goes on a worklist
// and is examined in turn, whatever its number, so a composite that names another composite
// (with a lower or higher number) keeps the outlines of both.
void MarkComponents(const TOruByteReader& glyf, const std::vector<uint32_t>& loca, std::vector<uint8_t>& used)
{
    const size_t numGlyphs = std::min(loca.size() - 1, used.size());
    std::vector<uint8_t> examined(numGlyphs, 0);
    std::vector<size_t> pending;
    for (size_t i = 0; i < numGlyphs; ++i)
        if (used[i])
            pending.push_back(i);
    while (!pending.empty())
    {
        const size_t i = pending.back();
        pending.pop_back();
        if (examined[i] || loca[i + 1] <= loca[i])
            continue;
        examined[i] = 1;
        TOruByteReader glyph = glyf.Window(loca[i], loca[i + 1] - loca[i]);
        if (glyph.U16BE() != 0xFFFF)
            continue;
        glyph.Seek(10);
        uint16_t flags = 0;
        do
        {
            flags = glyph.U16BE();
            const uint16_t component = glyph.U16BE();
            if (component < numGlyphs)
            {
                used[component] = 1;
                if (!examined[component])
                    pending.push_back(component);
            }
            glyph.Skip((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                glyph.Skip(2);
            else if (flags & 0x0040)
                glyph.Skip(4);
            else if (flags & 0x0080)
                glyph.Skip(8);
        } while (flags & 0x0020);
    }
}
}

bool OruSubsetTrueType(const std::string& source, std::string& output, std::vector<uint8_t> used, bool byGlyphNumber)
{
    output.clear();
    try
    {
        const TOruByteReader file(source);
        TOruByteReader header = file.Window(0, 12);
        if (header.U16BE() != 1 || header.U16BE() != 0)
            return false;
        const std::vector<TOruTableRecord> records = OruReadTableDirectory(file);
        const TOruTableRecord* head = nullptr;
        const TOruTableRecord* maxp = nullptr;
        const TOruTableRecord* loca = nullptr;
        const TOruTableRecord* glyf = nullptr;
        for (const TOruTableRecord& r : records)
        {
            const TOruTableRecord** slot = r.Tag == "head" ? &head : r.Tag == "maxp" ? &maxp
                                      : r.Tag == "loca" ? &loca : r.Tag == "glyf" ? &glyf : nullptr;
            if (slot && !*slot)
                *slot = &r;
        }
        if (!head || !maxp)
            return false;
        const bool longOffsets = file.Window(head->Offset, 52).From(51).U8() != 0;
        const uint16_t numGlyphs = file.Window(maxp->Offset, 6).From(4).U16BE();

        // Glyph data and the rewritten location table are built first, so the file's table
        // order does not matter.
        std::string newGlyf;
        std::string newLoca;
        if (loca && glyf)
        {
            TOruByteReader locaTable = file.Window(loca->Offset, loca->Length);
            std::vector<uint32_t> offsets(static_cast<size_t>(numGlyphs) + 1);
            for (uint32_t& o : offsets)
                o = longOffsets ? locaTable.U32BE() : 2u * locaTable.U16BE();
            const TOruByteReader glyfTable = file.Window(glyf->Offset, glyf->Length);
            // Glyph 0 is drawn for every character the font lacks.
            if (!used.empty())
                used[0] = 1;
            MarkComponents(glyfTable, offsets, used);
            newLoca = std::string(file.Window(loca->Offset, loca->Length).Bytes(loca->Length));
            uint32_t running = 0;
            for (size_t i = 0; i <= numGlyphs; ++i)
            {
                if (longOffsets)
                    Put32(newLoca, i * 4, running);
                else
                    Put16(newLoca, i * 2, running / 2);
                if (i == numGlyphs)
                    break;
                if (offsets[i + 1] < offsets[i])
                    return false;
                const uint32_t length = offsets[i + 1] - offsets[i];
                if (i < used.size() && used[i] && length > 0)
                {
                    newGlyf += glyfTable.Window(offsets[i], length).Bytes(length);
                    running += length;
                }
            }
        }

        std::vector<const TOruTableRecord*> kept;
        for (const TOruTableRecord& r : records)
            if (!DroppedFromSubsets(r.Tag) && !(byGlyphNumber && r.Tag == "cmap"))
                kept.push_back(&r);
        output = std::string(file.Window(0, 4).Bytes(4));
        const auto count = static_cast<uint16_t>(kept.size());
        uint16_t entrySelector = 0;
        while ((2u << entrySelector) <= count)
            ++entrySelector;
        const auto searchRange = static_cast<uint16_t>(16u << entrySelector);
        output.append(8, '\0');
        Put16(output, 4, count);
        Put16(output, 6, searchRange);
        Put16(output, 8, entrySelector);
        Put16(output, 10, static_cast<uint32_t>(count) * 16 - searchRange);
        output.append(static_cast<size_t>(count) * 16, '\0');
        size_t entry = 12;
        size_t headOffset = 0;
        // The tables lie on word boundaries padded with zeros, so the file's sum is the sum of
        // the header, the directory and the tables' own sums.
        uint32_t fileSum = 0;
        for (const TOruTableRecord* table : kept)
        {
            const TOruTableRecord& r = *table;
            output.append((4 - output.size() % 4) % 4, '\0');
            const size_t offset = output.size();
            if (&r == glyf && loca)
                output += newGlyf;
            else if (&r == loca && glyf)
                output += newLoca;
            else if (r.Tag == "post" && r.Length >= 32)
                output += PostWithoutNames(file.Window(r.Offset, 32));
            else
                output += file.Window(r.Offset, r.Length).Bytes(r.Length);
            const size_t length = output.size() - offset;
            if (r.Tag == "head" && length >= 12)
            {
                headOffset = offset;
                Put32(output, offset + 8, 0);
            }
            output.append((4 - output.size() % 4) % 4, '\0');
            output.replace(entry, 4, r.Tag);
            const uint32_t sum = Checksum(output, offset, length);
            fileSum += sum;
            Put32(output, entry + 4, sum);
            Put32(output, entry + 8, static_cast<uint32_t>(offset));
            Put32(output, entry + 12, static_cast<uint32_t>(length));
            entry += 16;
        }
        fileSum += Checksum(output, 0, 12 + static_cast<size_t>(count) * 16);
        if (headOffset != 0)
            Put32(output, headOffset + 8, 0xB1B0AFBAu - fileSum);
        return true;
    }
    catch (const TOruError&)
    {
        output.clear();
        return false;       // a damaged file is embedded whole
    }
}
