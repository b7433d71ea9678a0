// Standard security handler: the encryption dictionary and the per-object encryption.
#pragma once

#include <string>

#include "pdf/OruPdfObjects.h"

// The encryption dictionary; writing it computes the document key. It is never
// encrypted itself (FNoEncrypt).
class TQuovEncryptInfo : public TOruCustomPDFType
{
public:
    explicit TQuovEncryptInfo(TOruPDFDevice* device) : TOruCustomPDFType(device) { FNoEncrypt = true; }
    std::string GetAsString() override;

protected:
    const char* ClassName() const override { return "TQuovEncryptInfo"; }
};
