// The document outline (bookmarks): the tree of items, their insertion modes and writing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/OruPdfObjects.h"

class TOruPDFOutline;
class TOruPDFPage;

// One bookmark. Positions are points from the top-left corner of its page.
class TOruPDFOutlineNode : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;

    void WriteObject() override;
    std::string GetAsString() override;

    TOruPDFOutlineNode* FParent = nullptr;      // nil at top level
    std::u16string FTitle;
    TOruPDFPage* FPage = nullptr;               // page open when the item was added
    int32_t FPageIndex = -1;                    // without a page: the index the next page gets
    int32_t FCharset = 0;
    int32_t FIndex = 0;                         // 1-based position in the item list; 0 for placeholders
    int32_t FDestKind = 0;
    int32_t FX = 0, FY = 0, FWidth = 0, FHeight = 0, FZoom = 0;
    std::string FTarget;                        // name of a destination; empty: a place on FPage
    bool FTargetOrPlace = false;                // a target name not found falls back to the place, quietly
    TOruPDFOutline* FOutline = nullptr;
    TOruPDFOutlineNode* FNext = nullptr;
    TOruPDFOutlineNode* FPrev = nullptr;
    TOruPDFOutlineNode* FFirstChild = nullptr;
    TOruPDFOutlineNode* FLastChild = nullptr;
    int32_t FChildCount = 0;
    int32_t FDepth = 1;                         // 1 at top level

protected:
    const char* ClassName() const override { return "TOruPDFOutlineNode"; }
};

// The outline root, owned by the catalog. It owns every item linked into the tree; the
// item list (indices 1..n) holds the items added by AddOutlineItem.
class TOruPDFOutline : public TOruCustomPDFType
{
public:
    using TOruCustomPDFType::TOruCustomPDFType;
    ~TOruPDFOutline() override;

    bool HasItems() const { return FFirst != nullptr; }
    std::string GetAsString() override;
    // Every item in preorder, then the root; without recursion, so any depth is safe.
    void WriteObject() override;

    // Inserts node as mode and n say and gives its index; 0 when the mode links nothing.
    int32_t AddItem(std::unique_ptr<TOruPDFOutlineNode> node, int32_t mode, int32_t n);
    size_t ItemCount() const { return FItems.size(); }
    TOruPDFOutlineNode* Current() const { return FCurrent; }

    // Deepest level a placeholder chain (mode 3) may reach; hosts and metafiles choose N.
    static constexpr int32_t kMaxDepth = 64;

private:
    TOruPDFOutlineNode& Adopt(std::unique_ptr<TOruPDFOutlineNode> node);
    void AddSibling(TOruPDFOutlineNode* after, TOruPDFOutlineNode& node);
    void AddChild(TOruPDFOutlineNode* parent, TOruPDFOutlineNode& node);
    TOruPDFOutlineNode* Item(int32_t index) const { return FItems.at(static_cast<size_t>(index) - 1); }
    TOruPDFOutlineNode* LevelsUp(int32_t levels) const;
    void AddBelow(TOruPDFOutlineNode& node, int32_t levels);
    int32_t CountTopLevel() const;

    std::vector<std::unique_ptr<TOruPDFOutlineNode>> FNodes;   // every linked item and placeholder
    std::vector<TOruPDFOutlineNode*> FItems;
    TOruPDFOutlineNode* FCurrent = nullptr;
    TOruPDFOutlineNode* FFirst = nullptr;
    TOruPDFOutlineNode* FLast = nullptr;

protected:
    const char* ClassName() const override { return "TOruPDFOutline"; }
};

class TOruPDFDevice;

// A new item for the current page (or for the page that comes next, between pages),
// carrying the document's bookmark character set. 8-bit titles go through DocumentText.
std::unique_ptr<TOruPDFOutlineNode> NewOutlineNode(TOruPDFDevice& device, const std::u16string& title,
                                                   const std::string& target);

// Adds node to the document outline as mode and n say and gives its index. Without an
// open document: "Device is not open!".
int32_t AddOutlineItem(TOruPDFDevice& device, std::unique_ptr<TOruPDFOutlineNode> node, int32_t mode, int32_t n);
