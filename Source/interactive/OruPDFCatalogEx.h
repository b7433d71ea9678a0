// Catalog of the form extension: the entries of form fields and document actions.
#pragma once

#include "pdf/OruPdfDocument.h"

class TOruPDFCatalogEx : public TOruPDFCatalog
{
public:
    using TOruPDFCatalog::TOruPDFCatalog;
    // TODO: /AcroForm and /Names entries arrive with form fields and scripts.
    void WriteExtraEntries() override {}

protected:
    const char* ClassName() const override { return "TOruPDFCatalogEx"; }
};
