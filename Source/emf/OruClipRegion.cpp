// Rectangle regions combined band by band, and the clip of a device context built from them.
#include "emf/OruClipRegion.h"

#include <algorithm>
#include <climits>

namespace
{
// Combines rectangle regions by cutting both operands at every top and bottom edge, combining the
// x spans inside each band and joining neighbouring bands with equal spans. Clips are lists of
// shared pieces that intersect, so an intersection or difference only appends a piece. Union and
// exclusive or cannot be appended; unless the list is empty, they collapse it into one piece, an
// exact region where every operand is a region and joined figures otherwise. Pieces are never
// changed once shared: altering one means copying it first.
struct TSpan
{
    int32_t Low, High;
    bool operator==(const TSpan& o) const { return Low == o.Low && High == o.High; }
};

// The x spans of the rectangles that cover the whole band [top, bottom), merged and sorted.
std::vector<TSpan> BandSpans(const std::vector<TOruRect>& rects, int32_t top, int32_t bottom)
{
    std::vector<TSpan> spans;
    // The band must lie between neighbouring y edges of the input, so that a rectangle either
    // covers it fully or misses it.
    for (const TOruRect& r : rects)
        if (r.Top <= top && r.Bottom >= bottom)
            spans.push_back({r.Left, r.Right});
    std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.Low < b.Low; });
    std::vector<TSpan> merged;
    for (const TSpan& s : spans)
    {
        // Touching spans merge too: [0, 5) and [5, 9) become [0, 9). The maximum matters for a
        // contained span: [2, 4) after [0, 10) must not shorten it.
        if (!merged.empty() && s.Low <= merged.back().High)
            merged.back().High = std::max(merged.back().High, s.High);
        else
            merged.push_back(s);
    }
    return merged;
}

// The cursor only moves forward, so calls sharing one must pass ascending x, and the spans must be
// sorted and disjoint. High is exclusive.
bool Inside(const std::vector<TSpan>& spans, size_t& cursor, int32_t x)
{
    while (cursor < spans.size() && spans[cursor].High <= x)
        ++cursor;
    return cursor < spans.size() && spans[cursor].Low <= x;
}

bool Keeps(TOruRegionMode mode, bool a, bool b)
{
    switch (mode)
    {
    case rmAnd: return a && b;
    case rmOr: return a || b;
    case rmXor: return a != b;
    case rmDiff: return a && !b;
    // Reached by rmCopy, which takes the second operand alone.
    default: return b;
    }
}

// Membership can change only at a span edge, so testing the left end of each interval decides all
// of it. With a = [0, 10), b = [4, 6) and rmDiff the edges are 0, 4, 6, 10, and the result is [0,
// 4) and [6, 10).
std::vector<TSpan> CombineSpans(const std::vector<TSpan>& a, const std::vector<TSpan>& b, TOruRegionMode mode)
{
    std::vector<int32_t> edges;
    edges.reserve(2 * (a.size() + b.size()));
    for (const TSpan& s : a)
    {
        edges.push_back(s.Low);
        edges.push_back(s.High);
    }
    for (const TSpan& s : b)
    {
        edges.push_back(s.Low);
        edges.push_back(s.High);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<TSpan> out;
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < edges.size(); ++i)
    {
        const int32_t x = edges[i];
        if (!Keeps(mode, Inside(a, ca, x), Inside(b, cb, x)))
            continue;
        // Joining adjacent intervals gives equal areas equal span lists, which the band comparison
        // in Banded relies on.
        if (!out.empty() && out.back().High == x)
            out.back().High = edges[i + 1];
        else
            out.push_back({x, edges[i + 1]});
    }
    return out;
}

// Drops empty and inverted rectangles first; one with Left above Right would give BandSpans a span
// that ends before it starts.
std::vector<TOruRect> Usable(const std::vector<TOruRect>& rects)
{
    std::vector<TOruRect> out;
    out.reserve(rects.size());
    for (const TOruRect& r : rects)
        if (r.Right > r.Left && r.Bottom > r.Top)
            out.push_back(r);
    return out;
}

