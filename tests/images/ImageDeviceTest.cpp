// Image and form XObjects written by the document device, read back by poppler, mupdf and qpdf.
#include <gtest/gtest.h>

#include "Quov200A.h"
#include "ImageTestSupport.h"
#include "images/OruJpeg.h"

// Feeds the device bitmaps, encoded data, bitmap handles and forms, then checks return values,
// collected messages and the finished PDF. Each test owns a TImageDoc, sets device fields before
// the calls they should affect, and calls Finish before reading the file back. Images number from
// 1; a rejected one gives 0 from DrawBitmap and -1 from the Add methods. Rendered pixels are
// addressed in the same top-left coordinates as the placement rectangles.
TEST(ImageDevice, DrawnBitmapsAreListedWithSizeColourBitsAndFilter)
{
    TImageDoc doc;
    doc.StartPage();
    // Palette entries are blue, green, red and a spare byte, so entry 0 is red and entry 1 blue.
    // The explicit length 4 is needed because a plain literal would end at its first zero byte.
    const std::string palette = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
    doc.Device->DrawBitmap(Draw(Gradient24(40, 30), 10, 10, 80, 60));
    // Five 8-bit pixels are padded to 8 bytes a row, 24 for three rows, and every pixel is index
    // 1.
    doc.Device->DrawBitmap(Draw(MakeDib(5, 3, 8, palette, std::string(24, '\1')), 100, 10, 50, 30));
    doc.Device->DrawBitmap(Draw(MakeDib(9, 2, 1, "", std::string(8, '\x55')), 200, 10, 90, 20));
    // Switched on between draws: the three images already drawn stay unchanged in the list below,
    // and only the fourth becomes JPEG.
    doc.Device->FSettings.JpegCompression = true;
    doc.Device->FSettings.JpegQuality = 75;
    doc.Device->DrawBitmap(Draw(Gradient24(33, 17), 10, 200, 66, 34));
    const std::string path = doc.Finish("listed.pdf");
    EXPECT_EQ(ImageList(path), (std::vector<std::string>{
                                   "image 40 30 rgb 3 8 image", "image 5 3 rgb 3 8 image",
                                   "image 9 2 gray 1 1 image", "image 33 17 rgb 3 8 jpeg"}));
    EXPECT_EQ(RenderedPixel(path, 120, 20), Rgb(0, 0, 255));   // palette entry 1, blue
    EXPECT_TRUE(doc.Messages.empty());
}

TEST(ImageDevice, TrueColourPixelsSurviveTheRoundTrip)
{
    TImageDoc doc;
    doc.Device->FSettings.Compression = 9;
    doc.StartPage();
    // A row of 31 pixels is 93 bytes padded to 96, so this width also shows that the padding does
    // not leak into the image.
    doc.Device->DrawBitmap(Draw(Gradient24(31, 23), 0, 0, 310, 230));
    const std::string path = doc.Finish("roundtrip.pdf");
    // Comparing inside EXPECT_TRUE keeps a failure from printing over two thousand raw bytes.
    EXPECT_TRUE(ExtractedImage(path, 0).Samples == GradientRgb(31, 23)) << "extracted pixels differ";
}

