// Metafile player and device-context emulation: the base of the device chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Quov200A.h"
#include "common/OruHostSettings.h"
#include "common/OruByteReader.h"
#include "platform/OruClock.h"
#include "emf/OruClipRegion.h"
#include "emf/OruDCStack.h"
#include "emf/OruGdiObjects.h"
#include "emf/OruWrittenState.h"

struct TOruPlatform;
class TOruEmfPlayback;

// No colour of a bitmap is keyed out.
constexpr uint32_t kNoTransparentColor = 0xFFFFFFFF;

// What keeps parts of a blitted bitmap off the page: a colour keyed out (TRANSPARENTBLT), and a
// monochrome mask (MASKBLT, PLGBLT) over the source area that lets the source through where
// it is white (black when inverted) and leaves the destination elsewhere.
struct TOruBitmapMasking
{
    uint32_t TransparentColor = kNoTransparentColor;   // a colour reference, red lowest
    TOruByteReader MaskBits;            // empty: no mask
    TOruByteReader MaskInfo;            // its BITMAPINFOHEADER and colour table
    int32_t MaskX = 0, MaskY = 0;       // the mask pixel at the source area's corner, y from the bottom row
    bool MaskInverted = false;

    bool Any() const { return TransparentColor != kNoTransparentColor || MaskBits.Size() > 0; }
};

// A device-independent bitmap handed to DrawBitmap: where it goes and its bytes, each bounded.
struct TOruBitmapDraw
{
    std::string StencilFill;            // not empty: the bitmap is a stencil painted with this fill
    bool StencilLight = false;          // the stencil paints where the bitmap is light, not dark
    bool UseColorTable = false;         // the bitmap's own colour table rather than the palette
    int32_t SrcX = 0, SrcY = 0, SrcWidth = 0, SrcHeight = 0;   // source y from the bottom row
    float X = 0, Y = 0, Width = 0, Height = 0;   // logical units of the drawing, y from the top
    bool Crop = false;
    TOruByteReader Bits;
    TOruByteReader Header;              // BITMAPINFOHEADER and what follows it
    TOruByteReader ColorTable;          // the bytes after the 40-byte header
    uint32_t Rop = 0;
    uint32_t Usage = 0;                 // kDibPalColors: the table holds 16-bit indices into the palette
    bool SourceAlpha = false;           // a 32-bit bitmap's fourth byte is its (premultiplied) alpha
    uint8_t ConstantAlpha = 255;        // opacity applied to every pixel
    TOruBitmapMasking Masking;
    // PLGBLT: the source area's upper-left, upper-right and lower-left corners go to these
    // logical points; X, Y, Width and Height are then not used.
    bool Parallelogram = false;
    TOruPoint Corners[3];
};

// A bitmap record that masks its source or places it on a parallelogram (TRANSPARENTBLT,
// MASKBLT, PLGBLT): the destination rectangle (or Corners), the source area with y from the
// bottom row, the bitmap and its masking.
struct TOruBlit
{
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    int32_t SrcX = 0, SrcY = 0, SrcWidth = 0, SrcHeight = 0;
    TOruByteReader Bits;
    TOruByteReader BitmapInfo;
    uint32_t Usage = 0;
    TOruBitmapMasking Masking;
    bool Parallelogram = false;
    TOruPoint Corners[3];
};

// Colour-table usage of a bitmap record.
// A vertex of EMR_GRADIENTFILL: a logical point and its colour (the high bytes of GDI's 16-bit channels).
struct TOruGradientVertex
{
    int32_t X = 0, Y = 0;
    uint8_t R = 0, G = 0, B = 0;
};

// How EMR_GRADIENTFILL joins its vertices: rectangles shaded from left to right or top to bottom
// (vertex pairs), or triangles shaded between their corners (vertex triples).
enum TOruGradientMode : uint32_t { gmRectH = 0, gmRectV = 1, gmTriangle = 2 };

// Colour-table usage of a bitmap record.
enum TOruDibUsage : uint32_t
{
    kDibRgbColors = 0,
    kDibPalColors = 1,
    kDibBlitUsage = 777,                // blit records: neither kind, the bitmap's own table as it is
};

