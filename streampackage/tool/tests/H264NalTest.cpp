#include "streampackage/tool/H264Nal.h"

#include <gtest/gtest.h>

#include <vector>

namespace vl_test_H264NalTest {

using namespace Zolva::StreamPackage;

using Bytes = std::vector<uint8_t>;

namespace {

Bytes convert(const Bytes& src, size_t capacity, int* result = nullptr)
{
    Bytes out(capacity ? capacity : 1);
    int n = annexBToLengthPrefixed(src.data(), src.size(), out.data(), capacity);
    if (result) {
        *result = n;
    }
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

}  // namespace

TEST(AnnexB, ToLengthPrefixed)
{
    const Bytes src = {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 1, 0x68, 0xBB};
    EXPECT_EQ(convert(src, 64), (Bytes{0, 0, 0, 2, 0x67, 0xAA, 0, 0, 0, 2, 0x68, 0xBB}));
    EXPECT_EQ(convert(src, 8), (Bytes{0, 0, 0, 2, 0x67, 0xAA}));
    EXPECT_EQ(convert(src, 5), Bytes{});

    // Leading garbage is skipped; a 4-byte start code ends the unit before its zero.
    const Bytes garbage = {9, 9, 0, 0, 1, 0x65, 1, 2, 0, 0, 0, 1, 0x41, 3};
    EXPECT_EQ(convert(garbage, 64),
              (Bytes{0, 0, 0, 3, 0x65, 1, 2, 0, 0, 0, 2, 0x41, 3}));

    // Back-to-back start codes give an empty unit.
    const Bytes empty = {0, 0, 1, 0, 0, 1, 0x09, 0x10};
    EXPECT_EQ(convert(empty, 64), (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0x09, 0x10}));

    // The size query agrees with the conversion given room enough.
    for (const Bytes& s : {src, garbage, empty, Bytes{0, 0, 1}, Bytes{1, 2, 3, 4, 5}}) {
        EXPECT_EQ(lengthPrefixedSize(s.data(), s.size()), convert(s, 64).size());
    }
    EXPECT_EQ(lengthPrefixedSize(nullptr, 10), 0u);

    int r = 0;
    convert(src, 0, &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(annexBToLengthPrefixed(src.data(), src.size(), nullptr, 10), -1);
    EXPECT_EQ(convert(Bytes{0, 0, 1}, 16), Bytes{});
    EXPECT_EQ(convert(Bytes{1, 2, 3, 4, 5}, 16), Bytes{});
}

TEST(AnnexB, FindParameterSets)
{
    const Bytes au = {0, 0, 0, 1, 0x67, 1, 2, 3, 0, 0, 0, 1, 0x68, 4, 5, 0, 0, 1, 0x65, 9};
    uint8_t out[16] = {};
    ASSERT_EQ(findH264Sps(au.data(), au.size(), out, sizeof(out)), 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x67, 1, 2, 3}));
    ASSERT_EQ(findH264Pps(au.data(), au.size(), out, sizeof(out)), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x68, 4, 5}));

    const Bytes noPps = {0, 0, 1, 0x65, 1, 2, 3};
    EXPECT_EQ(findH264Pps(noPps.data(), noPps.size(), out, sizeof(out)), 0);
    EXPECT_EQ(findH264Sps(au.data(), au.size(), nullptr, 16), -1);
    EXPECT_EQ(findH264Sps(au.data(), au.size(), out, 0), -1);

    Bytes big = {0, 0, 1, 0x68};
    big.resize(4 + 299, 0x55);
    Bytes room(256);
    EXPECT_EQ(findH264Pps(big.data(), big.size(), room.data(), room.size()), 0);
    room.resize(300);
    EXPECT_EQ(findH264Pps(big.data(), big.size(), room.data(), room.size()), 300);
}

TEST(AnnexB, FindHevcParameterSets)
{
    // The type sits in bits 6-1 of the first header byte: 0x40 VPS, 0x42 SPS,
    // 0x44 PPS; 0x26 (IDR) and an H.264 SPS header (0x67 = type 51) are no match.
    const Bytes au = {0, 0, 0, 1, 0x67, 7, 0, 0, 1, 0x40, 1, 0xA, 0, 0, 1, 0x43, 1, 0xB, 0xC,
                      0, 0, 0, 1, 0x44, 1, 0xD, 0, 0, 1, 0x26, 1, 0xE};
    uint8_t out[16] = {};
    ASSERT_EQ(findHevcVps(au.data(), au.size(), out, sizeof(out)), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x40, 1, 0xA}));
    ASSERT_EQ(findHevcSps(au.data(), au.size(), out, sizeof(out)), 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x43, 1, 0xB, 0xC}));
    ASSERT_EQ(findHevcPps(au.data(), au.size(), out, sizeof(out)), 3);
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0x44, 1, 0xD}));
    EXPECT_EQ(findHevcSps(au.data(), au.size(), out, 3), 0);
    EXPECT_EQ(findHevcPps(au.data(), au.size(), nullptr, 16), -1);
}

} // namespace vl_test_H264NalTest
