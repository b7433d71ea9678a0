// Text state and font questions of the document device: text output asks the current font resource.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "fonts/OruCompositeFont.h"
#include "fonts/OruEncodings.h"
#include "fonts/OruFontStream.h"
#include "fonts/OruPdfFont.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "platform/OruFontServices.h"
#include "platform/OruBidi.h"
#include "platform/OruPlatform.h"
#include "platform/OruShaper.h"

namespace
{
const char* FaceOf(const TOruDCState& dc)
{
    return dc.FFullFaceName[0] != 0 ? dc.FFullFaceName : dc.FFaceName;
}
}

TOruPDFFont* TOruPDFDevice::TextFont()
{
    if (!FResources)
        return nullptr;
    // Text output asks the font many questions a call; the cast is made when the font changes.
    if (FResources->FCurrentFont != FTextFontSeen)
    {
        FTextFontSeen = FResources->FCurrentFont;
        FTextFont = CurrentFont(*FResources);
    }
    return FTextFont;
}

void TOruPDFDevice::TakeInvalidTextState()
{
    if (FTextStateInvalid)
    {
        WrittenState().FTextDirty = true;
        FTextStateInvalid = false;
    }
}

void TOruPDFDevice::SelectTextFont(TOruPDFDeviceWorkBuffer* buffer, float fontSize)
{
    CheckOutput();
    if (!FResources)
        return;
    TOruWrittenState& r = WrittenState();
    TOruDCState& d = DC();
    TakeInvalidTextState();
    const TOruLogFontHeader& lf = d.FLogFont;
    const char* face = FaceOf(d);
    // Without a buffer only the font resource is chosen, for measuring; the size does not matter.
    if (r.FTextDirty || (buffer && r.FFontSize != fontSize) || r.FFontWeight != lf.Weight || r.FFontItalic != lf.Italic ||
        r.FFontCharset != lf.CharSet || !SameTextAscii(r.FFontName, face) || !TextFont())
    {
        const uint8_t style = static_cast<uint8_t>((lf.Weight >= 700 ? 1 : 0) + (lf.Italic ? 2 : 0));
        const int32_t n = FindOrAddFont(*FResources, FPlatform, face, lf.CharSet, style);
        if (buffer)
        {
            buffer->WriteText("/F");
            buffer->WriteInt(n, true);
            buffer->WriteScaledFloat(fontSize);
            buffer->WriteText("Tf ");
            UseFont(*FResources, n);
            r.FCompositeFont = 0;
            r.FFontSize = fontSize;
            r.FFontWeight = lf.Weight;
            r.FFontItalic = lf.Italic;
            r.FFontCharset = lf.CharSet;
            std::strncpy(r.FFontName, face, sizeof r.FFontName - 1);
            r.FFontName[sizeof r.FFontName - 1] = 0;
        }
    }
    if (!buffer)
        return;
    WriteTextState(*buffer, fontSize);
}

int32_t TOruPDFDevice::GetFontAvgWidth()
{
    TOruPDFFont* font = TextFont();
    return font ? font->GetFontAvgWidth() : 0;
}

long double TOruPDFDevice::TextWidthA(const char* text, int32_t length, float size)
{
    TOruPDFFont* font = TextFont();
    if (!font || !text || length <= 0)
        return 0;
    return font->TextWidthA(std::string_view(text, static_cast<size_t>(length)), size);
}

bool TOruPDFDevice::IsStandardFont()
{
    TOruPDFFont* font = TextFont();
    return font && font->IsStandardFont();
}

long double TOruPDFDevice::TextWidthW(const char16_t* text, int32_t length, float size)
{
    TOruPDFFont* font = TextFont();
    if (!font || !text || length <= 0)
        return 0;
    return font->TextWidthW(std::u16string_view(text, static_cast<size_t>(length)), size);
}

void TOruPDFDevice::GetFontExtents(float size, int32_t& ascent, int32_t& height)
{
    TOruPDFFont* font = TextFont();
    if (!font)
    {
        ascent = height = 0;
        return;
    }
    font->GetFontExtents(size, ascent, height);
}

bool TOruPDFDevice::GetCharWidthsA(const char* text, int32_t length, float size, int32_t* widths)
{
    TOruPDFFont* font = TextFont();
    return font && text && length > 0 &&
           font->GetCharWidthsA(std::string_view(text, static_cast<size_t>(length)), 1000, widths, size);
}

