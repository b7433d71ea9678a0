// Elements a host text engine draws one at a time (_ORUPDF_ORUTEXEC): text runs, images,
// border lines, backgrounds and underlines, set up on the device context as a metafile
// record would and drawn with the player's own operations.
#include <algorithm>
#include <cstring>
#include <vector>

#include "api/OruDirectDraw.h"
#include "common/OruNumbers.h"
#include "common/OruScopeExit.h"

namespace
{
constexpr int32_t kAdvanceKind = 345612;        // ExtraKind: ExtraData holds the advances
constexpr uint8_t kImageDataAttached = 0x01;
constexpr uint8_t kCharsetValid = 0x02;

enum TOruDirectCommand : uint8_t
{
    dcText = 0,
    dcImage = 2,
    dcTopBorder = 3,
    dcLeftBorder = 4,
    dcBottomBorder = 5,
    dcRightBorder = 6,
    dcBackground = 7,
    dcUnderline = 10,
};

// The three colours of the host's data model that mean "no background".
bool IsNoColor(uint32_t color)
{
    return color == 0x1FFFFFFF || color == 0xFF000005 || color == 0x80000005;
}

int32_t Resolution(int32_t dpi)
{
    return dpi > 0 ? dpi : 72;
}

// Host coordinates of one element in device units at the page's resolution: the host's
// own units from host unit 200 on, twips otherwise.
class TOruHostUnits
{
public:
    explicit TOruHostUnits(const TOruEngineHandle& handle)
        : FTwips(handle.HostUnit < 200), FXRes(Resolution(handle.XRes)), FYRes(Resolution(handle.YRes)),
          FXOrigin(handle.XOrigin)
    {
    }

    int32_t Width(int32_t v) const { return FTwips ? MulDiv(v, FXRes, 1440) : v; }
    int32_t Height(int32_t v) const { return FTwips ? MulDiv(v, FYRes, 1440) : v; }
    int32_t X(int32_t v) const { return Width(Diff(v, FXOrigin)); }
    int32_t Y(int32_t v) const { return Height(v); }
    bool Twips() const { return FTwips; }

