// Text output of the content device: placement, fitting, background, decorations, links.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "common/OruText.h"
#include "content/OruPdfDC.h"
#include "platform/OruBidi.h"
#include "platform/OruPlatform.h"
#include "platform/OruShaper.h"

namespace
{
using ld = long double;

bool IsCJKCharset(uint8_t charset)
{
    return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The code of one glyph: a byte of an 8-bit font as a literal string, a glyph number of a
// composite font as four hexadecimal digits.
void WriteGlyphCode(TOruPDFDeviceWorkBuffer& buffer, std::string_view bytes, int32_t i, const uint16_t* glyphs)
{
    if (glyphs)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        const uint16_t g = glyphs[i];
        const char hex[6] = {'<', kDigits[g >> 12], kDigits[(g >> 8) & 15], kDigits[(g >> 4) & 15], kDigits[g & 15], '>'};
        buffer.WriteText(std::string_view(hex, 6));
        return;
    }
    buffer.WriteLiteralString(bytes.substr(static_cast<size_t>(i), 1));
}

// A marked-content span whose text readers copy instead of the glyphs inside it.
void BeginActualText(TOruPDFDeviceWorkBuffer& buffer, const std::u16string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex = "/Span<</ActualText<FEFF";
    for (const char16_t c : text)
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += kDigits[(c >> shift) & 15];
    buffer.WriteText(hex + ">>>BDC ");
}

// One TJ that starts glyph i at Origins[i] (or where the advances before it put it), in
// thousandths of a point from where the show starts. A number n in "TJ" moves the next glyph
// by -n/1000 of the font size; the written value is what the reader applies, so its rounding
// is carried into the next adjustment and nothing drifts. Font widths are in thousandths of a
// point; ems is the thousandths of a point of one TJ unit. Glyphs that shaping moves up or
// down (rises, in text space units, when given) are shown raised with "Ts", and the rise goes
// back to baseRise after them. The letters of a cluster with an ActualText are a marked-content
// span of their own; its marks follow the span, which readers measure from its first glyph to
// the end of its last.
struct TOruPlacedGlyphs
{
    std::string_view Bytes;
    const uint16_t* Glyphs = nullptr;
    const int32_t* FontWidths = nullptr;
    const long double* Origins = nullptr;
    // Or, for glyphs that each move on by their advance from the record: the advances, and the
    // thousandths of a point of one logical unit.
    const int32_t* Advances = nullptr;
    long double PerUnit = 0;
    const float* Rises = nullptr;
    const std::u16string* ActualTexts = nullptr;
    const uint8_t* SpanEnds = nullptr;  // 1 on the last glyph a span covers
    int32_t Count = 0;
};

// Shaped glyphs come with their origins, rises and spans; the others follow the advances, in a
// loop of their own that costs text which needs none of it nothing.
template <bool Shaped>
void WritePlacedShow(TOruPDFDeviceWorkBuffer& buffer, const TOruPlacedGlyphs& p, long double ems, long double hScale,
                     float baseRise = 0)
{
    float rise = baseRise;
    bool open = false, inSpan = false;
    long double actual = 0, next = 0;
    // The adjustment before the next glyph, written when that glyph is.
    double pending = 0;
    bool hasPending = false;
    if constexpr (Shaped)
    {
        hasPending = p.Count > 0 && p.Origins[0] != 0;
        if (hasPending)
        {
            pending = TOruPDFDeviceWorkBuffer::WrittenValue(static_cast<double>(-p.Origins[0] / ems));
            actual -= pending * ems;
        }
    }
    for (int32_t i = 0; i < p.Count; ++i)
    {
        if constexpr (Shaped)
        {
            const bool startsSpan = !p.ActualTexts[i].empty();
            const bool risesNow = p.Rises[i] != rise;
            if ((startsSpan || risesNow) && open)
            {
                buffer.WriteText("]TJ ");
                open = false;
            }
            if (risesNow)
            {
                rise = p.Rises[i];
                buffer.WriteScaledFloat(rise);
                buffer.WriteText("Ts ");
            }
            if (startsSpan)
            {
                BeginActualText(buffer, p.ActualTexts[i]);
                inSpan = true;
            }
        }
        if (!open)
            buffer.WriteText("[");
        open = true;
        if (hasPending)
            buffer.WriteFloat(pending);
        hasPending = false;
        WriteGlyphCode(buffer, p.Bytes, i, p.Glyphs);
        const long double glyph = p.FontWidths[i] * hScale;
        double n = 0;
        if (i + 1 < p.Count)
        {
            if constexpr (Shaped)
                next = p.Origins[i + 1];
            else
                next += p.PerUnit * p.Advances[i];
            n = TOruPDFDeviceWorkBuffer::WrittenValue(static_cast<double>(-(next - actual - glyph) / ems));
            pending = n;
            hasPending = true;
        }
        actual += glyph - n * ems;
        if (inSpan && p.SpanEnds[i])
        {
            // The span reaches to where the next cluster starts, so readers put its text there.
            if (hasPending)
                buffer.WriteFloat(pending);
            hasPending = false;
            buffer.WriteText("]TJ EMC ");
            open = inSpan = false;
        }
    }
    buffer.WriteText(open ? "]TJ \n" : "\n");
    if (rise != baseRise)
    {
        buffer.WriteScaledFloat(baseRise);
        buffer.WriteText("Ts ");
    }
}

// The horizontal scale the text state writes: the font's and the host's, either or both.
long double TextHorzScale(long double font, long double host)
{
    return host == 0 ? (font == 0 ? 1 : font) : (font == 0 ? host : font * host);
}

// The character a glyph of a run draws, or the first of its cluster.
int32_t CharacterOf(const TOruGlyphRun& run, size_t glyph)
{
    return run.Clusters.empty() ? run.First + static_cast<int32_t>(glyph) : run.Clusters[glyph];
}

void SetFace(TOruDCState& dc, const char* face)
{
    std::strncpy(dc.FFullFaceName, face, sizeof dc.FFullFaceName - 1);
    dc.FFullFaceName[sizeof dc.FFullFaceName - 1] = 0;
}
}

std::vector<int32_t> ClusterEnds(const TOruGlyphRun& run)
{
    std::vector<int32_t> starts = run.Clusters;
    std::sort(starts.begin(), starts.end());
    std::vector<int32_t> ends;
    ends.reserve(run.Clusters.size());
    for (const int32_t cluster : run.Clusters)
    {
        const auto next = std::upper_bound(starts.begin(), starts.end(), cluster);
        ends.push_back(next == starts.end() ? run.First + run.Length : *next);
    }
    return ends;
}

