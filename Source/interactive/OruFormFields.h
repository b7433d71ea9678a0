// Form fields: text fields and check boxes with their widgets and appearances, and the
// form dictionary that lists them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdf/OruPdfFragment.h"
#include "pdf/OruPdfObjects.h"

class TOruPDFDevice;
class TOruPDFLink;

// The interactive form dictionary: every field's widget, the default resources (/Helv and
// friends) and the request that viewers build appearances themselves as well.
class TQuovAcroForm : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;

    std::string GetAsString() override { return ""; }
    void WriteObject() override;

    std::vector<TOruCustomPDFType*> FFields;    // the widgets; owned by the document's late objects
    // Fonts of the shared resources that field texts need beyond /Helv (other character
    // sets), listed in /DR so that viewers rebuilding an appearance find them: "Fn", font.
    std::vector<std::pair<std::string, TOruCustomPDFType*>> FFonts;

protected:
    const char* ClassName() const override { return "TQuovAcroForm"; }
};

// What a field is made of before it is written: its kind, the entries of its dictionary and
// what its appearance shows.
struct TQuovFieldDefinition
{
    bool CheckBox = false;
    bool Checked = false;
    bool MultiLine = false;
    int32_t Alignment = 0;                      // /Q: 0 left, 1 centred, 2 right
    std::u16string Value;                       // the text a text field shows
    bool HasValue = false;                      // a text field with /V gets an appearance
    TOruPdfFragment Entries;
};

// The field of action 4550: a check box (kind bit 0x01) or a text field with the text flags
// 0x01 multi-line, 0x02 right aligned, 0x04 centred. Value and tool-tip are 8-bit texts in the
// code page of the document's bookmark character set; they are kept as UTF-16. The generated
// name "Field" n counts the document's fields.
TQuovFieldDefinition BuildFieldDefinition(TOruPDFDevice& device, int32_t kindFlags, int32_t textFlags, int32_t checked,
                              const std::string& value, const std::string* tooltip);

// A field text of a metafile command: three digits of kind (odd: check box) and the entries of
// the field dictionary. False when the entries are not well-formed PDF. With generateName the
// field is called "Field" n whatever its text says.
bool ParseFieldText(TOruPDFDevice& device, const std::string& text, bool generateName, TQuovFieldDefinition& definition);

// A text string of a document object: plain when it is ASCII, else UTF-16BE behind a
// byte-order mark.
std::string PdfTextString(const std::u16string& text);
