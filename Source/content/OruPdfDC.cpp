// Content device: output, content modes, the written-state mirror, painting and clipping.
#include "content/OruPdfDC.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "emf/OruCommentCommands.h"

namespace
{
using ld = long double;

// Writes PDF content operators into a buffer and mirrors, for each open "q" level, the state they
// leave, so that unchanged operators can often be left out. StartOutput opens the first level;
// EndOutput closes the levels and moves the text to the caller's stream. In between, BeginGraphics
// ends a text object and brings clip and matrix up to date before drawing. Paths are built first
// and ended by WritePaintOperator, which can place the graphics state in front of the path text.
// The methods towards the end give neutral answers where fonts, patterns or blend operators would
// be needed.
ld Round4(ld v)
{
    return static_cast<ld>(RoundEven64(v * 10000)) / 10000;
}
}

TOruGenericPSDevice::TOruGenericPSDevice(TOruPlatform& platform)
    : TOruGenericDevice(platform), FBuffer(std::make_unique<TOruPDFDeviceWorkBuffer>(2000))
{
}

TOruGenericPSDevice::~TOruGenericPSDevice() = default;

// ---- output ----

void TOruGenericPSDevice::StartOutput(std::string& stream)
{
    if (FOutputOpen)
        throw TOruError("Output is not open - use StartOutput()!");
    // The address alone is kept, so the caller's string has to stay alive until EndOutput lets go
    // of it.
    FOutputStream = &stream;
    FOutputOpen = true;
    FBuffer->Clear();
    FBuffer->FCoordDivisor = FDCStack.FMapping.CoordPrecision;
    FMode = cmIdle;
    FTextMatrixDirty = true;
    FPageMatrixDirty = true;
    FPendingPaint = 0;
    // Drawing tried while no output was open may have left a mirror record behind; the
    // stream starts at its first level, or its end would write one "Q" too many.
    while (PopWrittenState())
    {
    }
    // Record and operator go together here and everywhere else: the number of records is the
    // number of "Q" operators still owed.
    PushWrittenState();
    FBuffer->WriteText("q ");
}

void TOruGenericPSDevice::PopAllWrittenStates()
{
    while (PopWrittenState())
        FBuffer->WriteText("Q ");
}

void TOruGenericPSDevice::EndOutput()
{
    if (!FOutputOpen)
        throw TOruError("Output is not open!");
    // The order counts: pending painting still needs the current level, an open path must be ended
    // before any "Q", and the levels have to be closed before the text leaves the buffer.
    FlushPending();
    if (PathIsOpen())
        FBuffer->WriteText("n ");       // a bracket the metafile never ended paints nothing
    PopAllWrittenStates();
    FBuffer->FlushTo(*FOutputStream);
    FOutputStream = nullptr;
    FBuffer->Clear();
    FOutputOpen = false;
}

bool TOruGenericPSDevice::CheckOutput()
{
    return FOutputOpen;
}

void TOruGenericPSDevice::Reset()
{
    // An open output stays open across the reset. What was drawn so far is finished and handed to
    // the stream, and a new first level is opened once the settings are back at their start
    // values.
    const bool open = FOutputOpen;
    if (open)
    {
        if (FMode == cmGraphics)
            EndGraphicsMode();
        else
            EndText();
        PopAllWrittenStates();
        FBuffer->FlushTo(*FOutputStream);
        FBuffer->Clear();
    }
    FTextHorzScale = 0;
    FMaskedBrush = false;
    FAnsiFallbackFont = "Arial";
    FDCStack.FMapping.TextRotated = false;
    FDCStack.FMapping.TextUpright = false;
    FPathDepth = 0;
    TOruGenericDevice::Reset();
    if (open)
    {
        PushWrittenState();
        FBuffer->WriteText("q ");
        FPageMatrixDirty = true;
    }
}

void TOruGenericPSDevice::FlushPending()
{
    if (FOutputOpen)
    {
        if (FMode == cmGraphics)
            EndGraphicsMode();
        else
            EndText();
    }
    // Set even when no output is open, so the next drawing compares the matrix in either case.
    FPageMatrixDirty = true;
}

// ---- modes ----

void TOruGenericPSDevice::BeginGraphics()
{
    if (!FOutputOpen)
        CheckOutput();
    OruAssert(FOutputOpen, "Output is not open!");
    // A text object has to end first, since neither q, Q nor cm may stand inside it. The clip
    // comes before the matrix because SyncClip may go back some levels and mark the matrix as
    // changed, which WriteTransform then settles.
    EndText();
    if (FMode == cmIdle)
        FMode = cmGraphics;
    SyncClip();
    WriteTransform();
}

void TOruGenericPSDevice::EndText()
{
    if (FMode != cmText)
        return;
    FBuffer->WriteText("ET\n");
    FMode = cmIdle;
    // After the text object neither the current point nor the matrix is taken for granted, and the
    // text state is written in full next time.
    FResendPosition = true;
    FPageMatrixDirty = true;
    WrittenState().FTextDirty = true;
}

void TOruGenericPSDevice::EndGraphicsMode()
{
    if (FMode != cmGraphics)
        return;
    PaintPendingByMode();
    FMode = cmIdle;
}

void TOruGenericPSDevice::SaveGraphicsState()
{
    if (!FOutputOpen)
        CheckOutput();
    if (!FOutputOpen)
        return;
    EndText();
    if (FMode == cmIdle)
        FMode = cmGraphics;
    FBuffer->WriteText("q ");
    PushWrittenState();
}

