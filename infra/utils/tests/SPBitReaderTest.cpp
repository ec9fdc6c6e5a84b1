// Bit reader: fixed fields, Exp-Golomb codes and reads at and past the end.
#include <gtest/gtest.h>

#include "infra/utils/SPBitReader.h"

namespace vl_test_SPBitReaderTest {

using namespace Zolva::StreamParser;

TEST(SPBitReader, ExpGolombCodes)
{
    // 1 010 011 00100 | 010 011 00100 00101
    const uint8_t ue[] = {0xA6, 0x44, 0xC8, 0x50};
    CSPBitReader br(ue, sizeof ue);
    EXPECT_EQ(br.readUE(), 0u);
    EXPECT_EQ(br.readUE(), 1u);
    EXPECT_EQ(br.readUE(), 2u);
    EXPECT_EQ(br.readUE(), 3u);
    EXPECT_EQ(br.readSE(), 1);
    EXPECT_EQ(br.readSE(), -1);
    EXPECT_EQ(br.readSE(), 2);
    EXPECT_EQ(br.readSE(), -2);
    EXPECT_EQ(br.bitsRead(), 28u);
    EXPECT_FALSE(br.overrun());
}

TEST(SPBitReader, FieldsAcrossWordsAndAlignment)
{
    const uint8_t d[] = {0x12, 0x34, 0x56, 0x7A, 0xBC, 0xDE, 0xF0, 0x11, 0x22};
    CSPBitReader br(d, sizeof d);
    br.skipBits(28);
    EXPECT_EQ(br.peekBits(8), 0xABu); // 4 bits of this word, 4 of the next
    EXPECT_EQ(br.readBits(32), 0xABCDEF01u);
    EXPECT_EQ(br.bitsRead(), 60u);
    br.alignByte();
    EXPECT_EQ(br.bitsRead(), 64u);
    EXPECT_EQ(br.readBits(8), 0x22u);
    EXPECT_FALSE(br.overrun());
    EXPECT_EQ(br.bitsLeft(), 0u);
}

TEST(SPBitReader, ReadsPastTheEndGiveZerosAndStop)
{
    const uint8_t d[] = {0xFF, 0x80};
    CSPBitReader br(d, 1); // the second byte is outside the range
    EXPECT_EQ(br.readBits(4), 0xFu);
    EXPECT_EQ(br.readBits(8), 0xF0u);
    EXPECT_TRUE(br.overrun());
    EXPECT_EQ(br.readBits(32), 0u);

    const uint8_t zeros[64] = {};
    CSPBitReader z(zeros, sizeof zeros);
    EXPECT_EQ(z.readUE(), 0xFFFFFFFFu); // 32 zeros: no valid code
    EXPECT_TRUE(z.overrun());
    EXPECT_LE(z.bitsRead(), 33u);

    CSPBitReader none(nullptr, 100);
    EXPECT_EQ(none.readUE(), 0xFFFFFFFFu);
    EXPECT_EQ(none.readSE(), INT32_MAX); // clamped, no overflow
    none.clear();
    EXPECT_EQ(none.bitsRead(), 0u);
}

} // namespace vl_test_SPBitReaderTest
