// Named destinations of a document and the destination writer shared by links and the outline.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class TOruPDFDevice;
class TOruPDFPage;

// A place on a page, remembered under a name until the end of the document.
struct TQuovDestName
{
    TOruPDFPage* FPage = nullptr;       // page current when the name was added; owned by the page tree
    int32_t FPageIndex = 0;             // without a page: the index the next page will get
    int32_t FX = 0;                     // points from the left edge
    int32_t FY = 0;                     // points from the top edge
};

// Upper-cased names with their places. A name added twice keeps both entries; a lookup
// finds the first, in constant time, so documents with many links stay fast.
class TQuovDestList
{
public:
    void Add(const std::string& name, const TQuovDestName& dest);
    const TQuovDestName* Find(const std::string& name) const;
    size_t Count() const { return FItems.size(); }

private:
    std::vector<std::pair<std::string, TQuovDestName>> FItems;
    std::unordered_map<std::string, size_t> FFirst;   // upper-cased name -> first entry
};

// Remembers name at (x, y) points of the current page (or of the next page when none is open).
void AddDestName(TOruPDFDevice& device, const std::string& name, int32_t x, int32_t y);

// The page with this index in the page tree, or the open page when it will get that
// index; null for a page that never came.
TOruPDFPage* PageOfIndex(TOruPDFDevice& device, int32_t index);

// An 8-bit text of the host for readers to show (bookmark titles, field values and tool-tips):
// read in the code page of the document's bookmark character set, with U+FFFD for bytes
// that cannot be converted.
std::u16string DocumentText(TOruPDFDevice& device, const std::string& bytes);

// Destination kinds of WriteDest.
enum TQuovDestKind : int32_t { dkXYZ = 0, dkFit, dkFitV, dkFitH, dkFitR, dkFitB, dkFitBV, dkFitBH };

// The text "/Dest [ page-ref /Kind ... ]" for a place on page (positions in points from the
// top-left corner). With a name, page, left and top come from the destination list and the
// kind becomes /XYZ without zoom; a name not found is reported and gives an empty text.
std::string WriteDest(TOruPDFDevice& device, TOruPDFPage* page, int32_t kind, int32_t left, int32_t top,
                      int32_t width, int32_t height, int32_t zoom, const std::string& name);