void TOruGenericPSDevice::RestoreGraphicsState()
{
    if (FOutputOpen)
    {
        EndText();
        // A "Q" is written only when a record was there to pop, so surplus restores cannot
        // unbalance the content.
        if (PopWrittenState())
            FBuffer->WriteText("Q ");
    }
    // The level returned to has its own matrix, which need not match the one the device context
    // now asks for.
    FPageMatrixDirty = true;
}

int32_t TOruGenericPSDevice::SaveDC()
{
    const int32_t depth = TOruGenericDevice::SaveDC();
    SaveGraphicsState();
    return depth;
}

void TOruGenericPSDevice::RestoreDC(int32_t index)
{
    TOruGenericDevice::RestoreDC(index);
    RestoreGraphicsState();
}

// ---- transformation ----

TOruMatrix TOruGenericPSDevice::ContentMatrix(int32_t& k)
{
    const TOruMatrix m = FDCStack.GetMatrix();
    // Coordinates are divided by k when written and a and d are multiplied by it. With m.a = 0.075
    // and k = 10, x = 400 is written as 40 under a = 0.75, and both ways give 30. The factor is
    // not applied to b and c, so k must be 1 as soon as either is in use.
    k = (m.b != 0 || m.c != 0 || FDCStack.FMapping.TextRotated) ? 1 : FDCStack.FMapping.CoordPrecision;
    TOruMatrix n;
    // Rounding here rather than while writing makes the recorded matrix comparable with the next
    // one, so noise beyond the fourth decimal causes no new "cm". b, c and f change sign because y
    // runs the other way in the content.
    n.a = static_cast<float>(Round4(static_cast<ld>(k) * m.a));
    n.b = static_cast<float>(-Round4(m.b));
    n.c = static_cast<float>(-Round4(m.c));
    n.d = static_cast<float>(Round4(static_cast<ld>(k) * m.d));
    n.e = static_cast<float>(static_cast<ld>(RoundEven64((static_cast<ld>(FDCStack.FPageLeft) + m.e) * 1000)) / 1000);
    n.f = static_cast<float>(-Round4(m.f));
    return n;
}

bool TOruGenericPSDevice::InverseOf(const TOruMatrix& o, double inverse[6])
{
    const ld det = static_cast<ld>(o.a) * o.d - static_cast<ld>(o.b) * o.c;
    // A matrix that flattens the plane has no inverse. The caller gets false and an untouched
    // array, and must not use it.
    if (det > -1e-12L && det < 1e-12L)
        return false;
    const ld ia = o.d / det, ib = -o.b / det, ic = -o.c / det, id = o.a / det;
    // The move is undone in the units of the inverse: a scale of 2 with e = 10 gives ia = 0.5 and
    // ie = -5.
    const ld ie = -o.e * ia - ic * o.f;
    const ld iF = -o.e * ib - id * o.f;
    const ld values[6] = {ia, ib, ic, id, ie, iF};
    for (int i = 0; i < 6; ++i)
        inverse[i] = static_cast<double>(values[i]);
    return true;
}

void TOruGenericPSDevice::WriteTransform()
{
    if (!FPageMatrixDirty)
        return;
    // A path waiting for its painting was built under the old matrix, and no "cm" may come between
    // the two, so it is painted first.
    if (FPathPending)
        PaintPendingByMode();
    int32_t k = 1;
    TOruMatrix n = ContentMatrix(k);
    FBuffer->FCoordDivisor = k;
    TOruWrittenState& o = WrittenState();
    bool levelsRebuilt = false;
    if (n != o.FMatrix)
    {
        const TOruMatrix old = o.FMatrix;
        double inverse[6];
        if (std::fabs(old.d - n.d) < 0.001f && std::fabs(old.a - n.a) < 0.001f && std::fabs(old.b - n.b) < 0.001f &&
            std::fabs(old.c - n.c) < 0.001f && old.b == 0 && old.c == 0)
        {
            // A pure move of the origin, relative to what is in force.
            const double offsets[2] = {(static_cast<double>(n.e) - old.e) / old.a,
                                       (static_cast<double>(n.f) - old.f) / old.d};
            // The offsets are measured in the units in force: going from e = 10 to e = 40 under a
            // = 0.75 takes a move of 30 / 0.75 = 40.
            FBuffer->WriteText("1 0 0 1 ");
            FBuffer->WriteFloats(offsets, 1);
            FBuffer->WriteText(" cm ");
            // The content keeps the old scale, so the record takes it too. Storing the nearly
            // equal new values would let small differences add up unnoticed.
            n.a = old.a;
            n.b = old.b;
            n.c = old.c;
            n.d = old.d;
        }
        else
        {
            const double values[6] = {n.a, n.b, n.c, n.d, n.e, n.f};
            // Going back to the base is chosen by option, and is the one way left when the matrix
            // in force cannot be inverted.
            if ((FSettings.DrawOptions & doResetMatrix) != 0 || !InverseOf(old, inverse))
            {
                // Back to the page's base coordinates at the same nesting depth.
                const size_t depth = WrittenStateDepth();
                PopAllWrittenStates();
                for (size_t i = 0; i < depth; ++i)
                {
                    // The levels start from fresh records, since the "Q" operators have undone
                    // what the old ones described. Copies would suppress operators that are needed
                    // again.
                    PushFreshWrittenState();
                    FBuffer->WriteText("q ");
                }
                FBuffer->WriteFloats(values, 5);
                FBuffer->WriteText(" cm ");
                levelsRebuilt = true;
            }
            else
            {
                // Under the identity matrix, as on a fresh level, the inverse is the identity as
                // well and writing it would change nothing.
                if (!(inverse[0] == 1 && inverse[1] == 0 && inverse[2] == 0 && inverse[3] == 1 && inverse[4] == 0 &&
                      inverse[5] == 0))
                {
                    FBuffer->WriteFloats(inverse, 5);
                    FBuffer->WriteText(" cm ");
                }
                // "cm" puts its matrix in front of the one in force. The inverse first brings that
                // back to the identity, so the new matrix then stands alone.
                FBuffer->WriteFloats(values, 5);
                FBuffer->WriteText(" cm ");
            }
        }
        // The record is fetched again because the branch above may have popped the one that o
        // refers to.
        WrittenState().FMatrix = n;
    }
    FResendPosition = true;
    FPageMatrixDirty = false;
    if (levelsRebuilt)
        SyncClip();                     // the fresh levels carry no clip
}

