// The exported functions: argument checks, ownership of the handle and the error frame.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "api/OruT2PDFDLL.h"
#include "common/OruDebugOutput.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"

namespace
{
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

extern "C" {

ORUPDF_API TOruEngineHandle* ORUPDF_CALL ORUPDF_Initialize(int32_t, int32_t, int32_t, int32_t Version,
                                                           TOruCallback Callback, void* UserData)
{
    if (Version > 2)
        return nullptr;
    return Guarded<TOruEngineHandle*>(nullptr, [&]() {
        auto handle = std::make_unique<TOruEngineHandle>(OruLinuxPlatform());
        handle->Callback = Callback;
        handle->UserData = UserData;
        handle->Device = std::make_unique<TOruPDFDeviceEX>(handle->Platform);
        return handle.release();
    });
}

ORUPDF_API void ORUPDF_CALL ORUPDF_Finalize(TOruEngineHandle* Handle)
{
    if (!Handle)
        return;
    // Ownership comes back from the host here; the device drops an open document.
    std::unique_ptr<TOruEngineHandle> owned(Handle);
    owned->Device.reset();
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_Action(TOruEngineHandle* Handle, int32_t Code, int32_t Data, void* Params)
{
    if (!Handle)
        return -1;
    TOruEngineHandle& handle = *Handle;
    handle.LastError.clear();
    handle.Device->FCallbackData = handle.UserData;
    handle.Device->FCallback = handle.Callback;
    if (Code < ORUPDF_BEGINDOC || Code > ORUPDF_METAFILEERROR)
        return -1;
    try
    {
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
    if (!Handle)
        return 0;
    return Guarded<TOruBool>(0, [&]() -> TOruBool {
        return OruSetStringProperty(*Handle, Id, Value ? Value : "") ? 1 : 0;
    });
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_SetIProp(TOruEngineHandle* Handle, int32_t Id, int32_t Value)
{
    if (!Handle)
        return 0;
    return Guarded<TOruBool>(0, [&]() -> TOruBool { return OruSetIntegerProperty(*Handle, Id, Value) ? 1 : 0; });
}

ORUPDF_API TOruBool ORUPDF_CALL ORUPDF_InitializePage(TOruEngineHandle* Handle, int32_t, const TOruPageRecord* Page)
{
    if (!Handle || !Page)
        return 0;
    return Guarded<TOruBool>(0, [&]() -> TOruBool {
        TOruEngineHandle& handle = *Handle;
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
        handle.FontScale = Page->YRes == 72 ? 0.0f : static_cast<float>(Page->YRes) / 72.0f;
        TOruPDFDeviceEX& device = *handle.Device;
        device.FXRes = Page->XRes;
        device.FYRes = Page->YRes;
        device.Reset();
        device.FSettings.Thumbnails = Page->Thumbnails != 0;
        return 1;
    });
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_XPOS(TOruEngineHandle* Handle, int32_t X)
{
    if (!Handle)
        return X;
    return RoundEven((static_cast<double>(X) - Handle->XOrigin) * static_cast<double>(Handle->XScale));
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_YPOS(TOruEngineHandle* Handle, int32_t Y)
{
    if (!Handle)
        return Y;
    return RoundEven(static_cast<double>(Y) * static_cast<double>(Handle->YScale));
}

ORUPDF_API int32_t ORUPDF_CALL _ORUPDF_ORUTEXEC(TOruEngineHandle* Handle, TOruDrawCommand* Command, const int32_t* Rect,
                                                const char*, int32_t, int32_t)
{
    if (!Handle || !Command || !Rect)
        return 0;
    // TODO: drawing text runs, images, borders and backgrounds of a host text engine
    // arrives with the content device; the element is left out until then.
    return 0;
}

ORUPDF_API int32_t ORUPDF_CALL ORUPDF_GetLastError(TOruEngineHandle* Handle, char* Buffer, int32_t Size)
{
    if (!Handle)
        return 0;
    const std::string& message = Handle->LastError;
    if (Buffer && Size > 0)
    {
        const size_t count = std::min(message.size(), static_cast<size_t>(Size) - 1);
        std::memcpy(Buffer, message.data(), count);
        Buffer[count] = '\0';
    }
    return static_cast<int32_t>(message.size());
}

ORUPDF_API void ORUPDF_CALL ORUPDF_SetDebugOutput(TOruDebugOutput Output, void* UserData)
{
    OruSetDebugOutput(Output, UserData);
}

}
