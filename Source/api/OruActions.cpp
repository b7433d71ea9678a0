// The action codes of ORUPDF_Action: document, page and output actions, and the
// forwarding of drawing, navigation and form actions to the device.
#include <algorithm>
#include <cstring>

#include "api/OruT2PDFDLL.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "emf/OruCommentCommands.h"
#include "fonts/OruPdfFont.h"
#include "images/OruImages.h"
#include "interactive/OruFormFields.h"
#include "interactive/OruDestinations.h"
#include "interactive/OruOutline.h"

// Turns a numeric action code from the host into calls on the engine's device. OruRunAction
// receives one untyped pointer and reads it as a TOruActionParams record or as a zero-terminated
// string, depending on the code, so the code fixes what the host has to pass. The helpers above it
// turn record fields into strings, points or an image request first, while page size, resolution
// and orientation come from the engine handle. Results go back as the return value, except that an
// image number is written into the record. Errors are thrown and left for the caller to turn into
// a message.
static_assert(ORUPDF_DEST_XYZ == dkXYZ && ORUPDF_DEST_FIT == dkFit && ORUPDF_DEST_FITV == dkFitV &&
                  ORUPDF_DEST_FITH == dkFitH && ORUPDF_DEST_FITR == dkFitR && ORUPDF_DEST_FITB == dkFitB &&
                  ORUPDF_DEST_FITBV == dkFitBV && ORUPDF_DEST_FITBH == dkFitBH,
              "the header's destination kinds are the engine's");

