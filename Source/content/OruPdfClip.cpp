// Clipping of the content device: the clip of the device context is brought into the content
// before each drawing. PDF can only narrow a clip, so a clip that is not the one in force plus
// more pieces is reached by going back ("Q") to a level whose clip it extends.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "content/OruPdfDC.h"

namespace
{
using ld = long double;

// Keeps the clip written to the content in step with the one the device context asks for. The clip
// operations turn a path or rectangles into a piece and pass it to CombineClip, without writing a
// clip operator themselves. SyncClip later compares the wanted pieces with those recorded for the
// current level, goes back and reopens levels where it must, and writes the pieces still lacking.
// Path pieces are held in page points and region pieces in device units with their own matrix, so
// either kind can be written whatever matrix is in force.
bool IsPathOperator(std::string_view op)
{
    return op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "h" || op == "re";
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// A number of the content format: optional sign, digits, optional fraction.
bool ParseNumber(std::string_view token, double& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == '-' || token[i] == '+'))
        negative = token[i++] == '-';
    if (i == token.size())
        return false;
    // scale stays 0 until the point is seen, then starts at 1 and grows tenfold with each fraction
    // digit, so a second point is refused. "-1.25" ends with v = 125 and scale = 100.
    ld v = 0, scale = 0;
    for (; i < token.size(); ++i)
    {
        const char c = token[i];
        if (c == '.' && scale == 0)
            scale = 1;
        else if (c >= '0' && c <= '9')
        {
            v = v * 10 + (c - '0');
            if (scale != 0)
                scale *= 10;
        }
        else
            return false;
    }
    if (scale > 1)
        v /= scale;
    value = static_cast<double>(negative ? -v : v);
    return true;
}

