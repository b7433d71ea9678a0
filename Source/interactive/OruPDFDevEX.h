// Interactive layer: the device the library creates, with form fields and scripts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interactive/OruPDFCatalogEx.h"
#include "pdf/OruPdfDev.h"

class TOruPDFLink;
struct TQuovFieldDefinition;
class TOruPDFOutlineNode;

// The document device of the library. It always writes "%PDF-1.4" and a catalog
// that carries the form and action entries.
class TOruPDFDeviceEX final : public TOruPDFDevice
{
public:
    explicit TOruPDFDeviceEX(TOruPlatform& platform);
    ~TOruPDFDeviceEX() override;

    // A link over the rectangle (points) of the current page; "No page active!" without one.
    void AddLinkArea(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& target,
                     const std::string* action) override;
    // A named destination at (x, y) points of the current page.
    void AddDestName(const std::string& name, int32_t x, int32_t y);

    // Commands of metafile comments, both layouts (OruCommentCommands.cpp).
    void GdiComment(const TOruByteReader& data) override;
    void ExecuteTextCommand(const TOruRect& rect, int32_t code, const std::string& text, bool& handled) override;
    void ExecuteDataCommand(const TOruRect& rect, int32_t code, const TOruByteReader& data, bool& handled) override;
    void ExecuteWideCommand(const TOruRect& rect, int32_t code, const std::u16string& text, bool& handled);

    void WriteDocumentObjects() override;
    void FreeDocumentObjects() override;

    // A field and its widget over the rectangle (points from the top-left corner) of the
    // current page.
    // Fields need an open document and page: "Device is not open!", "No page active!".
    void CheckFieldPage() const;
    TOruPDFLink& CreateField(TQuovFieldDefinition definition, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // A document-level script under the name; its object number.
    int32_t AddJavaScriptAction(const std::string& name, const std::string& script);
    // With the key "OPENACTION" the scripts called name join the open action.
    void SetOpenAction(const std::string& key, const std::string& name);

    TOruPDFCatalogEx& CatalogEx() { return static_cast<TOruPDFCatalogEx&>(*FCatalog); }

    std::vector<std::unique_ptr<TOruPDFAction>> FActions;

private:
    void OutlineCommand(const TOruRect& rect, int32_t code, const std::string& text, const std::u16string* wide);
    void HiddenText(const TOruRect& rect, const std::string& text);
    void FieldCommand(const TOruRect& rect, int32_t code, const std::string& text);
    void ScriptCommand(int32_t code, const std::string& text);
    void PageEntriesCommand(const std::string& text);
    void PlaceImageWithHeader(const TOruRect& rect, const TOruByteReader& data);
};
