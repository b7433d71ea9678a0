// Document information: the host's texts and the information dictionary written from them.
#pragma once

#include <string>

#include "pdf/OruPdfObjects.h"

// The information texts of the device; they keep their values across documents.
class TOruDeviceInfoBlock
{
public:
    void Assign(const TOruDeviceInfoBlock& source) { *this = source; }

    std::string Author;
    std::string Date;                           // /CreationDate, as the host spells it
    std::string ModDate;
    std::string Creator;                        // set when the dictionary is written
    std::string Producer;
    std::string Title;
    std::string Subject;
    std::string Keywords;
    bool DontSaveInfo = false;
    std::string OtherInfoTexts;                 // further entries, one "key=value" per line
};

// The information dictionary, written once right after the file header.
class TOruPDFInfo : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    std::string GetAsString() override;

protected:
    const char* ClassName() const override { return "TOruPDFInfo"; }
};
