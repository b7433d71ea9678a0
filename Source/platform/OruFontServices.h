// Realises logical fonts: metrics, widths and font file bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

/// Outline metrics of a face realised at an em of 1000 units (values in em/1000).
struct TOruOutlineMetrics
{
    int32_t tmHeight = 0;             ///< tmAscent + tmDescent
    int32_t tmAscent = 0;             ///< from OS/2 usWinAscent
    int32_t tmDescent = 0;            ///< from OS/2 usWinDescent
    int32_t tmInternalLeading = 0;    ///< tmHeight minus the em
    int32_t tmExternalLeading = 0;    ///< what the hhea line gap adds beyond tmHeight
    int32_t tmAveCharWidth = 0;       ///< OS/2 xAvgCharWidth
    uint8_t tmFirstChar = 32;
    uint8_t tmLastChar = 255;
    uint8_t tmCharSet = 0;            ///< 2 for a font with a symbol character map
    int32_t otmItalicAngle = 0;       ///< tenths of a degree, counter-clockwise from vertical
    int32_t otmAscent = 0;            ///< OS/2 sTypoAscender
    int32_t otmDescent = 0;           ///< OS/2 sTypoDescender (negative below the baseline)
    int32_t otmLineGap = 0;           ///< OS/2 sTypoLineGap
    int32_t otmsCapEmHeight = 0;      ///< OS/2 sCapHeight, 0 without it
    int32_t otmsXHeight = 0;          ///< OS/2 sxHeight, 0 without it
    int32_t otmrcFontBoxLeft = 0;     ///< head xMin
    int32_t otmrcFontBoxTop = 0;      ///< head yMax
    int32_t otmrcFontBoxRight = 0;    ///< head xMax
    int32_t otmrcFontBoxBottom = 0;   ///< head yMin
    int32_t otmsUnderscorePosition = 0; ///< post underlinePosition (negative below the baseline)
    int32_t otmsUnderscoreSize = 0;   ///< post underlineThickness, 0 without it
    int32_t otmsStrikeoutPosition = 0; ///< OS/2 yStrikeoutPosition (above the baseline)
    int32_t otmsStrikeoutSize = 0;    ///< OS/2 yStrikeoutSize, 0 without it
};

/// One face realised for a document. Lives as long as its owner keeps it.
class TOruRealisedFont
{
public:
    virtual ~TOruRealisedFont() = default;

    /// The family the platform found (for messages and tests).
    virtual std::string FamilyName() const = 0;

    /// False when the face has no usable metrics.
    virtual bool GetOutlineMetrics(TOruOutlineMetrics& metrics) = 0;

    /// Advance widths in em/1000 of the codes first..last (last at most 255), each code read in
    /// the given Windows code page (through the symbol map for a symbol font). widths receives
    /// last - first + 1 values. False when the widths cannot be given.
    virtual bool GetCharWidths(uint32_t first, uint32_t last, uint32_t codePage, int32_t* widths) = 0;

    /// Size of the complete TrueType file; 0 when the face has no TrueType outlines. A member
    /// of a collection is handed over as a standalone file.
    virtual size_t FontDataSize() = 0;
    /// The complete TrueType file; empty when FontDataSize() is 0.
    virtual std::string FontData() = 0;
};

/// Finds and realises faces by name and style, at an em of 1000 units.
class TOruFontServices
{
public:
    virtual ~TOruFontServices() = default;

    /// The face with the given style, or null when no such face can be found.
    virtual std::unique_ptr<TOruRealisedFont> Realise(const std::string& face, bool bold, bool italic) = 0;

    /// The family of a face with TrueType outlines that has a glyph for the character, as font
    /// linking finds one; empty when no face has it.
    virtual std::string FaceWithCharacter(char32_t c, bool bold, bool italic) = 0;
};

/// The Linux implementation (fontconfig, FreeType and the font's own tables).
std::unique_ptr<TOruFontServices> OruCreateLinuxFontServices();
