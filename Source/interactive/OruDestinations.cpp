// Named destinations of a document and the destination writer shared by links and the outline.
#include "interactive/OruDestinations.h"

#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "content/OruWorkBuffer.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"
#include "platform/OruCodePages.h"
#include "platform/OruPlatform.h"


void TQuovDestList::Add(const std::string& name, const TQuovDestName& dest)
{
    std::string key = UpperAscii(name);
    FFirst.emplace(key, FItems.size());     // keeps the index of an earlier entry
    FItems.emplace_back(std::move(key), dest);
}

const TQuovDestName* TQuovDestList::Find(const std::string& name) const
{
    const auto it = FFirst.find(UpperAscii(name));
    if (it == FFirst.end())
        return nullptr;
    return &FItems[it->second].second;      // indices in FFirst always point into FItems
}

void AddDestName(TOruPDFDevice& device, const std::string& name, int32_t x, int32_t y)
{
    if (!device.FDestinations)
        device.FDestinations = std::make_unique<TQuovDestList>();
    TQuovDestName dest;
    dest.FPage = device.FPageOpen ? device.FCurrentPage.get() : nullptr;
    // A name given between pages belongs to the page that comes next.
    if (!dest.FPage && device.FCatalog)
        dest.FPageIndex = static_cast<int32_t>(device.FCatalog->FPages->FKids.size());
    dest.FX = x;
    dest.FY = y;
    device.FDestinations->Add(name, dest);
}

std::u16string DocumentText(TOruPDFDevice& device, const std::string& bytes)
{
    std::u16string text;
    const auto codePage = static_cast<uint32_t>(CodePageOfCharset(device.FBookmarkCharset));
    if (!device.Platform().CodePages.ToUnicodeMarked(codePage, bytes, text))
        device.Platform().CodePages.ToUnicodeMarked(1252, bytes, text);
    return text;
}

TOruPDFPage* PageOfIndex(TOruPDFDevice& device, int32_t index)
{
    if (!device.FCatalog || index < 0)
        return nullptr;
    const auto& kids = device.FCatalog->FPages->FKids;
    if (static_cast<size_t>(index) < kids.size())
        return kids[static_cast<size_t>(index)].get();
    if (static_cast<size_t>(index) == kids.size() && device.FPageOpen)
        return device.FCurrentPage.get();
    return nullptr;
}

std::string WriteDest(TOruPDFDevice& device, TOruPDFPage* page, int32_t kind, int32_t left, int32_t top,
                      int32_t width, int32_t height, int32_t zoom, const std::string& name)
{
    if (!name.empty())
    {
        const TQuovDestName* dest = device.FDestinations ? device.FDestinations->Find(name) : nullptr;
        if (!dest)
        {
            device.HostMessage(1, name);
            return "";
        }
        page = dest->FPage ? dest->FPage : PageOfIndex(device, dest->FPageIndex);
        left = dest->FX;
        top = dest->FY;
        kind = dkXYZ;
        zoom = 0;
    }
    // A place on a page that never came has nowhere to go.
    if (!page)
        return "";
    // Positions arrive in points (the callers convert host units once); the page's own
    // height turns the top into PDF's upward y. A page still open has no height yet.
    const int32_t pageHeight = page->FHeight != 0 ? page->FHeight : device.FPageHeight;
    const int64_t y = static_cast<int64_t>(pageHeight) - top;
    std::string text = "/Dest [ " + page->GetReference() + " ";
    switch (kind)
    {
    case dkXYZ: text += "/XYZ " + IntToStr(left) + " " + IntToStr(y) + " " + IntToStr(zoom); break;
    case dkFit: text += "/Fit "; break;
    case dkFitV: text += "/FitV " + IntToStr(left); break;
    case dkFitH: text += "/FitH " + IntToStr(y); break;
    case dkFitR:
        // The area reaches down from its top edge: left, bottom, right, top.
        text += "/FitR " + IntToStr(left) + " " + IntToStr(y - height) + " " +
                IntToStr(static_cast<int64_t>(left) + width) + " " + IntToStr(y);
        break;
    case dkFitBV: text += "/FitBV " + IntToStr(left); break;
    case dkFitBH: text += "/FitBH " + IntToStr(y); break;
    default: text += "/FitB "; break;
    }
    return text + "]";
}
