// Catalog of the form extension: the form dictionary and the open action with its scripts.
#pragma once

#include <memory>
#include <vector>

#include "interactive/OruFormFields.h"
#include "interactive/OruScripts.h"
#include "pdf/OruPdfDocument.h"

class TOruPDFCatalogEx : public TOruPDFCatalog
{
public:
    using TOruPDFCatalog::TOruPDFCatalog;
    ~TOruPDFCatalogEx() override;

    void WriteExtraEntries() override;
    // One /OpenAction: the page zoom of the settings with the scripts chained behind it, or
    // the first script of the chain alone.
    void WriteOpenAction() override;

    std::unique_ptr<TQuovAcroForm> FAcroForm;   // made with the first field
    std::vector<TOruPDFAction*> FOpenActions;   // the chain in order; the actions are the device's

protected:
    const char* ClassName() const override { return "TOruPDFCatalogEx"; }
};
