// Document device: output, object numbering, pages and the document-level objects.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/OruPdfDC.h"
#include "pdf/OruPdfInfo.h"
#include "pdf/OruPdfOutput.h"
#include "platform/OruClock.h"

struct TOruImageRequest;
struct TOruDibHeader;
struct TOruDib24;
struct TOruRgb;
class TOruBitmapObject;
class TOruThumbnail;

class TOruCustomPDFType;
class TOruPDFStream;
class TOruPDFString;
class TOruPDFCatalog;
class TOruPDFResource;
class TOruPDFPage;
class TOruPDFDevice;
class TQuovEncryptInfo;
class TQuovDestList;
class TOruPDFFont;
class TOruCompositeFont;
class TOruMergeFile;

// Creates the catalog of a new document; the form extension installs its own.
using TOruCatalogClass = std::unique_ptr<TOruPDFCatalog> (*)(TOruPDFDevice& device);

// Writes one PDF document front to back: header and information at begin document,
// each page when it ends, resources, page tree, catalog, cross-reference table and
// trailer at end document. The objects of the document read its fields directly.
class TOruPDFDevice : public TOruGenericPSDevice
{
public:
    explicit TOruPDFDevice(TOruPlatform& platform);
    ~TOruPDFDevice() override;

    bool BeginPicture(int32_t width, int32_t height, int32_t xRes, int32_t yRes) override;
    // A bitmap of a metafile or of the host becomes an image XObject placed at its
    // destination (images/): the image number, or 0.
    int32_t DrawBitmap(const TOruBitmapDraw& bitmap) override;
    // Paints a rectangle of logical coordinates into the page thumbnail.
    void DrawThumbnailRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color) override;
    void EndPicture(bool pageStarted) override;
    bool CheckOutput() override;
    // Text state and font questions, answered by the current font resource (fonts layer).
    void SelectTextFont(TOruPDFDeviceWorkBuffer* buffer, float fontSize) override;
    int32_t GetFontAvgWidth() override;
    long double TextWidthA(const char* text, int32_t length, float size) override;
    bool IsStandardFont() override;
    long double TextWidthW(const char16_t* text, int32_t length, float size) override;
    void GetFontExtents(float size, int32_t& ascent, int32_t& height) override;
    bool GetCharWidthsA(const char* text, int32_t length, float size, int32_t* widths) override;
    bool GetCharWidthsW(const char16_t* text, int32_t length, float size, int32_t* widths) override;
    void UnicodeToFontText(const char16_t* text, int32_t length, std::string& bytes) override;
    void RegisterCharsA(const char* text, int32_t length) override;
    void RegisterCharsW(const char16_t* text, int32_t count) override;
    bool CompositeGlyphRuns(const char16_t* text, int32_t count, bool glyphNumbers,
                            std::vector<TOruGlyphRun>& runs) override;
    bool ShapedGlyphRuns(const char16_t* text, int32_t count, bool rightToLeft,
                         std::vector<TOruGlyphRun>& runs) override;
    void SelectCompositeTextState(float fontSize) override;
    void SelectCompositeFont(int32_t fontNumber, float size) override;
    bool GetDecorationMetrics(float size, float& underline, float& strikeout, float& thickness) override;
    // Tiling patterns of hatched and bitmap brushes, and the blend modes (images/).
    int32_t BrushPattern() override;
    // Shadings of gradient fills (images/).
    int32_t AddShading(const std::string& key, const std::string& dictionary, std::string meshData) override;
    int32_t StencilPattern(uint32_t color) override;
    std::string BlendOperator(TOruBlend blend) override;
    TOruPDFFont* TextFont();                    // the current font resource, or null
    // A pending rewrite of the text state (after text written outside the mirror) marks it dirty.
    void TakeInvalidTextState();

    virtual void CheckPageStarted();
    virtual void CloseOutput();
    virtual bool BeginDoc(int32_t width, int32_t height, int32_t resolution, int32_t reserved);
    virtual void EndDoc();
    virtual void EndPage();
    virtual void StartPage(int32_t width, int32_t height, int32_t xRes, int32_t yRes, int32_t rotation);
    virtual void BeforeInfo();
    virtual void WriteHeader();
    virtual void WriteDocumentObjects();
    virtual void WriteTrailer();
    virtual void FreeDocumentObjects();

    // Text and CR LF, or the text alone; "Device not open" without an open document.
    void WriteLine(std::string_view text);
    void WriteText(std::string_view text);
    int64_t OutputPosition() const { return FOutput ? FOutput->Position() : 0; }
    TOruPDFString& GetSharedString();

    // Copies the output into buffer (never more than limit bytes when limit is
    // positive); without a buffer only the size. Result: the larger of size and limit.
    int32_t CopyOutput(int32_t limit, void* buffer);
    void SaveOutput(const std::string& fileName);

    // The document's encryption: RC4 with the key of object number objectNumber.
    // Both leave the data unchanged while the document is not encrypted.
    std::string EncryptText(int32_t objectNumber, const std::string& text) const;
    void EncryptBuffer(int32_t objectNumber, char* data, size_t count) const;
    // Header step of encryption: creates and writes FEncrypt when the security flags
    // ask for it (computing the document key), otherwise frees a leftover one. A
    // dictionary prepared earlier in this document is written as it was prepared.
    void WriteEncryptDictionary();
    // Creates FEncrypt and computes its body and the document key without writing it:
    // a continued merge file is encrypted with the same key before the header.
    void PrepareEncryptDictionary();
    std::string EncryptDictionaryText();        // the prepared dictionary's body

    // The merge file (import/). OpenMergeFile reads it and, when it is continued, copies
    // it to the output; ImportMergePages makes its pages forms or hands them to the
    // host, after the header. Both raise TOruError when the merge has to be given up.
    void OpenMergeFile();
    void ImportMergePages();

    // Output and document state.
    std::unique_ptr<TOruOutputStream> FOutput;
    std::string FOutputName;                    // empty: memory output
    std::string FOpenedFileName;
    bool FDocOpen = false;
    bool FPageOpen = false;
    std::vector<std::string> FXRef;             // index = object number
    std::array<uint8_t, 16> FDocumentId{};
    // FDocumentTime lives in the base device: the metafile error report names it.
    TOruDeviceInfoBlock FInfoBlock;
    std::unique_ptr<TOruPDFInfo> FInfo;
    std::unique_ptr<TQuovEncryptInfo> FEncrypt;
    std::array<uint8_t, 16> FDocumentKey{};     // valid while FEncrypt exists
    int32_t FDocumentKeySize = 0;               // 5 or 16 bytes
    TOruCatalogClass FCatalogClass;
    std::unique_ptr<TOruPDFCatalog> FCatalog;
    std::unique_ptr<TOruPDFResource> FResources;
    // The resources' current font as last seen by TextFont, and that font as a font resource.
    const TOruCustomPDFType* FTextFontSeen = nullptr;
    TOruPDFFont* FTextFont = nullptr;
    std::unique_ptr<TOruPDFPage> FCurrentPage;
    TOruPDFStream* FContent = nullptr;          // owned by its page (or form)
    std::unique_ptr<TOruPDFString> FSharedString;
    int32_t FDefaultPageWidth = 0;              // points, from begin document
    int32_t FDefaultPageHeight = 0;
    int32_t FPageWidth = 0;                     // points, current (or last) page
    int32_t FPageHeight = 0;
    std::vector<std::unique_ptr<TOruCustomPDFType>> FLateObjects;
    std::vector<std::unique_ptr<TOruPDFStream>> FFontStreams;   // font files, written at end document
    std::unique_ptr<TQuovDestList> FDestinations;     // named destinations, made by the first name
    std::vector<std::unique_ptr<TOruPDFPage>> FPendingPages;
    std::vector<std::pair<std::string, int32_t>> FImageKeys;   // upper-cased key, image number
    std::vector<std::pair<std::string, int32_t>> FPatternKeys; // what a pattern paints and where, its number
    std::vector<std::pair<std::string, int32_t>> FShadingKeys; // an axial shading's dictionary, its number
    int32_t FMergePageCount = 0;
    std::unique_ptr<TOruMergeFile> FMerge;      // open during begin document only
    // Offset of the last cross-reference section of a continued merge file, 0 when the
    // document does not continue one; its trailer then names it as /Prev, and the table
    // lists only the objects this document writes.
    int64_t FContinuedSection = 0;
    int32_t FImportedPages = 0;
    bool FImportAbort = false;
    int32_t FFormFieldCount = 0;
    int32_t FOutlineSkip = 0;
    bool FForcePdf14 = false;
    bool FTextStateInvalid = false;             // the next font selection rewrites the text state

    int32_t FBookmarkCharset = 0;              // integer property 24; begin document clears it
    std::vector<std::string> FSubstituteNames;  // replacements of font substitution
    // Substituted font names, sorted without regard to case, with the index of
    // their replacement in FSubstituteNames.
    std::vector<std::pair<std::string, int32_t>> FSubstitutedNames;

    // Image and form XObjects (defined in images/).
    // A 1-bit DIB as it is, any other depth converted to 24 bits and cut to the source
    // rectangle of `crop` when given.
    std::unique_ptr<TOruPDFStream> ImageFromDIB(const TOruDibHeader& header, std::string_view bits,
                                                const std::vector<TOruRgb>& colors, uint32_t rop,
                                                const TOruBitmapDraw* crop, uint32_t& droppedRows);
    int32_t AddBitmapHandle(uint32_t handle);
    std::unique_ptr<TOruPDFStream> ImageFromBitmapHandle(const TOruBitmapObject& bitmap,
                                                         const std::vector<TOruRgb>* palette, bool thumbnail);
    int32_t AddImageData(uint32_t handle, const void* data, int32_t length, int32_t kind, int32_t width,
                         int32_t height);
    // The image's graphics state may carry a fill opacity below 255 (n / 255), which it is
    // painted with; `state` sets blend and fill inside the image's q/Q (empty: as it is).
    void PlaceImage(int32_t number, float x, float y, float w, float h, uint8_t opacity = 255,
                    const std::string& state = std::string());
    // Places an image on the parallelogram whose upper-left, upper-right and lower-left corners
    // are logical points; keptRows is the part of the bitmap's rows the image holds.
    void PlaceImageOnCorners(int32_t number, const TOruPoint corners[3], bool topDown, double keptRows);
    // " /Ca n gs " selecting a fill opacity of n / 255, listed in the resources; empty for 255.
    std::string OpacityOperator(uint8_t opacity);
    void SetThumbnailFromHandle(uint32_t handle);
    // The image action: makes or finds the image, places it, and gives its number for
    // the record; "Wrong Arguments for ORUPDF_EXBITMAP" when no source is named.
    int32_t ImageAction(const TOruImageRequest& request);
    void PrepareThumbnail(bool landscape);
    void BeginForm(const std::string& name, int32_t width, int32_t height, int32_t xRes, int32_t yRes, int32_t extra);
    void EndForm();
    TOruPDFStream& CreateForm(const std::string& name, int32_t width, const std::string& bbox,
                              const std::string& resources, int32_t resObject, int32_t yRes, int32_t xRes,
                              int32_t height);
    // Places the XObject of that name (letter case aside) so that its area fills the
    // rectangle x, y, w, h (points from the top-left corner of the page or form); w or h 0
    // keeps the form's own width or height. An unknown name places nothing.
    void DrawXObject(const std::string& name, int32_t x, int32_t y, int32_t w, int32_t h, int32_t extra);
    // Appends content operators as they are to the active page or form content.
    void AppendContent(std::string_view text);

    std::string FImageKey;                      // pending reuse key of the next bitmap drawn
    std::string FImageName;                     // pending name of the next image made or placed
    std::unique_ptr<TOruThumbnail> FThumbnailBitmap;
    TOruPDFStream* FOpenForm = nullptr;         // owned by the XObject list
    // Page size and resolutions in force before the open form took them over.
    int32_t FFormSavedWidth = 0, FFormSavedHeight = 0, FFormSavedXRes = 0, FFormSavedYRes = 0;
    int32_t FXObjectDepth = 0;
    bool FPageBlends = false;                   // the page's content uses a blend mode

