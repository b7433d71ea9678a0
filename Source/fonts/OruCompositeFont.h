// Composite fonts: a face shown by 16-bit glyph numbers (Type0, Identity-H, CIDFontType2 with the
// identity CID to glyph map), embedded as a subset, with a /ToUnicode map so the text copies.
// Glyph-index text and Unicode text that no 8-bit encoding carries are drawn through them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf/OruPdfObjects.h"

class TOruFontDescriptor;
class TOruPDFFont;
class TOruPDFFontStream;
class TOruPDFResource;
class TOruPDFStream;
class TOru_TTF_CMAP;
class TOruShaper;
class TOruShapingFace;

class TOruCompositeFont : public TOruCustomPDFType
{
public:
    // Built over the TrueType file of an 8-bit font's face; the file is read again for the
    // composite font's own subset.
    TOruCompositeFont(TOruPDFDevice* device, const TOruPDFFont& base, std::string file);
    ~TOruCompositeFont() override;

    std::string GetEntry() override;
    void WriteObject() override;
    bool Needed() const override { return FUsed || FNumbered; }

    bool Usable() const;
    // Glyph of a character of the face; 0 when the face lacks it.
    uint16_t GlyphOf(char32_t c) const;
    // Glyph of a code of a symbol face: through its symbol map, else its byte map.
    uint16_t GlyphOfCode(uint8_t code) const;
    // Advance of a glyph in thousandths of the em.
    int32_t AdvanceOf(uint16_t glyph) const;
    bool HasGlyph(uint16_t glyph) const;
    // Records a shown glyph for the subset and for /ToUnicode (the characters it stands for,
    // or the face's own character for it when none are known).
    void MarkGlyph(uint16_t glyph, const std::u16string& chars);
    // Records a glyph of shaped text that stands for chars (for nothing: a later glyph of its
    // cluster). False when the glyph already stands for other characters, so that its text
    // has to be given another way.
    bool MapShapedGlyph(uint16_t glyph, const std::u16string& chars);
    // The face for shaping, made on first use; null when the shaper cannot read the file.
    const TOruShapingFace* ShapingFace(TOruShaper& shaper);

    std::string FKey;                       // face and style, without case
    int32_t FFontNumber = 0;
    bool FUsed = false;                     // a glyph run named it

protected:
    const char* ClassName() const override { return "TOruCompositeFont"; }

private:
    std::string WidthsArray() const;
    std::string ToUnicodeMap() const;
    // The character the face maps to a glyph, from its character map reversed.
    std::u16string CharacterOfGlyph(uint16_t glyph);
    void UseGlyph(uint16_t glyph);

    std::unique_ptr<TOruFontDescriptor> FDescriptor;
    TOruPDFFontStream* FStream = nullptr;   // owned by the device's font stream list
    std::unique_ptr<TOruPDFName> FDescendant;
    std::unique_ptr<TOruPDFStream> FToUnicode;
    std::map<uint16_t, std::u16string> FShown;
    std::set<uint16_t> FSilent;             // shaped glyphs that stand for no characters
    std::unique_ptr<TOruShapingFace> FShaping;
    bool FShapingTried = false;
    std::map<uint16_t, char32_t> FReverseMap;
    bool FReverseBuilt = false;
};

// The composite font of the current 8-bit font's face and style, created on first use; null when
// the face has no TrueType file. The resource's current font stays as it is.
TOruCompositeFont* CompositeFontFor(TOruPDFResource& resource, const TOruPDFFont& base);
