// The packet manager is configured once per process and every TEST runs in
// a process of its own, so each test builds the pool it needs.
#include "infra/memory/PacketManagerInternal.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "infra/infra3/PrintLog.h"
#include "infra/memory/Packet.h"
#include "infra/memory/PacketManager.h"
#include "infra/memory/tests/PoolTestSupport.h"

namespace vl_test_PacketManagerTest {

using Zolva::Memory::CPacket;
using Zolva::Memory::CPacketManager;
using Zolva::Memory::PacketManagerInternal;

using namespace PoolTest;

namespace {

uint32_t chunkOf(PacketManagerInternal* m, void* p)
{
    return static_cast<uint32_t>((static_cast<uint8_t*>(p) - m->getBase()) / kChunk);
}

} // namespace

TEST(PacketPool, RequestsGetWholeRuns)
{
    PacketManagerInternal* m = buildPool(8);
    const struct {
        size_t request;
        size_t granted;
    } cases[] = {{1, 4096}, {4096, 4096}, {4097, 8192}, {8192, 8192}, {8193, 16384},
                 {32768, 32768}};
    for (const auto& c : cases) {
        size_t n = c.request;
        void* p = m->Malloc(n);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(n, c.granted) << c.request;
        EXPECT_EQ((static_cast<uint8_t*>(p) - m->getBase()) % c.granted, 0u) << c.request;
        m->Free(p);
        EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}})) << c.request;
    }
}

TEST(PacketPool, SplitTakesTheTopPieceAndFreeMergesBack)
{
    PacketManagerInternal* m = buildPool(8);
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));

    size_t n = 4096;
    void* a = m->Malloc(n);
    EXPECT_EQ(chunkOf(m, a), 7u);
    EXPECT_EQ(m->freeRuns(), (Runs{{6, 0}, {4, 1}, {0, 2}}));

    n = 4096;
    void* b = m->Malloc(n); // the order-0 run left over
    EXPECT_EQ(chunkOf(m, b), 6u);
    n = 8192;
    void* c = m->Malloc(n);
    EXPECT_EQ(chunkOf(m, c), 4u);
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 2}}));

    m->Free(a); // buddy 6 is allocated: no merge
    EXPECT_EQ(m->freeRuns(), (Runs{{7, 0}, {0, 2}}));
    m->Free(c); // buddy 6 still allocated, 4..5 has no free buddy either
    EXPECT_EQ(m->freeRuns(), (Runs{{7, 0}, {4, 1}, {0, 2}}));
    m->Free(b); // 6+7 -> 4..7 -> 0..7
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
}

TEST(PacketPool, RunsOfAnUnevenPoolNeverMergeAcross)
{
    PacketManagerInternal* m = buildPool(12);
    const Runs initial{{8, 2}, {0, 3}};
    EXPECT_EQ(m->freeRuns(), initial);

    std::vector<void*> all;
    for (int i = 0; i < 12; ++i) {
        size_t n = 1;
        void* p = m->Malloc(n);
        ASSERT_NE(p, nullptr) << i;
        all.push_back(p);
    }
    size_t n = 1;
    EXPECT_EQ(m->Malloc(n), nullptr);
    EXPECT_TRUE(m->freeRuns().empty());

    for (size_t i = 0; i < all.size(); ++i) // interleaved order
        m->Free(all[(i * 5) % all.size()]);
    EXPECT_EQ(m->freeRuns(), initial);
}

// Random allocations and frees against a model of which chunks are taken:
// runs never overlap, stay inside the pool, and everything merges back.
TEST(PacketPool, RandomTrafficKeepsRunsDisjointAndMergesBack)
{
    const uint32_t chunks = 48;
    PacketManagerInternal* m = buildPool(chunks);
    const Runs initial = m->freeRuns();
    EXPECT_EQ(initial, (Runs{{32, 4}, {0, 5}}));

    std::vector<int> owner(chunks, -1);
    std::map<int, std::pair<void*, size_t>> live;
    uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int step = 0; step < 4000; ++step) {
        if (!live.empty() && (rnd() % 3 == 0 || live.size() > 20)) {
            auto it = live.begin();
            std::advance(it, rnd() % live.size());
            const uint32_t first = chunkOf(m, it->second.first);
            for (uint32_t c = first; c < first + it->second.second / kChunk; ++c)
                owner[c] = -1;
            m->Free(it->second.first);
            live.erase(it);
            continue;
        }
        size_t n = 1 + rnd() % (5 * kChunk);
        const size_t asked = n;
        void* p = m->Malloc(n);
        if (p == nullptr)
            continue;
        ASSERT_GE(n, asked);
        const uint32_t first = chunkOf(m, p);
        ASSERT_LE(first + n / kChunk, chunks);
        for (uint32_t c = first; c < first + n / kChunk; ++c) {
            ASSERT_EQ(owner[c], -1) << "chunk " << c << " granted twice";
            owner[c] = step;
        }
        live[step] = {p, n};
    }
    for (auto& [id, run] : live)
        m->Free(run.first);
    EXPECT_EQ(m->freeRuns(), initial);
}

