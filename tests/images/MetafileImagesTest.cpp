// Bitmaps of metafile records through the player and the content device, checked with
// poppler, mupdf and qpdf.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

#include "ImageTestSupport.h"
#include "Quov200A.h"
#include "images/OruThumbnail.h"
#include "support/OruEmfBuilder.h"

// The largest single allocation while tracking is on: bad headers must not make the engine
// allocate what they claim.
namespace
{
std::atomic<bool> gTrackAllocations{false};
std::atomic<size_t> gLargestAllocation{0};
}

void* operator new(size_t size)
{
    if (gTrackAllocations.load(std::memory_order_relaxed))
    {
        size_t seen = gLargestAllocation.load(std::memory_order_relaxed);
        while (size > seen && !gLargestAllocation.compare_exchange_weak(seen, size))
        {
        }
    }
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The replacement pair is malloc and free; g++ cannot see that operator new above is ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace
{
constexpr uint32_t kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086, kPatCopy = 0x00F00021;

// A metafile of 400 x 300 pixels at 96 dpi (a page of 300 x 225 points).
TOruEmfBuilder Picture()
{
    TOruEmfBuilder b;
    b.Header(TOruEmfRect{0, 0, 400, 300});
    return b;
}

std::string Quad(uint8_t r, uint8_t g, uint8_t b)
{
    return std::string{static_cast<char>(b), static_cast<char>(g), static_cast<char>(r), '\0'};
}

// A 1-bit DIB of 8 x 8 with black and white entries: the pixels inside the 4 x 4 square at
// (2, 2) from the top are `inside`, the rest are the other value.
TDib Square1(bool inside)
{
    std::string bits;
    for (int row = 7; row >= 0; --row)           // bottom-up
    {
        uint8_t byte = 0;
        for (int col = 0; col < 8; ++col)
        {
            const bool in = row >= 2 && row < 6 && col >= 2 && col < 6;
            if (in == inside)
                byte |= static_cast<uint8_t>(0x80 >> col);
        }
        bits += std::string{static_cast<char>(byte), '\0', '\0', '\0'};
    }
    return MakeDib(8, 8, 1, Quad(0, 0, 0) + Quad(255, 255, 255), bits);
}

// Rendered colours close to the expected one (poppler interpolates scaled-up images).
::testing::AssertionResult Near(const std::string& pixel, const std::string& expected)
{
    if (pixel.size() != 3)
        return ::testing::AssertionFailure() << "no pixel";
    for (int i = 0; i < 3; ++i)
        if (std::abs(static_cast<uint8_t>(pixel[i]) - static_cast<uint8_t>(expected[i])) > 12)
            return ::testing::AssertionFailure()
                   << static_cast<int>(static_cast<uint8_t>(pixel[0])) << "," << static_cast<int>(static_cast<uint8_t>(pixel[1]))
                   << "," << static_cast<int>(static_cast<uint8_t>(pixel[2]));
    return ::testing::AssertionSuccess();
}

// What ghostscript says while drawing a document; empty when it is content.
std::string GhostscriptWarnings(const std::string& path)
{
    return RunCommand("gs -q -dNOPAUSE -dBATCH -sDEVICE=nullpage '" + path + "' 2>&1").Output;
}

struct TPlayedDoc : TImageDoc
{
    // Plays the metafile as a page of its own.
    void Play(const std::string& emf)
    {
        Device->PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, 0, 0, false, 0, 0);
    }
};
}

