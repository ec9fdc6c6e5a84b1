// Hand sums and the 16-bit bit field.
#include <gtest/gtest.h>

#include <cstring>

#include "mediaparser/utils/Checksum.h"

namespace vl_test_utils_ChecksumTest {

using namespace Zolva::StreamParser;

TEST(Checksum, WordAndByteSums)
{
    const uint8_t five[8] = {1, 2, 3, 4, 5, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(calcWordSum32(five, 5), 0x04030201u + 5u); // nothing behind the range counts
    const uint8_t seven[7] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    EXPECT_EQ(calcWordSum32(seven, 7), 0xFFFFFFFFu + 0x030201u);
    EXPECT_EQ(calcWordSum32(seven, 0), 0u);
    std::vector<uint8_t> ones(256, 1);
    EXPECT_EQ(calcByteSum8(ones.data(), ones.size()), 0);
    EXPECT_EQ(calcByteSum8(ones.data(), 255), 255);
}

TEST(Checksum, BitField16)
{
    struct Case {
        uint8_t b0, b1;
        int from, to;
        uint16_t value;
    } cases[] = {
        {0x41, 0x00, 3, 16, 0x100},  // TS PID
        {0x47, 0xFF, 3, 16, 0x7FF},
        {0x80, 0xC0, 8, 10, 3},      // PES PTS_DTS_flags
        {0x80, 0x80, 8, 10, 2},
        {0xAB, 0xCD, 0, 16, 0xABCD},
        {0xAB, 0xCD, 0, 4, 0xA},
    };
    for (const Case& c : cases) {
        const uint8_t b[2] = {c.b0, c.b1};
        EXPECT_EQ(getBitField16(b, c.from, c.to), c.value);
        uint16_t stored;
        std::memcpy(&stored, b, 2);
        EXPECT_EQ(getBitField16(stored, c.from, c.to), c.value);
    }
}

} // namespace vl_test_utils_ChecksumTest