// PDF "cm" composition: the new matrix applied before the one in force.
TOruMatrix Multiply(const TOruMatrix& m, const TOruMatrix& n)
{
    // Points are row vectors: they go through m first and then n. A move by 5 in m under a scale
    // of 2 in n gives e = 5 * 2 + 0 = 10.
    return TOruMatrix{m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
                      m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

bool IsIdentity(const TOruMatrix& m)
{
    return m == TOruMatrix();
}

// The enclosing rectangle of the outside of a figure: far beyond any page.
constexpr std::string_view kFarRect = "-100000 -100000 200000 200000 re ";
}

bool TOruGenericPSDevice::PathIsOpen() const
{
    // The last operator written decides: a path is being built while it is a construction
    // operator (a clip operator stands between a path and its painting).
    const std::string_view text = FBuffer->View();
    size_t end = text.size();
    // Two tokens are enough: when the last is a clip operator, the one before it decides. "re W"
    // counts as open, "re W n" does not, and an empty buffer gives an empty token and false.
    for (int tokens = 0; tokens < 2; ++tokens)
    {
        while (end > 0 && IsBlank(text[end - 1]))
            --end;
        size_t start = end;
        while (start > 0 && !IsBlank(text[start - 1]))
            --start;
        const std::string_view token = text.substr(start, end - start);
        if (token != "W" && token != "W*")
            return IsPathOperator(token);
        end = start;
    }
    return false;
}

// The y factor is negative because device y runs down the page and PDF y runs up. With 96 units to
// the inch and a fit of 1 the factor is 0.75, so 100 pixels take 75 points. The result has no b or
// c part, and the callers that invert it or map rectangles with it depend on that.
TOruMatrix TOruGenericPSDevice::DeviceToPage() const
{
    const TOruDCStack& k = FDCStack;
    const ld sx = 72.0L / (k.FRefUnitsX > 0 ? k.FRefUnitsX : 96) * k.FFitX;
    const ld sy = 72.0L / (k.FRefUnitsY > 0 ? k.FRefUnitsY : 96) * k.FFitY;
    return TOruMatrix{static_cast<float>(sx), 0, 0, static_cast<float>(-sy),
                      static_cast<float>(static_cast<ld>(k.FBase.e) + k.FPageLeft),
                      static_cast<float>(static_cast<ld>(k.FPageHeight) - k.FBase.f)};
}

void TOruGenericPSDevice::LogicalToPage(double x, double y, double& px, double& py)
{
    int32_t k = 1;
    const TOruMatrix n = ContentMatrix(k);
    // ContentMatrix has multiplied a and d by k, so dividing the coordinates by k cancels the
    // factor and the point lands where the drawing would put it.
    const ld cx = static_cast<ld>(x) / k, cy = static_cast<ld>(PageYF(y)) / k;
    px = static_cast<double>(n.a * cx + n.c * cy + n.e);
    py = static_cast<double>(n.b * cx + n.d * cy + n.f);
}

TOruRect TOruGenericPSDevice::LogicalRectToDevice(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const TOruMatrix d = DeviceToPage();
    // All four corners are mapped, since under a rotation any of them can be the outermost one.
    const double corners[4][2] = {{static_cast<double>(left), static_cast<double>(top)},
                                  {static_cast<double>(right), static_cast<double>(top)},
                                  {static_cast<double>(left), static_cast<double>(bottom)},
                                  {static_cast<double>(right), static_cast<double>(bottom)}};
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i)
    {
        double px, py;
        LogicalToPage(corners[i][0], corners[i][1], px, py);
        // The way back from page points to device units needs one subtraction and one division per
        // axis, as DeviceToPage has no rotation.
        const double x = (px - d.e) / d.a, y = (py - d.f) / d.d;
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    const auto clampRound = [](double v) {
        // The bound of 268435456 keeps the cast to 32 bits defined and lets two such coordinates
        // be added without overflow.
        const double far = 1 << 28;
        return static_cast<int32_t>(std::nearbyint(std::clamp(v, -far, far)));
    };
    return TOruRect{clampRound(minX), clampRound(minY), clampRound(maxX), clampRound(maxY)};
}

std::string TOruGenericPSDevice::PagePathOf(std::string_view text, TOruMatrix m) const
{
    // Path operators with their points mapped to page points; "cm" inside the path moves the
    // mapping, other operators and their operands are left out.
    TOruPDFDeviceWorkBuffer out(256);
    out.FCoordDivisor = 0;
    std::vector<double> operands;
    const auto point = [&](double x, double y) {
        out.WriteFloat(m.a * x + m.c * y + m.e);
        out.WriteFloat(m.b * x + m.d * y + m.f);
    };
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsBlank(text[i]))
            ++i;
        size_t j = i;
        while (j < text.size() && !IsBlank(text[j]))
            ++j;
        const std::string_view token = text.substr(i, j - i);
        i = j;
        if (token.empty())
            break;
        double v;
        if (ParseNumber(token, v))
        {
            operands.push_back(v);
            continue;
        }
        // Operands are taken from the end of the list, so surplus numbers in front do not matter.
        // An operator with too few operands writes nothing.
        const size_t n = operands.size();
        const double* o = n > 0 ? operands.data() : nullptr;
        if ((token == "m" || token == "l") && n >= 2)
        {
            point(o[n - 2], o[n - 1]);
            out.WriteText(token == "m" ? "m " : "l ");
        }
        else if (token == "c" && n >= 6)
        {
            for (size_t k = n - 6; k < n; k += 2)
                point(o[k], o[k + 1]);
            out.WriteText("c ");
        }
        else if ((token == "v" || token == "y") && n >= 4)
        {
            for (size_t k = n - 4; k < n; k += 2)
                point(o[k], o[k + 1]);
            out.WriteText(token == "v" ? "v " : "y ");
        }
        else if (token == "re" && n >= 4)
        {
            // A rectangle is spelled out as four points because a rotating or skewing matrix
            // leaves it no longer parallel to the axes, which "re" cannot express.
            const double x = o[n - 4], y = o[n - 3], w = o[n - 2], h = o[n - 1];
            point(x, y);
            out.WriteText("m ");
            point(x + w, y);
            out.WriteText("l ");
            point(x + w, y + h);
            out.WriteText("l ");
            point(x, y + h);
            out.WriteText("l h ");
        }
        else if (token == "h")
            out.WriteText("h ");
        else if (token == "cm" && n >= 6)
        {
            const TOruMatrix c{static_cast<float>(o[n - 6]), static_cast<float>(o[n - 5]),
                               static_cast<float>(o[n - 4]), static_cast<float>(o[n - 3]),
                               static_cast<float>(o[n - 2]), static_cast<float>(o[n - 1])};
            // Only the points that follow use the new mapping; those already written keep the old
            // one.
            m = Multiply(c, m);
        }
        // Cleared after unknown operators too, so the operand of a "w", for instance, does not
        // slip into the next path operator.
        operands.clear();
    }
    return std::string(out.View());
}

void TOruGenericPSDevice::WriteRegionRects(const TOruRegion& region, const TOruMatrix& m)
{
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    for (const TOruRect& r : region.Rects())
    {
        const double x0 = static_cast<double>(m.a) * r.Left + m.e, x1 = static_cast<double>(m.a) * r.Right + m.e;
        const double y0 = static_cast<double>(m.d) * r.Top + m.f, y1 = static_cast<double>(m.d) * r.Bottom + m.f;
        // "re" gets its lower left corner and positive sizes although the y factor is negative.
        // With d = -0.75 and f = 600, Top 0 and Bottom 100 map to 600 and 525, written as y 525
        // and height 75.
        b.WriteFloat(std::min(x0, x1));
        b.WriteFloat(std::min(y0, y1));
        b.WriteFloat(std::fabs(x1 - x0));
        b.WriteFloat(std::fabs(y1 - y0));
        b.WriteText("re ");
    }
}

