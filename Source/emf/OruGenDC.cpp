// Metafile player and device-context emulation: the base of the device chain.
#include "emf/OruGenDC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/OruDebugOutput.h"
#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "emf/OruFaceNames.h"
#include "platform/OruHandles.h"
#include "platform/OruMetafileHandle.h"

namespace
{
// Emulates a GDI device context for metafile playback. PlayEnhMetafile starts from a clean device
// or, inside open page content, brackets the picture with SaveDC and RestoreDC. Setters store
// values in the current state of FDCStack and raise dirty flags instead of computing matrices at
// once. Created objects live in FObjects until Reset, and SelectObject copies their attributes
// into the state. Several drawing methods are empty or fall back to a plain bitmap copy, for a
// derived device to extend.
int32_t ClampToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Units per inch of the fixed mapping modes; 0 for the modes that keep the current units.
int32_t UnitsOfMapMode(int32_t mode)
{
    switch (mode)
    {
    // Tenths of a millimetre, 254 to the inch. The modes after it count hundredths of a
    // millimetre, hundredths and thousandths of an inch, and twips.
    case 2: return 254;
    case 3: return 2540;
    case 4: return 100;
    case 5: return 1000;
    case 6: return 1440;
    default: return 0;
    }
}

// Points are row vectors, so the result applies l first and then r. The sums are formed in long
// double and rounded to float once per element.
TOruXForm Product(const TOruXForm& l, const TOruXForm& r)
{
    using ld = long double;
    TOruXForm x;
    x.eM11 = static_cast<float>(static_cast<ld>(l.eM11) * r.eM11 + static_cast<ld>(l.eM12) * r.eM21);
    x.eM12 = static_cast<float>(static_cast<ld>(l.eM11) * r.eM12 + static_cast<ld>(l.eM12) * r.eM22);
    x.eM21 = static_cast<float>(static_cast<ld>(l.eM21) * r.eM11 + static_cast<ld>(l.eM22) * r.eM21);
    x.eM22 = static_cast<float>(static_cast<ld>(l.eM21) * r.eM12 + static_cast<ld>(l.eM22) * r.eM22);
    x.eDx = static_cast<float>(static_cast<ld>(l.eDx) * r.eM11 + static_cast<ld>(l.eDy) * r.eM21 + r.eDx);
    x.eDy = static_cast<float>(static_cast<ld>(l.eDx) * r.eM12 + static_cast<ld>(l.eDy) * r.eM22 + r.eDy);
    return x;
}

// A face name into a zero-terminated field of the state, cut between characters.
void CopyFaceName(char* field, size_t size, const std::string& face)
{
    // One byte is held back for the terminating zero.
    const std::string_view kept = Utf8Prefix(face, size - 1);
    // Clearing the whole field first supplies the terminator and leaves nothing of a longer
    // earlier name behind the new one.
    std::memset(field, 0, size);
    std::memcpy(field, kept.data(), kept.size());
}
}

TOruGenericDevice::TOruGenericDevice(TOruPlatform& platform) : FDCStack(*this), FPlatform(platform)
{
    FDCStack.FMapping.CoordPrecision = 1;
    // Only the base part exists here; the content device extends Reset for output it owns.
    TOruGenericDevice::Reset();
}

TOruGenericDevice::~TOruGenericDevice() = default;

void TOruGenericDevice::Reset()
{
    FDCStack.FMapping.CoordPrecision = 1;
    FDCStack.FFixed = 0;
    FDCStack.Reset();
    FObjects.ResetObjects();
    FWrittenStates.clear();
    // A resolution that is not positive becomes 72, which keeps the divisions below defined and
    // gives a base scale of 1.
    if (FXRes <= 0)
        FXRes = 72;
    if (FYRes <= 0)
        FYRes = 72;
    // The reference units keep the device's own resolution, so that SetMapMode and RestoreDC can
    // return to it after a fixed mapping mode has replaced FUnitsX and FUnitsY.
    FDCStack.FUnitsX = FDCStack.FRefUnitsX = FXRes;
    FDCStack.FUnitsY = FDCStack.FRefUnitsY = FYRes;
    FDCStack.FBase = TOruMatrix();
    // Points per device unit: 600 units to the inch give 72 / 600 = 0.12.
    FDCStack.FBase.a = static_cast<float>(72.0L / FXRes);
    FDCStack.FBase.d = static_cast<float>(72.0L / FYRes);
    FTextMatrixDirty = true;
}