void TOruGenericPSDevice::TransformToPage(int32_t x, int32_t y, TOruPoint& p)
{
    const TOruMatrix& m = FDCStack.GetMatrix();
    p.x = RoundEven(static_cast<double>(static_cast<ld>(m.a) * x + static_cast<ld>(m.b) * y + m.e));
    p.y = RoundEven(static_cast<double>(static_cast<ld>(m.d) * y + static_cast<ld>(m.c) * x + m.f + FDCStack.FMapping.PageHeightPts));
}

// ---- graphics state ----

long double TOruGenericPSDevice::UnitScaleInverse()
{
    const TOruMatrix& m = FDCStack.GetMatrix();
    // The larger of the two entries stands for the scale of an axis, which also works for a
    // quarter turn, where a and d are 0.
    const ld sx = std::fmax(std::fabs(static_cast<ld>(m.a)), std::fabs(static_cast<ld>(m.b)));
    const ld sy = std::fmax(std::fabs(static_cast<ld>(m.c)), std::fabs(static_cast<ld>(m.d)));
    const ld s = std::fmin(sx, sy);
    // The axis with the smaller scale decides: 0.5 and 2 give 1 / 0.5 = 2. A scale of 0 gives 1
    // instead of a division by zero.
    return s != 0 ? 1 / s : 1;
}

long double TOruGenericPSDevice::LineWidth() const
{
    if (FDCStack.Empty())
        return 0;
    const TOruDCState& s = const_cast<TOruDCStack&>(FDCStack).Current();
    const int32_t w = s.FPenWidth;
    if (w == 0)
        return 0;
    // A pen of width 1 that is not geometric is drawn half a unit wide. Width 0 stays 0, which PDF
    // draws as the thinnest line the output device can show.
    if (w == 1 && !s.FPenGeometric)
        return 0.5L;
    return w;
}

namespace
{
// Dash and gap lengths of the GDI pen styles: in device pixels for cosmetic pens, in pen widths
// for geometric ones.
struct TDashes
{
    // The number of entries of Lengths in use; those behind them are 0 and not part of the
    // pattern.
    int Count;
    ld Lengths[6];
};

const TDashes* StyleDashes(uint8_t style, bool geometric)
{
    static const TDashes cosmetic[] = {{2, {18, 6}}, {2, {3, 3}}, {4, {9, 6, 3, 6}}, {6, {9, 3, 3, 3, 3, 3}}};
    static const TDashes wide[] = {{2, {3, 1}}, {2, {1, 1}}, {4, {3, 1, 1, 1}}, {6, {3, 1, 1, 1, 1, 1}}};
    static const TDashes alternate = {2, {1, 1}};
    // The style minus psDash is the row number, so the rows of both tables have to follow the
    // order of the style constants.
    if (style >= psDash && style <= psDashDotDot)
        return geometric ? &wide[style - psDash] : &cosmetic[style - psDash];
    return style == psAlternate ? &alternate : nullptr;
}
}

ld TOruGenericPSDevice::DevicePixelInContent()
{
    // A device pixel in points, over the points of one content unit in the matrix in force.
    const TOruMatrix& n = WrittenState().FMatrix;
    // The root of the determinant is the mean scale of both axes and does not change under
    // rotation. With a = d = 7.5 and a pixel of 0.75 points the result is 0.1.
    const ld unit = std::sqrt(std::fabs(static_cast<ld>(n.a) * n.d - static_cast<ld>(n.b) * n.c));
    return unit > 0 ? std::fabs(static_cast<ld>(DeviceToPage().a)) / unit : 1;
}

std::vector<double> TOruGenericPSDevice::DashLengths()
{
    // Dashes of a geometric pen scale with its width; cosmetic ones are device pixels.
    const TOruDCState& s = DC();
    const int32_t divisor = FBuffer->FCoordDivisor > 1 ? FBuffer->FCoordDivisor : 1;
    // The pen width is divided like the coordinates: width 20 with divisor 10 gives a unit of 2,
    // so the pattern 3, 1 becomes 6 and 2.
    const ld unit = s.FPenGeometric && s.FPenWidth > 0 ? static_cast<ld>(s.FPenWidth) / divisor : DevicePixelInContent();
    std::vector<double> lengths;
    if (const TDashes* dashes = StyleDashes(s.FPenStyle, s.FPenGeometric && s.FPenWidth > 0))
        for (int i = 0; i < dashes->Count; ++i)
            lengths.push_back(static_cast<double>(dashes->Lengths[i] * unit));
    else if (s.FPenStyle == psUserStyle)
    {
        // The handle is looked up anew and its kind checked before the cast. Without a pen behind
        // it the list stays empty.
        const TOruBasicGDIObject* object = FObjects.GetObject(s.FPen);
        if (object && object->FKind == okPen)
            for (const uint32_t entry : static_cast<const TOruDvPen*>(object)->FStyleEntries)
                lengths.push_back(static_cast<double>(entry * (s.FPenGeometric ? static_cast<ld>(1) / divisor : unit)));
        // PDF refuses a pattern of nothing but zero lengths.
        if (std::all_of(lengths.begin(), lengths.end(), [](double v) { return v <= 0; }))
            lengths.clear();
    }
    // An empty list stands for a solid line; WriteDashPattern turns it into "[] 0 d".
    return lengths;
}