TEST(PacketPool, TooLargeRequestFailsWhileSmallerOnesSucceed)
{
    capturePrints();
    PacketManagerInternal* m = buildPool(8);
    size_t n = 4096;
    void* a = m->Malloc(n); // leaves at most 4 chunks in one run

    capture().text.clear();
    n = 5 * 4096;
    EXPECT_EQ(m->Malloc(n), nullptr);
    EXPECT_NE(capture().text.find("CPacket No Free Space\n"), std::string::npos);

    n = 4 * 4096;
    void* b = m->Malloc(n);
    EXPECT_NE(b, nullptr);
    m->Free(b);
    m->Free(a);
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
}

// Sizes that overflow, or reach 2^31, are failures: they never come back as
// a small run (a 64-bit count cut to 32 bits would ask for one chunk).
TEST(PacketPool, HugeAndZeroRequestsFail)
{
    PacketManagerInternal* m = buildPool(8);
    const size_t huge[] = {0,
                           size_t(1) << 31,
                           (size_t(1) << 32) + 1,
                           (size_t(1) << 32) + 4096,
                           SIZE_MAX,
                           SIZE_MAX - 4095};
    for (size_t request : huge) {
        size_t n = request;
        EXPECT_EQ(m->Malloc(n), nullptr) << request;
    }
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
}

TEST(PacketPool, FreeRefusesRunsThatAreNotAllocated)
{
    capturePrints();
    PacketManagerInternal* m = buildPool(8);
    size_t n = 8192;
    void* a = m->Malloc(n);
    uint8_t* inside = static_cast<uint8_t*>(a) + 4096;
    uint8_t* unaligned = static_cast<uint8_t*>(a) + 16;
    int onStack = 0;

    capture().text.clear();
    m->Free(inside);
    m->Free(unaligned);
    m->Free(&onStack);
    m->Free(nullptr);
    EXPECT_EQ(m->freeRuns(), (Runs{{4, 1}, {0, 2}}));

    m->Free(a);
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
    m->Free(a); // a second free would link chunk 6 twice
    EXPECT_EQ(m->freeRuns(), (Runs{{0, 3}}));
    EXPECT_NE(capture().text.find("is no allocated run"), std::string::npos);

    n = 32768;
    EXPECT_NE(m->Malloc(n), nullptr);
    n = 1;
    EXPECT_EQ(m->Malloc(n), nullptr);
}

TEST(PacketPool, CopyUsesTheHookOnlyInsideThePool)
{
    CPacketManager::PoolParameter param{8 * kChunk, kChunk, kChunk};
    CPacketManager::MemoryOperator op = HookLog::op();
    CPacketManager::config(CPacketManager::policyPool, &op, &param);
    PacketManagerInternal* m = PacketManagerInternal::instance();
    ASSERT_EQ(HookLog::mallocSizes, (std::vector<size_t>{9 * kChunk}));

    size_t n = 100;
    char* a = static_cast<char*>(m->Malloc(n));
    n = 100;
    char* b = static_cast<char*>(m->Malloc(n));
    char heap[100] = "from the heap";

    m->Memcpy(a, heap, sizeof(heap));
    EXPECT_EQ(HookLog::copies, 0);
    EXPECT_STREQ(a, "from the heap");
    m->Memcpy(heap, a, 5);
    EXPECT_EQ(HookLog::copies, 0);
    m->Memcpy(b, a, sizeof(heap));
    EXPECT_EQ(HookLog::copies, 1);
    EXPECT_STREQ(b, "from the heap");

    CPacket packet(10, 0);
    packet.resize(0);
    EXPECT_EQ(packet.putBuffer(heap, 10), 10u);
    EXPECT_EQ(HookLog::copies, 1);
}