TEST(MetafileImages, TrueColourBitmapsOfEachBlitRecordKeepTheirPixels)
{
    TPlayedDoc doc;
    doc.Device->FSettings.Compression = 9;
    const TDib dib = Gradient24(31, 23);
    doc.Play(Picture()
                 .StretchDIBits(0, 0, 124, 92, 0, 0, 31, 23, dib.Info, dib.Bits)
                 .BitBlt(200, 0, 31, 23, dib.Info, dib.Bits)
                 .StretchBlt(200, 100, 62, 46, dib.Info, dib.Bits)
                 .Eof()
                 .Bytes());
    const std::string path = doc.Finish("blits.pdf");
    EXPECT_EQ(ImageList(path), (std::vector<std::string>{"image 31 23 rgb 3 8 image", "image 31 23 rgb 3 8 image",
                                                         "image 31 23 rgb 3 8 image"}));
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(ExtractedImage(path, n).Samples == GradientRgb(31, 23)) << "extracted pixels of image " << n
                                                                              << " differ";
    // 96 dpi pixels on a 72 dpi page: (x, y) pixels land at 0.75 (x, y) points. The top-left
    // pixel of the gradient is (0, 0, 100), the bottom-right one (120, 176, 100).
    EXPECT_TRUE(Near(RenderedPixel(path, 1, 1), Rgb(0, 0, 100)));
    EXPECT_TRUE(Near(RenderedPixel(path, 92, 68), Rgb(120, 176, 100)));
    EXPECT_TRUE(Near(RenderedPixel(path, 151, 1), Rgb(0, 0, 100)));
    EXPECT_TRUE(Near(RenderedPixel(path, 173, 17), Rgb(120, 176, 100)));
    EXPECT_TRUE(Near(RenderedPixel(path, 151, 76), Rgb(0, 0, 100)));
    EXPECT_TRUE(Near(RenderedPixel(path, 195, 109), Rgb(120, 176, 100)));
    EXPECT_EQ(RenderedPixel(path, 100, 2), Rgb(255, 255, 255));
    EXPECT_TRUE(doc.Messages.empty());
}

TEST(MetafileImages, JpegBitmapsDecodeAndRowsTooWideForJpegFallBackToFlate)
{
    TPlayedDoc doc;
    doc.Device->FSettings.JpegCompression = true;
    doc.Device->FSettings.JpegQuality = 75;
    const TDib dib = Gradient24(64, 48);
    doc.Play(Picture().StretchDIBits(0, 0, 256, 192, 0, 0, 64, 48, dib.Info, dib.Bits).Eof().Bytes());
    EXPECT_EQ(doc.Device->FDebugOutput, "");
    const std::string path = doc.Finish("jpeg.pdf");
    EXPECT_EQ(ImageList(path), (std::vector<std::string>{"image 64 48 rgb 3 8 jpeg"}));
    const std::string pixel = RenderedPixel(path, 120, 100);     // source pixel (40, 33): (160, 264 & 255, 100)
    ASSERT_EQ(pixel.size(), 3u);
    EXPECT_NEAR(static_cast<uint8_t>(pixel[0]), 160, 16);
    EXPECT_NEAR(static_cast<uint8_t>(pixel[2]), 100, 16);

    // JPEG holds at most 65500 pixels a row: wider rows are compressed with Flate.
    TPlayedDoc wide;
    wide.Device->FSettings.JpegCompression = true;
    const TDib line = Gradient24(70000, 1);
    wide.Play(Picture().StretchDIBits(0, 0, 400, 10, 0, 0, 70000, 1, line.Info, line.Bits).Eof().Bytes());
    EXPECT_EQ(wide.Device->FDebugOutput, "");
    EXPECT_EQ(ImageList(wide.Finish("jpegwide.pdf")), (std::vector<std::string>{"image 70000 1 rgb 3 8 image"}));
}