bool TOruPDFDevice::GetCharWidthsW(const char16_t* text, int32_t length, float size, int32_t* widths)
{
    TOruPDFFont* font = TextFont();
    return font && text && length > 0 &&
           font->GetCharWidthsW(std::u16string_view(text, static_cast<size_t>(length)), 1000, widths, size);
}

void TOruPDFDevice::UnicodeToFontText(const char16_t* text, int32_t length, std::string& bytes)
{
    TOruPDFFont* font = TextFont();
    if (!font || !text || length <= 0)
    {
        TOruGenericPSDevice::UnicodeToFontText(text, length, bytes);
        return;
    }
    bytes = font->UnicodeToFontText(std::u16string_view(text, static_cast<size_t>(length)));
}

void TOruPDFDevice::RegisterCharsA(const char* text, int32_t length)
{
    TOruPDFFont* font = TextFont();
    if (!font || !text || length <= 0)
        return;
    if (FSettings.FontEmbedding == 4 && font->FCharset != 2)
        return;
    font->MarkUsedA(std::string_view(text, static_cast<size_t>(length)));
}

void TOruPDFDevice::RegisterCharsW(const char16_t* text, int32_t count)
{
    TOruPDFFont* font = TextFont();
    if (!font || !text || count <= 0)
        return;
    if (FSettings.FontEmbedding == 4 && font->FCharset != 2)
        return;
    font->MarkUsedW(std::u16string_view(text, static_cast<size_t>(count)));
}

namespace
{
bool IsSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Characters of a right-to-left run from left to right; a surrogate pair stays in its order.
std::u16string InDisplayOrder(const std::u16string& text)
{
    std::u16string reversed(text.rbegin(), text.rend());
    for (size_t i = 0; i + 1 < reversed.size(); ++i)
        if (reversed[i] >= 0xDC00 && reversed[i] <= 0xDFFF && reversed[i + 1] >= 0xD800 && reversed[i + 1] <= 0xDBFF)
        {
            std::swap(reversed[i], reversed[i + 1]);
            ++i;
        }
    return reversed;
}

// Appends the glyph of character i to the last run, or to a new one when it is in another font.
void AddRunGlyph(std::vector<TOruGlyphRun>& runs, TOruCompositeFont& font, int32_t i, uint16_t glyph,
                 const std::u16string& copied)
{
    if (runs.empty() || runs.back().FontNumber != font.FFontNumber)
    {
        runs.emplace_back();
        runs.back().FontNumber = font.FFontNumber;
        runs.back().First = i;
    }
    runs.back().Glyphs.push_back(glyph);
    runs.back().Advances.push_back(font.AdvanceOf(glyph));
    ++runs.back().Length;
    font.MarkGlyph(glyph, copied);
}
}

bool TOruPDFDevice::CompositeGlyphRuns(const char16_t* text, int32_t count, bool glyphNumbers,
                                       std::vector<TOruGlyphRun>& runs)
{
    runs.clear();
    TOruPDFFont* base = TextFont();
    if (!base || !text || count <= 0 || base->IsStandardFont() || (base->FDescriptor && base->FDescriptor->FCJKKind))
        return false;
    const std::u16string_view chars(text, static_cast<size_t>(count));
    const char16_t* signs = base->FCharset == 2 ? OruSymbolFaceCharacters(base->FFaceName.c_str()) : nullptr;
    if (!glyphNumbers && !signs && base->CarriesText(chars))
        return false;
    TOruCompositeFont* own = CompositeFontFor(*FResources, *base);
    if (!own)
        return false;
    if (signs && !glyphNumbers)
    {
        // The codes of a known symbol face go to its glyphs by its own maps, which readers
        // consult in different orders, and copy as the signs they show. A sign the face has
        // no glyph for is drawn from a face that has it.
        for (int32_t i = 0; i < count; ++i)
        {
            const auto code = static_cast<uint8_t>(text[i] & 0xFF);
            const char16_t sign = signs[code];
            TOruCompositeFont* font = own;
            uint16_t glyph = own->GlyphOfCode(code);
            if (glyph == 0 && sign != 0)
            {
                font = &LinkedFontFor(sign, *base, *own);
                if (font != own)
                    glyph = font->GlyphOf(sign);
            }
            AddRunGlyph(runs, *font, i, glyph, sign ? std::u16string(1, sign) : std::u16string());
        }
        return true;
    }
    if (glyphNumbers)
    {
        TOruGlyphRun run;
        run.FontNumber = own->FFontNumber;
        run.Length = count;
        for (const char16_t g : chars)
        {
            run.Glyphs.push_back(g);
            run.Advances.push_back(own->AdvanceOf(g));
            own->MarkGlyph(g, {});
        }
        runs.push_back(std::move(run));
        return true;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const char16_t c = text[i];
        TOruCompositeFont& font = LinkedFontFor(c, *base, *own);
        AddRunGlyph(runs, font, i, font.GlyphOf(c), std::u16string(1, c));
    }
    return true;
}

