// Root of the document outline (bookmarks); owned by the catalog.
#pragma once

#include <cstdint>

#include "pdf/OruPdfObjects.h"

// The catalog writes the outline, and refers to it, only when it holds items.
// TODO: items, titles and destinations arrive with the bookmark support; until then
// the root stays empty and is never written.
class TOruPDFOutline : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;

    int32_t FCount = 0;                         // number of items below the root

protected:
    const char* ClassName() const override { return "TOruPDFOutline"; }
};
