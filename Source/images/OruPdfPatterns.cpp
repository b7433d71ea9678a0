// Tiling patterns of the document device: hatched and bitmap brushes, one cell in device
// pixels, placed at the brush origin as GDI aligns its brushes.
#include <string>

#include "common/OruNumbers.h"
#include "images/OruDib.h"
#include "images/OruImageData.h"
#include "pdf/OruPdfDevice.h"
#include "pdf/OruPdfDocument.h"

namespace
{
// Turns the current brush into a PDF tiling pattern, in its own colours or in one stencil colour,
// and returns its number in the shared resources. TilingPattern draws one cell into a work buffer,
// going through PatternImage for a bitmap brush, and joins the cell's description and matrix into
// a text key. An equal key in FPatternKeys gives back the earlier pattern, as FImageKeys does for
// brush images. Numbers are list positions counted from 1, so 0 can mean that nothing was made.
constexpr int32_t kHatchCell = 8;

// The lines of one hatch cell, y down; diagonals add the corner pieces that join the cells.
const char* HatchLines(int32_t hatch)
{
    switch (hatch)
    {
    // At 3.5 a line one unit wide covers 3 to 4, exactly one row of pixels.
    case 0: return "0 3.5 m 8 3.5 l ";                                          // HS_HORIZONTAL
    case 1: return "3.5 0 m 3.5 8 l ";                                          // HS_VERTICAL
    case 2: return "0 0 m 8 8 l -1 7 m 1 9 l 7 -1 m 9 1 l ";                    // HS_FDIAGONAL
    case 3: return "0 8 m 8 0 l -1 1 m 1 -1 l 7 9 m 9 7 l ";                    // HS_BDIAGONAL
    case 4: return "0 3.5 m 8 3.5 l 3.5 0 m 3.5 8 l ";                          // HS_CROSS
    case 5: return "0 0 m 8 8 l -1 7 m 1 9 l 7 -1 m 9 1 l 0 8 m 8 0 l -1 1 m 1 -1 l 7 9 m 9 7 l ";   // HS_DIAGCROSS
    default: return nullptr;
    }
}

TOruRgb RgbOf(uint32_t color)
{
    const uint32_t c = OruColorToRGB(color);
    return TOruRgb{static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
}

std::string ColorKey(uint32_t color)
{
    // The trailing comma keeps neighbouring numbers apart: 1 and 23 give "1,23,", while 12 and 3
    // give "12,3,".
    return IntToStr(static_cast<int64_t>(OruColorToRGB(color))) + ",";
}
}

int32_t TOruPDFDevice::PatternImage(const TOruDvBrush& brush, const TOruDCState& dc, int32_t& width, int32_t& height,
                                    bool& topDown, bool stencil)
{
    TOruDibHeader header;
    const TOruByteReader info(reinterpret_cast<const uint8_t*>(brush.FBitmapInfo.data()), brush.FBitmapInfo.size());
    if (!ReadDibHeader(info, header) || header.Size > 1024 || header.Width <= 0 || header.Height == 0)
        return 0;
    // Size and row order are set before the cache lookup, because the caller needs them for a
    // reused image too.
    width = header.Width;
    height = header.Height < 0 ? -header.Height : header.Height;
    topDown = DibTopDown(header);
    // A monochrome brush takes the text colour for its 0 bits and the background for its 1 bits.
    const bool mono = brush.FStyle == bsPattern;
    const uint32_t text = ResolvedColor(dc.FTextColor), back = ResolvedColor(dc.FBkColor);
    // Only a monochrome brush has the two colours in its key, since they end up in its image: a
    // new text colour makes a new image there, but not for other brushes.
    const std::string key = std::string(stencil ? "stencil " : "brush ") + IntToStr(brush.FSerial) + "," +
                            (mono ? ColorKey(text) + ColorKey(back) : std::string());
    for (const auto& entry : FImageKeys)
        if (entry.first == key)
            return entry.second;
    std::vector<TOruRgb> colors;
    if (mono)
        colors = {RgbOf(text), RgbOf(back)};
    else
    {
        TOruBitmapDraw draw;
        draw.Header = info;
        draw.Usage = brush.FUsage;
        draw.UseColorTable = true;
        colors = BitmapColors(draw, header);
    }
    TOruDib24 dib;
    const std::string_view bits(brush.FBits);
    if (!DibTo24(header, bits, colors, dib) || dib.DroppedRows > 0)
        return 0;
    const int32_t number = stencil ? AddStencilImage(dib, false) : AddDib24Image(dib);
    if (number > 0)
        FImageKeys.emplace_back(key, number);
    return number;
}

int32_t TOruPDFDevice::AddStencilImage(const TOruDib24& dib, bool light)
{
    const std::string name = "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1);
    TOruImageData data;
    if (!StencilFromDib24(dib, name, light, data))
        return 0;
    auto stream = std::make_unique<TOruPDFStream>(this, 'I');
    stream->FExtraEntries = std::move(data.Dict);
    stream->FData = std::move(data.Samples);
    stream->FForceCompress = true;
    // The stream is written before its ownership passes on; the list's size after that is the
    // number returned.
    stream->WriteStream();
    AddXObject(std::string(), std::move(stream));
    return static_cast<int32_t>(FResources->FXObjects.size());
}

int32_t TOruPDFDevice::BrushPattern()
{
    return TilingPattern(nullptr);
}

int32_t TOruPDFDevice::StencilPattern(uint32_t color)
{
    return TilingPattern(&color);
}

std::string TOruPDFDevice::BlendOperator(TOruBlend blend)
{
    // Readers of PDF 1.3 do not blend; their hosts keep the drawing they had.
    if (!FResources || (FSettings.DrawOptions & doPdf13))
        return std::string();
    // One bit per mode, so mode 3 sets 8; the cast to eight bits leaves room for modes 0 to 7.
    FResources->FBlendModes = static_cast<uint8_t>(FResources->FBlendModes | (1u << blend));
    // Once set this stays set here, and blends inside an open form do not set it.
    FPageBlends = FPageBlends || (FCurrentPage && !FOpenForm);
    return "/" + std::string(BlendModeName(blend)) + " gs ";
}

int32_t TOruPDFDevice::TilingPattern(const uint32_t* stencil)
{
    if (!FResources || !FDocOpen)
        return 0;
    const TOruDCState& dc = DC();
    TOruPDFDeviceWorkBuffer cell(256);
    cell.FCoordDivisor = 0;
    std::string key;
    int32_t width = kHatchCell, height = kHatchCell;
    if (dc.FBrushStyle == bsHatched)
    {
        const char* lines = HatchLines(dc.FBrushHatch);
        if (!lines)
            return 0;
        // The gaps take the background colour while the background mode is opaque.
        // As a stencil the lines take the stencil's colour and the gaps stay clear.
        const uint32_t color = stencil ? *stencil : ResolvedColor(dc.FBrushColor), back = ResolvedColor(dc.FBkColor);
        const bool opaque = dc.FBkOpaque && !stencil;
        // Horizontal lines of colour 255 give "hatch 0,255,-," when the gaps are clear. The
        // background colour is then left out, so changing it still finds the same pattern.
        key = "hatch " + IntToStr(dc.FBrushHatch) + "," + ColorKey(color) + (opaque ? ColorKey(back) : std::string("-,"));
        if (opaque)
        {
            cell.WriteColor(back, "rg ");
            cell.WriteText("0 0 8 8 re f ");
        }
        cell.WriteColor(color, "RG ");
        cell.WriteText("1 w 0 J ");
        cell.WriteText(lines);
        cell.WriteText("S ");
    }
    else
    {
        const TOruBasicGDIObject* object = FObjects.GetObject(dc.FBrush);
        // The kind has to be checked before the cast to TOruDvBrush below.
        if (!object || object->FKind != okBrush)
            return 0;
        bool topDown = false;
        const int32_t image =
            PatternImage(static_cast<const TOruDvBrush&>(*object), dc, width, height, topDown, stencil != nullptr);
        if (image <= 0)
            return 0;
        key = "image " + IntToStr(image) + "," + (stencil ? ColorKey(*stencil) : std::string());
        if (stencil)
            cell.WriteColor(*stencil, "rg ");
        // The image's top row at the top of the cell.
        cell.WriteText("q ");
        cell.WriteInt(width, true);
        cell.WriteText("0 0 ");
        // For a cell 8 high, a bottom-up bitmap gets the vertical scale -8 and offset 8, which
        // puts the image's y = 1 edge at 0 and its y = 0 edge at 8. A top-down one gets 8 and 0
        // and is not flipped.
        cell.WriteInt(topDown ? height : -height, true);
        cell.WriteText("0 ");
        cell.WriteInt(topDown ? 0 : height, true);
        cell.WriteText("cm /" + XObjectResourceName(image) + " Do Q ");
    }
    // One pattern cell unit is a device pixel; the cell starts at the brush origin.
    const TOruMatrix d = DeviceToPage();
    // With a = 0.75, d = -0.75, e = 0, f = 792 and a brush origin of (4, 8), the offsets become 3
    // and 786.
    const double matrix[6] = {d.a, 0, 0, d.d, static_cast<double>(d.a) * dc.FBrushOrg.x + d.e,
                              static_cast<double>(d.d) * dc.FBrushOrg.y + d.f};
    TOruPDFDeviceWorkBuffer numbers(128);
    numbers.FCoordDivisor = 0;
    numbers.WriteFloats(matrix, 5);
    // The matrix belongs to the key because it is fixed in the pattern: the same brush at another
    // origin or scale needs a pattern of its own.
    key += std::string(numbers.View());
    for (const auto& entry : FPatternKeys)
        if (entry.first == key)
            return entry.second;
    auto stream = std::make_unique<TOruPDFStream>(this, 'P');
    const std::string w = IntToStr(width), h = IntToStr(height);
    // Steps equal to the box lay the cells edge to edge, and the box clips diagonals that run past
    // it. PaintType 1 takes the colours from the cell itself, for stencils too, and the shared
    // resources let the cell find its image by name.
    stream->FExtraEntries = "\n/Type/Pattern/PatternType 1/PaintType 1/TilingType 1\n/BBox [0 0 " + w + " " + h +
                            "]/XStep " + w + "/YStep " + h + "\n/Matrix [" + std::string(numbers.View()) +
                            "]\n/Resources " + FResources->GetReference() + "\n";
    stream->FData = std::string(cell.View());
    FResources->FPatterns.push_back(std::move(stream));
    const int32_t number = static_cast<int32_t>(FResources->FPatterns.size());
    FPatternKeys.emplace_back(key, number);
    return number;
}
