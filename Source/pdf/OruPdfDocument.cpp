// Document structure: catalog, page tree, pages and the shared resource dictionary.
#include "pdf/OruPdfDocument.h"

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "images/OruImages.h"
#include "interactive/OruOutline.h"
#include "pdf/OruPdfDevice.h"

namespace
{
// Writes the structural objects of a PDF file: catalog, page tree node, pages and the shared
// resource dictionary. The catalog owns the page tree node, which owns its pages; a page holds its
// content streams until it is written and then releases them. Separate objects go out before the
// header or after the endobj of the object that refers to them, because PDF objects cannot nest.
// Fonts, images, patterns and graphics states collect in the device's resource dictionary, to
// which the pages refer. Sizes come from the device: the default goes on the page tree node, a
// differing one on the page.
std::string MediaBox(int32_t width, int32_t height)
{
    return "/MediaBox [0 0 " + IntToStr(width) + " " + IntToStr(height) + "]";
}
}

TOruPDFPage::~TOruPDFPage() = default;

// Takes ownership of the stream. The order of the calls is the drawing order, because PDF joins
// the streams of a /Contents array in sequence.
void TOruPDFPage::AddContent(std::unique_ptr<TOruPDFStream> stream)
{
    FContents.push_back(std::move(stream));
}

void TOruPDFPage::WriteContents()
{
    // WriteObject also calls this, so a page whose streams went out earlier passes through here
    // again without effect. A stream added after the first call is not written by a later one.
    if (FContentsWritten)
        return;
    FContentsWritten = true;
    for (const auto& stream : FContents)
        if (!stream->FWritten)
            stream->WriteStream();
    // Images used on the page follow it in the file.
    for (const auto& entry : Device->FResources->FXObjects)
        if (!entry.second->FWritten)
            entry.second->WriteStream();
    // Patterns belong to the whole document; FWritten keeps one used on several pages from being
    // written again with the next page.
    for (const auto& pattern : Device->FResources->FPatterns)
        if (!pattern->FWritten)
            pattern->WriteStream();
}

void TOruPDFPage::WriteObject()
{
    // Checked before any output, so a page that did not go through AddPage fails without leaving
    // half an object in the file.
    if (!FParent)
        throw TOruError("Page has no parent!");
    TOruPDFDevice& device = *Device;
    // Has to finish before the page header: a stream written between header and endobj would land
    // inside the page dictionary.
    WriteContents();
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    device.WriteLine("/Type/Page");
    if (!FExtraEntries.empty())
        device.WriteLine(FExtraEntries);
    device.WriteLine("/Parent " + FParent->GetReference());
    if (FThumb)
        device.WriteLine("/Thumb " + FThumb->GetReference());
    if (FRotation != 0)
        device.WriteLine("/Rotate " + IntToStr(FRotation));
    device.WriteLine("/Resources " + device.FResources->GetReference());
    // A page of default size inherits the /MediaBox that the page tree node writes. The size is
    // read from the device now, so the page must be written before the device takes on the size of
    // another page.
    if (device.FPageWidth != device.FDefaultPageWidth || device.FPageHeight != device.FDefaultPageHeight)
        device.WriteLine(MediaBox(device.FPageWidth, device.FPageHeight));
    if (FAnnots)
    {
        std::string annots = "/Annots [";
        for (TOruCustomPDFType* annot : FAnnots->FItems)
            annots += annot->GetReference() + " ";
        device.WriteText(annots + "]\n");
    }
    if (FContents.size() > 1)
    {
        device.WriteLine("/Count " + IntToStr(static_cast<int64_t>(FContents.size())));
        std::string contents = "/Contents [ ";
        for (size_t i = 0; i < FContents.size(); ++i)
        {
            contents += FContents[i]->GetReference() + " ";
            if ((i + 1) % 8 == 0)
                contents += "\n";
        }
        device.WriteText(contents);
        device.WriteLine("]");
    }
    else if (FContents.size() == 1)
        device.WriteLine("/Contents " + FContents.front()->GetReference());
    // The streams are written; only their numbers were still needed.
    FContents.clear();
    device.WriteLine(">> \rendobj");
    // A thumbnail made but not yet written goes right behind its page.
    if (FThumb && !FThumb->FWritten)
        FThumb->WriteStream();
}

TOruPDFPages::~TOruPDFPages() = default;

int32_t TOruPDFPages::AddPage(std::unique_ptr<TOruPDFPage> page)
{
    // Must precede the move, which leaves page null. The result is the zero-based position, so the
    // first page added gives 0.
    page->FParent = this;
    FKids.push_back(std::move(page));
    return static_cast<int32_t>(FKids.size() - 1);
}

void TOruPDFPages::WriteObject()
{
    TOruPDFDevice& device = *Device;
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    device.WriteLine("/Type/Pages");
    WriteRefArray("Kids", Items(FKids));
    // /Count is the number of leaf pages, not of kids: two plain pages and a continued node
    // standing for 10 pages give 12, although /Kids lists three references.
    int64_t count = 0;
    for (const auto& kid : FKids)
        count += kid->FLeafCount;
    device.WriteLine("/Count " + IntToStr(count));
    device.WriteLine(MediaBox(device.FDefaultPageWidth, device.FDefaultPageHeight));
    device.WriteLine(">> \rendobj");
}

