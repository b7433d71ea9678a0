// Dictionary text and samples of image XObjects.
#include "images/OruImageData.h"

#include <algorithm>

#include "common/OruNumbers.h"
#include "content/OruWorkBuffer.h"
#include "images/OruJpeg.h"

namespace
{
std::string SizeText(int32_t w, int32_t h)
{
    return "/Width " + IntToStr(w) + "\n" + "/Height " + IntToStr(h) + "\n";
}

// Components per sample of the raw kinds, 0 for the others.
int RawComponents(int32_t kind)
{
    switch (kind)
    {
    case 8: return 3;
    case 9: return 4;
    case 10: return 1;
    default: return 0;
    }
}

// The default covers the RGB kinds 2 (JPEG) and 8 (raw). Fax kinds do not come here, as
// ImageFromRawData writes their 1-bit gray entry itself.
const char* ColorSpaceText(int32_t kind)
{
    switch (kind)
    {
    case 6:
    case 9: return "/BitsPerComponent 8/ColorSpace/DeviceCMYK\n";
    case 7:
    case 10: return "/BitsPerComponent 8/ColorSpace/DeviceGray\n";
    default: return "/BitsPerComponent 8/ColorSpace/DeviceRGB\n";
    }
}
}

std::string ImageHeadText(const std::string& name)
{
    // A thumbnail has no name and needs none of these entries, so the dictionary then starts with
    // its size.
    if (name.empty())
        return std::string();
    return "/Type/XObject\n/Subtype/Image\n/Name/" + name + "\n";
}

bool ImageFromDib24(const TOruDib24& dib, const std::string& name, int32_t jpegQuality,
                    const std::string& maskText, TOruImageData& out)
{
    out = TOruImageData();
    out.Width = dib.Header.Width;
    out.Height = static_cast<int32_t>(DibRows(dib.Header));
    // JPEG holds at most 65,500 pixels a side; wider or taller images are compressed with Flate.
    constexpr int32_t kMaxJpegSide = 65500;
    // A quality of 0 or less selects Flate, and so does a side above the limit: 70000 x 10 pixels
    // at quality 75 still becomes an image, just not a JPEG.
    if (jpegQuality > 0 && out.Width > 0 && out.Height > 0 && out.Width <= kMaxJpegSide && out.Height <= kMaxJpegSide)
    {
        out.Dict = "\n/Type/XObject/Subtype/Image\n/Name/" + name + "\n" + SizeText(out.Width, out.Height) +
                   "/BitsPerComponent " + "8" + "\n" + "/ColorSpace/" + "DeviceRGB" + "\n" + maskText;
        // Compress stays false here because DCT data are already compressed.
        out.Filter = ifDct;
        // The dictionary is complete before compression starts, so on false it is filled in while
        // Samples may hold only part of a JPEG.
        return AppendJpegFromDib(dib, jpegQuality, out.Samples);
    }
    out.Dict = "\n" + ImageHeadText(name) + SizeText(out.Width, out.Height) + "/BitsPerComponent " + "8" + "\n" +
               "/ColorSpace/DeviceRGB" + "\n" + maskText;
    // Filter stays ifNone: the samples are raw and the stream is asked to compress them.
    out.Compress = true;
    AppendRgbRows(dib, out.Samples);
    return true;
}

bool StencilFromDib24(const TOruDib24& dib, const std::string& name, bool light, TOruImageData& out)
{
    out = TOruImageData();
    out.Width = dib.Header.Width;
    out.Height = static_cast<int32_t>(DibRows(dib.Header));
    // This check also protects the division by width below.
    if (out.Width <= 0 || out.Height <= 0)
        return false;
    std::string rgb;
    AppendRgbRows(dib, rgb);
    const size_t width = static_cast<size_t>(out.Width);
    // Rows are counted from the samples really produced, three bytes a pixel, so the loops cannot
    // read past rgb.
    const size_t rows = rgb.size() / 3 / width;
    // Mask rows are padded to whole bytes, not to 4 bytes as in a DIB: a width of 10 takes 2
    // bytes.
    const size_t stride = (width + 7) / 8;
    // Sample 0 paints; a set bit keeps the page.
    out.Samples.assign(stride * rows, '\0');
    for (size_t row = 0; row < rows; ++row)
        for (size_t x = 0; x < width; ++x)
        {
            const char* p = &rgb[(row * width + x) * 3];
            // With light false, a dark pixel compares unequal and its bit stays 0, so it paints,
            // while other pixels get a 1. With light true the two swap. In a row of 10 pixels,
            // pixel 9 is bit 0x40 of byte 1.
            if (OruIsDark(static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2])) == light)
                out.Samples[row * stride + x / 8] = static_cast<char>(out.Samples[row * stride + x / 8] | (0x80 >> (x % 8)));
        }
    // The height is corrected before the dictionary text is built, so that /Height agrees with the
    // samples.
    out.Height = static_cast<int32_t>(rows);
    out.Dict = "\n" + ImageHeadText(name) + SizeText(out.Width, out.Height) + "/ImageMask true/BitsPerComponent 1\n";
    out.Compress = true;
    return rows > 0;
}