void TOruGenericPSDevice::WriteDashPattern()
{
    TOruWrittenState& r = WrittenState();
    const uint8_t style = DC().FPenStyle;
    // Between two undashed styles the pattern in the content stays solid, so noting the style is
    // enough.
    if (!StyledDash(style) && !StyledDash(r.FDashStyle))
    {
        r.FDashStyle = style;
        return;
    }
    const std::vector<double> lengths = DashLengths();
    TOruPDFDeviceWorkBuffer text(64);
    text.FCoordDivisor = 0;
    text.WriteText("[");
    if (!lengths.empty())
        text.WriteFloats(lengths.data(), static_cast<int32_t>(lengths.size()) - 1);
    text.WriteText("] 0 d ");
    r.FDashStyle = style;
    // The texts are compared and not the styles, because one style gives different lengths when
    // the pen width or the matrix changes.
    if (r.FDashText == text.View())
        return;
    r.FDashText = std::string(text.View());
    FBuffer->WriteText(r.FDashText);
}

size_t TOruGenericPSDevice::PathStart() const
{
    // Back over the numbers and construction operators of the path just built.
    const std::string_view text = FBuffer->View();
    size_t start = text.size();
    size_t end = text.size();
    while (end > 0)
    {
        while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n' || text[end - 1] == '\r'))
            --end;
        size_t from = end;
        while (from > 0 && text[from - 1] != ' ' && text[from - 1] != '\n' && text[from - 1] != '\r')
            --from;
        const std::string_view token = text.substr(from, end - from);
        const bool number = !token.empty() && (token[0] == '-' || token[0] == '.' || (token[0] >= '0' && token[0] <= '9'));
        const bool path = token == "m" || token == "l" || token == "c" || token == "v" || token == "y" ||
                          token == "h" || token == "re";
        // The first token that is neither number nor path operator ends the search. In "0 J 10 10
        // m 20 20 l" that is "J", so the start is the first 10 and the operand of "J" stays
        // outside.
        if (token.empty() || (!number && !path))
            break;
        start = from;
        end = from;
    }
    return start;
}

void TOruGenericPSDevice::WriteDashGaps(size_t pathStart, size_t pathEnd)
{
    // In opaque mode the gaps of a styled line take the background colour: the same path
    // again, dashed where the pen leaves its gaps.
    std::vector<double> lengths = DashLengths();
    // The pattern must consist of pairs of dash and gap. With an odd count PDF swaps their roles
    // on each pass, and moving the pattern by one entry would not give the gaps.
    if (lengths.size() < 2 || lengths.size() % 2 != 0 || pathEnd <= pathStart)
        return;
    double period = 0;
    for (const double v : lengths)
        period += v;
    // For 18, 6 the rotated pattern is 6 on, 18 off, with a period of 24 and a phase of 24 - 18 =
    // 6. The line thus starts in the pause, where the pen draws its dash, and paints after 18
    // units, where the pen leaves its gap.
    const double phase = period - lengths[0];
    std::rotate(lengths.begin(), lengths.begin() + 1, lengths.end());
    // A copy is needed because the writes below may move the memory the view points into.
    const std::string path(FBuffer->View().substr(pathStart, pathEnd - pathStart));
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    // The colour, dash and cap set here are taken back by the "Q" at the end, so the written-state
    // record needs no change. Flat caps keep the gap strokes from running over the dashes.
    b.WriteText("q ");
    b.WriteColor(ResolvedColor(DC().FBkColor), "RG ");
    b.WriteText("[");
    b.WriteFloats(lengths.data(), static_cast<int32_t>(lengths.size()) - 1);
    b.WriteText("] ");
    b.WriteFloat(phase);
    b.WriteText("d 0 J ");
    b.WriteText(path);
    b.WriteText("S Q ");
}

bool TOruGenericPSDevice::StyledDash(uint8_t style)
{
    return (style >= psDash && style <= psDashDotDot) || style == psUserStyle || style == psAlternate;
}

