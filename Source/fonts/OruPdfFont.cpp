// Font resources: a logical font (face, charset, style) becomes a /Fn font of the document.
#include "fonts/OruPdfFont.h"

#include <algorithm>
#include <cmath>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruPdfText.h"
#include "common/OruText.h"
#include "fonts/OruCompositeFont.h"
#include "fonts/OruEncodings.h"
#include "fonts/OruFontStream.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "pdf/OruPdfStream.h"
#include "platform/OruCodePages.h"
#include "platform/OruFontServices.h"
#include "platform/OruPlatform.h"

namespace
{
char UpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The kind numbers follow the order of the table in OruCJKFont: charset 128 gives kind 1, which
// picks the Japan1 entry. Kind 0 means the charset has no predefined CJK font, and callers test
// for it before they take the composite font path.
uint8_t CJKKindOf(int32_t charset)
{
    switch (charset)
    {
    case 128: return 1;
    case 129: return 2;
    case 134: return 3;
    case 136: return 4;
    default: return 0;
    }
}

// Bit 1 of the style is bold and bit 2 italic, so style 3 gives "-BoldItalic"; higher bits are
// masked off. These hyphenated suffixes go on the names of the predefined CJK fonts, while
// DescribeFromMetrics uses comma forms for TrueType names.
const char* StyleSuffix(uint8_t style)
{
    switch (style & 3)
    {
    case 3: return "-BoldItalic";
    case 1: return "-Bold";
    case 2: return "-Italic";
    default: return "";
    }
}

// Nearest with halves away from zero, for widths from font units.
int32_t RoundHalfUp(long double value)
{
    // Adding a half and taking the floor rounds halves up, so negative values are negated first to
    // round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int32_t>(value < 0 ? -std::floor(-value + 0.5L) : std::floor(value + 0.5L));
}

// Maps a face to one of the 14 standard Type 1 fonts, which need no descriptor or file. Courier
// and Times match anywhere in the name, so "TimesNewRoman" with style 1 becomes "Times-Bold". The
// two symbol fonts have no styled variants, and any other face falls back to Helvetica.
std::string StandardFontName(const std::string& pdfName, uint8_t style)
{
    static const char* const kOblique[] = {"", "-Bold", "-Oblique", "-BoldOblique"};
    static const char* const kTimes[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
    const std::string lower = LowerAscii(pdfName);
    if (lower.find("courier") != std::string::npos)
        return std::string("Courier") + kOblique[style & 3];
    if (lower.find("times") != std::string::npos)
        return kTimes[style & 3];
    if (lower == "symbol")
        return "Symbol";
    if (lower == "zapfdingbats" || lower == "wingdings")
        return "ZapfDingbats";
    return std::string("Helvetica") + kOblique[style & 3];
}

bool InList(const std::vector<std::string>& list, const std::string& face)
{
    return std::any_of(list.begin(), list.end(), [&](const std::string& entry) { return SameTextAscii(entry, face); });
}

// A non-empty embed-only list names the only faces embedded; otherwise the never-embed list
// names the faces kept out.
bool ExcludedFromEmbedding(const TOruHostSettings& settings, const std::string& face)
{
    // The embed-only list counts as set only when its first entry is more than blanks. Once it is
    // set, the never-embed list is not consulted.
    if (!settings.EmbedOnlyFonts.empty() && !TrimControls(settings.EmbedOnlyFonts.front()).empty())
        return !InList(settings.EmbedOnlyFonts, face);
    return InList(settings.NeverEmbedFonts, face);
}

// The three face names are tested as well as the charset the platform reports, so these faces are
// symbolic even when their metrics name another charset.
bool IsSymbolicFace(const TOruOutlineMetrics& m, const std::string& face)
{
    return m.tmCharSet == 2 || SameTextAscii(face, "Webdings") || SameTextAscii(face, "Wingdings") ||
           SameTextAscii(face, "Symbol");
}
}

// CodePageOfCharset is the work buffer's (content layer); the declaration in the header matches it.

TOruPDFFont::TOruPDFFont(TOruPDFDevice* device, TOruCodePages& codePages)
    : TOruPDFName(device), FCodePages(codePages)
{
}

TOruPDFFont::~TOruPDFFont() = default;

// The entry that ties the name used in page content, such as /F3, to this font's object. The
// number comes from AddFont, so the entry means nothing before the font has joined the resource.
std::string TOruPDFFont::GetEntry()
{
    return "/F" + IntToStr(FFontNumber) + " " + GetReference();
}

// Writes the font's parts first and its dictionary last. The descriptor has to come before the
// dictionary because making its text can still drop the embedding, which changes the /BaseFont
// name. The body was prepared when the font was created; references to the parts are added here.
void TOruPDFFont::WriteObject()
{
    TOruPDFDevice& device = *Device;
    if (FWidths)
        FWidths->WriteObject();
    if (FDescriptor)
    {
        // The texts of the CJK parts are made here because they take references to the system
        // information and the descriptor. They must be in place before those objects are written
        // below.
        if (FDescriptor->FCJKKind != 0)
            FDescriptor->DescribeCIDFont();
        if (FDescriptor->FSystemInfo)
            FDescriptor->FSystemInfo->WriteObject();
        if (FDescriptor->FDescendant)
            FDescriptor->FDescendant->WriteObject();
        FDescriptor->WriteObject();
        // The dictionary was made with the font, when the subset was still to come; a subset
        // the descriptor left out (blanks only) loses its tag here too.
        const std::string tagged = "/BaseFont/KORVAN+" + FDescriptor->FFontName + "\n";
        // The tagged name is found only if the font was set up as an embedded subset. BaseFontName
        // then returns the same tagged name, leaving the text as it was, or the plain name if the
        // descriptor has just cleared FEmbedded.
        const size_t at = FName.find(tagged);
        if (at != std::string::npos)
            FName.replace(at, tagged.size(), "/BaseFont/" + FDescriptor->BaseFontName() + "\n");
    }
    if (FToUnicode)
        FToUnicode->WriteStream();
    // An encoding is shared by the fonts of one charset, so the first font written writes it and
    // the later ones only refer to it.
    if (FEncoding && !FEncoding->FWritten)
        FEncoding->WriteObject();
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    std::string body = GetAsString();
    if (FEncoding)
        body += "/Encoding " + FEncoding->GetReference() + "\n";
    // A Type0 font reaches its descriptor through the descendant font, so its own dictionary names
    // only the descendant and skips the simple font entries below.
    if (FDescriptor && FDescriptor->FCJKKind != 0)
        body += "/DescendantFonts[" + FDescriptor->FDescendant->GetReference() + "]\n";
    if (!body.empty() && body.back() == '\n')
        device.WriteText(body);
    else
        device.WriteLine(body);
    if (!FDescriptor || FDescriptor->FCJKKind == 0)
    {
        // A standard font has no widths of its own, and its dictionary leaves out the code range
        // that would index them.
        if (!FIsStandard)
        {
            device.WriteLine("/FirstChar " + IntToStr(FFirstChar));
            device.WriteLine("/LastChar " + IntToStr(FLastChar));
        }
        if (FWidths)
            device.WriteLine("/Widths " + FWidths->GetReference());
        if (FDescriptor)
            device.WriteLine("/FontDescriptor " + FDescriptor->GetReference());
        if (FToUnicode)
            device.WriteLine("/ToUnicode " + FToUnicode->GetReference());
    }
    device.WriteLine(">> \rendobj");
    // The array is no longer needed once it is written. Text can still be measured afterwards,
    // because the width methods read FCodeAdvances and not this array.
    FWidths.reset();
}

// A font must be written if text used it, and also if it or its descriptor has been given an
// object number, since a reference to that number may already stand in the document.
bool TOruPDFFont::Needed() const
{
    return FUsed || FNumbered || (FDescriptor && FDescriptor->FNumbered);
}

// True when the font file was read and parsed. Glyph numbers and advances then come from the file;
// otherwise the widths reported by the platform are used.
bool TOruPDFFont::Parsed() const
{
    return FDescriptor && FDescriptor->HasParsedFile();
}

// Gets the platform's face for this font and returns its metrics, throwing when either is
// unavailable. FResource and FStyle must be set before the call. The key joins face and style, so
// bold italic Arial becomes "arial|bi" and plain Arial "arial|".
TOruOutlineMetrics TOruPDFFont::RealiseFace(TOruPlatform& platform, const std::string& face)
{
    const bool bold = (FStyle & 1) != 0;
    const bool italic = (FStyle & 2) != 0;
    // A face is realised once per document and style; the charsets share it.
    FRealisedKey = LowerAscii(face) + (bold ? "|b" : "|") + (italic ? "i" : "");
    // FFace may point into FOwnedFace or into another font of the resource, so both are set anew;
    // LoadMetrics can run a second time on the same font with a replacement face.
    FOwnedFace.reset();
    FFace = SharedFace();
    if (!FFace)
    {
        FOwnedFace = platform.Fonts.Realise(face, bold, italic);
        FFace = FOwnedFace.get();
    }
    TOruOutlineMetrics m;
    if (!FFace || !FFace->GetOutlineMetrics(m))
    {
        // FFace is cleared along with its owner, so neither this font nor a later SharedFace
        // search keeps a pointer to a face that failed.
        FFace = nullptr;
        FOwnedFace.reset();
        throw TOruError("Cannot load font data  (dc=0 font=0 font=" + face + ")!");
    }
    return m;
}

// Returns a face owned by another font of the same resource, or null. The pointer is borrowed, so
// the font that owns the face must live as long as the fonts sharing it.
TOruRealisedFont* TOruPDFFont::SharedFace() const
{
    for (const auto& item : FResource->FFonts)
    {
        auto* other = dynamic_cast<TOruPDFFont*>(item.get());
        if (other && other != this && other->FFace && other->FRealisedKey == FRealisedKey)
            return other->FFace;
    }
    return nullptr;
}

// Returns the platform's widths with entry 0 standing for FFirstChar, not for code 0. It also sets
// the code range that the later width steps rely on.
std::vector<int32_t> TOruPDFFont::ReadByteWidths(const TOruOutlineMetrics& m)
{
    FFirstChar = m.tmFirstChar;
    // Simple fonts use one-byte codes, so a face that reports a higher last character is cut at
    // 255.
    FLastChar = std::min<int32_t>(m.tmLastChar, 255);
    // The 257 entries hold codes 0 to 255 and one more past the last. Filling them with the
    // average width first gives that extra entry, which the platform call does not ask for, a
    // usable value.
    std::vector<int32_t> widths(257, m.tmAveCharWidth);
    if (!FFace->GetCharWidths(static_cast<uint32_t>(FFirstChar), static_cast<uint32_t>(FLastChar),
                              static_cast<uint32_t>(FCodePage), widths.data()))
        throw TOruError("Cannot load font widths!");
    return widths;
}

// Copies the platform's metrics into a new descriptor, replacing one left by an earlier attempt.
// Embedding, flags and the font file are settled afterwards by LoadMetrics.
void TOruPDFFont::DescribeFromMetrics(const TOruOutlineMetrics& m, const std::string& pdfName)
{
    FDescriptor = std::make_unique<TOruFontDescriptor>(Device);
    TOruFontDescriptor& d = *FDescriptor;
    static const char* const kStyleNames[] = {"", ",Bold", ",Italic", ",BoldItalic"};
    // The style becomes part of the name and so of the key by which AcquireFontStream shares
    // files. "Arial" and "Arial,Bold" get separate streams, while the charsets of one style share
    // a stream.
    d.FFontName = pdfName + kStyleNames[FStyle & 3];
    if (!d.FFontName.empty())
        d.FFontName[0] = UpperChar(d.FFontName[0]);
    d.FAscent = m.otmAscent;
    d.FHeight = m.tmHeight;
    d.FTmAscent = m.tmAscent;
    // A face that reports no capital height gets 500, half an em, in place of zero.
    d.FCapHeight = m.otmsCapEmHeight != 0 ? m.otmsCapEmHeight : 500;
    d.FDescent = m.otmDescent;
    d.FBBox[0] = m.otmrcFontBoxLeft;
    d.FBBox[1] = m.otmrcFontBoxTop;
    d.FBBox[2] = m.otmrcFontBoxRight;
    d.FBBox[3] = m.otmrcFontBoxBottom;
    d.FItalicAngle = m.otmItalicAngle;
    d.FAvgWidth = m.tmAveCharWidth;
    d.FLeading = m.tmInternalLeading + m.tmExternalLeading;
    d.FXHeight = m.otmsXHeight;
    d.FUnderlinePosition = m.otmsUnderscorePosition;
    d.FUnderlineSize = m.otmsUnderscoreSize;
    d.FStrikeoutPosition = m.otmsStrikeoutPosition;
    d.FStrikeoutSize = m.otmsStrikeoutSize;
}

// Decides from the host's mode whether the file goes into the document and whether it goes in
// whole. Modes 1, 4 and 5 embed faces that are not excluded, mode 2 embeds only symbolic faces,
// and modes 4 and 5 write a subset. Fonts of the CJK charsets stay unembedded in every mode.
void TOruPDFFont::ChooseEmbedding(const std::string& face, bool symbolic)
{
    const TOruHostSettings& settings = Device->FSettings;
    const int32_t mode = settings.FontEmbedding;
    const bool excluded = ExcludedFromEmbedding(settings, face);
    bool embedded = false;
    if (CJKKindOf(FCharset) != 0)
        embedded = false;
    else if (!excluded && (mode == 1 || mode == 4 || mode == 5))
        embedded = true;
    else if (mode == 2 && symbolic)
        embedded = true;
    FDescriptor->FEmbedded = embedded;
    FDescriptor->FWholeFile = mode != 4 && mode != 5;
}

// Fills the table from 8-bit codes to glyph numbers, which the width and marking methods read. It
// needs a parsed file. Code 0 and the two entries past 255 stay at glyph 0.
void TOruPDFFont::MapCodesToGlyphs(bool symbolic)
{
    TOruFontDescriptor& d = *FDescriptor;
    const TOru_TTF_CMAP& reader = *d.FFontStream->FReader;
    d.FCodeToGlyph.assign(258, 0);
    // A symbolic font with a byte map is looked up by the code itself, without passing through a
    // code page.
    if (symbolic && reader.FHasByteMap)
    {
        for (int32_t k = 1; k <= 255; ++k)
            d.FCodeToGlyph[static_cast<size_t>(k)] = reader.FByteMap[k];
        return;
    }
    // Codes 1 to 255 are converted in one call, so the character for code k is at index k - 1;
    // code 65 is found at index 64.
    std::string bytes;
    for (int32_t k = 1; k <= 255; ++k)
        bytes.push_back(static_cast<char>(k));
    std::u16string chars;
    // The index rule holds only if each byte gave exactly one UTF-16 unit. With any other length
    // the codes keep glyph 0 rather than being paired with the wrong characters.
    if (!FCodePages.ToUnicode(static_cast<uint32_t>(FCodePage), bytes, chars) || chars.size() != 255)
        return;
    // Mode 4 keeps the glyph of every code of the encoding in the subset.
    const bool keepEveryCode = Device->FSettings.FontEmbedding == 4 && !symbolic;
    std::vector<uint8_t>& used = d.FFontStream->FReader->FUsed;
    for (int32_t k = 1; k <= 255; ++k)
    {
        const int32_t glyph = reader.GlyphOf(chars[static_cast<size_t>(k - 1)]);
        d.FCodeToGlyph[static_cast<size_t>(k)] = glyph;
        if (keepEveryCode && static_cast<size_t>(glyph) < used.size())
            used[static_cast<size_t>(glyph)] = 1;
    }
}

// Replaces the platform's widths in place with the file's advances, scaled to the 1000 units per
// em of a PDF font. An advance of 1139 in a font of 2048 units is 556.15 and becomes 556.
void TOruPDFFont::WidthsFromFontFile()
{
    const TOru_TTF_CMAP& reader = *FDescriptor->FFontStream->FReader;
    // A file without a usable em size is taken as 2048 units, which also avoids a division by
    // zero. TabulateCodeAdvances uses the same fallback, so written and measured widths agree.
    const int32_t unitsPerEm = reader.FUnitsPerEm > 0 ? reader.FUnitsPerEm : 2048;
    for (int32_t k = FFirstChar; k <= FLastChar + 1; ++k)
        (*FWidths)[static_cast<size_t>(k - FFirstChar)] =
            RoundHalfUp(static_cast<long double>(reader.AdvanceOf(FDescriptor->FCodeToGlyph[static_cast<size_t>(k)])) *
                        1000 / unitsPerEm);
}

// Runs the whole set-up of a font from its face. The order matters: the metrics create the
// descriptor, the embedding choice must be known before the stream is acquired, and the advances
// are tabulated once the widths are final. It throws when the face or its widths cannot be loaded.
void TOruPDFFont::LoadMetrics(TOruPlatform& platform, std::string& face, std::string& pdfName)
{
    const TOruOutlineMetrics m = RealiseFace(platform, face);
    const std::vector<int32_t> widths = ReadByteWidths(m);
    DescribeFromMetrics(m, pdfName);
    const bool symbolic = IsSymbolicFace(m, face);
    // In the PDF flags 32 marks a nonsymbolic font, while 6 combines symbolic (4) and serif (2).
    FDescriptor->FFlags = symbolic ? 6 : 32;

    // One entry more than the range from FirstChar to LastChar is added. WidthsFromFontFile and
    // TabulateCodeAdvances run to the same bound, so the three loops must change together.
    FWidths = std::make_unique<TOruPDFNumArray>(Device);
    for (int32_t k = FFirstChar; k <= FLastChar + 1; ++k)
        FWidths->Add(widths[static_cast<size_t>(k - FFirstChar)]);

    ChooseEmbedding(face, symbolic);
    // The stream may have been read earlier for another charset of the same name, so a parsed file
    // can be at hand even when this font is not embedded itself.
    const bool read = FDescriptor->AcquireFontStream(FDescriptor->FEmbedded, *FFace);
    // With the font file at hand, the codes map to its glyphs and the widths come from its advances.
    if (FDescriptor->HasParsedFile())
    {
        MapCodesToGlyphs(symbolic);
        WidthsFromFontFile();
    }
    TabulateCodeAdvances();
    if (!read)
    {
        // No file to embed (the face's file is not TrueType): the font is named without the
        // tag of a subset, as a font not embedded.
        FDescriptor->FEmbedded = false;
        Device->HostMessage(5, "internal error " + FDescriptor->FFontName);
    }
}

// Builds the table of 256 advances that measures text without going back to the file or the width
// array. FAdvanceUnits records the scale of the table: the file's units per em, or 1000 for
// platform widths.
void TOruPDFFont::TabulateCodeAdvances()
{
    FCodeAdvances.fill(0);
    FHasCodeAdvances = true;
    if (Parsed())
    {
        const TOru_TTF_CMAP& reader = *FDescriptor->FFontStream->FReader;
        FAdvanceUnits = reader.FUnitsPerEm > 0 ? reader.FUnitsPerEm : 2048;
        for (size_t b = 0; b < FCodeAdvances.size(); ++b)
            FCodeAdvances[b] = reader.AdvanceOf(FDescriptor->FCodeToGlyph[b]);
        return;
    }
    FAdvanceUnits = 1000;
    // The array starts at FFirstChar, so with a first character of 32, code 65 reads entry 33.
    // Codes outside the range keep an advance of 0.
    for (int32_t b = std::max(FFirstChar, 0); b <= std::min(FLastChar + 1, 255); ++b)
        FCodeAdvances[static_cast<size_t>(b)] = FWidths->FNumbers.at(static_cast<size_t>(b - FFirstChar));
}

// Records the glyphs that 8-bit text needs in the subset. Without an embedded, parsed file there
// is nothing to record.
void TOruPDFFont::MarkUsedA(std::string_view text)
{
    if (!FDescriptor || !FDescriptor->FEmbedded || !Parsed())
        return;
    TOruPDFFontStream& stream = *FDescriptor->FFontStream;
    // Symbol charset bytes go through the font's byte map as they are; other charsets are
    // converted to Unicode first, since the file's glyphs are then looked up by character.
    if (FCharset == 2)
    {
        for (const char c : text)
            stream.MarkCode(static_cast<uint8_t>(c), true);
        return;
    }
    std::u16string chars;
    if (FCodePages.ToUnicode(static_cast<uint32_t>(FCodePage), text, chars))
        for (const char16_t c : chars)
            stream.MarkCode(c, false);
}

void TOruPDFFont::MarkUsedW(std::u16string_view text)
{
    if (!FDescriptor || !FDescriptor->FEmbedded || !Parsed())
        return;
    TOruPDFFontStream& stream = *FDescriptor->FFontStream;
    bool plain = true;
    for (const char16_t c : text)
    {
        stream.MarkCode(c, false);
        plain = plain && c < 0x80;
    }
    // The text is drawn as the font's 8-bit codes. A character without a code of its own (one of
    // the symbol area, or one the code page lacks) is drawn with the glyph of the code that stands
    // for it, so that glyph is kept as well. ASCII is its own code in every code page.
    if (plain || FDescriptor->FCodeToGlyph.size() < 256)
        return;
    std::vector<uint8_t>& used = stream.FReader->FUsed;
    for (const char b : UnicodeToFontText(text))
    {
        const int32_t glyph = FDescriptor->FCodeToGlyph[static_cast<uint8_t>(b)];
        // Glyph 0 stands for a code without a glyph and is not marked here, and the size test
        // keeps a bad glyph number from writing outside the table.
        if (glyph > 0 && static_cast<size_t>(glyph) < used.size())
            used[static_cast<size_t>(glyph)] = 1;
    }
}

namespace
{
bool IsAscii(std::u16string_view text)
{
    char16_t bits = 0;          // no early exit: a loop the compiler can widen
    for (const char16_t c : text)
        bits |= c;
    // The combined bits stay below 0x80 only if every character does. Empty text counts as ASCII.
    return bits < 0x80;
}
}

// Advances are summed as whole font units and scaled once, so no rounding builds up along the
// text. Two characters of 1139 units at size 12 and 2048 units per em give 12 * 2278 / 2048, about
// 13.35.
long double TOruPDFFont::TextWidthA(std::string_view text, long double fontSize)
{
    int64_t units = 0;
    for (const char c : text)
        units += FCodeAdvances[static_cast<uint8_t>(c)];
    return fontSize * units / FAdvanceUnits;
}

// With a parsed file each character is measured by its own glyph, without the code page. Otherwise
// the text is turned into the font's codes and measured by them.
long double TOruPDFFont::TextWidthW(std::u16string_view text, long double fontSize)
{
    int64_t units = 0;
    if (Parsed())
    {
        const TOru_TTF_CMAP& reader = *FDescriptor->FFontStream->FReader;
        for (const char16_t c : text)
            units += reader.AdvanceOf(reader.GlyphOf(c));
        return fontSize * units / FAdvanceUnits;
    }
    // ASCII is its own code in every code page.
    if (!IsAscii(text))
        return TextWidthA(UnicodeToFontText(text), fontSize);
    // The ASCII test above keeps these indexes below 128, so the characters can index the table
    // directly and the conversion is spared.
    for (const char16_t c : text)
        units += FCodeAdvances[c];
    return fontSize * units / FAdvanceUnits;
}

// Writes one scaled, rounded width for each byte; the caller's array must hold at least
// text.size() entries. It returns false when no advances were tabulated, as for a standard font.
bool TOruPDFFont::GetCharWidthsA(std::string_view text, long double scale, int32_t* widths, long double fontSize)
{
    if (!FHasCodeAdvances)
        return false;
    // Without the font file a code outside the font's widths leaves its entry as it is.
    const bool parsed = Parsed();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto b = static_cast<uint8_t>(text[i]);
        if (parsed || (b >= FFirstChar && b <= FLastChar + 1))
            widths[i] = RoundEven64(scale * (fontSize * FCodeAdvances[b] / FAdvanceUnits));
    }
    return true;
}

