// A pixel canvas that page content is drawn on: paths, clipping and glyph runs in device pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/OruHandles.h"

class TOruFontServices;

/// A point in device pixels: x to the right, y down, (0, 0) the top-left corner.
struct TOruCanvasPoint
{
    double X = 0;
    double Y = 0;
};

enum TOruPathVerb : uint8_t { pvMove, pvLine, pvCurve, pvClose };

/// A path in device pixels. A move and a line take one point, a curve three (two
/// control points and its end), a close none.
struct TOruCanvasPath
{
    std::vector<TOruPathVerb> Verbs;
    std::vector<TOruCanvasPoint> Points;

    bool Empty() const { return Verbs.empty(); }
    void Clear()
    {
        Verbs.clear();
        Points.clear();
    }
};

/// A colour with components from 0 to 1.
struct TOruCanvasColor
{
    double R = 0;
    double G = 0;
    double B = 0;
};

enum TOruFillRule : uint8_t { frNonZero, frEvenOdd };

/// How a path is stroked, lengths in device pixels. The width is at least one pixel.
struct TOruStrokeStyle
{
    double Width = 1;
    int32_t Cap = 0;            ///< 0 butt, 1 round, 2 projecting square
    int32_t Join = 0;           ///< 0 miter, 1 round, 2 bevel
    double MiterLimit = 10;
    std::vector<double> Dashes; ///< empty: solid
    double DashPhase = 0;
};

/// One glyph of a run: the Unicode character and its origin on the baseline.
struct TOruCanvasGlyph
{
    char32_t Code = 0;
    double X = 0;
    double Y = 0;
};

/// A face by name and style; the fallback stands in when the platform has no such face.
struct TOruCanvasFont
{
    std::string Face = "Arial";
    std::string FallbackFace = "Arial";
    bool Bold = false;
    bool Italic = false;
};

/// A run of glyphs in one face, size and direction.
struct TOruCanvasText
{
    TOruCanvasFont Font;
    /// Maps one em of the face, y up, to device pixels: (XX, YX) is the em's x axis,
    /// (XY, YY) its y axis. Upright text of 12 pixels is (12, 0, 0, -12).
    double XX = 0, YX = 0, XY = 0, YY = 0;
    TOruCanvasColor Color;
    std::vector<TOruCanvasGlyph> Glyphs;
};

/// A drawing surface. Everything is in device pixels; painting honours the clip that
/// Save and Restore bracket.
class TOruCanvas
{
public:
    virtual ~TOruCanvas() = default;

    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;

    virtual void Save() = 0;
    virtual void Restore() = 0;
    virtual void FillPath(const TOruCanvasPath& path, TOruFillRule rule, const TOruCanvasColor& color) = 0;
    virtual void StrokePath(const TOruCanvasPath& path, const TOruStrokeStyle& style,
                            const TOruCanvasColor& color) = 0;
    /// Narrows the clip to the inside of the path.
    virtual void ClipPath(const TOruCanvasPath& path, TOruFillRule rule) = 0;
    virtual void DrawText(const TOruCanvasText& text) = 0;
    /// Advance of a character in ems of the face; 0 when the face has no glyph for it.
    virtual double CharAdvance(const TOruCanvasFont& font, char32_t code) = 0;
};

/// A canvas of pixels that can be saved and read back.
class TOruPixelCanvas : public TOruCanvas
{
public:
    /// Writes the canvas as a PNG file; false when the file cannot be written.
    virtual bool SavePng(const std::string& fileName) = 0;
    /// Copies the pixels, rows from the top, each pixel 0x00RRGGBB; `out` holds
    /// Width() x Height() values.
    virtual void ReadPixels(uint32_t* out) = 0;
};

/// Largest side and pixel count of a canvas the library makes.
constexpr int32_t kOruMaxCanvasSide = 32767;
constexpr int64_t kOruMaxCanvasPixels = int64_t(1) << 28;

/// A white canvas of width x height pixels on cairo, text through FreeType faces the
/// font services find; null when a side is not in 1..kOruMaxCanvasSide, the pixel count
/// exceeds kOruMaxCanvasPixels or the memory cannot be had.
std::unique_ptr<TOruPixelCanvas> OruCreatePixelCanvas(int32_t width, int32_t height, TOruFontServices& fonts);

/// A canvas owned by the process-wide handle table (kind hkCanvas).
class TOruCanvasHandle : public TOruHandleObject
{
public:
    explicit TOruCanvasHandle(std::unique_ptr<TOruPixelCanvas> canvas) : FCanvas(std::move(canvas)) {}
    TOruPixelCanvas& Canvas() { return *FCanvas; }

private:
    std::unique_ptr<TOruPixelCanvas> FCanvas;
};