void TOruGenericPSDevice::TextOutBaseline(int32_t x, int32_t y, const char* text, const TOruRect* rect)
{
    TextOutBaselineDx(x, y, text, nullptr, text ? static_cast<int32_t>(std::strlen(text)) : 0, rect);
}

void TOruGenericPSDevice::TextOutBaselineDx(int32_t x, int32_t y, const char* text, const int32_t* dx, int32_t count,
                                            const TOruRect* rect)
{
    const uint8_t saved = DC().FTextAlignFlags;
    const TOruScopeExit restore([&]() noexcept { DC().FTextAlignFlags = saved; });
    DC().FTextAlignFlags = taBaseline;
    const TOruRect none;
    ExtTextOut(x, y, DC().FBkOpaque ? uint32_t{etoOpaque} : 0u, rect ? rect : &none, nullptr, text, count, dx);
}

void TOruGenericPSDevice::BeginText(int32_t& x, int32_t& y)
{
    if (!FOutputOpen)
        CheckOutput();
    if (!FOutputOpen)
        throw TOruError("Output is not open!");
    EndGraphicsMode();
    if (FMode == cmText && (FPageMatrixDirty || FDCStack.FMapping.TextRotated || FDCStack.FAspect != 1 ||
                            !ClipInForce()))
        EndText();
    if (FMode != cmText)
    {
        SyncClip();
        WriteTransform();
        FBuffer->WriteText("\nBT ");
        FTextMatrixDirty = true;
        FMode = cmText;
        FResendPosition = true;
        FTextX = FTextY = 0;
        WrittenState().FTextDirty = true;
    }
    if (!FTextMatrixDirty && !FDCStack.FMapping.TextRotated && !FDCStack.FFlipped && FDCStack.FAspect == 1)
        return;
    TOruMatrix r = FDCStack.GetTextRotation();
    if (FDCStack.FMapping.TextRotated)
    {
        r.e += static_cast<float>(x);
        r.f += static_cast<float>(PageY(y));
        x = y = 0;
    }
    // An upright rotation already holds the aspect and keeps the glyphs the right way up.
    const bool upright = FDCStack.FMapping.TextUpright;
    const double values[6] = {static_cast<double>((upright ? 1 : FDCStack.FAspect) * r.a), r.b, r.c,
                              FDCStack.FFlipped && !upright ? -static_cast<double>(r.d) : r.d, r.e, r.f};
    FBuffer->WriteFloats(values, 5);
    FBuffer->WriteText(" Tm\n");
    FTextMatrixDirty = false;
    FTextX = FTextY = 0;
    FPathPending = false;
}

void TOruGenericPSDevice::DrawDecoration(int32_t x0, int32_t y0, const TOruPoint& p1, const TOruPoint& p2,
                                         float lineWidth)
{
    if (FMode == cmText)
        FBuffer->WriteText(" ET ");
    FBuffer->WriteText(" q ");
    if (DC().FPenStyle != psSolid)
        FBuffer->WriteText("[] 0 d ");
    FBuffer->WriteColor(ResolvedColor(DC().FTextColor), "RG ");
    FBuffer->WriteScaledFloat(lineWidth);
    FBuffer->WriteText("w ");
    FBuffer->WriteScaledFloat(static_cast<double>(x0) + p1.x);
    FBuffer->WriteScaledFloat(PageYF(static_cast<double>(y0) + p1.y));
    FBuffer->WriteText("m ");
    FBuffer->WriteScaledFloat(static_cast<double>(x0) + p2.x);
    FBuffer->WriteScaledFloat(PageYF(static_cast<double>(y0) + p2.y));
    FBuffer->WriteText("l s Q ");
    FMode = cmIdle;
    FPageMatrixDirty = true;
    FResendPosition = true;
    WrittenState().FTextDirty = true;
}

bool TOruGenericPSDevice::DrawCJKRuns(int32_t x, int32_t y, uint32_t options, const TOruRect* rect,
                                      const char16_t* text, int32_t count, const int32_t* dx)
{
    // A string that is one CJK run stays whole; Latin characters go to the fallback face.
    bool narrow = false;
    for (int32_t i = 0; i < count && !narrow; ++i)
        narrow = text[i] <= 255;
    if (!narrow)
        return false;
    TOruDCState& dc = DC();
    const int32_t escapement = dc.FLogFont.Escapement;
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i)
        total += dx[i];
    const auto move = [&](int64_t by) {
        switch (escapement)
        {
        case 1800: x = static_cast<int32_t>(x - by); break;
        case 900: y = static_cast<int32_t>(y - by); break;
        case 2700: y = static_cast<int32_t>(y + by); break;
        default: x = static_cast<int32_t>(x + by); break;
        }
    };
    const uint8_t align = dc.FTextAlignFlags;
    if (align & taRight)
        move(-total);
    else if (align & taCenter)
        move(-total / 2);
    FSplittingRuns = true;
    const TOruScopeExit done([&]() noexcept {
        FSplittingRuns = false;
        DC().FTextAlignFlags = align;
    });
    DC().FTextAlignFlags = static_cast<uint8_t>(align & ~(taRight | taCenter));
    for (int32_t start = 0; start < count;)
    {
        const bool cjkRun = text[start] > 255;
        int32_t end = start;
        int64_t runWidth = 0;
        while (end < count && (text[end] > 255) == cjkRun)
            runWidth += dx[end++];
        if (cjkRun)
            ExtTextOut(x, y, options, rect, text + start, nullptr, end - start, dx + start);
        else
        {
            TOruDCState& state = DC();
            const uint8_t charset = state.FLogFont.CharSet;
            char face[sizeof state.FFullFaceName];
            std::memcpy(face, state.FFullFaceName, sizeof face);
            const TOruScopeExit back([&]() noexcept {
                DC().FLogFont.CharSet = charset;
                std::memcpy(DC().FFullFaceName, face, sizeof face);
                FLatinRun = false;
            });
            state.FLogFont.CharSet = 1;
            SetFace(state, FAnsiFallbackFont.c_str());
            FLatinRun = true;
            ExtTextOut(x, y, options, rect, text + start, nullptr, end - start, dx + start);
        }
        move(runWidth);
        start = end;
    }
    return true;
}

// The working values of one text output call, from the options to the decoration lines.
struct TOruTextRun
{
    TOruTextRun(TOruDCState& dc, int32_t x, int32_t y, const char16_t* wide, int32_t count)
        : Dc(dc), X(x), Y(y), Wide(wide), Count(count)
    {
    }

