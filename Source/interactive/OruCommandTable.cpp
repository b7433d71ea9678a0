// What the commands of metafile comments do on the library's device: links, destinations,
// bookmarks, form XObjects, images, hidden text, form fields, scripts and page entries.
#include <algorithm>

#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"
#include "common/OruText.h"
#include "emf/OruCommentCommands.h"
#include "fonts/OruPdfFont.h"
#include "interactive/OruFormFields.h"
#include "interactive/OruDestinations.h"
#include "interactive/OruOutline.h"
#include "interactive/OruPDFDevEX.h"
#include "interactive/OruPdfLink.h"
#include "pdf/OruPdfFragment.h"
#include "platform/OruCodePages.h"
#include "platform/OruPlatform.h"

namespace
{
int32_t Width(const TOruRect& r)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(r.Right) - r.Left, INT32_MIN, INT32_MAX));
}

int32_t Height(const TOruRect& r)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(r.Bottom) - r.Top, INT32_MIN, INT32_MAX));
}

int32_t StepSkip(int32_t skip, int32_t step)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(skip) + step, INT32_MIN, INT32_MAX));
}

// Wide texts reach 8-bit operations in the system code page, 1252 on Linux.
std::string Narrow(TOruPDFDevice& device, const std::u16string& text)
{
    std::string bytes;
    bool usedDefault = false;
    device.Platform().CodePages.FromUnicode(1252, text, '?', bytes, usedDefault);
    return bytes;
}

// Keys of the page dictionary that the page writes itself.
const char* const kPageKeys[] = {"Type", "Parent", "Thumb", "Rotate", "Resources", "MediaBox", "Annots",
                                 "Contents", "Count"};
}

void TOruPDFDeviceEX::GdiComment(const TOruByteReader& data)
{
    TOruCommandComment command;
    if (!ReadWideCommandComment(data, command))
    {
        TOruPDFDevice::GdiComment(data);
        return;
    }
    const TOruRect rect = CommandRect(command.Code, command.Rect, false);
    bool handled = false;
    ExecuteWideCommand(rect, command.Code, CommentWideText(command.Payload), handled);
}

void TOruPDFDeviceEX::ExecuteTextCommand(const TOruRect& rect, int32_t code, const std::string& text, bool& handled)
{
    TOruPDFDevice::ExecuteTextCommand(rect, code, text, handled);
    switch (code)
    {
    case 501: AddLinkArea(rect.Left, rect.Top, Width(rect), Height(rect), text, nullptr); break;
    case 502: AddDestName(text, rect.Left, rect.Top); break;
    case 503:
    case 504:
    case 505: OutlineCommand(rect, code, text, nullptr); break;
    case 506: DrawXObject(text, rect.Left, rect.Top, Width(rect), Height(rect), 0); break;
    case 510:
    case 511: FieldCommand(rect, code, text); break;
    case 512: FImageKey = text; break;
    case 513: HiddenText(rect, text); break;
    // The device-context state is the metafile's own: a command must not save or restore it.
    case 520:
    case 521: ScriptCommand(code, text); break;
    case 524: PageEntriesCommand(text); break;
    case 2001:
    {
        // Only an image of that name that exists is placed; the name never reaches the content.
        const auto& xobjects = FResources->FXObjects;
        for (size_t i = 0; i < xobjects.size(); ++i)
            if (!text.empty() && xobjects[i].second->FResourceName == text)
            {
                PlaceImage(static_cast<int32_t>(i + 1), static_cast<float>(rect.Left), static_cast<float>(rect.Top),
                           static_cast<float>(Width(rect)), static_cast<float>(Height(rect)));
                break;
            }
        break;
    }
    default: break;     // 522, 523 and 603 to 605 are known and change nothing; others are not known
    }
}

void TOruPDFDeviceEX::ExecuteDataCommand(const TOruRect& rect, int32_t code, const TOruByteReader& data, bool& handled)
{
    switch (code)
    {
    case 3001:
        FImageName = "TavlioJIF_" + IntToStr(rect.Left);
        AddImageData(0, data.Data(), static_cast<int32_t>(std::min<size_t>(data.Size(), INT32_MAX)), rect.Top,
                     rect.Right, rect.Bottom);
        FImageName.clear();     // a refused image leaves no name behind for the next one
        handled = true;
        break;
    case 3005:
        PlaceImageWithHeader(rect, data);
        handled = true;
        break;
    case 3010: handled = true; break;
    default: TOruPDFDevice::ExecuteDataCommand(rect, code, data, handled); break;
    }
}

void TOruPDFDeviceEX::ExecuteWideCommand(const TOruRect& rect, int32_t code, const std::u16string& text, bool& handled)
{
    switch (code)
    {
    case 503:
    case 504:
    case 505: OutlineCommand(rect, code, Narrow(*this, text), &text); break;
    case 501:
    case 502:
    case 506:
    case 510:
    case 511:
    case 512:
    case 520:
    case 521:
    case 524: ExecuteTextCommand(rect, code, Narrow(*this, text), handled); break;
    default: break;
    }
}

