#include "infra/infra3/MemPool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vl_test_MemPoolTest {

using Zolva::Memory::Detail::CMemPool;

TEST(MemPool, BlocksComeInAddressOrderAndLastFreedFirst)
{
    CMemPool pool(2, 4); // too small for the free-list link: raised to a pointer
    std::vector<char*> blocks;
    for (int i = 0; i < 4; ++i) blocks.push_back(static_cast<char*>(pool.allocate()));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(blocks[i] - blocks[i - 1], ptrdiff_t(sizeof(void*)));

    char* fifth = static_cast<char*>(pool.allocate()); // a new chunk
    ASSERT_NE(fifth, nullptr);
    for (char* b : blocks) EXPECT_NE(fifth, b);

    pool.deallocate(blocks[1]);
    pool.deallocate(blocks[3]);
    EXPECT_EQ(pool.allocate(), blocks[3]);
    EXPECT_EQ(pool.allocate(), blocks[1]);
    pool.deallocate(nullptr); // ignored
}

TEST(MemPool, BlocksHoldTheirSizeAndOddSizesWork)
{
    CMemPool pool(13, 64);
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 200; ++i) {
        auto* b = static_cast<unsigned char*>(pool.allocate());
        ASSERT_NE(b, nullptr);
        std::memset(b, i, 13);
        blocks.push_back(b);
    }
    for (int i = 0; i < 200; ++i) {
        for (int k = 0; k < 13; ++k) ASSERT_EQ(blocks[i][k], (unsigned char)i);
    }
    for (auto* b : blocks) pool.deallocate(b);
}

TEST(MemPool, ChunkSizeThatOverflowsIsAFailure)
{
    CMemPool huge(0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ(huge.allocate(), nullptr);
    CMemPool wraps(0x10000u, 0x10001u); // 2^32 + 2^16 bytes
    EXPECT_EQ(wraps.allocate(), nullptr);
    CMemPool empty(16, 0);
    EXPECT_EQ(empty.allocate(), nullptr);
}

TEST(MemPool, ThreadsShareAPool)
{
    CMemPool pool(24, 64);
    const int kThreads = 4, kRounds = 2000;
    std::vector<std::vector<void*>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                void* a = pool.allocate();
                void* b = pool.allocate();
                pool.deallocate(a);
                kept[t].push_back(b);
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<void*> distinct;
    for (auto& v : kept) distinct.insert(v.begin(), v.end());
    EXPECT_EQ(distinct.size(), size_t(kThreads * kRounds));
}

} // namespace vl_test_MemPoolTest
