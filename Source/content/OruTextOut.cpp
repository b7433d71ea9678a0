// Text output of the content device: placement, fitting, background, decorations, links.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "content/OruPdfDC.h"
#include "platform/OruBidi.h"
#include "platform/OruPlatform.h"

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

bool SameTextAscii(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(*a) != lower(*b))
            return false;
    }
    return *a == *b;
}

// The value a number has once the work buffer writes it: seven significant digits, at most
// three decimals, halves away from zero.
double AsWritten(double value)
{
    double mag = std::fabs(value);
    double scale = 1000;
    for (double limit = 10000; mag >= limit && scale > 1; limit *= 10)
        scale /= 10;
    const double scaled = mag * scale;
    double whole = std::floor(scaled);
    if (scaled - whole >= 0.5)
        whole += 1;
    mag = whole / scale;
    return value < 0 ? -mag : mag;
}

void SetFace(TOruDCState& dc, const char* face)
{
    std::strncpy(dc.FFullFaceName, face, sizeof dc.FFullFaceName - 1);
    dc.FFullFaceName[sizeof dc.FFullFaceName - 1] = 0;
}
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
    if (FMode == cmText && (FPageMatrixDirty || FTextRotated || FDCStack.FAspect != 1))
        EndText();
    if (FMode != cmText)
    {
        WriteTransform();
        FBuffer->WriteText("\nBT ");
        FTextMatrixDirty = true;
        FMode = cmText;
        FResendPosition = true;
        FTextX = FTextY = 0;
        WrittenState().FTextDirty = true;
    }
    if (!FTextMatrixDirty && !FTextRotated && !FDCStack.FFlipped && FDCStack.FAspect == 1)
        return;
    TOruMatrix r = FDCStack.GetTextRotation();
    if (FTextRotated)
    {
        r.e += static_cast<float>(x);
        r.f += static_cast<float>(PageY(y));
        x = y = 0;
    }
    const double values[6] = {static_cast<double>(FDCStack.FAspect * r.a), r.b, r.c,
                              FDCStack.FFlipped ? -static_cast<double>(r.d) : r.d, r.e, r.f};
    FBuffer->WriteFloats(values, 5);
    FBuffer->WriteText(" Tm\n");
    FTextMatrixDirty = false;
    FTextX = FTextY = 0;
    FPathPending = false;
}