void TOruGenericPSDevice::WriteClipFigures(const TOruClipPiece& piece)
{
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    if (!piece.Parts.empty())
    {
        // The figures of all parts go into one path, so the single clip operator written by
        // WriteClipPieces covers them together. Clipping part by part would leave just their
        // intersection.
        for (const TOruClipPieceRef& part : piece.Parts)
            WriteClipFigures(*part);
        return;
    }
    if (piece.IsRegion)
    {
        WriteRegionRects(piece.Region, piece.DeviceToPage);
        return;
    }
    // The stored path text stays as it is and the offset is applied while writing, so repeated
    // writing does not add it up.
    if (piece.OffsetX != 0 || piece.OffsetY != 0)
        b.WriteText(PagePathOf(piece.PagePath, TOruMatrix{1, 0, 0, 1, piece.OffsetX, piece.OffsetY}));
    else
        b.WriteText(piece.PagePath);
}

void TOruGenericPSDevice::WriteClipPieces(const std::vector<TOruClipPieceRef>& pieces, size_t from)
{
    // The pieces are in page points: the matrix in force is undone around them.
    const TOruMatrix o = WrittenState().FMatrix;
    double inverse[6];
    if (!IsIdentity(o))
    {
        if (!InverseOf(o, inverse))
            return;                     // a collapsed matrix shows nothing anyway
        // The second argument is the index of the last value, so 5 writes six numbers.
        FBuffer->WriteFloats(inverse, 5);
        FBuffer->WriteText(" cm ");
    }
    for (size_t i = from; i < pieces.size(); ++i)
    {
        const TOruClipPiece& p = *pieces[i];
        // The length tells whether the piece produced any figure; a region without rectangles does
        // not.
        const int32_t before = FBuffer->Length();
        WriteClipFigures(p);
        if (p.Outside)
            FBuffer->WriteText(kFarRect);
        else if (FBuffer->Length() == before)
            FBuffer->WriteText("0 0 0 0 re ");     // a clip to nothing still needs a path
        // For an outside piece the even-odd rule does the inversion: a point beside the figures
        // lies within the far rectangle alone and counts once, a point in a figure counts twice
        // and is cut away. Ending each piece with its own "n" makes successive pieces intersect.
        FBuffer->WriteText(p.EvenOdd || p.Outside ? "W* n " : "W n ");
    }
    // The inverse and this matrix cancel out, so the FMatrix recorded for the level stays true
    // without an update.
    if (!IsIdentity(o))
    {
        const double values[6] = {o.a, o.b, o.c, o.d, o.e, o.f};
        FBuffer->WriteFloats(values, 5);
        FBuffer->WriteText(" cm ");
    }
}

std::vector<TOruClipPieceRef> TOruGenericPSDevice::WantedClip()
{
    std::vector<TOruClipPieceRef> wanted;
    const TOruDCState& dc = DC();
    if (dc.FClip)
    {
        // The order matters: SyncClip compares the lists position by position, so the Meta pieces
        // have to keep their place in front of the Own ones.
        wanted = dc.FClip->Meta;
        wanted.insert(wanted.end(), dc.FClip->Own.begin(), dc.FClip->Own.end());
    }
    return wanted;
}

bool TOruGenericPSDevice::ClipInForce()
{
    return FDCStack.Empty() || WantedClip() == WrittenState().FClipPieces;
}

