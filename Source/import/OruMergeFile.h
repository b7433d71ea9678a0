// The merge file of a document: continued, imported as forms, or handed to the host.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "import/OruObjectCopier.h"
#include "import/OruPdfSource.h"

class TOruPDFDevice;
class TOruPDFPage;

// Lives while begin document reads the merge file.
//
// Merge modes 1, 4 and 5 continue the file: its bytes start the output and the new
// document is an update section appended to them. A file whose classic cross-reference
// tables point at their objects is kept byte for byte; any other file (cross-reference
// or object streams, damaged, encrypted, or an encrypted output) is first rewritten by
// libqpdf into such a file, encrypted with the output's key when the output is.
// Modes 2 and 3 make every page a form XObject "inpageN" whose resources are copied into
// the new document; read-only mode hands each page's decoded content to the host.
class TOruMergeFile
{
public:
    explicit TOruMergeFile(TOruPDFDevice& device);
    ~TOruMergeFile();

    void Open();
    void ImportPages();

private:
    bool Continues() const;
    void OpenContinued();
    std::string RewrittenAsClassic(const TOruPdfSource& source);
    void PreparePageTree(int32_t treeNumber);
    void CommitContinued(int64_t lastSection, int32_t size);
    std::unique_ptr<TOruPDFPage> PagePlaceholder(int32_t number, int32_t height, int32_t leaves);
    void ImportPage(int32_t index);
    void ImportPageAsForm(int32_t index, const std::string& name);
    void HandPageToHost(int32_t index);

    TOruPDFDevice& FDevice;
    std::unique_ptr<TOruPdfSource> FSource;
    std::unique_ptr<TOruObjectCopier> FCopier;
    // Continued file: objects rewritten with their own numbers, prepared before anything
    // is written, and the page tree kids that stand for its pages.
    std::vector<std::pair<int32_t, std::string>> FReplaced;
    std::vector<std::pair<int32_t, int32_t>> FKidPages;     // object number, height in points
    std::vector<std::pair<std::string, std::string>> FCatalogEntries;
    int32_t FRootPagesNumber = 0;
};
