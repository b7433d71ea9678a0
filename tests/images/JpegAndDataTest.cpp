// JPEG quality setting and encoder, and the dictionary texts of image data.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "images/OruDib.h"
#include "images/OruImageData.h"
#include "images/OruJpeg.h"

namespace
{
// A bottom-up 24-bit DIB of w x h with pixel (x, y from the top) = colour f(x, y).
TOruDib24 Gradient(int32_t w, int32_t h, std::string& storage)
{
    // The pixel bytes are built in the caller's string; each test declares that string before the
    // DIB, so it outlives it.
    TOruDib24 dib;
    dib.Header.Width = w;
    dib.Header.Height = h;
    dib.Header.BitCount = 24;
    // DIB rows are padded to a multiple of 4 bytes: 17 pixels take 51 bytes and a stride of 52, 3
    // pixels take 9 and a stride of 12. The padding stays zero.
    const uint64_t stride = DibStride(w, 24);
    storage.assign(stride * h, '\0');
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            // Bottom-up storage puts the top row last: with 17 x 9 pixels, y = 0 starts at byte 52
            // * 8 = 416.
            char* p = &storage[stride * (h - 1 - y) + 3 * x];
            p[0] = static_cast<char>(0);        // blue
            p[1] = static_cast<char>(8 * y);    // green grows downwards
            p[2] = static_cast<char>(200);      // red
        }
    dib.Bits = storage;
    return dib;
}

// Rows in Pixels run from the top without padding, Width * Components bytes each.
struct TDecoded
{
    int Width = 0, Height = 0, Components = 0;
    std::string Pixels;
};

// Decodes with libjpeg directly, so the encoder is checked against a reader other than the
// engine's own code.
TDecoded DecodeJpeg(const std::string& data)
{
    TDecoded out;
    jpeg_decompress_struct info{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before the decompressor is created, since creating it
    // can already report errors.
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    // The output fields hold their final values only once decompression has started.
    out.Width = info.output_width;
    out.Height = info.output_height;
    out.Components = info.output_components;
    std::string row(out.Width * out.Components, '\0');
    // jpeg_read_scanlines advances output_scanline, which ends the loop; jpeg_finish_decompress
    // needs all the rows read first.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW p = reinterpret_cast<JSAMPROW>(&row[0]);
        jpeg_read_scanlines(&info, &p, 1);
        out.Pixels += row;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}
}

TEST(Jpeg, SettingSelectsQuality)
{
    // Settings 1 to 5 are steps, and a negative setting is the quality itself with its sign
    // turned, so -95 gives 95. Zero leaves JPEG off; 9, beyond the steps, still turns it on, at
    // 25.
    const struct { int32_t setting; bool on; int32_t quality; } kCases[] = {
        {0, false, 25}, {1, true, 10}, {2, true, 25}, {3, true, 50}, {4, true, 75}, {5, true, 100},
        {-95, true, 95}, {-60, true, 60}, {9, true, 25},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.setting);
        bool on = false;
        int32_t quality = 25;
        ApplyJpegSetting(c.setting, on, quality);
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(quality, c.quality);
    }
}

TEST(Jpeg, CompressesTopRowFirstAsRgb)
{
    std::string storage;
    // Neither 17 nor 9 is a multiple of the 8-pixel JPEG block, so the decoded size also shows
    // that partial blocks are cut back to the real size.
    const TOruDib24 dib = Gradient(17, 9, storage);
    // The encoder must append: the text already in the string stays, and the JPEG starts at byte
    // 6.
    std::string jpeg = "prefix";
    ASSERT_TRUE(AppendJpegFromDib(dib, 90, jpeg));
    ASSERT_EQ(jpeg.compare(0, 6, "prefix"), 0);
    const TDecoded d = DecodeJpeg(jpeg.substr(6));
    ASSERT_EQ(d.Width, 17);
    ASSERT_EQ(d.Height, 9);
    ASSERT_EQ(d.Components, 3);
    // First row: red 200, green 0; last row: green 64.
    EXPECT_NEAR(static_cast<uint8_t>(d.Pixels[0]), 200, 8);
    EXPECT_NEAR(static_cast<uint8_t>(d.Pixels[1]), 0, 8);
    // Green of the first pixel in row 8 is at 8 * 17 * 3 + 1 = 409 and was set to 8 * 8 = 64. Rows
    // in the wrong order would swap this with the 0 above; the margin of 8 allows for JPEG loss.
    EXPECT_NEAR(static_cast<uint8_t>(d.Pixels[(8 * 17) * 3 + 1]), 64, 8);
    EXPECT_TRUE(LooksLikeJpeg(jpeg.data() + 6, jpeg.size() - 6));
    EXPECT_FALSE(LooksLikeJpeg("GIF89a", 6));
}