TEST(MetafileImages, MaskBlitPairShowsTheShapeNotABlackBox)
{
    // A red field; then the mask (shape black on white) with SRCAND and the picture (shape
    // white, or blue, on black) with SRCPAINT: the shape shows and the field around it stays red.
    TOruEmfBuilder emf = Picture();
    emf.CreateBrush(1, 0, 0x0000FF).SelectObject(1).BitBlt(0, 0, 400, 300, kPatCopy);
    emf.StretchDIBits(0, 0, 80, 80, 0, 0, 8, 8, Square1(false).Info, Square1(false).Bits, kSrcAnd);
    emf.StretchDIBits(0, 0, 80, 80, 0, 0, 8, 8, Square1(true).Info, Square1(true).Bits, kSrcPaint);
    std::string blue;
    for (int row = 7; row >= 0; --row)
    {
        for (int col = 0; col < 8; ++col)
            blue += row >= 2 && row < 6 && col >= 2 && col < 6 ? std::string("\xFF\0\0", 3) : std::string(3, '\0');
    }
    const TDib colour = MakeDib(8, 8, 24, "", blue);
    emf.StretchDIBits(200, 0, 80, 80, 0, 0, 8, 8, Square1(false).Info, Square1(false).Bits, kSrcAnd);
    emf.StretchDIBits(200, 0, 80, 80, 0, 0, 8, 8, colour.Info, colour.Bits, kSrcPaint);
    const std::string bytes = emf.Eof().Bytes();

    TPlayedDoc doc;
    doc.Device->FSettings.DrawOptions = 0x0200;
    doc.Play(bytes);
    const std::string path = doc.Finish("maskpair.pdf");
    // Square from 20 to 40 pixels = 15 to 30 points; the bitmap from 0 to 60 points.
    EXPECT_EQ(RenderedPixel(path, 22, 22), Rgb(255, 255, 255));
    EXPECT_EQ(RenderedPixel(path, 5, 5), Rgb(255, 0, 0));
    EXPECT_EQ(RenderedPixel(path, 55, 55), Rgb(255, 0, 0));
    EXPECT_EQ(RenderedPixel(path, 172, 22), Rgb(0, 0, 255));
    EXPECT_EQ(RenderedPixel(path, 155, 5), Rgb(255, 0, 0));
    EXPECT_EQ(RenderedPixel(path, 205, 55), Rgb(255, 0, 0));

    // Without image masks the pair blends, AND as multiply and OR as screen, to the same picture.
    TPlayedDoc plain;
    plain.Play(bytes);
    const std::string blended = plain.Finish("maskpair0.pdf");
    EXPECT_EQ(RenderedPixel(blended, 5, 5), Rgb(255, 0, 0));
    EXPECT_EQ(RenderedPixel(blended, 22, 22), Rgb(255, 255, 255));
    EXPECT_EQ(RenderedPixel(blended, 172, 22), Rgb(0, 0, 255));
}