bool TOruGenericDevice::BeginPicture(int32_t, int32_t, int32_t, int32_t)
{
    return false;
}

void TOruGenericDevice::EndPicture(bool) {}

void TOruGenericDevice::FlushPending() {}

void TOruGenericDevice::BeginMaskedBrush() {}

void TOruGenericDevice::EndMaskedBrush() {}

void TOruGenericDevice::AlphaBlend(int32_t xDest, int32_t yDest, int32_t cxDest, int32_t cyDest, int32_t xSrc,
                                   int32_t ySrc, int32_t cxSrc, int32_t cySrc, const TOruByteReader& bits,
                                   const TOruByteReader& bitmapInfo, uint32_t usage, uint8_t, bool)
{
    // The last two arguments are ignored, so nothing is blended: the source replaces what lies
    // under it, 0x00CC0020 being SRCCOPY.
    StretchDIBits(xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc, bits, bitmapInfo, usage, 0x00CC0020);
}

void TOruGenericDevice::MaskedBlit(const TOruBlit& blit)
{
    // StretchDIBits takes an upright rectangle only, so a blit onto a parallelogram draws nothing
    // here. For the others the source is copied whole, without its mask.
    if (!blit.Parallelogram)
        StretchDIBits(blit.X, blit.Y, blit.Width, blit.Height, blit.SrcX, blit.SrcY, blit.SrcWidth, blit.SrcHeight,
                      blit.Bits, blit.BitmapInfo, blit.Usage, 0x00CC0020);
}

void TOruGenericDevice::GradientFill(const std::vector<TOruGradientVertex>&, const std::vector<uint32_t>&,
                                     TOruGradientMode)
{
}

int32_t TOruGenericDevice::DrawBitmap(const TOruBitmapDraw&)
{
    return 0;
}

int32_t TOruGenericDevice::SaveDC()
{
    FDCStack.Current();                 // the state being saved exists before its copy is made
    return FDCStack.Push();
}

void TOruGenericDevice::RestoreDC(int32_t)
{
    // Metafiles restore with -1 in practice; exactly one level is dropped whatever the argument.
    if (FDCStack.Empty())
        return;
    FDCStack.Pop(1);
    if (FDCStack.Empty())
        return;
    // The axis direction, units and base matrix in force are kept on the stack object, outside the
    // states, so popping alone would leave those of the dropped level in use.
    TOruDCState& s = FDCStack.Current();
    FDCStack.FYAxisUp = s.FYAxisUp;
    // The units belong to the mapping mode, so the restored mode brings its own back.
    int32_t ux = UnitsOfMapMode(s.FMapMode);
    int32_t uy = ux;
    // UnitsOfMapMode knows no units for mode 1, whose units are the device's own. Any other mode
    // that gives 0 keeps the current units.
    if (s.FMapMode == 1)
    {
        ux = FDCStack.FRefUnitsX;
        uy = FDCStack.FRefUnitsY;
    }
    // For example, a state saved in mode 1 at 600 units and restored while mode 2 had set 254 gets
    // 600 back, and a base scale of 0.12 times the fit factor.
    if (ux > 0 && uy > 0 && (ux != FDCStack.FUnitsX || uy != FDCStack.FUnitsY))
    {
        FDCStack.FUnitsX = ux;
        FDCStack.FUnitsY = uy;
        FDCStack.FBase.a = static_cast<float>(72.0L / ux * FDCStack.FFitX);
        FDCStack.FBase.d = static_cast<float>(72.0L / uy * FDCStack.FFitY);
    }
    // Set whether or not the units changed, because the restored state can differ in font, extents
    // or transform as well.
    FTextMatrixDirty = true;
    FPageMatrixDirty = true;
}

void TOruGenericDevice::BeginPath(int32_t /*kind*/)
{
    ++FPathDepth;
}

// Returns whether an outer path is still open. From depth 2 the inner path only closes its figure
// and the result is true; from depth 1 the path ends and the result is false. A call without
// BeginPath leaves the depth at 0.
bool TOruGenericDevice::EndPath()
{
    if (FPathDepth > 1)
    {
        CloseFigure();
        --FPathDepth;
    }
    else if (FPathDepth == 1)
        FPathDepth = 0;
    return FPathDepth > 0;
}

