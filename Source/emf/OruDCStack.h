// Emulated device-context state, its save/restore stack and the logical-to-page matrix.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "emf/OruGdiObjects.h"

class TOruGenericDevice;
struct TOruClip;

struct TOruPoint
{
    int32_t x = 0;
    int32_t y = 0;
};

struct TOruRect
{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f.
struct TOruMatrix
{
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    bool operator==(const TOruMatrix& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && e == o.e && f == o.f;
    }
    bool operator!=(const TOruMatrix& o) const { return !(*this == o); }
};

// World transform in XFORM order.
struct TOruXForm
{
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};

enum : uint8_t
{
    taBaseline = 0x01,
    taBottom = 0x02,
    taCenter = 0x04,
    taRight = 0x10,
    taUpdateCP = 0x20,
};

// Options of a text output record.
enum : uint32_t
{
    etoOpaque = 0x0002,
    etoClipped = 0x0004,
    etoGlyphIndex = 0x0010,             // the text holds glyph numbers of the font
    etoRtlReading = 0x0080,             // the paragraph reads from right to left
    etoPdy = 0x2000,                    // the advances come in x, y pairs
    // Not a record's option: the metafile player sets it when the DC's background mode is
    // OPAQUE, which paints the cell of the text as GDI does, with or without ETO_OPAQUE.
    etoCellBackground = 0x40000000,
};

// Pen and brush styles as the state keeps them (the low byte of the record's style).
enum : uint8_t
{
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psNull = 5,
    psUserStyle = 7,
    psAlternate = 8,
    bsSolid = 0,
    bsNull = 1,
    bsHatched = 2,
    bsPattern = 3,                      // a monochrome bitmap in the text and background colours
    bsDibPattern = 6,                   // a device-independent bitmap with its own colours
};

// One complete device-context state; saved by copying.
struct TOruDCState
{
    TOruXForm FXForm;
    int32_t FMapMode = 1;
    TOruPoint FViewportOrg;
    TOruPoint FViewportExt;
    TOruPoint FWindowOrg;
    TOruPoint FWindowExt;
    uint8_t FViewportExtSet = 0;
    TOruPoint FBrushOrg;
    int32_t FFont = 0, FPen = 0, FBrush = 0, FPalette = 0;
    uint8_t FTextAlignFlags = 0;
    uint32_t FTextColor = 0;
    uint8_t FOutlineText = 0, FOutlineTextSet = 0;
    uint32_t FBkColor = 0xFFFFFF;
    uint8_t FBkOpaque = 0;
    float FCharSpacing = 0, FWordSpacing = 0, FHorzScale = 0;
    TOruLogFontHeader FLogFont = DefaultLogFont();
    char FFaceName[32] = "Arial";
    char FFullFaceName[128] = {};       // zero-terminated, at most 127 characters
    uint8_t FSubscript = 0, FSuperscript = 0;
    int32_t FPenWidth = 0;
    uint8_t FPenStyle = 0;
    uint32_t FPenColor = 0;
    int32_t FPenCap = 0;
    int32_t FPenJoin = 1;
    bool FPenGeometric = false;
    float FMiterLimit = 10;
    uint8_t FBrushStyle = 0;
    uint32_t FBrushColor = 0;
    int32_t FBrushHatch = 0;
    uint8_t FWindingFill = 0;
    int32_t FRop2 = 0;
    uint8_t FArcClockwise = 0;
    uint8_t FMatrixDirty = 1;
    uint8_t FRotationDirty = 0;
    uint8_t FXFormSet = 0;
    uint8_t FYAxisUp = 0;
    // The text records' GM_COMPATIBLE: the transform moves the text but does not turn, shear
    // or mirror its glyphs. Off for a host's drawing calls, whose glyphs follow it.
    uint8_t FTextUpright = 0;
    std::shared_ptr<const TOruClip> FClip;   // meta and clip region; none clips nothing

    static TOruLogFontHeader DefaultLogFont()
    {
        TOruLogFontHeader h;
        h.Height = 10;
        return h;
    }
};

// What the matrix computation gives the content writer besides the matrix.
struct TOruPageMapping
{
    int32_t CoordPrecision = 1;         // the content buffer's coordinate divisor
    int32_t YReference = 0;             // page y of logical y 0 when the y axis points up
    int32_t PageHeightPts = 0;          // the page height the matrix took off, else 0
    bool TextRotated = false;           // text needs a rotating text matrix
    bool TextUpright = false;           // the text rotation undoes the world transform's turn
};

// The save/restore stack of device-context states with the cached page matrix.
class TOruDCStack
{
public:
    explicit TOruDCStack(TOruGenericDevice& device) : FDevice(device) {}

    TOruDCState& Current();
    int32_t Push();
    void Pop(int32_t count);
    void Reset();
    void SetResolution(int32_t xRes, int32_t yRes);
    const TOruMatrix& GetMatrix();
    const TOruMatrix& GetTextRotation();
    void DeviceToLogical(int32_t& x, int32_t& y);
    void MarkDirty();
    bool Empty() const { return FEntries.empty(); }

    int32_t FLevel = 0;
    TOruMatrix FMatrix;
    TOruMatrix FDeviceMatrix;
    long double FResidueX = 0, FResidueY = 0;
    TOruMatrix FTextRotation;
    uint8_t FYAxisUp = 0;
    int32_t FUnitsX = 96, FUnitsY = 96;
    int32_t FRefUnitsX = 96, FRefUnitsY = 96;
    uint8_t FFixed = 0;                 // SetFixedScale: the matrix is not computed from the state
    TOruMatrix FBase;
    long double FFitX = 1, FFitY = 1;
    uint8_t FFlipped = 0;
    uint8_t FYNegative = 0;
    uint8_t FExtentDivided = 0;
    int32_t FPageLeft = 0;
    int32_t FPageHeight = 0;
    long double FAspect = 1;
    // Ratio of the x to the y units per inch of the reference device when it realised its fonts
    // for units wider than tall (set by the metafile player), else 1.
    long double FGlyphAspect = 1;
    TOruPageMapping FMapping;           // set with the matrix and the text rotation

    // FGlyphAspect while the current units are the reference device's, else 1.
    long double DeviceAspect() const;

private:
    // Computes FMatrix and FDeviceMatrix; gives the mapping that goes with them.
    TOruPageMapping ComputeMatrix(TOruDCState& state);
    // Its steps, in order.
    void ScaleByExtents(const TOruDCState& s, long double deviceAspect, TOruMatrix& m, TOruMatrix& dev,
                        TOruPageMapping& mapping);
    void AddOrigins(const TOruDCState& s, TOruMatrix& m, TOruMatrix& dev) const;
    bool ApplyWorldTransform(const TOruDCState& s, TOruMatrix& m, TOruMatrix& dev, TOruPageMapping& mapping) const;
    void PlaceOnPage(TOruMatrix& m, TOruPageMapping& mapping) const;
    // The text matrix that draws glyphs upright on the page, turned only by the escapement,
    // under a page matrix that turns or shears.
    TOruMatrix UprightTextRotation(int32_t escapement) const;

    TOruGenericDevice& FDevice;
    std::vector<TOruDCState> FEntries;  // the last one is the current state
};