bool TOruPDFFont::GetCharWidthsW(std::u16string_view text, long double scale, int32_t* widths, long double fontSize)
{
    if (Parsed())
    {
        const TOru_TTF_CMAP& reader = *FDescriptor->FFontStream->FReader;
        for (size_t i = 0; i < text.size(); ++i)
            widths[i] = RoundEven64(scale * (fontSize * reader.AdvanceOf(reader.GlyphOf(text[i])) / FAdvanceUnits));
        return true;
    }
    if (!FHasCodeAdvances)
        return false;
    const std::string bytes = UnicodeToFontText(text);
    // A code page can give more bytes than there were characters. The cut keeps the call from
    // writing past the entries the caller provided for the text.
    return GetCharWidthsA(std::string_view(bytes).substr(0, std::min(bytes.size(), text.size())), scale, widths, fontSize);
}

int32_t TOruPDFFont::GetFontAvgWidth() const
{
    return FDescriptor ? FDescriptor->FAvgWidth : 0;
}

// Gives ascent and line height in the unit of fontSize from metrics in thousandths of an em: an
// ascent of 905 at size 12 is 10.86 and becomes 11. A font without a descriptor takes the size as
// height and four fifths of it as ascent, so size 10 gives 10 and 8.
void TOruPDFFont::GetFontExtents(long double fontSize, int32_t& ascent, int32_t& height) const
{
    if (!FDescriptor)
    {
        height = ClampInt32(RoundEven64(fontSize));
        ascent = ClampInt32(RoundEven64(fontSize * 4 / 5));
        return;
    }
    ascent = ClampInt32(RoundEven64(fontSize * FDescriptor->FTmAscent / 1000));
    height = ClampInt32(RoundEven64(fontSize * FDescriptor->FHeight / 1000));
}