TEST(MetafileImages, AlphaBlendsGetASoftMaskFromPixelAndConstantAlpha)
{
    // Red over blue: half opacity gives purple, from the pixels' own (premultiplied) alpha, from
    // the constant opacity, or from both; a pixel of alpha 0 leaves the blue; a 24-bit bitmap
    // has no alpha of its own and, at full opacity, needs no mask. Office's icons are 32-bit
    // bit fields in the byte layout. The pixels' alpha is the soft mask, the constant opacity
    // the fill opacity of the graphics state the image is painted in.
    struct TCase
    {
        TDib Dib;
        uint8_t ConstantAlpha;
        bool SourceAlpha;
        std::string Left, Right;        // rendered colours of the left and right halves
    };
    const std::string purple = Rgb(128, 0, 127), red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
    const std::vector<TCase> cases = {
        {MakeDib(2, 1, 32, "", Quad(128, 0, 0).substr(0, 3) + "\x80" + Quad(128, 0, 0).substr(0, 3) + "\x80"), 255,
         true, purple, purple},
        {MakeDib(2, 1, 32, "", Quad(255, 0, 0) + Quad(255, 0, 0)), 128, false, purple, purple},
        {MakeDib(2, 1, 32, std::string("\0\0\xff\0\0\xff\0\0\xff\0\0\0", 12),
                 std::string(4, '\0') + Quad(255, 0, 0).substr(0, 3) + "\xff", kBiBitfields),
         128, true, blue, purple},
        {MakeDib(2, 1, 24, "", std::string("\0\0\xff\0\0\xff\0\0", 8)), 255, true, red, red},
    };
    TOruEmfBuilder emf = Picture();
    emf.StretchDIBits(0, 0, 400, 300, 1, 1, 0xFF0000);
    for (size_t i = 0; i < cases.size(); ++i)
        emf.AlphaBlend(static_cast<int32_t>(i) * 100, 0, 80, 80, cases[i].Dib.Info, cases[i].Dib.Bits,
                       cases[i].ConstantAlpha, cases[i].SourceAlpha);
    TPlayedDoc doc;
    doc.Play(emf.Eof().Bytes());
    const std::string path = doc.Finish("alphablend.pdf");
    EXPECT_EQ(ImageList(path), (std::vector<std::string>{"image 1 1 rgb 3 8 image", "image 2 1 rgb 3 8 image",
                                                         "smask 2 1 gray 1 8 image", "image 2 1 rgb 3 8 image",
                                                         "image 2 1 rgb 3 8 image", "smask 2 1 gray 1 8 image",
                                                         "image 2 1 rgb 3 8 image"}));
    EXPECT_NE(ReadFileBytes(path).find("/Ca128 <</ca 0.502>>"), std::string::npos);

    // The source area is in the source's logical units: at two pixels to the unit, the unit
    // from 1 is the bitmap's right half, green.
    TPlayedDoc scaled;
    const TDib halves = MakeDib(4, 1, 32, "", Quad(255, 0, 0) + Quad(255, 0, 0) + Quad(0, 255, 0) + Quad(0, 255, 0));
    scaled.Play(Picture().AlphaBlend(0, 0, 80, 80, halves.Info, halves.Bits, 255, false, {1, 0, 2, 1}, 2).Eof().Bytes());
    EXPECT_EQ(RenderedPixel(scaled.Finish("alphablend-scaled.pdf"), 30, 30), Rgb(0, 255, 0));
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const int x = static_cast<int>(i) * 75;
        EXPECT_TRUE(Near(RenderedPixel(path, x + 10, 30), cases[i].Left)) << "case " << i;
        EXPECT_TRUE(Near(RenderedPixel(path, x + 50, 30), cases[i].Right)) << "case " << i;
        EXPECT_EQ(RenderedPixel(path, x + 66, 30), blue) << "case " << i;
    }
    EXPECT_EQ(GhostscriptWarnings(path), "");
}

TEST(MetafileImages, IndexedBitmapsTakeTheSelectedPalette)
{
    // Palette 0 green, 1 blue. An 8-bit DIB without a table of its own, and one whose table
    // holds palette indices (DIB_PAL_COLORS), both of 2 x 1 pixels: index 1, then 0.
    const std::vector<uint32_t> palette = {0x00FF00, 0xFF0000};
    TOruDibHeader header;
    header.Width = 2;
    header.Height = 1;
    header.BitCount = 8;
    header.ClrUsed = 2;
    const std::string pixels("\x01\x00\x00\x00", 4);
    const std::string indices("\x01\x00\x00\x00", 4);          // table entry 0 -> palette 1, entry 1 -> palette 0
    TOruDibHeader noTable = header;
    noTable.ClrUsed = 0;
    TPlayedDoc doc;
    doc.Play(Picture()
                 .CreatePalette(1, palette)
                 .SelectPalette(1)
                 .StretchDIBits(0, 0, 80, 40, 0, 0, 2, 1, DibHeaderBytes(noTable), pixels)
                 .StretchDIBits(200, 0, 80, 40, 0, 0, 2, 1, DibHeaderBytes(header) + indices, pixels, kSrcCopy, 1)
                 .Eof()
                 .Bytes());
    const std::string path = doc.Finish("palette.pdf");
    EXPECT_EQ(RenderedPixel(path, 10, 15), Rgb(0, 0, 255));
    EXPECT_EQ(RenderedPixel(path, 50, 15), Rgb(0, 255, 0));
    EXPECT_EQ(RenderedPixel(path, 160, 15), Rgb(0, 255, 0));
    EXPECT_EQ(RenderedPixel(path, 200, 15), Rgb(0, 0, 255));
}