TEST(ImageDevice, JpegImagesDecodeAndDataImagesKeepTheirKind)
{
    TImageDoc doc;
    doc.StartPage();
    std::string storage;
    const TDib source = Gradient24(24, 16);
    TOruDib24 dib;
    TOruDibHeader header;
    // The JPEG input is made here from a DIB: header parsed, pixels brought to 24 bits, then
    // encoded at quality 80.
    ReadDibHeader(TOruByteReader(source.Info), header);
    ASSERT_TRUE(DibTo24(header, source.Bits, {}, dib));
    std::string jpeg;
    ASSERT_TRUE(AppendJpegFromDib(dib, 80, jpeg));

    const int32_t j = doc.Device->AddImageData(0, jpeg.data(), static_cast<int32_t>(jpeg.size()), 2, 24, 16);
    const int32_t fax = doc.Device->AddImageData(0, "\xFF\xFF", 2, 3, 16, 16);     // group 4, all white
    doc.Device->FImageName = "gray";
    // Raw gray data are one byte per pixel without row padding, 4 x 3 = 12; 0x40 is the 64
    // expected in the rendering.
    const std::string grays(12, '\x40');
    const int32_t raw = doc.Device->AddImageData(0, grays.data(), 12, 10, 4, 3);
    // Data that do not match their kind, and the kind 12, both give -1 and one message each.
    EXPECT_EQ(doc.Device->AddImageData(0, "GIF89a", 6, 2, 4, 4), -1);
    EXPECT_EQ(doc.Device->AddImageData(0, "x", 1, 12, 4, 4), -1);
    EXPECT_EQ((std::vector<int32_t>{j, fax, raw}), (std::vector<int32_t>{1, 2, 3}));
    doc.Device->PlaceImage(j, 0, 0, 240, 160);
    doc.Device->PlaceImage(fax, 300, 0, 160, 160);
    doc.Device->PlaceImage(raw, 0, 300, 40, 30);
    const std::string path = doc.Finish("data.pdf");
    EXPECT_EQ(ImageList(path), (std::vector<std::string>{"image 24 16 rgb 3 8 jpeg", "image 16 16 gray 1 1 ccitt",
                                                         "image 4 3 gray 1 8 image"}));
    const std::string pixel = RenderedPixel(path, 1, 1);
    // Must stop the test on failure, since the next line indexes the third byte.
    ASSERT_EQ(pixel.size(), 3u);
    EXPECT_NEAR(static_cast<uint8_t>(pixel[2]), 100, 12);      // JPEG blue decodes close to the source
    EXPECT_EQ(RenderedPixel(path, 380, 80), Rgb(255, 255, 255));
    EXPECT_EQ(RenderedPixel(path, 20, 315), Rgb(64, 64, 64));
    EXPECT_EQ(doc.Messages, (std::vector<std::pair<int, std::string>>{{2, "Invalid bitmap"}, {2, "Invalid bitmap"}}));
    EXPECT_NE(doc.Bytes().find("/DecodeParms [<</K -1 /Columns 16 /Rows 16>>]"), std::string::npos);
}

TEST(ImageDevice, ImageKeyReusesOneXObjectForTwoPlacements)
{
    TImageDoc doc;
    doc.StartPage();
    const TDib dib = Gradient24(8, 8);
    doc.Device->FImageKey = "logo";
    EXPECT_EQ(doc.Device->DrawBitmap(Draw(dib, 10, 10, 80, 80)), 1);
    // Letter case does not matter in the key, and the match outlives the page: all three draws
    // return number 1.
    doc.Device->FImageKey = "LOGO";
    EXPECT_EQ(doc.Device->DrawBitmap(Draw(dib, 200, 10, 80, 80)), 1);
    doc.Device->EndPage();
    doc.StartPage();
    doc.Device->FImageKey = "Logo";
    EXPECT_EQ(doc.Device->DrawBitmap(Draw(dib, 10, 10, 80, 80)), 1);
    const std::string path = doc.Finish("reuse.pdf");
    EXPECT_EQ(ImageList(path).size(), 3u);          // one image, listed on each use
    EXPECT_EQ(CountOf(doc.Bytes(), "/Subtype/Image"), 1u);
    // Both points lie 5 across and 2 down from the corner of their own placement, so they show the
    // same spot of the picture.
    EXPECT_EQ(RenderedPixel(path, 205, 12), RenderedPixel(path, 15, 12));
}

TEST(ImageDevice, TopDownAndTruncatedBitmapsShowTheirRowsWhereTheyBelong)
{
    TImageDoc doc;
    doc.StartPage();
    // Top row red, bottom row blue, stored top-down.
    const std::string rows = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\x00\x00\x00", 4);
    // The negative height marks the rows as top-down; the PDF still gets the positive /Height 2.
    // Each row covers 50 of the 100 points, so y 10 falls in the red one and y 90 in the blue one.
    doc.Device->DrawBitmap(Draw(MakeDib(1, -2, 24, "", rows), 0, 0, 100, 100));
    // A bottom-up 24-bit DIB of 4 rows whose image size holds only the bottom 2 (green).
    const std::string green = std::string("\x00\xFF\x00\x00", 4);
    // All 16 bytes are passed, but the header's image size of 8 decides: at 4 bytes a row that is
    // two rows, and bottom-up storage makes them the lower half.
    doc.Device->DrawBitmap(Draw(MakeDib(1, 4, 24, "", green + green + green + green, kBiRgb, 8), 200, 0, 100, 100));
    const std::string path = doc.Finish("rows.pdf");
    EXPECT_EQ(RenderedPixel(path, 50, 10), Rgb(255, 0, 0));
    EXPECT_EQ(RenderedPixel(path, 50, 90), Rgb(0, 0, 255));
    EXPECT_EQ(RenderedPixel(path, 250, 10), Rgb(255, 255, 255));   // the missing top half stays empty
    EXPECT_EQ(RenderedPixel(path, 250, 90), Rgb(0, 255, 0));
    EXPECT_NE(doc.Bytes().find("/Width 1\n/Height 2\n"), std::string::npos);
}