// Converts text to the 8-bit codes the font is drawn with. Measuring and subset marking use the
// same conversion, so a change here affects all of them.
std::string TOruPDFFont::UnicodeToFontText(std::u16string_view text) const
{
    std::string bytes;
    auto lowBytes = [&]() {
        bytes.resize(text.size());
        for (size_t i = 0; i < text.size(); ++i)
            bytes[i] = static_cast<char>(text[i] & 0xFF);
    };
    // Symbol fonts have no code page conversion: the low byte is the code, so U+F041 becomes 0x41.
    // ASCII text takes the same short way.
    if (FCharset == 2 || IsAscii(text))
    {
        lowBytes();
        return bytes;
    }
    bool usedDefault = false;
    if (!FCodePages.FromUnicode(static_cast<uint32_t>(FCodePage), text, ' ', bytes, usedDefault))
    {
        // An unknown code page: the system's 8-bit conversion.
        FCodePages.FromUnicode(1252, text, '?', bytes, usedDefault);
        return bytes;
    }
    // Characters of the symbol area (U+F0xx) or plain Latin-1 stand for their low byte.
    if (usedDefault &&
        std::all_of(text.begin(), text.end(), [](char16_t c) { return (c >> 8) == 0 || (c >> 8) == 0xF0; }))
        lowBytes();
    return bytes;
}