TEST(MetafileImages, BadBitmapRecordsGetTheMessageOrWhatTheyHoldAndStayWithinTheirData)
{
    struct TCase
    {
        const char* Name;
        int32_t Width, Height;
        uint16_t Bits;
        uint32_t Compression;
        std::string Table, Pixels;
        bool Drawn;
    };
    const std::string red = Quad(255, 0, 0), green = Quad(0, 255, 0);
    const TCase cases[] = {
        {"more pixels than the record holds", 100000, 100000, 24, kBiRgb, "", std::string(12, '\0'), false},
        {"width x height overflowing", INT32_MAX, INT32_MAX, 32, kBiRgb, "", std::string(64, '\0'), false},
        {"row size overflowing 32 bits", 0x7FFFFFF0, 2, 1, kBiRgb, "", std::string(64, '\0'), false},
        {"height of INT32_MIN: the rows held", 4, INT32_MIN, 24, kBiRgb, "", std::string(64, '\0'), true},
        {"index beyond the table", 4, 1, 8, kBiRgb, red + green, std::string("\x01\xC8\xFF\x00", 4), true},
        // A run of 200 into a 4 x 2 buffer, a move far beyond it, and a literal cut by the data's end.
        {"RLE8 past its buffer", 4, 2, 8, kBiRle8, red + green, std::string("\xC8\x01\x00\x02\xFF\xFF\x00\x05\x01", 9),
         true},
    };
    TPlayedDoc doc;
    size_t expectedMessages = 0;
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        TOruDibHeader h;
        h.Width = c.Width;
        h.Height = c.Height;
        h.BitCount = c.Bits;
        h.Compression = c.Compression;
        h.ClrUsed = static_cast<uint32_t>(c.Table.size() / 4);
        const std::string emf = Picture()
                                    .StretchDIBits(0, 0, 400, 200, 0, 0, 4, 2, DibHeaderBytes(h) + c.Table, c.Pixels)
                                    .Eof()
                                    .Bytes();
        const size_t images = doc.Bytes().size();
        gLargestAllocation = 0;
        gTrackAllocations = true;
        doc.Play(emf);
        gTrackAllocations = false;
        EXPECT_LT(gLargestAllocation.load(), 256u * 1024) << "for a record of " << emf.size() << " bytes";
        if (!c.Drawn)
            ++expectedMessages;
        EXPECT_EQ(doc.Messages.size(), expectedMessages);
        EXPECT_EQ(doc.Bytes().find("/Subtype/Image", images) != std::string::npos, c.Drawn);
    }
    // A record whose bitmap offsets point outside it is skipped.
    std::string body = Picture().StretchDIBits(0, 0, 40, 20, 0, 0, 1, 1, MakeDib(1, 1, 24, "", "abcd").Info, "abcd").Eof().Bytes();
    const size_t record = static_cast<uint8_t>(body[4]) + 256u * static_cast<uint8_t>(body[5]);   // after the header
    body[record + 59] = '\x7F';                          // high byte of offBitsSrc
    doc.Play(body);
    for (const auto& m : doc.Messages)
        EXPECT_EQ(m, (std::pair<int, std::string>{2, "Invalid bitmap"}));
    // Listed where placed: the two tables' indices and the RLE8 rows; the few rows of the
    // INT32_MIN header make an image too low to place.
    EXPECT_EQ(ImageList(doc.Finish("badrecords.pdf")).size(), 2u);
}

