// A document device on a fixed platform, writing to memory, for the suites that drive it directly.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/OruError.h"
#include "interactive/OruPDFDevEX.h"
#include "support/OruFakePlatform.h"
#include "support/OruTestFiles.h"

struct TPdfTestDevice
{
    TFakePlatform Fake;
    std::unique_ptr<TOruPDFDevice> Device;
    std::vector<std::pair<int, std::string>> Messages;

    explicit TPdfTestDevice(bool extended = true)
    {
        if (extended)
            Device = std::make_unique<TOruPDFDeviceEX>(Fake.Platform());
        else
            Device = std::make_unique<TOruPDFDevice>(Fake.Platform());
        Device->FCallback = &TPdfTestDevice::OnMessage;
        Device->FCallbackData = this;
    }

    static void OnMessage(void* self, int32_t kind, int32_t value, void* data)
    {
        if (kind == 1)
            static_cast<TPdfTestDevice*>(self)->Messages.emplace_back(value, static_cast<const char*>(data));
    }

    // The bytes written so far to a memory output.
    std::string Bytes() const
    {
        const auto* memory = dynamic_cast<const TOruMemoryOutput*>(Device->FOutput.get());
        return memory ? memory->Bytes() : std::string();
    }

    // Writes the memory output to a scratch file and gives its path.
    std::string SaveTemp(const std::string& name) const
    {
        const std::string path = TestTempPath(name);
        WriteFileBytes(path, Bytes());
        return path;
    }
};

// Begins an A4 document (842 points high) at 72 dpi without information dictionary on the
// library's device; with a user password it is encrypted (RC4, 40-bit keys unless set).
inline TOruPDFDeviceEX& StartA4(TPdfTestDevice& t, const char* userPassword = nullptr)
{
    auto& device = static_cast<TOruPDFDeviceEX&>(*t.Device);
    device.FInfoBlock.DontSaveInfo = true;
    if (userPassword)
    {
        device.FSettings.SecurityFlags |= 0x01;
        device.FSettings.UserPassword = userPassword;
    }
    device.BeginDoc(595, 842, 72, 0);
    return device;
}

// The message of the TOruError an action throws, or "no error".
inline std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const TOruError& e)
    {
        return e.what();
    }
    return "no error";
}

// Saves the device's output to a scratch file, expects qpdf --check to pass and gives the path.
inline std::string CheckedFile(const TPdfTestDevice& t, const std::string& name)
{
    return CheckedFile(t.Bytes(), name);
}