// Tells whether the font's codes can stand for the whole text without a blank in place of a
// missing character. Its tests mirror those of UnicodeToFontText and must stay in step with them,
// except that an unknown code page gives false here and a fallback conversion there.
bool TOruPDFFont::CarriesText(std::u16string_view text) const
{
    // ASCII is its own code in every code page.
    if (FCharset == 2 || IsAscii(text))
        return true;
    std::string bytes;
    bool usedDefault = false;
    if (!FCodePages.FromUnicode(static_cast<uint32_t>(FCodePage), text, ' ', bytes, usedDefault))
        return false;
    return !usedDefault ||
           std::all_of(text.begin(), text.end(), [](char16_t c) { return (c >> 8) == 0 || (c >> 8) == 0xF0; });
}

// Null when no font is current or when the current one is of another class, such as a composite
// font.
TOruPDFFont* CurrentFont(TOruPDFResource& resource)
{
    return dynamic_cast<TOruPDFFont*>(resource.FCurrentFont);
}

// The font's number is its position in the list plus one. UseFont and FindLoadedFont count on
// this, so fonts must not be removed or reordered once added.
int32_t AddFont(TOruPDFResource& resource, std::unique_ptr<TOruPDFFont> font)
{
    TOruPDFFont& added = *font;
    resource.FFonts.push_back(std::move(font));
    added.FFontNumber = static_cast<int32_t>(resource.FFonts.size());
    return added.FFontNumber;
}

