// Stream objects: page and form content, images, font files; filters applied when written.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/OruPdfObjects.h"

// zlib effort of FlateEncode.
enum class TOruFlateLevel { Store, Fastest, Default, Best };

class TOruPDFStream : public TOruCustomPDFType
{
public:
    TOruPDFStream(TOruPDFDevice* device, char kind) : TOruCustomPDFType(device), FKind(kind) {}

    // Starts (or restarts) the data; for content streams also resets the content state.
    virtual void BeginData();
    // Writes the complete stream object and frees the data.
    virtual void WriteStream();

    void AppendText(std::string_view text) { FData.append(text.data(), text.size()); }
    void AddDctFilter(bool encode);
    void AddCcittFilter(bool encode);
    void FlateEncode(TOruFlateLevel level);
    void RunLengthEncode();
    void Ascii85Encode();
    void AsciiHexEncode();
    // Decodes imported data (ASCII85, Flate) in place; "Problem in input PDF file" on failure.
    void DecodeData();

    bool FHasImageFilter = false;
    char FKind;
    std::string FFilters;                       // "/Name" each, the last applied first
    std::string FRawFilter;                     // pass-through data: the /Filter value as read
    int32_t FLength1 = 0;
    std::string FLinkedXObject;
    bool FIsRaw = false;
    std::string FData;
    bool FForceCompress = false;
    bool FCompressed = false;
    std::string FExtraEntries;                  // written right after "<<"

protected:
    const char* ClassName() const override { return "TOruPDFStream"; }
};