void TOruGenericDevice::CloseFigure() {}

void TOruGenericDevice::PaintRegion(const TOruRegionPaint&) {}

void TOruGenericDevice::SetDIBitsToDevice(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          const TOruByteReader&, const TOruByteReader&, uint32_t)
{
}

// A picture converted from a Windows metafile keeps its shape in the rectangle a host gives
// it: the largest size of the picture's aspect that fits, from the rectangle's top left corner.
void TOruGenericDevice::FitKeepingAspect(const std::string& emf, int32_t& width, int32_t& height) const
{
    TOruByteReader r(emf);
    // The frame rectangle of an EMF header fills bytes 24 to 39, so a shorter file leaves the size
    // unchanged, as does an empty target.
    if (width <= 0 || height <= 0 || !r.Has(40))
        return;
    r.Seek(24);
    // The declarators are evaluated from left to right, which keeps the four reads in file order.
    // As long double values the edges can be subtracted without overflow.
    const long double left = r.I32LE(), top = r.I32LE(), right = r.I32LE(), bottom = r.I32LE();
    const long double frameWidth = std::fabs(right - left), frameHeight = std::fabs(bottom - top);
    if (frameWidth == 0 || frameHeight == 0)
        return;
    // The comparison is made in inches, because the horizontal and vertical resolutions may
    // differ.
    const long double xRes = FXRes > 0 ? FXRes : 72, yRes = FYRes > 0 ? FYRes : 72;
    const long double targetWidth = width / xRes, targetHeight = height / yRes;     // inches
    // Compares the two aspects by cross-multiplying, and shrinks only the side that is too long. A
    // square frame in a target of 200 by 100 at equal resolutions gives 100 by 100. The lower
    // bound of 1 keeps a very thin picture from vanishing.
    if (targetWidth * frameHeight > targetHeight * frameWidth)
        width = std::max(1, RoundEven(static_cast<double>(targetHeight * frameWidth / frameHeight * xRes)));
    else
        height = std::max(1, RoundEven(static_cast<double>(targetWidth * frameHeight / frameWidth * yRes)));
}

void TOruGenericDevice::PlayEnhMetafile(uint32_t handle, int32_t left, int32_t top, int32_t width, int32_t height,
                                        int32_t xRes, int32_t yRes)
{
    const auto* metafile = dynamic_cast<const TOruMetafileHandle*>(TOruHandles::Instance().Find(handle, hkMetafile));
    // An unknown handle, one of another kind and an empty metafile all draw nothing and raise no
    // error.
    if (!metafile || metafile->Bytes().empty())
        return;
    const std::string& bytes = metafile->Bytes();
    // Width and height are the method's own copies, so the fitting does not reach the caller.
    if (metafile->FromWindowsMetafile())
        FitKeepingAspect(bytes, width, height);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (FOutputOpen)
    {
        // A picture inside open page content keeps the page's state around it.
        SaveDC();
        try
        {
            PlayMetafile(data, bytes.size(), left, top, width, height, false, xRes, yRes);
        }
        catch (...)
        {
            // Drops the level saved above before the error travels on; otherwise the page would
            // continue in the state of the broken picture.
            RestoreDC(-1);
            throw;
        }
        RestoreDC(-1);
    }
    else
    {
        // With no output open there is no state to keep, so the states and objects of an earlier
        // metafile are dropped. The branch above must not do this, since the page may still use
        // its objects.
        Reset();
        PlayMetafile(data, bytes.size(), left, top, width, height, false, xRes, yRes);
    }
}

void TOruGenericDevice::HostMessage(int32_t number, const std::string& detail)
{
    if (!FCallback)
        return;
    std::string text;
    switch (number)
    {
    case 1: text = "Bookmark \"" + detail + "\" not found"; break;
    case 2: text = "Invalid bitmap"; break;
    case 3: text = "Cannot open file " + detail; break;
    case 4: text = "Metafile error " + detail; break;
    case 6: text = "Problem in importfile " + detail; break;
    case 7: text = "Page has not been started"; break;
    case 8: text = "Page already started"; break;
    case 10: text = "Embed Font: " + detail; break;
    case 5:                 // the font messages say what happened themselves
    case 11: text = detail; break;
    default: text = "internal error " + detail; break;
    }
    // The text is a local string, so the pointer is valid only during the call and the callback
    // has to copy what it wants to keep.
    FCallback(FCallbackData, 1, number, const_cast<char*>(text.c_str()));
}

