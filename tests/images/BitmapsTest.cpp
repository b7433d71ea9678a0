// Platform bitmaps: the exports, .bmp files, and rows read at 1 and 24 bits; the thumbnail raster.
#include <gtest/gtest.h>

#include "Quov200A.h"
#include "images/OruThumbnail.h"
#include "images/OruHostBitmaps.h"
#include "support/OruTestFiles.h"

namespace
{
// Builds DIB and .bmp bytes by hand, sends them through the exports or straight into the bitmap
// objects, and compares the rows read back with literal bytes. Info joins a header and its colour
// table into one BITMAPINFO block, and U32 supplies the little-endian fields of a .bmp file
// header. Tests of the exports turn the returned handle into an object with OruFindBitmap before
// OruBitmapRows can read it, and the handle serves only until it is deleted. The thumbnail test
// reads the raster's stored bits directly, so it depends on the same bottom-up, 4-byte-aligned row
// layout.
std::string U32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// A BITMAPINFO for w x h at `bits` with the given colour quads.
std::string Info(int32_t w, int32_t h, uint16_t bits, const std::string& table = "", uint32_t clrUsed = 0)
{
    TOruDibHeader header;
    header.Width = w;
    header.Height = h;
    header.BitCount = bits;
    header.ClrUsed = clrUsed;
    return DibHeaderBytes(header) + table;
}
}

