// Image XObjects of the document device: bitmaps drawn, bitmap handles, ready-made data,
// their placement, and the page thumbnail.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#include "common/OruError.h"
#include "common/OruNumbers.h"
#include "common/OruText.h"
#include "images/OruDib.h"
#include "images/OruImageData.h"
#include "images/OruImages.h"
#include "images/OruThumbnail.h"
#include "pdf/OruPdfDev.h"
#include "images/OruHostBitmaps.h"

namespace
{
int32_t ClampToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool IsBlitOnto(uint32_t rop)
{
    return rop == kRopSrcAnd || rop == kRopMergePaint || rop == kRopSrcPaint;
}

// The blend that shows a source operation on the page: AND, OR and XOR of the bitmap with what
// is there; MERGEPAINT ORs the inverted bitmap.
TOruBlend SourceBlend(uint32_t rop)
{
    switch (rop)
    {
    case kRopSrcAnd: return blMultiply;
    case kRopSrcPaint: case kRopMergePaint: return blScreen;
    case kRopSrcInvert: return blDifference;
    default: return blNormal;
    }
}

bool InvertsSource(uint32_t rop)
{
    return rop == kRopNotSrcCopy || rop == kRopMergePaint;
}

// The stream of an image: dictionary text, samples and the filter they carry.
std::unique_ptr<TOruPDFStream> MakeImageStream(TOruPDFDevice& device, TOruImageData& data)
{
    auto stream = std::make_unique<TOruPDFStream>(&device, 'I');
    stream->FExtraEntries = std::move(data.Dict);
    stream->FData = std::move(data.Samples);
    switch (data.Filter)
    {
    case ifDct:
        stream->AddDctFilter(false);
        break;
    case ifCcitt:
        // Fax data are not compressed again, so the parameters line up with a filter
        // list of the fax filter and at most the ASCII armour in front of it.
        stream->AddCcittFilter(false);
        stream->FCompressed = true;
        stream->FExtraEntries += CcittDecodeParms(data.CcittK, data.Width, data.Height,
                                                  device.FSettings.AsciiArmour == 1 || device.FSettings.AsciiArmour == 2 ? 2 : 1);
        break;
    case ifNone:
        stream->FForceCompress = data.Compress;
        break;
    }
    return stream;
}

// The colours of a 32-bit bitmap with premultiplied alpha divided by it, and the alpha as a
// 24-bit bitmap of grays in the same row order, so that both are cropped alike. False when
// the bitmap is not 32-bit in blue, green, red, alpha bytes or holds no complete row.
bool SplitAlpha(const TOruDibHeader& header, std::string_view bits, std::string& colours, TOruDib24& alpha)
{
    const bool bytes = header.Compression == kBiRgb ||
                       (header.Compression == kBiBitfields &&
                        ((header.Masks[0] == 0xFF0000 && header.Masks[1] == 0xFF00 && header.Masks[2] == 0xFF) ||
                         (header.Masks[0] == 0 && header.Masks[1] == 0 && header.Masks[2] == 0)));
    if (header.BitCount != 32 || !bytes || header.Width <= 0)
        return false;
    const uint64_t stride = DibStride(header.Width, 32);
    const uint64_t alphaStride = DibStride(header.Width, 24);
    const uint64_t rows = std::min<uint64_t>({DibRows(header), bits.size() / stride, kOruMaxDib24Bytes / alphaStride});
    if (rows == 0)
        return false;
    colours.assign(bits.data(), static_cast<size_t>(stride * rows));
    alpha.Owned.assign(static_cast<size_t>(alphaStride * rows), '\0');
    for (uint64_t row = 0; row < rows; ++row)
        for (uint64_t x = 0; x < static_cast<uint64_t>(header.Width); ++x)
        {
            char* pixel = &colours[static_cast<size_t>(row * stride + x * 4)];
            const uint32_t a = static_cast<uint8_t>(pixel[3]);
            for (int c = 0; c < 3; ++c)
            {
                const uint32_t v = static_cast<uint8_t>(pixel[c]);
                pixel[c] = static_cast<char>(a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a));
                alpha.Owned[static_cast<size_t>(row * alphaStride + x * 3 + c)] = static_cast<char>(a);
            }
        }
    alpha.Header = header;
    alpha.Header.BitCount = 24;
    alpha.Header.Height = DibTopDown(header) ? -static_cast<int32_t>(rows) : static_cast<int32_t>(rows);
    alpha.Bits = alpha.Owned;
    return true;
}