void TOruGenericDevice::DebugOutput(const std::string& text)
{
    FDebugOutput = text;
    OruDebugOutput(text);
}

// Turns a logical y into one counted from the bottom of the page. With a YReference of 792, y =
// 100 on a downward axis and y = -100 on an upward axis both give 692. The sum is formed in 64
// bits and clamped, because extreme coordinates would overflow 32.
int32_t TOruGenericDevice::PageY(int32_t y)
{
    const int64_t v = FDCStack.FYAxisUp ? static_cast<int64_t>(y) + FDCStack.FMapping.YReference : static_cast<int64_t>(FDCStack.FMapping.YReference) - y;
    return ClampToInt32(v);
}

// The same conversion as PageY for fractional coordinates, without rounding or clamping.
double TOruGenericDevice::PageYF(double y)
{
    return FDCStack.FYAxisUp ? y + FDCStack.FMapping.YReference : FDCStack.FMapping.YReference - y;
}

// ---- objects ----

int32_t TOruGenericDevice::CreatePen(uint32_t style, int32_t width, uint32_t color)
{
    // A pen wider than a pixel is geometric, with round ends and joins unless its style says
    // otherwise.
    return CreateExtPen(style | (width > 1 ? 0x10000u : 0), width, color, {});
}

int32_t TOruGenericDevice::CreateExtPen(uint32_t style, int32_t width, uint32_t color,
                                        const std::vector<uint32_t>& styleEntries)
{
    enum : uint32_t { kEndCapSquare = 0x100, kEndCapFlat = 0x200, kJoinBevel = 0x1000, kJoinMiter = 0x2000,
                      kGeometric = 0x10000, kTypeMask = 0xF0000 };
    // The cast relies on CreateObject making a TOruDvPen for okPen; the other Create methods pair
    // kind and class in the same way.
    auto& pen = static_cast<TOruDvPen&>(FObjects.CreateObject(okPen));
    pen.FStyle = static_cast<uint8_t>(style & 0xFF);
    pen.FWidth = width;
    pen.FColor = color;
    // Round caps and joins have no bit of their own in a GDI pen style, so they are what remains
    // when neither alternative is set. Style 0x10200 gives flat caps, round joins and a geometric
    // pen.
    pen.FCap = (style & kEndCapFlat) != 0 ? 0 : ((style & kEndCapSquare) != 0 ? 2 : 1);
    pen.FJoin = (style & kJoinMiter) != 0 ? 0 : ((style & kJoinBevel) != 0 ? 2 : 1);
    pen.FGeometric = (style & kTypeMask) == kGeometric;
    pen.FStyleEntries = styleEntries;
    return pen.FHandle;
}

// A limit that is infinite or not a number leaves the current one in force.
void TOruGenericDevice::SetMiterLimit(float limit)
{
    // PDF readers refuse limits below 1.
    if (std::isfinite(limit))
        DC().FMiterLimit = std::max(limit, 1.0f);
}

int32_t TOruGenericDevice::CreateBrush(uint32_t style, uint32_t color, int32_t hatch)
{
    auto& brush = static_cast<TOruDvBrush&>(FObjects.CreateObject(okBrush));
    brush.FStyle = static_cast<uint8_t>(style);
    brush.FColor = color;
    brush.FHatch = hatch;
    return brush.FHandle;
}

int32_t TOruGenericDevice::CreatePatternBrush(uint8_t style, uint32_t usage, const TOruByteReader& bitmapInfo,
                                              const TOruByteReader& bits)
{
    auto& brush = static_cast<TOruDvBrush&>(FObjects.CreateObject(okBrush));
    brush.FStyle = style;
    brush.FUsage = usage;
    // The brush takes its own copy of the header and the bits, so it does not depend on the
    // record's buffer once this returns.
    brush.FBitmapInfo.assign(reinterpret_cast<const char*>(bitmapInfo.Data()), bitmapInfo.Size());
    brush.FBits.assign(reinterpret_cast<const char*>(bits.Data()), bits.Size());
    return brush.FHandle;
}

