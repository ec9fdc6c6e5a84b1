// Packets over the packet manager. Each TEST runs in its own process and
// configures the manager the way it needs before the first packet.
#include "infra/memory/Packet.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "infra/infra3/PrintLog.h"
#include "infra/memory/MediaFrame.h"
#include "infra/memory/PacketManager.h"
#include "infra/memory/PacketManagerInternal.h"
#include "infra/memory/tests/PoolTestSupport.h"

namespace vl_test_PacketTest {

using Zolva::Memory::CPacket;
using Zolva::Memory::CPacketManager;
using Zolva::Memory::PacketManagerInternal;
using Zolva::Stream::CMediaFrame;
using Zolva::Stream::MediaFrameInfo;

using namespace PoolTest;

namespace {

// Size of the run that holds a packet: the pool's free space before and
// after tells it.
size_t freeChunks(PacketManagerInternal* m)
{
    size_t n = 0;
    for (const auto& r : m->freeRuns())
        n += size_t(1) << r.order;
    return n;
}

// The system policy with the counting hooks.
void installCountingSystemPolicy()
{
    CPacketManager::MemoryOperator op = HookLog::op();
    CPacketManager::config(CPacketManager::policySystem, &op, nullptr);
}

} // namespace

TEST(Packet, CapacitiesUnderTheStartupConfiguration)
{
    PacketManagerInternal* m = buildPool(32);
    const struct {
        size_t size;
        size_t ext;
        size_t capacity;
        size_t runChunks;
    } cases[] = {
        // size, extension: capacity, chunks of the run
        {0, 0, 0, 1},          {1, 0, 4096, 2},        {1, 255, 4096, 2},
        {4096, 16, 4096, 2},   {4097, 0, 12288, 4},    {10000, 128, 12288, 4},
        {12289, 0, 28672, 8},  {65536, 0, 126976, 32},
    };
    for (const auto& c : cases) {
        const size_t before = freeChunks(m);
        {
            CPacket p(c.size, c.ext);
            ASSERT_TRUE(p.valid()) << c.size;
            EXPECT_EQ(p.size(), c.size);
            EXPECT_EQ(p.capacity(), c.capacity) << c.size;
            EXPECT_EQ(p.getExtSize(), c.ext);
            EXPECT_EQ(p.getExtBuffer() == nullptr, c.ext == 0);
            EXPECT_EQ(before - freeChunks(m), c.runChunks) << c.size;
            // The whole data and extension areas are usable.
            if (p.capacity() != 0)
                std::memset(p.getBuffer(), 0xAB, p.capacity());
            if (c.ext != 0)
                std::memset(p.getExtBuffer(), 0xCD, c.ext);
            if (c.size != 0) {
                EXPECT_EQ(p.getBuffer()[0], 0xAB);
            }
        }
        EXPECT_EQ(freeChunks(m), before);
    }
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 5}}));
}

TEST(Packet, MediaFrameTakesFourChunksForTenThousandBytes)
{
    PacketManagerInternal* m = buildPool(8);
    CMediaFrame frame(10000);
    EXPECT_EQ(frame.capacity(), 12288u);
    EXPECT_EQ(freeChunks(m), 4u);
}

TEST(Packet, PutBufferClipsToCapacity)
{
    buildPool(8);
    CPacket p(4000, 0);
    ASSERT_TRUE(p.resize(0));
    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);

    EXPECT_EQ(p.putBuffer(bytes.data(), 100), 100u);
    EXPECT_EQ(p.size(), 100u);
    EXPECT_EQ(p.putBuffer(bytes.data() + 100, 5000), 3996u); // capacity 4096
    EXPECT_EQ(p.size(), 4096u);
    EXPECT_EQ(std::memcmp(p.getBuffer(), bytes.data(), 4096), 0);
    EXPECT_EQ(p.putBuffer(bytes.data(), 1), 0u);
    EXPECT_EQ(p.putBuffer(bytes.data(), 0), 0u);
    EXPECT_EQ(p.size(), 4096u);
}

TEST(Packet, ResizeStopsAtCapacity)
{
    buildPool(8);
    CPacket p(10, 0);
    EXPECT_TRUE(p.resize(p.capacity()));
    EXPECT_EQ(p.size(), 4096u);
    EXPECT_FALSE(p.resize(p.capacity() + 1));
    EXPECT_EQ(p.size(), 4096u);
    EXPECT_TRUE(p.resize(3));
    EXPECT_EQ(p.size(), 3u);
}

