// Document-level JavaScript actions.
#pragma once

#include <string>

#include "pdf/OruPdfObjects.h"

// A JavaScript action under an upper-cased name. Actions of the open action are chained
// through /Next, each at most once, so the chain can neither repeat nor loop.
class TOruPDFAction : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;

    std::string GetAsString() override { return ""; }
    void WriteObject() override;

    std::string FScript;                        // 8-bit JavaScript source
    std::string FName;                          // upper-cased
    TOruPDFAction* FNext = nullptr;             // the action that runs after this one

protected:
    const char* ClassName() const override { return "TOruPDFAction"; }
};
