// Content device: turns device drawing operations into PDF content operators.
#pragma once

#include <string>

#include "emf/OruGenDC.h"

class TOruGenericPSDevice : public TOruGenericDevice
{
public:
    ~TOruGenericPSDevice() override;

    void Reset() override;

    // Begins writing page or form content into the data of a content stream.
    virtual void StartOutput(std::string& stream);
    virtual void EndOutput();
    virtual bool CheckOutput();

    float FTextHorzScale = 0;           // integer property 22 / 100; 0 = none

protected:
    explicit TOruGenericPSDevice(TOruPlatform& platform);

    std::string* FOutputStream = nullptr;
    bool FOutputOpen = false;
};