    TOruDCState& Dc;
    int32_t X, Y;
    const char16_t* Wide;
    int32_t Count;
    TOruRect Given;                     // the record's rectangle
    bool Opaque = false, Clipped = false;
    bool OpaqueCell = false;            // the background mode paints the text's cell
    uint8_t ScriptCharset = 0;          // a code page the letters need, set for the call
    bool Wingdings = false;             // the Wingdings bullet was drawn in Arial
    int32_t ClipLevel = 0;
    bool Cjk = false, GlyphPlacement = false, SingleGlyphs = false;
    std::u16string Display;             // Hebrew and Arabic in display order
    std::vector<int32_t> Advances;
    const int32_t* Widths = nullptr;    // the advances, or null
    std::string Bytes;                  // the text in the font's codes
    bool Composite = false;             // drawn by glyph numbers through composite fonts
    std::u16string Codes;               // the bytes of a symbol face as UTF-16 units
    std::vector<TOruGlyphRun> GlyphRuns;
    float Size = 0;
    float ShowSize = 0;                 // the size the glyphs are shown at
    int32_t Ascent = 0, Height = 0;
    int32_t Measured = 0;               // characters that count for the width
    int32_t A = 0;                      // the advance width, or the measured one without advances
    int32_t W = 0;                      // the measured width
    int32_t X0 = 0;                     // alignment offset along the baseline
    TOruRect Cell;
    int32_t B = 0;                      // baseline offset
    bool YUp = false;
    TOruPoint Under1, Under2, Strike1, Strike2;
    // The font's own decoration metrics at the size, when it has them.
    bool FontDecorations = false;
    float UnderlineDrop = 0, StrikeoutRise = 0, DecorationThickness = 0;
    int32_t RefX = 0, RefY = 0;         // the reference point before the text object moved it
};

namespace
{
// The width of the underline and strike-out: the font's own thickness, or a twelfth of the size.
float DecorationWidth(const TOruTextRun& t)
{
    return t.FontDecorations && t.DecorationThickness > 0 ? t.DecorationThickness : t.Size / 12;
}

// A Wingdings bullet, which is drawn as Arial's.
bool IsWingdingsBullet(const TOruTextRun& t)
{
    if (t.Bytes.size() != 1 || !SameTextAscii(t.Dc.FFullFaceName, "wingdings"))
        return false;
    const auto c = static_cast<uint8_t>(t.Bytes[0]);
    return c == 'l' || c == '?' || c == 159;
}

// A rectangle of more than one unit either way; (0, 0, 0, 0) and (0, 0, -1, -1) stand for none.
bool GivesRectangle(const TOruRect& r)
{
    return std::abs(static_cast<int64_t>(r.Right) - r.Left) > 1 || std::abs(static_cast<int64_t>(r.Bottom) - r.Top) > 1;
}

// Cyrillic or Greek text in an ANSI font is shown in the code page that holds its letters
// (Greek from U+0386 to U+03CE, the letters of code page 1253), not blanked by code page 1252.
uint8_t ScriptCharset(const char16_t* text, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (text[i] >= 1026 && text[i] <= 1103)
            return 204;
        if (text[i] >= 0x0386 && text[i] <= 0x03CE)
            return 161;
    }
    return 0;
}

// The cell of the text when the record gives no rectangle: the advance width along the
// baseline, the font height across it.
TOruRect TextCell(const TOruTextRun& t)
{
    TOruRect cell = t.Given;
    if (GivesRectangle(t.Given))
        return cell;
    const int64_t y = t.Y;
    cell.Left = t.X;
    cell.Right = ClampInt32(static_cast<int64_t>(t.X) + t.A);
    const uint8_t align = t.Dc.FTextAlignFlags;
    if (align & taBaseline)
    {
        cell.Top = ClampInt32(y - MulDiv(t.Height, 4, 5));
        cell.Bottom = ClampInt32(y + MulDiv(t.Height, 1, 5));
    }
    else if (align & taBottom)
    {
        cell.Top = ClampInt32(y - t.Height);
        cell.Bottom = t.Y;
    }
    else
    {
        cell.Top = t.Y;
        cell.Bottom = ClampInt32(y + t.Height);
    }
    return cell;
}

// Underline and strike-out relative to (x, y), along the text rotation.
void PlaceDecorations(TOruTextRun& t, const TOruMatrix& r)
{
    const int32_t b = t.B, x0 = t.X0, a = t.A, ascent = t.Ascent, height = t.Height;
    // The underline sits below the baseline by the font's own distance at its size; without it
    // one unit below.
    ld g = b + 1;
    ld factor = 1.12L;
    ld drop = 0;
    if (t.FontDecorations)
    {
        g = b;
        drop = std::max<ld>(1, t.UnderlineDrop);
    }
    if (t.YUp || r.d < 0)
    {
        g = -b;
        factor = 1.2L;
    }
    t.Under1 = {RoundEven(static_cast<double>(x0 * static_cast<ld>(r.a) - b * static_cast<ld>(r.c) * 1.12L)),
                RoundEven(static_cast<double>((g * factor + drop) * r.d - x0 * static_cast<ld>(r.b)))};
    t.Under2 = {RoundEven(static_cast<double>((static_cast<ld>(x0) + a) * r.a - b * static_cast<ld>(r.c) * 1.12L)),
                RoundEven(static_cast<double>((g * factor + drop) * r.d - (static_cast<ld>(x0) + a) * r.b))};
    if (t.YUp)
    {
        t.Under1.y = -t.Under1.y;
        t.Under2.y = -t.Under2.y;
    }
    // The strike-out at the font's own height above the baseline; without it at half the ascent.
    const ld rise = t.FontDecorations ? static_cast<ld>(t.StrikeoutRise) : ascent / 2;
    ld e;
    if (t.Dc.FTextAlignFlags & taBaseline)
        e = -rise;
    else if (t.Dc.FTextAlignFlags & taBottom)
        e = ascent - height - rise;
    else
        e = t.Dc.FXForm.eM22 < 0 ? -rise : ascent - rise;
    const ld h = (t.YUp || r.d < 0) ? -1.2L * e : e;
    t.Strike1 = {RoundEven(static_cast<double>(x0 * static_cast<ld>(r.a) - e * r.c)),
                 RoundEven(static_cast<double>(h * r.d - x0 * static_cast<ld>(r.b)))};
    t.Strike2 = {RoundEven(static_cast<double>((static_cast<ld>(x0) + a) * r.a - e * r.c)),
                 RoundEven(static_cast<double>(h * r.d - (static_cast<ld>(x0) + a) * r.b))};
}

}

void TOruGenericPSDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TOruRect* rect,
                                     const char16_t* wideText, const char* ansiText, int32_t count, const int32_t* dx)
{
    if ((!wideText && !ansiText) || count < 0)
        return;
    if (wideText && count == 1 && wideText[0] < 32)
        return;
    TOruTextRun t(DC(), x, y, wideText, count);
    TOruDCState& dc = t.Dc;
    const uint32_t bk = ResolvedColor(dc.FBkColor);
    const bool plainBackground = bk == 0xFFFFFF || bk == 0xFF000000;
    t.Given = rect ? *rect : TOruRect();
    // The opaque option fills the rectangle given. The text's own cell is painted by an
    // opaque background mode: in a metafile always, as GDI does, turned with the text; for a
    // host's drawing calls only with the opaque option and no rectangle, as an upright box.
    // Transparent text hides nothing beneath it.
    const bool skipBackground = (FSettings.DrawOptions & doSkipWhite) != 0 && plainBackground;
    const bool rectangle = GivesRectangle(t.Given);
    t.OpaqueCell = !skipBackground && (options & etoCellBackground) != 0;
    t.Opaque = (options & etoOpaque) != 0 && !skipBackground && (rectangle || (dc.FBkOpaque && !t.OpaqueCell));
    t.Clipped = (options & etoClipped) != 0 && (FSettings.DrawOptions & doNoTextClip) == 0 && (dc.FTextAlignFlags & taRight) == 0;
    if (count == 0)
    {
        // Nothing to show: only the background.
        if (t.Opaque && t.Given.Right != t.Given.Left)
            FillRectColor(t.Given.Left, t.Given.Top, ClampInt32(static_cast<int64_t>(t.Given.Right) - t.Given.Left),
                          ClampInt32(static_cast<int64_t>(t.Given.Bottom) - t.Given.Top), bk);
        return;
    }
    if (dc.FTextAlignFlags & taUpdateCP)
    {
        t.X = FCurrentX;
        t.Y = FCurrentY;
    }
    if (wideText && dc.FLogFont.CharSet == 0)
        t.ScriptCharset = ScriptCharset(wideText, count);
    // Put clip level, face and character set back however the call ends.
    const TOruScopeExit restore([&]() noexcept { RestoreAfterText(t); });
    if (t.ScriptCharset != 0)
        dc.FLogFont.CharSet = t.ScriptCharset;

    // The font resource comes first: everything below measures with it.
    SelectTextFont(nullptr, 0);
    const uint8_t charset = dc.FLogFont.CharSet;
    t.Cjk = IsCJKCharset(charset);
    t.GlyphPlacement = FLatinRun || (FSettings.DrawOptions & doGlyphPlacement) != 0 || charset == 2 || charset == 161;
    t.SingleGlyphs = t.GlyphPlacement;
    if (dx)
        t.Advances.assign(dx, dx + count);
    t.Widths = dx ? t.Advances.data() : nullptr;

    if (ansiText)
    {
        t.Bytes.assign(ansiText, static_cast<size_t>(count));
        // The bytes of a symbol face are its codes, which composite fonts draw by glyph.
        if (charset == 2 && !IsWingdingsBullet(t))
        {
            t.Codes.assign(t.Bytes.begin(), t.Bytes.end());
            for (char16_t& c : t.Codes)
                c &= 0xFF;
            t.Composite = CompositeGlyphRuns(t.Codes.data(), count, false, t.GlyphRuns);
        }
    }
    else
    {
        if (FSplittingRuns)
            t.GlyphPlacement = t.SingleGlyphs = true;
        if (t.Widths && t.Cjk && !FSplittingRuns && DrawCJKRuns(t.X, t.Y, options, rect, t.Wide, count, t.Widths))
            return;
        ChooseGlyphs(t, options);
    }
    SizeFont(t);
    const TOruMatrix m = FDCStack.GetMatrix();
    MeasureText(t);
    // UTF-16 text whose advances are not the font's own is placed glyph by glyph in one string,
    // so the words stay whole and every glyph starts where its advance says.
    if (t.Wide && t.Widths && !t.Cjk && !t.Composite && !t.GlyphPlacement && dc.FHorzScale == 0 && count > 1 &&
        AdvancesDifferFromFont(t, m))
        t.GlyphPlacement = true;
    AlignText(t);
    t.FontDecorations = GetDecorationMetrics(t.Size, t.UnderlineDrop, t.StrikeoutRise, t.DecorationThickness);
    PlaceDecorations(t, FDCStack.GetTextRotation());
    DrawThumbnailRect(t.X, t.Y, t.A, t.Under1.y - 1, ResolvedColor(dc.FTextColor));
    WriteTextBackground(t, bk);
    // CJK text is drawn condensed.
    if (t.Cjk)
        dc.FHorzScale = 0.8f;

    t.RefX = t.X;
    t.RefY = t.Y;
    BeginText(t.X, t.Y);
    const bool placedByMatrix = FDCStack.FMapping.TextRotated;   // the reference point went into the text matrix
    dc.FCharSpacing = 0;
    dc.FWordSpacing = 0;
    if (!(dc.FHorzScale != 0 || count < 2 || t.A == t.W || t.GlyphPlacement || t.Composite ||
          (FSettings.DrawOptions & doNoTextFit) != 0))
        FitBySpacing(t);
    if ((FSettings.AutoLinks & 0x01) != 0 && AddTextLink(t))
        return;
    t.ShowSize = SubstituteWingdingsBullet(t);
    if (t.Composite)
        SelectCompositeTextState(t.ShowSize);
    else
        SelectTextFont(FBuffer.get(), t.ShowSize);
    ShowGlyphs(t, m, placedByMatrix);
    // Glyph runs are marked as they are made.
    if (!t.Composite)
    {
        if (t.Wide && !t.Wingdings)
            RegisterCharsW(t.Wide, count);
        else
            RegisterCharsA(t.Bytes.data(), static_cast<int32_t>(t.Bytes.size()));
    }
    DrawTextDecorations(t);
}

void TOruGenericPSDevice::RestoreAfterText(TOruTextRun& t) noexcept
{
    try
    {
        if (t.ClipLevel)
        {
            EndText();
            FBuffer->WriteText("Q ");
            PopWrittenState();
        }
    }
    catch (const TOruError&)
    {
        // The content is being abandoned with the error that brought us here.
    }
    if (t.Wingdings)
    {
        SetFace(DC(), "wingdings");
        DC().FLogFont.CharSet = 2;
        WrittenState().FTextDirty = true;
    }
    if (t.ScriptCharset != 0)
        DC().FLogFont.CharSet = 0;
}