namespace
{
// Longest UTF-16 title read from a host pointer, in code units.
constexpr size_t kMaxHostTitle = 65536;

// Page rotation from the orientation flags; only multiples of 90 are written.
int32_t Rotation(int32_t flags)
{
    // Both low bits are tested together first, because either single test would also match 3:
    // flags 3 gives 270, 1 gives 90 and 2 gives 180.
    if ((flags & 3) == 3)
        return 270;
    if ((flags & 1) != 0)
        return 90;
    // The number 180 has neither low bit set, so it is compared as a whole value; flags such as 0
    // or 4 give no rotation.
    return (flags & 2) != 0 || flags == 180 ? 180 : 0;
}

// A missing string reads as empty, so a case that must tell null from "" tests the pointer itself,
// as ORUPDF_BEGINDOC does.
std::string HostText(const void* params)
{
    return params ? static_cast<const char*>(params) : "";
}

// A text field of the parameter record: up to its terminating zero, never past its end.
template <size_t N>
std::string FixedText(const char (&field)[N])
{
    size_t n = 0;
    // The bound is tested before the character is read, so a field filled to its last byte without
    // a terminator yields all N characters.
    while (n < N && field[n] != 0)
        ++n;
    return std::string(field, n);
}

// A pointer-sized field that shares its slot with an integer, read without type punning.
const void* PointerField(const void* field)
{
    const void* pointer;
    // The caller passes the address of the field, and its bytes are copied into a real pointer.
    std::memcpy(&pointer, field, sizeof pointer);
    return pointer;
}


std::string RecordName(const TOruActionParams& record)
{
    return std::string(record.Name, strnlen(record.Name, sizeof record.Name));
}

// Host units of the record in points at the device resolution.
int32_t XPoints(const TOruPDFDevice& device, int32_t v)
{
    // At 300 dpi a host value of 600 becomes 600 * 72 / 300 = 144 points. FXRes is the value
    // ORUPDF_InitializePage stored in the device.
    return MulDiv(v, 72, device.FXRes);
}

int32_t YPoints(const TOruPDFDevice& device, int32_t v)
{
    return MulDiv(v, 72, device.FYRes);
}

void AddLink(TOruPDFDevice& device, const TOruActionParams& record)
{
    // The action text needs both the flag bit and a pointer. An empty text counts as no action
    // too, since AddLinkArea then receives nullptr.
    const std::string action = (record.TextFlags & 0x01) != 0 && record.TextPtr
                                   ? std::string(static_cast<const char*>(record.TextPtr))
                                   : std::string();
    device.AddLinkArea(XPoints(device, record.X), YPoints(device, record.Y), XPoints(device, record.Width),
                       YPoints(device, record.Height), FixedText(record.Target), action.empty() ? nullptr : &action);
}

// The record is optional here: without one the metafile is played with zeros for position, size
// and the two further arguments.
void PlayMetafileAction(TOruPDFDeviceEX& device, int32_t handle, const TOruActionParams* record)
{
    if (record)
        device.PlayEnhMetafile(static_cast<uint32_t>(handle), record->X, record->Y, record->Width, record->Height,
                               record->Kind, record->Extra);
    else
        device.PlayEnhMetafile(static_cast<uint32_t>(handle), 0, 0, 0, 0, 0, 0);
}

void DrawFormAction(TOruPDFDevice& device, const TOruActionParams& record)
{
    // Position and size are converted to points here, whereas ORUPDF_BEGINFORM passes its width
    // and height unconverted together with the handle's resolution.
    device.DrawXObject(RecordName(record), XPoints(device, record.X), YPoints(device, record.Y),
                       XPoints(device, record.Width), YPoints(device, record.Height), record.Kind);
}

// The image action's record holds the request in fields named for other actions; the
// image number goes back in Width.
void ImageActionFromRecord(TOruPDFDevice& device, TOruActionParams& record)
{
    TOruImageRequest request;
    request.Left = record.Left;
    request.Top = record.Top;
    // X and Y carry the requested size, Width the image number and Height the bitmap handle; Left
    // and Top keep their own meaning.
    request.Width = record.X;
    request.Height = record.Y;
    request.Number = record.Width;
    request.BitmapHandle = static_cast<uint32_t>(record.Height);
    request.BitmapInfo = PointerField(&record.BitmapInfo);
    request.Bits = PointerField(&record.Bits);
    request.Data = PointerField(&record.Image.Data);
    request.DataLength = record.Image.Length;
    request.DataKind = record.Image.DataKind;
    request.DataWidth = record.Image.Width;
    request.DataHeight = record.Image.Height;
    // Width held the incoming image number, so it is overwritten only after the request has been
    // filled from it.
    record.Width = device.ImageAction(request);
}

// The title: UTF-16 at TextPtr when bit 0x02 says so, else the 8-bit Name.
std::u16string BookmarkTitle(TOruPDFDeviceEX& device, const TOruActionParams& p)
{
    // A set flag without a pointer also falls back to Name, which DocumentText turns into UTF-16.
    if ((p.TextFlags & 0x02) == 0 || !p.TextPtr)
        return DocumentText(device, FixedText(p.Name));
    const auto* units = static_cast<const char16_t*>(p.TextPtr);
    std::u16string title;
    for (size_t i = 0; units[i] != 0 && i < kMaxHostTitle; ++i)
        title += units[i];
    return title;
}

int32_t BookmarkAction(TOruPDFDeviceEX& device, TOruActionParams& p)
{
    // Mode 4 is treated as mode 6. The change is made in the host's own record, so the host sees 6
    // after the call.
    if (p.OutlineMode == 4)
        p.OutlineMode = 6;
    if (!device.FDocOpen)
        throw TOruError("Device is not open!");
    auto node = NewOutlineNode(device, BookmarkTitle(device, p), FixedText(p.Target));
    // Kind is stored without translation, which holds because the assertion at the top ties the
    // header's destination kinds to the engine's.
    node->FDestKind = p.Kind;
    node->FX = XPoints(device, p.X);
    node->FY = YPoints(device, p.Y);
    node->FWidth = XPoints(device, p.Width);
    node->FHeight = YPoints(device, p.Height);
    // The zoom is taken as it stands, unlike the position and size above, which are converted to
    // points.
    node->FZoom = p.Extra;
    // The node has to be complete by now, because the move gives its ownership to AddOutlineItem.
    return AddOutlineItem(device, std::move(node), p.OutlineMode, p.OutlineLevel);
}

// A field over the record's rectangle (points); the texts may be missing.
void FieldAction(TOruPDFDeviceEX& device, const TOruActionParams& p)
{
    const char* tooltip = p.Field.ToolTip;
    const char* value = p.Field.Value;
    const std::string tip = tooltip ? tooltip : "";
    device.CheckFieldPage();
    // A missing tooltip is passed on as nullptr and so stays distinct from an empty one, while a
    // missing value simply becomes an empty text.
    TQuovFieldDefinition definition =
        BuildFieldDefinition(device, p.Width, p.Height, p.Kind, value ? value : "", tooltip ? &tip : nullptr);
    // The sum is formed in 64 bits and clamped, so a Left of 2147483647 plus a width of 10 stays
    // at 2147483647 instead of overflowing.
    const auto edge = [](int32_t a, int32_t b) {
        return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
    };
    device.CreateField(std::move(definition), p.Left, p.Top, edge(p.Left, p.X), edge(p.Top, p.Y));
}
}