namespace
{
// How a mix mode (SETROP2) paints: the blend and the colour it gives pen and brush. XOR, AND
// and OR with the pen blend exactly where pen or destination is black or white; the modes
// that need the destination inverted paint what they give on the white page.
enum TMixColor : uint8_t { mcAsIs, mcInverted, mcBlack, mcWhite };

struct TMix
{
    TOruBlend Blend;
    TMixColor Color;
};

TMix MixOf(int32_t rop2)
{
    switch (rop2)
    {
    case 1: case 2: case 5: return {blNormal, mcBlack};     // R2_BLACK, R2_NOTMERGEPEN, R2_MASKPENNOT
    case 3: return {blMultiply, mcInverted};                 // R2_MASKNOTPEN
    case 4: case 8: return {blNormal, mcInverted};           // R2_NOTCOPYPEN, R2_NOTMASKPEN
    case 6: return {blDifference, mcWhite};                  // R2_NOT
    case 7: return {blDifference, mcAsIs};                   // R2_XORPEN
    case 9: return {blMultiply, mcAsIs};                     // R2_MASKPEN
    case 10: return {blDifference, mcInverted};              // R2_NOTXORPEN
    case 12: return {blScreen, mcInverted};                  // R2_MERGENOTPEN
    case 15: return {blScreen, mcAsIs};                      // R2_MERGEPEN
    case 16: return {blNormal, mcWhite};                     // R2_WHITE
    // Mode 11 ends up here as well; WritePaintOperator drops both stroke and fill for it.
    default: return {blNormal, mcAsIs};                      // R2_COPYPEN, R2_MERGEPENNOT
    }
}

uint32_t MixColor(uint32_t color, TMixColor mix)
{
    switch (mix)
    {
    // Inverting works on plain RGB, so the colour is converted first: 0x0000FF becomes 0xFFFF00.
    case mcInverted: return (OruColorToRGB(color) & 0xFFFFFF) ^ 0xFFFFFF;
    case mcBlack: return 0;
    case mcWhite: return 0xFFFFFF;
    default: return color;
    }
}
}

void TOruGenericPSDevice::WriteGraphicsState(bool stroke, bool fill, TOruPDFDeviceWorkBuffer* buffer)
{
    if (!buffer)
        return;
    TOruWrittenState& r = WrittenState();
    TOruDCState& s = DC();
    const bool masking = MaskingShape();
    TMix mix = masking ? TMix{blNormal, mcAsIs} : MixOf(s.FRop2);
    // Without blending (output for PDF 1.3 readers) the pen and brush paint as they are.
    if ((stroke || fill) && !WriteBlend(*buffer, mix.Blend))
        mix = TMix{blNormal, mcAsIs};
    if (fill || r.FFillDirty)
    {
        // A pattern brings its own colours, so a mix that inverts or replaces the colour paints a
        // plain one. Pattern number 0 means that none is available and also leads to the plain
        // colour.
        const bool patterned = mix.Color == mcAsIs && BrushIsPattern();
        const int32_t pattern = !patterned ? 0 : masking ? StencilPattern(FMaskedColor) : BrushPattern();
        if (pattern != 0)
        {
            if (r.FFillDirty || r.FFillPattern != pattern)
            {
                buffer->WriteText("/Pattern cs /P");
                buffer->WriteInt(pattern, true);
                buffer->WriteText("scn ");
                r.FFillPattern = pattern;
            }
        }
        else if (const uint32_t color = masking ? FMaskedColor : MixColor(ResolvedColor(s.FBrushColor), mix.Color);
                 r.FFillDirty || r.FFillPattern != 0 || r.FFillColor != color)
        {
            buffer->WriteColor(color, "rg ");
            r.FFillColor = color;
            // "rg" leaves the pattern colour space. Forgetting the number makes the same pattern
            // be selected in full when it is wanted again.
            r.FFillPattern = 0;
        }
        r.FFillDirty = false;
    }
    if (!stroke && !r.FStrokeDirty)
        return;
    if (const uint32_t color = masking ? FMaskedColor : MixColor(ResolvedColor(s.FPenColor), mix.Color);
        r.FStrokeDirty || r.FStrokeColor != color)
    {
        buffer->WriteColor(color, "RG ");
        r.FStrokeColor = color;
    }
    const ld w = LineWidth();
    // With a coordinate precision other than 1 the number written can change while the width stays
    // the same, because ContentMatrix switches the divisor off for rotated matrices. The width is
    // then written each time.
    if (r.FStrokeDirty || w != r.FLineWidth || FDCStack.FMapping.CoordPrecision != 1)
    {
        buffer->WriteScaledFloat(static_cast<double>(w));
        buffer->WriteText("w ");
        r.FLineWidth = w;
    }
    WriteDashPattern();
    buffer->WriteInt(s.FPenCap, true);
    buffer->WriteText("J ");
    // Joins and the miter limit show on geometric pens only; PDF's defaults stand otherwise.
    if (s.FPenGeometric && s.FPenJoin != r.FLineJoin)
    {
        buffer->WriteInt(s.FPenJoin, true);
        buffer->WriteText("j ");
        r.FLineJoin = s.FPenJoin;
    }
    // The limit has a meaning for mitred joins alone, which are join 0 in PDF.
    if (s.FPenGeometric && s.FPenJoin == 0 && s.FMiterLimit != r.FMiterLimit)
    {
        buffer->WriteFloat(s.FMiterLimit);
        buffer->WriteText("M ");
        r.FMiterLimit = s.FMiterLimit;
    }
    r.FStrokeDirty = false;
}

// The text state operators that differ from the written state: rise, colour, rendering
// mode, spacings and horizontal scaling.
float TOruGenericPSDevice::TextRise(const TOruDCState& d, float fontSize)
{
    // Superscript wins when both are set. A font size of 12 gives a rise of 6 for superscript and
    // -4 for subscript.
    if (d.FSuperscript)
        return fontSize / 2;
    return d.FSubscript ? -fontSize / 3 : 0;
}