// The alpha bitmap's gray samples in the image's row order.
std::string AlphaSamples(const TOruDib24& alpha)
{
    std::string rgb;
    AppendRgbRows(alpha, rgb);
    std::string samples;
    samples.reserve(rgb.size() / 3);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        samples.push_back(rgb[i]);
    return samples;
}

// The DeviceGray soft mask of an image of width x height: its opacity samples in the image's
// row order.
std::unique_ptr<TOruPDFStream> SoftMask(TOruPDFDevice& device, std::string samples, int32_t width, int32_t height)
{
    auto stream = std::make_unique<TOruPDFStream>(&device, 'I');
    stream->FExtraEntries = "\n/Type/XObject/Subtype/Image\n/Width " + IntToStr(width) + "/Height " + IntToStr(height) +
                            "/BitsPerComponent 8\n/ColorSpace/DeviceGray\n";
    stream->FData = std::move(samples);
    stream->FForceCompress = true;
    return stream;
}

// The colour reference's red, green and blue as the image's samples hold them.
TOruRgb KeyColor(uint32_t color)
{
    return TOruRgb{static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16)};
}

// Samples red, green, blue with the picture's top row first, whatever the row order stored.
std::string RowsTopFirst(const TOruDib24& dib)
{
    std::string rgb;
    AppendRgbRows(dib, rgb);
    if (!DibTopDown(dib.Header))
        return rgb;
    const size_t row = static_cast<size_t>(dib.Header.Width) * 3;
    std::string flipped;
    flipped.reserve(rgb.size());
    for (size_t end = rgb.size(); end >= row && row > 0; end -= row)
        flipped.append(rgb, end - row, row);
    return flipped;
}

// 255 where the masking lets the image through, 0 where it keeps the destination, in the
// image's row order: pixels of the transparent colour are kept out, and so are pixels whose
// mask pixel is black (white when inverted). The mask pixel under each image pixel is read
// from the mask's corner on; image pixels beyond the mask are let through.
std::string MaskingOpacity(const TOruBitmapMasking& m, const TOruDib24& image)
{
    const size_t width = static_cast<size_t>(image.Header.Width), rows = DibRows(image.Header);
    std::string opacity(width * rows, static_cast<char>(255));
    std::string rgb = RowsTopFirst(image);
    if (m.TransparentColor != kNoTransparentColor)
    {
        const TOruRgb key = KeyColor(m.TransparentColor);
        for (size_t i = 0; i < opacity.size() && 3 * i + 2 < rgb.size(); ++i)
            if (TOruRgb{static_cast<uint8_t>(rgb[3 * i]), static_cast<uint8_t>(rgb[3 * i + 1]),
                        static_cast<uint8_t>(rgb[3 * i + 2])} == key)
                opacity[i] = 0;
    }
    TOruDibHeader header;
    TOruDib24 mask;
    if (m.MaskBits.Size() > 0 && ReadDibHeader(m.MaskInfo, header) && header.Size <= m.MaskInfo.Size())
    {
        TOruColorTable colors = ReadDibColorTable(m.MaskInfo.From(header.Size), header);
        if (colors.empty())
            colors = DefaultColorTable(header.BitCount);
        const std::string_view bits(reinterpret_cast<const char*>(m.MaskBits.Data()), m.MaskBits.Size());
        if (DibTo24(header, bits, colors, mask))
        {
            CropDib24(mask, m.MaskX, m.MaskY, static_cast<int32_t>(width), static_cast<int32_t>(rows));
            const std::string maskRgb = RowsTopFirst(mask);
            const size_t maskWidth = static_cast<size_t>(mask.Header.Width), maskRows = DibRows(mask.Header);
            for (size_t y = 0; y < rows && y < maskRows; ++y)
                for (size_t x = 0; x < width && x < maskWidth; ++x)
                {
                    const char* p = &maskRgb[3 * (y * maskWidth + x)];
                    const bool white = static_cast<uint8_t>(p[0]) + static_cast<uint8_t>(p[1]) + static_cast<uint8_t>(p[2]) >= 384;
                    if (white == m.MaskInverted)
                        opacity[y * width + x] = 0;
                }
        }
    }
    if (DibTopDown(image.Header))   // back to the stored order: the image's first row is the bottom one
    {
        std::string flipped;
        flipped.reserve(opacity.size());
        for (size_t end = opacity.size(); end >= width && width > 0; end -= width)
            flipped.append(opacity, end - width, width);
        opacity.swap(flipped);
    }
    return opacity;
}