// The glyphs of UTF-16 text. A script that needs shaping is shaped, in display order, through
// composite fonts. Other right-to-left text is put in display order first, as the Windows
// language pack does with or without advances. Then text the font's 8-bit encoding cannot
// carry, and glyph numbers, go by glyph through a composite font of the face. Glyph numbers
// are already shaped and in display order. The paragraph direction (ETO_RTLREADING) only
// matters for text with right-to-left letters: neutral characters take it.
void TOruGenericPSDevice::ChooseGlyphs(TOruTextRun& t, uint32_t options)
{
    const bool glyphNumbers = (options & etoGlyphIndex) != 0;
    const bool rightToLeft = (options & etoRtlReading) != 0;
    const std::u16string_view text(t.Wide, static_cast<size_t>(t.Count));
    // Below U+0300 nothing is shaped or reordered; one pass without branches tells.
    char16_t highest = 0;
    for (const char16_t c : text)
        highest = std::max(highest, c);
    const bool complex = !glyphNumbers && highest >= 0x0300;
    if (complex && OruNeedsShaping(text))
        t.Composite = ShapedGlyphRuns(t.Wide, t.Count, rightToLeft, t.GlyphRuns);
    if (complex && !t.Composite && OruHasRightToLeft(text))
        ReorderForDisplay(t, rightToLeft);
    UnicodeToFontText(t.Wide, t.Count, t.Bytes);
    if (!t.Composite && !IsWingdingsBullet(t))
        t.Composite = CompositeGlyphRuns(t.Wide, t.Count, glyphNumbers, t.GlyphRuns);
}

// Right-to-left text is shown in display order; the advances follow their characters.
void TOruGenericPSDevice::ReorderForDisplay(TOruTextRun& t, bool rightToLeft)
{
    std::vector<int32_t> order;
    if (FPlatform.Bidi.Reorder(std::u16string_view(t.Wide, static_cast<size_t>(t.Count)), rightToLeft, t.Display,
                               order) &&
        t.Display.size() == static_cast<size_t>(t.Count))
    {
        OruPermuteToDisplay(order, t.Advances.data(), t.Advances.size());
        t.Wide = t.Display.c_str();
    }
}

// The font size; a positive height is the cell height, and the size goes down in steps of
// 0.5 until the cell fits (or the size reaches 0.5). The cell grows with the size, so the
// step is found by bisection: a few measurements for any size, and an end even where a
// step of 0.5 no longer changes a float that large.
void TOruGenericPSDevice::SizeFont(TOruTextRun& t)
{
    const int32_t height = t.Dc.FLogFont.Height;
    t.Size = std::fabs(static_cast<float>(height));
    GetFontExtents(t.Size, t.Ascent, t.Height);
    if (height <= 0 || t.Height <= height || t.Size <= 0.5f)
        return;
    const double start = t.Size;
    const auto stepped = [start](int64_t steps) { return static_cast<float>(start - 0.5 * steps); };
    int64_t tooLarge = 0;
    int64_t fits = static_cast<int64_t>(std::ceil((start - 0.5) / 0.5));   // the last step taken
    while (fits - tooLarge > 1)
    {
        const int64_t mid = tooLarge + (fits - tooLarge) / 2;
        GetFontExtents(stepped(mid), t.Ascent, t.Height);
        if (t.Height > height)
            tooLarge = mid;
        else
            fits = mid;
    }
    t.Size = stepped(fits);
    GetFontExtents(t.Size, t.Ascent, t.Height);
}

// The horizontal scale from the logical font's width, and the advance and measured widths;
// a trailing blank is left out of the width sums.
void TOruGenericPSDevice::MeasureText(TOruTextRun& t)
{
    TOruDCState& dc = t.Dc;
    if (dc.FLogFont.Width == 0 || t.Cjk)
        dc.FHorzScale = 0;
    else
    {
        const ld avg = static_cast<ld>(t.Size) * GetFontAvgWidth() / 1000;
        dc.FHorzScale = avg != 0 ? static_cast<float>(std::fabs(static_cast<ld>(dc.FLogFont.Width)) / avg) : 0;
        if (dc.FHorzScale == 1)
            dc.FHorzScale = 0;
        if (dc.FHorzScale != 0)
            t.GlyphPlacement = false;
    }
    const bool trailingBlank = t.Count > 1 && !t.Bytes.empty() && t.Bytes.back() == ' ';
    t.Measured = trailingBlank ? t.Count - 1 : t.Count;
    const int32_t measuredBytes = static_cast<int32_t>(t.Bytes.size()) - (trailingBlank ? 1 : 0);
    int64_t givenWidth = 0;
    if (t.Widths)
        for (int32_t i = 0; i < t.Measured; ++i)
            givenWidth += t.Widths[i];
    t.A = ClampInt32(givenWidth);
    if ((t.Cjk || t.GlyphPlacement || t.Composite) && t.A != 0)
    {
        t.W = t.A;
        return;
    }
    ld wl = t.A;
    if (t.Composite)
    {
        ld ems = 0;
        for (const TOruGlyphRun& run : t.GlyphRuns)
            for (size_t i = 0; i < run.Advances.size(); ++i)
                if (CharacterOf(run, i) < t.Measured)
                    ems += run.Advances[i];
        wl = ems * t.Size / 1000;
    }
    else if (!IsStandardFont())
        wl = t.Wide ? TextWidthW(t.Wide, t.Measured, t.Size) : TextWidthA(t.Bytes.data(), measuredBytes, t.Size);
    if (dc.FHorzScale != 0)
        wl *= dc.FHorzScale;
    t.W = RoundEven(static_cast<double>(FDCStack.FAspect * wl));
    // Widths are measured at the logical size, so the measured width is already in
    // logical units, like the advances it stands in for.
    if (t.A == 0)
        t.A = t.W;
}

// Alignment along the baseline, the current position, the text cell and the baseline offset.
void TOruGenericPSDevice::AlignText(TOruTextRun& t)
{
    TOruDCState& dc = t.Dc;
    t.A = std::max(t.A, -INT32_MAX);         // a width of INT32_MIN has no negative
    if (dc.FTextAlignFlags & taRight)
        t.X0 = -t.A;
    else if (dc.FTextAlignFlags & taCenter)
        t.X0 = -t.A / 2;
    if (dc.FTextAlignFlags & taUpdateCP)
    {
        // Right-aligned text ends at the current position, which moves back to its start.
        const bool backwards = (dc.FLogFont.Escapement == 1800) != ((dc.FTextAlignFlags & taRight) != 0);
        FCurrentX = ClampInt32(backwards ? static_cast<int64_t>(t.X) - t.A : static_cast<int64_t>(t.X) + t.A);
        FCurrentY = t.Y;
    }
    t.Cell = TextCell(t);
    if (dc.FTextAlignFlags & taBaseline)
        t.B = 0;
    else if (dc.FTextAlignFlags & taBottom)
        t.B = t.Ascent - t.Height;
    else
        t.B = t.Ascent;
    t.YUp = FDCStack.FYAxisUp != 0;
    if (t.YUp)
        t.B = -t.B;
}