void TOruGenericPSDevice::WriteTextState(TOruPDFDeviceWorkBuffer& buffer, float fontSize)
{
    TOruWrittenState& r = WrittenState();
    TOruDCState& d = DC();
    WriteBlend(buffer, blNormal);       // text paints as it is, whatever the mix mode
    if (r.FTextDirty || r.FSubscript != d.FSubscript || r.FSuperscript != d.FSuperscript)
    {
        if (d.FSuperscript || d.FSubscript)
            buffer.WriteScaledFloat(TextRise(d, fontSize));
        else
            buffer.WriteInt(0, true);
        // This changes the device context itself, so the subscript does not come back when the
        // superscript is switched off.
        if (d.FSuperscript)
            d.FSubscript = 0;
        buffer.WriteText("Ts ");
        r.FSubscript = d.FSubscript;
        r.FSuperscript = d.FSuperscript;
    }
    // Text is filled with the same PDF colour as a brush, so both are tracked in the one field
    // FFillColor.
    if (const uint32_t color = ResolvedColor(d.FTextColor); r.FTextDirty || r.FFillColor != color)
    {
        buffer.WriteColor(color, "rg ");
        r.FFillColor = color;
    }
    if (d.FOutlineTextSet && (r.FTextDirty || d.FOutlineText))
        buffer.WriteText(d.FOutlineText ? "1 Tr " : "0 Tr ");
    // Spacings are compared in thousandths, so 0.1234 after 0.1231 writes nothing: both round to
    // 123.
    if ((d.FCharSpacing != 0 || r.FCharSpacing != 0) &&
        RoundEven(d.FCharSpacing * 1000.0) != RoundEven(r.FCharSpacing * 1000.0))
    {
        buffer.WriteFloat(d.FCharSpacing);
        buffer.WriteText("Tc ");
        r.FCharSpacing = d.FCharSpacing;
    }
    if ((d.FWordSpacing != 0 || r.FWordSpacing != 0) &&
        RoundEven(d.FWordSpacing * 1000.0) != RoundEven(r.FWordSpacing * 1000.0))
    {
        buffer.WriteFloat(d.FWordSpacing);
        buffer.WriteText("Tw ");
        r.FWordSpacing = d.FWordSpacing;
    }
    // 0 means "not set" for either scale, and the other one then counts alone. Two set values
    // multiply: 0.8 and 0.5 give 0.4, written as "40 Tz", while 0 for both goes back to 100.
    const float h = FTextHorzScale == 0 ? d.FHorzScale : d.FHorzScale == 0 ? FTextHorzScale : d.FHorzScale * FTextHorzScale;
    if ((h != 0 || r.FHorzScale != 0) && h != r.FHorzScale)
    {
        if (h == 0)
            buffer.WriteText("100 Tz ");
        else
        {
            buffer.WriteFloat(h * 100.0);
            buffer.WriteText("Tz ");
        }
        r.FHorzScale = h;
    }
    r.FTextDirty = false;
}

void TOruGenericPSDevice::WriteStrokeFillState(bool stroke, bool fill)
{
    // Inside a path bracket a state operator would land between the path operators, so nothing is
    // written there.
    if (FPathDepth <= 0)
        WriteGraphicsState(stroke, fill, FBuffer.get());
}

bool TOruGenericPSDevice::WritePendingMoveTo()
{
    WriteDashPattern();
    // The current point of the content is still the right one, so the line can go on without a new
    // "m". The result tells the caller whether a figure was begun.
    if (!FResendPosition)
        return false;
    FBuffer->WriteCoord(FCurrentX);
    FBuffer->WriteCoord(PageY(FCurrentY));
    FBuffer->WriteText("m ");
    FResendPosition = false;
    return true;
}

// ---- painting ----

void TOruGenericPSDevice::PaintNow(bool stroke, bool fill)
{
    // Set before the call so that a figure with neither stroke nor fill is still ended with "n".
    // Inside a bracket the painting waits for the bracket's own end.
    FPathPending = true;
    if (FPathDepth <= 0)
        WritePaintOperator(stroke, fill, false);
}

void TOruGenericPSDevice::PaintPendingByMode()
{
    if (FPendingPaint == 0)
        return;
    const TOruDCState& s = DC();
    // The values are 1 for stroke, 2 for fill, 3 for both and 4 for clip; 0 means that nothing
    // waits.
    const uint8_t mode = FPendingPaint;
    WritePaintOperator((mode == 1 || mode == 3) && s.FPenStyle != psNull, (mode == 2 || mode == 3) && s.FBrushStyle != bsNull,
                       mode == 4);
}