// Returns the charset's encoding, created on first request and owned by the resource. The symbol
// charset has none and gets null. The pointer stays valid as the list grows, because the list
// holds owning pointers and not the objects.
TOruEncodingVector* EncodingFor(TOruPDFResource& resource, int32_t charset)
{
    if (charset == 2)
        return nullptr;
    for (const auto& item : resource.FEncodings)
    {
        auto* encoding = dynamic_cast<TOruEncodingVector*>(item.get());
        if (encoding && encoding->FCharset == charset)
            return encoding;
    }
    auto encoding = std::make_unique<TOruEncodingVector>(resource.Device);
    encoding->FCharset = charset;
    encoding->FText = OruEncodingText(charset);
    TOruEncodingVector& added = *encoding;
    resource.FEncodings.push_back(std::move(encoding));
    return &added;
}

// Marks a font as used by its number; numbers outside the list are ignored. Both font classes
// share one numbering, so each is tried in turn.
void UseFont(TOruPDFResource& resource, int32_t number)
{
    if (number < 1 || static_cast<size_t>(number) > resource.FFonts.size())
        return;
    TOruCustomPDFType* item = resource.FFonts[static_cast<size_t>(number - 1)].get();
    if (auto* font = dynamic_cast<TOruPDFFont*>(item))
        font->FUsed = true;
    else if (auto* composite = dynamic_cast<TOruCompositeFont*>(item))
        composite->FUsed = true;
}

