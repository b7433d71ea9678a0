// Form fields: text fields and check boxes with their widgets and appearances, and the
// form dictionary that lists them.
#include "interactive/OruFormFields.h"

#include <algorithm>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruPdfText.h"
#include "common/OruScopeExit.h"
#include "content/OruWorkBuffer.h"
#include "fonts/OruPdfFont.h"
#include "interactive/OruDestinations.h"
#include "interactive/OruPDFDevEX.h"
#include "interactive/OruPdfLink.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "pdf/OruPdfStream.h"
#include "platform/OruCodePages.h"
#include "platform/OruPlatform.h"

namespace
{
// Field definitions come either from host arguments (BuildFieldDefinition) or from a comment's PDF
// text (ParseFieldText), and CreateField turns them into widgets. It fills in missing entries,
// writes the appearance streams, adds the widget to the open page and lists it in the form, whose
// WriteObject later writes the field list and the fonts gathered on the way. This default
// appearance ties the steps together: TextAppearance compares against its exact text, and its
// /Helv must be a font name in the resources WriteObject writes.
const char kDefaultAppearance[] = "/Helv 0 Tf 0 g ";

// Keys the widget writes itself; a field text that brings its own would give a second entry.
const char* const kWidgetKeys[] = {"Type", "Subtype", "Rect", "P", "F", "H", "AP", "AS", "Parent", "Kids"};

// A text string as readers decode it: UTF-16BE behind its mark, else PDFDocEncoding, which
// agrees with code page 1252 for the characters hosts use.
std::u16string DecodeTextString(TOruPDFDevice& device, const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF)
    {
        std::u16string text;
        // Surrogate pairs pass through as two units, and an odd last byte is dropped: FE FF 00 41
        // 00 gives "A".
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]));
        return text;
    }
    std::u16string text;
    device.Platform().CodePages.ToUnicodeMarked(1252, bytes, text);
    return text;
}

// Reads a whole number leniently: a missing key, a value of several tokens or one that is not
// plain gives 0, and reading stops at the first non-digit, so "4096.5" gives 4096.
int64_t NumberValue(const TOruPdfFragment& entries, const char* key)
{
    const TOruPdfEntry* entry = entries.Find(key);
    if (!entry || entry->Value.size() != 1 || entry->Value[0].Kind != TOruPdfToken::tkPlain)
        return 0;
    int64_t value = 0;
    const std::string& text = entry->Value[0].Text;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // The bound is tested before each digit, so value is below INT32_MAX when multiplied by ten
    // and the result stays far inside 64 bits, however many digits the text has.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < INT32_MAX; ++i)
        value = value * 10 + (text[i] - '0');
    return text[0] == '-' ? -value : value;
}

// The counter belongs to the device, so generated names keep counting up across pages and across
// both ways of defining a field.
void AddGeneratedName(TOruPDFDevice& device, TOruPdfFragment& entries)
{
    ++device.FFormFieldCount;
    entries.AddString("T", "Field" + IntToStr(device.FFormFieldCount));
}

// A form XObject of the field's size, written at once; only its reference stays.
std::string WriteAppearance(TOruPDFDevice& device, int32_t w, int32_t h, const std::string& resources,
                            const std::string& content)
{
    TOruPDFStream stream(&device, 'A');
    // The box starts at 0 0, so the content passed in is drawn relative to the field's lower left
    // corner with y upward, not in page coordinates.
    stream.FExtraEntries = "/Type/XObject /Subtype/Form /BBox [0 0 " + IntToStr(w) + " " + IntToStr(h) + "]" +
                           resources + " ";
    stream.BeginData();
    stream.AppendText(content);
    stream.WriteStream();
    return stream.GetReference();
}

// Ticked: a black cross from corner to corner. Unticked: nothing, so readers draw the box
// empty.
std::string CheckBoxAppearances(TOruPDFDevice& device, int32_t w, int32_t h)
{
    // For a 10 by 8 field the strokes run 0 0 to 10 8 and 0 8 to 10 0. The q and Q keep the stroke
    // colour from leaking out.
    const std::string cross = "q 0 0 0 RG 0 0 m " + IntToStr(w) + " " + IntToStr(h) + " l S 0 " + IntToStr(h) +
                              " m " + IntToStr(w) + " 0 l S Q\r";
    const std::string yes = WriteAppearance(device, w, h, "", cross);
    const std::string off = WriteAppearance(device, w, h, "", "");
    // The state names must match the /AS that CreateField writes and the /V of
    // BuildFieldDefinition; a reader picks the stream by that name.
    return "/AP << /N << /Yes " + yes + " /Off " + off + " >> >>";
}

