// Interactive layer: the device the library creates, with form fields and scripts.
#pragma once

#include "interactive/OruPDFCatalogEx.h"
#include "pdf/OruPdfDev.h"

// The document device of the library. It always writes "%PDF-1.4" and a catalog
// that carries the form and action entries.
class TOruPDFDeviceEX final : public TOruPDFDevice
{
public:
    explicit TOruPDFDeviceEX(TOruPlatform& platform);
    ~TOruPDFDeviceEX() override;
};