std::string XObjectName(const TOruPDFStream& stream, size_t index)
{
    return stream.FResourceName.empty() ? "orut" + IntToStr(static_cast<int64_t>(index) + 1) : stream.FResourceName;
}
}

std::string FormMatrixNumber(double value)
{
    if (value == std::floor(value) && std::fabs(value) < 1e9)
        return IntToStr(static_cast<int64_t>(value));
    TOruPDFDeviceWorkBuffer number(32);
    number.WriteFloat(value);
    std::string text(number.View());
    text.pop_back();                    // the blank after the number
    return text;
}

TOruPDFStream& TOruPDFDevice::AddXObject(const std::string& key, std::unique_ptr<TOruPDFStream> stream)
{
    OruAssert(FResources != nullptr, "Device is not open!");
    TOruPDFStream& added = *stream;
    FResources->FXObjects.emplace_back(key, std::move(stream));
    return added;
}

void TOruPDFDevice::AppendContent(std::string_view text)
{
    if (!CheckOutput() || !FOutputOpen)
        return;
    EndText();
    FBuffer->WriteText(text);
}

std::unique_ptr<TOruPDFStream> TOruPDFDevice::ImageFromDIB(const TOruDibHeader& header, std::string_view bits,
                                                           const std::vector<TOruRgb>& colors, uint32_t rop,
                                                           const TOruBitmapDraw* crop, uint32_t& droppedRows)
{
    droppedRows = 0;
    const std::string name = "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1);
    const bool masks = (FSettings.DrawOptions & doPdf13) != 0;
    TOruImageData data;
    // Masks (for PDF 1.3 readers) show MERGEPAINT their own way.
    const bool inverted = InvertsSource(rop) && !(masks && FMaskBitmap);
    // A masked 1-bit bitmap goes the 24-bit way, where its masking is applied.
    if (header.BitCount == 1 && !(crop && crop->Masking.Any()))
    {
        const bool invert = (!colors.empty() && colors[0] == TOruRgb{255, 255, 255}) != inverted;
        // After the inversion 1 is white. A bitmap painted with OR leaves its black
        // pixels transparent; every other case lets the white through.
        std::string mask;
        if (masks && (FMaskBitmap || (FSettings.DrawOptions & doSkipWhite) != 0))
            mask = rop == kRopSrcPaint ? "/Mask [0 0]" : "/Mask [1 1]";
        if (!ImageFromMonoDib(header, bits, invert, name, mask, data))
            return nullptr;
        droppedRows = DibRows(header) - static_cast<uint32_t>(data.Height);
    }
    else
    {
        // Blended bitmaps draw their colours divided by their alpha, which becomes the soft mask.
        std::string unpremultiplied;
        TOruDib24 alpha;
        const bool hasAlpha = crop && crop->SourceAlpha && SplitAlpha(header, bits, unpremultiplied, alpha);
        TOruDib24 dib;
        if (!DibTo24(header, hasAlpha ? std::string_view(unpremultiplied) : bits, colors, dib))
            return nullptr;
        droppedRows = dib.DroppedRows;
        if (crop && crop->Crop && crop->SrcWidth > 0 && crop->SrcHeight > 0)
        {
            CropDib24(dib, crop->SrcX, crop->SrcY, crop->SrcWidth, crop->SrcHeight);
            if (hasAlpha)
                CropDib24(alpha, crop->SrcX, crop->SrcY, crop->SrcWidth, crop->SrcHeight);
        }
        const int32_t quality = FSettings.JpegCompression && !inverted ? std::min(FSettings.JpegQuality, 90) : 0;
        // A colour bitmap blitted onto the page keeps what it would not change visible.
        std::string mask;
        if (masks && quality == 0 && FMaskBitmap && IsBlitOnto(rop))
            mask = rop == kRopSrcPaint ? "/Mask [0 0 0 0 0 0]" : "/Mask [255 255 255 255 255 255]";
        const int32_t width = dib.Header.Width, height = static_cast<int32_t>(DibRows(dib.Header));
        std::string opacity;
        if (crop && crop->Masking.Any())
        {
            // A colour key alone is exact on lossless samples; JPEG's are not, and a mask
            // bitmap is a picture of its own.
            if (quality == 0 && crop->Masking.MaskBits.Size() == 0)
            {
                const TOruRgb key = KeyColor(crop->Masking.TransparentColor);
                mask = "/Mask [" + IntToStr(key.R) + " " + IntToStr(key.R) + " " + IntToStr(key.G) + " " +
                       IntToStr(key.G) + " " + IntToStr(key.B) + " " + IntToStr(key.B) + "]";
            }
            else
                opacity = MaskingOpacity(crop->Masking, dib);
        }
        else if (hasAlpha)
            opacity = AlphaSamples(alpha);      // the constant opacity goes with the placement
        if (!opacity.empty())
        {
            std::unique_ptr<TOruPDFStream> soft = SoftMask(*this, std::move(opacity), width, height);
            mask = "/SMask " + soft->GetReference() + "\n";
            soft->WriteStream();        // written and numbered now; the image refers to it
        }
        if (inverted)
            mask += "/Decode [1 0 1 0 1 0]\n";
        if (!ImageFromDib24(dib, name, quality, mask, data))
            DebugOutput("Quov: Problem when compressing JPEG Data");
    }
    auto stream = MakeImageStream(*this, data);
    stream->WriteStream();              // the samples are released as soon as they are written
    return stream;
}

