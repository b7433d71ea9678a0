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