// Bits of the drawing option word (integer property 26).
enum TOruDrawOption : uint16_t
{
    doNoPatCopy = 0x0001,               // PATCOPY pattern fills are not drawn
    doNoFills = 0x0002,                 // fills become strokes
    doSkipWhite = 0x0004,               // white fills and backgrounds are skipped
    doGlyphPlacement = 0x0008,          // text always places each glyph
    doNoTextClip = 0x0010,              // text clipping rectangles are ignored
    doMetafileClip = 0x0020,            // the metafile's clip records are applied
    doResetMatrix = 0x0040,             // matrix changes return to the page's base system
    doNoTextFit = 0x0080,               // text is never fitted by spacing
    doNoBitmapCrop = 0x0100,            // bitmaps are not cut to their source rectangle
    doPdf13 = 0x0200,                   // PDF 1.3 features: colour-key masks
    doCoarseCoords = 0x0400,            // coordinate divisor 4
    doFineCoords = 0x0800,              // coordinate divisor 1
    doNoFrameFit = 0x4000,              // the metafile frame is not fitted into the target
};

struct TOruEmfHeader;

// A region record's region and how it is painted: with a brush, as a frame of it, or inverted.
struct TOruRegionPaint
{
    std::vector<TOruRect> Rects;        // logical units, each excluding its right and bottom edges
    int32_t Brush = 0;                  // table handle of the brush; 0 paints with the selected one
    bool Frame = false;
    int32_t FrameWidth = 0, FrameHeight = 0;    // logical units
    bool Invert = false;
};

enum TOruPathKind : uint8_t { pkNone = 0, pkPolyPolyline = 1, pkMetafile = 3 };

// Plays metafile records against an emulated device context.
class TOruGenericDevice
{
public:
    virtual ~TOruGenericDevice();
    TOruGenericDevice(const TOruGenericDevice&) = delete;
    TOruGenericDevice& operator=(const TOruGenericDevice&) = delete;