TEST(MetafileImages, FillsAndImagesPaintThePageThumbnail)
{
    TImageDoc doc;
    doc.Device->FSettings.Thumbnails = true;
    doc.StartPage();
    const TDib dib = Gradient24(4, 4);
    // The page is 612 x 792 points; the metafile at 96 dpi covers its top-left 300 x 225 points.
    const std::string emf = Picture()
                                .CreateBrush(1, 0, 0x0000FF)
                                .SelectObject(1)
                                .BitBlt(0, 0, 200, 150, kPatCopy)
                                .StretchDIBits(200, 150, 200, 150, 0, 0, 4, 4, dib.Info, dib.Bits)
                                .GradientFill({{200, 0, 0xFFFF, 0, 0}, {400, 150, 0xFFFF, 0, 0}}, {0, 1}, 0)
                                .Eof()
                                .Bytes();
    doc.Device->PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, 0, 0, false, 0, 0);
    TOruThumbnail& thumb = *doc.Device->FThumbnailBitmap;
    ASSERT_EQ(thumb.Width(), 66);
    ASSERT_EQ(thumb.Height(), 85);
    // Thumbnail pixel (x, y from the top) of the 24-bit bottom-up raster.
    const auto pixel = [&](int x, int y) {
        const TOruBitmapObject& b = thumb.Bitmap();
        const size_t at = static_cast<size_t>(DibStride(66, 24) * (84 - y) + 3 * x);
        return Rgb(static_cast<uint8_t>(b.Bits[at + 2]), static_cast<uint8_t>(b.Bits[at + 1]),
                   static_cast<uint8_t>(b.Bits[at]));
    };
    // 150 x 112.5 points of red = 16 x 12 thumbnail pixels; the image from (150, 112) points.
    EXPECT_EQ(pixel(2, 2), Rgb(255, 0, 0));
    EXPECT_EQ(pixel(14, 10), Rgb(255, 0, 0));
    EXPECT_EQ(pixel(20, 15), Rgb(192, 192, 192));
    EXPECT_EQ(pixel(40, 40), Rgb(255, 255, 255));
    doc.Finish("thumbfill.pdf");
    EXPECT_NE(doc.Bytes().find("/Thumb "), std::string::npos);
}

TEST(MetafileImages, ImageActionPlacesInPointsOnAPageOfAnyResolution)
{
    TImageDoc doc;
    doc.Device->StartPage(2550, 3300, 300, 300, 0);         // a letter page at 300 dpi
    const std::string gray(16, '\x40');
    TOruImageRequest r{100, 50, 200, 100};
    r.Data = gray.data();
    r.DataLength = 16;
    r.DataKind = 10;
    r.DataWidth = 4;
    r.DataHeight = 4;
    EXPECT_EQ(doc.Device->ImageAction(r), 1);
    const std::string path = doc.Finish("action300.pdf");
    EXPECT_EQ(RenderedPixel(path, 102, 52), Rgb(64, 64, 64));
    EXPECT_EQ(RenderedPixel(path, 298, 148), Rgb(64, 64, 64));
    EXPECT_EQ(RenderedPixel(path, 98, 52), Rgb(255, 255, 255));
    EXPECT_EQ(RenderedPixel(path, 302, 148), Rgb(255, 255, 255));
    EXPECT_EQ(RenderedPixel(path, 200, 152), Rgb(255, 255, 255));
}

TEST(MetafileImages, FormsRecordMetafileDrawingLikePages)
{
    TImageDoc doc;
    doc.Device->BeginForm("Logo", 400, 300, 96, 96, 0);
    const TDib dib = Gradient24(4, 4);
    const std::string emf = Picture()
                                .CreateBrush(1, 0, 0x0000FF)
                                .SelectObject(1)
                                .BitBlt(0, 0, 200, 150, kPatCopy)
                                .StretchDIBits(200, 150, 200, 150, 0, 0, 4, 4, dib.Info, dib.Bits)
                                .GradientFill({{200, 0, 0xFFFF, 0, 0}, {400, 150, 0xFFFF, 0, 0}}, {0, 1}, 0)
                                .Eof()
                                .Bytes();
    doc.Device->PlayMetafile(reinterpret_cast<const uint8_t*>(emf.data()), emf.size(), 0, 0, 0, 0, false, 0, 0);
    doc.Device->EndForm();
    doc.StartPage();
    doc.Device->DrawXObject("logo", 0, 0, 0, 0, 0);
    const std::string path = doc.Finish("formplay.pdf");
    const std::string bytes = doc.Bytes();
    EXPECT_NE(bytes.find("/Type/XObject/Subtype/Form/FormType 1\n/Matrix [1.333 0 0 1.333 0 0]\n/BBox [ 0 0 300 225]\n"),
              std::string::npos);
    // The form's content: the drawing matrix of a 96 dpi page of the form's height, the red
    // fill and the image, as on a page.
    const size_t form = bytes.find("/Subtype/Form");
    const size_t content = bytes.find("stream\n", form);
    ASSERT_NE(content, std::string::npos);
    EXPECT_EQ(bytes.find("q 0.750 0 0 0.750 0 225.000 cm q 1 0 0 rg 0 0 200 -150 re f Q q 200.000 0 0 150.000 ",
                         content),
              content + 7)
        << bytes.substr(content + 7, 90);
    EXPECT_NE(bytes.find(" q 1 0 0 1 0 -225.000 cm 0.750 0 0 0.750 0 0 cm /Logo Do Q\n"), std::string::npos);
    // mupdf and poppler read it without a word; the form finds its shading in the resources.
    EXPECT_EQ(RenderedPixel(path, 225, 50), Rgb(255, 0, 0));
}