void TOruGenericPSDevice::WritePaintOperator(bool stroke, bool fill, bool clip)
{
    const TOruDCState& s = DC();
    // With this option a shape that would be filled gets an outline, even if no stroke was asked
    // for.
    if (fill && (FSettings.DrawOptions & doNoFills))
    {
        fill = false;
        stroke = true;
    }
    // The high byte must be 0, because otherwise the low bytes may be a palette index and not a
    // colour.
    if (fill && (FSettings.DrawOptions & doSkipWhite) && (s.FBrushColor & 0xFFFFFF) == 0xFFFFFF && (s.FBrushColor >> 24) == 0)
        fill = false;
    if (fill && s.FBrushStyle == bsNull)
        fill = false;
    if (stroke && s.FPenStyle == psNull)
        stroke = false;
    constexpr int32_t kR2Nop = 11;
    if (s.FRop2 == kR2Nop)
        stroke = fill = false;          // the path is built and left unpainted
    if (MaskingShape())
    {
        // A mask leaves the page where it is light.
        fill = fill && (BrushIsPattern() || OruIsDarkColor(ResolvedColor(s.FBrushColor)));
        stroke = stroke && OruIsDarkColor(ResolvedColor(s.FPenColor));
    }
    if (!PathIsOpen())
    {
        // Nothing was built since the last painting: there is nothing to paint or clip.
        FPendingPaint = 0;
        FPathPending = false;
        FResendPosition = true;
        return;
    }
    if (!FStateWritten)
        WriteStateBeforePath(stroke, fill);
    const bool winding = s.FWindingFill != 0;
    const bool gaps = stroke && !clip && s.FBkOpaque && StyledDash(s.FPenStyle);
    // Both positions are taken before any clip or painting operator is added, since PathStart
    // reads backwards from the end of the buffer and would stop at such an operator at once.
    const size_t pathEnd = gaps ? static_cast<size_t>(FBuffer->Length()) : 0;
    const size_t pathStart = gaps ? PathStart() : 0;
    if (clip)
    {
        FBuffer->WriteText(winding ? "W " : "W* ");
        FPathPending = true;
    }
    // "b" also closes the last figure while "S" leaves it open; the forms with a star use the
    // even-odd rule. A path without paint still needs "n", or the next operators would fall inside
    // it.
    if (stroke && fill)
        FBuffer->WriteText(winding ? "b " : "b* ");
    else if (stroke)
        FBuffer->WriteText("S ");
    else if (fill)
        FBuffer->WriteText(winding ? "f " : "f* ");
    else if (FPathPending)
        FBuffer->WriteText("n ");
    if (gaps)
        WriteDashGaps(pathStart, pathEnd);
    FPendingPaint = 0;
    FPathPending = false;
    FResendPosition = true;
}

void TOruGenericPSDevice::WriteStateBeforePath(bool stroke, bool fill)
{
    // A path object takes no state operators between its construction and its painting, so
    // the state of the painting goes in front of the path built.
    const size_t start = PathStart();
    // The path is copied out before the buffer is cut, as the view would otherwise show text that
    // is about to be overwritten.
    const std::string path(FBuffer->View().substr(start));
    FBuffer->Truncate(static_cast<int32_t>(start));
    WriteGraphicsState(stroke, fill, FBuffer.get());
    // Operators that only repeat the ones written right before the path are left out.
    const std::string_view text = FBuffer->View();
    const std::string_view state = text.substr(start);
    // If the buffer already ended in "0 J " before the path and the new state is just "0 J ", the
    // second one is cut off again. A state longer than the text before it cannot be a repetition,
    // which the size test rules out before the subtraction.
    if (!state.empty() && start >= state.size() && text.substr(start - state.size(), state.size()) == state)
        FBuffer->Truncate(static_cast<int32_t>(start));
    FBuffer->WriteText(path);
}

void TOruGenericPSDevice::PaintPath(bool stroke, bool fill)
{
    if (FMode != cmGraphics)
        return;
    WritePaintOperator(stroke, fill, false);
    FPendingPaint = 0;
    // A painted path is used up, so SelectClipPath must not take it afterwards.
    FPathCapturable = false;
}

void TOruGenericPSDevice::BeginPath(int32_t kind)
{
    // Matrix, clip and stroke state are written first, so that the text from FPathTextStart on
    // begins with the path itself.
    BeginGraphics();
    WriteStrokeFillState(true, false);
    if (FPathDepth <= 0)
    {
        // A clip path is this bracket's operators, in the matrix in force now.
        FPathTextStart = static_cast<size_t>(FBuffer->Length());
        FPathMatrix = WrittenState().FMatrix;
        FPathCapturable = true;
    }
    TOruGenericDevice::BeginPath(kind);
}

void TOruGenericPSDevice::CloseFigure()
{
    // Closes the figure of an open path bracket; outside one every figure is painted already.
    if (FMode != cmGraphics || FPathDepth <= 0 || !PathIsOpen())
        return;
    FBuffer->WriteText("h ");
    // After "h" the PDF current point is the start of the figure, and the tracked position has to
    // follow it or the next line would begin elsewhere.
    if (FHasFigureStart)
    {
        FCurrentX = FFigureStartX;
        FCurrentY = FFigureStartY;
    }
}

// ---- what later layers add ----

void TOruGenericPSDevice::GdiComment(const TOruByteReader& data)
{
    // Other comments are ignored, as Windows itself does when it plays the metafile.
    TOruCommandComment command;
    if (!ReadCommandComment(data, command))
        return;
    const TOruRect rect = CommandRect(command.Code, command.Rect, true);
    bool handled = false;
    // Codes from 3000 on hand over their payload as bytes; lower ones get it converted to text
    // first.
    if (command.Code >= 3000)
        ExecuteDataCommand(rect, command.Code, command.Payload, handled);
    else
        ExecuteTextCommand(rect, command.Code, CommentText(command.Payload), handled);
}

TOruRect TOruGenericPSDevice::CommandRect(int32_t code, const TOruRect& stored, bool yAxisUpNegates)
{
    // Codes from 2000 on carry page points (image rectangles) and are used as they stand.
    if (code >= 2000)
        return stored;
    TOruRect rect = stored;
    if (yAxisUpNegates && DC().FYAxisUp)
    {
        // INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX instead of
        // overflowing.
        const auto negate = [](int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; };
        rect.Top = negate(rect.Top);
        rect.Bottom = negate(rect.Bottom);
    }
    // The two corners are mapped as they come and are not sorted, so Top may be greater than
    // Bottom in the result.
    TOruPoint p1, p2;
    TransformToPage(rect.Left, rect.Top, p1);
    TransformToPage(rect.Right, rect.Bottom, p2);
    return {p1.x, p1.y, p2.x, p2.y};
}

// ExtTextOut and the text object are in OruTextOut.cpp.

