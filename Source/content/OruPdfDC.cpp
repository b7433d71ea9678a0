// Content device: turns device drawing operations into PDF content operators.
#include "content/OruPdfDC.h"

#include "common/OruError.h"

TOruGenericPSDevice::TOruGenericPSDevice(TOruPlatform& platform) : TOruGenericDevice(platform) {}

TOruGenericPSDevice::~TOruGenericPSDevice() = default;

void TOruGenericPSDevice::Reset()
{
    FTextHorzScale = 0;
    TOruGenericDevice::Reset();
}

void TOruGenericPSDevice::StartOutput(std::string& stream)
{
    if (FOutputOpen)
        throw TOruError("Output is not open - use StartOutput()!");
    FOutputStream = &stream;
    FOutputOpen = true;
    stream += "q ";
}

void TOruGenericPSDevice::EndOutput()
{
    if (!FOutputOpen)
        throw TOruError("Output is not open!");
    *FOutputStream += "Q ";
    FOutputStream = nullptr;
    FOutputOpen = false;
}

bool TOruGenericPSDevice::CheckOutput()
{
    return FOutputOpen;
}