int32_t TOruGenericDevice::CreatePalette(const std::vector<uint32_t>& entries)
{
    auto& palette = static_cast<TOruDvPalette&>(FObjects.CreateObject(okPalette));
    palette.FEntries = entries;
    palette.FCount = static_cast<int32_t>(entries.size());
    return palette.FHandle;
}

// The caller must supply faceUnits readable units. The name may fill them all without a
// terminating zero.
int32_t TOruGenericDevice::CreateFont(const TOruLogFontHeader& header, const char16_t* faceName, size_t faceUnits)
{
    auto& font = static_cast<TOruDvFont&>(FObjects.CreateObject(okFont));
    font.FLogFont = header;
    // FFaceNameW holds 16 units and has no terminator when the name fills it. FFaceName is built
    // from up to 32 units, so a name of 20 letters is cut in the first and whole in the second.
    const size_t n = std::min<size_t>(faceUnits, 16);
    for (size_t i = 0; i < n; ++i)
        font.FFaceNameW[i] = faceName[i];
    // A face named in its own script goes by its English name, which the font services know.
    // Any other name is kept as it is, in UTF-8, for matching and messages.
    const std::u16string_view name(faceName, std::min<size_t>(faceUnits, 32));
    font.FFaceName = EnglishFaceName(faceName, name.size());
    if (font.FFaceName.empty())
        font.FFaceName = Utf8FromUtf16(name.substr(0, std::min(name.find(u'\0'), name.size())));
    // GDI realises a font without a face name in its default face, at the height asked for.
    if (font.FFaceName.empty())
    {
        // SelectObject refuses a font whose FFaceName is empty, so without this such a font could
        // not be selected at all.
        font.FFaceName = "Arial";
        std::copy_n(u"Arial", 5, font.FFaceNameW);
    }
    return font.FHandle;
}

// Makes an object current for its kind and returns the handle it replaces. The result is 0, with
// the state unchanged, for a handle outside the table, the empty object at handle 0 or a font
// without a name.
int32_t TOruGenericDevice::SelectObject(int32_t handle)
{
    TOruBasicGDIObject* object = FObjects.GetObject(handle);
    if (!object || object->FKind == okNone)
        return 0;
    TOruDCState& s = FDCStack.Current();
    int32_t previous = 0;
    switch (object->FKind)
    {
    case okFont:
    {
        const auto& font = static_cast<const TOruDvFont&>(*object);
        if (font.FFaceName.empty())
            return 0;
        // Only a different escapement turns the text, so a font at the same angle does not raise
        // these flags.
        if (font.FLogFont.Escapement != s.FLogFont.Escapement)
        {
            s.FRotationDirty = 1;
            FTextMatrixDirty = true;
        }
        previous = s.FFont;
        s.FFont = handle;
        // The attributes are copied next to the handle, so drawing can read them from the state,
        // and saving and restoring carries them along.
        s.FLogFont = font.FLogFont;
        CopyFaceName(s.FFaceName, sizeof s.FFaceName, font.FFaceName);
        CopyFaceName(s.FFullFaceName, sizeof s.FFullFaceName, font.FFaceName);
        break;
    }
    case okBrush:
    {
        const auto& brush = static_cast<const TOruDvBrush&>(*object);
        previous = s.FBrush;
        s.FBrush = handle;
        s.FBrushStyle = brush.FStyle;
        s.FBrushColor = brush.FColor;
        s.FBrushHatch = brush.FHatch;
        break;
    }
    case okPen:
    {
        const auto& pen = static_cast<const TOruDvPen&>(*object);
        previous = s.FPen;
        s.FPen = handle;
        s.FPenWidth = pen.FWidth;
        s.FPenStyle = pen.FStyle;
        s.FPenColor = pen.FColor;
        s.FPenCap = pen.FCap;
        s.FPenJoin = pen.FJoin;
        s.FPenGeometric = pen.FGeometric;
        break;
    }
    case okPalette:
        previous = s.FPalette;
        s.FPalette = handle;
        break;
    default:
        break;
    }
    return previous;
}