TOruCompositeFont& TOruPDFDevice::LinkedFontFor(char16_t c, const TOruPDFFont& base, TOruCompositeFont& own)
{
    // A character the face lacks is drawn in a face that has it, as font linking does.
    if (c < 0x20 || IsSurrogate(c) || own.GlyphOf(c) != 0)
        return own;
    const std::string face = FPlatform.Fonts.FaceWithCharacter(c, (base.FStyle & 1) != 0, (base.FStyle & 2) != 0);
    if (face.empty() || SameTextAscii(face, base.FFaceName))
        return own;
    TOruCustomPDFType* current = FResources->FCurrentFont;
    TOruCompositeFont* linked = nullptr;
    try
    {
        FindOrAddFont(*FResources, FPlatform, face, 0, base.FStyle);
        if (TOruPDFFont* other = CurrentFont(*FResources))
            linked = CompositeFontFor(*FResources, *other);
    }
    catch (const TOruError&)
    {
        linked = nullptr;
    }
    FResources->FCurrentFont = current;
    return linked && linked->GlyphOf(c) != 0 ? *linked : own;
}

bool TOruPDFDevice::ShapedGlyphRuns(const char16_t* text, int32_t count, bool rightToLeft,
                                    std::vector<TOruGlyphRun>& runs)
{
    runs.clear();
    TOruPDFFont* base = TextFont();
    if (!base || !text || count <= 0 || base->IsStandardFont() || base->FCharset == 2 ||
        (base->FDescriptor && base->FDescriptor->FCJKKind))
        return false;
    TOruCompositeFont* own = CompositeFontFor(*FResources, *base);
    if (!own || !own->ShapingFace(FPlatform.Shaper))
        return false;
    const std::u16string_view chars(text, static_cast<size_t>(count));
    // The face of each character; a mark, a joiner or the second half of a surrogate pair stays
    // in the face of the character before it when that face has it.
    std::vector<TOruCompositeFont*> faces(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const char16_t c = chars[i];
        const bool follows = i > 0 && ((c >= 0xDC00 && c <= 0xDFFF) ||
                                       (FPlatform.Shaper.ExtendsCluster(c) && faces[i - 1]->GlyphOf(c) != 0));
        faces[i] = follows ? faces[i - 1] : &LinkedFontFor(c, *base, *own);
    }
    std::vector<TOruBidiRun> order{{0, count, false}};
    if (OruHasRightToLeft(chars) && !FPlatform.Bidi.VisualRuns(chars, rightToLeft, order))
        order = {{0, count, rightToLeft}};
    for (const TOruBidiRun& level : order)
    {
        // The stretches of one face inside a run of one direction, in display order.
        std::vector<std::pair<int32_t, int32_t>> pieces;
        for (int32_t i = level.Start; i < level.Start + level.Length; ++i)
        {
            if (pieces.empty() || faces[static_cast<size_t>(i)] != faces[static_cast<size_t>(i - 1)])
                pieces.emplace_back(i, 0);
            ++pieces.back().second;
        }
        if (level.RightToLeft)
            std::reverse(pieces.begin(), pieces.end());
        for (const auto& piece : pieces)
            AddShapedRun(chars, piece.first, piece.second, level.RightToLeft, *faces[static_cast<size_t>(piece.first)],
                         runs);
    }
    return true;
}

