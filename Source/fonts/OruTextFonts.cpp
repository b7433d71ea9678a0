// Text state and font questions of the document device: text output asks the current font resource.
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
#include "platform/OruPlatform.h"

namespace
{
const char* FaceOf(const TOruDCState& dc)
{
    return dc.FFullFaceName[0] != 0 ? dc.FFullFaceName : dc.FFaceName;
}
}

TOruPDFFont* TOruPDFDevice::TextFont()
{
    return FResources ? CurrentFont(*FResources) : nullptr;
}

void TOruPDFDevice::SelectTextFont(TOruPDFDeviceWorkBuffer* buffer, float fontSize)
{
    CheckOutput();
    if (!FResources)
        return;
    TOruWrittenState& r = WrittenState();
    TOruDCState& d = DC();
    if (FTextStateInvalid)
    {
        r.FTextDirty = true;
        FTextStateInvalid = false;
    }
    const TOruLogFontHeader& lf = d.FLogFont;
    const char* face = FaceOf(d);
    if (r.FTextDirty || r.FFontSize != fontSize || r.FFontWeight != lf.Weight || r.FFontItalic != lf.Italic ||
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
        // consult in different orders, and copy as the signs they show.
        TOruGlyphRun run;
        run.FontNumber = own->FFontNumber;
        for (const char16_t c : chars)
        {
            const auto code = static_cast<uint8_t>(c & 0xFF);
            const uint16_t glyph = own->GlyphOfCode(code);
            run.Glyphs.push_back(glyph);
            run.Advances.push_back(own->AdvanceOf(glyph));
            own->MarkGlyph(glyph, signs[code] ? std::u16string(1, signs[code]) : std::u16string());
        }
        runs.push_back(std::move(run));
        return true;
    }
    if (glyphNumbers)
    {
        TOruGlyphRun run;
        run.FontNumber = own->FFontNumber;
        for (const char16_t g : chars)
        {
            run.Glyphs.push_back(g);
            run.Advances.push_back(own->AdvanceOf(g));
            own->MarkGlyph(g, {});
        }
        runs.push_back(std::move(run));
        return true;
    }
    // A character the face lacks is drawn in a face that has it, as font linking does.
    const auto fontFor = [&](char16_t c) -> TOruCompositeFont* {
        if (c < 0x20 || IsSurrogate(c) || own->GlyphOf(c) != 0)
            return own;
        const std::string face = FPlatform.Fonts.FaceWithCharacter(c, (base->FStyle & 1) != 0, (base->FStyle & 2) != 0);
        if (face.empty() || SameTextAscii(face, base->FFaceName))
            return own;
        TOruCustomPDFType* current = FResources->FCurrentFont;
        TOruCompositeFont* linked = nullptr;
        try
        {
            FindOrAddFont(*FResources, FPlatform, face, 0, base->FStyle);
            if (TOruPDFFont* other = CurrentFont(*FResources))
                linked = CompositeFontFor(*FResources, *other);
        }
        catch (const TOruError&)
        {
            linked = nullptr;
        }
        FResources->FCurrentFont = current;
        return linked && linked->GlyphOf(c) != 0 ? linked : own;
    };
    for (int32_t i = 0; i < count; ++i)
    {
        const char16_t c = text[i];
        TOruCompositeFont* font = fontFor(c);
        const uint16_t glyph = font->GlyphOf(c);
        if (runs.empty() || runs.back().FontNumber != font->FFontNumber)
        {
            runs.emplace_back();
            runs.back().FontNumber = font->FFontNumber;
            runs.back().First = i;
        }
        runs.back().Glyphs.push_back(glyph);
        runs.back().Advances.push_back(font->AdvanceOf(glyph));
        font->MarkGlyph(glyph, std::u16string(1, c));
    }
    return true;
}

void TOruPDFDevice::SelectCompositeFont(int32_t fontNumber, float size)
{
    TOruWrittenState& r = WrittenState();
    FBuffer->WriteText("/F");
    FBuffer->WriteInt(fontNumber, true);
    FBuffer->WriteScaledFloat(size);
    FBuffer->WriteText("Tf ");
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