// Returns the palette current before the call even when the handle is refused, whereas
// SelectObject returns 0 then.
int32_t TOruGenericDevice::SelectPalette(int32_t handle)
{
    TOruDCState& s = FDCStack.Current();
    const int32_t previous = s.FPalette;
    const TOruBasicGDIObject* object = FObjects.GetObject(handle);
    if (object && object->FKind == okPalette)
        s.FPalette = handle;
    return previous;
}

void TOruGenericDevice::DeleteObject(int32_t handle)
{
    FObjects.DeleteObject(handle);
}

// ---- state setters ----

void TOruGenericDevice::MarkMatrix()
{
    // This flag belongs to the state and is saved and restored with it, while FPageMatrixDirty
    // belongs to the device; a change of mapping has to raise both.
    FDCStack.Current().FMatrixDirty = 1;
    FPageMatrixDirty = true;
}

namespace
{
// Returns whether the value changed, so that a record repeating the current one does not mark the
// matrix. The old value is handed out in either case.
bool Store(TOruPoint& field, int32_t x, int32_t y, TOruPoint* old)
{
    if (old)
        *old = field;
    if (field.x == x && field.y == y)
        return false;
    field.x = x;
    field.y = y;
    return true;
}
}

void TOruGenericDevice::SetWindowExt(int32_t cx, int32_t cy, TOruPoint* old)
{
    if (Store(FDCStack.Current().FWindowExt, cx, cy, old))
        MarkMatrix();
}

void TOruGenericDevice::SetWindowOrg(int32_t x, int32_t y, TOruPoint* old)
{
    if (Store(FDCStack.Current().FWindowOrg, x, y, old))
        MarkMatrix();
}

void TOruGenericDevice::SetViewportOrg(int32_t x, int32_t y, TOruPoint* old)
{
    if (Store(FDCStack.Current().FViewportOrg, x, y, old))
        MarkMatrix();
}

void TOruGenericDevice::SetViewportExt(int32_t cx, int32_t cy, TOruPoint* old)
{
    TOruDCState& s = FDCStack.Current();
    // A record that repeats the extent the player started with still counts as given.
    const bool changed = Store(s.FViewportExt, cx, cy, old);
    if (changed || !s.FViewportExtSet)
    {
        s.FViewportExtSet = 1;
        MarkMatrix();
    }
}

namespace
{
// A zero denominator leaves that extent as it is.
void ScaleExtent(TOruPoint& ext, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
{
    // The product is formed in 64 bits, which hold any product of two 32-bit values: 100000 *
    // 30000 / 30000 stays 100000 although the product passes the 32-bit range. The division drops
    // the fraction, so 5 * 1 / 2 gives 2.
    if (xDenom != 0)
        ext.x = ClampToInt32(static_cast<int64_t>(ext.x) * xNum / xDenom);
    if (yDenom != 0)
        ext.y = ClampToInt32(static_cast<int64_t>(ext.y) * yNum / yDenom);
}
}

void TOruGenericDevice::ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
{
    TOruDCState& s = FDCStack.Current();
    ScaleExtent(s.FViewportExt, xNum, xDenom, yNum, yDenom);
    s.FMatrixDirty = 1;
    FPageMatrixDirty = true;
}

void TOruGenericDevice::ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom)
{
    TOruDCState& s = FDCStack.Current();
    ScaleExtent(s.FWindowExt, xNum, xDenom, yNum, yDenom);
    s.FMatrixDirty = 1;
    FPageMatrixDirty = true;
}

void TOruGenericDevice::SetBrushOrg(int32_t x, int32_t y, TOruPoint* old)
{
    // The brush origin marks no matrix, so the result of Store is not needed.
    Store(FDCStack.Current().FBrushOrg, x, y, old);
}

