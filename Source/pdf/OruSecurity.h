// Standard security handler: the encryption dictionary and the per-object encryption.
#pragma once

#include <string>

#include "pdf/OruPdfObjects.h"
#include "pdf/OruStandardSecurity.h"

// The encryption dictionary; writing it computes the document key into the device. It is
// never encrypted itself (FNoEncrypt).
class TQuovEncryptInfo : public TOruCustomPDFType
{
public:
    // randomSeed stands in for the owner password when both passwords are empty.
    TQuovEncryptInfo(TOruPDFDevice* device, const TOruPaddedPassword& randomSeed);
    ~TQuovEncryptInfo() override;

    // The dictionary body: /Filter, /R, /V (/Length), /O, /U and /P. Sets the device's
    // document key as a side effect.
    std::string GetAsString() override;

protected:
    const char* ClassName() const override { return "TQuovEncryptInfo"; }

private:
    TOruPaddedPassword FRandomSeed;
    std::string FBody;
};
