// Library interface: the engine handle, the exports, the action dispatcher and the properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Quov200A.h"
#include "interactive/OruPDFDevEX.h"
#include "platform/OruHandles.h"
#include "platform/OruPlatform.h"

// The record behind a host's engine handle. Every field starts at zero. It lives in the
// handle table; the host holds its number there.
struct TOruEngineHandle : TOruHandleObject
{
    explicit TOruEngineHandle(TOruPlatform& platform) : Platform(platform) {}

    TOruPlatform& Platform;                     // the process-wide platform set
    std::unique_ptr<TOruPDFDeviceEX> Device;
    TOruCallback Callback = nullptr;            // copied into the device at every action
    int32_t PageFlags = 0;                      // orientation flags of the page record
    int32_t PageWidth = 0;                      // host units
    int32_t PageHeight = 0;
    int32_t XRes = 0;                           // dots per inch of the host units
    int32_t YRes = 0;
    float XScale = 0;                           // points per host unit
    float YScale = 0;
    int32_t TextColorOverride = 0;              // 0x1FFFFFFF: no override
    int32_t XOrigin = 0;
    float FontScale = 0;                        // YRes / 72, or 0 at 72 dpi
    void* UserData = nullptr;
    int32_t HostUnit = 0;                       // integer property 10
    std::string LastError;                      // message of the last failed action
};

// The live engine a host's handle names, or null for a handle that was finalised, never
// issued, or names another kind of object.
TOruEngineHandle* OruFindEngine(const TOruEngineHandle* host);

// Runs one action for a handle whose callback has been handed to the device; raises
// TOruError on failure. The export frame adds the code to the message.
int32_t OruRunAction(TOruEngineHandle& handle, int32_t code, int32_t data, void* params);

// The property setters; false for an unknown id.
bool OruSetStringProperty(TOruEngineHandle& handle, int32_t id, const std::string& value);
bool OruSetIntegerProperty(TOruEngineHandle& handle, int32_t id, int32_t value);