TEST(ImageData, DictionariesOfDibImages)
{
    std::string storage;
    const TOruDib24 dib = Gradient(3, 2, storage);
    TOruImageData rgb;
    ASSERT_TRUE(ImageFromDib24(dib, "orut4", 0, "", rgb));
    EXPECT_EQ(rgb.Dict, "\n/Type/XObject\n/Subtype/Image\n/Name/orut4\n/Width 3\n/Height 2\n"
                        "/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n");
    EXPECT_TRUE(rgb.Compress);
    // Blue, green, red in the DIB becomes red, green, blue: 0xC8 is 200. Green 0 also proves the
    // top row comes first, as the bottom one has 8. The length is given because the literal holds
    // zero bytes.
    EXPECT_EQ(rgb.Samples.substr(0, 3), std::string("\xC8\x00\x00", 3));

    TOruImageData thumb;
    ASSERT_TRUE(ImageFromDib24(dib, "", 0, "", thumb));
    EXPECT_EQ(thumb.Dict, "\n/Width 3\n/Height 2\n/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n");

    TOruImageData jpeg;
    ASSERT_TRUE(ImageFromDib24(dib, "orut1", 50, "", jpeg));
    EXPECT_EQ(jpeg.Dict, "\n/Type/XObject/Subtype/Image\n/Name/orut1\n/Width 3\n/Height 2\n"
                         "/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n");
    EXPECT_EQ(jpeg.Filter, ifDct);
    // DCT data is already compressed, so it isn't marked for a second compression.
    EXPECT_FALSE(jpeg.Compress);

    TOruDibHeader mono;
    mono.Width = 9;
    mono.Height = 1;
    mono.BitCount = 1;
    TOruImageData m;
    ASSERT_TRUE(ImageFromMonoDib(mono, std::string(4, '\x0F'), true, "orut2", "/Mask [1 1]", m));
    EXPECT_EQ(m.Dict, "\n/Type/XObject\n/Subtype/Image\n/Name/orut2\n/Width 9\n/Height 1\n"
                      "/BitsPerComponent 1/ColorSpace/DeviceGray\n/Mask [1 1]");
    // Nine 1-bit pixels need two bytes, so the 4-byte DIB row loses its padding, and each 0x0F
    // comes out inverted as 0xF0.
    EXPECT_EQ(m.Samples, std::string("\xF0\xF0", 2));
}

TEST(ImageData, ReadyMadeKinds)
{
    // A JPEG signature and filler are enough here: the data is accepted and passed on without
    // being decoded.
    const std::string jpeg("\xFF\xD8\xFF\xE0rest", 8);
    const struct { const char* name; int32_t kind; std::string data; const char* dictTail; TOruImageFilter filter; } kCases[] = {
        {"JPEG RGB", 2, jpeg, "/BitsPerComponent 8/ColorSpace/DeviceRGB\n", ifDct},
        {"JPEG CMYK", 6, jpeg, "/BitsPerComponent 8/ColorSpace/DeviceCMYK\n", ifDct},
        {"JPEG gray", 7, jpeg, "/BitsPerComponent 8/ColorSpace/DeviceGray\n", ifDct},
        {"raw gray", 10, std::string(8, 'x'), "/BitsPerComponent 8/ColorSpace/DeviceGray\n", ifNone},
        {"CCITT group 4", 3, "fax", "/BitsPerComponent 1 /ColorSpace/DeviceGray\n", ifCcitt},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruImageData d;
        std::string problem;
        ASSERT_TRUE(ImageFromRawData(c.kind, c.data, 4, 2, "pic", d, problem));
        EXPECT_EQ(d.Dict, std::string("\n/Type/XObject/Subtype/Image\n/Name/pic\n/Width 4\n/Height 2\n") + c.dictTail);
        EXPECT_EQ(d.Filter, c.filter);
        EXPECT_EQ(d.Compress, c.filter == ifNone);
        EXPECT_EQ(d.Samples, c.data);
    }
}

TEST(ImageData, CcittParametersAndBadData)
{
    // K follows the PDF convention: negative for Group 4, zero for one-dimensional Group 3,
    // positive for mixed Group 3.
    const struct { int32_t kind; int32_t k; } kKinds[] = {{3, -1}, {4, 0}, {5, 1}};
    for (const auto& c : kKinds)
    {
        TOruImageData d;
        std::string problem;
        ASSERT_TRUE(ImageFromRawData(c.kind, "fax", 100, 50, "f", d, problem));
        EXPECT_EQ(d.CcittK, c.k);
    }
    EXPECT_EQ(CcittDecodeParms(-1, 100, 50, 1), "/DecodeParms [<</K -1 /Columns 100 /Rows 50>>]\n");
    // DecodeParms entries pair with the filters by position, so with two filters a null holds the
    // first one's place.
    EXPECT_EQ(CcittDecodeParms(0, 8, 2, 2), "/DecodeParms [null <</K 0 /Columns 8 /Rows 2>>]\n");

    const struct { const char* name; int32_t kind; std::string data; int32_t w, h; const char* problem; } kBad[] = {
        {"unknown kind", 11, "x", 1, 1, "Unknow data format"},
        {"no data", 2, "", 1, 1, "Unknow data format"},
        {"JPEG kind with other bytes", 2, "GIF89a", 1, 1, "Invalid bitmap"},
        {"raw data shorter than one row", 8, "ab", 1, 1, "Invalid bitmap"},
        {"no size", 8, "abc", 0, 1, "Invalid bitmap"},
    };
    for (const auto& c : kBad)
    {
        SCOPED_TRACE(c.name);
        TOruImageData d;
        std::string problem;
        EXPECT_FALSE(ImageFromRawData(c.kind, c.data, c.w, c.h, "n", d, problem));
        EXPECT_EQ(problem, c.problem);
    }
    // Raw samples for fewer rows than claimed keep the complete rows.
    TOruImageData d;
    std::string problem;
    // Two bytes are too few for a row of this kind and three are enough, so 7 bytes hold 7 / 3 = 2
    // rows and the odd byte doesn't count.
    ASSERT_TRUE(ImageFromRawData(8, std::string(7, 'x'), 1, 1000000, "n", d, problem));
    EXPECT_EQ(d.Height, 2);
    // The dictionary must give the reduced height too, or a reader would expect a million rows.
    EXPECT_NE(d.Dict.find("/Height 2\n"), std::string::npos);
}
