/*
 * Checks that le::ByteWriter appends u8, u16, u32 and f32 lowest byte first, that read16, read32
 * and readFloat give those values back, and that put16 and put32 overwrite at a byte offset.
 */
#include "common/little_endian.h"

#include <gtest/gtest.h>

#include <vector>

// Lowest byte first, whatever the machine; a patch overwrites in place and keeps the size.
TEST(LittleEndian, WriterLaysOutLowestByteFirstAndReadersGiveItBack) {
    le::ByteWriter w;
    w.u8(0xAB);
    w.u16(0x1234);
    w.u32(0xDEADBEEF);
    w.f32(1.0f); // 0x3F800000
    const std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD,
                                           0xDE, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(w.bytes, expected);
    EXPECT_EQ(le::read16(&w.bytes[1]), 0x1234);
    EXPECT_EQ(le::read32(&w.bytes[3]), 0xDEADBEEFu);
    EXPECT_EQ(le::readFloat(&w.bytes[7]), 1.0f);

    // Offsets 1 and 3 are where the u16 and the u32 began, so each patch replaces exactly the
    // bytes written there.
    w.put16(1, 0xFFFE);
    w.put32(3, 0x01020304);
    EXPECT_EQ(w.bytes.size(), expected.size());
    EXPECT_EQ(w.bytes[1], 0xFE);
    EXPECT_EQ(w.bytes[2], 0xFF);
    EXPECT_EQ(w.bytes[3], 0x04);
    EXPECT_EQ(w.bytes[6], 0x01);
    EXPECT_EQ(le::read32(&w.bytes[3]), 0x01020304u);
}
