// The image and form actions through the C interface.
#include <gtest/gtest.h>

#include <cstring>

#include "Quov200A.h"
#include "images/OruDib.h"
#include "support/OruTestFiles.h"

// Drives one document through the C interface: thumbnails on, a form recorded before the page,
// then a bitmap, the form and two unusable image requests on that page. Each step passes a
// TOruActionParams record, which can also carry results back. The PDF is examined only after the
// handle is finalized.
TEST(ImageActions, ImagesFormsAndThumbnailsThroughTheActions)
{
    TOruEngineHandle* h = ORUPDF_Initialize(0, 0, 0, 2, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    const std::string path = TestTempPath("actions.pdf");
    ORUPDF_SetIProp(h, 25, 1);                          // thumbnails
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_THUMBNAIL, 1, nullptr), 0) << "no page: nothing happens";
    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_BEGINDOC, 0, const_cast<char*>(path.c_str())), 0);

    TOruActionParams form{};
    std::strcpy(form.Name, "Stamp");
    form.Width = 144;
    form.Height = 72;
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_BEGINFORM, 0, &form), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDFORM, 0, nullptr), 0);

    ASSERT_EQ(ORUPDF_Action(h, ORUPDF_STARTPAGE, 0, nullptr), 0);
    TOruDibHeader header;
    header.Width = 2;
    header.Height = 2;
    header.BitCount = 24;
    const std::string info = DibHeaderBytes(header);
    // Two pixels of 24 bits take 6 bytes, padded to 8 per row, so two rows need 16.
    const std::string bits(16, '\x7F');
    TOruActionParams image{};
    image.Left = 10;
    image.Top = 10;
    image.X = 50;
    image.Y = 50;
    // Height carries the bitmap handle into the action, and Width brings the XObject number back.
    // Height must keep the handle, because ORUPDF_DeleteBitmap reads it from there.
    image.Height = static_cast<int32_t>(ORUPDF_CreateBitmap(info.data(), bits.data()));
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_EXBITMAP, 0, &image), 0);
    EXPECT_EQ(image.Width, 2) << "the form is XObject 1, the image 2";
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_DRAWFORM, 0, &form), 0);

    // Data that claim to be JPEG and are not: no image, the number -1 in the record.
    TOruActionParams bogus{};
    bogus.Left = 10;
    bogus.Top = 100;
    bogus.X = 50;
    bogus.Y = 50;
    static const char notJpeg[] = "GIF89a not a JPEG stream";
    bogus.Image.Data = notJpeg;
    // The count includes the closing null, so 25 bytes are passed.
    bogus.Image.Length = sizeof notJpeg;
    bogus.Image.DataKind = 2;
    bogus.Image.Width = 4;
    bogus.Image.Height = 4;
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_EXBITMAP, 0, &bogus), 0);
    EXPECT_EQ(bogus.Width, -1);

    // With no source named the action itself fails, unlike the bad JPEG above, which returns 0.
    // The text comes from ORUPDF_GetLastError.
    TOruActionParams none{};
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_EXBITMAP, 0, &none), ORUPDF_ACTION_ERROR);
    char error[128] = {};
    ORUPDF_GetLastError(h, error, sizeof error);
    EXPECT_STREQ(error, "Wrong Arguments for ORUPDF_EXBITMAP (4549)");

    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDPAGE, 0, nullptr), 0);
    EXPECT_EQ(ORUPDF_Action(h, ORUPDF_ENDDOC, 0, nullptr), 0);
    ORUPDF_DeleteBitmap(static_cast<uint32_t>(image.Height));
    ORUPDF_Finalize(h);

    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    const std::string pdf = ReadFileBytes(path);
    EXPECT_NE(pdf.find("/Stamp Do"), std::string::npos);
    // The name ends in the image's XObject number, 2.
    EXPECT_NE(pdf.find("/orut2 Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("/Thumb "), std::string::npos);
}
