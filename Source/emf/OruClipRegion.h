// Clip regions as GDI combines them: rectangle regions in device units, clip paths, the meta region.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emf/OruDCStack.h"

enum TOruRegionMode : int32_t { rmAnd = 1, rmOr = 2, rmXor = 3, rmDiff = 4, rmCopy = 5 };

// A set of device pixels as disjoint rectangles, each excluding its right and bottom edges,
// sorted in bands from the top as GDI keeps them.
class TOruRegion
{
public:
    TOruRegion() = default;
    // Any rectangles, overlapping or not; empty and inverted ones cover nothing.
    explicit TOruRegion(const std::vector<TOruRect>& rects);

    static TOruRegion Combine(const TOruRegion& a, const TOruRegion& b, TOruRegionMode mode);
    void Offset(int32_t dx, int32_t dy);
    // The outline GDI's FrameRgn paints: the pixels of the region closer than dx to its left or
    // right edge or closer than dy to its top or bottom edge.
    TOruRegion Frame(int32_t dx, int32_t dy) const;

    const std::vector<TOruRect>& Rects() const { return FRects; }
    bool Empty() const { return FRects.empty(); }

private:
    std::vector<TOruRect> FRects;
};

// The whole drawing surface, for the operations that combine with "no clip".
TOruRect SurfaceRect();

// One area the clip is intersected with. Paths are kept as path operators in page points;
// regions in device units with the mapping of device units to page points.
struct TOruClipPiece
{
    bool IsRegion = false;
    TOruRegion Region;
    TOruMatrix DeviceToPage;            // for regions
    std::string PagePath;               // for paths: "m", "l", "c", "h" operators in page points
    bool EvenOdd = false;
    bool Outside = false;               // the area outside the path or region
    float OffsetX = 0, OffsetY = 0;     // page points the path is moved by
    // When given, the piece is the figures of these pieces together, under its own fill rule.
    std::vector<std::shared_ptr<const TOruClipPiece>> Parts;
};

using TOruClipPieceRef = std::shared_ptr<const TOruClipPiece>;

// The clip of a device context: the meta region and the clip region, each the intersection of
// its pieces; empty lists clip nothing.
struct TOruClip
{
    std::vector<TOruClipPieceRef> Meta;
    std::vector<TOruClipPieceRef> Own;
};

// The clip after combining it with a region or path by one of the GDI modes. Union and
// exclusive or are exact between regions; with paths they join the figures (nonzero for the
// union, even-odd for the exclusive or).
TOruClip CombineClip(const TOruClip& clip, const TOruClipPieceRef& piece, TOruRegionMode mode);
// The clip region moved by device units (dx, dy) and page points (px, py).
TOruClip OffsetClip(const TOruClip& clip, int32_t dx, int32_t dy, float px, float py);
// SetMetaRgn: the meta region becomes its intersection with the clip region, which is then empty.
TOruClip MergeMetaRegion(const TOruClip& clip);