std::unique_ptr<TOruPDFStream> TOruPDFDevice::StencilFromDIB(const TOruDibHeader& header, std::string_view bits,
                                                             const std::vector<TOruRgb>& colors,
                                                             const TOruBitmapDraw& draw, uint32_t& droppedRows)
{
    TOruDib24 dib;
    if (!DibTo24(header, bits, colors, dib))
        return nullptr;
    droppedRows = dib.DroppedRows;
    if (draw.Crop && draw.SrcWidth > 0 && draw.SrcHeight > 0)
        CropDib24(dib, draw.SrcX, draw.SrcY, draw.SrcWidth, draw.SrcHeight);
    const std::string name = "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1);
    TOruImageData data;
    if (!StencilFromDib24(dib, name, draw.StencilLight, data))
        return nullptr;
    auto stream = MakeImageStream(*this, data);
    stream->WriteStream();
    return stream;
}

int32_t TOruPDFDevice::AddDib24Image(const TOruDib24& dib)
{
    const std::string name = "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1);
    TOruImageData data;
    ImageFromDib24(dib, name, 0, "", data);
    auto stream = MakeImageStream(*this, data);
    stream->WriteStream();
    AddXObject(std::string(), std::move(stream));
    return static_cast<int32_t>(FResources->FXObjects.size());
}

std::string TOruPDFDevice::XObjectResourceName(int32_t number) const
{
    const size_t index = static_cast<size_t>(number - 1);
    return XObjectName(*FResources->FXObjects.at(index).second, index);
}