namespace
{
// The host's substitution pairs replace the requested face.
void ApplyHostSubstitution(const TOruPDFDevice& device, std::string& face)
{
    for (const auto& entry : device.FSubstitutedNames)
        if (SameTextAscii(entry.first, face))
        {
            // The second part of the entry is an index into the list of replacement names. The
            // search stops after one replacement, so a replacement is not itself replaced.
            face = device.FSubstituteNames.at(static_cast<size_t>(entry.second));
            break;
        }
}

// Symbol faces get their usual spelling and the symbol charset.
void NormaliseSymbolFace(std::string& face, int32_t& charset)
{
    if (SameTextAscii(face, "Wingdings"))
        face = "Wingdings";
    else if (SameTextAscii(face, "Webdings"))
        face = "Webdings";
    // Only the first nine letters are compared for Wingdings, so "Wingdings 2" gets the symbol
    // charset too. The charset the caller asked for is overridden.
    if (SameTextAscii(face, "Symbol") || SameTextAscii(std::string_view(face).substr(0, 9), "Wingdings") ||
        SameTextAscii(face, "Webdings"))
        charset = 2;
}

// Other names of the same face: a " CE" suffix, a parenthesised note, and the old names.
void UseCommonFaceName(std::string& face)
{
    if (face.size() > 2 && face.compare(face.size() - 3, 3, " CE") == 0)
        face.erase(face.size() - 3);
    const size_t paren = face.find('(');
    // Everything from the first parenthesis on is dropped, so a name with a note finds the same
    // loaded font as the plain name.
    if (paren != std::string::npos)
        face = TrimControls(face.substr(0, paren));
    if (SameTextAscii(face, "Times"))
        face = "Times New Roman";
    else if (SameTextAscii(face, "MS Sans Serif") || SameTextAscii(face, "Arial CE"))
        face = "Arial";
    else if (SameTextAscii(face, "Courier") || SameTextAscii(face, "System"))
        face = "Courier New";
}

// The number of a font of the document already loaded for the face (or the face it replaced),
// charset and style, made current; 0 when there is none.
int32_t FindLoadedFont(TOruPDFResource& resource, const std::string& face, int32_t charset, uint8_t style)
{
    for (size_t i = 0; i < resource.FFonts.size(); ++i)
    {
        auto* font = dynamic_cast<TOruPDFFont*>(resource.FFonts[i].get());
        if (font && font->FCharset == charset && font->FStyle == style &&
            (SameTextAscii(font->FFaceName, face) || (!font->FReplacedFace.empty() && SameTextAscii(font->FReplacedFace, face))))
        {
            resource.FCurrentFont = font;
            return static_cast<int32_t>(i + 1);
        }
    }
    return 0;
}

// The joined spellings of two faces are written in one case.
void UseJoinedFaceSpelling(std::string& face)
{
    if (SameTextAscii(face, "TimesNewRoman"))
        face = "TimesNewRoman";
    else if (SameTextAscii(face, "CourierNew"))
        face = "CourierNew";
}

void DescribeStandardFont(TOruPDFFont& font, const TOruPDFResource& resource, const std::string& pdfName,
                          uint8_t style)
{
    // The font has not been added yet, so its coming number is the list size plus one, the same
    // number AddFont will give it.
    font.FName = "Type/Font/Subtype/Type1/Name/F" + IntToStr(static_cast<int64_t>(resource.FFonts.size()) + 1) +
                 "/BaseFont/" + StandardFontName(pdfName, style) + "\n" + "/Encoding/WinAnsiEncoding";
    font.FIsStandard = 1;
}

// Loads the face's metrics, Arial's when the face cannot be realised; face and pdfName then
// name Arial and the font remembers the face asked for.
void LoadMetricsOrArial(TOruPDFFont& font, TOruPlatform& platform, std::string& face, std::string& pdfName)
{
    TOruPDFDevice& device = *font.Device;
    try
    {
        font.LoadMetrics(platform, face, pdfName);
    }
    catch (const TOruError&)
    {
        // The name is saved first because face and pdfName are the caller's variables and are
        // overwritten for the second attempt.
        const std::string asked = face;
        face = "Arial";
        pdfName = "Arial";
        try
        {
            font.LoadMetrics(platform, face, pdfName);
        }
        catch (const TOruError&)
        {
            device.HostMessage(5, asked + " replacement was not possibel!");
            // Without Arial there is nothing left to fall back on, so the error goes on to the
            // caller. The font has not joined the resource yet and leaves no entry there.
            throw;
        }
        device.HostMessage(5, asked + " has been replaced with \"Arial\"");
        font.FReplacedFace = asked;
    }
}

// The font dictionary's text; the /Encoding entry of an 8-bit font is added when it is written.
std::string TrueTypeFontDictionary(TOruPDFFont& font, TOruPDFResource& resource, uint8_t cjkKind,
                                   const std::string& suffix, int32_t charset)
{
    if (cjkKind != 0)
    {
        const TOruCJKFont& cjk = OruCJKFont(cjkKind);
        return std::string("Type/Font\n/Subtype/Type0\n/BaseFont/") + cjk.BaseFont + suffix + "\n" + "/Encoding /" +
               cjk.CMap + "\n";
    }
    // A font without an encoding of its own names WinAnsiEncoding here. Otherwise the entry is
    // left out, since WriteObject adds the reference and the key must not appear twice.
    font.FEncoding = EncodingFor(resource, charset);
    return "Type/Font\n/Subtype/TrueType\n/BaseFont/" + font.FDescriptor->BaseFontName() + "\n" +
           (font.FEncoding ? "" : "/Encoding /WinAnsiEncoding\n");
}

// A TrueType or CJK font, Arial when the face cannot be realised.
void DescribeTrueTypeFont(TOruPDFFont& font, TOruPDFResource& resource, TOruPlatform& platform, std::string& face,
                          std::string& pdfName, int32_t charset, uint8_t style)
{
    const std::string suffix = StyleSuffix(style);
    const uint8_t cjkKind = CJKKindOf(charset);
    LoadMetricsOrArial(font, platform, face, pdfName);
    // SetupCID needs the descriptor that LoadMetrics creates, and it replaces the font name with
    // the predefined one: charset 128 in bold becomes "HeiseiMin-W3-Bold". For kind 0 it does
    // nothing.
    font.FDescriptor->SetupCID(cjkKind, suffix, charset);
    // Built last because the name in it carries the subset tag only if the embedding, settled
    // while the metrics were loaded, calls for one.
    font.FName = TrueTypeFontDictionary(font, resource, cjkKind, suffix, charset);
}

// Copied text of a symbol face reads as the signs it shows.
void AttachSymbolToUnicode(TOruPDFFont& font, const std::string& face)
{
    const char16_t* characters = OruSymbolFaceCharacters(face.c_str());
    if (!characters)
        return;
    std::vector<std::pair<uint16_t, std::u16string>> entries;
    // Codes without a character are left out of the map instead of being mapped to U+0000.
    for (uint16_t code = 0; code < 256; ++code)
        if (characters[code] != 0)
            entries.emplace_back(code, std::u16string(1, characters[code]));
    font.FToUnicode = std::make_unique<TOruPDFStream>(font.Device, 'U');
    font.FToUnicode->FData = OruToUnicodeCMap(entries, 1);
}
}