// The clip of a clipped text (its cell) and the opaque background.
void TOruGenericPSDevice::WriteTextBackground(TOruTextRun& t, uint32_t bk)
{
    const TOruRect& cell = t.Cell;
    const int64_t cellHeight = t.YUp ? static_cast<int64_t>(cell.Bottom) - cell.Top
                                     : static_cast<int64_t>(cell.Top) - cell.Bottom;
    const int64_t cellWidth = static_cast<int64_t>(cell.Right) - cell.Left;
    if (t.Clipped && cell.Right != cell.Left)
    {
        BeginGraphics();
        FBuffer->WriteText("q ");
        PushWrittenState();
        t.ClipLevel = 1;
        if (t.Opaque)
        {
            FBuffer->WriteColor(bk, "rg ");
            WrittenState().FFillColor = bk;
        }
        FBuffer->WriteCoord(cell.Left);
        FBuffer->WriteCoord(PageY(cell.Top));
        FBuffer->WriteCoord(cellWidth);
        FBuffer->WriteCoord(cellHeight);
        FBuffer->WriteText(t.Opaque ? "re W f " : "re W n ");
    }
    else if (t.Opaque)
    {
        BeginGraphics();
        FBuffer->WriteColor(bk, "rg ");
        WrittenState().FFillColor = bk;
        FBuffer->WriteCoord(cell.Left);
        FBuffer->WriteCoord(PageY(cell.Top));
        FBuffer->WriteCoord(std::max(cellWidth, static_cast<int64_t>(t.Under2.x) - t.Under1.x));
        FBuffer->WriteCoord(cellHeight);
        FBuffer->WriteText("re f ");
    }
    if (t.OpaqueCell)
        FillTextCell(t, bk);
}

// The cell an opaque background mode paints: the advance width from the aligned start, from
// the ascent to the descent, turned with the escapement as the glyphs are. Inside the clip
// of a clipped text, so a rectangle given cuts it.
void TOruGenericPSDevice::FillTextCell(const TOruTextRun& t, uint32_t bk)
{
    if (t.A == 0 || t.Height == 0)
        return;
    const uint8_t align = t.Dc.FTextAlignFlags;
    const ld top = (align & taBaseline) ? -t.Ascent : (align & taBottom) ? -t.Height : 0;
    const TOruMatrix& r = FDCStack.GetTextRotation();
    const ld along[4] = {static_cast<ld>(t.X0), static_cast<ld>(t.X0) + t.A, static_cast<ld>(t.X0) + t.A,
                         static_cast<ld>(t.X0)};
    const ld across[4] = {top, top, top + t.Height, top + t.Height};
    BeginGraphics();
    FBuffer->WriteColor(bk, "rg ");
    WrittenState().FFillColor = bk;
    for (int i = 0; i < 4; ++i)
    {
        // Along the baseline and down across it, in logical units whose y grows downwards.
        const ld dx = along[i] * r.a - across[i] * r.c;
        const ld dy = (across[i] * r.d - along[i] * r.b) * (t.YUp ? -1 : 1);
        FBuffer->WriteScaledFloat(static_cast<double>(t.X + dx));
        FBuffer->WriteScaledFloat(PageYF(static_cast<double>(t.Y + dy)));
        FBuffer->WriteText(i == 0 ? "m " : "l ");
    }
    FBuffer->WriteText("h f ");
}

// Spacings that bring the measured width to the advance width, in text space units.
void TOruGenericPSDevice::FitBySpacing(TOruTextRun& t)
{
    // Along x one text space unit is the coordinate divisor times FAspect logical units; font
    // measures (the space, the size) are already in those units.
    const ld divisor = FBuffer->FCoordDivisor > 1 ? FBuffer->FCoordDivisor : 1;
    const ld aspect = FDCStack.FAspect != 0 ? FDCStack.FAspect : 1;
    TOruDCState& dc = t.Dc;
    ld diff = static_cast<ld>(t.A) - t.W;
    int32_t spaces = 0;
    for (size_t i = 0; i + 1 < t.Bytes.size(); ++i)
        spaces += t.Bytes[i] == ' ';
    if (diff != 0 && !FDCStack.FMapping.TextRotated)
    {
        if (spaces > 0)
        {
            const ld sw = TextWidthA(" ", 1, t.Size) * aspect;
            if (diff / spaces + sw / 2 >= 0)
            {
                dc.FWordSpacing = static_cast<float>(diff / spaces / divisor / aspect);
                diff = 0;
            }
            else if (t.A > 0 && t.W > 0)
            {
                // The face is far wider than the one the advances were made for (a replaced
                // face): halved spaces and tighter letters would close the gaps between the
                // words, so the run is condensed as a whole and its spaces keep their share.
                dc.FHorzScale = static_cast<float>(static_cast<ld>(t.A) / t.W);
                return;
            }
            else
            {
                dc.FWordSpacing = static_cast<float>(-sw / 2 / divisor / aspect);
                diff += sw * spaces / 2;
            }
            --spaces;
        }
        if (diff != 0 && t.Count - spaces - 1 != 0)
        {
            ld cs = diff / (t.Count - spaces - 1) / divisor / aspect;
            const ld least = -static_cast<ld>(t.Size) / 5 / divisor;
            if (cs < least)
                cs = least;
            dc.FCharSpacing = static_cast<float>(cs);
        }
    }
    const TOruXForm& xf = dc.FXForm;
    if (xf.eM11 != 0 && xf.eM22 != 0)
    {
        const ld ratio = std::fabs(static_cast<ld>(xf.eM22) / xf.eM11);
        if (ratio > 1)
        {
            dc.FCharSpacing = static_cast<float>(dc.FCharSpacing / ratio);
            dc.FWordSpacing = static_cast<float>(dc.FWordSpacing / ratio);
        }
    }
}

