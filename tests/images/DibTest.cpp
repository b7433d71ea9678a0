// DIB conversions to 24-bit rows, RLE8, crop and the row order of the image samples.
#include <gtest/gtest.h>

#include "common/OruByteReader.h"
#include "images/OruDib.h"

namespace
{
// Feeds small hand-written DIBs to the converters and compares the stored rows that come out, byte
// by byte. Header and Bytes make the input, DibTo24 turns it into 24-bit rows, and Rows24 strips
// the padding so that a case lists only its pixels. Rows that cannot be kept are counted in
// DroppedRows, so kept and dropped rows together give the declared height. Cropping and RGB sample
// output start from a converted DIB, while DecodeRle8 and AppendMonoRows are also run directly on
// the raw data.
TOruDibHeader Header(int32_t w, int32_t h, uint16_t bits, uint32_t compression = kBiRgb, uint32_t sizeImage = 0)
{
    TOruDibHeader header;
    header.Width = w;
    header.Height = h;
    header.BitCount = bits;
    header.Compression = compression;
    header.SizeImage = sizeImage;
    return header;
}

// Appending value by value keeps zero bytes, which a plain string literal would end at.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Stored rows of a 24-bit DIB without their padding, each pixel as "BGR".
std::vector<std::string> Rows24(const TOruDib24& dib)
{
    std::vector<std::string> rows;
    // Three pixels occupy 9 bytes of a 12-byte stride, so the stride finds the row and the width
    // times 3 limits what is compared.
    const uint64_t stride = DibStride(dib.Header.Width, 24);
    for (uint32_t r = 0; r < DibRows(dib.Header); ++r)
        rows.push_back(std::string(dib.Bits.substr(stride * r, dib.Header.Width * 3)));
    return rows;
}

// Entries are red, green, blue, so index 1 appears in a converted row as 60, 50, 40. With only
// three entries, any index from 3 up tests the fallback to entry 0.
const TOruColorTable kPalette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
}

