// The action codes of ORUPDF_Action: document, page and output actions, and the
// forwarding of drawing, navigation and form actions to the device.
#include <algorithm>
#include <cstring>

#include "api/OruT2PDFDLL.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "images/OruImages.h"

namespace
{
int32_t Rotation(int32_t flags)
{
    if ((flags & 3) == 3)
        return 270;
    if ((flags & 1) != 0)
        return 90;
    return flags;
}

std::string HostText(const void* params)
{
    return params ? static_cast<const char*>(params) : "";
}

// A text field of the parameter record: up to its terminating zero, never past its end.
template <size_t N>
std::string FixedText(const char (&field)[N])
{
    size_t n = 0;
    while (n < N && field[n] != 0)
        ++n;
    return std::string(field, n);
}

// A pointer-sized field that shares its slot with an integer, read without type punning.
const void* PointerField(const void* field)
{
    const void* pointer;
    std::memcpy(&pointer, field, sizeof pointer);
    return pointer;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        return static_cast<uint8_t>(up(x)) < static_cast<uint8_t>(up(y));
    });
}

// Font substitution: "Name=Replacement" adds the replacement and files the name,
// sorted without regard to case, with the replacement's index.
void AddFontSubstitution(TOruPDFDevice& device, const std::string& text)
{
    const size_t eq = text.find('=');
    if (eq == std::string::npos)
        return;
    const std::string name = text.substr(0, eq);
    device.FSubstituteNames.push_back(text.substr(eq + 1));
    const auto index = static_cast<int32_t>(device.FSubstituteNames.size() - 1);
    auto& names = device.FSubstitutedNames;
    const auto at = std::lower_bound(names.begin(), names.end(), name,
                                     [](const std::pair<std::string, int32_t>& entry, const std::string& key) {
                                         return LessNoCase(entry.first, key);
                                     });
    names.insert(at, {name, index});
}

// Image action: which of the four sources the record names. The sources themselves
// are made by the image layer.
void CheckImageArguments(const TOruActionParams& p)
{
    if (p.Width > 0 || p.Height != 0)
        return;
    if (PointerField(&p.BitmapInfo) != nullptr && PointerField(&p.Bits) != nullptr)
        return;
    if (PointerField(&p.Image.Data) != nullptr)
        return;
    throw TOruError("Wrong Arguments for ORUPDF_EXBITMAP");
}
}

int32_t OruRunAction(TOruEngineHandle& handle, int32_t code, int32_t data, void* params)
{
    TOruPDFDeviceEX& device = *handle.Device;
    auto* record = static_cast<TOruActionParams*>(params);
    switch (code)
    {
    case 4533:
        if (params)
            device.FOutputName = HostText(params);
        device.BeginDoc(576, 800, 72, 0);
        return 0;
    case 4534:
        device.EndDoc();
        return 0;
    case 4535:
        device.StartPage(handle.PageWidth, handle.PageHeight, handle.XRes, handle.YRes, Rotation(handle.PageFlags));
        return 0;
    case 4536:
        device.EndPage();
        return 0;
    case 4537:
        return device.CopyOutput(data, params);
    case 4538:
        device.SaveOutput(HostText(params));
        return 0;
    case 4539:
        device.CloseOutput();
        return 0;
    case 4540:
        device.SetThumbnailFromHandle(static_cast<uint32_t>(data));
        return 0;
    case 4541:
        if (record)
        {
            const std::string action = (record->TextFlags & 0x01) != 0 && record->TextPtr
                                           ? std::string(static_cast<const char*>(record->TextPtr))
                                           : std::string();
            device.AddLinkArea(MulDiv(record->X, 72, device.FXRes), MulDiv(record->Y, 72, device.FYRes),
                               MulDiv(record->Width, 72, device.FXRes), MulDiv(record->Height, 72, device.FYRes),
                               FixedText(record->Target), action.empty() ? nullptr : &action);
        }
        return 0;
    case 4542:
        if (record)
            device.AddDestName(FixedText(record->Target), MulDiv(record->X, 72, device.FXRes),
                               MulDiv(record->Y, 72, device.FYRes));
        return 0;
    case 4543:
        if (record && record->OutlineMode == 4)
            record->OutlineMode = 6;
        // TODO: the outline item and its index arrive with bookmarks.
        return 0;
    case 4544:
        if (record)
            device.PlayEnhMetafile(static_cast<uint32_t>(data), record->X, record->Y, record->Width, record->Height,
                                   record->Kind, record->Extra);
        else
            device.PlayEnhMetafile(static_cast<uint32_t>(data), 0, 0, 0, 0, 0, 0);
        return 0;
    case 4545:
        if (record)
            device.BeginForm(std::string(record->Name, strnlen(record->Name, sizeof record->Name)), record->Width,
                             record->Height, handle.XRes, handle.YRes, record->Kind);
        return 0;
    case 4546:
        device.EndForm();
        return 0;
    case 4547:
        if (record)
            device.DrawXObject(std::string(record->Name, strnlen(record->Name, sizeof record->Name)),
                               MulDiv(record->X, 72, device.FXRes), MulDiv(record->Y, 72, device.FYRes),
                               MulDiv(record->Width, 72, device.FXRes), MulDiv(record->Height, 72, device.FYRes),
                               record->Kind);
        return 0;
    case 4548:
        if (data == 101 && params)
        {
            AddFontSubstitution(device, HostText(params));
            return -1;
        }
        return 0;
    case 4549:
        if (record)
        {
            CheckImageArguments(*record);
            TOruImageRequest request;
            request.Left = record->Left;
            request.Top = record->Top;
            request.Width = record->X;
            request.Height = record->Y;
            request.Number = record->Width;
            request.BitmapHandle = static_cast<uint32_t>(record->Height);
            request.BitmapInfo = PointerField(&record->BitmapInfo);
            request.Bits = PointerField(&record->Bits);
            request.Data = PointerField(&record->Image.Data);
            request.DataLength = record->Image.Length;
            request.DataKind = record->Image.DataKind;
            request.DataWidth = record->Image.Width;
            request.DataHeight = record->Image.Height;
            record->Width = device.ImageAction(request);
        }
        return 0;
    case 4550:
        // TODO: form fields arrive with the form extension.
        return 0;
    case 4551:
        device.Reset();
        return 0;
    case 4552:
        if (HostText(params).find('=') == std::string::npos)
            return -1;
        // TODO: document scripts arrive with the form extension.
        return 0;
    case 4553:
        // TODO: the open action of a script arrives with the form extension.
        return -1;
    case 4554:
        return 275;
    case 4555:
        return device.FMetafileError ? 1 : 0;
    default:
        return -1;
    }
}
