// Interactive layer: the device the library creates, with form fields and scripts.
#include "interactive/OruPDFDevEX.h"

namespace
{
std::unique_ptr<TOruPDFCatalog> CreateCatalogEx(TOruPDFDevice& device)
{
    return std::make_unique<TOruPDFCatalogEx>(&device);
}
}

TOruPDFDeviceEX::TOruPDFDeviceEX(TOruPlatform& platform) : TOruPDFDevice(platform)
{
    FCatalogClass = &CreateCatalogEx;
    FForcePdf14 = true;
}

TOruPDFDeviceEX::~TOruPDFDeviceEX() = default;