std::vector<TOruRgb> TOruPDFDevice::BitmapColors(const TOruBitmapDraw& b, const TOruDibHeader& header)
{
    const TOruByteReader table = b.Header.From(std::min<size_t>(header.Size, b.Header.Size()));
    const TOruDvPalette* palette = nullptr;
    if (const TOruBasicGDIObject* object = FObjects.GetObject(DC().FPalette); object && object->FKind == okPalette)
        palette = static_cast<const TOruDvPalette*>(object);
    const size_t paletteCount =
        palette ? std::min(palette->FEntries.size(), static_cast<size_t>(std::max(palette->FCount, 0))) : 0;
    const auto entry = [&](size_t index) {
        const uint32_t e = palette->FEntries[index < paletteCount ? index : 0];    // red in the low byte
        return TOruRgb{static_cast<uint8_t>(e), static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e >> 16)};
    };
    std::vector<TOruRgb> colors;
    if (b.Usage == kDibPalColors)
    {
        // The table holds 16-bit indices into the selected palette.
        if (paletteCount > 0)
        {
            TOruByteReader r = table;
            for (uint32_t i = 0, n = DibColorCount(header); i < n && r.Has(2); ++i)
                colors.push_back(entry(r.U16LE()));
        }
    }
    else if (b.UseColorTable)
        colors = ReadDibColorTable(table, header);
    if (colors.empty())
        for (size_t i = 0; i < paletteCount; ++i)
            colors.push_back(entry(i));
    if (colors.empty())
        colors = DefaultColorTable(header.BitCount);
    return colors;
}

int32_t TOruPDFDevice::DrawBitmap(const TOruBitmapDraw& b)
{
    if (!FImageKey.empty())
    {
        const std::string key = UpperAscii(FImageKey);
        const auto it = std::find_if(FImageKeys.begin(), FImageKeys.end(),
                                     [&](const std::pair<std::string, int32_t>& e) { return e.first == key; });
        if (it != FImageKeys.end())
        {
            TOruDibHeader stored;
            if (b.Parallelogram)
                PlaceImageOnCorners(it->second, b.Corners, ReadDibHeader(b.Header, stored) && DibTopDown(stored), 1);
            else if (std::fabs(b.Width) > 0)
                PlaceImage(it->second, b.X, b.Y, b.Width, b.Height, b.ConstantAlpha);
            FImageKey.clear();
            return it->second;
        }
    }
    TOruDibHeader header;
    if (std::fabs(b.Width) < 0.01f || std::fabs(b.Height) < 0.01f || !FDocOpen || !FResources)
        return 0;
    const bool headerRead = ReadDibHeader(b.Header, header);
    if (headerRead && header.Size > 1024)
        return 0;

    int32_t number = 0;
    std::unique_ptr<TOruPDFStream> stream;
    uint32_t dropped = 0;
    if (headerRead)
    {
        try
        {
            const std::vector<TOruRgb> colors = BitmapColors(b, header);
            const std::string_view bits(reinterpret_cast<const char*>(b.Bits.Data()), b.Bits.Size());
            stream = b.StencilFill.empty() ? ImageFromDIB(header, bits, colors, b.Rop, &b, dropped)
                                           : StencilFromDIB(header, bits, colors, b, dropped);
        }
        catch (const std::bad_alloc&)
        {
            stream.reset();             // reported below as a bitmap that gives no image
        }
    }
    if (stream)
    {
        number = static_cast<int32_t>(FResources->FXObjects.size()) + 1;
        AddXObject(FImageKey.empty() ? std::string() : UpperAscii(FImageKey), std::move(stream));

        // Rows the data lacked shorten the picture proportionally; the rows present are the
        // bottom ones of a bottom-up bitmap and the top ones of a top-down bitmap.
        const uint32_t rows = DibRows(header);
        float y = b.Y;
        float h = b.Height;
        if (dropped > 0 && rows > 0)
        {
            const float kept = h * static_cast<float>(rows - dropped) / static_cast<float>(rows);
            if (!DibTopDown(header))
                y += h - kept;
            h = kept;
        }
        if (b.Parallelogram)
            PlaceImageOnCorners(number, b.Corners, DibTopDown(header),
                                rows > 0 ? static_cast<double>(rows - std::min(dropped, rows)) / rows : 1);
        else
        {
            if (DibTopDown(header))
            {
                y += h;
                h = -h;
            }
            // Blended, or a stencil in its fill; a blend the output cannot show leaves a plain copy.
            const TOruBlend blend = b.StencilFill.empty() ? SourceBlend(b.Rop) : blNormal;
            std::string state = LocalBlend(blend);
            if (state.empty() && blend != WrittenState().FBlend)
                state = LocalBlend(blNormal);
            if (std::fabs(h) > 0)
                PlaceImage(number, b.X, y, b.Width, h, b.ConstantAlpha, state + b.StencilFill);
        }
    }
    else
        HostMessage(2, "");
    if (!FImageKey.empty())
    {
        if (number > 0)
            FImageKeys.emplace_back(UpperAscii(FImageKey), number);
        FImageKey.clear();
    }
    return number;
}

