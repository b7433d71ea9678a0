// Metafile player and device-context emulation: the base of the device chain.
#include "emf/OruGenDC.h"

#include "common/OruNumbers.h"

TOruGenericDevice::TOruGenericDevice(TOruPlatform& platform) : FPlatform(platform) {}

TOruGenericDevice::~TOruGenericDevice() = default;

void TOruGenericDevice::Reset() {}

bool TOruGenericDevice::BeginPicture(int32_t, int32_t, int32_t, int32_t)
{
    return false;
}

void TOruGenericDevice::EndPicture(bool) {}

void TOruGenericDevice::PlayEnhMetafile(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

void TOruGenericDevice::HostMessage(int32_t number, const std::string& detail)
{
    if (!FCallback)
        return;
    std::string text;
    switch (number)
    {
    case 1: text = "Bookmark \"" + detail + "\" not found"; break;
    case 2: text = "Invalid bitmap"; break;
    case 3: text = "Cannot open file " + detail; break;
    case 4: text = "Metafile error " + detail; break;
    case 6: text = "Problem in importfile " + detail; break;
    case 7: text = "Page has not been started"; break;
    case 8: text = "Page already started"; break;
    case 10: text = "Embed Font: " + detail; break;
    case 11: text = detail; break;
    default: text = "internal error " + detail; break;
    }
    FCallback(FCallbackData, 1, number, const_cast<char*>(text.c_str()));
}
