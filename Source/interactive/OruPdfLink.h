// Link annotations: the clickable areas of a page and their actions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pdf/OruPdfObjects.h"

class TOruPDFPage;

// One annotation of a page (links, and the common part of widgets). Written at the end of
// the document, when a link to a named place can be resolved.
class TOruPDFLink : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    ~TOruPDFLink() override;

    std::string GetAsString() override;
    // Writes the annotation, then the object that belongs to it.
    void WriteObject() override;

    std::string FText;                              // dictionary body written so far
    std::string FTargetName;                        // destination resolved when written; empty: none
    bool FReported = false;                         // the missing name was reported
    std::unique_ptr<TOruCustomPDFType> FCompanion;  // written together with the annotation

protected:
    const char* ClassName() const override { return "TOruPDFLink"; }
};

// Adds a link over the rectangle (points from the top-left corner of the page) to page,
// the current page of device. With an action text that action is used; otherwise the
// target decides: a web or mail address, a program or file to launch, a page of another
// PDF file, or the name of a destination.
TOruPDFLink& AddLink(TOruPDFPage& page, int64_t left, int64_t top, int64_t right, int64_t bottom,
                     const std::string& target, const std::string& action);

// Adds the widget annotation of a form field over the rectangle to page, the current page:
// its type, rectangle, page and flags; the caller appends the field's entries.
TOruPDFLink& AddWidget(TOruPDFPage& page, int64_t left, int64_t top, int64_t right, int64_t bottom);