private:
    // The composite font that draws a character the base font's face lacks, as font linking
    // finds it; own when no other face has it.
    TOruCompositeFont& LinkedFontFor(char16_t c, const TOruPDFFont& base, TOruCompositeFont& own);
    // Shapes the characters [start, start + length) of text in one face and adds them as a run.
    void AddShapedRun(std::u16string_view text, int32_t start, int32_t length, bool rightToLeft,
                      TOruCompositeFont& font, std::vector<TOruGlyphRun>& runs);
    TOruPDFStream& AddXObject(const std::string& key, std::unique_ptr<TOruPDFStream> stream);
    // The colours a DIB's indices stand for: its own table, the selected palette, or the defaults.
    std::vector<TOruRgb> BitmapColors(const TOruBitmapDraw& bitmap, const TOruDibHeader& header);
    // An image XObject of 24-bit pixels, written at once: its number.
    int32_t AddDib24Image(const TOruDib24& dib);
    std::string XObjectResourceName(int32_t number) const;
    // The image of a bitmap brush in the colours it has now, with its size and row order.
    // With a stencil the image is a mask of the brush's dark pixels.
    int32_t PatternImage(const TOruDvBrush& brush, const TOruDCState& dc, int32_t& width, int32_t& height,
                         bool& topDown, bool stencil);
    // The pattern of the selected brush; with a stencil colour, that colour where the brush is dark.
    int32_t TilingPattern(const uint32_t* stencil);
    // The stencil image of a bitmap drawn through it (see TOruBitmapDraw::StencilFill).
    std::unique_ptr<TOruPDFStream> StencilFromDIB(const TOruDibHeader& header, std::string_view bits,
                                                  const std::vector<TOruRgb>& colors, const TOruBitmapDraw& draw,
                                                  uint32_t& droppedRows);
    // An image mask of a bitmap's dark pixels (light ones with `light`), written at once: its number.
    int32_t AddStencilImage(const TOruDib24& dib, bool light);
    void EndContentOutput() noexcept;
    // Runs one step of reading the merge file; its failure gives message 6 and ends merging.
    template <typename F>
    void MergeStep(F step);
    void WriteXRefTable();
};
