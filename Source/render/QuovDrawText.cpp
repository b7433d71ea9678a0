// Text of page content: the text matrices, shown strings drawn glyph by glyph and collected.
#include <cmath>

#include "render/QuovRead.h"

namespace
{
// A TJ gap wider than this (thousandths of an em) separates words in collected text.
constexpr double kWordGap = 200;
// Advance of a code when neither the font nor the face says (ems).
constexpr double kDefaultAdvance = 0.5;
}

void TQuovDrawInterface::BeginText()
{
    FTextMatrix = FLineMatrix = TQuovMatrix();
}

void TQuovDrawInterface::MoveText(double tx, double ty)
{
    FLineMatrix = TQuovMatrix{1, 0, 0, 1, tx, ty}.Then(FLineMatrix);
    FTextMatrix = FLineMatrix;
}

void TQuovDrawInterface::NextLine()
{
    MoveText(0, -FState.Leading);
}

void TQuovDrawInterface::SelectFont(std::string_view name, double size)
{
    FState.FontSize = size;
    FState.Font = FResources && !name.empty() ? FResources->FindFont(name) : nullptr;
}

const TQuovFont& TQuovDrawInterface::CurrentFont() const
{
    return FState.Font ? *FState.Font : FStandIn;
}

void TQuovDrawInterface::ShowText(std::string_view bytes)
{
    FShown.clear();
    TOruCanvasText run;
    BeginRun(run);
    ShowString(bytes, FShown, &run);
    FinishRun(run);
    Collect(FShown);
}

// Strings of the array are drawn and collected as one; numbers move the text back (in
// thousandths of the font size), and a wide gap reads as a word space when only text is collected.
void TQuovDrawInterface::ShowArray(const TQuovOperand& array)
{
    FShown.clear();
    TOruCanvasText run;
    BeginRun(run);
    bool hasText = false;
    for (const TQuovArrayItem& item : array.Items)
    {
        if (item.IsString)
        {
            ShowString(item.Bytes, FShown, &run);
            hasText = true;
            continue;
        }
        Kern(item.Number);
        if (FNoDraw && item.Number <= -kWordGap && !FShown.empty() && FShown.back() != U' ')
            FShown.push_back(U' ');
    }
    FinishRun(run);
    if (hasText)
        Collect(FShown);
}

void TQuovDrawInterface::Kern(double adjustment)
{
    if (!std::isfinite(adjustment))
        return;
    const double tx = -adjustment / 1000 * FState.FontSize * FState.HorizontalScale;
    FTextMatrix.E += tx * FTextMatrix.A;
    FTextMatrix.F += tx * FTextMatrix.B;
}

// The run's face, colour and em in device pixels: the font size and horizontal scale,
// then the text matrix, the CTM and the page's flip to pixels.
void TQuovDrawInterface::BeginRun(TOruCanvasText& run) const
{
    const TQuovFont& font = CurrentFont();
    run.Font = {font.FaceName(), font.FallbackFace(), font.Bold(), font.Italic()};
    run.Color = FState.RenderMode % 4 == 1 ? FState.StrokeColor : FState.FillColor;
    const TQuovMatrix m = FTextMatrix.Then(FState.Ctm);
    const double sx = FState.FontSize * FState.HorizontalScale * FScale;
    const double sy = FState.FontSize * FScale;
    run.XX = m.A * sx;
    run.YX = -m.B * sx;
    run.XY = m.C * sy;
    run.YY = -m.D * sy;
}

void TQuovDrawInterface::FinishRun(TOruCanvasText& run)
{
    // Modes 3 and 7 draw nothing (text laid over a scanned image, for one).
    if (FCanvas && !run.Glyphs.empty() && FState.RenderMode % 4 != 3)
        FCanvas->DrawText(run);
}

void TQuovDrawInterface::ShowString(std::string_view bytes, std::u32string& text, TOruCanvasText* run)
{
    const TQuovFont& font = CurrentFont();
    size_t pos = 0;
    while (pos < bytes.size())
    {
        const uint32_t code = font.NextCode(bytes, pos);
        font.AppendText(code, text);
        const char32_t drawn = font.DrawnChar(code);
        double advance = font.Advance(code);
        if (advance < 0)
        {
            advance = FCanvas && drawn != 0 ? FCanvas->CharAdvance(run->Font, drawn) : 0;
            if (advance <= 0)
                advance = kDefaultAdvance;
        }
        if (FCanvas && drawn != 0)
        {
            const TOruCanvasPoint page = FState.Ctm.Apply(FTextMatrix.E + FState.Rise * FTextMatrix.C,
                                                          FTextMatrix.F + FState.Rise * FTextMatrix.D);
            run->Glyphs.push_back({drawn, page.X * FScale, (FPageHeight - page.Y) * FScale});
        }
        double tx = advance * FState.FontSize + FState.CharSpacing;
        if (font.IsWordSpace(code))
            tx += FState.WordSpacing;
        tx *= FState.HorizontalScale;
        if (std::isfinite(tx))
        {
            FTextMatrix.E += tx * FTextMatrix.A;
            FTextMatrix.F += tx * FTextMatrix.B;
        }
    }
}

void TQuovDrawInterface::Collect(const std::u32string& text)
{
    FText.Offer(QuovCollectedUtf8(text));
}