// The value in Arial of the document's bookmark character set, a font of the shared
// resources, so that every renderer shows the characters of that code page; the font's own
// widths place right-aligned and centred lines. The page's current font stays as it was.
std::string TextAppearanceContent(TOruPDFDevice& device, const TQuovFieldDefinition& definition, int32_t w, int32_t h,
                                  std::string& fontName, TOruCustomPDFType*& fontObject)
{
    // Starting with one line keeps lines.back() valid and gives an empty value one empty line.
    std::vector<std::u16string> lines(1);
    for (const char16_t c : definition.Value)
    {
        if (c == u'\r' || c == u'\n')
        {
            // A single-line field drops its line breaks, so "a\nb" is drawn as "ab".
            if (definition.MultiLine)
                lines.emplace_back();
            continue;
        }
        lines.back() += c;
    }
    TOruPDFResource& resources = *device.FResources;
    TOruCustomPDFType* const current = resources.FCurrentFont;
    // Set up before UseFont changes the current font, so the old one also comes back when a later
    // step throws.
    const TOruScopeExit restore([&resources, current]() noexcept { resources.FCurrentFont = current; });
    const int32_t charset = device.FBookmarkCharset;
    const int32_t font = FindOrAddFont(resources, device.Platform(), "Arial", charset, 0);
    UseFont(resources, font);
    // The same name is used by the Tf operator below and, outside the ANSI set, by the field's /DA
    // and the form's font list.
    fontName = "F" + IntToStr(font);
    fontObject = resources.FCurrentFont;
    const auto codePage = static_cast<uint32_t>(CodePageOfCharset(charset));

    // Three quarters of the height less a margin of 4, held between 4 and 12 points: height 14
    // gives 7.5, height 20 gives 12, height 5 gives 4.
    const float size = static_cast<float>(std::max(4.0, std::min(12.0, (h - 4) * 0.75)));
    TOruPDFDeviceWorkBuffer buffer(256);
    buffer.WriteText("/Tx BMC q 1 1 ");
    // The clip lies one point inside the border; a field under 2 points gets a zero size instead
    // of a negative one.
    buffer.WriteInt(std::max(0, w - 2), true);
    buffer.WriteInt(std::max(0, h - 2), true);
    buffer.WriteText("re W n BT /F");
    buffer.WriteInt(font, true);
    buffer.WriteFloat(size);
    buffer.WriteText("Tf 0 g ");
    // Several lines start below the top edge, at 36 for height 50 and size 12. A single line is
    // centred by taking 0.72 of the size as the height of its letters, so height 20 at size 12
    // gives 5.68.
    const double firstBaseline = definition.MultiLine ? h - 2 - size : (h - size * 0.72) / 2;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string bytes;
        bool usedDefault = false;
        // When the conversion to the character set's code page fails, the line falls back to 1252;
        // characters without a counterpart become "?".
        if (!device.Platform().CodePages.FromUnicode(codePage, lines[i], '?', bytes, usedDefault))
            device.Platform().CodePages.FromUnicode(1252, lines[i], '?', bytes, usedDefault);
        const auto length = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
        device.RegisterCharsA(bytes.data(), length);
        const double width = static_cast<double>(device.TextWidthA(bytes.data(), length, size));
        double x = 2;
        // With width 100 and a text of 30, right alignment starts at 68 and centring at 35. A text
        // too wide for the field starts at 2, so its beginning stays visible and its end is
        // clipped.
        if (definition.Alignment == 2)
            x = std::max(2.0, w - 2 - width);
        else if (definition.Alignment == 1)
            x = std::max(2.0, (w - width) / 2);
        // Tm sets an absolute position, so each line is placed from the first baseline and not
        // from the line before: at size 12 the baselines lie 13.8 apart.
        buffer.WriteText("1 0 0 1 ");
        buffer.WriteFloat(x);
        buffer.WriteFloat(firstBaseline - static_cast<double>(i) * size * 1.15);
        buffer.WriteText("Tm (");
        buffer.WriteText(EscapePDFStringValue(bytes));
        buffer.WriteText(")Tj ");
    }
    buffer.WriteText("ET Q EMC");
    return std::string(buffer.View());
}