// Text starting with http:// becomes a link to that address, text starting with bookm:// a
// link to a destination; true when the text is not to be drawn.
bool TOruGenericPSDevice::AddTextLink(const TOruTextRun& t)
{
    // Web addresses of either scheme, written in any case.
    const std::string scheme = LowerAscii(t.Bytes.substr(0, 8));
    const bool web = StartsWith(scheme, "http://") || StartsWith(scheme, "https://");
    const bool bookmark = StartsWith(t.Bytes, "bookm://");
    if (!web && !bookmark)
        return false;
    TOruPoint p1, p2;
    if (FDCStack.FMapping.TextRotated)
    {
        // The box around the rotated text: its baseline from the underline's ends and the same
        // line raised by the font size across the baseline.
        const TOruMatrix r = FDCStack.GetTextRotation();
        const int32_t upX = RoundEven(-t.Size * static_cast<double>(r.b));
        const int32_t upY = RoundEven(-t.Size * static_cast<double>(r.a));
        const TOruPoint corners[4] = {t.Under1, t.Under2, {t.Under1.x + upX, t.Under1.y + upY},
                                      {t.Under2.x + upX, t.Under2.y + upY}};
        for (int i = 0; i < 4; ++i)
        {
            TOruPoint p;
            TransformToPage(t.RefX + corners[i].x, t.RefY + corners[i].y, p);
            p1 = i == 0 ? p : TOruPoint{std::min(p1.x, p.x), std::min(p1.y, p.y)};
            p2 = i == 0 ? p : TOruPoint{std::max(p2.x, p.x), std::max(p2.y, p.y)};
        }
    }
    else
    {
        TransformToPage(ClampInt32(static_cast<int64_t>(t.RefX) + t.Under1.x),
                        ClampInt32(static_cast<int64_t>(t.RefY) + t.Under1.y), p1);
        TransformToPage(ClampInt32(static_cast<int64_t>(t.RefX) + t.Under2.x),
                        ClampInt32(static_cast<int64_t>(t.RefY) + t.Under2.y - RoundEven(t.Size)), p2);
    }
    const int32_t left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
    const std::string target = web ? t.Bytes : t.Bytes.substr(8, 255);
    AddLinkArea(left, top, ClampInt32(std::abs(static_cast<int64_t>(p2.x) - p1.x)),
                ClampInt32(std::abs(static_cast<int64_t>(p2.y) - p1.y)), target, nullptr);
    return bookmark;
}

// The Wingdings bullet is Arial's; gives the size to show the text at.
float TOruGenericPSDevice::SubstituteWingdingsBullet(TOruTextRun& t)
{
    if (t.Composite || !IsWingdingsBullet(t))
        return t.Size;
    const auto c = static_cast<uint8_t>(t.Bytes[0]);
    t.Wingdings = true;
    t.Bytes[0] = static_cast<char>(149);
    SetFace(t.Dc, "Arial");
    t.Dc.FLogFont.CharSet = 1;
    WrittenState().FTextDirty = true;
    return c == 'l' ? t.Size * 2 : t.Size;
}

// True when a glyph of the text would start more than a quarter point from where the advances
// put it if the font's own widths were used, and placing each glyph exactly opens no gap or overlap
// that readers take for a word break or a lost space (a face with other widths than the one the
// text was laid out in, or justified spaces): then spreading the difference evenly keeps the words.
bool TOruGenericPSDevice::AdvancesDifferFromFont(const TOruTextRun& t, const TOruMatrix& m)
{
    const float sPt = static_cast<float>(std::fabs(static_cast<ld>(m.d)) * t.Size);
    if (sPt <= 0 || static_cast<int32_t>(t.Bytes.size()) != t.Count)
        return false;
    const ld ax = std::fabs(static_cast<ld>(m.a)) * 1000;
    const ld wordGap = 0.08L * 1000 * sPt;
    ld drift = 0;
    bool differs = false;
    // Widths a few glyphs at a time, so that text laid out in another face stops early.
    constexpr int32_t kBatch = 8;
    int32_t fontWidths[kBatch] = {};
    for (int32_t i = 0; i + 1 < t.Count; ++i)
    {
        if (i % kBatch == 0 && !GetCharWidthsW(t.Wide + i, std::min(kBatch, t.Count - 1 - i), sPt, fontWidths))
            return false;
        const ld excess = ax * t.Widths[i] - fontWidths[i % kBatch];
        if (std::fabs(excess) > wordGap)
            return false;
        drift += excess;
        differs = differs || std::fabs(drift) > 250;
    }
    return differs;
}

// Moves to the start of the text and shows it: glyph by glyph for CJK and single-glyph
// text with advances, as one string with glyph adjustments under glyph placement, else as
// one string.
void TOruGenericPSDevice::ShowGlyphs(TOruTextRun& t, const TOruMatrix& m, bool placedByMatrix)
{
    TOruDCState& dc = t.Dc;
    // Under a stretched mapping a text space unit is FAspect logical units along x, so the
    // alignment offset and the advances are converted with the position. Text placed by its
    // matrix only moves by the baseline offset, without the page's y reference.
    const int32_t y = placedByMatrix ? ClampInt32(static_cast<int64_t>(PageY(t.B)) - PageY(0))
                                     : PageY(ClampInt32(static_cast<int64_t>(t.Y) + t.B));
    const ld aspect = FDCStack.FAspect != 0 ? FDCStack.FAspect : 1;
    const auto toTextX = [aspect](int64_t logical) { return RoundEven(static_cast<double>(logical / aspect)); };
    int64_t logicalX = static_cast<int64_t>(t.X) + t.X0;
    int32_t x = toTextX(logicalX);
    const auto moveTo = [&](int32_t px, int32_t py) {
        FBuffer->WriteCoord(static_cast<int64_t>(px) - FTextX);
        FBuffer->WriteCoord(static_cast<int64_t>(py) - FTextY);
        FBuffer->WriteText("Td");
        FTextX = px;
        FTextY = py;
    };
    const int32_t count = t.Count;
    if (t.Composite)
    {
        ShowGlyphRuns(t, m, y, logicalX);
        return;
    }
    // Glyph placement under a horizontal scale keeps a move per glyph; otherwise glyph placement
    // is one string of adjusted glyphs, which readers keep as words.
    if (t.Wide && t.Widths && (t.Cjk || (t.SingleGlyphs && !t.GlyphPlacement && count > 1)))
    {
        for (int32_t i = 0; i < count; ++i)
        {
            std::string one;
            UnicodeToFontText(t.Wide + i, 1, one);
            moveTo(x, y);
            FBuffer->WriteLiteralString(one);
            FBuffer->WriteText("Tj ");
            logicalX += t.Widths[i];
            x = toTextX(logicalX);
        }
        return;
    }
    std::vector<int32_t> fontWidths(t.Bytes.size());
    const ld hScale = TextHorzScale(dc.FHorzScale, FTextHorzScale);
    const float sPt = static_cast<float>(std::fabs(static_cast<ld>(m.d)) * t.Size);
    const bool placed = t.GlyphPlacement && t.Widths && static_cast<int32_t>(t.Bytes.size()) == count && sPt > 0 &&
                        (t.Wide ? GetCharWidthsW(t.Wide, count, sPt, fontWidths.data())
                                : GetCharWidthsA(t.Bytes.data(), count, sPt, fontWidths.data()));
    moveTo(x, y);
    if (!placed)
    {
        FBuffer->WriteLiteralString(t.Bytes);
        FBuffer->WriteText("Tj\n");
        return;
    }
    const ld ax = std::fabs(static_cast<ld>(m.a)) * 1000;
    TOruPlacedGlyphs show;
    show.Bytes = t.Bytes;
    show.FontWidths = fontWidths.data();
    show.Advances = t.Widths;
    show.PerUnit = ax;
    show.Count = count;
    WritePlacedShow<false>(*FBuffer, show, sPt * hScale, hScale);
}