bool ImageFromMonoDib(const TOruDibHeader& header, std::string_view bits, bool invert, const std::string& name,
                      const std::string& maskText, TOruImageData& out)
{
    out = TOruImageData();
    if (header.Width <= 0)
        return false;
    // AppendMonoRows leaves out rows the data lack, so its count, and not the header's height,
    // becomes the image height.
    const uint32_t rows = AppendMonoRows(header, bits, invert, out.Samples);
    if (rows == 0)
        return false;
    out.Width = header.Width;
    out.Height = static_cast<int32_t>(rows);
    out.Dict = "\n" + ImageHeadText(name) + SizeText(out.Width, out.Height) +
               "/BitsPerComponent 1/ColorSpace/DeviceGray" + "\n" + maskText;
    out.Compress = true;
    return true;
}

// Kinds 3 to 5 are fax data, 2, 6 and 7 are JPEG, and 8 to 10 are raw samples. Fax and JPEG data
// are copied as they come under their own filter, raw samples are cut to whole rows and
// compressed. Each false return sets problem, and success leaves it as it was.
bool ImageFromRawData(int32_t kind, std::string_view data, int32_t width, int32_t height,
                      const std::string& name, TOruImageData& out, std::string& problem)
{
    out = TOruImageData();
    const bool known = kind >= 2 && kind <= 10;
    // Kind and data are tested before the size, so an unknown kind with a bad size reports the
    // format.
    if (!known || data.empty())
    {
        problem = "Unknow data format";
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        problem = "Invalid bitmap";
        return false;
    }
    const std::string head = "\n/Type/XObject/Subtype/Image\n/Name/" + name + "\n";
    out.Width = width;
    out.Height = height;
    if (kind >= 3 && kind <= 5)
    {
        // The fax parameters go into /DecodeParms when the stream is written, where the
        // filter list is known; the dictionary keeps the image size.
        out.Dict = head + SizeText(width, height) + "/BitsPerComponent 1 /ColorSpace/DeviceGray" + "\n";
        out.Filter = ifCcitt;
        // In PDF a negative K means Group 4, 0 means one-dimensional Group 3, and a positive K
        // means mixed one- and two-dimensional Group 3.
        out.CcittK = kind == 3 ? -1 : kind == 4 ? 0 : 1;
        out.Samples.assign(data);
        return true;
    }
    if (kind == 2 || kind == 6 || kind == 7)
    {
        // Only the first bytes are examined. The size in the dictionary is the caller's and is not
        // compared with the one inside the JPEG.
        if (!LooksLikeJpeg(data.data(), data.size()))
        {
            problem = "Invalid bitmap";
            return false;
        }
        out.Dict = head + SizeText(width, height) + ColorSpaceText(kind);
        out.Filter = ifDct;
        out.Samples.assign(data);
        return true;
    }
    // Raw samples: only complete rows are kept, so the reader never runs short.
    const uint64_t rowBytes = static_cast<uint64_t>(width) * RawComponents(kind);
    // Only kinds 8 to 10 get this far, so RawComponents is not 0 and the division is defined. At
    // kind 8 and width 10 a row is 30 bytes: 100 bytes for a height of 5 give 3 rows, and 90 bytes
    // are kept. Surplus data beyond the height are cut as well.
    const uint64_t rows = std::min<uint64_t>(static_cast<uint64_t>(height), data.size() / rowBytes);
    if (rows == 0)
    {
        problem = "Invalid bitmap";
        return false;
    }
    out.Height = static_cast<int32_t>(rows);
    out.Dict = head + SizeText(width, out.Height) + ColorSpaceText(kind);
    out.Compress = true;
    out.Samples.assign(data.substr(0, static_cast<size_t>(rowBytes * rows)));
    return true;
}

// /DecodeParms runs parallel to the filter list, so each filter before the fax one needs a null. A
// filterCount of 3 gives two nulls and then the parameters, while 1 gives the parameters alone.
std::string CcittDecodeParms(int32_t k, int32_t columns, int32_t rows, int filterCount)
{
    const std::string parms = "<</K " + IntToStr(k) + " /Columns " + IntToStr(columns) + " /Rows " + IntToStr(rows) + ">>";
    std::string text = "/DecodeParms [";
    for (int i = 1; i < filterCount; ++i)
        text += "null ";
    return text + parms + "]\n";
}