// The appearance entry of a text field. Outside the ANSI set the default appearance names the
// font of the field's character set too, which the form's resources then list.
std::string TextAppearance(TOruPDFDevice& device, TQuovAcroForm& form, TQuovFieldDefinition& definition, int32_t w, int32_t h)
{
    std::string fontName;
    TOruCustomPDFType* fontObject = nullptr;
    // Must come first: it sets fontName and fontObject, which the test below needs.
    const std::string content = TextAppearanceContent(device, definition, w, h, fontName, fontObject);
    std::string da;
    // Only the untouched default is replaced; a /DA that came with the field's own text is kept.
    if (device.FBookmarkCharset != 0 && fontObject && definition.Entries.StringValue("DA", da) && da == kDefaultAppearance)
    {
        definition.Entries.AddString("DA", "/" + fontName + " 0 Tf 0 g ");
        const auto listed = [&](const std::pair<std::string, TOruCustomPDFType*>& f) { return f.first == fontName; };
        // Fields sharing a font list it once, since a second entry would repeat a key in the
        // form's font dictionary.
        if (std::none_of(form.FFonts.begin(), form.FFonts.end(), listed))
            form.FFonts.emplace_back(fontName, fontObject);
    }
    // The content names its font by the number it has in the device's shared resources, so the
    // stream must refer to those.
    const std::string resources = " /Resources " + device.FResources->GetReference();
    return "/AP <</N " + WriteAppearance(device, w, h, resources, content) + " >>";
}

// The entries every field needs that its text may leave out.
void CompleteEntries(TOruPDFDevice& device, TQuovFieldDefinition& definition)
{
    // ParseFieldText has already read /AS for the ticked state, so removing it here loses nothing.
    for (const char* key : kWidgetKeys)
        definition.Entries.Remove(key);
    if (!definition.Entries.Find("FT"))
        definition.Entries.AddName("FT", definition.CheckBox ? "Btn" : "Tx");
    if (!definition.CheckBox && !definition.Entries.Find("DA"))
        definition.Entries.AddString("DA", kDefaultAppearance);
    if (!definition.Entries.Find("T"))
        AddGeneratedName(device, definition.Entries);
}
}

