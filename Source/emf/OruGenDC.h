// Metafile player and device-context emulation: the base of the device chain.
#pragma once

#include <cstdint>
#include <string>

#include "Quov200A.h"

struct TOruPlatform;

// Plays metafile records against an emulated device context.
class TOruGenericDevice
{
public:
    virtual ~TOruGenericDevice();
    TOruGenericDevice(const TOruGenericDevice&) = delete;
    TOruGenericDevice& operator=(const TOruGenericDevice&) = delete;

    virtual void Reset();
    // Hooks the document device overrides: a picture starts (and later ends) its own page.
    virtual bool BeginPicture(int32_t width, int32_t height, int32_t xRes, int32_t yRes);
    virtual void EndPicture(bool pageStarted);

    // Plays the metafile behind a handle issued by the platform layer (action 4544).
    void PlayEnhMetafile(uint32_t handle, int32_t left, int32_t top, int32_t width, int32_t height,
                         int32_t xRes, int32_t yRes);

    // Sends a numbered message to the host callback (kind 1).
    void HostMessage(int32_t number, const std::string& detail);

    TOruCallback FCallback = nullptr;
    void* FCallbackData = nullptr;
    int32_t FXRes = 72;                 // dots per inch of incoming drawing coordinates
    int32_t FYRes = 72;
    uint16_t FDrawOptions = 0;          // integer property 26
    bool FMetafileError = false;        // a record overran its metafile since begin document

protected:
    explicit TOruGenericDevice(TOruPlatform& platform);

    TOruPlatform& FPlatform;            // owned by the engine handle; outlives the device
};