std::unique_ptr<TOruPDFStream> TOruPDFDevice::ImageFromBitmapHandle(const TOruBitmapObject& bitmap,
                                                                    const std::vector<TOruRgb>* palette,
                                                                    bool thumbnail)
{
    const TOruDibHeader header = OruBitmapHeader(bitmap);
    const std::string name =
        thumbnail ? std::string() : "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1);
    TOruImageData data;
    TOruBitmapRows rows;
    if (header.Planes == 1 && header.BitCount == 1)
    {
        try
        {
            if (!OruBitmapRows(bitmap, 1, palette, rows))
                return nullptr;
        }
        catch (const std::bad_alloc&)
        {
            HostMessage(2, "MONOCHROME: Cannot allocate Memory");
            return nullptr;
        }
        std::string mask;
        if ((FSettings.DrawOptions & doPdf13) != 0 && (FSettings.DrawOptions & doSkipWhite) != 0)
            mask = "/Mask [1 1]";
        if (!ImageFromMonoDib(rows.Header, rows.Rows, false, name, mask, data))
            return nullptr;
    }
    else
    {
        try
        {
            if (!OruBitmapRows(bitmap, 24, palette, rows))
                return nullptr;
        }
        catch (const std::bad_alloc&)
        {
            HostMessage(2, "RGB: Cannot allocate Memory");
            return nullptr;
        }
        TOruDib24 dib;
        dib.Header = rows.Header;
        dib.Bits = rows.Rows;
        const bool small = header.Width <= 8 && DibRows(header) <= 8;
        const int32_t quality = small || !FSettings.JpegCompression || thumbnail ? 0 : FSettings.JpegQuality;
        if (!ImageFromDib24(dib, name, quality, "", data))
            DebugOutput("Quov: Problem when compressing JPEG Data");
    }
    return MakeImageStream(*this, data);
}

int32_t TOruPDFDevice::AddBitmapHandle(uint32_t handle)
{
    const TOruBitmapObject* bitmap = OruFindBitmap(handle);
    std::unique_ptr<TOruPDFStream> stream;
    if (bitmap && FDocOpen && FResources)
        stream = ImageFromBitmapHandle(*bitmap, nullptr, false);
    if (!stream)
    {
        HostMessage(2, "");
        return -1;
    }
    stream->WriteStream();
    AddXObject(std::string(), std::move(stream));
    return static_cast<int32_t>(FResources->FXObjects.size());
}

int32_t TOruPDFDevice::AddImageData(uint32_t handle, const void* data, int32_t length, int32_t kind, int32_t width,
                                    int32_t height)
{
    if (handle != 0)
        if (const TOruBitmapObject* bitmap = OruFindBitmap(handle))
        {
            width = bitmap->Header.Width;
            height = static_cast<int32_t>(std::min<uint32_t>(DibRows(bitmap->Header), INT32_MAX));
        }
    if (width == 0 || height == 0 || !FDocOpen || !FResources)
        return -1;
    std::string name = "orut" + IntToStr(static_cast<int64_t>(FResources->FXObjects.size()) + 1);
    std::string ownName;
    if (!FImageName.empty())
    {
        ownName = name = FImageName;
        FImageName.clear();
    }
    const std::string_view bytes =
        data && length > 0 ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(length))
                           : std::string_view();
    TOruImageData image;
    std::string problem;
    if (!ImageFromRawData(kind, bytes, width, height, name, image, problem))
    {
        HostMessage(2, problem);
        return -1;
    }
    auto stream = MakeImageStream(*this, image);
    stream->FResourceName = ownName;
    stream->WriteStream();
    AddXObject(ownName, std::move(stream));
    return static_cast<int32_t>(FResources->FXObjects.size());
}