void TOruPDFDeviceEX::OutlineCommand(const TOruRect& rect, int32_t code, const std::string& text,
                                     const std::u16string* wide)
{
    std::string name, title;
    const bool split = SplitAtEquals(text, name, title);
    std::u16string wideName, wideTitle;
    if (wide && SplitAtEquals(*wide, wideName, wideTitle))
        title = Narrow(*this, wideTitle);
    if (!split)
    {
        // 503 without "=" is all title; 504 and 505 without it only move the pending level.
        name = "UNKNOWN";
        title = code == 503 ? text : std::string();
        wideTitle = code == 503 && wide ? *wide : std::u16string();
    }
    const auto node = [&]() {
        auto n = NewOutlineNode(*this, wide ? wideTitle : DocumentText(*this, title), name);
        n->FTargetOrPlace = true;
        n->FX = rect.Left;
        n->FY = rect.Top;
        n->FWidth = Width(rect);
        n->FHeight = Height(rect);
        return n;
    };
    const bool wideLayout = wide != nullptr;
    switch (code)
    {
    case 503:
        if (FOutlineSkip != 0)
            AddOutlineItem(*this, node(), 3, FOutlineSkip);
        else
            AddOutlineItem(*this, node(), wideLayout ? 5 : 1, 0);
        FOutlineSkip = 0;
        break;
    case 504:
        if (title.empty() && (!wideLayout || wideTitle.empty()))
            FOutlineSkip = StepSkip(FOutlineSkip, 1);
        else
        {
            AddOutlineItem(*this, node(), wideLayout ? 1 : 4, 0);
            FOutlineSkip = 0;
        }
        break;
    default:
        if (!wideLayout && text.empty())
            AddOutlineItem(*this, node(), 2, 1);
        else if (title.empty() && (!wideLayout || wideTitle.empty()))
            FOutlineSkip = StepSkip(FOutlineSkip, -1);
        else
        {
            AddOutlineItem(*this, node(), 2, 0);
            FOutlineSkip = 0;
        }
        break;
    }
}

void TOruPDFDeviceEX::HiddenText(const TOruRect&, const std::string& text)
{
    int32_t x = 0, y = 0;
    BeginText(x, y);
    // A font of the ANSI set, whatever the page uses, so the bytes are read as code page 1252;
    // the page's current font stays the one its text state was written for.
    TOruCustomPDFType* const current = FResources->FCurrentFont;
    const TOruScopeExit restore([this, current]() noexcept { FResources->FCurrentFont = current; });
    const int32_t font = FindOrAddFont(*FResources, Platform(), "Arial", 0, 0);
    UseFont(*FResources, font);
    RegisterCharsA(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    TOruPDFDeviceWorkBuffer& b = Buffer();
    b.WriteText("/F");
    b.WriteInt(font, true);
    b.WriteText("0.0001 Tf 1 g 0 0 Td (");
    b.WriteEscapedText(text);
    b.WriteText(")Tj\n");
    // The white fill is written now: the mirror must know, or the next fill in the old colour
    // would be left out and come out white.
    WrittenState().FFillColor = 0xFFFFFF;
    WrittenState().FFillDirty = false;
    FTextStateInvalid = true;
}

void TOruPDFDeviceEX::FieldCommand(const TOruRect& rect, int32_t code, const std::string& text)
{
    TQuovFieldDefinition definition;
    if (!ParseFieldText(*this, text, code == 510, definition))
        return;     // not well-formed PDF: a damaged or hostile comment, ignored as such
    CreateField(std::move(definition), rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TOruPDFDeviceEX::ScriptCommand(int32_t code, const std::string& text)
{
    std::string name, value;
    if (!SplitAtEquals(text, name, value))
        return;
    if (code == 520)
        AddJavaScriptAction(name, value);
    else
        SetOpenAction(UpperAscii(name), UpperAscii(value));
}

void TOruPDFDeviceEX::PageEntriesCommand(const std::string& text)
{
    if (!FPageOpen || !FCurrentPage)
        return;
    TOruPdfFragment entries;
    if (!entries.Parse(text))
        return;
    for (const char* key : kPageKeys)
        entries.Remove(key);
    TOruPDFPage& page = *FCurrentPage;
    TOruPdfFragment earlier;
    earlier.Parse(page.FExtraEntries);
    for (const TOruPdfEntry& entry : entries.FEntries)
        if (earlier.Find(entry.Key))
            return;     // a key the page already carries would be written twice
    const std::string body = entries.Write([&page](const std::string& t) { return page.EncryptText(t); });
    if (body.empty())
        return;
    page.FExtraEntries += (page.FExtraEntries.empty() ? "" : " ") + body;
}

void TOruPDFDeviceEX::PlaceImageWithHeader(const TOruRect& rect, const TOruByteReader& data)
{
    if (!data.Has(24))
        return;
    TOruByteReader r = data;
    const int32_t colourKind = r.I32LE();
    const int32_t width = r.I32LE();
    const int32_t height = r.I32LE();
    r.Skip(8);
    const uint32_t size = r.U32LE();
    // The declared size must lie within the payload.
    if (size > r.Remaining() || size > INT32_MAX)
        return;
    const int32_t format = colourKind == 0 ? 2 : colourKind == 1 ? 6 : colourKind == 2 ? 7 : colourKind;
    const int32_t number = AddImageData(0, r.Current(), static_cast<int32_t>(size), format, width, height);
    if (number > 0)
        PlaceImage(number, static_cast<float>(rect.Left), static_cast<float>(rect.Top),
                   static_cast<float>(Width(rect)), static_cast<float>(Height(rect)));
}