TEST(Packet, CopiesShareOneRecordUntilTheLastGoes)
{
    PacketManagerInternal* m = buildPool(8);
    {
        CPacket a(100, 8);
        CPacket b(a);
        EXPECT_EQ(b.getBuffer(), a.getBuffer());
        EXPECT_TRUE(b.resize(40));
        EXPECT_EQ(a.size(), 40u);

        CPacket c(200, 0);
        EXPECT_EQ(freeChunks(m), 4u);
        b = a; // same record: nothing moves
        b = b;
        c = a; // c's own record goes back
        EXPECT_EQ(freeChunks(m), 6u);
        EXPECT_EQ(c.getBuffer(), a.getBuffer());

        a = CPacket();
        b = CPacket();
        EXPECT_EQ(freeChunks(m), 6u); // c still holds it
        EXPECT_EQ(c.size(), 40u);
    }
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
}

TEST(Packet, HandlesDroppedOnManyThreadsFreeOnce)
{
    PacketManagerInternal* m = buildPool(64);
    for (int round = 0; round < 20; ++round) {
        std::vector<CPacket> packets;
        for (int i = 0; i < 8; ++i)
            packets.emplace_back(1000 + i, 16);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([packets]() mutable {
                for (int i = 0; i < 200; ++i) {
                    std::vector<CPacket> copies(packets);
                    CPacket other;
                    other = copies[i % copies.size()];
                }
            });
        }
        packets.clear();
        for (auto& t : threads)
            t.join();
        ASSERT_EQ(m->freeRuns(), (Runs{{0, 6}})) << round;
    }
}

TEST(Packet, EmptyPacketAnswersNothing)
{
    buildPool(8);
    CPacket p;
    EXPECT_FALSE(p.valid());
    EXPECT_FALSE(p);
    EXPECT_EQ(p.size(), 0u);
    EXPECT_EQ(p.capacity(), 0u);
    EXPECT_EQ(p.getBuffer(), nullptr);
    EXPECT_EQ(p.getExtBuffer(), nullptr);
    EXPECT_EQ(p.getExtSize(), 0u);
    EXPECT_FALSE(p.resize(0));
    char byte = 1;
    EXPECT_EQ(p.putBuffer(&byte, 1), 0u);
    CPacket q(p);
    EXPECT_FALSE(q.valid());
}

TEST(Packet, ExhaustedPoolGivesAnEmptyPacket)
{
    capturePrints();
    PacketManagerInternal* m = buildPool(8);
    CPacket big(16000, 0); // 4 data chunks + 1 for the record: a run of 8
    ASSERT_TRUE(big.valid());
    capture().text.clear();
    CPacket none(1, 0);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.getBuffer(), nullptr);
    EXPECT_NE(capture().text.find("PacketInternal::create(): NO enough, need size(1) ext(0)\n"),
              std::string::npos);
    big = CPacket();
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
    EXPECT_TRUE(CPacket(1, 0).valid());
}

// Sizes that overflow the rounding or do not fit the record's 32-bit and
// 8-bit fields are failures, never a packet smaller than asked.
TEST(Packet, OversizedRequestsFailUnderThePool)
{
    PacketManagerInternal* m = buildPool(8);
    const struct {
        size_t size;
        size_t ext;
    } cases[] = {{size_t(1) << 31, 0}, {(size_t(1) << 32) + 10, 0}, {SIZE_MAX, 0},
                 {SIZE_MAX - 4096, 16}, {10, 256}, {10, SIZE_MAX}};
    for (const auto& c : cases) {
        CPacket p(c.size, c.ext);
        EXPECT_FALSE(p.valid()) << c.size << " " << c.ext;
    }
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
}

TEST(Packet, OversizedRequestsNeverReachTheHeap)
{
    installCountingSystemPolicy();
    const struct {
        size_t size;
        size_t ext;
    } cases[] = {{size_t(1) << 31, 0}, {(size_t(1) << 32) + 10, 0}, {SIZE_MAX, 0},
                 {SIZE_MAX - 64, 16}, {10, 300}};
    for (const auto& c : cases) {
        CPacket p(c.size, c.ext);
        EXPECT_FALSE(p.valid()) << c.size;
    }
    EXPECT_TRUE(HookLog::mallocSizes.empty());
}

