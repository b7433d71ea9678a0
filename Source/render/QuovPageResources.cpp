// Font dictionaries of existing PDF files made into the interpreter's fonts.
#include "render/QuovPageResources.h"

#include "common/OruError.h"

namespace
{
// Turns font dictionaries into TQuovFontDescription values and answers the interpreter's lookups
// of fonts and forms by resource name. QuovDescribeFont branches on the subtype: a Type0 font
// takes widths and descriptor from its descendant, other fonts from their own dictionary.
// TQuovPageResources keeps the fonts and nested form resources it has made, and the pointers it
// hands out are owned by its maps and end with it. TQuovPdfFileHandle holds the content and
// resources of one page at a time, so selecting another page ends the pointers of the page before.
std::string NameText(const TOruPdfObject& name)
{
    const std::string text = name.Name();
    // Drops the leading slash, so "/Type0" becomes "Type0". The empty case comes first because
    // substr(1) throws on an empty string.
    return text.empty() ? text : text.substr(1);
}

void ReadEncoding(const TOruPdfObject& encoding, TQuovFontDescription& d)
{
    if (encoding.Kind() == pkName)
    {
        d.BaseEncoding = NameText(encoding);
        return;
    }
    if (!encoding.IsDictionary())
        return;
    d.BaseEncoding = NameText(encoding.Get("/BaseEncoding"));
    const TOruPdfObject differences = encoding.Get("/Differences");
    // Names before the first number have no code and are dropped. [39 /quotesingle 96 /grave /a]
    // gives 39, 96 and 97, since each name moves the code on by one. After 255 further names are
    // ignored until a new number sets the code.
    int64_t code = -1;
    for (size_t i = 0; i < differences.Size(); ++i)
    {
        const TOruPdfObject item = differences.At(i);
        if (item.IsNumber())
            code = item.Integer();
        else if (item.Kind() == pkName && code >= 0 && code < 256)
            d.Differences.emplace_back(static_cast<int32_t>(code++), NameText(item));
    }
}

void ReadDescriptor(const TOruPdfObject& descriptor, TQuovFontDescription& d)
{
    if (!descriptor.IsDictionary())
        return;
    d.Flags = static_cast<int32_t>(descriptor.Get("/Flags").Integer());
    d.MissingWidth = descriptor.Get("/MissingWidth").Number();
}

// W: "c [w1 w2 ...]" gives consecutive codes from c, "first last w" one width for a range.
void ReadCidWidths(const TOruPdfObject& w, TQuovFontDescription& d)
{
    const size_t n = w.Size();
    // Each branch moves i past its own entry. [1 [500 600] 10 20 700] gives 1-1 at 500 and 2-2 at
    // 600, then from i = 2 the range 10-20 at 700.
    for (size_t i = 0; i + 1 < n;)
    {
        const int64_t first = w.At(i).Integer();
        const TOruPdfObject next = w.At(i + 1);
        // The codes are cast to 32 bits below, so a start outside that range ends the reading; the
        // ranges found before it stay.
        if (first < 0 || first > 0xFFFFFFFF)
            return;
        if (next.IsArray())
        {
            for (size_t k = 0; k < next.Size() && first + static_cast<int64_t>(k) <= 0xFFFFFFFF; ++k)
            {
                const auto code = static_cast<uint32_t>(first + static_cast<int64_t>(k));
                d.CidWidths.push_back({code, code, next.At(k).Number()});
            }
            i += 2;
        }
        else if (i + 2 < n)
        {
            const int64_t last = next.Integer();
            // A reversed range is passed over, but reading goes on, as the entry still takes up
            // three items.
            if (last >= first && last <= 0xFFFFFFFF)
                d.CidWidths.push_back({static_cast<uint32_t>(first), static_cast<uint32_t>(last), w.At(i + 2).Number()});
            i += 3;
        }
        else
            return;
    }
}

std::string ToUnicodeOf(const TOruPdfObject& font)
{
    const TOruPdfObject stream = font.Get("/ToUnicode");
    // ToUnicode may also be a name instead of a stream; that too gives an empty map, and the font
    // falls back on its encoding.
    if (!stream.IsStream())
        return {};
    try
    {
        return stream.StreamData();
    }
    catch (const TOruError&)
    {
        return {};                      // a damaged map: the encoding stands
    }
}
}

