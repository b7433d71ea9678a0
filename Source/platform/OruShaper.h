// Shapes text into the glyphs of a face by the face's own rules (joining, ligatures, clusters, marks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// One glyph of shaped text. Positions are in thousandths of the em.
struct TOruShapedGlyph
{
    uint16_t Glyph = 0;
    int32_t Cluster = 0;    ///< first UTF-16 unit of the characters the glyph belongs to
    int32_t Advance = 0;    ///< how far the pen moves after the glyph
    int32_t XOffset = 0;    ///< where the glyph is drawn relative to the pen
    int32_t YOffset = 0;    ///< upwards
};

/// A face ready for shaping, built from a TrueType file.
class TOruShapingFace
{
public:
    virtual ~TOruShapingFace() = default;

    /// Shapes the units [start, start + length) of text, reading the units around them as
    /// context (so a letter joins across the edge), in the given direction. The glyphs come in
    /// display order from left to right; clusters index text.
    virtual std::vector<TOruShapedGlyph> Shape(std::u16string_view text, size_t start, size_t length,
                                               bool rightToLeft) const = 0;
};

/// Complex-script shaping, as the Windows language pack does it for text output.
class TOruShaper
{
public:
    virtual ~TOruShaper() = default;

    /// A shaping face over a copy of a TrueType file; null when the file cannot be read.
    virtual std::unique_ptr<TOruShapingFace> Face(const std::string& fontFile) = 0;
    /// True for a character that belongs to the cluster of the character before it (a
    /// combining mark, or a joiner), so it stays in the face of that character.
    virtual bool ExtendsCluster(char32_t c) = 0;
};

/// True when text holds a character of a script whose glyphs depend on their neighbours
/// (Arabic and Syriac joining, Indic and South-East Asian clusters, combining marks): such text
/// is shaped. Text without one is drawn character by character.
bool OruNeedsShaping(std::u16string_view text);

/// True when text holds a right-to-left letter (Hebrew, Arabic, Syriac, Thaana, N'Ko).
bool OruHasRightToLeft(std::u16string_view text);

/// The Linux implementation.
std::unique_ptr<TOruShaper> OruCreateLinuxShaper();