TEST(ImageDevice, MonochromeBitmapsInvertWhiteFirstAndMaskOnRequest)
{
    TImageDoc doc;
    doc.Device->FSettings.DrawOptions = 0x0204;
    doc.StartPage();
    // Index 0 is white here, while 0 is black in DeviceGray, so the bits have to be inverted on
    // the way out. White then becomes sample 1, the value that /Mask [1 1] hides.
    const std::string whiteFirst = std::string("\xFF\xFF\xFF\x00", 4) + std::string("\x00\x00\x00\x00", 4);
    // Left half black (index 1), right half white (index 0), over a red rectangle.
    doc.Device->AppendContent("q 1 0 0 rg 0 692 100 100 re f Q\n");
    // Each of the eight pixels is 12.5 points wide: x 20 falls in the second, black, and x 80 in
    // the seventh, white. The red rectangle uses PDF coordinates from the page bottom, 792 - 100 =
    // 692, to lie under the same square.
    doc.Device->DrawBitmap(Draw(MakeDib(8, 1, 1, whiteFirst, std::string("\xF0\0\0\0", 4)), 0, 0, 100, 100));
    const std::string path = doc.Finish("mono.pdf");
    EXPECT_NE(doc.Bytes().find("/BitsPerComponent 1/ColorSpace/DeviceGray\n/Mask [1 1]"), std::string::npos);
    EXPECT_EQ(RenderedPixel(path, 20, 50), Rgb(0, 0, 0));
    EXPECT_EQ(RenderedPixel(path, 80, 50), Rgb(255, 0, 0));        // white is transparent
}

TEST(ImageDevice, BadBitmapsGiveTheMessageAndNothingElse)
{
    TImageDoc doc;
    doc.StartPage();
    // Claims 100000 x 100000 at 24 bits with 12 bytes of pixels.
    EXPECT_EQ(doc.Device->DrawBitmap(Draw(MakeDib(100000, 100000, 24, "", std::string(12, '\0')), 0, 0, 10, 10)), 0);
    // Unknown depth, and a header cut short.
    EXPECT_EQ(doc.Device->DrawBitmap(Draw(MakeDib(2, 2, 3, "", std::string(16, '\0')), 0, 0, 10, 10)), 0);
    // A full DIB header is 40 bytes, so 20 leave it unreadable.
    TDib cut = Gradient24(2, 2);
    cut.Info.resize(20);
    EXPECT_EQ(doc.Device->DrawBitmap(Draw(cut, 0, 0, 10, 10)), 0);
    // An RLE8 bitmap whose data end early still shows the rows it decoded.
    const std::string palette = std::string("\x00\x00\xFF\x00", 4);
    // The data are one run of four pixels of index 0, a whole row, then half an escape code. The
    // result is 1 because the three rejected bitmaps used up no number.
    EXPECT_EQ(doc.Device->DrawBitmap(Draw(MakeDib(4, 3, 8, palette, std::string("\x04\x00\x00", 3), 1), 0, 0, 40, 30)), 1);
    EXPECT_EQ(doc.Device->AddBitmapHandle(0x7FFFFFFF), -1);
    doc.Finish("bad.pdf");
    // Three rejected draws and the unknown handle; the shortened RLE bitmap adds no message.
    EXPECT_EQ(doc.Messages.size(), 4u);
    for (const auto& m : doc.Messages)
        EXPECT_EQ(m, (std::pair<int, std::string>{2, "Invalid bitmap"}));
}

TEST(ImageDevice, BitmapHandlesBecomeImagesAndThumbnails)
{
    TImageDoc doc;
    doc.Device->FSettings.Thumbnails = true;
    doc.StartPage();
    const TDib big = Gradient24(20, 10);
    const uint32_t handle = ORUPDF_CreateBitmap(big.Info.data(), big.Bits.data());
    ASSERT_NE(handle, 0u);
    const int32_t n = doc.Device->AddBitmapHandle(handle);
    EXPECT_EQ(n, 1);
    doc.Device->PlaceImage(n, 100, 100, 200, 100);
    doc.Device->EndPage();
    doc.StartPage();
    // This page names its own thumbnail, 20 x 10 like the bitmap. The page before named none and
    // gets one of 66 x 85.
    doc.Device->SetThumbnailFromHandle(handle);
    const std::string path = doc.Finish("handles.pdf");
    ORUPDF_DeleteBitmap(handle);
    const std::string bytes = doc.Bytes();
    EXPECT_EQ(CountOf(bytes, "/Thumb "), 2u);
    EXPECT_NE(bytes.find("\n/Width 66\n/Height 85\n/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n"), std::string::npos);
    EXPECT_NE(bytes.find("\n/Width 20\n/Height 10\n/BitsPerComponent 8\n/ColorSpace/DeviceRGB\n/Length"), std::string::npos);
    // Thumbnails are not page resources, so only the placed image is listed.
    EXPECT_EQ(ImageList(path), (std::vector<std::string>{"image 20 10 rgb 3 8 image"}));
    EXPECT_EQ(RenderedPixel(path, 101, 101), Rgb(0, 0, 100));
}

