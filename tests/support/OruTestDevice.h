// A content device on its own: output goes into a string, pictures start no pages.
#pragma once

#include <string>

#include "content/OruPdfDC.h"
#include "platform/OruPlatform.h"

class TOruTestDevice : public TOruGenericPSDevice
{
public:
    TOruTestDevice() : TOruGenericPSDevice(OruLinuxPlatform()) {}

    bool CheckOutput() override
    {
        if (!FOutputOpen)
            StartOutput(FContent);
        return true;
    }

    bool BeginPicture(int32_t width, int32_t height, int32_t xRes, int32_t yRes) override
    {
        ++FPictures;
        FPictureWidth = width;
        FPictureHeight = height;
        FPictureXRes = xRes;
        FPictureYRes = yRes;
        return false;
    }

    void EndPicture(bool) override { ++FPicturesEnded; }

    // Plays a metafile as action 4544 does with a fresh device and returns the content written.
    std::string Play(const std::string& emf, int32_t left = 0, int32_t top = 0, int32_t width = 0, int32_t height = 0)
    {
        Reset();
        PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), left, top, width, height, false, 0, 0);
        return Content();
    }

    // Ends output (writing the closing "Q"s) and gives everything written so far.
    std::string Content()
    {
        if (FOutputOpen)
            EndOutput();
        return FContent;
    }

    std::string FContent;
    int FPictures = 0, FPicturesEnded = 0;
    int32_t FPictureWidth = 0, FPictureHeight = 0, FPictureXRes = 0, FPictureYRes = 0;
};