// Returns the number of a font for the request and makes it current, reusing a loaded one where it
// can. The names are normalised before the search so that different spellings of a face share one
// font. It throws when neither the face nor Arial can be loaded.
int32_t FindOrAddFont(TOruPDFResource& resource, TOruPlatform& platform, std::string face, int32_t charset,
                      uint8_t style)
{
    TOruPDFDevice& device = *resource.Device;
    ApplyHostSubstitution(device, face);
    // Cleared before any loading, so a failed request leaves no current font rather than the
    // previous one.
    resource.FCurrentFont = nullptr;
    NormaliseSymbolFace(face, charset);
    UseCommonFaceName(face);
    if (const int32_t loaded = FindLoadedFont(resource, face, charset, style))
        return loaded;
    UseJoinedFaceSpelling(face);
    std::string pdfName = PdfNameBody(face);

    auto created = std::make_unique<TOruPDFFont>(&device, platform.CodePages);
    TOruPDFFont& font = *created;
    // The charset is kept for standard fonts too, so a second request finds them again.
    font.FCharset = charset;
    // Style, code page and resource must be set before the metrics are loaded: they select the
    // face, the widths and the other fonts searched for a shared face.
    font.FStyle = style;
    font.FCodePage = CodePageOfCharset(charset);
    font.FResource = &resource;
    if (device.FSettings.FontEmbedding == 3)
        DescribeStandardFont(font, resource, pdfName, style);
    else
        DescribeTrueTypeFont(font, resource, platform, face, pdfName, charset, style);
    if (charset == 2 && !font.FIsStandard)
        AttachSymbolToUnicode(font, face);
    // Stored after loading, when face may have become Arial. FReplacedFace then holds the name
    // that was asked for.
    font.FFaceName = face;
    const int32_t number = AddFont(resource, std::move(created));
    // The reference still holds after the move, since only ownership passed to the list and the
    // object stayed where it was.
    resource.FCurrentFont = &font;
    return number;
}