TEST(MetafileImages, TransparentBlitsKeyOutTheirColour)
{
    // Over blue, each bitmap's pixels of the transparent colour show the blue: a 24-bit one
    // keyed green, an 8-bit one keyed by its palette's green, a 1-bit one keyed white. Lossless
    // samples take a colour-key mask; JPEG ones (a bitmap of 16 x 8, left half red) a soft mask
    // made from the exact pixels.
    const std::string red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255), black = Rgb(0, 0, 0);
    std::string halves;
    for (int i = 0; i < 8 * 16; ++i)
        halves += i % 16 < 8 ? std::string("\0\0\xff", 3) : std::string("\0\xff\0", 3);
    const struct
    {
        TDib Dib;
        uint32_t Key;
        bool Jpeg;
        std::string Left;               // the right half is keyed out
    } cases[] = {
        {MakeDib(2, 1, 24, "", std::string("\0\0\xff\0\xff\0\0\0", 8)), 0x00FF00, false, red},
        {MakeDib(2, 1, 8, Quad(255, 0, 0) + Quad(0, 255, 0), std::string("\0\1\0\0", 4)), 0x00FF00, false, red},
        {MakeDib(2, 1, 1, Quad(0, 0, 0) + Quad(255, 255, 255), std::string("\x40\0\0\0", 4)), 0xFFFFFF, false, black},
        {MakeDib(16, 8, 24, "", halves), 0x00FF00, true, red},
    };
    for (const auto& c : cases)
    {
        TPlayedDoc doc;
        doc.Device->FSettings.JpegCompression = c.Jpeg;
        doc.Device->FSettings.JpegQuality = 100;
        doc.Play(Picture().StretchDIBits(0, 0, 400, 300, 1, 1, 0xFF0000).TransparentBlt(0, 0, 80, 80, c.Dib.Info, c.Dib.Bits, c.Key).Eof().Bytes());
        const std::string path = doc.Finish("transparentblt.pdf");
        const std::vector<std::string> images = ImageList(path);
        ASSERT_EQ(images.size(), c.Jpeg ? 3u : 2u) << c.Key;
        if (c.Jpeg)
        {
            EXPECT_EQ(images[1] + " " + images[2], "image 16 8 rgb 3 8 jpeg smask 16 8 gray 1 8 image");
        }
        EXPECT_TRUE(Near(RenderedPixel(path, 15, 30), c.Left)) << c.Key;
        EXPECT_TRUE(Near(RenderedPixel(path, 50, 30), blue)) << c.Key;
        EXPECT_EQ(GhostscriptWarnings(path), "");
    }
}

