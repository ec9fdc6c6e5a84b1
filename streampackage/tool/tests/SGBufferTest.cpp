#include "streampackage/tool/SGBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "streampackage/tool/AviStdIndex.h"
#include "streampackage/tool/Package.h"

namespace vl_test_SGBufferTest {

using namespace Zolva::StreamPackage;

TEST(SGBuffer, GrowthRule)
{
    CSGBuffer b;
    EXPECT_EQ(b.Capacity(), 0u);
    std::vector<uint8_t> chunk(16000, 0xAB);
    ASSERT_EQ(b.Write(chunk.data(), chunk.size()), kSGOk);
    EXPECT_EQ(b.Capacity(), 16384u);
    std::vector<uint8_t> more(1000, 0xCD);
    ASSERT_EQ(b.Write(more.data(), more.size()), kSGOk);
    EXPECT_EQ(b.Capacity(), 32768u);
    EXPECT_EQ(b.Length(), 17000u);
    EXPECT_EQ(b.Data()[15999], 0xAB);
    EXPECT_EQ(b.Data()[16000], 0xCD);

    CSGBuffer big;
    ASSERT_EQ(big.Reserve(262144), kSGOk);
    std::vector<uint8_t> fill(262144, 1);
    ASSERT_EQ(big.Write(fill.data(), fill.size()), kSGOk);
    EXPECT_EQ(big.Capacity(), 262144u);
    ASSERT_EQ(big.Write(fill.data(), 1), kSGOk);
    EXPECT_EQ(big.Capacity(), 327680u);
}

TEST(SGBuffer, AppendAndWriteResults)
{
    CSGBuffer b;
    const uint8_t x[4] = {1, 2, 3, 4};
    EXPECT_EQ(b.Append(x, 4), kSGNoMemory);  // no data yet
    EXPECT_EQ(b.Append(nullptr, 4), kSGNullArg);
    EXPECT_EQ(b.Write(nullptr, 4), kSGNullArg);
    EXPECT_EQ(b.Write(x, 0), kSGOk);
    ASSERT_EQ(b.Reserve(6), kSGOk);
    EXPECT_EQ(b.Append(x, 4), kSGOk);
    EXPECT_EQ(b.Append(x, 4), kSGNoMemory);
    EXPECT_EQ(b.Write(x, 4), kSGOk);
    EXPECT_EQ(b.Length(), 8u);
    EXPECT_EQ(b.Capacity(), 12u);
    b.Clear();
    EXPECT_EQ(b.Length(), 0u);
    EXPECT_EQ(b.Capacity(), 12u);

    // A refused reservation leaves no room behind it.
    EXPECT_EQ(b.Reserve(size_t(1) << 40), kSGNoMemory);
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Capacity(), 0u);
}

namespace {

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

TEST(AviStdIndex, HeaderFollowsEntries)
{
    AviStdIndex index;
    EXPECT_EQ(index.Length(), 0u);
    EXPECT_EQ(index.Start(3, 0), kSGBadFrame);
    ASSERT_EQ(index.Start(1, 0x1122334455667788ULL), kSGOk);
    EXPECT_EQ(index.Length(), 0u);
    const uint8_t entries[3][8] = {{1, 0, 0, 0, 10, 0, 0, 0},
                                   {2, 0, 0, 0, 20, 0, 0, 0},
                                   {3, 0, 0, 0, 30, 0, 0, 0x80}};
    for (const auto& e : entries) {
        ASSERT_EQ(index.AddEntry(e), kSGOk);
    }
    EXPECT_EQ(index.AddEntry(nullptr), kSGNullArg);
    ASSERT_EQ(index.Length(), 56u);
    const uint8_t* d = index.Data();
    const uint8_t header[32] = {'i', 'x', '0', '0', 48, 0, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0,
                                '0', '0', 'd', 'c', 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,
                                0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(d, header, 32));
    EXPECT_EQ(0, std::memcmp(d + 32, entries, 24));

    // A new chunk counts only its own entries.
    ASSERT_EQ(index.Start(2, 5), kSGOk);
    ASSERT_EQ(index.AddEntry(entries[0]), kSGOk);
    ASSERT_EQ(index.Length(), 40u);
    d = index.Data();
    EXPECT_EQ(0, std::memcmp(d, "ix01", 4));
    EXPECT_EQ(le32(d + 4), 32u);
    EXPECT_EQ(le32(d + 12), 1u);
    EXPECT_EQ(0, std::memcmp(d + 16, "01wb", 4));
    EXPECT_EQ(le32(d + 20), 5u);
}

} // namespace vl_test_SGBufferTest