void TOruGenericPSDevice::SyncClip()
{
    // q, Q and cm may not stand between the construction of a path and its painting. The clip is
    // left as it is then, and a later call catches up.
    if (!FOutputOpen || FPathDepth > 0 || FDCStack.Empty() || PathIsOpen())
        return;
    const std::vector<TOruClipPieceRef> wanted = WantedClip();
    const auto extends = [&wanted](const std::vector<TOruClipPieceRef>& have) {
        return have.size() <= wanted.size() && std::equal(have.begin(), have.end(), wanted.begin());
    };
    if (wanted == WrittenState().FClipPieces)
        return;
    // Back to the deepest level whose clip the wanted one extends, then up again to the same depth.
    size_t popped = 0;
    // With [A] on one level and [A, B] above it, a wish for [A, C] pops one level, since [A, B] is
    // no start of it, and stops at [A]. One level is opened again and C alone is written.
    while (WrittenStateDepth() > 0 && !extends(WrittenState().FClipPieces))
    {
        PopWrittenState();
        FBuffer->WriteText("Q ");
        ++popped;
    }
    // As many levels are opened as were closed, so the Q operators still to come for saved states
    // find their partners.
    for (size_t i = 0; i < popped; ++i)
    {
        PushWrittenState();
        FBuffer->WriteText("q ");
    }
    if (popped > 0)
    {
        // Each Q brought back the matrix of an older level, so the matrix has to be compared again
        // before the next drawing.
        FPageMatrixDirty = true;
        FTextMatrixDirty = true;
    }
    TOruWrittenState& r = WrittenState();
    // Pieces below this index are already in force on the level and are skipped.
    WriteClipPieces(wanted, r.FClipPieces.size());
    r.FClipPieces = wanted;
    FResendPosition = true;
}

// ---- clip operations ----

void TOruGenericPSDevice::SelectClipPath(int32_t mode)
{
    if (FMode != cmGraphics || !FPathCapturable)
        return;
    // BeginPath sets the flag for an outermost bracket. Clearing it here lets one bracket give at
    // most one clip.
    FPathCapturable = false;
    if (mode < rmAnd || mode > rmCopy)
    {
        WritePaintOperator(false, false, false);    // GDI refuses the mode; the path is given up
        return;
    }
    // substr throws when the start lies past the end, so the start is limited to the length of the
    // buffer.
    const std::string_view text = FBuffer->View().substr(std::min<size_t>(FPathTextStart, FBuffer->View().size()));
    auto piece = std::make_shared<TOruClipPiece>();
    // The text is read with the matrix that was in force when the bracket began, and PagePathOf
    // follows later changes inside it.
    piece->PagePath = PagePathOf(text, FPathMatrix);
    piece->EvenOdd = DC().FWindingFill == 0;
    // The path is written again in page points when the clip is brought into the content.
    bool onlyPath = true;
    // A "cm" among the path operators has changed the matrix of the content. Cutting the text
    // would lose that change while the recorded matrix still counts on it, so such a path stays
    // and is ended unpainted.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == 'c' && i + 1 < text.size() && text[i + 1] == 'm')
            onlyPath = false;
    if (onlyPath)
        FBuffer->Truncate(static_cast<int32_t>(FPathTextStart));
    else
        FBuffer->WriteText("n ");
    FPathPending = false;
    FPendingPaint = 0;
    FResendPosition = true;
    CombineClip(piece, mode);
}

void TOruGenericPSDevice::SelectClipRects(int32_t mode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                          int32_t count, const TOruRect* rects)
{
    if (!(FSettings.DrawOptions & doMetafileClip) || mode < rmAnd || mode > rmCopy)
        return;
    std::vector<TOruRect> device;
    // Given rectangles are taken as device units without mapping; a single one is logical and gets
    // mapped. A negative count is treated as 0, which gives an empty region.
    if (rects)
        device.assign(rects, rects + std::max(count, 0));
    else
        device.push_back(LogicalRectToDevice(left, top, right, bottom));
    auto piece = std::make_shared<TOruClipPiece>();
    piece->IsRegion = true;
    piece->Region = TOruRegion(device);
    // The matrix is stored with the piece, so a later change of the page mapping does not move a
    // region already selected.
    piece->DeviceToPage = DeviceToPage();
    CombineClip(piece, mode);
}

void TOruGenericPSDevice::OffsetClipRgn(int32_t x, int32_t y)
{
    double x0, y0, x1, y1;
    LogicalToPage(0, 0, x0, y0);
    // Subtracting two mapped points drops the origin of the matrix and leaves just the movement,
    // with scale and rotation included.
    LogicalToPage(x, y, x1, y1);
    const TOruMatrix d = DeviceToPage();
    const double px = x1 - x0, py = y1 - y0;
    TOruDCState& dc = DC();
    if (!dc.FClip || (px == 0 && py == 0))
        return;
    // The same move in whole device units: with d.a = 0.75, a move of 30 page points is 40 units.
    // OffsetClip gets both forms, rounded units and page points.
    const int32_t dx = static_cast<int32_t>(std::nearbyint(std::clamp(px / d.a, -1e9, 1e9)));
    const int32_t dy = static_cast<int32_t>(std::nearbyint(std::clamp(py / d.d, -1e9, 1e9)));
    dc.FClip = std::make_shared<TOruClip>(OffsetClip(*dc.FClip, dx, dy, static_cast<float>(px),
                                                     static_cast<float>(py)));
}