    static int32_t Diff(int32_t a, int32_t b) { return ClampInt32(static_cast<int64_t>(a) - b); }

private:
    bool FTwips;
    int32_t FXRes, FYRes, FXOrigin;
};

struct TOruElement
{
    TOruEngineHandle& Handle;
    TOruPDFDeviceEX& Device;
    const TOruDrawCommand& Command;
    TOruHostUnits Units;
    int32_t Left, Top, Right, Bottom;
};

uint32_t EffectiveTextColor(const TOruElement& e)
{
    const auto override = static_cast<uint32_t>(e.Handle.TextColorOverride);
    return e.Command.UseTextColorOverride != 0 && override != 0x1FFFFFFF ? override : e.Command.TextColor;
}

void StrokeLine(TOruElement& e, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const TOruPoint points[2] = {{x0, y0}, {x1, y1}};
    e.Device.Polyline(points, 2, false, true, true);
}

void DrawBorder(TOruElement& e)
{
    const TOruHostUnits& u = e.Units;
    const int32_t left = u.X(e.Left), right = u.X(e.Right);
    const int32_t top = u.Y(e.Top), bottom = u.Y(TOruHostUnits::Diff(e.Bottom, 1));
    TOruDCState& dc = e.Device.DC();
    dc.FPenWidth = e.Command.LineWidth;
    const TOruScopeExit thin([&]() noexcept { e.Device.DC().FPenWidth = 0; });
    switch (e.Command.Command)
    {
    case dcTopBorder: StrokeLine(e, left, top, right, top); break;
    case dcLeftBorder: StrokeLine(e, left, top, left, bottom); break;
    case dcBottomBorder: StrokeLine(e, left, bottom, right, bottom); break;
    default: StrokeLine(e, right, top, right, bottom); break;
    }
}

void DrawUnderline(TOruElement& e)
{
    const int32_t y = e.Units.Y(e.Command.Baseline) + e.Device.FYRes / 72;
    TOruDCState& dc = e.Device.DC();
    const uint32_t pen = dc.FPenColor;
    dc.FPenColor = EffectiveTextColor(e);
    const TOruScopeExit restore([&]() noexcept { e.Device.DC().FPenColor = pen; });
    StrokeLine(e, e.Units.X(e.Left), y, e.Units.X(e.Right), y);
}

void DrawBackground(TOruElement& e)
{
    const uint32_t color = e.Command.BackColor;
    if (IsNoColor(color) || (color == 0xFFFFFF && (e.Device.FSettings.DrawOptions & doSkipWhite) != 0))
        return;
    const TOruHostUnits& u = e.Units;
    e.Device.FillRectColor(u.X(e.Left), u.Y(e.Top), u.Width(TOruHostUnits::Diff(e.Right, e.Left)),
                           u.Height(ClampInt32(static_cast<int64_t>(e.Bottom) - e.Top + 1)), color);
}

// The image of the element, made on first use; its number is written back into the host's
// record so that the next call with the record places the same image.
void DrawImage(TOruElement& e, TOruDrawCommand& command)
{
    TOruPDFDeviceEX& d = e.Device;
    if (command.ImageNumber < 0)
    {
        const bool data = (command.ExtraFlags & kImageDataAttached) != 0 && command.ExtraData &&
                          !d.FSettings.NoJpegPassThrough;
        command.ImageNumber = data ? d.AddImageData(command.BitmapHandle, command.ExtraData, command.ExtraSize,
                                                    command.ExtraKind, 0, 0)
                                   : d.AddBitmapHandle(command.BitmapHandle);
    }
    const TOruHostUnits& u = e.Units;
    d.PlaceImage(command.ImageNumber, static_cast<float>(u.X(e.Left)), static_cast<float>(u.Y(e.Top)),
                 static_cast<float>(u.Width(TOruHostUnits::Diff(e.Right, e.Left))),
                 static_cast<float>(u.Height(TOruHostUnits::Diff(e.Bottom, e.Top))));
}

// lfHeight of a run: a character height (negative), so a 12 pt run is 12 pt high. The
// size is taken to the page's resolution in integers: the 32-bit scale factor would make
// 12 pt at 300 dpi 49 units, not 50.
int32_t RunHeight(const TOruElement& e)
{
    const TOruDrawCommand& c = e.Command;
    const int64_t yRes = Resolution(e.Handle.YRes);
    int32_t height;
    if (!(e.Handle.FontScale > 0))
        height = -c.FontSize;
    else if (c.FontSize == 8 && std::strncmp(c.FontName, "Arial Narrow", sizeof c.FontName) == 0)
        height = -ClampInt32(17 * yRes / 144);
    else
        height = -ClampInt32(c.FontSize * yRes / 72);
    if ((c.StyleFlags & 0x18) != 0)
        height = MulDiv(height, 2, 3);
    return height;
}

void SetUpRunFont(TOruElement& e)
{
    const TOruDrawCommand& c = e.Command;
    TOruDCState& dc = e.Device.DC();
    TOruLogFontHeader& f = dc.FLogFont;
    f.Italic = (c.StyleFlags & 0x01) != 0;
    f.Weight = (c.StyleFlags & 0x02) != 0 ? 700 : 0;
    f.Underline = 0;
    f.StrikeOut = (c.StyleFlags & 0x20) != 0;
    f.Escapement = f.Orientation = 0;
    f.Width = 0;
    f.CharSet = (c.ExtraFlags & kCharsetValid) != 0 ? c.Charset : TOruDCState::DefaultLogFont().CharSet;
    f.Height = RunHeight(e);
    dc.FSubscript = (c.StyleFlags & 0x08) != 0;
    dc.FSuperscript = (c.StyleFlags & 0x10) != 0;
    const size_t length = strnlen(c.FontName, 127);
    std::memset(dc.FFullFaceName, 0, sizeof dc.FFullFaceName);
    std::memcpy(dc.FFullFaceName, c.FontName, length);
    std::memset(dc.FFaceName, 0, sizeof dc.FFaceName);
    std::memcpy(dc.FFaceName, c.FontName, std::min(length, sizeof dc.FFaceName - 1));
    e.Device.FTextMatrixDirty = true;
}

void SetUpRunColors(TOruElement& e)
{
    TOruPDFDeviceEX& d = e.Device;
    d.DC().FTextColor = EffectiveTextColor(e);
    const uint32_t back = e.Command.BackColor;
    if (IsNoColor(back) || back == 0xFFFFFF)
    {
        d.SetBkMode(0);
        return;
    }
    d.DC().FBkColor = back;
    d.SetBkMode(2);
}

void DrawTextRun(TOruElement& e, const char* text)
{
    SetUpRunFont(e);
    const TOruScopeExit plain([&]() noexcept {
        e.Device.DC().FSubscript = 0;
        e.Device.DC().FSuperscript = 0;
    });
    SetUpRunColors(e);
    if (!text)
        return;
    const TOruHostUnits& u = e.Units;
    const int32_t x = u.X(e.Left);
    const int32_t y = u.Y(e.Command.Baseline);
    const TOruRect rect{x, u.Y(e.Top), u.X(e.Right), u.Y(e.Bottom)};
    const auto count = static_cast<int32_t>(std::min<size_t>(std::strlen(text), INT32_MAX));
    if (e.Command.ExtraKind != kAdvanceKind || !e.Command.ExtraData)
    {
        e.Device.TextOutBaseline(x, y, text, &rect);
        return;
    }
    const auto* advances = static_cast<const int32_t*>(e.Command.ExtraData);
    if (!u.Twips())
    {
        e.Device.TextOutBaselineDx(x, y, text, advances, count, &rect);
        return;
    }
    // Twips advances become device units; each one is placed from the sum so far, so their
    // rounding does not add up along the run.
    std::vector<int32_t> device(static_cast<size_t>(count));
    int64_t sum = 0;
    int32_t placed = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        sum += advances[i];
        const int32_t end = u.Width(ClampInt32(sum));
        device[static_cast<size_t>(i)] = end - placed;
        placed = end;
    }
    e.Device.TextOutBaselineDx(x, y, text, device.data(), count, &rect);
}
}

void OruDrawHostElement(TOruEngineHandle& handle, TOruDrawCommand& command, const int32_t* rect, const char* text)
{
    TOruPDFDeviceEX& device = *handle.Device;
    TOruElement e{handle, device, command, TOruHostUnits(handle), rect[0], rect[1], rect[2], rect[3]};
    device.SetFixedScale(Resolution(handle.XRes), Resolution(handle.YRes));
    const TOruScopeExit unfix([&]() noexcept { device.SetFixedScale(0, 0); });
    switch (command.Command)
    {
    case dcText: DrawTextRun(e, text); break;
    case dcImage: DrawImage(e, command); break;
    case dcTopBorder:
    case dcLeftBorder:
    case dcBottomBorder:
    case dcRightBorder: DrawBorder(e); break;
    case dcBackground: DrawBackground(e); break;
    case dcUnderline: DrawUnderline(e); break;
    default: break;
    }
}
