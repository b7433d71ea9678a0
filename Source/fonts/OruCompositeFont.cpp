// Composite fonts: a face shown by 16-bit glyph numbers, embedded as a subset, with /ToUnicode.
#include "fonts/OruCompositeFont.h"

#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "fonts/OruEncodings.h"
#include "fonts/OruFontStream.h"
#include "fonts/OruPdfFont.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "pdf/OruPdfStream.h"
#include "platform/OruFontServices.h"
#include "platform/OruShaper.h"

namespace
{
// Yields one UTF-16 unit for a character below 0x10000 and a surrogate pair above. U+1F600 leaves
// v = 0xF600, whose upper bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
std::u16string Utf16Of(char32_t c)
{
    if (c < 0x10000)
        return std::u16string(1, static_cast<char16_t>(c));
    const char32_t v = c - 0x10000;
    return {static_cast<char16_t>(0xD800 + (v >> 10)), static_cast<char16_t>(0xDC00 + (v & 0x3FF))};
}

// Only the two low style bits take part, so styles 1 and 5 of one face both end in "|1" and share
// a composite font. CompositeFontFor compares this key with FKey, so both must come from here.
std::string CompositeKey(const TOruPDFFont& base)
{
    return LowerAscii(base.FFaceName) + "|" + IntToStr(base.FStyle & 3);
}
}

TOruCompositeFont::TOruCompositeFont(TOruPDFDevice* device, const TOruPDFFont& base, std::string file)
    : TOruCustomPDFType(device)
{
    FKey = CompositeKey(base);
    auto stream = std::make_unique<TOruPDFFontStream>(device);
    // The raw pointer has to be taken before the move into the device's list, which leaves the
    // local one null. Growing the list moves the owning pointers but not the stream, so FStream
    // stays valid.
    FStream = stream.get();
    FStream->FFontFile = std::move(file);
    FStream->FReader = TOru_TTF_CMAP::Load(FStream->FFontFile);
    FStream->FEmbed = true;
    FStream->FWholeFile = false;
    device->FFontStreams.push_back(std::move(stream));

    FDescriptor = std::make_unique<TOruFontDescriptor>(device);
    TOruFontDescriptor& d = *FDescriptor;
    // Without a base descriptor the metrics keep their defaults. Flags, stream and embedding
    // settings are not copied, because they differ for a font addressed by glyph number.
    if (const TOruFontDescriptor* b = base.FDescriptor.get())
    {
        d.FFontName = b->FFontName;
        d.FAscent = b->FAscent;
        d.FHeight = b->FHeight;
        d.FTmAscent = b->FTmAscent;
        d.FCapHeight = b->FCapHeight;
        d.FDescent = b->FDescent;
        std::copy(std::begin(b->FBBox), std::end(b->FBBox), std::begin(d.FBBox));
        d.FItalicAngle = b->FItalicAngle;
        d.FAvgWidth = b->FAvgWidth;
        d.FLeading = b->FLeading;
        d.FXHeight = b->FXHeight;
    }
    d.FFlags = 4;                   // symbolic: the glyphs are found by number, not by name
    d.FFontStream = FStream;
    d.FEmbedded = true;
    d.FWholeFile = false;
    d.FReadByGlyph = true;
    // Descriptor and stream point at each other. The descriptor belongs to this font while the
    // device owns the stream, so the font must live as long as the stream uses this pointer.
    FStream->FDescriptor = &d;
}

// Defined here because the header only forward-declares the types its unique_ptr members delete.
TOruCompositeFont::~TOruCompositeFont() = default;

// The lookups below ask this first, since the reader is null when the file could not be read.
bool TOruCompositeFont::Usable() const
{
    return FStream && FStream->FReader && FStream->FReader->FNumGlyphs > 0;
}

uint16_t TOruCompositeFont::GlyphOf(char32_t c) const
{
    if (!Usable() || c > 0xFFFF)
        return 0;
    return static_cast<uint16_t>(FStream->FReader->GlyphOf(static_cast<int32_t>(c)));
}