void TOruGenericPSDevice::DrawDecoration(int32_t x0, int32_t y0, const TOruPoint& p1, const TOruPoint& p2,
                                         float size)
{
    if (FMode == cmText)
        FBuffer->WriteText(" ET ");
    FBuffer->WriteText(" q ");
    if (DC().FPenStyle != psSolid)
        FBuffer->WriteText("[] 0 d ");
    FBuffer->WriteColor(DC().FTextColor, "RG ");
    FBuffer->WriteScaledFloat(size / 12.0);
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

void TOruGenericPSDevice::ExtTextOut(int32_t x, int32_t y, uint32_t options, const TOruRect* rect,
                                     const char16_t* wideText, const char* ansiText, int32_t count, const int32_t* dx)
{
    if ((!wideText && !ansiText) || count < 0)
        return;
    if (wideText && count == 1 && wideText[0] < 32)
        return;
    TOruDCState& dc = DC();

    // 1. Options.
    const uint32_t bk = dc.FBkColor;
    const bool plainBackground = bk == 0xFFFFFF || bk == 0xFF000000;
    const bool opaque = (options & etoOpaque) != 0 && !((FDrawOptions & doSkipWhite) != 0 && plainBackground);
    const bool clipped = (options & etoClipped) != 0 && (FDrawOptions & doNoTextClip) == 0 && (dc.FTextAlignFlags & taRight) == 0;
    const TOruRect given = rect ? *rect : TOruRect();

    // 2. Nothing to show: only the background.
    if (count == 0)
    {
        if (opaque && given.Right != given.Left)
            FillRectColor(given.Left, given.Top, given.Right - given.Left, given.Bottom - given.Top, bk);
        return;
    }
    // 3. Update position.
    if (dc.FTextAlignFlags & taUpdateCP)
    {
        x = FCurrentX;
        y = FCurrentY;
    }
    // 4. Cyrillic or Greek text in an ANSI font is shown in the code page that holds its letters
    // (Greek from U+0386 to U+03CE, the letters of code page 1253), not blanked by code page 1252.
    uint8_t scriptCharset = 0;
    if (wideText && dc.FLogFont.CharSet == 0)
        for (int32_t i = 0; i < count && scriptCharset == 0; ++i)
        {
            if (wideText[i] >= 1026 && wideText[i] <= 1103)
                scriptCharset = 204;
            else if (wideText[i] >= 0x0386 && wideText[i] <= 0x03CE)
                scriptCharset = 161;
        }
    const bool otherScript = scriptCharset != 0;
    bool wingdings = false;
    int32_t clipLevel = 0;
    // Put clip level, face and character set back however the call ends.
    const TOruScopeExit restore([&]() noexcept {
        try
        {
            if (clipLevel)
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
        if (wingdings)
        {
            SetFace(DC(), "wingdings");
            DC().FLogFont.CharSet = 2;
            WrittenState().FTextDirty = true;
        }
        if (otherScript)
            DC().FLogFont.CharSet = 0;
    });
    if (otherScript)
        dc.FLogFont.CharSet = scriptCharset;

    // 5. The font resource comes first: everything below measures with it.
    SelectTextFont(nullptr, 0);

    // 6. Flags.
    const uint8_t charset = dc.FLogFont.CharSet;
    const bool cjk = IsCJKCharset(charset);
    bool glyphPlacement = FLatinRun || (FDrawOptions & doGlyphPlacement) != 0 || charset == 2 || charset == 161;
    bool singleGlyphs = glyphPlacement;

    // 7. Hebrew and Arabic are shown in display order; the advances follow their characters.
    std::u16string display;
    std::vector<int32_t> dxOwned;
    if (dx)
        dxOwned.assign(dx, dx + count);
    if (dx && wideText && (charset == 177 || charset == 178))
    {
        std::vector<int32_t> order;
        if (FPlatform.Bidi.Reorder(std::u16string_view(wideText, static_cast<size_t>(count)), false, display, order) &&
            display.size() == static_cast<size_t>(count))
        {
            OruPermuteToDisplay(order, dxOwned.data(), dxOwned.size());
            wideText = display.c_str();
        }
    }
    const int32_t* widths = dx ? dxOwned.data() : nullptr;

    // 8. Bytes of the text.
    std::string bytes;
    if (ansiText)
        bytes.assign(ansiText, static_cast<size_t>(count));
    else
    {
        if (FSplittingRuns)
            glyphPlacement = singleGlyphs = true;
        if (widths && cjk && !FSplittingRuns && DrawCJKRuns(x, y, options, rect, wideText, count, widths))
            return;
        UnicodeToFontText(wideText, count, bytes);
    }

    // 9. Font size; a positive height is the cell height.
    float size = std::fabs(static_cast<float>(dc.FLogFont.Height));
    int32_t ascent = 0, height = 0;
    GetFontExtents(size, ascent, height);
    if (dc.FLogFont.Height > 0)
        while (height > dc.FLogFont.Height && size > 0.5f)
        {
            size -= 0.5f;
            GetFontExtents(size, ascent, height);
        }
    const TOruMatrix m = FDCStack.GetMatrix();

    // 10. Horizontal scale from the logical font's width.
    if (dc.FLogFont.Width == 0 || cjk)
        dc.FHorzScale = 0;
    else
    {
        const ld avg = static_cast<ld>(size) * GetFontAvgWidth() / 1000;
        dc.FHorzScale = avg != 0 ? static_cast<float>(std::fabs(static_cast<ld>(dc.FLogFont.Width)) / avg) : 0;
        if (dc.FHorzScale == 1)
            dc.FHorzScale = 0;
        if (dc.FHorzScale != 0)
            glyphPlacement = false;
    }

    // 11. A trailing blank is left out of the width sums.
    const bool trailingBlank = count > 1 && !bytes.empty() && bytes.back() == ' ';
    const int32_t measured = trailingBlank ? count - 1 : count;
    const int32_t measuredBytes = static_cast<int32_t>(bytes.size()) - (trailingBlank ? 1 : 0);

    // 12. Given width.
    int64_t givenWidth = 0;
    if (widths)
        for (int32_t i = 0; i < measured; ++i)
            givenWidth += widths[i];
    int32_t a = static_cast<int32_t>(givenWidth);

    // 13. Measured width.
    int32_t w = 0;
    if ((cjk || glyphPlacement) && a != 0)
        w = a;
    else
    {
        ld wl = a;
        if (!IsStandardFont())
            wl = wideText ? TextWidthW(wideText, measured, size) : TextWidthA(bytes.data(), measuredBytes, size);
        if (dc.FHorzScale != 0)
            wl *= dc.FHorzScale;
        w = RoundEven(static_cast<double>(FDCStack.FAspect * wl));
        // Widths are measured at the logical size, so the measured width is already in
        // logical units, like the advances it stands in for.
        if (a == 0)
            a = w;
    }

    // 14. Alignment along the baseline.
    int32_t x0 = 0;
    if (dc.FTextAlignFlags & taRight)
        x0 = -a;
    else if (dc.FTextAlignFlags & taCenter)
        x0 = -a / 2;
    if (dc.FTextAlignFlags & taUpdateCP)
    {
        FCurrentX = dc.FLogFont.Escapement == 1800 ? x - a : x + a;
        FCurrentY = y;
    }

    // 15. Text cell.
    TOruRect cell = given;
    if (!(std::abs(static_cast<int64_t>(given.Right) - given.Left) > 1 ||
          std::abs(static_cast<int64_t>(given.Bottom) - given.Top) > 1))
    {
        cell.Left = x;
        cell.Right = x + a;
        if (dc.FTextAlignFlags & taBaseline)
        {
            cell.Top = y - MulDiv(height, 4, 5);
            cell.Bottom = y + MulDiv(height, 1, 5);
        }
        else if (dc.FTextAlignFlags & taBottom)
        {
            cell.Top = y - height;
            cell.Bottom = y;
        }
        else
        {
            cell.Top = y;
            cell.Bottom = y + height;
        }
    }

    // 16. Baseline offset.
    int32_t b = 0;
    if (dc.FTextAlignFlags & taBaseline)
        b = 0;
    else if (dc.FTextAlignFlags & taBottom)
        b = ascent - height;
    else
        b = ascent;
    const bool yUp = FDCStack.FYAxisUp != 0;
    if (yUp)
        b = -b;

    // 17. Underline and strike-out relative to (x, y), along the text rotation.
    const TOruMatrix r = FDCStack.GetTextRotation();
    TOruPoint under1, under2, strike1, strike2;
    {
        ld g = b + 1;
        ld factor = 1.12L;
        if (yUp || r.d < 0)
        {
            g = -b;
            factor = 1.2L;
        }
        under1 = {RoundEven(static_cast<double>(x0 * static_cast<ld>(r.a) - b * static_cast<ld>(r.c) * 1.12L)),
                  RoundEven(static_cast<double>(g * r.d * factor - x0 * static_cast<ld>(r.b)))};
        under2 = {RoundEven(static_cast<double>((static_cast<ld>(x0) + a) * r.a - b * static_cast<ld>(r.c) * 1.12L)),
                  RoundEven(static_cast<double>(g * r.d * factor - (static_cast<ld>(x0) + a) * r.b))};
        if (yUp)
        {
            under1.y = -under1.y;
            under2.y = -under2.y;
        }
        ld e;
        if (dc.FTextAlignFlags & taBaseline)
            e = -(ascent / 2);
        else if (dc.FTextAlignFlags & taBottom)
            e = ascent - height - ascent / 2;
        else
            e = dc.FXForm.eM22 < 0 ? -(ascent / 2) : ascent / 2;
        const ld h = (yUp || r.d < 0) ? -1.2L * e : e;
        strike1 = {RoundEven(static_cast<double>(x0 * static_cast<ld>(r.a) - e * r.c)),
                   RoundEven(static_cast<double>(h * r.d - x0 * static_cast<ld>(r.b)))};
        strike2 = {RoundEven(static_cast<double>((static_cast<ld>(x0) + a) * r.a - e * r.c)),
                   RoundEven(static_cast<double>(h * r.d - (static_cast<ld>(x0) + a) * r.b))};
    }

    // 18. Thumbnail.
    DrawThumbnailRect(x, y, a, under1.y - 1, dc.FTextColor);

    // 19. Clip and background.
    const int32_t cellHeight = yUp ? cell.Bottom - cell.Top : cell.Top - cell.Bottom;
    if (clipped && cell.Right != cell.Left)
    {
        BeginGraphics();
        FBuffer->WriteText("q ");
        PushWrittenState();
        clipLevel = 1;
        if (opaque)
        {
            FBuffer->WriteColor(bk, "rg ");
            WrittenState().FFillColor = bk;
        }
        FBuffer->WriteCoord(cell.Left);
        FBuffer->WriteCoord(PageY(cell.Top));
        FBuffer->WriteCoord(cell.Right - cell.Left);
        FBuffer->WriteCoord(cellHeight);
        FBuffer->WriteText(opaque ? "re W f " : "re W n ");
    }
    else if (opaque)
    {
        BeginGraphics();
        FBuffer->WriteColor(bk, "rg ");
        WrittenState().FFillColor = bk;
        FBuffer->WriteCoord(cell.Left);
        FBuffer->WriteCoord(PageY(cell.Top));
        FBuffer->WriteCoord(std::max(cell.Right - cell.Left, under2.x - under1.x));
        FBuffer->WriteCoord(cellHeight);
        FBuffer->WriteText("re f ");
    }

    // 20. CJK text is drawn condensed.
    if (cjk)
        dc.FHorzScale = 0.8f;

    // 21. Text object.
    const int32_t refX = x, refY = y;
    BeginText(x, y);
    const bool placedByMatrix = FTextRotated;   // the reference point went into the text matrix

    // 22. Fit the measured width to the given one with word and character spacing.
    dc.FCharSpacing = 0;
    dc.FWordSpacing = 0;
    if (!(dc.FHorzScale != 0 || count < 2 || a == w || glyphPlacement || (FDrawOptions & doNoTextFit) != 0))
    {
        // Spacings are in text space units. Along x one is the coordinate divisor times FAspect
        // logical units; font measures (the space, the size) are already in those units.
        const ld divisor = FBuffer->FCoordDivisor > 1 ? FBuffer->FCoordDivisor : 1;
        const ld aspect = FDCStack.FAspect != 0 ? FDCStack.FAspect : 1;
        ld diff = static_cast<ld>(a) - w;
        int32_t spaces = 0;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            spaces += bytes[i] == ' ';
        if (diff != 0 && !FTextRotated)
        {
            if (spaces > 0)
            {
                const ld sw = TextWidthA(" ", 1, size) * aspect;
                if (diff / spaces + sw / 2 >= 0)
                {
                    dc.FWordSpacing = static_cast<float>(diff / spaces / divisor / aspect);
                    diff = 0;
                }
                else
                {
                    dc.FWordSpacing = static_cast<float>(-sw / 2 / divisor / aspect);
                    diff += sw * spaces / 2;
                }
                --spaces;
            }
            if (diff != 0 && count - spaces - 1 != 0)
            {
                ld cs = diff / (count - spaces - 1) / divisor / aspect;
                const ld least = -static_cast<ld>(size) / 5 / divisor;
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

    // 23. Automatic links from the text.
    if ((FTextLinks & 0x01) != 0)
    {
        const bool web = StartsWith(bytes, "http://");
        const bool bookmark = StartsWith(bytes, "bookm://");
        if (web || bookmark)
        {
            TOruPoint p1, p2;
            if (FTextRotated && given.Right != given.Left)
            {
                TransformToPage(cell.Left, cell.Top, p1);
                TransformToPage(cell.Right, cell.Bottom, p2);
            }
            else
            {
                TransformToPage(refX + under1.x, refY + under1.y, p1);
                TransformToPage(refX + under2.x, refY + under2.y - RoundEven(size), p2);
            }
            const int32_t left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
            const std::string target = web ? bytes : bytes.substr(8, 255);
            AddLinkArea(left, top, std::abs(p2.x - p1.x), std::abs(p2.y - p1.y), target, nullptr);
            if (bookmark)
                return;
        }
    }

    // 24. The Wingdings bullet is Arial's.
    float showSize = size;
    if (bytes.size() == 1 && SameTextAscii(dc.FFullFaceName, "wingdings"))
    {
        const auto c = static_cast<uint8_t>(bytes[0]);
        if (c == 'l' || c == '?' || c == 159)
        {
            wingdings = true;
            if (c == 'l')
                showSize = size * 2;
            bytes[0] = static_cast<char>(149);
            SetFace(dc, "Arial");
            dc.FLogFont.CharSet = 1;
            WrittenState().FTextDirty = true;
        }
    }

    // 25. Font and text state.
    SelectTextFont(FBuffer.get(), showSize);

    // 26. Position. Under a stretched mapping a text space unit is FAspect logical units
    // along x, so the alignment offset and the advances are converted with the position.
    // Text placed by its matrix only moves by the baseline offset, without the page's y reference.
    y = placedByMatrix ? PageY(b) - PageY(0) : PageY(y + b);
    const ld aspect = FDCStack.FAspect != 0 ? FDCStack.FAspect : 1;
    const auto toTextX = [aspect](int64_t logical) { return RoundEven(static_cast<double>(logical / aspect)); };
    int64_t logicalX = static_cast<int64_t>(x) + x0;
    x = toTextX(logicalX);

    // 27. Show the text.
    const auto moveTo = [&](int32_t px, int32_t py) {
        FBuffer->WriteCoord(px - FTextX);
        FBuffer->WriteCoord(py - FTextY);
        FBuffer->WriteText("Td");
        FTextX = px;
        FTextY = py;
    };
    if (wideText && widths && (cjk || (singleGlyphs && count > 1)))
    {
        for (int32_t i = 0; i < count; ++i)
        {
            std::string one;
            UnicodeToFontText(wideText + i, 1, one);
            moveTo(x, y);
            FBuffer->WriteText("(");
            FBuffer->WriteEscapedText(one);
            FBuffer->WriteText(")Tj ");
            logicalX += widths[i];
            x = toTextX(logicalX);
        }
    }
    else
    {
        std::vector<int32_t> fontWidths(bytes.size());
        const ld hScale = [&]() -> ld {
            const ld h = dc.FHorzScale, t = FTextHorzScale;
            return t == 0 ? (h == 0 ? 1 : h) : (h == 0 ? t : h * t);
        }();
        const float sPt = static_cast<float>(std::fabs(static_cast<ld>(m.d)) * size);
        const bool placed = glyphPlacement && widths && static_cast<int32_t>(bytes.size()) == count &&
                            sPt > 0 &&
                            (wideText ? GetCharWidthsW(wideText, count, sPt, fontWidths.data())
                                      : GetCharWidthsA(bytes.data(), count, sPt, fontWidths.data()));
        if (placed)
        {
            // Each glyph starts where the advances put it. A number n in "TJ" moves the next
            // glyph by -n/1000 of the font size; the written value is what the reader applies,
            // so its rounding is carried into the next adjustment and nothing drifts.
            const ld ems = sPt * hScale;                // thousandths of a point per TJ unit
            const ld ax = std::fabs(static_cast<ld>(m.a)) * 1000;
            moveTo(x, y);
            FBuffer->WriteText("[");
            ld target = 0, actual = 0;
            for (int32_t i = 0; i < count; ++i)
            {
                FBuffer->WriteText("(");
                FBuffer->WriteEscapedText(std::string_view(bytes).substr(static_cast<size_t>(i), 1));
                FBuffer->WriteText(")");
                const ld glyph = fontWidths[static_cast<size_t>(i)] * hScale;
                target += ax * widths[i];
                const ld wanted = target - actual - glyph;
                const double n = AsWritten(static_cast<double>(-wanted / ems));
                if (i + 1 < count)
                    FBuffer->WriteFloat(n);
                actual += glyph - n * ems;
            }
            FBuffer->WriteText("]TJ \n");
        }
        else
        {
            moveTo(x, y);
            FBuffer->WriteText("(");
            FBuffer->WriteEscapedText(bytes);
            FBuffer->WriteText(")Tj\n");
        }
    }

    // 28. Used characters.
    if (wideText && !wingdings)
        RegisterCharsW(wideText, count);
    else
        RegisterCharsA(bytes.data(), static_cast<int32_t>(bytes.size()));

    // 29. Decorations.
    if (dc.FLogFont.Underline)
    {
        if (!FTextRotated)
        {
            under1.y += 1;
            under2.y += 1;
        }
        DrawDecoration(refX, refY, under1, under2, size);
    }
    if (dc.FLogFont.StrikeOut)
        DrawDecoration(refX, refY, strike1, strike2, size);
}