// Plain ASCII, and so an empty text, is returned byte for byte. One character from 128 up switches
// the whole text to UTF-16BE behind its mark: "A€" becomes FE FF 00 41 20 AC. DecodeTextString
// reads both forms back.
std::string PdfTextString(const std::u16string& text)
{
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 128; }))
        return std::string(text.begin(), text.end());
    std::string bytes = "\xFE\xFF";
    for (const char16_t c : text)
    {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

// Bit 0 of kindFlags chooses a check box, for which textFlags and value are ignored; otherwise
// checked is ignored. A null tooltip writes no /TU.
TQuovFieldDefinition BuildFieldDefinition(TOruPDFDevice& device, int32_t kindFlags, int32_t textFlags, int32_t checked,
                              const std::string& value, const std::string* tooltip)
{
    TQuovFieldDefinition definition;
    TOruPdfFragment& e = definition.Entries;
    if ((kindFlags & 0x01) != 0)
    {
        definition.CheckBox = true;
        definition.Checked = checked != 0;
        e.AddNumber("Ff", 0);
        e.AddName("FT", "Btn");
        e.AddName("V", definition.Checked ? "Yes" : "Off");
    }
    else
    {
        e.AddName("FT", "Tx");
        definition.MultiLine = (textFlags & 0x01) != 0;
        // 4096 is the multi-line flag of a PDF text field, which ParseFieldText tests in the same
        // way.
        if (definition.MultiLine)
            e.AddNumber("Ff", 4096);
        // Right alignment wins when both bits are set: textFlags 6 gives 2.
        definition.Alignment = (textFlags & 0x02) != 0 ? 2 : (textFlags & 0x04) != 0 ? 1 : 0;
        if (definition.Alignment != 0)
            e.AddNumber("Q", definition.Alignment);
        definition.Value = DocumentText(device, value);
        definition.HasValue = true;
        e.AddString("V", PdfTextString(definition.Value));
    }
    if (tooltip)
        e.AddString("TU", PdfTextString(DocumentText(device, *tooltip)));
    e.AddString("DA", kDefaultAppearance);
    AddGeneratedName(device, e);
    return definition;
}

// The text is three digits followed by PDF entries. An odd number means a check box, so "001" and
// "003" do and "002" does not. Without three digits the kind is 0, yet the first three characters
// are still skipped. On false the definition may be partly filled and is to be dropped.
bool ParseFieldText(TOruPDFDevice& device, const std::string& text, bool generateName, TQuovFieldDefinition& definition)
{
    int32_t kind = 0;
    if (text.size() >= 3 && std::all_of(text.begin(), text.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
        kind = (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
    if (!definition.Entries.Parse(text.size() >= 3 ? std::string_view(text).substr(3) : std::string_view()))
        return false;
    definition.CheckBox = (kind & 1) != 0;
    std::string state;
    definition.Checked = definition.CheckBox && ((definition.Entries.NameValue("V", state) && state == "Yes") ||
                                     (definition.Entries.NameValue("AS", state) && state == "Yes"));
    std::string value;
    // Without a string /V, HasValue stays false and CreateField writes no appearance for the text
    // field.
    if (!definition.CheckBox && definition.Entries.StringValue("V", value))
    {
        definition.Value = DecodeTextString(device, value);
        definition.HasValue = true;
    }
    definition.MultiLine = (NumberValue(definition.Entries, "Ff") & 4096) != 0;
    // Clamped for drawing only: -1 counts as 0 and 7 as 2, while the /Q entry itself keeps its
    // value.
    definition.Alignment = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(NumberValue(definition.Entries, "Q"), 0), 2));
    if (generateName)
        AddGeneratedName(device, definition.Entries);
    return true;
}

void TOruPDFDeviceEX::CheckFieldPage() const
{
    if (!FDocOpen || !FCatalog)
        throw TOruError("Device is not open!");
    if (!FPageOpen || !FCurrentPage)
        throw TOruError("No page active!");
}

TOruPDFLink& TOruPDFDeviceEX::CreateField(TQuovFieldDefinition definition, int32_t left, int32_t top, int32_t right,
                                         int32_t bottom)
{
    // Throws before the form, the name counter or any stream is touched, so a refused call leaves
    // no trace.
    CheckFieldPage();
    TOruPDFCatalogEx& catalog = CatalogEx();
    if (!catalog.FAcroForm)
        catalog.FAcroForm = std::make_unique<TQuovAcroForm>(this);
    // Must precede TextAppearance, which looks for the default /DA that this step supplies.
    CompleteEntries(*this, definition);

    // Subtracting in 64 bits avoids overflow: -2000000000 to 2000000000 is held at INT32_MAX, and
    // reversed edges give 0.
    const auto w = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(static_cast<int64_t>(right) - left, 0), INT32_MAX));
    const auto h = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(static_cast<int64_t>(bottom) - top, 0), INT32_MAX));
    std::string appearance;
    if (definition.CheckBox)
        appearance = "/AS /" + std::string(definition.Checked ? "Yes" : "Off") + "\r" + CheckBoxAppearances(*this, w, h);
    else if (definition.HasValue)
        appearance = TextAppearance(*this, *catalog.FAcroForm, definition, w, h);

    TOruPDFLink& widget = AddWidget(*FCurrentPage, left, top, right, bottom);
    // The entries are written only now because TextAppearance may have changed /DA, and because
    // their strings are encrypted through the widget that holds them.
    widget.FText += definition.Entries.Write([&widget](const std::string& t) { return widget.EncryptText(t); }) +
                    "\r/H /I\r" + appearance;
    // The form keeps a plain pointer, so the widget must live until WriteObject has listed it.
    catalog.FAcroForm->FFields.push_back(&widget);
    return widget;
}

// Run after the last CreateField: fields and fonts added later would be missing from what is
// written here.
void TQuovAcroForm::WriteObject()
{
    TOruPDFDevice& device = *Device;
    TOruPDFString& resources = device.GetSharedString();
    // The resources are an object of their own and must be complete before this object's header
    // goes out, or one would land inside the other.
    if (!resources.FWritten)
    {
        resources.FRaw = true;
        resources.FText = "/ProcSet [ /PDF/Text ]\r/Font << "
                          "/Helv << /Type/Font /Subtype/Type1 /BaseFont/Helvetica /Encoding /WinAnsiEncoding >> "
                          "/Cour << /Type/Font /Subtype/Type1 /BaseFont/Courier /Encoding /WinAnsiEncoding >> "
                          "/Times << /Type/Font /Subtype/Type1 /BaseFont/Times-Roman /Encoding /WinAnsiEncoding >> "
                          "/ZaDb << /Type/Font /Subtype/Type1 /BaseFont/ZapfDingbats >> ";
        for (const auto& font : FFonts)
            resources.FText += "/" + font.first + " " + font.second->GetReference() + " ";
        resources.FText += ">>";
        resources.WriteObject();
    }
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    device.WriteLine("/Type/AcroForm");
    WriteRefArray("Fields", FFields);
    // Asks readers to build the appearances themselves; the streams written with the fields serve
    // those that do not.
    device.WriteLine("/NeedAppearances true");
    device.WriteLine("/DR " + resources.GetReference());
    device.WriteLine("/DA (" + EscapePDFStringValue(EncryptText(kDefaultAppearance)) + ")");
    device.WriteLine(">> \rendobj");
}