// The rectangles of a combined region, band by band; equal neighbouring bands are joined.
std::vector<TOruRect> Banded(const std::vector<TOruRect>& a, const std::vector<TOruRect>& b, TOruRegionMode mode)
{
    std::vector<int32_t> ys;
    for (const auto* list : {&a, &b})
        for (const TOruRect& r : *list)
        {
            ys.push_back(r.Top);
            ys.push_back(r.Bottom);
        }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<TOruRect> out;
    std::vector<TSpan> previous;
    size_t previousFirst = 0;
    int32_t previousBottom = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i)
    {
        const int32_t top = ys[i], bottom = ys[i + 1];
        const std::vector<TSpan> spans = CombineSpans(BandSpans(a, top, bottom), BandSpans(b, top, bottom), mode);
        // Rectangles from previousFirst onwards are the last band written, so they are stretched
        // down instead of repeated. A band without spans clears previous, which keeps areas above
        // and below a gap apart.
        if (!spans.empty() && spans == previous && previousBottom == top)
        {
            for (size_t k = previousFirst; k < out.size(); ++k)
                out[k].Bottom = bottom;
            previousBottom = bottom;
            continue;
        }
        previousFirst = out.size();
        for (const TSpan& s : spans)
            out.push_back(TOruRect{s.Low, top, s.High, bottom});
        previous = spans;
        previousBottom = bottom;
    }
    return out;
}

bool AllRegions(const std::vector<TOruClipPieceRef>& pieces)
{
    return std::all_of(pieces.begin(), pieces.end(), [](const TOruClipPieceRef& p) { return p->IsRegion; });
}

// The region the pieces leave when they are all regions; the surface when there are none.
TOruRegion ExactRegion(const std::vector<TOruClipPieceRef>& pieces)
{
    // Starting from the surface gives an outside piece something to be subtracted from, even when
    // it comes first.
    TOruRegion region(std::vector<TOruRect>{SurfaceRect()});
    for (const TOruClipPieceRef& p : pieces)
        region = TOruRegion::Combine(region, p->Region, p->Outside ? rmDiff : rmAnd);
    return region;
}

// Outside stays false, because ExactRegion has already worked any complement into the rectangles.
TOruClipPieceRef RegionPiece(TOruRegion region, const TOruMatrix& deviceToPage)
{
    auto piece = std::make_shared<TOruClipPiece>();
    piece->IsRegion = true;
    piece->Region = std::move(region);
    piece->DeviceToPage = deviceToPage;
    return piece;
}

// Flips the flag on a copy, as other clips may hold the same piece; a second complement restores
// the original area.
TOruClipPieceRef Complement(const TOruClipPieceRef& piece)
{
    auto outside = std::make_shared<TOruClipPiece>(*piece);
    outside->Outside = !piece->Outside;
    return outside;
}

// The figures of several pieces as one path: the inside pieces, each drawn as it is.
TOruClipPieceRef JoinedFigures(const std::vector<TOruClipPieceRef>& pieces, const TOruClipPieceRef& added,
                               bool evenOdd)
{
    auto joined = std::make_shared<TOruClipPiece>();
    joined->EvenOdd = evenOdd;
    for (const TOruClipPieceRef& p : pieces)
        if (!p->Outside)
            joined->Parts.push_back(p);
    if (!added->Outside)
        joined->Parts.push_back(added);
    return joined;
}
}

TOruRect SurfaceRect()
{
    // The width, 2^29, still fits in 32 bits.
    constexpr int32_t kFar = 1 << 28;
    return TOruRect{-kFar, -kFar, kFar, kFar};
}

// A union with nothing turns overlapping input into disjoint bands.
TOruRegion::TOruRegion(const std::vector<TOruRect>& rects) : FRects(Banded(Usable(rects), {}, rmOr)) {}

TOruRegion TOruRegion::Combine(const TOruRegion& a, const TOruRegion& b, TOruRegionMode mode)
{
    TOruRegion r;
    r.FRects = Banded(a.FRects, b.FRects, mode);
    return r;
}

