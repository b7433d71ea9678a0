// Link annotations: the clickable areas of a page and their actions.
#include "interactive/OruPdfLink.h"

#include <cstring>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruPdfText.h"
#include "common/OruText.h"
#include "interactive/OruDestinations.h"
#include "interactive/OruPDFDevEX.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "pdf/OruPdfFragment.h"

namespace
{
// Builds the annotations of a page, links and form widgets alike, as PDF text when they are added
// and completes them when they are written. A link's target is sorted by its prefix into a web,
// launch or remote action; what matches none is kept as the name of a destination. That name is
// looked up only in GetAsString, so a destination may be defined after the link that uses it. Both
// kinds are listed by their page and handed to the device's late objects, which own them.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    return UpperAscii(text.substr(0, n)) == UpperAscii(prefix);
}

// A page number after "#": a plain decimal, 0 when it is not one.
int32_t PageNumberOf(const std::string& text)
{
    // A sign is allowed, but anything besides digits after it voids the whole text: "12" gives 12,
    // "-3" gives -3, while "4x", "+" and "" give 0.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return 0;
    int64_t value = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        value = value * 10 + (text[i] - '0');
        // Testing after each digit keeps value far below the 64-bit limit however long the text
        // is; "2147483648" gives 0.
        if (value > INT32_MAX)
            return 0;
    }
    return static_cast<int32_t>(negative ? -value : value);
}
}

namespace
{
// The page lists the annotation; the document owns it and writes it at its end.
TOruPDFLink& AddAnnotation(TOruPDFPage& page, std::unique_ptr<TOruPDFLink> owned)
{
    // The references are taken before ownership moves to FLateObjects; the link itself stays in
    // place, so the page's array and the caller can keep using it.
    TOruPDFDevice& device = *page.Device;
    TOruPDFLink& link = *owned;
    if (!page.FAnnots)
        page.FAnnots = std::make_unique<TOruPDFArray>(&device);
    page.FAnnots->Add(&link);
    device.FLateObjects.push_back(std::move(owned));
    return link;
}
}

TOruPDFLink::~TOruPDFLink() = default;

std::string TOruPDFLink::GetAsString()
{
    if (FTargetName.empty())
        return FText;
    // With no destination list at all, the name counts as not found.
    const TQuovDestName* dest = Device->FDestinations ? Device->FDestinations->Find(FTargetName) : nullptr;
    if (!dest)
    {
        // FReported limits the message to one per link, even if the text is asked for again.
        if (!FReported)
            Device->HostMessage(1, FTargetName);
        FReported = true;
        return FText;                               // a link without action
    }
    return FText + WriteDest(*Device, nullptr, dkXYZ, 0, 0, 0, 0, 0, FTargetName);
}

void TOruPDFLink::WriteObject()
{
    TOruCustomPDFType::WriteObject();
    // The companion follows its link directly unless it was written earlier, which keeps it from
    // being output twice.
    if (FCompanion && !FCompanion->FWritten)
        FCompanion->WriteObject();
}

TOruPDFLink& AddLink(TOruPDFPage& page, int64_t left, int64_t top, int64_t right, int64_t bottom,
                     const std::string& target, const std::string& action)
{
    TOruPDFDevice& device = *page.Device;
    auto owned = std::make_unique<TOruPDFLink>(&device);
    TOruPDFLink& link = *owned;
    link.GetObjectNumber();                         // strings of the link are encrypted with its number
    const auto text = [&link](const std::string& t) { return EscapePDFStringValue(link.EncryptText(t)); };

    // PDF measures y from the bottom of the page, the arguments from its top. With a height of
    // 800, top 100 and bottom 150 become 700 and 650, and the lower edge is written first.
    const int64_t h = device.FPageHeight;
    std::string body = "/Type/Annot/Subtype/Link\n/Rect [" + IntToStr(left) + " " + IntToStr(h - bottom) + " " +
                       IntToStr(right) + " " + IntToStr(h - top) + "]\n/Border [0 0 0]\n";
    TOruPdfFragment actionEntries;
    // A well-formed action takes precedence over the target. One that fails to parse or holds no
    // entries is reported, and the target is used instead.
    const bool validAction = !action.empty() && actionEntries.Parse(action) && !actionEntries.Empty();
    if (!action.empty() && !validAction)
        device.HostMessage(11, "Link action is not well-formed PDF and was left out");
    if (validAction)
        body += "/A << " + actionEntries.Write([&link](const std::string& t) { return link.EncryptText(t); }) + " >>";
    else if (StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://") ||
             StartsWithNoCase(target, "mailto:"))
        body += "/A << /Type/Action/S/URI/URI (" + text(target) + ") >>";
    else if (StartsWithNoCase(target, "Launch://"))
        body += "/A << /Type/Action/S/Launch/F (" + text(target.substr(9, 256)) + ") >>";
    else if (StartsWithNoCase(target, "GoToR://"))
    {
        const std::string rest = target.substr(8, 256);
        const size_t hash = rest.find('#');
        if (hash != std::string::npos)
            body += "/A << /Type/Action/S/GoToR/F (" + text(rest.substr(0, hash)) + ") /D [" +
                    IntToStr(PageNumberOf(rest.substr(hash + 1))) + "/XYZ 0 0 null] >>";
        else    // a remote go-to needs a destination: the first page of that file
            body += "/A << /Type/Action/S/GoToR/F (" + text(rest) + ") /D [0/XYZ 0 0 null] >>";
    }
    else
        link.FTargetName = target;
    // For a named destination this text still lacks its target, which GetAsString appends; an
    // empty target leaves a link that does nothing.
    link.FText = std::move(body);
    return AddAnnotation(page, std::move(owned));
}

TOruPDFLink& AddWidget(TOruPDFPage& page, int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    TOruPDFDevice& device = *page.Device;
    auto owned = std::make_unique<TOruPDFLink>(&device);
    owned->GetObjectNumber();                       // the field's strings are encrypted with its number
    const int64_t h = device.FPageHeight;
    // The same flip of y as in AddLink. /F 4 sets the print flag, so the field appears on paper
    // too; the caller adds the field's own entries to this text.
    owned->FText = "/Type /Annot \r/Subtype /Widget \r/Rect [" + IntToStr(left) + " " + IntToStr(h - bottom) + " " +
                   IntToStr(right) + " " + IntToStr(h - top) + "]\n/P " + page.GetReference() + " \r/F 4 \r";
    return AddAnnotation(page, std::move(owned));
}

void TOruPDFDeviceEX::AddLinkArea(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& target,
                                  const std::string* action)
{
    if (!FPageOpen || !FCurrentPage)
        throw TOruError("No page active!");
    // The sums are formed in 64 bits, since x + width could overflow 32 bits. A null action is
    // passed on as an empty one, which leaves the choice to the target.
    AddLink(*FCurrentPage, x, y, static_cast<int64_t>(x) + width, static_cast<int64_t>(y) + height, target,
            action ? *action : std::string());
}

void TOruPDFDeviceEX::AddDestName(const std::string& name, int32_t x, int32_t y)
{
    ::AddDestName(*this, name, x, y);
}