TEST(Bitmaps, CreateDescribeReadAndDelete)
{
    // 2 x 2 at 8 bits with a two-colour table: bottom row red, top row white.
    const std::string table = std::string("\x00\x00\xFF\x00", 4) + std::string("\xFF\xFF\xFF\x00", 4);
    // The colour count of 2 must match the table: in a DIB header, 0 at 8 bits means 256 entries,
    // more than this string holds.
    const std::string info = Info(2, 2, 8, table, 2);
    // Two index bytes and two padding bytes make each 4-byte row; the explicit length 8 keeps the
    // zero bytes in the string.
    const std::string bits("\x00\x00\x00\x00\x01\x01\x00\x00", 8);
    const uint32_t handle = ORUPDF_CreateBitmap(info.data(), bits.data());
    ASSERT_NE(handle, 0u);
    const TOruBitmapObject* bitmap = OruFindBitmap(handle);
    ASSERT_NE(bitmap, nullptr);

    const TOruDibHeader header = OruBitmapHeader(*bitmap);
    EXPECT_EQ(header.Width, 2);
    EXPECT_EQ(header.Height, 2);
    EXPECT_EQ(header.BitCount, 8);
    EXPECT_EQ(header.SizeImage, 8u);

    TOruBitmapRows rgb;
    ASSERT_TRUE(OruBitmapRows(*bitmap, 24, nullptr, rgb));
    // Two pixels take 6 bytes, padded to 8. The red bottom row comes first, as blue, green, red:
    // 00 00 FF.
    EXPECT_EQ(rgb.Rows, std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00", 16));
    TOruBitmapRows mono;
    ASSERT_TRUE(OruBitmapRows(*bitmap, 1, nullptr, mono));
    EXPECT_EQ(mono.Header.BitCount, 1);
    // Red becomes 0 and white 1, so the white top row has its two leading bits set, 0xC0, in a
    // 4-byte row.
    EXPECT_EQ(mono.Rows, std::string("\x00\x00\x00\x00\xC0\x00\x00\x00", 8));

    EXPECT_EQ(ORUPDF_DeleteBitmap(handle), 1);
    // A second delete of the same handle reports 0.
    EXPECT_EQ(ORUPDF_DeleteBitmap(handle), 0);
    EXPECT_EQ(OruFindBitmap(handle), nullptr);
}

TEST(Bitmaps, RefusesHeadersItCannotDraw)
{
    const std::string bits(64, '\0');
    EXPECT_EQ(ORUPDF_CreateBitmap(nullptr, bits.data()), 0u);
    EXPECT_EQ(ORUPDF_CreateBitmap(Info(2, 2, 7).data(), bits.data()), 0u);
    EXPECT_EQ(ORUPDF_CreateBitmap(Info(0, 2, 24).data(), bits.data()), 0u);
    // 60000 x 60000 at 32 bits is far beyond the copy limit: refused before anything is read.
    EXPECT_EQ(ORUPDF_CreateBitmap(Info(60000, 60000, 32).data(), bits.data()), 0u);
    EXPECT_EQ(ORUPDF_DeleteBitmap(12345), 0);
}

// The height of -2 marks the first stored row as the top one. Reading returns a positive height,
// so the two rows must swap places.
TEST(Bitmaps, TopDownRowsComeBackBottomUp)
{
    const std::string bits("\x01\x02\x03\x00\x04\x05\x06\x00", 8);
    const auto bitmap = OruMakeBitmap(Info(1, -2, 24), bits);
    ASSERT_NE(bitmap, nullptr);
    TOruBitmapRows rows;
    ASSERT_TRUE(OruBitmapRows(*bitmap, 24, nullptr, rows));
    EXPECT_EQ(rows.Header.Height, 2);
    EXPECT_EQ(rows.Rows, std::string("\x04\x05\x06\x00\x01\x02\x03\x00", 8));
}

TEST(Bitmaps, LoadsBmpFilesAndRejectsOthers)
{
    const std::string info = Info(3, 1, 24);
    const std::string pixels("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00\x00\x00", 12);
    // The pixel offset 54 is the 14-byte file header plus the 40-byte info header; three 24-bit
    // pixels take 9 bytes, padded to 12.
    const std::string file = "BM" + U32(14 + 40 + 12) + U32(0) + U32(54) + info + pixels;
    const std::string path = TestTempPath("small.bmp");
    WriteFileBytes(path, file);
    const uint32_t handle = ORUPDF_LoadBitmapFile(path.c_str());
    ASSERT_NE(handle, 0u);
    TOruBitmapRows rows;
    ASSERT_TRUE(OruBitmapRows(*OruFindBitmap(handle), 24, nullptr, rows));
    EXPECT_EQ(rows.Rows, pixels);
    ORUPDF_DeleteBitmap(handle);

    const std::string bad = TestTempPath("bad.bmp");
    WriteFileBytes(bad, "BM" + U32(0) + U32(0) + U32(5000) + info + pixels);   // bits beyond the file
    EXPECT_EQ(ORUPDF_LoadBitmapFile(bad.c_str()), 0u);
    WriteFileBytes(bad, "PK" + std::string(100, '\0'));
    EXPECT_EQ(ORUPDF_LoadBitmapFile(bad.c_str()), 0u);
    EXPECT_EQ(ORUPDF_LoadBitmapFile("/nonexistent/file.bmp"), 0u);
    EXPECT_EQ(ORUPDF_LoadBitmapFile(nullptr), 0u);
}

TEST(Thumbnail, SizeFollowsThePageAndRectanglesArePainted)
{
    TOruThumbnail thumb;
    thumb.Prepare(612, 792, false);
    EXPECT_EQ(thumb.Width(), 66);
    EXPECT_EQ(thumb.Height(), 85);              // 66 x 792 / 612 = 85.4
    thumb.Prepare(612, 792, true);
    EXPECT_EQ(thumb.Width(), 85);
    EXPECT_EQ(thumb.Height(), 66);

    thumb.Prepare(66, 66, false);               // one pixel per point
    thumb.FillRect(0, 0, 2, 1, {192, 192, 192});
    const TOruBitmapObject& bitmap = thumb.Bitmap();
    // 66 pixels take 198 bytes, padded to 200. Rows are stored bottom-up, so row 65 is the top
    // one, where y = 0 paints: two gray pixels, then white left by Prepare.
    const uint64_t stride = DibStride(66, 24);
    EXPECT_EQ(bitmap.Bits.substr(stride * 65, 7), std::string("\xC0\xC0\xC0\xC0\xC0\xC0\xFF", 7));   // top row
    EXPECT_EQ(bitmap.Bits.substr(0, 3), "\xFF\xFF\xFF");

    thumb.FillRect(0, 0, 66, 66, {0, 0, 0});
    thumb.SetMonochrome(true);
    EXPECT_EQ(thumb.Bitmap().Header.BitCount, 1);
    // One zero byte is eight black pixels at 1 bit.
    EXPECT_EQ(thumb.Bitmap().Bits[0], '\0');
    // The white fill is made while the raster is monochrome and must still be white after the
    // return to colour.
    thumb.FillWhite();
    thumb.SetMonochrome(false);
    EXPECT_EQ(thumb.Bitmap().Bits.substr(0, 3), "\xFF\xFF\xFF");
}
