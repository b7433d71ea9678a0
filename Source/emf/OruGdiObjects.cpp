// Logical GDI objects that metafile records create, and the table that holds them under handles.
#include "emf/OruGdiObjects.h"

#include "common/OruByteReader.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"

// Turns the fields of metafile records into drawing objects and keeps them in one vector, where an
// object's index is its handle. The constructor fills the first slots with an empty object and the
// stock objects, CreateObject appends after them, and ResetObjects cuts the vector back to the
// stock part. A handle therefore names the same object until the next reset, and GetObject answers
// null for one outside the table.
void ReadLogFontFlags(TOruByteReader& r, TOruLogFontHeader& h)
{
    h.Italic = r.U8();
    h.Underline = r.U8();
    h.StrikeOut = r.U8();
    h.CharSet = r.U8();
    h.OutPrecision = r.U8();
    h.ClipPrecision = r.U8();
    h.Quality = r.U8();
    h.PitchAndFamily = r.U8();
}

namespace
{
// The low byte is red, so 0x0000FF is clRed and 0xFF0000 is clBlue. A colour without a name
// becomes eight hex digits: 0x404040 gives $00404040.
std::string ColorName(uint32_t color)
{
    switch (color)
    {
    case 0x000000: return "clBlack";
    case 0xFFFFFF: return "clWhite";
    case 0x0000FF: return "clRed";
    case 0x00FF00: return "clLime";
    case 0xFF0000: return "clBlue";
    case 0xC0C0C0: return "clSilver";
    case 0x808080: return "clGray";
    default: break;
    }
    static const char kHex[] = "0123456789ABCDEF";
    std::string s = "$";
    for (int shift = 28; shift >= 0; shift -= 4)
        s += kHex[(color >> shift) & 0xF];
    return s;
}
}

std::string TOruBasicGDIObject::DescribeHead() const
{
    return std::string(ClassName()) + "[" + IntToStr(FSerial) + "]";
}

std::string TOruBasicGDIObject::Describe() const
{
    return DescribeHead();
}

std::string TOruDvFont::Describe() const
{
    return DescribeHead() + " " + FFaceName + " height:" + IntToStr(FLogFont.Height);
}

std::string TOruDvBrush::Describe() const
{
    return DescribeHead() + " style:" + IntToStr(FStyle) + " color:" + ColorName(FColor);
}

std::string TOruDvPen::Describe() const
{
    return DescribeHead() + " style:" + IntToStr(FStyle) + " color:" + ColorName(FColor) + " width:" +
           IntToStr(FWidth);
}

TOruGenericDeviceObjects::TOruGenericDeviceObjects()
{
    // Takes handle 0, so that 0 can stand for no object: GetStockObject returns it for a number
    // out of range, and its kind okNone makes it unselectable.
    AddObject(std::make_unique<TOruBasicGDIObject>());
    const auto brush = [this](uint8_t style, uint32_t color) {
        auto b = std::make_unique<TOruDvBrush>();
        b->FKind = okBrush;
        b->FStyle = style;
        b->FColor = color;
        return AddObject(std::move(b));
    };
    const auto pen = [this](uint8_t style, uint32_t color) {
        auto p = std::make_unique<TOruDvPen>();
        p->FKind = okPen;
        p->FStyle = style;
        p->FWidth = 1;
        p->FColor = color;
        p->FCap = 0;
        return AddObject(std::move(p));
    };
    // The indices are GDI's stock object numbers: 0 to 4 are brushes from white to black, 5 is the
    // null brush, 6 to 8 are the white, black and null pens.
    FStock[0] = brush(0, 0xFFFFFF);
    FStock[1] = brush(0, 0xC0C0C0);
    FStock[2] = brush(0, 0x808080);
    FStock[3] = brush(0, 0x404040);
    FStock[4] = brush(0, 0);
    FStock[5] = brush(1, 0xFFFFFF);
    FStock[6] = pen(0, 0xFFFFFF);
    FStock[7] = pen(0, 0);
    FStock[8] = pen(5, 0xFFFFFF);
    auto font = std::make_unique<TOruDvFont>();
    font->FKind = okFont;
    font->FLogFont.Height = -10;
    const char16_t arial[] = u"Arial";
    for (int i = 0; i < 5; ++i)
        font->FFaceNameW[i] = arial[i];
    font->FFaceName = "Arial";
    const int32_t fontHandle = AddObject(std::move(font));
    // The stock font numbers share one object. Number 15, the default palette, keeps handle 0.
    for (const int n : {9, 10, 11, 12, 13, 14, 16, 17})
        FStock[n] = fontHandle;
    // Eleven objects exist by now, so the first one a metafile creates gets handle 11.
    FStockCount = static_cast<int32_t>(FObjects.size());
}

TOruBasicGDIObject& TOruGenericDeviceObjects::CreateObject(int kind)
{
    std::unique_ptr<TOruBasicGDIObject> object;
    switch (kind)
    {
    case okNone: object = std::make_unique<TOruBasicGDIObject>(); break;
    case okFont: object = std::make_unique<TOruDvFont>(); break;
    case okBrush: object = std::make_unique<TOruDvBrush>(); break;
    case okPen: object = std::make_unique<TOruDvPen>(); break;
    case okPalette: object = std::make_unique<TOruDvPalette>(); break;
    default: break;
    }
    OruAssert(object != nullptr, "Object was not created");
    ++FCreated;
    object->FSerial = FCreated;
    object->FKind = static_cast<TOruGDIObjectKind>(kind);
    // Taken before the move empties the pointer; the object keeps its heap address when the vector
    // grows, so the reference holds until ResetObjects.
    TOruBasicGDIObject& ref = *object;
    AddObject(std::move(object));
    return ref;
}

int32_t TOruGenericDeviceObjects::AddObject(std::unique_ptr<TOruBasicGDIObject> object)
{
    object->FHandle = static_cast<int32_t>(FObjects.size());
    FObjects.push_back(std::move(object));
    return FObjects.back()->FHandle;
}

TOruBasicGDIObject* TOruGenericDeviceObjects::GetObject(int32_t handle) const
{
    if (handle < 0 || static_cast<size_t>(handle) >= FObjects.size())
        return nullptr;
    return FObjects[static_cast<size_t>(handle)].get();
}

int32_t TOruGenericDeviceObjects::GetStockObject(int32_t number) const
{
    if (number < 0 || number > 17)
        return 0;
    return FStock[number];
}

void TOruGenericDeviceObjects::DeleteObject(int32_t) {}

// Handles are given out again from FStockCount on, while serials continue from FCreated, so a
// handle kept across a reset may name a different object.
void TOruGenericDeviceObjects::ResetObjects()
{
    FObjects.resize(static_cast<size_t>(FStockCount));
}