TEST(Dib, ConvertsEachDepthToBgrRows)
{
    // In the 5-5-5 case 0x001F is blue 31, and 31 x 8 = 0xF8; 0x7FE0 has red and green full. At 4
    // bits, 0x12 gives indices 1 and 2, and the third pixel is the high nibble of 0x0F, index 0.
    // At 1 bit, 0xA0 starts with 1, 0, 1.
    const struct
    {
        const char* name;
        TOruDibHeader header;
        std::string bits;
        std::vector<std::string> rows;  // stored order, BGR
    } kCases[] = {
        {"32 bits keep bytes 0 to 2", Header(2, 1, 32), Bytes({1, 2, 3, 99, 4, 5, 6, 99}), {Bytes({1, 2, 3, 4, 5, 6})}},
        {"24 bits pass through", Header(1, 2, 24), Bytes({1, 2, 3, 0, 4, 5, 6, 0}), {Bytes({1, 2, 3}), Bytes({4, 5, 6})}},
        {"16 bits are 5-5-5 times 8", Header(2, 1, 16), Bytes({0x1F, 0x00, 0xE0, 0x7F}),
         {Bytes({0xF8, 0, 0, 0, 0xF8, 0xF8})}},
        {"8 bits through the palette, index beyond it takes entry 0", Header(3, 1, 8), Bytes({2, 1, 200, 0}),
         {Bytes({90, 80, 70, 60, 50, 40, 30, 20, 10})}},
        {"4 bits of odd width take the last column from a high nibble", Header(3, 1, 4), Bytes({0x12, 0x0F, 0, 0}),
         {Bytes({60, 50, 40, 90, 80, 70, 30, 20, 10})}},
        {"1 bit through the table", Header(3, 1, 1), Bytes({0xA0, 0, 0, 0}),
         {Bytes({60, 50, 40, 30, 20, 10, 60, 50, 40})}},
        {"rows the data lack are dropped", Header(1, 3, 8), Bytes({1, 0, 0, 0, 2, 0, 0, 0}),
         {Bytes({60, 50, 40}), Bytes({90, 80, 70})}},
        {"a small image size drops 24-bit rows", Header(1, 2, 24, kBiRgb, 4), Bytes({1, 2, 3, 0, 4, 5, 6, 0}),
         {Bytes({1, 2, 3})}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruDib24 dib;
        ASSERT_TRUE(DibTo24(c.header, c.bits, kPalette, dib));
        EXPECT_EQ(dib.Header.BitCount, 24);
        EXPECT_EQ(Rows24(dib), c.rows);
        // For the 1 x 3 case with 8 bytes of data, two rows of stride 4 are kept and one is
        // dropped, giving the declared 3.
        EXPECT_EQ(dib.DroppedRows + DibRows(dib.Header), DibRows(c.header));
    }
}

TEST(Dib, BitfieldMasksGiveTheColours)
{
    // The masks follow the 40-byte header as three little-endian 32-bit values in the order red,
    // green, blue. Reading the block back with ReadDibHeader makes the parser, not the test, fill
    // in the mask fields.
    const auto withMasks = [](uint16_t bits, uint32_t r, uint32_t g, uint32_t b) {
        std::string info = DibHeaderBytes(Header(2, 1, bits, kBiBitfields));
        for (const uint32_t mask : {r, g, b})
            for (int i = 0; i < 4; ++i)
                info += static_cast<char>(mask >> (8 * i));
        TOruDibHeader header;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this lambda returns the header.
        EXPECT_TRUE(ReadDibHeader(TOruByteReader(reinterpret_cast<const uint8_t*>(info.data()), info.size()), header));
        return header;
    };
    // Masked channels are scaled to the full range: red 0xF800 is 31 of 31 and gives 255, whereas
    // the case without masks multiplies by 8 and gives 0xF8. In the 32-bit case the byte 30 lies
    // under no mask and vanishes: 10, 20, 30, 40 becomes blue 40, green 20, red 10.
    const struct
    {
        const char* name;
        TOruDibHeader header;
        std::string bits;
        std::string row;                // BGR
    } kCases[] = {
        // Pure red 0xF800 and pure green 0x07E0 in 5-6-5.
        {"16 bits 5-6-5", withMasks(16, 0xF800, 0x07E0, 0x001F), Bytes({0x00, 0xF8, 0xE0, 0x07, 0, 0}),
         Bytes({0, 0, 255, 0, 255, 0})},
        {"16 bits 5-5-5 as masks", withMasks(16, 0x7C00, 0x03E0, 0x001F), Bytes({0x00, 0x7C, 0x1F, 0x00, 0, 0}),
         Bytes({0, 0, 255, 255, 0, 0})},
        {"32 bits with blue in the high byte", withMasks(32, 0x000000FF, 0x0000FF00, 0xFF000000),
         Bytes({10, 20, 30, 40, 1, 2, 3, 4}), Bytes({40, 20, 10, 4, 2, 1})},
        {"16 bits without masks stay 5-5-5", Header(2, 1, 16, kBiBitfields), Bytes({0x00, 0x7C, 0x1F, 0x00, 0, 0}),
         Bytes({0, 0, 0xF8, 0xF8, 0, 0})},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruDib24 dib;
        ASSERT_TRUE(DibTo24(c.header, c.bits, kPalette, dib));
        EXPECT_EQ(Rows24(dib), std::vector<std::string>{c.row});
    }
}

TEST(Dib, RefusesWhatGivesNoImage)
{
    // A 4-pixel row at 24 bits needs 12 bytes, so 3 bytes hold no complete row. INT32_MAX pixels
    // at 32 bits need about 8.6 billion bytes a row, which a 32-bit size cannot express.
    const struct
    {
        const char* name;
        TOruDibHeader header;
        std::string bits;
    } kCases[] = {
        {"no complete row", Header(4, 2, 24), Bytes({1, 2, 3})},
        {"width that overflows a row", Header(INT32_MAX, 1, 32), std::string(1024, '\0')},
        {"height of INT32_MIN with little data", Header(1, INT32_MIN, 24), std::string(4, '\0')},
        {"zero width", Header(0, 1, 24), std::string(4, '\0')},
        {"unknown depth", Header(1, 1, 7), std::string(4, '\0')},
        {"compressed 24 bits", Header(1, 1, 24, 4), std::string(4, '\0')},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruDib24 dib;
        // This height does convert, so it is checked apart from the refusals. Its magnitude,
        // 2147483648, does not fit an int32_t; one kept row plus 2147483647 dropped ones account
        // for it.
        if (c.header.Height == INT32_MIN)
        {
            // Four bytes hold one row; the rest of the two billion rows are dropped.
            ASSERT_TRUE(DibTo24(c.header, c.bits, kPalette, dib));
            EXPECT_EQ(DibRows(dib.Header), 1u);
            EXPECT_EQ(dib.DroppedRows, 2147483647u);
            continue;
        }
        EXPECT_FALSE(DibTo24(c.header, c.bits, kPalette, dib));
    }
}

TEST(Dib, Rle8HandlesEveryEscape)
{
    // In the delta case a pixel at column 0 leaves the position at column 1; moving by 1 and 1
    // reaches column 2 of the second row, byte 4 + 2 = 6. In the row start case four pixels
    // already fill the first row, so the end of line must not skip another. After an odd absolute
    // run the pad byte is passed over, or it would be read as the next count.
    const struct
    {
        const char* name;
        std::string data;
        std::string expected;           // 3 rows of stride 4
    } kCases[] = {
        {"repeat, end of line, end of bitmap", Bytes({3, 7, 0, 0, 2, 8, 0, 1, 5, 9}),
         Bytes({7, 7, 7, 0, 8, 8, 0, 0, 0, 0, 0, 0})},
        {"end of line at a row start moves nowhere", Bytes({4, 1, 0, 0, 4, 2}), Bytes({1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0})},
        {"delta moves right and down", Bytes({1, 5, 0, 2, 1, 1, 1, 6}), Bytes({5, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0})},
        {"absolute run of odd length skips its pad byte", Bytes({0, 3, 1, 2, 3, 0, 1, 4}),
         Bytes({1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"absolute run of even length has no pad", Bytes({0, 4, 1, 2, 3, 4, 2, 5}), Bytes({1, 2, 3, 4, 5, 5, 0, 0, 0, 0, 0, 0})},
        {"runs are cut at the end of the buffer", Bytes({200, 3, 0, 200}), std::string(12, '\3')},
        {"data ending early keep what was decoded", Bytes({2, 9, 0, 5, 1}), Bytes({9, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"a delta past the end stops", Bytes({0, 2, 255, 255, 1, 1}), std::string(12, '\0')},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::string buffer(12, '\0');
        // The buffer's 12 bytes bound the decoding, and its zero fill is what pixels skipped by a
        // delta or an early line end keep.
        DecodeRle8(c.data, 4, buffer);
        EXPECT_EQ(buffer, c.expected);
        // Converted row by row, the same indices come out through the palette, up to the
        // last row the stream paints.
        TOruDib24 dib;
        // A stream that paints nothing, such as the delta past the end, may give no image, so a
        // refusal here is not a failure.
        if (!DibTo24(Header(4, 3, 8, kBiRle8), c.data, kPalette, dib))
            continue;
        const std::vector<std::string> rows = Rows24(dib);
        // Only rows the conversion kept are compared; there can be fewer than the buffer's three,
        // as trailing unpainted rows are left out.
        for (size_t r = 0; r < rows.size(); ++r)
        {
            std::string expected;
            for (size_t x = 0; x < 4; ++x)
            {
                const auto index = static_cast<uint8_t>(c.expected[4 * r + x]);
                // The same fallback as in the converter: index 2 gives 90, 80, 70, while 7 lies
                // beyond the table and takes entry 0.
                const TOruRgb& p = kPalette[index < kPalette.size() ? index : 0];
                expected += Bytes({p.B, p.G, p.R});
            }
            EXPECT_EQ(rows[r], expected) << "row " << r;
        }
    }
}

TEST(Dib, Rle8KeepsRowsUpToTheLastPaintedOneWithinTheLimit)
{
    // A pixel, then end of line and a delta of 254 rows before each further pixel: eight
    // bytes reach 255 rows further up.
    const auto stream = [](int jumps) {
        std::string data = Bytes({1, 2});
        for (int i = 0; i < jumps; ++i)
            data += Bytes({0, 0, 0, 2, 0, 254, 1, 2});
        return data;
    };
    // Forty jumps paint row 40 x 255 = 10200 last, hence 10201 rows. At width 60000 the data
    // allowance of about 106,000 bytes fills just one row. With 300000 jumps that allowance is
    // large enough for the 24-bit limit to decide, at 60000 x 3 = 180000 bytes a row. The declared
    // height of 100000000 exceeds the painted rows in each case.
    const struct
    {
        const char* name;
        int32_t width;
        std::string data;
        uint32_t keptRows;
    } kCases[] = {
        {"rows up to the last painted pixel", 4, stream(40), 40 * 255 + 1},
        {"no more rows than 128 bytes per byte of data fill", 60000, stream(40), (321 * 128 + 65536) / 60000},
        {"no more rows than the 24-bit limit holds", 60000, stream(300000),
         static_cast<uint32_t>(kOruMaxDib24Bytes / 180000)},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        TOruDib24 dib;
        ASSERT_TRUE(DibTo24(Header(c.width, 100000000, 8, kBiRle8), c.data, kPalette, dib));
        EXPECT_EQ(DibRows(dib.Header), c.keptRows);
        EXPECT_EQ(dib.DroppedRows, 100000000 - c.keptRows);
        // Only the first pixel is painted, with index 2; the next one keeps index 0 and so shows
        // palette entry 0.
        EXPECT_EQ(Rows24(dib)[0].substr(0, 6), Bytes({90, 80, 70, 30, 20, 10}));
    }
}

TEST(Dib, Rle8NeverExpandsFarBeyondItsData)
{
    // A tiny stream claiming a huge bitmap decodes only the rows its size could fill.
    const TOruDibHeader header = Header(60000, 60000, 8, kBiRle8);
    // A run of 255 pixels of index 1, then the end of the bitmap.
    const std::string data = Bytes({255, 1, 0, 1});
    TOruDib24 dib;
    ASSERT_TRUE(DibTo24(header, data, kPalette, dib));
    // The full picture would take 60000 x 180000 bytes, over 10 billion; staying below 1 MiB
    // leaves room for at most five rows.
    EXPECT_LT(dib.Bits.size(), 1u << 20);
    EXPECT_EQ(DibRows(dib.Header) + dib.DroppedRows, 60000u);
    EXPECT_EQ(Rows24(dib)[0].substr(0, 6), Bytes({60, 50, 40, 60, 50, 40}));
}

TEST(Dib, CropKeepsTheRectangleCountedFromTheBottomRow)
{
    // 3 x 3 pixels, pixel value = 10 * row-from-bottom + column.
    for (const bool topDown : {false, true})
    {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        std::string bits;
        for (int stored = 0; stored < 3; ++stored)
        {
            // Pixel values depend on the visual row, so both storage orders describe the same
            // picture and the crop must pick the same pixels from each.
            const int fromBottom = topDown ? 2 - stored : stored;
            for (int x = 0; x < 3; ++x)
                bits += Bytes({10 * fromBottom + x, 0, 0});
            bits += Bytes({0, 0, 0});
        }
        TOruDib24 dib;
        ASSERT_TRUE(DibTo24(Header(3, topDown ? -3 : 3, 24), bits, {}, dib));
        // Starting at column 1 and row 1 from the bottom, a height of 5 reaches past the picture
        // and is cut to rows 1 and 2.
        CropDib24(dib, 1, 1, 2, 5);     // cut at the top edge: 2 x 2 remain
        EXPECT_EQ(dib.Header.Width, 2);
        EXPECT_EQ(DibRows(dib.Header), 2u);
        std::string samples;
        AppendRgbRows(dib, samples);
        // RGB samples of the stored rows from last to first.
        const std::string top = Bytes({0, 0, 21, 0, 0, 22}), bottom = Bytes({0, 0, 11, 0, 0, 12});
        // The samples run from the last stored row to the first, so a bottom-up DIB gives its top
        // row first and a top-down one its bottom row first. The pixel value was stored as blue,
        // hence it comes third in each sample.
        EXPECT_EQ(samples, topDown ? bottom + top : top + bottom);
    }
}

TEST(Dib, MonoRowsGoLastStoredRowFirstAndInvertOnRequest)
{
    // Nine pixels need 2 bytes in a row of stride 4; the two padding bytes must not reach the
    // output.
    const TOruDibHeader header = Header(9, 2, 1);
    const std::string bits = Bytes({0x80, 0x80, 0, 0, 0x01, 0x00, 0, 0});
    std::string plain, inverted;
    EXPECT_EQ(AppendMonoRows(header, bits, false, plain), 2u);
    EXPECT_EQ(plain, Bytes({0x01, 0x00, 0x80, 0x80}));
    AppendMonoRows(header, bits, true, inverted);
    // Whole bytes are inverted, including the seven unused bits after the ninth pixel: 0x01 0x00
    // becomes 0xFE 0xFF.
    EXPECT_EQ(inverted, Bytes({0xFE, 0xFF, 0x7F, 0x7F}));
    std::string none;
    // Seven bytes cut the second row short by a padding byte. It is left out although its pixel
    // bytes are present, and the result counts only the row written.
    EXPECT_EQ(AppendMonoRows(header, bits.substr(0, 7), false, none), 1u);
}

TEST(Dib, DefaultTablesAreVgaAndAGrayRamp)
{
    const TOruColorTable vga = DefaultColorTable(4);
    ASSERT_EQ(vga.size(), 16u);
    // Entries 7 and 9 pin the order of the sixteen colours: light gray at 7 and full red, not
    // blue, at 9, which would show swapped channels.
    EXPECT_EQ(vga[7], (TOruRgb{192, 192, 192}));
    EXPECT_EQ(vga[9], (TOruRgb{255, 0, 0}));
    const TOruColorTable gray = DefaultColorTable(8);
    ASSERT_EQ(gray.size(), 256u);
    EXPECT_EQ(gray[100], (TOruRgb{100, 100, 100}));
}