void TOruRegion::Offset(int32_t dx, int32_t dy)
{
    // Adds in 64 bits and clamps: 2147483000 moved by 1000 becomes 2147483647. A rectangle
    // flattened this way stays in the list until the next Combine drops it.
    const auto move = [](int32_t v, int32_t d) {
        const int64_t s = static_cast<int64_t>(v) + d;
        return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
    };
    for (TOruRect& r : FRects)
    {
        r.Left = move(r.Left, dx);
        r.Right = move(r.Right, dx);
        r.Top = move(r.Top, dy);
        r.Bottom = move(r.Bottom, dy);
    }
}

TOruRegion TOruRegion::Frame(int32_t dx, int32_t dy) const
{
    // The region shrunk by the frame is what stays inside when it moves by the frame size in
    // each of the four directions; the frame is the rest.
    TOruRegion inner = *this;
    // For a span [0, 10) and dx = 2, the moves give [-2, 8) and [2, 12). Their intersection [2, 8)
    // is the inside, leaving a strip of two pixels at each end.
    const int32_t moves[4][2] = {{-dx, 0}, {dx, 0}, {0, -dy}, {0, dy}};
    for (const auto& m : moves)
    {
        TOruRegion moved = *this;
        moved.Offset(m[0], m[1]);
        inner = Combine(inner, moved, rmAnd);
    }
    return Combine(*this, inner, rmDiff);
}

TOruClip CombineClip(const TOruClip& clip, const TOruClipPieceRef& piece, TOruRegionMode mode)
{
    TOruClip out = clip;
    std::vector<TOruClipPieceRef>& own = out.Own;
    switch (mode)
    {
    // Replaces the clip region only; the meta region still applies.
    case rmCopy:
        own.assign(1, piece);
        break;
    case rmAnd:
        own.push_back(piece);
        break;
    case rmDiff:
        // A minus B equals A intersected with the outside of B, so this works for paths as well as
        // regions.
        own.push_back(Complement(piece));
        break;
    // An exclusive or of a region with itself leaves one piece with an empty region, which differs
    // from an empty list that clips nothing.
    case rmOr: case rmXor:
        if (own.empty())
        {
            // No clip region is the whole surface: the union stays that, the exclusive or leaves
            // the surface outside the piece.
            if (mode == rmXor)
                own.push_back(Complement(piece));
        }
        else if (piece->IsRegion && AllRegions(own))
            own.assign(1, RegionPiece(TOruRegion::Combine(ExactRegion(own), piece->Region, mode),
                                      piece->DeviceToPage));
        else
            own.assign(1, JoinedFigures(own, piece, mode == rmXor));
        break;
    }
    return out;
}

namespace
{
TOruClipPieceRef Moved(const TOruClipPieceRef& piece, int32_t dx, int32_t dy, float px, float py)
{
    auto moved = std::make_shared<TOruClipPiece>(*piece);
    if (moved->IsRegion)
        moved->Region.Offset(dx, dy);
    else if (moved->Parts.empty())
    {
        // The path text stays as it is; repeated moves add up in the offset.
        moved->OffsetX += px;
        moved->OffsetY += py;
    }
    // A joined piece passes the move to its parts and keeps its own offset unchanged.
    for (TOruClipPieceRef& part : moved->Parts)
        part = Moved(part, dx, dy, px, py);
    return moved;
}
}

TOruClip OffsetClip(const TOruClip& clip, int32_t dx, int32_t dy, float px, float py)
{
    // Meta pieces are copied over unmoved.
    TOruClip out = clip;
    for (TOruClipPieceRef& p : out.Own)
        p = Moved(p, dx, dy, px, py);
    return out;
}

// Appending the lists intersects them. Own starts empty, so a later rmCopy cannot undo what moved
// into Meta.
TOruClip MergeMetaRegion(const TOruClip& clip)
{
    TOruClip out;
    out.Meta = clip.Meta;
    out.Meta.insert(out.Meta.end(), clip.Own.begin(), clip.Own.end());
    return out;
}