TEST(PacketPool, MissingBufferFailsEveryAllocation)
{
    HookLog::refuse = true;
    CPacketManager::PoolParameter param{8 * kChunk, kChunk, kChunk};
    CPacketManager::MemoryOperator op = HookLog::op();
    CPacketManager::config(CPacketManager::policyPool, &op, &param);
    EXPECT_EQ(CPacketManager::instance()->getBufferSize(), 0u);
    PacketManagerInternal* m = PacketManagerInternal::instance();
    size_t n = 1;
    EXPECT_EQ(m->Malloc(n), nullptr);
    CPacket packet(10, 0);
    EXPECT_FALSE(packet.valid());
    EXPECT_EQ(packet.getBuffer(), nullptr);
}

TEST(PacketManagerConfig, RefusedOnceBuilt)
{
    capturePrints();
    CPacketManager::config(CPacketManager::policyPoolData);
    CPacketManager::config(CPacketManager::Policy(0)); // keeps the stored policy
    PacketManagerInternal* m = buildPool(8, CPacketManager::Policy(0));
    EXPECT_EQ(m->getPolicy(), CPacketManager::policyPoolData);

    capture().text.clear();
    CPacketManager::PoolParameter other{16 * kChunk, kChunk, kChunk};
    CPacketManager::config(CPacketManager::policySystem, nullptr, &other);
    EXPECT_NE(capture().text.find("PacketManagerInternal::config() failured: Packet Manager has "
                                  "been configured!\n"),
              std::string::npos);
    EXPECT_EQ(m->getPolicy(), CPacketManager::policyPoolData);
    EXPECT_EQ(CPacketManager::instance()->getBufferSize(), 8 * kChunk);
}

TEST(PacketManagerConfig, DefaultsAreTheSystemPolicy)
{
    PacketManagerInternal* m = PacketManagerInternal::instance();
    EXPECT_EQ(m->getPolicy(), CPacketManager::policySystem);
    EXPECT_EQ(m->getAlignment(), 4u);
    EXPECT_EQ(CPacketManager::instance()->getBufferSize(), 0u);
}

TEST(PacketManagerConfig, BadParametersRaiseTheAssertion)
{
    CPacketManager::PoolParameter small{8 * 512, 512, 4};
    EXPECT_DEATH(CPacketManager::config(CPacketManager::policyPool, nullptr, &small),
                 "assertion \\(param->chunkSize >= 1024");
    CPacketManager::PoolParameter uneven{4096 + 1024, 4096, 4};
    EXPECT_DEATH(CPacketManager::config(CPacketManager::policyPool, nullptr, &uneven),
                 "param->totalSize % param->chunkSize == 0\\) failed");
    CPacketManager::PoolParameter align{8 * 4096, 4096, 2};
    EXPECT_DEATH(CPacketManager::config(CPacketManager::policyPool, nullptr, &align),
                 "assertion \\(param->alignSize >= 4\\) failed");
    CPacketManager::PoolParameter notPow2{3 * 3072, 3072, 4};
    EXPECT_DEATH(CPacketManager::config(CPacketManager::policyPool, nullptr, &notPow2),
                 "failed");
    CPacketManager::MemoryOperator empty;
    EXPECT_DEATH(CPacketManager::config(CPacketManager::policyPool, &empty, nullptr),
                 "!memop->malloc.empty\\(\\)");
}

class PacketManagerPolicy : public ::testing::TestWithParam<int> {};

TEST_P(PacketManagerPolicy, BufferSizeIsThePoolSize)
{
    const int policy = GetParam();
    buildPool(16, CPacketManager::Policy(policy));
    const size_t expected = (policy == 2 || policy == 3) ? 16 * kChunk : 0;
    EXPECT_EQ(CPacketManager::instance()->getBufferSize(), expected);
}

INSTANTIATE_TEST_SUITE_P(Policies, PacketManagerPolicy, ::testing::Values(1, 2, 3, 4));

} // namespace vl_test_PacketManagerTest
