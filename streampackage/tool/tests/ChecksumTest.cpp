#include "streampackage/tool/Checksum.h"

#include <gtest/gtest.h>

#include <vector>

namespace vl_test_tool_ChecksumTest {

namespace SP = Zolva::StreamPackage;

TEST(Checksum, Crc32Mpeg2)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(SP::crc32Mpeg2(check, sizeof(check)), 0x0376E6E7u);
    // A PAT section (program 1 on PID 0x10) checks to 0 with its CRC behind it.
    const uint8_t pat[] = {0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xE0, 0x10};
    uint32_t crc = SP::crc32Mpeg2(pat, sizeof(pat));
    std::vector<uint8_t> section(pat, pat + sizeof(pat));
    for (int shift = 24; shift >= 0; shift -= 8) {
        section.push_back(uint8_t(crc >> shift));
    }
    EXPECT_EQ(SP::crc32Mpeg2(section.data(), section.size()), 0u);
    EXPECT_EQ(SP::crc32Mpeg2(nullptr, 4), 0u);
}

TEST(Checksum, SumsXorAndSwap)
{
    const uint8_t five[] = {0x01, 0x00, 0x00, 0x00, 0x02};
    EXPECT_EQ(SP::wordSum32(five, 5), 3u);
    const uint8_t ff[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(SP::wordSum32(ff, 4), 0xFFFFFFFFu);
    const uint8_t wrap[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03};
    EXPECT_EQ(SP::wordSum32(wrap, sizeof(wrap)), 0x00030201u + 1u);
    EXPECT_EQ(SP::wordSum32(nullptr, 4), 0u);

    const uint8_t bytes[] = {0xF0, 0x20, 0x05};
    EXPECT_EQ(SP::byteSum8(bytes, 3), 0x15);
    EXPECT_EQ(SP::byteSum8(nullptr, 3), 0);

    const uint8_t one[] = {0x5A};
    EXPECT_EQ(SP::byteXor8(one, 1), 0);
    const uint8_t two[] = {0x0F, 0xF0};
    EXPECT_EQ(SP::byteXor8(two, 2), 0xFF);
    EXPECT_EQ(SP::byteXor8(bytes, 3), 0xF0 ^ 0x20 ^ 0x05);
    EXPECT_EQ(SP::byteXor8(nullptr, 3), 0);

    EXPECT_EQ(SP::byteSwap32(0x11223344u), 0x44332211u);
}

} // namespace vl_test_tool_ChecksumTest
