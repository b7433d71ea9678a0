// The bounds-checked byte reader.
#include <gtest/gtest.h>

#include "common/OruByteReader.h"
#include "common/OruError.h"

TEST(ByteReader, ReadsBothByteOrdersAndRefusesToOverrun)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    TOruByteReader r(bytes, sizeof bytes);
    EXPECT_EQ(r.U16LE(), 0x0201);
    EXPECT_EQ(r.U16BE(), 0x0304);
    EXPECT_FALSE(r.Has(2));
    // One byte is left, so this throws without consuming it, and the next U8 still reads 0x05.
    EXPECT_THROW(r.U16LE(), TOruError);
    EXPECT_EQ(r.U8(), 0x05);
    EXPECT_THROW(r.U8(), TOruError);
}

TEST(ByteReader, WindowsAndArraysAreCheckedWithoutOverflow)
{
    const uint8_t bytes[16] = {};
    TOruByteReader r(bytes, sizeof bytes);
    EXPECT_TRUE(r.HasArray(4, 4));
    EXPECT_FALSE(r.HasArray(5, 4));
    EXPECT_FALSE(r.HasArray(UINT64_MAX, 8));
    EXPECT_THROW(r.Window(8, 9), TOruError);
    // SIZE_MAX + 2 wraps to 1, which would pass a plain end check against 16 bytes.
    EXPECT_THROW(r.Window(SIZE_MAX, 2), TOruError);
    TOruByteReader w = r.Window(8, 8);
    EXPECT_EQ(w.Size(), 8u);
    // Take moves r on, leaving 16 - 10 = 6 bytes; the Window above consumed nothing.
    TOruByteReader t = r.Take(10);
    EXPECT_EQ(t.Remaining(), 10u);
    EXPECT_EQ(r.Remaining(), 6u);
}
