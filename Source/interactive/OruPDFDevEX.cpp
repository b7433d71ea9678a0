// Interactive layer: the device the library creates, with form fields and scripts.
#include "interactive/OruPDFDevEX.h"

#include "common/OruPdfText.h"

namespace
{
// Extends the base device with the output of scripts and form fields. The constructor registers
// this factory, so the document's catalog has room for both, and writing appends them after the
// base objects. The catalog then refers to them from its own entries.
std::unique_ptr<TOruPDFCatalog> CreateCatalogEx(TOruPDFDevice& device)
{
    return std::make_unique<TOruPDFCatalogEx>(&device);
}
}

TOruPDFDeviceEX::TOruPDFDeviceEX(TOruPlatform& platform) : TOruPDFDevice(platform)
{
    // CatalogEx() casts FCatalog without a check, so this must be set before a catalog is made.
    FCatalogClass = &CreateCatalogEx;
    FForcePdf14 = true;
}

TOruPDFDeviceEX::~TOruPDFDeviceEX() = default;

void TOruPDFDeviceEX::WriteDocumentObjects()
{
    TOruPDFDevice::WriteDocumentObjects();
    // Actions that are already written are skipped, so no object appears twice.
    for (const auto& action : FActions)
        if (!action->FWritten)
            action->WriteObject();
    if (CatalogEx().FAcroForm)
        CatalogEx().FAcroForm->WriteObject();
}

void TOruPDFDeviceEX::FreeDocumentObjects()
{
    TOruPDFDevice::FreeDocumentObjects();
    FActions.clear();
}

TOruPDFCatalogEx::~TOruPDFCatalogEx() = default;

void TOruPDFCatalogEx::WriteExtraEntries()
{
    if (FAcroForm)
        Device->WriteLine("/AcroForm " + FAcroForm->GetReference());
}

void TOruPDFCatalogEx::WriteOpenAction()
{
    const std::string zoom = ZoomAction();
    // Only the head of the chain is referenced; the zoom text comes without its closing ">>" so
    // that /Next can still join it.
    const std::string scripts = FOpenActions.empty() ? std::string() : FOpenActions.front()->GetReference();
    if (!zoom.empty())
        Device->WriteLine("/OpenAction " + zoom + (scripts.empty() ? "" : "/Next " + scripts) + ">>");
    else if (!scripts.empty())
        Device->WriteLine("/OpenAction " + scripts);
    FOpenActions.clear();
}
