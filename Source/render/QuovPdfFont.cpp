// Fonts of page content: code splitting, predefined encodings, ToUnicode maps, widths and faces.
#include "render/QuovPdfFont.h"

#include <algorithm>

#include "render/QuovContentLexer.h"

namespace
{
// WinAnsiEncoding differs from Latin-1 only between 0x80 and 0x9F.
const char16_t kWinAnsiHigh[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Indexed by code minus 0x80, with no gaps: 0x80 gives U+00C4 and 0xDB the euro sign U+20AC.
const char16_t kMacRomanHigh[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x2020, 0xB0, 0xA2, 0xA3, 0xA7, 0x2022, 0xB6, 0xDF, 0xAE, 0xA9, 0x2122, 0xB4, 0xA8, 0x2260, 0xC6, 0xD8,
    0x221E, 0xB1, 0x2264, 0x2265, 0xA5, 0xB5, 0x2202, 0x2211, 0x220F, 0x3C0, 0x222B, 0xAA, 0xBA, 0x3A9, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x221A, 0x192, 0x2248, 0x2206, 0xAB, 0xBB, 0x2026, 0xA0, 0xC0, 0xC3, 0xD5, 0x152, 0x153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7, 0x25CA, 0xFF, 0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0xB7, 0x201A, 0x201E, 0x2030, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF8FF, 0xD2, 0xDA, 0xDB, 0xD9, 0x131, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0x2DA, 0xB8, 0x2DD, 0x2DB, 0x2C7};

// StandardEncoding's upper half; the codes not listed are unused.
const struct
{
    uint8_t Code;
    char16_t Char;
} kStandardHigh[] = {
    {0xA1, 0xA1}, {0xA2, 0xA2}, {0xA3, 0xA3}, {0xA4, 0x2044}, {0xA5, 0xA5}, {0xA6, 0x192}, {0xA7, 0xA7},
    {0xA8, 0xA4}, {0xA9, 0x27}, {0xAA, 0x201C}, {0xAB, 0xAB}, {0xAC, 0x2039}, {0xAD, 0x203A}, {0xAE, 0xFB01},
    {0xAF, 0xFB02}, {0xB1, 0x2013}, {0xB2, 0x2020}, {0xB3, 0x2021}, {0xB4, 0xB7}, {0xB6, 0xB6}, {0xB7, 0x2022},
    {0xB8, 0x201A}, {0xB9, 0x201E}, {0xBA, 0x201D}, {0xBB, 0xBB}, {0xBC, 0x2026}, {0xBD, 0x2030}, {0xBF, 0xBF},
    {0xC1, 0x60}, {0xC2, 0xB4}, {0xC3, 0x2C6}, {0xC4, 0x2DC}, {0xC5, 0xAF}, {0xC6, 0x2D8}, {0xC7, 0x2D9},
    {0xC8, 0xA8}, {0xCA, 0x2DA}, {0xCB, 0xB8}, {0xCD, 0x2DD}, {0xCE, 0x2DB}, {0xCF, 0x2C7}, {0xD0, 0x2014},
    {0xE1, 0xC6}, {0xE3, 0xAA}, {0xE8, 0x141}, {0xE9, 0xD8}, {0xEA, 0x152}, {0xEB, 0xBA}, {0xF1, 0xE6},
    {0xF5, 0x131}, {0xF8, 0x142}, {0xF9, 0xF8}, {0xFA, 0x153}, {0xFB, 0xDF}};

// The first three are encodings of the PDF format. beIdentity stands for a font's own codes, each
// taken as the character of the same number.
enum TBaseEncoding : uint8_t { beWinAnsi, beStandard, beMacRoman, beIdentity };

// Fills all 256 entries; 0 marks a code without a character, which AppendText leaves out. The
// array reference makes the compiler refuse a table of another size.
void FillBaseEncoding(TBaseEncoding base, char32_t (&table)[256])
{
    // Printable ASCII is common ground for the named encodings. Code 7 becomes 7 under beIdentity
    // and 0 under the others.
    for (uint32_t c = 0; c < 256; ++c)
        table[c] = base == beIdentity || (c >= 32 && c < 127) ? c : 0;
    switch (base)
    {
    case beWinAnsi:
        for (uint32_t c = 0; c < 32; ++c)
            table[0x80 + c] = kWinAnsiHigh[c];
        for (uint32_t c = 0xA0; c < 256; ++c)
            table[c] = c;
        break;
    case beStandard:
        // In this encoding the ASCII quote positions hold curly quotes; the straight quote and the
        // grave accent come from 0xA9 and 0xC1 in the table.
        table[0x27] = 0x2019;
        table[0x60] = 0x2018;
        for (const auto& entry : kStandardHigh)
            table[entry.Code] = entry.Char;
        break;
    case beMacRoman:
        for (uint32_t c = 0; c < 128; ++c)
            table[0x80 + c] = kMacRomanHigh[c];
        break;
    case beIdentity:
        break;
    }
}

// A known encoding name wins over the symbolic flag. An unknown name is treated like a missing one
// and goes on to the flag and subtype rules.
TBaseEncoding BaseEncodingOf(const TQuovFontDescription& d)
{
    if (d.BaseEncoding == "WinAnsiEncoding")
        return beWinAnsi;
    if (d.BaseEncoding == "MacRomanEncoding")
        return beMacRoman;
    if (d.BaseEncoding == "StandardEncoding")
        return beStandard;
    // A symbolic font without an encoding uses its own codes; for the text, the code is
    // the best guess there is. Other Type 1 fonts default to the standard encoding.
    if ((d.Flags & 4) != 0 && d.Differences.empty())
        return beIdentity;
    return d.Subtype == "Type1" || d.Subtype == "MMType1" ? beStandard : beWinAnsi;
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// "ABCDEF+Name": a subset prefix of six capitals.
std::string_view WithoutSubsetPrefix(std::string_view name)
{
    // More than seven characters means that something follows the plus sign and that the first
    // seven can be read; "ABCDEF+" alone stays whole. The result is a view into the caller's
    // string.
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        return name.substr(7);
    return name;
}

// A UTF-16BE string from a CMap destination, as UTF-32.
std::u32string Utf16BeToUtf32(std::string_view bytes)
{
    std::u32string text;
    // Takes two bytes at a time; an odd byte at the end is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        char32_t unit = (static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size())
        {
            const char32_t low = (static_cast<uint8_t>(bytes[i + 2]) << 8) | static_cast<uint8_t>(bytes[i + 3]);
            if (low >= 0xDC00 && low < 0xE000)
            {
                // A surrogate pair becomes one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200
                // = U+1F600. The extra step of i keeps the low half from being read again.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        text.push_back(unit);
    }
    return text;
}

// Big-endian, from at most the first four bytes: 01 41 gives 0x0141, and an empty string gives 0.
// The length is not kept, so 41 and 00 41 are the same code.
uint32_t CodeOf(std::string_view bytes)
{
    uint32_t code = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        code = (code << 8) | static_cast<uint8_t>(bytes[i]);
    return code;
}

// More mappings than any font has codes for; a range beyond it is damage.
constexpr size_t kMaxToUnicodeEntries = size_t(1) << 17;

// Walks the CMap once, with FToken shared by all methods: a helper stops at the first token it
// cannot use, and Read carries on with the one after it. Reading consumes the lexer and moves the
// map out, so an instance serves for one Read.
class TToUnicodeReader
{
public:
    explicit TToUnicodeReader(std::string_view cmap) : FLexer(cmap) {}

    std::unordered_map<uint32_t, std::u32string> Read()
    {
        for (FLexer.Next(FToken); FToken.Kind != tkEnd; FLexer.Next(FToken))
        {
            // Operands outside the two mapping blocks are passed over, code space ranges included;
            // how a string splits into codes is decided by the font's subtype instead.
            if (FToken.Kind != tkKeyword)
                continue;
            if (FToken.Text == "beginbfchar")
                ReadChars();
            else if (FToken.Text == "beginbfrange")
                ReadRanges();
        }
        return std::move(FMap);
    }

private:
    bool NextString(std::string& bytes)
    {
        FLexer.Next(FToken);
        if (FToken.Kind != tkString)
            return false;
        // Copied out because the next token overwrites FToken, while a pair needs both of its
        // strings at once.
        bytes = FToken.Bytes;
        return true;
    }

    void Add(uint32_t code, std::u32string text)
    {
        // A later mapping of a code replaces an earlier one until the map is full; from then on
        // nothing changes.
        if (FMap.size() < kMaxToUnicodeEntries)
            FMap[code] = std::move(text);
    }

    void ReadChars()
    {
        std::string source, target;
        // A source without a target ends the block and adds nothing. The closing keyword is no
        // string, so it ends the loop as well.
        while (NextString(source) && NextString(target))
            Add(CodeOf(source), Utf16BeToUtf32(target));
    }

    void ReadRanges()
    {
        std::string low, high, target;
        while (NextString(low) && NextString(high))
        {
            const uint32_t first = CodeOf(low);
            const uint32_t last = CodeOf(high);
            // The order is tested first, so that the unsigned difference cannot wrap. A bad range
            // ends this block, while mappings already added stay.
            if (last < first || last - first >= kMaxToUnicodeEntries)
                return;
            FLexer.Next(FToken);
            // One string covers the whole range: 0x10 to 0x12 with U+0041 gives A, B and C. An
            // array instead names a destination for each code.
            if (FToken.Kind == tkString)
                AddIncrementing(first, last, Utf16BeToUtf32(FToken.Bytes));
            else if (FToken.Kind == tkArrayStart)
                AddListed(first, last);
            else
                return;
        }
    }

    // The last character of the destination counts up with the code.
    void AddIncrementing(uint32_t first, uint32_t last, std::u32string text)
    {
        // An empty string has no last character to count up.
        if (text.empty())
            return;
        for (uint32_t code = first; code <= last && FMap.size() < kMaxToUnicodeEntries; ++code)
        {
            // Add takes its own copy, so counting up below leaves the stored text alone.
            Add(code, text);
            ++text.back();
            // Needed when last is 0xFFFFFFFF: code would wrap to 0 and the loop condition would
            // hold again.
            if (code == last)
                break;
        }
    }

    void AddListed(uint32_t first, uint32_t last)
    {
        uint32_t code = first;
        // Reads on past the last code to the end of the strings, so that the caller continues
        // after the array. An array that is too short leaves the remaining codes unmapped.
        for (FLexer.Next(FToken); FToken.Kind == tkString; FLexer.Next(FToken))
        {
            if (code <= last)
                Add(code, Utf16BeToUtf32(FToken.Bytes));
            ++code;
        }
    }

    TQuovContentLexer FLexer;
    TQuovToken FToken;
    std::unordered_map<uint32_t, std::u32string> FMap;
};
}

std::unordered_map<uint32_t, std::u32string> QuovReadToUnicode(std::string_view cmap)
{
    return TToUnicodeReader(cmap).Read();
}

// Widths stay empty and the missing width stays -1, so Advance is negative for every code and the
// caller has to measure the face.
TQuovFont::TQuovFont()
{
    FillBaseEncoding(beWinAnsi, FEncoding);
}

TQuovFont::TQuovFont(const TQuovFontDescription& d)
{
    FTwoByte = d.Subtype == "Type0";
    FillBaseEncoding(BaseEncodingOf(d), FEncoding);
    // Differences go on top of the base table, so they must follow it. A glyph name that is not
    // known puts 0 there and removes the base character of that code.
    for (const auto& [code, name] : d.Differences)
        if (code >= 0 && code < 256)
            FEncoding[code] = QuovGlyphNameToUnicode(name);
    if (!d.ToUnicode.empty())
        FToUnicode = QuovReadToUnicode(d.ToUnicode);
    // Widths are stored in ems from here on: 500 glyph units become 0.5.
    const double unit = d.Subtype == "Type3" ? d.FontMatrixScale : 0.001;
    FFirstChar = d.FirstChar;
    FWidths.reserve(d.Widths.size());
    for (const double w : d.Widths)
        FWidths.push_back(w * unit);
    // Type0 falls back on DW, so 1000 gives 1 em. A simple font uses MissingWidth only if it has a
    // Widths array; without one it keeps -1, meaning that the font does not say.
    if (FTwoByte)
    {
        FMissingWidth = d.DefaultWidth * unit;
        FCidWidths = d.CidWidths;
        for (auto& range : FCidWidths)
            range.Width *= unit;
        // Advance does a binary search by First, and the W array need not be in order.
        std::sort(FCidWidths.begin(), FCidWidths.end(),
                  [](const auto& a, const auto& b) { return a.First < b.First; });
    }
    else if (!FWidths.empty())
        FMissingWidth = d.MissingWidth * unit;
    ChooseFace(d.BaseFont, d.Flags);
}

// The platform face that draws a font: the core families by their usual names, any other
// family by its own name with the descriptor's style as the fallback.
void TQuovFont::ChooseFace(const std::string& baseFont, int32_t flags)
{
    const std::string_view name = WithoutSubsetPrefix(baseFont);
    // Style words are looked for in the full name, before the family is cut off at the comma or
    // hyphen that usually precedes them. The weight comes from the name alone, italics also from
    // the flags.
    FBold = Contains(name, "Bold") || Contains(name, "Black") || Contains(name, "Heavy") || Contains(name, "Semibold");
    FItalic = Contains(name, "Italic") || Contains(name, "Oblique") || (flags & 64) != 0;
    // Fixed pitch is tested before serif, so a font with both flags falls back on Courier New.
    FFallbackFace = (flags & 1) != 0 ? "Courier New" : (flags & 2) != 0 ? "Times New Roman" : "Arial";
    std::string family(name.substr(0, name.find_first_of(",-")));
    // Longest first, and only one is removed: "TimesNewRomanPSMT" would otherwise lose just "MT"
    // and keep "PS". A name that consists of the suffix alone is left as it is.
    for (const char* suffix : {"PSMT", "MT", "PS"})
    {
        const std::string_view s(suffix);
        if (family.size() > s.size() && family.compare(family.size() - s.size(), s.size(), s) == 0)
        {
            family.resize(family.size() - s.size());
            break;
        }
    }
    // The order decides for mixed names: "DejaVuSansMono" is taken as Courier New by its "Mono",
    // and a name with both "Sans" and "Serif" does not count as Times.
    if (Contains(family, "Courier") || Contains(family, "Mono"))
        FFace = "Courier New";
    else if (Contains(family, "Times") || (Contains(family, "Serif") && !Contains(family, "Sans")))
        FFace = "Times New Roman";
    else if (Contains(family, "Helvetica") || Contains(family, "Arial") || family.empty())
        FFace = "Arial";
    else
        FFace = family;
}

// Needs pos below the size of bytes. It moves on by at least one byte, so a loop over a string
// ends; an odd last byte of a two-byte font comes back as a code of its own.
uint32_t TQuovFont::NextCode(std::string_view bytes, size_t& pos) const
{
    if (FTwoByte && pos + 1 < bytes.size())
    {
        const uint32_t code = (static_cast<uint8_t>(bytes[pos]) << 8) | static_cast<uint8_t>(bytes[pos + 1]);
        pos += 2;
        return code;
    }
    return static_cast<uint8_t>(bytes[pos++]);
}

double TQuovFont::Advance(uint32_t code) const
{
    if (FTwoByte)
    {
        // Finds the first range that starts after the code, so the one before it is the candidate.
        // With 2-2 and 10-20, code 15 lands in 10-20, while code 5 is past the end of 2-2 and gets
        // the missing width.
        const auto it = std::upper_bound(FCidWidths.begin(), FCidWidths.end(), code,
                                         [](uint32_t c, const auto& range) { return c < range.First; });
        if (it != FCidWidths.begin() && code <= std::prev(it)->Last)
            return std::prev(it)->Width;
        return FMissingWidth;
    }
    // Signed 64-bit, because the code may lie below FirstChar: with 32, code 65 gives index 33 and
    // code 10 gives -22, which falls to the missing width.
    const int64_t index = static_cast<int64_t>(code) - FFirstChar;
    if (index >= 0 && index < static_cast<int64_t>(FWidths.size()))
        return FWidths[static_cast<size_t>(index)];
    return FMissingWidth;
}

void TQuovFont::AppendText(uint32_t code, std::u32string& text) const
{
    // An entry in the ToUnicode map is final here, even an empty one, which adds no text. A code
    // without an entry goes on to the encoding in a simple font and adds nothing in a two-byte
    // font.
    if (!FToUnicode.empty())
    {
        const auto it = FToUnicode.find(code);
        if (it != FToUnicode.end())
        {
            text += it->second;
            return;
        }
    }
    if (!FTwoByte && FEncoding[code & 0xFF] != 0)
        text.push_back(FEncoding[code & 0xFF]);
}

// Unlike AppendText, this passes over an empty mapping and tries the encoding, since a glyph may
// be drawn without standing for text. Of a longer mapping only the first character counts, and 0
// means that no character is known.
char32_t TQuovFont::DrawnChar(uint32_t code) const
{
    if (!FToUnicode.empty())
    {
        const auto it = FToUnicode.find(code);
        if (it != FToUnicode.end() && !it->second.empty())
            return it->second.front();
    }
    return FTwoByte ? 0 : FEncoding[code & 0xFF];
}