TEST(Packet, SystemPolicyLaysOutOneAllocation)
{
    installCountingSystemPolicy();
    const size_t sizes[][2] = {{0, 0}, {1, 0}, {1, 3}, {5, 255}, {1000, 128}, {4093, 1}};
    for (const auto& s : sizes) {
        HookLog::mallocSizes.clear();
        {
            CPacket p(s[0], s[1]);
            ASSERT_TRUE(p.valid());
            ASSERT_EQ(HookLog::mallocSizes.size(), 1u);
            EXPECT_GE(p.capacity(), s[0]);
            EXPECT_LT(p.capacity(), s[0] + 16);
            EXPECT_EQ(p.size(), s[0]);
            // Writing all of both areas must not reach the record (ASan
            // and the count below would notice).
            if (p.capacity() != 0)
                std::memset(p.getBuffer(), 0xEE, p.capacity());
            if (s[1] != 0)
                std::memset(p.getExtBuffer(), 0xEE, s[1]);
            CPacket copy(p);
            EXPECT_EQ(copy.size(), s[0]);
        }
    }
    EXPECT_EQ(HookLog::frees, 6);
}

TEST(Packet, PoolDataPolicyKeepsTheRecordOnTheHeap)
{
    PacketManagerInternal* m = buildPool(8, CPacketManager::policyPoolData);
    {
        CPacket none(0, 10);
        ASSERT_TRUE(none.valid());
        EXPECT_EQ(none.getBuffer(), nullptr);
        EXPECT_EQ(none.capacity(), 0u);
        ASSERT_NE(none.getExtBuffer(), nullptr);
        std::memset(none.getExtBuffer(), 1, 10);
        EXPECT_EQ(freeChunks(m), 8u);

        CPacket p(5000, 128);
        EXPECT_EQ(p.capacity(), 8192u);
        EXPECT_TRUE(PacketManagerInternal::inPool(p.getBuffer(), m->getBase(), 8 * kChunk));
        EXPECT_FALSE(PacketManagerInternal::inPool(p.getExtBuffer(), m->getBase(), 8 * kChunk));
        EXPECT_EQ(freeChunks(m), 6u);
        CMediaFrame frame(100);
        EXPECT_EQ(frame.capacity(), 4096u);
    }
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
}

TEST(Packet, NoPolicyCreatesNothing)
{
    buildPool(8, CPacketManager::policyNone);
    EXPECT_FALSE(CPacket(10, 0).valid());
    EXPECT_FALSE(CMediaFrame(10).valid());
}

TEST(MediaFrame, InformationAtCreation)
{
    buildPool(8);
    CMediaFrame frame(1000);
    ASSERT_TRUE(frame.valid());
    EXPECT_EQ(frame.size(), 1000u);
    ASSERT_EQ(frame.getExtSize(), 128u);
    const uint8_t* info = frame.getExtBuffer();
    ASSERT_NE(info, nullptr);
    uint8_t expected[128] = {};
    expected[1] = 1;
    expected[2] = 1;
    expected[24] = 1000 & 0xFF;
    expected[25] = 1000 >> 8;
    EXPECT_EQ(std::memcmp(info, expected, sizeof(expected)), 0);
    EXPECT_EQ(frame.getInfoByte3(), 0);

    frame.getExtBuffer()[MediaFrameInfo::frameType] = 0xFD;
    EXPECT_EQ(frame.getInfoByte3(), -3);
    CMediaFrame copy(frame);
    EXPECT_EQ(copy.getInfoByte3(), -3);
    Zolva::Memory::CPacket& asPacket = copy;
    EXPECT_EQ(asPacket.getExtBuffer(), frame.getExtBuffer());

    CMediaFrame empty;
    EXPECT_EQ(empty.getInfoByte3(), 0);
    EXPECT_EQ(empty.getExtBuffer(), nullptr);
}

TEST(MediaFrame, ExhaustedPoolGivesAnEmptyFrame)
{
    buildPool(2);
    CMediaFrame fits(4096);
    EXPECT_TRUE(fits.valid());
    CMediaFrame none(1);
    EXPECT_FALSE(none.valid());
    EXPECT_EQ(none.getInfoByte3(), 0);
    EXPECT_EQ(none.getExtBuffer(), nullptr);
}

} // namespace vl_test_PacketTest
