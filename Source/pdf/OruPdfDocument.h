// Document structure: catalog, page tree, pages and the shared resource dictionary.
#pragma once

#include <cstdint>
#include <bitset>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pdf/OruPdfObjects.h"
#include "pdf/OruPdfStream.h"

class TOruPDFPages;
class TOruPDFOutline;

class TOruPDFPage : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    ~TOruPDFPage() override;

    void WriteObject() override;
    void AddContent(std::unique_ptr<TOruPDFStream> stream);
    // Writes the content streams and then the XObjects not yet written, once per page.
    void WriteContents();

    std::vector<std::unique_ptr<TOruPDFStream>> FContents;
    TOruPDFPages* FParent = nullptr;
    int32_t FRotation = 0;
    std::unique_ptr<TOruPDFStream> FThumb;
    int32_t FHeight = 0;                        // points, set at end page
    // Pages this kid stands for: a page tree node of a continued file counts all of its.
    int32_t FLeafCount = 1;
    bool FContentsWritten = false;
    std::unique_ptr<TOruPDFArray> FAnnots;      // owns the array, not its items
    std::string FExtraEntries;

protected:
    const char* ClassName() const override { return "TOruPDFPage"; }
};

class TOruPDFPages : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    ~TOruPDFPages() override;

    void WriteObject() override;
    // Reads the page tree of a merge file.
    void SetAsString(const std::string& text, std::string_view stream) override;
    int32_t AddPage(std::unique_ptr<TOruPDFPage> page);

    std::vector<std::unique_ptr<TOruPDFPage>> FKids;

protected:
    const char* ClassName() const override { return "TOruPDFPages"; }
};

class TOruPDFCatalog : public TOruCustomPDFType
{
public:
    explicit TOruPDFCatalog(TOruPDFDevice* device);
    ~TOruPDFCatalog() override;

    void WriteObject() override;
    virtual void WriteExtraEntries();
    // The document's single /OpenAction entry; the form extension chains its scripts to it.
    virtual void WriteOpenAction();
    // The open-page zoom of the settings as an action dictionary without its closing ">>",
    // or empty.
    std::string ZoomAction();
    int32_t AddPage(std::unique_ptr<TOruPDFPage> page) { return FPages->AddPage(std::move(page)); }

    std::unique_ptr<TOruPDFPages> FPages;
    std::unique_ptr<TOruPDFOutline> FOutline;
    // Entries of a continued file's catalog that this document keeps ("/Key", value text):
    // its outline (unless the document makes its own), names, labels, metadata.
    std::vector<std::pair<std::string, std::string>> FContinuedEntries;

protected:
    const char* ClassName() const override { return "TOruPDFCatalog"; }
};

// One per document, shared by all pages.
class TOruPDFResource : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    ~TOruPDFResource() override;

    void WriteObject() override;

    // Fonts and encodings are classes of the font layer; they are owned here through
    // their base and reached through its virtual operations.
    std::vector<std::unique_ptr<TOruCustomPDFType>> FFonts;
    std::vector<std::pair<std::string, std::unique_ptr<TOruPDFStream>>> FXObjects;   // keyed by reuse key
    std::vector<std::unique_ptr<TOruCustomPDFType>> FEncodings;
    std::vector<std::unique_ptr<TOruPDFStream>> FPatterns;     // "/P" and the 1-based position
    std::vector<std::unique_ptr<TOruCustomPDFType>> FShadings; // "/Sh" and the 1-based position; written when made
    uint8_t FBlendModes = 0;            // bit n: the graphics state of blend mode n is used
    std::bitset<256> FOpacities;        // bit n: the graphics state /Ca n of fill opacity n / 255 is used
    TOruCustomPDFType* FCurrentFont = nullptr;

protected:
    const char* ClassName() const override { return "TOruPDFResource"; }
};