TEST(ImageDevice, FormsAreRecordedOnceAndPlacedByName)
{
    TImageDoc doc;
    doc.Device->BeginForm("first", 100, 100, 72, 72, 0);
    doc.Device->BeginForm("Box", 600, 300, 300, 300, 0);    // closes "first"
    doc.Device->AppendContent("0 0 1 rg 0 0 600 300 re f\n");
    doc.Device->EndForm();
    doc.StartPage();
    // A form cannot begin while a page is open. The refusal leaves the page usable, and only two
    // forms are counted in the file.
    EXPECT_THROW(doc.Device->BeginForm("late", 10, 10, 72, 72, 0), TOruError);
    doc.Device->DrawXObject("box", 0, 0, 0, 0, 0);
    doc.Device->EndPage();
    doc.StartPage();
    doc.Device->DrawXObject("BOX", 0, 0, 0, 0, 0);
    const std::string path = doc.Finish("forms.pdf");
    const std::string bytes = doc.Bytes();
    // 600 x 300 units at 300 dpi are 144 x 72 points, the box. The matrix scales by 300 / 72 =
    // 4.167, and the 0.240 at each placement is 72 / 300, which cancels it. The shift of -72 is
    // the form's height, as PDF draws upwards from the lower edge.
    EXPECT_NE(bytes.find("/Type/XObject/Subtype/Form/FormType 1\n/Matrix [4.167 0 0 4.167 0 0]\n/BBox [ 0 0 144 72]\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("/Matrix [1 0 0 1 0 0]\n/BBox [ 0 0 100 100]\n"), std::string::npos);
    EXPECT_EQ(CountOf(bytes, "/Subtype/Form"), 2u);
    EXPECT_EQ(CountOf(bytes, " q 1 0 0 1 0 -72.000 cm 0.240 0 0 0.240 0 0 cm /Box Do Q\n"), 2u);
}

TEST(ImageDevice, ImageActionTriesEachSourceInTurn)
{
    TImageDoc doc;
    doc.StartPage();
    const TDib dib = Gradient24(4, 4);
    const uint32_t handle = ORUPDF_CreateBitmap(dib.Info.data(), dib.Bits.data());
    TOruImageRequest r;
    r.Left = 10;
    r.Top = 10;
    r.Width = 40;
    r.Height = 40;
    r.BitmapHandle = handle;
    EXPECT_EQ(doc.Device->ImageAction(r), 1);
    // The handle is still set, yet the number wins: the next new image gets 2, so nothing was
    // added here.
    r.Number = 1;                                   // placed again by number
    EXPECT_EQ(doc.Device->ImageAction(r), 1);
    // Replacing the whole request clears the number and handle, leaving the DIB pointers as its
    // only source. The same pixels get a new number, as no image key is set.
    r = TOruImageRequest{100, 10, 40, 40};
    r.BitmapInfo = dib.Info.data();
    r.Bits = dib.Bits.data();
    EXPECT_EQ(doc.Device->ImageAction(r), 2);
    const std::string gray(16, '\x80');
    r = TOruImageRequest{200, 10, 40, 40};
    r.Data = gray.data();
    r.DataLength = 16;
    r.DataKind = 10;
    r.DataWidth = 4;
    r.DataHeight = 4;
    EXPECT_EQ(doc.Device->ImageAction(r), 3);
    try
    {
        doc.Device->ImageAction(TOruImageRequest{});
        ADD_FAILURE() << "no source named";
    }
    catch (const TOruError& e)
    {
        // The bare text; through the C interface the same message ends in an error number.
        EXPECT_STREQ(e.what(), "Wrong Arguments for ORUPDF_EXBITMAP");
    }
    const std::string path = doc.Finish("action.pdf");
    ORUPDF_DeleteBitmap(handle);
    // Four placements from three images, since image 1 was placed twice.
    EXPECT_EQ(CountOf(doc.Bytes(), "Do Q\n"), 4u);
    EXPECT_EQ(RenderedPixel(path, 201, 11), Rgb(128, 128, 128));
    EXPECT_EQ(RenderedPixel(path, 101, 11), RenderedPixel(path, 11, 11));
}