uint16_t TOruCompositeFont::GlyphOfCode(uint8_t code) const
{
    if (!Usable())
        return 0;
    const TOru_TTF_CMAP& reader = *FStream->FReader;
    // A symbol face keeps its codes at 0xF000 and up, so 0xB7 is first sought as 0xF0B7, then in
    // the byte map, and last as plain 0xB7. Each step runs only while the glyph is still 0.
    int32_t glyph = reader.GlyphOf(0xF000 + code);
    if (glyph == 0 && reader.FHasByteMap)
        glyph = reader.FByteMap[code];
    if (glyph == 0)
        glyph = reader.GlyphOf(code);
    return static_cast<uint16_t>(glyph);
}

bool TOruCompositeFont::HasGlyph(uint16_t glyph) const
{
    return Usable() && glyph < FStream->FReader->FNumGlyphs;
}

int32_t TOruCompositeFont::AdvanceOf(uint16_t glyph) const
{
    if (!Usable())
        return 0;
    const TOru_TTF_CMAP& reader = *FStream->FReader;
    // The fallback avoids a division by zero. With 2048 units per em an advance of 1139 becomes
    // 556.
    const int32_t unitsPerEm = reader.FUnitsPerEm > 0 ? reader.FUnitsPerEm : 2048;
    return RoundEven(reader.AdvanceOf(glyph) * 1000.0 / unitsPerEm);
}

// Indexes FUsed without a check, so callers test HasGlyph first. Glyph 0, the missing-glyph shape,
// is kept in the subset but does not count as a visible character.
void TOruCompositeFont::UseGlyph(uint16_t glyph)
{
    TOru_TTF_CMAP& reader = *FStream->FReader;
    reader.FUsed[glyph] = 1;
    if (glyph != 0)
        reader.FHasVisibleChars = true;
}

void TOruCompositeFont::MarkGlyph(uint16_t glyph, const std::u16string& chars)
{
    if (!HasGlyph(glyph))
        return;
    UseGlyph(glyph);
    // The first text that is not empty wins. An empty one may still be filled in later, unless
    // MapShapedGlyph declared the glyph silent. The count test comes first so that the [] lookup
    // cannot insert an entry.
    if (FShown.count(glyph) == 0 || (FShown[glyph].empty() && FSilent.count(glyph) == 0))
        FShown[glyph] = chars.empty() ? CharacterOfGlyph(glyph) : chars;
}

// If glyph 36 first stands for "A", a second "A" returns true, while "B" returns false and leaves
// "A" in place. The glyph joins the subset even then, as it is drawn either way.
bool TOruCompositeFont::MapShapedGlyph(uint16_t glyph, const std::u16string& chars)
{
    if (!HasGlyph(glyph))
        return false;
    UseGlyph(glyph);
    const auto it = FShown.find(glyph);
    // A glyph stands for nothing for good, or a later use would add text to the earlier one.
    if (it == FShown.end() || (it->second.empty() && FSilent.count(glyph) == 0 && !chars.empty()))
    {
        FShown[glyph] = chars;
        if (chars.empty())
            FSilent.insert(glyph);
        return true;
    }
    return it->second == chars;
}

const TOruShapingFace* TOruCompositeFont::ShapingFace(TOruShaper& shaper)
{
    if (!FShapingTried && Usable())
    {
        // Set before the attempt, so a file the shaper rejects is not tried again for every run.
        // This font owns the face, and callers only borrow it.
        FShapingTried = true;
        FShaping = shaper.Face(FStream->FFontFile);
    }
    return FShaping.get();
}

std::u16string TOruCompositeFont::CharacterOfGlyph(uint16_t glyph)
{
    if (!FReverseBuilt)
    {
        FReverseBuilt = true;
        const TOru_TTF_CMAP& reader = *FStream->FReader;
        // Walks the character map once and keeps the result for later calls. The counter is wider
        // than 16 bits, so it can pass a segment end without wrapping, and 0xFFFF, which closes
        // the table, is left out.
        for (int32_t s = 0; s < reader.FSegCount; ++s)
        {
            const int32_t end = reader.FEndCodes[static_cast<size_t>(s)];
            for (int32_t c = reader.FStartCodes[static_cast<size_t>(s)]; c <= end && c < 0xFFFF; ++c)
            {
                const int32_t g = reader.GlyphOf(c);
                // Of two characters with one glyph the lower one is the usual reading.
                if (g > 0 && FReverseMap.count(static_cast<uint16_t>(g)) == 0)
                    FReverseMap[static_cast<uint16_t>(g)] = static_cast<char32_t>(c);
            }
        }
    }
    const auto it = FReverseMap.find(glyph);
    if (it == FReverseMap.end())
        return {};
    char32_t c = it->second;
    // Symbol fonts map their glyphs to the private area; the low byte is the character code.
    if (c >= 0xF000 && c <= 0xF0FF)
        c -= 0xF000;
    return Utf16Of(c);
}

