// Logical GDI objects that metafile records create, and the table that holds them under handles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TOruGDIObjectKind : uint8_t { okNone, okFont, okBrush, okPen, okPalette };

// Font header in the layout of LOGFONT up to the face name (28 bytes).
struct TOruLogFontHeader
{
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Escapement = 0;             // tenths of a degree
    int32_t Orientation = 0;
    int32_t Weight = 0;
    uint8_t Italic = 0;
    uint8_t Underline = 0;
    uint8_t StrikeOut = 0;
    uint8_t CharSet = 0;
    uint8_t OutPrecision = 0;
    uint8_t ClipPrecision = 0;
    uint8_t Quality = 0;
    uint8_t PitchAndFamily = 0;
};
static_assert(sizeof(TOruLogFontHeader) == 28, "LOGFONT header layout");

class TOruByteReader;

// The eight one-byte fields that follow the weight in a LOGFONT of either width (italic to
// pitch and family), as metafile font records store them.
void ReadLogFontFlags(TOruByteReader& r, TOruLogFontHeader& h);

class TOruBasicGDIObject
{
public:
    virtual ~TOruBasicGDIObject() = default;
    // Diagnostic text; nothing depends on it.
    virtual std::string Describe() const;

    TOruGDIObjectKind FKind = okNone;
    int32_t FHandle = 0;
    int32_t FSerial = 0;

protected:
    virtual const char* ClassName() const { return "TOruBasicGDIObject"; }
    std::string DescribeHead() const;
};

class TOruDvFont : public TOruBasicGDIObject
{
public:
    std::string Describe() const override;

    TOruLogFontHeader FLogFont;
    char16_t FFaceNameW[16] = {};
    std::string FFaceName;

protected:
    const char* ClassName() const override { return "TOruDvFont"; }
};

class TOruDvBrush : public TOruBasicGDIObject
{
public:
    std::string Describe() const override;

    uint8_t FStyle = 0;                 // bsSolid, bsNull, bsHatched ...
    uint32_t FColor = 0;
    int32_t FHatch = 0;
    // The bitmap of a pattern brush: its BITMAPINFO and bits, and the meaning of its colour table.
    std::string FBitmapInfo;
    std::string FBits;
    uint32_t FUsage = 0;

protected:
    const char* ClassName() const override { return "TOruDvBrush"; }
};

class TOruDvPen : public TOruBasicGDIObject
{
public:
    std::string Describe() const override;

    int32_t FWidth = 0;
    uint8_t FStyle = 0;                 // low byte of the pen style: psSolid ... psNull ...
    uint32_t FColor = 0;
    int32_t FCap = 0;                   // 0 flat ends, 1 round, 2 square (PDF line caps)
    int32_t FJoin = 1;                  // 0 mitred, 1 round, 2 bevelled (PDF line joins)
    bool FGeometric = false;            // widths in logical units, with caps and joins
    std::vector<uint32_t> FStyleEntries;   // dash and gap lengths of a user style

protected:
    const char* ClassName() const override { return "TOruDvPen"; }
};

class TOruDvPalette : public TOruBasicGDIObject
{
public:
    int32_t FCount = 0;
    std::vector<uint32_t> FEntries;     // red, green, blue, flags bytes

protected:
    const char* ClassName() const override { return "TOruDvPalette"; }
};

// The object table: permanent stock objects first, then what the current metafile created.
class TOruGenericDeviceObjects
{
public:
    TOruGenericDeviceObjects();

    TOruBasicGDIObject& CreateObject(int kind);
    int32_t AddObject(std::unique_ptr<TOruBasicGDIObject> object);
    TOruBasicGDIObject* GetObject(int32_t handle) const;
    int32_t GetStockObject(int32_t number) const;
    // Objects stay in the table until ResetObjects, so a state never refers to a freed one.
    void DeleteObject(int32_t handle);
    void ResetObjects();
    size_t Count() const { return FObjects.size(); }

    int32_t FCreated = 0;
    int32_t FStockCount = 0;
    int32_t FStock[18] = {};

private:
    std::vector<std::unique_ptr<TOruBasicGDIObject>> FObjects;
};