void TOruGenericPSDevice::SelectTextFont(TOruPDFDeviceWorkBuffer*, float) {}

// A fixed figure, not measured from a font; the text widths and font extents below are constants
// of the same kind.
int32_t TOruGenericPSDevice::GetFontAvgWidth()
{
    return 10;
}

long double TOruGenericPSDevice::TextWidthA(const char*, int32_t, float)
{
    return 100;
}

bool TOruGenericPSDevice::IsStandardFont()
{
    return false;
}

long double TOruGenericPSDevice::TextWidthW(const char16_t*, int32_t, float)
{
    return 100;
}

void TOruGenericPSDevice::GetFontExtents(float, int32_t& ascent, int32_t& height)
{
    ascent = 10;
    height = 10;
}

// false says that no widths are known, and the caller's array is left untouched.
bool TOruGenericPSDevice::GetCharWidthsA(const char*, int32_t, float, int32_t*)
{
    return false;
}

bool TOruGenericPSDevice::GetCharWidthsW(const char16_t*, int32_t, float, int32_t*)
{
    return false;
}

void TOruGenericPSDevice::UnicodeToFontText(const char16_t* text, int32_t length, std::string& bytes)
{
    bytes.clear();
    // Only the low byte of each unit is kept, so U+0041 and U+0141 both give 0x41. A null text
    // gives an empty result whatever the length says.
    for (int32_t i = 0; text && i < length; ++i)
        bytes += static_cast<char>(text[i] & 0xFF);
}

void TOruGenericPSDevice::ExecuteTextCommand(const TOruRect&, int32_t, const std::string&, bool&) {}

void TOruGenericPSDevice::ExecuteDataCommand(const TOruRect&, int32_t, const TOruByteReader&, bool&) {}

void TOruGenericPSDevice::DrawThumbnailRect(int32_t, int32_t, int32_t, int32_t, uint32_t) {}

void TOruGenericPSDevice::AddLinkArea(int32_t, int32_t, int32_t, int32_t, const std::string&, const std::string*) {}

void TOruGenericPSDevice::RegisterCharsA(const char*, int32_t) {}

void TOruGenericPSDevice::RegisterCharsW(const char16_t*, int32_t) {}

// With false the list of runs is left as the caller passed it.
bool TOruGenericPSDevice::CompositeGlyphRuns(const char16_t*, int32_t, bool, std::vector<TOruGlyphRun>&)
{
    return false;
}

bool TOruGenericPSDevice::ShapedGlyphRuns(const char16_t*, int32_t, bool, std::vector<TOruGlyphRun>&)
{
    return false;
}

void TOruGenericPSDevice::SelectCompositeTextState(float) {}

void TOruGenericPSDevice::SelectCompositeFont(int32_t, float) {}

// 0 is the "no pattern" answer, on which WriteGraphicsState falls back to the brush colour.
int32_t TOruGenericPSDevice::BrushPattern()
{
    return 0;
}

int32_t TOruGenericPSDevice::StencilPattern(uint32_t)
{
    return 0;
}

const char* BlendModeName(TOruBlend blend)
{
    static const char* const kNames[kBlendCount] = {"Normal", "Multiply", "Screen", "Difference"};
    // The names must stand in the order of the TOruBlend values; a value beyond the table is
    // answered with "Normal".
    return kNames[blend < kBlendCount ? blend : 0];
}

// An empty text means that blending is not available. WriteBlend then reports false and the plain
// colours are used.
std::string TOruGenericPSDevice::BlendOperator(TOruBlend)
{
    return std::string();
}

bool TOruGenericPSDevice::WriteBlend(TOruPDFDeviceWorkBuffer& buffer, TOruBlend blend)
{
    TOruWrittenState& r = WrittenState();
    if (r.FBlend == blend)
        return true;
    const std::string op = BlendOperator(blend);
    // The record keeps the old blend here, so it never claims a blend that was not written.
    if (op.empty())
        return false;
    buffer.WriteText(op);
    r.FBlend = blend;
    return true;
}

bool TOruGenericPSDevice::MaskingShape()
{
    constexpr int32_t kR2MaskPen = 9;
    return FMaskedBrush && DC().FRop2 == kR2MaskPen;
}

// The record is not updated, so the operator has to stand where a following "Q" takes it back.
std::string TOruGenericPSDevice::LocalBlend(TOruBlend blend)
{
    return blend == WrittenState().FBlend ? std::string() : BlendOperator(blend);
}

uint32_t TOruGenericPSDevice::ResolvedColor(uint32_t color)
{
    // PALETTEINDEX names an entry of the selected palette; PALETTERGB is the colour it carries.
    const uint32_t kind = color >> 24;
    if (kind == 0x02)
        return color & 0xFFFFFF;
    // The high byte tells the kind of colour. Apart from palette forms 1 and 2 the value passes
    // unchanged, high byte included.
    if (kind != 0x01)
        return color;
    const TOruBasicGDIObject* object = FObjects.GetObject(DC().FPalette);
    if (!object || object->FKind != okPalette)
        return 0;
    const auto& palette = static_cast<const TOruDvPalette&>(*object);
    const size_t index = color & 0xFFFF;
    // 0x01000003 reads entry 3. An index past the end gives black, as does a missing palette.
    return index < palette.FEntries.size() ? palette.FEntries[index] & 0xFFFFFF : 0;
}

// false leaves the three metrics unset, so the caller must not read them.
bool TOruGenericPSDevice::GetDecorationMetrics(float, float&, float&, float&)
{
    return false;
}