int32_t TOruGenericDevice::SetMapMode(int32_t mode)
{
    TOruDCState& s = FDCStack.Current();
    const int32_t previous = s.FMapMode;
    // Repeating the current mode changes nothing, neither units nor dirty flags.
    if (mode == previous)
        return previous;
    s.FMapMode = mode;
    TOruDCStack& k = FDCStack;
    // Mode 1 counts device units with y downwards, and the fixed modes count physical units with y
    // upwards. The remaining modes keep the units in force and point y down.
    if (mode == 1)
    {
        k.FUnitsX = k.FRefUnitsX;
        k.FUnitsY = k.FRefUnitsY;
        k.FYAxisUp = 0;
    }
    else if (const int32_t units = UnitsOfMapMode(mode))
    {
        k.FUnitsX = k.FUnitsY = units;
        k.FYAxisUp = 1;
    }
    else
        k.FYAxisUp = 0;
    // Both units are divisors below, so they must be positive.
    if (k.FUnitsX <= 0)
        k.FUnitsX = 96;
    if (k.FUnitsY <= 0)
        k.FUnitsY = 96;
    s.FMatrixDirty = 1;
    // The state keeps its own copy of the direction, from which RestoreDC sets the stack's again.
    s.FYAxisUp = k.FYAxisUp;
    FPageMatrixDirty = true;
    // Mode 4, with 100 units to the inch, gives 0.72 times the fit factor.
    k.FBase.a = static_cast<float>(72.0L / k.FUnitsX * k.FFitX);
    k.FBase.d = static_cast<float>(72.0L / k.FUnitsY * k.FFitY);
    return previous;
}

void TOruGenericDevice::SetBkMode(int32_t mode)
{
    FDCStack.Current().FBkOpaque = mode == 2;
}

void TOruGenericDevice::SetTextGraphicsMode(uint32_t mode)
{
    TOruDCState& s = FDCStack.Current();
    // Mode 1 is GM_COMPATIBLE; any other value, GM_ADVANCED among them, clears the flag.
    const uint8_t upright = mode == 1;
    if (s.FTextUpright == upright)
        return;
    s.FTextUpright = upright;
    s.FRotationDirty = 1;
    FTextMatrixDirty = true;
}

void TOruGenericDevice::SetPolyFillMode(int32_t mode)
{
    // Mode 2 is WINDING; any other value selects the alternate rule.
    FDCStack.Current().FWindingFill = mode == 2;
}

int32_t TOruGenericDevice::SetROP2(int32_t rop)
{
    TOruDCState& s = FDCStack.Current();
    const int32_t previous = s.FRop2;
    s.FRop2 = rop;
    return previous;
}

void TOruGenericDevice::SetArcDirection(int32_t direction)
{
    FDCStack.Current().FArcClockwise = direction == 2;
}

void TOruGenericDevice::SetTextAlign(int32_t value)
{
    TOruDCState& s = FDCStack.Current();
    uint8_t flags = 0;
    if (value & 1)
        flags |= taUpdateCP;
    // Centre alignment is 6 and contains the bit of right alignment, 2, so it must be tested first
    // and in full. Left and top alignment are 0 and leave no flag.
    if ((value & 6) == 6)
        flags |= taCenter;
    else if (value & 2)
        flags |= taRight;
    if (value & 8)
        flags |= taBottom;
    // Baseline alignment is 24 and contains the bit of bottom alignment, 8, so it carries both
    // flags: a value of 30 gives taCenter, taBottom and taBaseline.
    if ((value & 24) == 24)
        flags |= taBaseline;
    s.FTextAlignFlags = flags;
}

uint32_t TOruGenericDevice::SetTextColor(uint32_t color)
{
    TOruDCState& s = FDCStack.Current();
    const uint32_t previous = s.FTextColor;
    s.FTextColor = color;
    return previous;
}

uint32_t TOruGenericDevice::SetBkColor(uint32_t color)
{
    TOruDCState& s = FDCStack.Current();
    const uint32_t previous = s.FBkColor;
    s.FBkColor = color;
    return previous;
}

void TOruGenericDevice::SetWorldTransform(const TOruXForm& xform)
{
    TOruDCState& s = FDCStack.Current();
    s.FXForm = xform;
    s.FXFormSet = 1;
    MarkMatrix();
}

void TOruGenericDevice::ModifyWorldTransform(const TOruXForm& xform, int32_t mode)
{
    TOruDCState& s = FDCStack.Current();
    switch (mode)
    {
    case 1:
        // Back to the default transform, with the flag cleared as if none had been given.
        s.FXForm = TOruXForm();
        s.FXFormSet = 0;
        break;
    case 2:
        // The new transform acts on coordinates before the current one, and in mode 3 after it.
        // With a current shift of 10 and a new scale of 2, the resulting shift is 10 here and 20
        // in mode 3.
        s.FXForm = Product(xform, s.FXForm);
        s.FXFormSet = 1;
        break;
    case 3:
        s.FXForm = Product(s.FXForm, xform);
        s.FXFormSet = 1;
        break;
    default:
        break;
    }
    MarkMatrix();
}

