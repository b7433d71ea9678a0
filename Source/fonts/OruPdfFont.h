// Font resources: a logical font (face, charset, style) becomes a /Fn font of the document.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/OruPdfObjects.h"

class TOruCodePages;
class TOruFontDescriptor;
class TOruPDFResource;
class TOruPDFStream;
class TOruRealisedFont;
struct TOruOutlineMetrics;
struct TOruPlatform;

// Windows character set to Windows code page.
int32_t CodePageOfCharset(int32_t charset);

// One encoding object per charset, shared by the fonts of that charset.
class TOruEncodingVector : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    std::string GetAsString() override { return FText; }

    int32_t FCharset = 0;
    std::string FText;

protected:
    const char* ClassName() const override { return "TOruEncodingVector"; }
};

// The name value holds the body of the font dictionary.
class TOruPDFFont : public TOruPDFName
{
public:
    TOruPDFFont(TOruPDFDevice* device, TOruCodePages& codePages);
    ~TOruPDFFont() override;

    std::string GetEntry() override;
    void WriteObject() override;
    // Written when the document names it, or when something already refers to its objects.
    bool Needed() const override;

    // Realises the face and fills widths and descriptor; raises when the face cannot be
    // realised or measured. The realised face is shared with earlier fonts of the same
    // face and style.
    void LoadMetrics(TOruPlatform& platform, std::string& face, std::string& pdfName);

    // Used characters for the subset of an embedded font.
    void MarkUsedA(std::string_view text);
    void MarkUsedW(std::u16string_view text);

    // Width questions of text output, at the given font size.
    long double TextWidthA(std::string_view text, long double fontSize);
    long double TextWidthW(std::u16string_view text, long double fontSize);
    bool GetCharWidthsA(std::string_view text, long double scale, int32_t* widths, long double fontSize);
    bool GetCharWidthsW(std::u16string_view text, long double scale, int32_t* widths, long double fontSize);
    int32_t GetFontAvgWidth() const;
    // Ascent and line height at a size; without a descriptor the size and four fifths of it.
    void GetFontExtents(long double fontSize, int32_t& ascent, int32_t& height) const;
    bool IsStandardFont() const { return FIsStandard != 0; }
    // The bytes that show a UTF-16 text in this font.
    std::string UnicodeToFontText(std::u16string_view text) const;
    // True when the font's 8-bit encoding holds every character of the text.
    bool CarriesText(std::u16string_view text) const;

    std::string FFaceName;
    std::string FReplacedFace;
    uint8_t FIsStandard = 0;
    uint8_t FStyle = 0;
    int32_t FCharset = 0;
    int32_t FCodePage = 1252;
    int32_t FFontNumber = 0;
    int32_t FFirstChar = 0;
    int32_t FLastChar = 0;
    std::unique_ptr<TOruPDFNumArray> FWidths;
    std::unique_ptr<TOruFontDescriptor> FDescriptor;
    std::unique_ptr<TOruPDFStream> FToUnicode;      // symbol faces: what their codes stand for
    TOruPDFResource* FResource = nullptr;
    TOruEncodingVector* FEncoding = nullptr;        // the /Encoding object, owned by the resource
    bool FUsed = false;                             // named by content, a form or a field

    // The realised face: owned by the first font of a face and style, borrowed by the others.
    std::string FRealisedKey;
    std::unique_ptr<TOruRealisedFont> FOwnedFace;
    TOruRealisedFont* FFace = nullptr;

protected:
    const char* ClassName() const override { return "TOruPDFFont"; }

private:
    bool Parsed() const;
    // The advance of each code, from the font file when it was read, else from the widths.
    void TabulateCodeAdvances();

    // The steps of LoadMetrics.
    TOruOutlineMetrics RealiseFace(TOruPlatform& platform, const std::string& face);
    TOruRealisedFont* SharedFace() const;
    std::vector<int32_t> ReadByteWidths(const TOruOutlineMetrics& m);
    void DescribeFromMetrics(const TOruOutlineMetrics& m, const std::string& pdfName);
    void ChooseEmbedding(const std::string& face, bool symbolic);
    void MapCodesToGlyphs(bool symbolic);
    void WidthsFromFontFile();

    TOruCodePages& FCodePages;
    std::array<int32_t, 256> FCodeAdvances{};   // in FAdvanceUnits to the em
    int32_t FAdvanceUnits = 1000;
    bool FHasCodeAdvances = false;
};

// Turns a logical font into the number n of its /Fn resource, loading it on first use, and
// makes it the resource's current font. Raises only when neither the face nor the Arial
// replacement can be realised.
int32_t FindOrAddFont(TOruPDFResource& resource, TOruPlatform& platform, std::string face, int32_t charset,
                      uint8_t style);
// The resource's current font, or null.
TOruPDFFont* CurrentFont(TOruPDFResource& resource);
// Appends to the font list; the new count is the font's number.
int32_t AddFont(TOruPDFResource& resource, std::unique_ptr<TOruPDFFont> font);
// The encoding object of a charset, made on first use; null for the symbol charset, whose fonts
// use /WinAnsiEncoding.
TOruEncodingVector* EncodingFor(TOruPDFResource& resource, int32_t charset);
// Marks font n of the resource (an 8-bit or a composite font) as named by the document.
void UseFont(TOruPDFResource& resource, int32_t number);

// Font substitution (action 4548 with data 101): "name=replacement" makes later text in the
// named face use the replacement. Returns the action's result: -1 with data 101 and a text.
int32_t FontSubstitutionAction(TOruPDFDevice& device, int32_t data, const char* text);