std::string TOruPDFDevice::OpacityOperator(uint8_t opacity)
{
    if (opacity == 255 || !FResources)
        return std::string();
    FResources->FOpacities.set(opacity);
    return "/Ca" + IntToStr(opacity) + " gs ";
}

void TOruPDFDevice::PlaceImage(int32_t number, float x, float y, float w, float h, uint8_t opacity,
                               const std::string& state)
{
    if ((number <= 0 && FImageName.empty()) || std::fabs(w) < 0.01f || std::fabs(h) < 0.01f)
        return;
    // A number this document has not given out (a host's record kept from another
    // document) would name a resource that does not exist.
    if (number > 0 && (!FResources || static_cast<size_t>(number) > FResources->FXObjects.size()))
        return;
    if (InPathBracket() || !CheckOutput())
        return;                         // neither a page nor a form receives drawing
    BeginGraphics();
    DrawThumbnailRect(RoundEven(x), RoundEven(y), RoundEven(w), RoundEven(h), 0xC0C0C0);
    if (DC().FYAxisUp)
        h = -h;
    // The unit square goes to the rectangle in the content's coordinates: x as it is, y
    // measured up from the y reference of the matrix in force.
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteText("q ");
    b.WriteText(state.empty() ? LocalBlend(blNormal) : state);
    b.WriteText(OpacityOperator(opacity));
    b.WriteScaledFloat(w);
    b.WriteText("0 0 ");
    b.WriteScaledFloat(h);
    b.WriteScaledFloat(x);
    b.WriteScaledFloat(static_cast<double>(FDCStack.FMapping.YReference) - y - h);
    b.WriteText("cm ");
    if (number > 0)
    {
        // An image with a name of its own is listed under that name in the resources.
        const auto& xobjects = FResources->FXObjects;
        b.WriteText("/" + XObjectName(*xobjects[number - 1].second, number - 1) + " ");
    }
    else
    {
        b.WriteText("/" + FImageName + " ");
        FImageName.clear();
    }
    b.WriteText("Do Q\n");
}

void TOruPDFDevice::PlaceImageOnCorners(int32_t number, const TOruPoint corners[3], bool topDown, double keptRows)
{
    if (number <= 0 || !FResources || static_cast<size_t>(number) > FResources->FXObjects.size() || InPathBracket() ||
        !CheckOutput())
        return;
    BeginGraphics();
    // The image's first row is the picture's top row, or its bottom row for a top-down bitmap;
    // rows the data lacked shorten the picture from its other end.
    const double x0 = corners[0].x, y0 = PageY(corners[0].y);
    const double x1 = corners[1].x, y1 = PageY(corners[1].y);
    const double x2 = corners[2].x, y2 = PageY(corners[2].y);
    const double across[2] = {x1 - x0, y1 - y0};
    const double down[2] = {(x2 - x0) * keptRows, (y2 - y0) * keptRows};
    if (across[0] * down[1] - across[1] * down[0] == 0)
        return;                         // a parallelogram without area shows nothing
    const double k = FBuffer->FCoordDivisor > 1 ? FBuffer->FCoordDivisor : 1;
    double m[6];
    if (topDown)
    {
        const double values[6] = {across[0], across[1], down[0], down[1], x0, y0};
        std::copy(values, values + 6, m);
    }
    else
    {
        const double values[6] = {across[0], across[1], -down[0], -down[1], x2, y2};
        std::copy(values, values + 6, m);
    }
    for (double& v : m)
        v /= k;
    TOruPDFDeviceWorkBuffer& b = *FBuffer;
    b.WriteText("q " + LocalBlend(blNormal));
    b.WriteFloats(m, 5);
    b.WriteText(" cm /" + XObjectName(*FResources->FXObjects[number - 1].second, number - 1) + " Do Q\n");
}

void TOruPDFDevice::PrepareThumbnail(bool landscape)
{
    if (!FSettings.Thumbnails)
    {
        FThumbnailBitmap.reset();
        return;
    }
    if (!FThumbnailBitmap)
        FThumbnailBitmap = std::make_unique<TOruThumbnail>();
    FThumbnailBitmap->Prepare(FPageWidth, FPageHeight, landscape);
}