void TOruPDFDevice::AddShapedRun(std::u16string_view text, int32_t start, int32_t length, bool rightToLeft,
                                 TOruCompositeFont& font, std::vector<TOruGlyphRun>& runs)
{
    const TOruShapingFace* face = font.ShapingFace(FPlatform.Shaper);
    std::vector<TOruShapedGlyph> glyphs;
    if (face)
        glyphs = face->Shape(text, static_cast<size_t>(start), static_cast<size_t>(length), rightToLeft);
    else
    {
        // A face the shaper cannot read draws its characters one by one.
        for (int32_t i = 0; i < length; ++i)
        {
            TOruShapedGlyph g;
            g.Glyph = font.GlyphOf(text[static_cast<size_t>(start + i)]);
            g.Cluster = start + i;
            g.Advance = font.AdvanceOf(g.Glyph);
            glyphs.push_back(g);
        }
        if (rightToLeft)
            std::reverse(glyphs.begin(), glyphs.end());
    }
    TOruGlyphRun run;
    run.FontNumber = font.FFontNumber;
    run.First = start;
    run.Length = length;
    // Each glyph is placed from the start of its cluster. Inside a cluster the glyphs that move
    // the pen come first and the marks after them, so that readers see no gap before a mark
    // that shaping put over a letter further on.
    for (size_t from = 0; from < glyphs.size();)
    {
        size_t to = from;
        while (to < glyphs.size() && glyphs[to].Cluster == glyphs[from].Cluster)
            ++to;
        std::vector<std::pair<TOruShapedGlyph, int32_t>> cluster;
        int32_t pen = 0;
        for (size_t i = from; i < to; ++i)
        {
            cluster.emplace_back(glyphs[i], pen + glyphs[i].XOffset);
            pen += glyphs[i].Advance;
        }
        std::stable_partition(cluster.begin(), cluster.end(), [](const auto& g) { return g.first.Advance != 0; });
        for (const auto& [g, x] : cluster)
        {
            run.Glyphs.push_back(g.Glyph);
            run.Advances.push_back(g.Advance);
            run.FontWidths.push_back(font.AdvanceOf(g.Glyph));
            run.Clusters.push_back(std::clamp(g.Cluster, start, start + length - 1));
            run.XOffsets.push_back(x);
            run.YOffsets.push_back(g.YOffset);
        }
        from = to;
    }
    // The first glyph of a cluster copies as its characters, the others as nothing. Readers
    // that give right-to-left text in logical order reverse each such line whole, the
    // characters of one glyph included, so there they are given in display order.
    const auto textOf = [&](int32_t from, int32_t to) {
        std::u16string chars(text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        return rightToLeft ? InDisplayOrder(chars) : chars;
    };
    const std::vector<int32_t> ends = ClusterEnds(run);
    run.ActualTexts.resize(run.Glyphs.size());
    for (size_t first = 0; first < run.Glyphs.size();)
    {
        const int32_t cluster = run.Clusters[first];
        const std::u16string chars = textOf(cluster, ends[first]);
        bool spelled = font.MapShapedGlyph(run.Glyphs[first], chars);
        size_t next = first + 1;
        int32_t spacing = run.Advances[first] != 0 ? 1 : 0;
        for (; next < run.Glyphs.size() && run.Clusters[next] == cluster; ++next)
        {
            spelled = font.MapShapedGlyph(run.Glyphs[next], {}) && spelled;
            spacing += run.Advances[next] != 0 ? 1 : 0;
        }
        // Readers leave a glyph that copies as nothing out of the word's box, which matters for
        // one that moves the pen: a span over the cluster's letters keeps their extent.
        if (!spelled || spacing > 1)
            run.ActualTexts[first] = chars;
        first = next;
    }
    runs.push_back(std::move(run));
}

void TOruPDFDevice::SelectCompositeTextState(float fontSize)
{
    CheckOutput();
    TakeInvalidTextState();
    TOruWrittenState& r = WrittenState();
    // Text state written anew also names its font anew.
    if (r.FTextDirty)
        r.FCompositeFont = 0;
    WriteTextState(*FBuffer, fontSize);
}

void TOruPDFDevice::SelectCompositeFont(int32_t fontNumber, float size)
{
    TOruWrittenState& r = WrittenState();
    if (r.FCompositeFont == fontNumber && r.FFontSize == size)
        return;
    FBuffer->WriteText("/F");
    FBuffer->WriteInt(fontNumber, true);
    FBuffer->WriteScaledFloat(size);
    FBuffer->WriteText("Tf ");
    if (FResources)
        UseFont(*FResources, fontNumber);
    r.FCompositeFont = fontNumber;
    r.FFontSize = size;
    // The mirror no longer names the 8-bit font, so the next 8-bit text writes its own.
    r.FFontName[0] = 0;
}

bool TOruPDFDevice::GetDecorationMetrics(float size, float& underline, float& strikeout, float& thickness)
{
    TOruPDFFont* font = TextFont();
    if (!font || !font->FDescriptor || font->FDescriptor->FUnderlineSize <= 0)
        return false;
    const TOruFontDescriptor& d = *font->FDescriptor;
    underline = -size * static_cast<float>(d.FUnderlinePosition) / 1000;
    strikeout = size * static_cast<float>(d.FStrikeoutPosition) / 1000;
    thickness = size * static_cast<float>(std::max(d.FUnderlineSize, d.FStrikeoutSize)) / 1000;
    return true;
}