void TOruPDFPages::SetAsString(const std::string&, std::string_view)
{
    // TODO: reading the page tree of a merge file needs the merge-file reader
    // (object offsets, tag numbers, page import); it arrives with PDF import.
}

TOruPDFCatalog::TOruPDFCatalog(TOruPDFDevice* device)
    : TOruCustomPDFType(device),
      FPages(std::make_unique<TOruPDFPages>(device)),
      FOutline(std::make_unique<TOruPDFOutline>(device))
{
}

TOruPDFCatalog::~TOruPDFCatalog() = default;

void TOruPDFCatalog::WriteExtraEntries() {}

void TOruPDFCatalog::WriteObject()
{
    TOruPDFDevice& device = *Device;
    // Asked once, so that writing the outline, its /Outlines entry and the filter on continued
    // entries all follow the same answer.
    const bool hasOutline = FOutline->HasItems();
    if (hasOutline)
        FOutline->WriteObject();
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    device.WriteLine("/Type/Catalog");
    device.WriteLine("/Pages " + FPages->GetReference());
    if (hasOutline)
        device.WriteLine("/Outlines " + FOutline->GetReference());
    WriteExtraEntries();
    // A continued file's outline gives way to the document's own, since a dictionary must not hold
    // the same key twice.
    for (const auto& [key, value] : FContinuedEntries)
        if (key != "/Outlines" || !hasOutline)
            device.WriteLine(key + " " + value);
    static const char* const kPageModes[] = {"/PageMode/UseNone", "/PageMode/UseOutlines", "/PageMode/UseThumbs",
                                             "/PageMode/FullScreen"};
    // The setting is an index: 1 gives /PageMode/UseOutlines. With 4 or more no entry is written
    // and viewers use the PDF default, UseNone.
    if (device.FSettings.PageMode < 4)
        device.WriteLine(kPageModes[device.FSettings.PageMode]);
    WriteOpenAction();
    device.WriteLine(">> \rendobj");
}

std::string TOruPDFCatalog::ZoomAction()
{
    const TOruPDFDevice& device = *Device;
    static const char* const kFits[] = {"", "/Fit]", "/FitV]", "/FitH]"};
    // The range check keeps the index inside kFits, whose slot 0 is a filler. Without pages there
    // is no first page to point to.
    if (FPages->FKids.empty() || device.FSettings.OpenAction < 1 || device.FSettings.OpenAction > 3)
        return "";
    // With OpenAction 1 and a first page numbered 5 this gives "<</Type/Action/S/GoTo/D[5 0
    // R/Fit]"; WriteOpenAction adds the closing ">>".
    return "<</Type/Action/S/GoTo/D[" + FPages->FKids.front()->GetReference() + kFits[device.FSettings.OpenAction];
}

void TOruPDFCatalog::WriteOpenAction()
{
    const std::string zoom = ZoomAction();
    if (!zoom.empty())
        Device->WriteLine("/OpenAction " + zoom + ">>");
}

TOruPDFResource::~TOruPDFResource() = default;

void TOruPDFResource::WriteObject()
{
    TOruPDFDevice& device = *Device;
    std::vector<TOruCustomPDFType*> fonts;
    // A font that is not needed gets neither an object nor an entry in the /Font dictionary.
    for (const auto& font : FFonts)
        if (font->Needed())
        {
            if (!font->FWritten)
                font->WriteObject();
            fonts.push_back(font.get());
        }
    // The fonts write the encodings they refer to; one numbered otherwise is written here.
    for (const auto& encoding : FEncodings)
        if (!encoding->FWritten && encoding->FNumbered)
            encoding->WriteObject();
    for (const auto& pattern : FPatterns)
        if (!pattern->FWritten)
            pattern->WriteStream();
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    device.WriteLine("/ProcSet [/PDF/Text/ImageC]");
    WriteRefDict("Font", "", fonts, 0);
    std::vector<TOruCustomPDFType*> xobjects;
    xobjects.reserve(FXObjects.size());
    // XObjects are only referenced here; WriteContents of the pages writes them. Their names
    // follow from their position, so entries must not be skipped or reordered once a page has used
    // them.
    for (const auto& entry : FXObjects)
        xobjects.push_back(entry.second.get());
    WriteRefDict("XObject", "/orut", xobjects, 1);
    std::vector<TOruCustomPDFType*> patterns;
    for (const auto& pattern : FPatterns)
        patterns.push_back(pattern.get());
    WriteRefDict("Pattern", "/P", patterns, 1);
    WriteRefDict("Shading", "/Sh", Items(FShadings), 1);
    if (FBlendModes != 0 || FOpacities.any())
    {
        std::string states = "/ExtGState <<";
        for (int mode = 0; mode < kBlendCount; ++mode)
            if (FBlendModes & (1u << mode))
            {
                const std::string name = BlendModeName(static_cast<TOruBlend>(mode));
                states += "/" + name + " <</BM/" + name + ">>";
            }
        // Bit 51, for example, yields the state /Ca51 with a fill opacity of 51 / 255 = 0.2.
        for (size_t opacity = 0; opacity < FOpacities.size(); ++opacity)
            if (FOpacities.test(opacity))
                states += "/Ca" + IntToStr(static_cast<int64_t>(opacity)) + " <</ca " + FormMatrixNumber(static_cast<double>(opacity) / 255) + ">>";
        device.WriteLine(states + ">>");
    }
    device.WriteLine(">> \rendobj");
}