TQuovFontDescription QuovDescribeFont(const TOruPdfObject& font)
{
    TQuovFontDescription d;
    if (!font.IsDictionary())
        return d;
    d.Subtype = NameText(font.Get("/Subtype"));
    d.BaseFont = NameText(font.Get("/BaseFont"));
    d.ToUnicode = ToUnicodeOf(font);
    // Returns before the entries of simple fonts are read, so Encoding, FirstChar and Widths keep
    // their defaults for Type0.
    if (d.Subtype == "Type0")
    {
        const TOruPdfObject descendant = font.Get("/DescendantFonts").At(0);
        const TOruPdfObject dw = descendant.Get("/DW");
        // Tested first so that a missing DW keeps the default of 1000.
        if (dw.IsNumber())
            d.DefaultWidth = dw.Number();
        ReadCidWidths(descendant.Get("/W"), d);
        ReadDescriptor(descendant.Get("/FontDescriptor"), d);
        return d;
    }
    ReadEncoding(font.Get("/Encoding"), d);
    ReadDescriptor(font.Get("/FontDescriptor"), d);
    d.FirstChar = static_cast<int32_t>(font.Get("/FirstChar").Integer());
    const TOruPdfObject widths = font.Get("/Widths");
    // Codes of these fonts are one byte, so with a FirstChar of zero or more no width past the
    // 256th can be asked for.
    for (size_t i = 0; i < widths.Size() && i < 256; ++i)
        d.Widths.push_back(widths.At(i).Number());
    const TOruPdfObject matrix = font.Get("/FontMatrix");
    // Only Type3 glyphs have their own unit: with a FontMatrix starting at 0.01, a width of 50
    // becomes 0.5 em. Other fonts stay at 0.001.
    if (d.Subtype == "Type3" && matrix.Size() == 6)
        d.FontMatrixScale = matrix.At(0).Number();
    return d;
}

const TQuovFont* TQuovPageResources::FindFont(std::string_view name)
{
    const auto it = FFonts.find(name);
    if (it != FFonts.end())
        return it->second.get();
    const TOruPdfObject font = FResources.Get("/Font").Get("/" + std::string(name));
    // The slot is made before the dictionary is tested, so an unknown name is remembered as null
    // and the next call answers from the map.
    std::unique_ptr<TQuovFont>& slot = FFonts[std::string(name)];
    if (font.IsDictionary())
        slot = std::make_unique<TQuovFont>(QuovDescribeFont(font));
    return slot.get();
}

// Expects a fresh TQuovForm: Matrix and Resources are written only when the dictionary supplies
// them, and otherwise keep the identity and null they start with.
bool TQuovPageResources::FindForm(std::string_view name, TQuovForm& form)
{
    const TOruPdfObject xobject = FResources.Get("/XObject").Get("/" + std::string(name));
    if (!xobject.IsStream() || !xobject.Get("/Subtype").IsName("/Form"))
        return false;
    try
    {
        form.Content = xobject.StreamData();
    }
    catch (const TOruError&)
    {
        return false;                   // a form whose data cannot be decoded draws nothing
    }
    const TOruPdfObject matrix = xobject.Get("/Matrix");
    if (matrix.Size() == 6)
        form.Matrix = {matrix.At(0).Number(), matrix.At(1).Number(), matrix.At(2).Number(),
                       matrix.At(3).Number(), matrix.At(4).Number(), matrix.At(5).Number()};
    const TOruPdfObject box = xobject.Get("/BBox");
    form.HasBox = box.Size() == 4;
    for (size_t i = 0; form.HasBox && i < 4; ++i)
        form.Box[i] = box.At(i).Number();
    const TOruPdfObject resources = xobject.Get("/Resources");
    if (resources.IsDictionary())
    {
        // Kept by form name, so that drawing a form again finds the fonts already made for it, and
        // so that the plain pointer in form.Resources has an owner after this call.
        std::unique_ptr<TQuovPageResources>& slot = FFormResources[std::string(name)];
        if (!slot)
            slot = std::make_unique<TQuovPageResources>(resources);
        form.Resources = slot.get();
    }
    return true;
}

void TQuovPdfFileHandle::SelectPage(int32_t index)
{
    if (index == FPage)
        return;
    // Cleared before reading, and set again only after both reads succeed. If page 5 throws while
    // page 2 was selected, no page counts as selected, and asking for either one reads it afresh
    // instead of returning early.
    FPage = -1;
    FResources.reset();
    FContent = FSource->PageContent(index);
    FResources = std::make_unique<TQuovPageResources>(FSource->Resources(index));
    FPage = index;
}