// Takes a "name=replacement" pair from the host, to be applied by later FindOrAddFont calls. It
// returns 0 when the call is not meant for it and -1 when it is, even if the text has no equals
// sign and nothing is stored.
int32_t FontSubstitutionAction(TOruPDFDevice& device, int32_t data, const char* text)
{
    if (data != 101 || text == nullptr)
        return 0;
    const std::string pair = text;
    const size_t equals = pair.find('=');
    if (equals == std::string::npos)
        return -1;
    const std::string name = pair.substr(0, equals);
    // Replacement names are only appended, so the indexes held by earlier entries stay valid. A
    // replacement that is superseded stays in the list unused.
    device.FSubstituteNames.push_back(pair.substr(equals + 1));
    const int32_t index = static_cast<int32_t>(device.FSubstituteNames.size() - 1);
    auto& names = device.FSubstitutedNames;
    // Sorted without regard to case; naming a face again points it at the new replacement.
    const auto less = [](const std::pair<std::string, int32_t>& entry, const std::string& key) {
        return LowerAscii(entry.first) < LowerAscii(key);
    };
    // The binary search gives the first entry not below the name, which is either the same face or
    // the place where a new entry keeps the list sorted.
    const auto at = std::lower_bound(names.begin(), names.end(), name, less);
    if (at != names.end() && SameTextAscii(at->first, name))
        at->second = index;
    else
        names.insert(at, {name, index});
    return -1;
}
