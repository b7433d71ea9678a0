// Font files and font descriptors: one file stream per font name, shared by its charsets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fonts/OruTrueTypeReader.h"
#include "pdf/OruPdfObjects.h"
#include "pdf/OruPdfStream.h"

class TOruFontDescriptor;
class TOruRealisedFont;

// The predefined CJK font of a kind (1 Japanese, 2 Korean, 3 simplified, 4 traditional Chinese).
struct TOruCJKFont
{
    const char* BaseFont;
    const char* CMap;
    const char* Ordering;
    int32_t Supplement;
    int32_t Charset;
};
const TOruCJKFont& OruCJKFont(uint8_t kind);

// Builds a subset of a TrueType file holding only the outlines of the used glyphs (and the
// components of used composite glyphs). A font drawn by glyph number (a composite font's) also
// leaves out its character map, which readers do not consult. False when the file cannot be
// subset.
bool OruSubsetTrueType(const std::string& source, std::string& output, std::vector<uint8_t> used,
                       bool byGlyphNumber = false);

// The complete TrueType file of a face, written at the end of the document when a font
// that uses it is embedded.
class TOruPDFFontStream : public TOruPDFStream
{
public:
    explicit TOruPDFFontStream(TOruPDFDevice* device) : TOruPDFStream(device, 'F') {}

    // Records a used character for the subset (a no-op without a parsed file).
    void MarkCode(int32_t code, bool useByteMap);
    void WriteStream() override;

    std::string FKey;                           // upper-cased, trimmed font name; empty: never shared
    std::string FFontFile;
    std::unique_ptr<TOru_TTF_CMAP> FReader;     // over FFontFile, which outlives it
    bool FEmbed = false;
    bool FWholeFile = false;
    TOruFontDescriptor* FDescriptor = nullptr;  // the descriptor that created the stream

protected:
    const char* ClassName() const override { return "TOruPDFFontStream"; }
};

class TOruFontDescriptor : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    ~TOruFontDescriptor() override;

    std::string GetAsString() override;
    // The text after /BaseFont and /FontName: the subset tag in front of an embedded subset.
    std::string BaseFontName() const;
    // Turns the descriptor into the one of a predefined CJK font (kind 1 to 4).
    void SetupCID(uint8_t kind, const std::string& suffix, int32_t charset);
    // The texts of a CJK font's descendant and system information, when it is written.
    void DescribeCIDFont();
    // Finds the document's stream for this font name or creates it; an embedded font reads
    // the file from the realised face. False when an embedded font's file could not be read.
    bool AcquireFontStream(bool embedded, TOruRealisedFont& face);
    bool HasParsedFile() const { return FFontStream && FFontStream->FReader; }

    std::string FFontName;
    int32_t FAscent = 0;
    int32_t FHeight = 0;
    int32_t FTmAscent = 0;
    int32_t FCapHeight = 0;
    int32_t FDescent = 0;
    int32_t FFlags = 32;
    int32_t FBBox[4] = {};                      // left, top, right, bottom
    int32_t FItalicAngle = 0;                   // tenths of a degree, as the platform gives it
    int32_t FStemV = 0;
    int32_t FAvgWidth = 0;
    int32_t FLeading = 0;
    int32_t FMaxWidth = 0;
    int32_t FXHeight = 0;
    int32_t FUnderlinePosition = 0;             // em/1000, negative below the baseline
    int32_t FUnderlineSize = 0;
    int32_t FStrikeoutPosition = 0;             // em/1000 above the baseline
    int32_t FStrikeoutSize = 0;
    TOruPDFFontStream* FFontStream = nullptr;   // owned by the device's stream list
    bool FEmbedded = false;
    std::vector<int32_t> FCodeToGlyph;          // 258 entries with a parsed file
    bool FWholeFile = true;
    bool FReadByGlyph = false;                  // a composite font's: no reader draws it without its file
    uint8_t FCJKKind = 0;
    int32_t FCJKCharset = 0;
    std::unique_ptr<TOruPDFName> FDescendant;
    std::unique_ptr<TOruPDFName> FSystemInfo;

protected:
    const char* ClassName() const override { return "TOruFontDescriptor"; }
};