void TOruPDFDevice::DrawThumbnailRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color)
{
    if (!FSettings.Thumbnails || !FThumbnailBitmap || !FCurrentPage)
        return;
    // Two corners in page points from the top, whatever the mapping of the drawing.
    TOruPoint p0, p1;
    TransformToPage(x, y, p0);
    TransformToPage(ClampToInt32(static_cast<int64_t>(x) + w), ClampToInt32(static_cast<int64_t>(y) + h), p1);
    if (FDCStack.FYAxisUp)
    {
        p0.y = FPageHeight - p0.y;
        p1.y = FPageHeight - p1.y;
    }
    const int64_t width = static_cast<int64_t>(p1.x) - p0.x, height = static_cast<int64_t>(p1.y) - p0.y;
    FThumbnailBitmap->FillRect(p0.x, p0.y, ClampToInt32(width), ClampToInt32(height),
                               {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                                static_cast<uint8_t>(color >> 16)});     // a colour reference: red lowest
}

void TOruPDFDevice::SetThumbnailFromHandle(uint32_t handle)
{
    // Without a current page there is no page to carry the thumbnail.
    if (!FCurrentPage)
        return;
    const TOruBitmapObject* bitmap = OruFindBitmap(handle);
    std::unique_ptr<TOruPDFStream> stream;
    if (bitmap)
        stream = ImageFromBitmapHandle(*bitmap, nullptr, true);
    if (!stream)
    {
        HostMessage(2, "");
        return;
    }
    FCurrentPage->FThumb = std::move(stream);
}

int32_t TOruPDFDevice::ImageAction(const TOruImageRequest& r)
{
    float left = static_cast<float>(r.Left), top = static_cast<float>(r.Top);
    float w = static_cast<float>(r.Width), h = static_cast<float>(r.Height);
    // The host's rectangle is in points from the top-left page corner; placement is in the
    // logical units of the drawing, so the current scale and offset are undone.
    const TOruMatrix& m = FDCStack.GetMatrix();
    if (m.a != 0 && m.d != 0 && m.b == 0 && m.c == 0)
    {
        left = static_cast<float>((static_cast<double>(left) - m.e) / m.a);
        w = static_cast<float>(w / static_cast<double>(m.a));
        top = static_cast<float>((static_cast<double>(top) - m.f - FDCStack.FMapping.PageHeightPts) / m.d);
        h = static_cast<float>(h / static_cast<double>(m.d));
    }
    int32_t number = 0;
    if (r.Number > 0)
        number = r.Number;
    else if (r.BitmapHandle != 0)
        number = AddBitmapHandle(r.BitmapHandle);
    else if (r.BitmapInfo && r.Bits)
    {
        // The host's BITMAPINFO and bits, sized from the header as GDI takes them.
        TOruDibHeader header;
        const bool read = ReadDibHeader(TOruByteReader(static_cast<const uint8_t*>(r.BitmapInfo), kDibHeaderSize), header);
        const uint64_t infoSize = read ? OruDibInfoSize(header) : 0;
        const uint64_t bitsSize = read ? OruDibBitsSize(header) : 0;
        if (infoSize == 0 || bitsSize == 0)
        {
            HostMessage(2, "");
            return 0;
        }
        TOruBitmapDraw draw;
        draw.UseColorTable = true;
        draw.X = left;
        draw.Y = top;
        draw.Width = w;
        draw.Height = h;
        draw.Header = TOruByteReader(static_cast<const uint8_t*>(r.BitmapInfo), static_cast<size_t>(infoSize));
        draw.ColorTable = draw.Header.From(kDibHeaderSize);
        draw.Bits = TOruByteReader(static_cast<const uint8_t*>(r.Bits), static_cast<size_t>(bitsSize));
        return DrawBitmap(draw);
    }
    else if (r.Data)
        number = AddImageData(0, r.Data, r.DataLength, r.DataKind, r.DataWidth, r.DataHeight);
    else
        throw TOruError("Wrong Arguments for ORUPDF_EXBITMAP");
    if (number > 0)
        PlaceImage(number, left, top, w, h);
    return number;
}
