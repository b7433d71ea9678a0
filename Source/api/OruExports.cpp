// The exported functions: argument checks, ownership of the handle and the error frame.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "api/OruDirectDraw.h"
#include "api/OruT2PDFDLL.h"
#include "common/OruDebugOutput.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "platform/OruHandles.h"

namespace
{
// The table number a host's engine handle stands for; 0 for a value that is none.
uint32_t EngineNumber(const TOruEngineHandle* host)
{
    const auto value = reinterpret_cast<uintptr_t>(host);
    // A value wider than 32 bits is rejected rather than cut down; otherwise 0x100000005 would
    // find the object numbered 5.
    return value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

// Runs body; any exception becomes the neutral result, so none leaves an export.
template <typename R, typename F>
R Guarded(R neutral, F body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::exception&)
    {
        return neutral;
    }
}
}

// What the host passes is a table number dressed as a pointer and must not be dereferenced. Only
// the result of this lookup is a real engine, and it is null when the number is not that of a live
// one.
TOruEngineHandle* OruFindEngine(const TOruEngineHandle* host)
{
    return static_cast<TOruEngineHandle*>(TOruHandles::Instance().Find(EngineNumber(host), hkEngine));
}

extern "C" {

ORUPDF_API TOruEngineHandle* ORUPDF_CALL ORUPDF_Initialize(int32_t, int32_t, int32_t, int32_t Version,
                                                           TOruCallback Callback, void* UserData)
{
    // Refused before anything is allocated, so a host asking for a higher version gets null and
    // has nothing to finalise.
    if (Version > 2)
        return nullptr;
    return Guarded<TOruEngineHandle*>(nullptr, [&]() {
        auto handle = std::make_unique<TOruEngineHandle>(OruLinuxPlatform());
        handle->Callback = Callback;
        handle->UserData = UserData;
        // The device is built on the handle's own platform, so the handle has to exist first. If
        // this throws, the unique_ptr frees the handle and Guarded returns null.
        handle->Device = std::make_unique<TOruPDFDeviceEX>(handle->Platform);
        // The host holds the table's number for the engine, never its address.
        const uint32_t number = TOruHandles::Instance().Add(hkEngine, std::move(handle));
        // EngineNumber reverses this cast when the host passes the value back.
        return reinterpret_cast<TOruEngineHandle*>(static_cast<uintptr_t>(number));
    });
}

ORUPDF_API void ORUPDF_CALL ORUPDF_Finalize(TOruEngineHandle* Handle)
{
    // The device drops an open document; a handle finalised before finds nothing.
    TOruHandles::Instance().Remove(EngineNumber(Handle), hkEngine);
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_Action(TOruEngineHandle* Handle, int32_t Code, int32_t Data, void* Params)
{
    TOruEngineHandle* const engine = OruFindEngine(Handle);
    if (!engine)
        return -1;
    TOruEngineHandle& handle = *engine;
    // Cleared on each call, so ORUPDF_GetLastError speaks of the latest call only. A code outside
    // the range below returns -1 with an empty message.
    handle.LastError.clear();
    handle.Device->FCallbackData = handle.UserData;
    handle.Device->FCallback = handle.Callback;
    if (Code < ORUPDF_BEGINDOC || Code > ORUPDF_METAFILEERROR)
        return -1;
    try
    {
        // Exceptions end here and become ORUPDF_ACTION_ERROR. The action code is appended to the
        // text, so a failing code 5 would read "Device is not open! (5)". The bad_alloc handler
        // must stay first, because that type derives from std::exception and the general handler
        // would take it.
        return OruRunAction(handle, Code, Data, Params);
    }
    catch (const std::bad_alloc&)
    {
        handle.LastError = "Out of memory (" + IntToStr(Code) + ")";
    }
    catch (const std::exception& e)
    {
        // Assertion errors and every other error of the engine reach the host this way.
        handle.LastError = std::string(e.what()) + " (" + IntToStr(Code) + ")";
    }
    return ORUPDF_ACTION_ERROR;
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_SetSProp(TOruEngineHandle* Handle, int32_t Id, const char* Value)
{
    TOruEngineHandle* const engine = OruFindEngine(Handle);
    if (!engine)
        return 0;
    return Guarded<TOruBool>(0, [&]() -> TOruBool {
        // A null value is set as an empty string.
        return OruSetStringProperty(*engine, Id, Value ? Value : "") ? 1 : 0;
    });
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_SetIProp(TOruEngineHandle* Handle, int32_t Id, int32_t Value)
{
    TOruEngineHandle* const engine = OruFindEngine(Handle);
    if (!engine)
        return 0;
    return Guarded<TOruBool>(0, [&]() -> TOruBool { return OruSetIntegerProperty(*engine, Id, Value) ? 1 : 0; });
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_InitializePage(TOruEngineHandle* Handle, int32_t, const TOruPageRecord* Page)
{
    TOruEngineHandle* const engine = OruFindEngine(Handle);
    if (!engine || !Page)
        return 0;
    return Guarded<TOruBool>(0, [&]() -> TOruBool {
        TOruEngineHandle& handle = *engine;
        // The size and flags are only stored here; the page itself begins with the
        // ORUPDF_STARTPAGE action, which reads them back.
        handle.PageWidth = Page->PageWidth;
        handle.PageHeight = Page->PageHeight;
        handle.XRes = Page->XRes;
        handle.YRes = Page->YRes;
        handle.PageFlags = Page->Flags;
        handle.TextColorOverride = Page->TextColorOverride;
        handle.XOrigin = Page->XOrigin;
        // A resolution of zero (or below) gives no scale rather than a division by zero.
        handle.XScale = Page->XRes > 0 ? 72.0f / static_cast<float>(Page->XRes) : 0.0f;
        handle.YScale = Page->YRes > 0 ? 72.0f / static_cast<float>(Page->YRes) : 0.0f;
        // Zero marks a page that needs no font scaling: RunHeight then takes the font size as it
        // is. At 300 dpi the value is positive, and RunHeight computes the height in integers from
        // the resolution, so 12 pt becomes 50 units.
        handle.FontScale = Page->YRes == 72 ? 0.0f : static_cast<float>(Page->YRes) / 72.0f;
        TOruPDFDeviceEX& device = *handle.Device;
        device.FXRes = Page->XRes;
        device.FYRes = Page->YRes;
        device.Reset();
        // Assigned after Reset, so that the page record's choice is the one that stands.
        device.FSettings.Thumbnails = Page->Thumbnails != 0;
        return 1;
    });
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_XPOS(TOruEngineHandle* Handle, int32_t X)
{
    const TOruEngineHandle* const engine = OruFindEngine(Handle);
    if (!engine)
        return X;
    // The subtraction is done in double, so extreme coordinates cannot overflow. With an origin of
    // 100 at 300 dpi, X = 400 gives 300 * 0.24 = 72 points. An unknown handle returns X unchanged.
    return RoundEven((static_cast<double>(X) - engine->XOrigin) * static_cast<double>(engine->XScale));
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_YPOS(TOruEngineHandle* Handle, int32_t Y)
{
    const TOruEngineHandle* const engine = OruFindEngine(Handle);
    if (!engine)
        return Y;
    // There is no vertical origin to subtract, so at 300 dpi Y = 600 gives 144 points.
    return RoundEven(static_cast<double>(Y) * static_cast<double>(engine->YScale));
}

ORUPDF_API int32_t ORUPDF_CALL _ORUPDF_ORUTEXEC(TOruEngineHandle* Handle, TOruDrawCommand* Command, const int32_t* Rect,
                                                const char* Text, int32_t, int32_t)
{
    TOruEngineHandle* const engine = OruFindEngine(Handle);
    // Text is not tested here, because only text runs use it and DrawTextRun accepts null.
    if (!engine || !Command || !Rect)
        return 0;
    TOruEngineHandle& handle = *engine;
    handle.LastError.clear();
    handle.Device->FCallbackData = handle.UserData;
    handle.Device->FCallback = handle.Callback;
    // The element is left out on failure and the result stays 0, as hosts expect; the
    // message is kept for ORUPDF_GetLastError and goes to the callback.
    try
    {
        // The command is passed as modifiable, because drawing an image writes its number back
        // into the host's record for reuse.
        OruDrawHostElement(handle, *Command, Rect, Text);
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        handle.LastError = "Out of memory";
    }
    catch (const std::exception& e)
    {
        handle.LastError = e.what();
    }
    // Reached only after a failure, since success has already returned. The message is sent under
    // Guarded because it runs outside the try block above, and an exception from it must not reach
    // the host.
    Guarded<int>(0, [&]() {
        handle.Device->HostMessage(11, handle.LastError);
        return 0;
    });
    return 0;
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_GetLastError(TOruEngineHandle* Handle, char* Buffer, int32_t Size)
{
    const TOruEngineHandle* const engine = OruFindEngine(Handle);
    if (!engine)
        return 0;
    const std::string& message = engine->LastError;
    if (Buffer && Size > 0)
    {
        // One byte is kept for the terminator: with Size 5, a message of ten characters is cut to
        // four and a zero.
        const size_t count = std::min(message.size(), static_cast<size_t>(Size) - 1);
        std::memcpy(Buffer, message.data(), count);
        Buffer[count] = '\0';
    }
    // The full length is returned even when the copy was cut or no buffer was given, so a host can
    // ask first and then allocate one byte more than the result.
    return static_cast<int32_t>(message.size());
}

// It takes no engine handle, so the output function is not tied to one engine and can be set
// before ORUPDF_Initialize.
ORUPDF_API void ORUPDF_CALL ORUPDF_SetDebugOutput(TOruDebugOutput Output, void* UserData)
{
    OruSetDebugOutput(Output, UserData);
}

}
