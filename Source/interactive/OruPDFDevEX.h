// Interactive layer: the device the library creates, with form fields and scripts.
#pragma once

#include <cstdint>
#include <string>

#include "interactive/OruPDFCatalogEx.h"
#include "pdf/OruPdfDev.h"

// The document device of the library. It always writes "%PDF-1.4" and a catalog
// that carries the form and action entries.
class TOruPDFDeviceEX final : public TOruPDFDevice
{
public:
    explicit TOruPDFDeviceEX(TOruPlatform& platform);
    ~TOruPDFDeviceEX() override;

    // A link over the rectangle (points) of the current page; "No page active!" without one.
    void AddLinkArea(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& target,
                     const std::string* action) override;
    // A named destination at (x, y) points of the current page.
    void AddDestName(const std::string& name, int32_t x, int32_t y);
};
