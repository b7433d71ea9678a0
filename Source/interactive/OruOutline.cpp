// The document outline (bookmarks): the tree of items, their insertion modes and writing.
#include "interactive/OruOutline.h"

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruPdfText.h"
#include "interactive/OruDestinations.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"

namespace
{
// A title as PDF text: UTF-16 big-endian behind the byte-order mark, tabs as blanks.
std::string TitleBytes(const std::u16string& title)
{
    std::string bytes = "\xFE\xFF";
    bytes.reserve(2 + title.size() * 2);
    for (char16_t c : title)
    {
        if (c == u'\t')
            c = u' ';
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}
}

void TOruPDFOutlineNode::WriteObject()
{
    TOruPDFDevice& device = *Device;
    MarkWritten();
    device.WriteLine(GetObjectHeader());
    device.WriteLine("/Title(" + EscapePDFStringValue(EncryptText(TitleBytes(FTitle))) + ")");
    device.WriteLine(GetAsString());
    device.WriteLine(">> \rendobj");
}

std::string TOruPDFOutlineNode::GetAsString()
{
    TOruPDFDevice& device = *Device;
    TOruPDFPage* page = FPage ? FPage : PageOfIndex(device, FPageIndex);
    const bool named = !FTarget.empty() &&
                       !(FTargetOrPlace && !(device.FDestinations && device.FDestinations->Find(FTarget)));
    std::string text =
        WriteDest(device, page, FDestKind, FX, FY, FWidth, FHeight, FZoom, named ? FTarget : std::string()) + "\n";
    text += "/Parent " + (FParent ? FParent->GetReference() : FOutline->GetReference());
    if (FNext)
        text += " /Next " + FNext->GetReference();
    if (FFirstChild)
        text += " /First " + FFirstChild->GetReference();
    if (FPrev)
        text += " /Prev " + FPrev->GetReference();
    if (FLastChild)
        text += " /Last " + FLastChild->GetReference();
    // Items are written closed: opening one shows its children, so the count is their
    // number, negated.
    if (FChildCount > 0)
        text += " /Count " + IntToStr(-static_cast<int64_t>(FChildCount));
    return text;
}

TOruPDFOutline::~TOruPDFOutline() = default;

int32_t TOruPDFOutline::CountTopLevel() const
{
    int32_t count = 0;
    for (const TOruPDFOutlineNode* node = FFirst; node; node = node->FNext)
        ++count;
    return count;
}

std::string TOruPDFOutline::GetAsString()
{
    if (!FFirst)
        return "";
    // Only the top-level items are visible while every item is closed.
    return "/Count " + IntToStr(CountTopLevel()) + "\n/First " + FFirst->GetReference() + "\n/Last " +
           FLast->GetReference();
}

void TOruPDFOutline::WriteObject()
{
    // Preorder: an item, its first child's subtree, then its next sibling, climbing back
    // through the parents when a level ends.
    TOruPDFOutlineNode* node = FFirst;
    while (node)
    {
        node->WriteObject();
        if (node->FFirstChild)
        {
            node = node->FFirstChild;
            continue;
        }
        while (node && !node->FNext)
            node = node->FParent;
        if (node)
            node = node->FNext;
    }
    TOruCustomPDFType::WriteObject();
}

TOruPDFOutlineNode& TOruPDFOutline::Adopt(std::unique_ptr<TOruPDFOutlineNode> node)
{
    node->FOutline = this;
    FNodes.push_back(std::move(node));
    return *FNodes.back();
}

void TOruPDFOutline::AddSibling(TOruPDFOutlineNode* after, TOruPDFOutlineNode& node)
{
    node.FOutline = this;
    node.FParent = after ? after->FParent : nullptr;
    node.FDepth = node.FParent ? node.FParent->FDepth + 1 : 1;
    TOruPDFOutlineNode*& first = node.FParent ? node.FParent->FFirstChild : FFirst;
    TOruPDFOutlineNode*& last = node.FParent ? node.FParent->FLastChild : FLast;
    if (!first)
        first = &node;
    else
    {
        last->FNext = &node;
        node.FPrev = last;
    }
    last = &node;
    if (node.FParent)
        ++node.FParent->FChildCount;
    FCurrent = &node;
}

void TOruPDFOutline::AddChild(TOruPDFOutlineNode* parent, TOruPDFOutlineNode& node)
{
    if (!parent)
    {
        AddSibling(nullptr, node);
        return;
    }
    if (parent->FFirstChild)
    {
        AddSibling(parent->FFirstChild, node);
        return;
    }
    node.FOutline = this;
    node.FParent = parent;
    node.FDepth = parent->FDepth + 1;
    parent->FFirstChild = parent->FLastChild = &node;
    parent->FChildCount = 1;
    FCurrent = &node;
}

TOruPDFOutlineNode* TOruPDFOutline::LevelsUp(int32_t levels) const
{
    TOruPDFOutlineNode* node = FCurrent;
    for (; levels > 0 && node && node->FParent; --levels)
        node = node->FParent;
    return node;
}

void TOruPDFOutline::AddBelow(TOruPDFOutlineNode& node, int32_t levels)
{
    // Empty placeholders lead down to the item; the chain stops at the depth limit.
    TOruPDFOutlineNode* parent = FCurrent;
    const int32_t depth = parent ? parent->FDepth : 0;
    const int32_t room = kMaxDepth - 1 - depth;
    for (int32_t i = 1; i < levels && i <= room; ++i)
    {
        TOruPDFOutlineNode& placeholder = Adopt(std::make_unique<TOruPDFOutlineNode>(Device));
        placeholder.FPage = node.FPage;
        placeholder.FPageIndex = node.FPageIndex;
        AddChild(parent, placeholder);
        parent = &placeholder;
    }
    AddChild(parent, node);
}

int32_t TOruPDFOutline::AddItem(std::unique_ptr<TOruPDFOutlineNode> owned, int32_t mode, int32_t n)
{
    if (mode == 2)
    {
        if (FCurrent && FCurrent->FParent)
            FCurrent = FCurrent->FParent;
        // Only "up one level" was asked for: the item is not linked and is dropped.
        if (n != 0)
            return 0;
    }
    TOruPDFOutlineNode& node = Adopt(std::move(owned));
    FItems.push_back(&node);
    node.FIndex = static_cast<int32_t>(FItems.size());
    // Modes 5 and 6 name an earlier item: 1 to count - 1. The new item itself, or any
    // number beyond, stands for the current item (linking an item to itself loops).
    switch (mode)
    {
    case 2: AddSibling(FCurrent, node); break;
    case 3:
        if (n <= 0)
        {
            // Counting up one level at a time never negates n, so INT32_MIN is safe.
            TOruPDFOutlineNode* at = FCurrent;
            for (int32_t up = n; up < 0 && at && at->FParent; ++up)
                at = at->FParent;
            AddSibling(at, node);
        }
        else
            AddBelow(node, n);
        break;
    case 4: AddChild(FCurrent, node); break;
    case 5:
        if (n == 0)
            AddSibling(nullptr, node);
        else if (n > 0 && n < node.FIndex)
            AddSibling(Item(n), node);
        else if (n < 0)
            AddSibling(LevelsUp(n == INT32_MIN ? INT32_MAX : -n), node);
        else
            AddSibling(FCurrent, node);
        break;
    case 6:
        if (n == 0)
            AddSibling(nullptr, node);
        else if (n > 0 && n < node.FIndex)
            AddChild(Item(n), node);
        else if (n < 0)
            AddChild(LevelsUp(n == INT32_MIN ? INT32_MAX : -n), node);
        else
            AddChild(FCurrent, node);
        break;
    default: AddSibling(FCurrent, node); break;
    }
    FCurrent = &node;
    return node.FIndex;
}

std::unique_ptr<TOruPDFOutlineNode> NewOutlineNode(TOruPDFDevice& device, const std::u16string& title,
                                                   const std::string& target)
{
    auto node = std::make_unique<TOruPDFOutlineNode>(&device);
    node->FTitle = title;
    node->FTarget = target;
    node->FCharset = device.FBookmarkCharset;
    if (device.FPageOpen && device.FCurrentPage)
        node->FPage = device.FCurrentPage.get();
    else if (device.FCatalog)
        node->FPageIndex = static_cast<int32_t>(device.FCatalog->FPages->FKids.size());
    return node;
}

int32_t AddOutlineItem(TOruPDFDevice& device, std::unique_ptr<TOruPDFOutlineNode> node, int32_t mode, int32_t n)
{
    if (!device.FDocOpen || !device.FCatalog)
        throw TOruError("Device is not open!");
    return device.FCatalog->FOutline->AddItem(std::move(node), mode, n);
}