// Replaces the matrix derived from the state by a plain scale for the given resolution, until a
// call with a zero resolution ends it.
void TOruGenericDevice::SetFixedScale(int32_t xRes, int32_t yRes)
{
    TOruDCStack& k = FDCStack;
    if (xRes == 0 || yRes == 0)
    {
        // The next drawing computes the state's own matrix again rather than the fixed one.
        k.FFixed = 0;
        MarkMatrix();
        return;
    }
    const float sx = static_cast<float>(72.0L / xRes);
    const float sy = static_cast<float>(72.0L / yRes);
    // A difference of up to 0.001 counts as the same scale and does not mark the page matrix.
    if (std::fabs(sx - k.FMatrix.a) > 0.001f || std::fabs(sy - k.FMatrix.d) > 0.001f)
        FPageMatrixDirty = true;
    k.FMatrix = TOruMatrix{sx, 0, 0, sy, 0, 0};
    k.FFixed = 1;
    k.FTextRotation = TOruMatrix();
    FDCStack.FMapping.CoordPrecision = 1;
    // The scale is taken to three decimals. At yRes 600 it is 0.12, and a page height of 792 puts
    // YReference at 6600. Above about 144000 units to the inch it would round to 0, so 0.001 takes
    // its place before the division.
    long double scale = static_cast<long double>(RoundEven(sy * 1000.0)) / 1000;
    if (scale == 0)
        scale = 0.001L;
    FDCStack.FMapping.YReference = RoundEven(static_cast<double>(k.FPageHeight / scale));
}

// ---- written state ----

TOruWrittenState& TOruGenericDevice::WrittenState()
{
    // The first use creates the entry, so callers need no push before they read or change it.
    if (FWrittenStates.empty())
        FWrittenStates.emplace_back();
    return FWrittenStates.back();
}

// The new level starts as a copy of the one below, since what was already written still holds
// inside it. On an empty stack a single fresh entry is added, so one pop empties it again.
void TOruGenericDevice::PushWrittenState()
{
    if (FWrittenStates.empty())
        FWrittenStates.emplace_back();
    else
        FWrittenStates.push_back(FWrittenStates.back());
}

bool TOruGenericDevice::PopWrittenState()
{
    // False tells the caller that there was no level to drop.
    if (FWrittenStates.empty())
        return false;
    FWrittenStates.pop_back();
    return true;
}

// ---- clip ----

void TOruGenericDevice::CombineClip(const TOruClipPieceRef& piece, int32_t mode)
{
    // The range is checked before the cast to TOruRegionMode. An absent piece or an unknown mode
    // leaves the clip as it was.
    if (!piece || mode < rmAnd || mode > rmCopy)
        return;
    TOruDCState& dc = DC();
    // A new clip is built instead of changing the old one, because saved states may share it
    // through the pointer. A state without a clip starts from an empty TOruClip, and the leading
    // :: picks the free function over this method.
    dc.FClip = std::make_shared<TOruClip>(
        ::CombineClip(dc.FClip ? *dc.FClip : TOruClip(), piece, static_cast<TOruRegionMode>(mode)));
}

void TOruGenericDevice::RemoveClipRegion()
{
    TOruDCState& dc = DC();
    if (!dc.FClip || dc.FClip->Own.empty())
        return;
    // Copied for the same reason of sharing. Only Own is emptied; whatever else the clip holds
    // stays in force.
    auto clip = std::make_shared<TOruClip>(*dc.FClip);
    clip->Own.clear();
    dc.FClip = clip;
}

void TOruGenericDevice::SetMetaRgn()
{
    TOruDCState& dc = DC();
    // With nothing in Own there is nothing to merge, and the shared clip is kept.
    if (dc.FClip && !dc.FClip->Own.empty())
        dc.FClip = std::make_shared<TOruClip>(MergeMetaRegion(*dc.FClip));
}

void TOruGenericDevice::OffsetClipRgn(int32_t, int32_t) {}
