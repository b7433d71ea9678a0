// A page's font as the content interpreter needs it: how its codes split, what text and
// what advance each code stands for, and which platform face draws it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/// The entries of a font dictionary (and its descriptor and descendant) that matter for
/// drawing and reading its text, as a resource reader finds them.
struct TQuovFontDescription
{
    std::string Subtype;                    ///< Type1, TrueType, Type0, Type3, MMType1
    std::string BaseFont;
    std::string BaseEncoding;               ///< a predefined encoding name, or empty
    std::vector<std::pair<int32_t, std::string>> Differences;   ///< code and glyph name
    int32_t FirstChar = 0;
    std::vector<double> Widths;             ///< simple fonts: glyph units from FirstChar on
    double MissingWidth = 0;
    double DefaultWidth = 1000;             ///< Type0: DW of the descendant
    struct TCidWidths
    {
        uint32_t First;
        uint32_t Last;
        double Width;
    };
    std::vector<TCidWidths> CidWidths;      ///< Type0: the descendant's W array, as ranges
    std::string ToUnicode;                  ///< the decoded /ToUnicode CMap, or empty
    int32_t Flags = 0;                      ///< descriptor flags: 1 fixed pitch, 2 serif, 4 symbolic, 64 italic
    double FontMatrixScale = 0.001;         ///< Type3: FontMatrix[0], the glyph unit in ems
};

/// The font that stands in for codes shown before any known font was selected: one
/// byte per code read as WinAnsiEncoding, advances from the face.
class TQuovFont
{
public:
    TQuovFont();
    explicit TQuovFont(const TQuovFontDescription& description);

    /// The next code of a shown string from `pos` on; pos moves past it.
    uint32_t NextCode(std::string_view bytes, size_t& pos) const;
    /// The advance of a code in ems; negative when the font does not say.
    double Advance(uint32_t code) const;
    /// Appends the text of a code (UTF-32); nothing for a code that stands for no text.
    void AppendText(uint32_t code, std::u32string& text) const;
    /// Whether the code is the single-byte space that word spacing widens.
    bool IsWordSpace(uint32_t code) const { return !FTwoByte && code == 32; }
    /// The character the face draws for a code.
    char32_t DrawnChar(uint32_t code) const;

    const std::string& FaceName() const { return FFace; }
    const std::string& FallbackFace() const { return FFallbackFace; }
    bool Bold() const { return FBold; }
    bool Italic() const { return FItalic; }

private:
    void ChooseFace(const std::string& baseFont, int32_t flags);

    bool FTwoByte = false;
    char32_t FEncoding[256] = {};
    std::unordered_map<uint32_t, std::u32string> FToUnicode;
    int32_t FFirstChar = 0;
    std::vector<double> FWidths;            // ems
    double FMissingWidth = -1;
    std::vector<TQuovFontDescription::TCidWidths> FCidWidths;   // ems, sorted by First
    std::string FFace = "Arial";
    std::string FFallbackFace = "Arial";
    bool FBold = false;
    bool FItalic = false;
};

/// The Unicode character a glyph name stands for (uniXXXX and uXXXX forms included);
/// 0 for a name it does not know.
char32_t QuovGlyphNameToUnicode(std::string_view name);

/// Reads the bfchar and bfrange mappings of a ToUnicode CMap. Malformed parts are skipped;
/// the number of mappings is bounded by the CMap's size.
std::unordered_map<uint32_t, std::u32string> QuovReadToUnicode(std::string_view cmap);