    // Virtual operations, in the order of the device chain.
    virtual void Reset();
    virtual bool PlayMetafile(const uint8_t* data, size_t size, int32_t left, int32_t top, int32_t width,
                              int32_t height, bool headerOnly, int32_t xRes, int32_t yRes);
    // Hooks the document device overrides: a picture starts (and later ends) its own page.
    virtual bool BeginPicture(int32_t width, int32_t height, int32_t xRes, int32_t yRes);
    virtual void EndPicture(bool pageStarted);
    virtual void FlushPending();
    virtual int32_t DrawBitmap(const TOruBitmapDraw& bitmap);
    virtual void PolyBezier(const TOruPoint* points, int32_t count, bool continueFromCurrent) = 0;
    virtual void Polygon(const TOruPoint* points, int32_t count) = 0;
    virtual void Polyline(const TOruPoint* points, int32_t count, bool continueFromCurrent, bool beginFigure,
                          bool paint) = 0;
    virtual void SetPixel(int32_t x, int32_t y, uint32_t color) = 0;
    virtual void MoveTo(int32_t x, int32_t y, TOruPoint* oldPos) = 0;
    virtual int32_t SaveDC();
    virtual void RestoreDC(int32_t index);
    virtual void RestoreGraphicsState() = 0;
    virtual void SaveGraphicsState() = 0;
    virtual void BeginGraphics() = 0;
    virtual void AngleArc(int32_t x, int32_t y, uint32_t radius, float startAngle, float sweepAngle) = 0;
    virtual void Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom, bool fill) = 0;
    virtual void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void FillRectColor(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color) = 0;
    virtual void FillRectColorF(uint32_t color, double x, double y, double width, double height) = 0;
    virtual void RoundRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t cornerWidth,
                           int32_t cornerHeight) = 0;
    virtual void Arc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
                     int32_t xEnd, int32_t yEnd, bool arcTo) = 0;
    virtual void Chord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
                       int32_t xEnd, int32_t yEnd) = 0;
    virtual void Pie(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xStart, int32_t yStart,
                     int32_t xEnd, int32_t yEnd) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void PolyDraw(const TOruPoint* points, const uint8_t* types, int32_t count) = 0;
    virtual void BeginPath(int32_t kind);
    virtual bool EndPath();
    virtual void PaintPath(bool stroke, bool fill) = 0;
    virtual void CloseFigure();
    virtual void SelectClipPath(int32_t mode) = 0;
    virtual void SelectClipRects(int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 int32_t count, const TOruRect* rects) = 0;
    virtual void GdiComment(const TOruByteReader& data) = 0;
    virtual void PaintRegion(const TOruRegionPaint& paint);
    virtual void PatBlt(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) = 0;
    virtual void StretchDIBits(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
                               int32_t ySrc, int32_t cxSrc, int32_t cySrc, const TOruByteReader& bits,
                               const TOruByteReader& bitmapInfo, uint32_t usage, uint32_t rop) = 0;
    // A bitmap blended over what is there: constant opacity, and per-pixel alpha of 32-bit
    // bitmaps when sourceAlpha is set. Devices without transparency copy the bitmap.
    virtual void AlphaBlend(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc, int32_t ySrc,
                            int32_t cxSrc, int32_t cySrc, const TOruByteReader& bits,
                            const TOruByteReader& bitmapInfo, uint32_t usage, uint8_t constantAlpha, bool sourceAlpha);
    // A masked or parallelogram blit; devices without masks copy the source into the rectangle.
    virtual void MaskedBlit(const TOruBlit& blit);
    // Rectangles or triangles shaded between the colours of their vertices; indices name
    // vertices, two per rectangle or three per triangle, each within the list.
    virtual void GradientFill(const std::vector<TOruGradientVertex>& vertices, const std::vector<uint32_t>& indices,
                              TOruGradientMode mode);
    // A bitmap's source area one to one in device pixels, its top left corner rowsDown device
    // pixels below the logical point (x, y); source y from the bottom row.
    virtual void SetDIBitsToDevice(int32_t x, int32_t y, int32_t rowsDown, int32_t cx, int32_t cy, int32_t xSrc,
                                   int32_t ySrc, const TOruByteReader& bits, const TOruByteReader& bitmapInfo,
                                   uint32_t usage);
    // Exactly one of wideText and ansiText is given; count characters; dx null or count advances.
    virtual void ExtTextOut(int32_t x, int32_t y, uint32_t options, const TOruRect* rect,
                            const char16_t* wideText, const char* ansiText, int32_t count,
                            const int32_t* dx) = 0;
    // Moves the clip region by a logical offset (EMR_OFFSETCLIPRGN).
    virtual void OffsetClipRgn(int32_t x, int32_t y);
    // The mask sequence Office writes: a pattern inversion, masks ANDed onto the destination,
    // and the same inversion again paint the brush of the first inversion where the masks are
    // dark. Between the two calls the masks paint that brush; devices without one draw nothing.
    virtual void BeginMaskedBrush();
    virtual void EndMaskedBrush();

    // Plays the metafile behind a handle issued by the platform layer (action 4544).
    void PlayEnhMetafile(uint32_t handle, int32_t left, int32_t top, int32_t width, int32_t height,
                         int32_t xRes, int32_t yRes);
    // The target size (in FXRes, FYRes units) shrunk on one axis to the picture's aspect.
    void FitKeepingAspect(const std::string& emf, int32_t& width, int32_t& height) const;

    // Sends a numbered message to the host callback (kind 1).
    void HostMessage(int32_t number, const std::string& detail);

    // Page y of a logical y.
    int32_t PageY(int32_t y);
    double PageYF(double y);

    // Objects and device-context state, as the player and the direct-drawing interface change them.
    int32_t CreatePen(uint32_t style, int32_t width, uint32_t color);
    // EMR_EXTCREATEPEN: the whole style word (type, ends, joins) and the lengths of a user style.
    int32_t CreateExtPen(uint32_t style, int32_t width, uint32_t color, const std::vector<uint32_t>& styleEntries);
    void SetMiterLimit(float limit);
    int32_t CreateBrush(uint32_t style, uint32_t color, int32_t hatch);
    // A brush of a bitmap (bsPattern or bsDibPattern); the bytes are copied.
    int32_t CreatePatternBrush(uint8_t style, uint32_t usage, const TOruByteReader& bitmapInfo,
                               const TOruByteReader& bits);
    int32_t CreatePalette(const std::vector<uint32_t>& entries);
    int32_t CreateFont(const TOruLogFontHeader& header, const char16_t* faceName, size_t faceUnits);
    int32_t SelectObject(int32_t handle);
    int32_t SelectPalette(int32_t handle);
    void DeleteObject(int32_t handle);
    void SetWindowExt(int32_t cx, int32_t cy, TOruPoint* old = nullptr);
    void SetWindowOrg(int32_t x, int32_t y, TOruPoint* old = nullptr);
    void SetViewportOrg(int32_t x, int32_t y, TOruPoint* old = nullptr);
    void SetViewportExt(int32_t cx, int32_t cy, TOruPoint* old = nullptr);
    void ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
    void ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
    void SetBrushOrg(int32_t x, int32_t y, TOruPoint* old = nullptr);
    int32_t SetMapMode(int32_t mode);
    void SetBkMode(int32_t mode);
    // The graphics mode a text record was written in (1 GM_COMPATIBLE, 2 GM_ADVANCED).
    void SetTextGraphicsMode(uint32_t mode);
    void SetPolyFillMode(int32_t mode);
    int32_t SetROP2(int32_t rop);
    void SetArcDirection(int32_t direction);
    void SetTextAlign(int32_t value);
    uint32_t SetTextColor(uint32_t color);
    uint32_t SetBkColor(uint32_t color);
    void SetWorldTransform(const TOruXForm& xform);
    void ModifyWorldTransform(const TOruXForm& xform, int32_t mode);
    // Drawing coordinates in device units at xRes x yRes dots per inch, whatever the mapping
    // (direct drawing); (0, 0) returns to the state's own matrix.
    void SetFixedScale(int32_t xRes, int32_t yRes);
    // The clip of the current state: combined with a region or path by a GDI mode (1 and ..
    // 5 copy; others are refused), the clip region removed, or merged into the meta region.
    void CombineClip(const TOruClipPieceRef& piece, int32_t mode);
    void RemoveClipRegion();
    void SetMetaRgn();

    // The written-state mirror, one record per "q" level.
    TOruWrittenState& WrittenState();
    void PushWrittenState();
    bool PopWrittenState();
    void PushFreshWrittenState() { FWrittenStates.emplace_back(); }
    size_t WrittenStateDepth() const { return FWrittenStates.size(); }

    TOruDCState& DC() { return FDCStack.Current(); }
    TOruPlatform& Platform() { return FPlatform; }

    TOruCallback FCallback = nullptr;
    void* FCallbackData = nullptr;
    int32_t FXRes = 72;                 // dots per inch of incoming drawing coordinates
    int32_t FYRes = 72;
    bool FTextMatrixDirty = true;
    bool FPageMatrixDirty = true;
    TOruDCStack FDCStack;
    TOruGenericDeviceObjects FObjects;
    bool FMetafileError = false;        // a record overran its metafile since begin document
    TOruDateTime FDocumentTime;         // when the document began; named in the metafile error text
    std::string FDebugOutput;           // last text sent to the debugging output
    int32_t FPathDepth = 0;
    TOruHostSettings FSettings;         // written only by the property setters
    bool FPathPending = false;
    bool FStateWritten = false;
    bool FMaskBitmap = false;
    bool FOutputOpen = false;           // page or form content is being written

protected:
    explicit TOruGenericDevice(TOruPlatform& platform);

    // Text for the debugging output (the host's hook, when installed); the last one is kept.
    void DebugOutput(const std::string& text);

    TOruPlatform& FPlatform;            // owned by the engine handle; outlives the device

private:
    friend class TOruEmfPlayback;
    void MarkMatrix();
    // The metafile's units, fitting and base matrix; the picture's extent in its units.
    TOruPoint PlaceMetafile(const TOruEmfHeader& header, int32_t left, int32_t top, int32_t width, int32_t height,
                            int32_t xRes, int32_t yRes);

    std::vector<TOruWrittenState> FWrittenStates;
};
