// Bitmaps, documents and independent readers shared by the image tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "images/OruDib.h"
#include "images/OruImages.h"
#include "support/OruPdfTestDevice.h"
#include "support/OruPixmaps.h"
#include "support/OruTestText.h"

// A DIB as a metafile record holds it: BITMAPINFO bytes and pixel bytes.
struct TDib
{
    std::string Info;
    std::string Bits;
};

inline TDib MakeDib(int32_t w, int32_t h, uint16_t bits, const std::string& table, const std::string& pixels,
             uint32_t compression = kBiRgb, uint32_t sizeImage = 0)
{
    TOruDibHeader header;
    header.Width = w;
    header.Height = h;
    header.BitCount = bits;
    header.Compression = compression;
    header.SizeImage = sizeImage;
    header.ClrUsed = static_cast<uint32_t>(table.size() / 4);
    return {DibHeaderBytes(header) + table, pixels};
}

// A bottom-up 24-bit DIB whose pixel (x, y from the top) is (red 4x, green 8y, blue 100).
inline TDib Gradient24(int32_t w, int32_t h, bool topDown = false)
{
    const uint64_t stride = DibStride(w, 24);
    std::string pixels(stride * h, '\0');
    for (int32_t y = 0; y < h; ++y)
    {
        const int32_t stored = topDown ? y : h - 1 - y;
        for (int32_t x = 0; x < w; ++x)
        {
            char* p = &pixels[stride * stored + 3 * x];
            p[0] = static_cast<char>(100);
            p[1] = static_cast<char>(8 * y);
            p[2] = static_cast<char>(4 * x);
        }
    }
    return MakeDib(w, topDown ? -h : h, 24, "", pixels);
}

// The RGB samples Gradient24 stands for, top row first.
inline std::string GradientRgb(int32_t w, int32_t h)
{
    std::string rgb;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            rgb += std::string{static_cast<char>(4 * x), static_cast<char>(8 * y), static_cast<char>(100)};
    return rgb;
}

inline TOruBitmapDraw Draw(const TDib& dib, float x, float y, float w, float h, bool colorTable = true)
{
    TOruBitmapDraw d;
    d.UseColorTable = colorTable;
    d.X = x;
    d.Y = y;
    d.Width = w;
    d.Height = h;
    d.Bits = TOruByteReader(dib.Bits);
    d.Header = TOruByteReader(dib.Info);
    d.ColorTable = d.Header.From(std::min<size_t>(40, dib.Info.size()));
    d.Rop = 0x00CC0020;
    return d;
}

struct TImageDoc : TPdfTestDevice
{
    TImageDoc()
    {
        Device->BeginDoc(612, 792, 72, 0);
    }
    void StartPage() { Device->StartPage(612, 792, 72, 72, 0); }
    std::string Finish(const std::string& name)
    {
        if (Device->FPageOpen)
            Device->EndPage();
        Device->EndDoc();
        const std::string path = SaveTemp(name);
        std::string report;
        EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
        return path;
    }
};

// Rows of `pdfimages -list` after its two header lines.
inline std::vector<std::string> ImageList(const std::string& path)
{
    const TCommandResult r = RunCommand("pdfimages -list '" + path + "'");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    std::vector<std::string> rows;
    std::istringstream in(r.Output);
    std::string line;
    for (int n = 0; std::getline(in, line); ++n)
        if (n >= 2)
        {
            // page num type width height color comp bpc enc
            std::istringstream words(line);
            std::string w[9], joined;
            for (auto& word : w)
                words >> word;
            for (int i = 2; i < 9; ++i)
                joined += (i > 2 ? " " : "") + w[i];
            rows.push_back(joined);
        }
    return rows;
}

// Renders page 1 with poppler (and mupdf, which must stay silent) and gives the pixel at (x, y).
inline std::string RenderedPixel(const std::string& path, int x, int y)
{
    // This mupdf build always notes that it has no colour management; nothing else may appear.
    const TCommandResult mu = RunCommand("mutool draw -q -F png -o /dev/null '" + path +
                                         "' 2>&1 | grep -v 'ICC support is not available'");
    EXPECT_EQ(mu.Output, "") << "mupdf warned";
    const std::string ppm = TestTempPath("page");
    const TCommandResult r = RunCommand("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + path + "' '" + ppm + "'");
    EXPECT_EQ(r.Output, "") << "poppler warned";
    return ReadPnm(ppm + ".ppm").At(x, y);
}

inline std::string Rgb(int r, int g, int b)
{
    return std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
}