TEST(MetafileImages, MaskBlitsDrawTheSourceWhereTheirRasterOperationsUseIt)
{
    // A red source through a mask that is white in its middle square, over blue: the pair
    // SRCCOPY where white, destination where black, shows red in the square only; the
    // reversed pair red around it; without a mask the foreground copy paints all of it.
    const TDib mask = Square1(true);
    TDib source = MakeDib(8, 8, 24, "", std::string());
    for (int i = 0; i < 64; ++i)
        source.Bits += std::string("\0\0\xff", 3);
    const struct
    {
        uint32_t Rop;
        bool Masked;
        std::string Inside, Outside;
    } cases[] = {
        {0xAACC0020, true, Rgb(255, 0, 0), Rgb(0, 0, 255)},
        {0xCCAA0020, true, Rgb(0, 0, 255), Rgb(255, 0, 0)},
        {0x00CC0020, false, Rgb(255, 0, 0), Rgb(255, 0, 0)},
    };
    TOruEmfBuilder emf = Picture();
    emf.StretchDIBits(0, 0, 400, 300, 1, 1, 0xFF0000);
    for (size_t i = 0; i < std::size(cases); ++i)
        emf.MaskBlt(static_cast<int32_t>(i) * 100, 0, 80, 80, source.Info, source.Bits,
                    cases[i].Masked ? mask.Info : "", cases[i].Masked ? mask.Bits : "", cases[i].Rop);
    TPlayedDoc doc;
    doc.Play(emf.Eof().Bytes());
    const std::string path = doc.Finish("maskblt.pdf");
    EXPECT_EQ(GhostscriptWarnings(path), "");
    EXPECT_EQ(ImageList(path), (std::vector<std::string>{"image 1 1 rgb 3 8 image", "image 8 8 rgb 3 8 image",
                                                         "smask 8 8 gray 1 8 image", "image 8 8 rgb 3 8 image",
                                                         "smask 8 8 gray 1 8 image", "image 8 8 rgb 3 8 image"}));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const int x = static_cast<int>(i) * 75;
        EXPECT_EQ(RenderedPixel(path, x + 30, 30), cases[i].Inside) << "case " << i;
        EXPECT_EQ(RenderedPixel(path, x + 5, 5), cases[i].Outside) << "case " << i;
    }
}

TEST(MetafileImages, ParallelogramBlitsPlaceTheSourceOnTheirCorners)
{
    // A 2 x 2 bitmap, red and green on top of blue and yellow: turned a quarter clockwise, as it
    // is from a top-down bitmap, and a red square through a mask.
    const std::string red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255), yellow = Rgb(255, 255, 0);
    const std::string top = std::string("\0\0\xff\0\xff\0\0\0", 8), bottom = std::string("\xff\0\0\0\xff\xff\0\0", 8);
    const TDib upright = MakeDib(2, 2, 24, "", bottom + top);
    const TDib topDown = MakeDib(2, -2, 24, "", top + bottom);
    TDib square = MakeDib(8, 8, 24, "", std::string());
    for (int i = 0; i < 64; ++i)
        square.Bits += std::string("\0\0\xff", 3);
    const TDib mask = Square1(true);
    TPlayedDoc doc;
    doc.Play(Picture()
                 .PlgBlt({{180, 20}, {180, 180}, {20, 20}}, upright.Info, upright.Bits)
                 .PlgBlt({{220, 20}, {380, 20}, {220, 180}}, topDown.Info, topDown.Bits)
                 .PlgBlt({{220, 200}, {300, 200}, {220, 280}}, square.Info, square.Bits, mask.Info, mask.Bits)
                 .Eof()
                 .Bytes());
    const std::string path = doc.Finish("plgblt.pdf");
    EXPECT_EQ(GhostscriptWarnings(path), "");
    const struct
    {
        int X, Y;                       // picture units
        std::string Colour;
    } points[] = {
        {160, 40, red}, {160, 160, green}, {40, 40, blue}, {40, 160, yellow},
        {240, 40, red}, {360, 40, green}, {240, 160, blue}, {360, 160, yellow},
        {260, 240, red}, {225, 205, Rgb(255, 255, 255)}, {200, 100, Rgb(255, 255, 255)},
    };
    for (const auto& p : points)
        EXPECT_EQ(RenderedPixel(path, p.X * 3 / 4, p.Y * 3 / 4), p.Colour) << p.X << "," << p.Y;
}