std::string TOruCompositeFont::GetEntry()
{
    return "/F" + IntToStr(FFontNumber) + " " + GetReference();
}

// Groups consecutive glyphs under their first number: glyphs 3, 4 and 7 with widths 278, 556 and
// 611 give "[ 3 [278 556] 7 [611] ]". This relies on the ascending order of the map. Starting at
// -2 makes glyph 0 open a group, which -1 would not.
std::string TOruCompositeFont::WidthsArray() const
{
    std::string text = "[";
    int32_t previous = -2;
    for (const auto& entry : FShown)
    {
        const int32_t glyph = entry.first;
        if (glyph != previous + 1)
        {
            if (previous >= 0)
                text += "]";
            text += " " + IntToStr(glyph) + " [";
        }
        else
            text += " ";
        text += IntToStr(AdvanceOf(static_cast<uint16_t>(glyph)));
        previous = glyph;
    }
    if (previous >= 0)
        text += "]";
    return text + " ]";
}

// Silent glyphs are left out, so they add nothing to copied text. The 2 matches the two-byte codes
// of Identity-H.
std::string TOruCompositeFont::ToUnicodeMap() const
{
    std::vector<std::pair<uint16_t, std::u16string>> entries;
    for (const auto& entry : FShown)
        if (!entry.second.empty())
            entries.emplace_back(entry.first, entry.second);
    return OruToUnicodeCMap(entries, 2);
}

// Widths and text come from FShown as it stands now, so glyphs must be marked before this call.
// The parts are written first, then the Type0 object that refers to them.
void TOruCompositeFont::WriteObject()
{
    TOruPDFDevice& device = *Device;
    FToUnicode = std::make_unique<TOruPDFStream>(Device, 'U');
    FToUnicode->FData = ToUnicodeMap();
    FToUnicode->WriteStream();
    FDescriptor->WriteObject();
    FDescendant = std::make_unique<TOruPDFName>(Device);
    const std::string baseFont = FDescriptor->BaseFontName();
    // The two strings are encrypted through the descendant because they sit inside that object.
    // With Identity-H and the identity glyph map, a code in the text is the glyph number itself.
    FDescendant->FName = "Type/Font\n/Subtype/CIDFontType2\n/BaseFont/" + baseFont + "\n" +
                         "/CIDSystemInfo << /Registry " + HexString(FDescendant->EncryptText("Adobe")) +
                         " /Ordering " + HexString(FDescendant->EncryptText("Identity")) + " /Supplement 0 >>\n" +
                         "/FontDescriptor " + FDescriptor->GetReference() + "\n/CIDToGIDMap/Identity\n" +
                         "/DW 1000\n/W " + WidthsArray() + " ";
    FDescendant->WriteObject();
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    device.WriteLine("/Type/Font\n/Subtype/Type0\n/BaseFont/" + baseFont + "\n/Encoding/Identity-H\n" +
                     "/DescendantFonts[" + FDescendant->GetReference() + "]\n/ToUnicode " +
                     FToUnicode->GetReference());
    device.WriteLine(">> \rendobj");
}

TOruCompositeFont* CompositeFontFor(TOruPDFResource& resource, const TOruPDFFont& base)
{
    const std::string key = CompositeKey(base);
    for (const auto& item : resource.FFonts)
    {
        // The list holds other kinds of font too, so the cast filters them out.
        auto* font = dynamic_cast<TOruCompositeFont*>(item.get());
        if (font && font->FKey == key)
            return font;
    }
    if (!base.FFace || base.FIsStandard)
        return nullptr;
    std::string file = base.FFace->FontData();
    if (file.empty() || !TOru_TTF_CMAP::Load(file))
        return nullptr;
    auto created = std::make_unique<TOruCompositeFont>(resource.Device, base, std::move(file));
    if (!created->Usable())
        return nullptr;
    TOruCompositeFont& font = *created;
    resource.FFonts.push_back(std::move(created));
    // Taken after the push, so the number is the font's 1-based place in the list: the tenth entry
    // is named /F10.
    font.FFontNumber = static_cast<int32_t>(resource.FFonts.size());
    return &font;
}