// The glyph runs of a composite text, each in its font, in display order. Each run starts where
// the advances of the characters before it end; inside a run the glyphs follow the advances
// given, or the font's own widths, or where shaping put them.
void TOruGenericPSDevice::ShowGlyphRuns(TOruTextRun& t, const TOruMatrix& m, int32_t y, int64_t logicalX)
{
    const ld aspect = FDCStack.FAspect != 0 ? FDCStack.FAspect : 1;
    const ld hScale = TextHorzScale(t.Dc.FHorzScale, FTextHorzScale);
    const float sPt = static_cast<float>(std::fabs(static_cast<ld>(m.d)) * t.Size);
    const ld ax = std::fabs(static_cast<ld>(m.a)) * 1000;
    int64_t runX = logicalX;
    for (const TOruGlyphRun& run : t.GlyphRuns)
    {
        const auto n = static_cast<int32_t>(run.Glyphs.size());
        SelectCompositeFont(run.FontNumber, t.ShowSize);
        const int32_t x = RoundEven(static_cast<double>(runX / aspect));
        FBuffer->WriteCoord(static_cast<int64_t>(x) - FTextX);
        FBuffer->WriteCoord(static_cast<int64_t>(y) - FTextY);
        FBuffer->WriteText("Td");
        FTextX = x;
        FTextY = y;
        ld natural = 0;
        for (const int32_t advance : run.Advances)
            natural += advance;
        if (!run.Clusters.empty())
            ShowShapedRun(t, run, m, t.ShowSize);
        else if (t.Widths && sPt > 0)
        {
            std::vector<int32_t> fontWidths(static_cast<size_t>(n));
            for (size_t i = 0; i < static_cast<size_t>(n); ++i)
                fontWidths[i] = RoundEven(static_cast<double>(run.Advances[i] * sPt));
            TOruPlacedGlyphs placed;
            placed.Glyphs = run.Glyphs.data();
            placed.FontWidths = fontWidths.data();
            placed.Advances = t.Widths + run.First;
            placed.PerUnit = ax;
            placed.Count = n;
            WritePlacedShow<false>(*FBuffer, placed, sPt * hScale, hScale);
        }
        else
        {
            FBuffer->WriteText("[");
            for (int32_t i = 0; i < n; ++i)
                WriteGlyphCode(*FBuffer, {}, i, run.Glyphs.data());
            FBuffer->WriteText("]TJ\n");
        }
        if (t.Widths)
            for (int32_t i = run.First; i < std::min(run.First + run.Length, t.Count); ++i)
                runX += t.Widths[i];
        else
            runX += RoundEven(static_cast<double>(natural * t.Size / 1000 * hScale * aspect));
    }
}

// A shaped run: each glyph where shaping puts it relative to the pen. With advances from the
// record each cluster starts where they put it (the advances of its characters together make
// its width), as the language pack places clusters; without them the pen moves by shaping's
// advances. Clusters that do not copy as their characters go inside ActualText spans.
void TOruGenericPSDevice::ShowShapedRun(const TOruTextRun& t, const TOruGlyphRun& run, const TOruMatrix& m,
                                        float showSize)
{
    const ld hScale = TextHorzScale(t.Dc.FHorzScale, FTextHorzScale);
    const float sPt = static_cast<float>(std::fabs(static_cast<ld>(m.d)) * t.Size);
    const ld ax = std::fabs(static_cast<ld>(m.a)) * 1000;
    const ld em = sPt * hScale;         // thousandths of a point per thousandth of the em
    const size_t n = run.Glyphs.size();
    if (n == 0 || sPt <= 0)
        return;
    const std::vector<int32_t> ends = ClusterEnds(run);
    const float baseRise = TextRise(t.Dc, showSize);
    std::vector<ld> origins(n);
    std::vector<float> rises(n);
    std::vector<int32_t> fontWidths(n);
    std::vector<uint8_t> spanEnds(n);
    for (size_t i = 0; i < n; ++i)
        spanEnds[i] = i + 1 == n || run.Clusters[i + 1] != run.Clusters[i] || run.Advances[i + 1] == 0;
    ld clusterX = 0, clusterAdvance = 0;
    for (size_t i = 0; i < n; ++i)
    {
        if (i > 0 && run.Clusters[i] != run.Clusters[i - 1])
        {
            if (t.Widths)
                for (int32_t c = std::max(run.Clusters[i - 1], 0); c < std::min(ends[i - 1], t.Count); ++c)
                    clusterX += ax * t.Widths[c];
            else
                clusterX += clusterAdvance;
            clusterAdvance = 0;
        }
        origins[i] = clusterX + run.XOffsets[i] * em;
        clusterAdvance += run.Advances[i] * em;
        rises[i] = baseRise + static_cast<float>(run.YOffsets[i] * static_cast<ld>(showSize) / 1000);
        fontWidths[i] = RoundEven(static_cast<double>(run.FontWidths[i] * sPt));
    }
    TOruPlacedGlyphs placed;
    placed.Glyphs = run.Glyphs.data();
    placed.FontWidths = fontWidths.data();
    placed.Origins = origins.data();
    placed.Rises = rises.data();
    placed.ActualTexts = run.ActualTexts.data();
    placed.SpanEnds = spanEnds.data();
    placed.Count = static_cast<int32_t>(n);
    WritePlacedShow<true>(*FBuffer, placed, em, hScale, baseRise);
}

void TOruGenericPSDevice::DrawTextDecorations(TOruTextRun& t)
{
    if (t.Dc.FLogFont.Underline)
    {
        if (!FDCStack.FMapping.TextRotated)
        {
            t.Under1.y += 1;
            t.Under2.y += 1;
        }
        DrawDecoration(t.RefX, t.RefY, t.Under1, t.Under2, DecorationWidth(t));
    }
    if (t.Dc.FLogFont.StrikeOut)
        DrawDecoration(t.RefX, t.RefY, t.Strike1, t.Strike2, DecorationWidth(t));
}