int32_t OruRunAction(TOruEngineHandle& handle, int32_t code, int32_t data, void* params)
{
    TOruPDFDeviceEX& device = *handle.Device;
    // The cast alone reads nothing. Only the cases that expect a record may dereference it; the
    // string cases use params.
    auto* record = static_cast<TOruActionParams*>(params);
    switch (code)
    {
    case ORUPDF_BEGINDOC:
        // A null pointer leaves the output name as it was set before, rather than clearing it.
        if (params)
            device.FOutputName = HostText(params);
        device.BeginDoc(576, 800, 72, 0);
        return 0;
    case ORUPDF_ENDDOC:
        device.EndDoc();
        return 0;
    case ORUPDF_STARTPAGE:
        // These values were stored by ORUPDF_InitializePage, so that call has to come before the
        // page is started.
        device.StartPage(handle.PageWidth, handle.PageHeight, handle.XRes, handle.YRes, Rotation(handle.PageFlags));
        return 0;
    case ORUPDF_ENDPAGE:
        device.EndPage();
        return 0;
    case ORUPDF_COPYOUTPUT:
        return device.CopyOutput(data, params);
    case ORUPDF_SAVEOUTPUT:
        device.SaveOutput(HostText(params));
        return 0;
    case ORUPDF_CLOSEOUTPUT:
        device.CloseOutput();
        return 0;
    case ORUPDF_THUMBNAIL:
        device.SetThumbnailFromHandle(static_cast<uint32_t>(data));
        return 0;
    case ORUPDF_LINK:
        if (record)
            AddLink(device, *record);
        return 0;
    case ORUPDF_DESTINATION:
        if (record)
            device.AddDestName(FixedText(record->Target), XPoints(device, record->X), YPoints(device, record->Y));
        return 0;
    case ORUPDF_BOOKMARK:
        // The result is what AddOutlineItem returns, or 0 when the host passed no record.
        return record ? BookmarkAction(device, *record) : 0;
    case ORUPDF_METAFILE:
        PlayMetafileAction(device, data, record);
        return 0;
    case ORUPDF_BEGINFORM:
        if (record)
            device.BeginForm(RecordName(*record), record->Width, record->Height, handle.XRes, handle.YRes,
                             record->Kind);
        return 0;
    case ORUPDF_ENDFORM:
        device.EndForm();
        return 0;
    case ORUPDF_DRAWFORM:
        if (record)
            DrawFormAction(device, *record);
        return 0;
    case ORUPDF_FONTSUBST:
        return FontSubstitutionAction(device, data, static_cast<const char*>(params));
    case ORUPDF_EXBITMAP:
        // The image number is reported through the record's Width, not through the return value.
        if (record)
            ImageActionFromRecord(device, *record);
        return 0;
    case ORUPDF_FORMFIELD:
        if (record)
            FieldAction(device, *record);
        return 0;
    case ORUPDF_RESET:
        device.Reset();
        return 0;
    case ORUPDF_JAVASCRIPT:
    {
        std::string name, script;
        // Text that does not split into a name and a script gives -1 before the device is touched.
        if (!SplitAtEquals(HostText(params), name, script))
            return -1;
        return device.AddJavaScriptAction(name, script);
    }
    case ORUPDF_OPENACTION:
    {
        std::string event, action;
        // Text that cannot be split is ignored while a document is open and raises an error while
        // none is. Every path that does not throw returns -1.
        if (SplitAtEquals(HostText(params), event, action))
            device.SetOpenAction(UpperAscii(event), UpperAscii(action));
        else if (!device.FDocOpen)
            throw TOruError("Device is not open!");
        return -1;
    }
    case ORUPDF_VERSION:
        return 275;
    case ORUPDF_METAFILEERROR:
        return device.FMetafileError ? 1 : 0;
    default:
        return -1;
    }
}
