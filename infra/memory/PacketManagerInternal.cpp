#include "infra/memory/PacketManagerInternal.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "infra/infra3/Assert.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Singleton.h"

#define MEM_LOG(level, format, ...)                                                          \
    ::Zolva::Infra::printLogAt((level), "Unknown", __FILE__, __PRETTY_FUNCTION__, __LINE__,  \
                               "Unknown", format __VA_OPT__(, ) __VA_ARGS__)

namespace Zolva {
namespace Memory {

namespace {

using Infra::printLevelDebug;
using Infra::printLevelError;
using Infra::printLevelInfo;
using Infra::printLevelWarn;

// Set only from the start-up thread before the manager is built; read once
// by its construction.
struct ConfigState {
    int32_t policy = CPacketManager::policySystem;
    uint32_t totalSize = 0x200000;
    uint32_t chunkSize = 1024;
    uint32_t alignSize = 4;
    CPacketManager::MemoryOperator hooks = CPacketManager::MemoryOperator::defaultOperator();
    std::atomic<bool> configurable{true};
};

ConfigState& configState()
{
    static ConfigState state;
    return state;
}

std::atomic<PacketManagerInternal*> s_instance{nullptr};

// Index of the most significant 1 bit; 0 for 0.
uint32_t highestBit(uint64_t v)
{
    return v == 0 ? 0 : 63 - static_cast<uint32_t>(__builtin_clzll(v));
}

} // namespace

const CPacketManager::MemoryOperator& CPacketManager::MemoryOperator::defaultOperator()
{
    static const MemoryOperator op = [] {
        MemoryOperator m;
        m.malloc = Infra::TFunction1<void*, size_t>(&::malloc);
        m.free = Infra::TFunction1<void, void*>(&::free);
        m.memcpy = Infra::TFunction3<void*, void*, const void*, size_t>(&::memcpy);
        return m;
    }();
    return op;
}

void PacketManagerInternal::config(CPacketManager::Policy policy,
                                   const CPacketManager::MemoryOperator* memop,
                                   const CPacketManager::PoolParameter* param)
{
    ConfigState& state = configState();
    if (!state.configurable.load()) {
        MEM_LOG(printLevelWarn,
                "[%s:%d] tid:%d, PacketManagerInternal::config() failured: Packet Manager has "
                "been configured!\n",
                __FILE__, __LINE__, Infra::printThreadId());
        return;
    }
    if (policy != 0)
        state.policy = policy;
    if (param != nullptr) {
        ZOLVA_ASSERT(param->chunkSize >= 1024 && param->chunkSize > 0 &&
                     param->totalSize % param->chunkSize == 0);
        ZOLVA_ASSERT(param->alignSize >= 4);
        // Runs are addressed by chunk shift: a chunk size that is no power of
        // two would grant more bytes than a run holds.
        ZOLVA_ASSERT((param->chunkSize & (param->chunkSize - 1)) == 0);
        state.totalSize = param->totalSize;
        state.chunkSize = param->chunkSize;
        state.alignSize = param->alignSize;
    }
    if (memop != nullptr) {
        ZOLVA_ASSERT(!memop->malloc.empty() && !memop->free.empty() && !memop->memcpy.empty());
        state.hooks = *memop;
    }
}

PacketManagerInternal* PacketManagerInternal::instance()
{
    return Infra::createSingleton(s_instance, __FILE__,
                                  "Zolva::Memory::PacketManagerInternal::instance", __LINE__,
                                  false);
}

PacketManagerInternal::PacketManagerInternal()
{
    ConfigState& state = configState();
    state.configurable.store(false);
    m_policy = state.policy;
    m_totalSize = state.totalSize;
    m_chunkSize = state.chunkSize;
    m_hooks = state.hooks;
    m_alignment = size_t(1) << highestBit(state.alignSize);

    m_malloc = &PacketManagerInternal::System_Malloc;
    m_free = &PacketManagerInternal::System_Free;
    m_memcpy = &PacketManagerInternal::System_Memcpy;

    if (m_policy == CPacketManager::policyPool || m_policy == CPacketManager::policyPoolData) {
        m_malloc = &PacketManagerInternal::Pool_Malloc;
        m_free = &PacketManagerInternal::Pool_Free;
        m_memcpy = &PacketManagerInternal::Pool_Memcpy;
        buildPool();
    } else if (m_policy == CPacketManager::policySystem) {
        MEM_LOG(printLevelInfo, "CPacketManager: System Policy\n");
    }
}

PacketManagerInternal::~PacketManagerInternal()
{
    if (m_pOriginBuffer != nullptr)
        m_hooks.free(m_pOriginBuffer);
    std::free(m_blocks);
    std::free(m_heads);
}

void PacketManagerInternal::buildPool()
{
    const uint32_t blockCount = m_totalSize / m_chunkSize;
    const size_t rawSize = (size_t(blockCount) + 1) * m_chunkSize;
    m_chunkShift = highestBit(m_chunkSize);
    const uint32_t orderCount = highestBit(blockCount) + 1;

    m_pOriginBuffer = static_cast<uint8_t*>(m_hooks.malloc(rawSize));
    m_blocks = static_cast<Block*>(std::malloc(sizeof(Block) * (size_t(blockCount) + 1)));
    m_heads = static_cast<Block*>(std::malloc(sizeof(Block) * orderCount));
    if (m_pOriginBuffer == nullptr || m_blocks == nullptr || m_heads == nullptr) {
        // Without its buffer the pool stays empty: every allocation fails
        // instead of handing out runs of memory that is not there.
        MEM_LOG(printLevelError,
                "[%s:%d] tid:%d, PacketManagerInternal: no memory for a pool of %u bytes\n",
                __FILE__, __LINE__, Infra::printThreadId(), m_totalSize);
        if (m_pOriginBuffer != nullptr)
            m_hooks.free(m_pOriginBuffer);
        std::free(m_blocks);
        std::free(m_heads);
        m_pOriginBuffer = nullptr;
        m_blocks = nullptr;
        m_heads = nullptr;
        return;
    }

    m_blockCount = blockCount;
    m_orderCount = orderCount;
    const uintptr_t mask = (uintptr_t(1) << m_chunkShift) - 1;
    m_base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_pOriginBuffer) + mask) &
                                        ~mask);

    for (uint32_t i = 0; i < m_blockCount; ++i) {
        Block& b = m_blocks[i];
        b.index = static_cast<int32_t>(i);
        b.mark = 0;
        b.address = m_base + (size_t(i) << m_chunkShift);
        b.prev = nullptr;
        b.next = nullptr;
    }

    // Runs by the binary digits of the block count, largest first, each list
    // in address order.
    uint32_t remaining = m_blockCount;
    uint32_t index = 0;
    for (uint32_t k = m_orderCount; k-- > 0;) {
        Block& head = m_heads[k];
        head.index = 0;
        head.mark = static_cast<int32_t>(k + 1);
        head.address = nullptr;
        head.prev = &head;
        head.next = &head;
        const uint32_t n = remaining >> k;
        for (uint32_t r = 0; r < n; ++r) {
            linkLast(&m_blocks[index], k);
            index += uint32_t(1) << k;
        }
        remaining -= n << k;
    }

    MEM_LOG(printLevelInfo,
            "CPacketManager: malloc total(%zu) pagesize(%zu)blockCount (%d) "
            "ManagermentSize(%zu)\n",
            size_t(m_totalSize), size_t(m_chunkSize), static_cast<int>(m_blockCount),
            (size_t(m_blockCount) + m_orderCount) * sizeof(Block));
    MEM_LOG(printLevelInfo, "                AddrRange(%p-%p)\n", static_cast<void*>(m_base),
            static_cast<void*>(m_base + m_totalSize));
}

size_t PacketManagerInternal::getTotalSize() const
{
    if ((m_policy == CPacketManager::policyPool || m_policy == CPacketManager::policyPoolData) &&
        m_base != nullptr)
        return m_totalSize;
    return 0;
}

void* PacketManagerInternal::Malloc(size_t& count)
{
    if (count >= kMaxRequest)
        return nullptr;
    return (this->*m_malloc)(count);
}

void PacketManagerInternal::Free(void* address)
{
    (this->*m_free)(address);
}

void PacketManagerInternal::Memcpy(void* dst, const void* src, size_t count)
{
    (this->*m_memcpy)(dst, src, count);
}

bool PacketManagerInternal::inPool(const void* address, const void* base, size_t size)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(address);
    const uintptr_t b = reinterpret_cast<uintptr_t>(base);
    return b <= a && a - b < size;
}

void* PacketManagerInternal::System_Malloc(size_t& count)
{
    return m_hooks.malloc(count);
}

void PacketManagerInternal::System_Free(void* address)
{
    m_hooks.free(address);
}

void PacketManagerInternal::System_Memcpy(void* dst, const void* src, size_t count)
{
    m_hooks.memcpy(dst, src, count);
}

void PacketManagerInternal::linkFirst(Block* block, uint32_t order)
{
    Block* head = &m_heads[order];
    block->mark = static_cast<int32_t>(order + 1);
    block->prev = head;
    block->next = head->next;
    head->next->prev = block;
    head->next = block;
}

void PacketManagerInternal::linkLast(Block* block, uint32_t order)
{
    Block* head = &m_heads[order];
    block->mark = static_cast<int32_t>(order + 1);
    block->next = head;
    block->prev = head->prev;
    head->prev->next = block;
    head->prev = block;
}

void PacketManagerInternal::unlink(Block* block)
{
    block->prev->next = block->next;
    block->next->prev = block->prev;
    block->prev = nullptr;
    block->next = nullptr;
    block->mark = 0;
}

// Takes the first run of list k and keeps splitting off its lower half back
// into the free lists; the highest-addressed piece of `order` is allocated.
PacketManagerInternal::Block* PacketManagerInternal::split(uint32_t k, uint32_t order)
{
    Block* run = m_heads[k].next;
    unlink(run);
    uint32_t index = static_cast<uint32_t>(run->index);
    uint32_t half = k > 0 ? uint32_t(1) << (k - 1) : 0;
    while (order < k) {
        --k;
        linkFirst(&m_blocks[index], k);
        index += half;
        half >>= 1;
    }
    Block* allocated = &m_blocks[index];
    allocated->mark = ~static_cast<int32_t>(order);
    return allocated;
}

void* PacketManagerInternal::Pool_Malloc(size_t& count)
{
    // A count of 0 wraps to an order beyond every pool and fails below.
    const uint32_t order = highestBit((uint64_t(count) - 1) >> (m_chunkShift - 1));
    Block* run = nullptr;
    {
        Infra::CGuard guard(m_mutex);
        for (uint32_t k = order; k < m_orderCount; ++k) {
            if (m_heads[k].next != &m_heads[k]) {
                run = split(k, order);
                break;
            }
        }
    }
    if (run == nullptr) {
        MEM_LOG(printLevelInfo, "CPacket No Free Space\n");
        return nullptr;
    }
    count = size_t(m_chunkSize) << order;
    return run->address;
}

void PacketManagerInternal::Pool_Free(void* address)
{
    if (address == nullptr)
        return;
    const size_t poolSize = size_t(m_blockCount) << m_chunkShift;
    const uint8_t* p = static_cast<const uint8_t*>(address);
    bool valid = inPool(p, m_base, poolSize) &&
                 ((p - m_base) & ((size_t(1) << m_chunkShift) - 1)) == 0;
    if (valid) {
        Infra::CGuard guard(m_mutex);
        uint32_t index = static_cast<uint32_t>((p - m_base) >> m_chunkShift);
        Block* block = &m_blocks[index];
        // A run that is not allocated (freed twice, or an address inside a
        // run) would corrupt the free lists: refuse it.
        valid = block->mark < 0;
        if (valid) {
            uint32_t k = static_cast<uint32_t>(-block->mark);
            block->mark = 0;
            while (k < m_orderCount) {
                const uint32_t buddy = index ^ (uint32_t(1) << (k - 1));
                if (buddy >= m_blockCount || m_blocks[buddy].mark != static_cast<int32_t>(k))
                    break;
                unlink(&m_blocks[buddy]);
                index &= ~(uint32_t(1) << (k - 1));
                ++k;
            }
            linkFirst(&m_blocks[index], k - 1);
        }
    }
    if (!valid)
        MEM_LOG(printLevelError,
                "[%s:%d] tid:%d, PacketManagerInternal::Pool_Free(): %p is no allocated run\n",
                __FILE__, __LINE__, Infra::printThreadId(), address);
}

void PacketManagerInternal::Pool_Memcpy(void* dst, const void* src, size_t count)
{
    const size_t poolSize = size_t(m_blockCount) << m_chunkShift;
    if (inPool(dst, m_base, poolSize) && inPool(src, m_base, poolSize))
        m_hooks.memcpy(dst, src, count);
    else
        std::memcpy(dst, src, count);
}

std::vector<PacketManagerInternal::FreeRun> PacketManagerInternal::freeRuns() const
{
    std::vector<FreeRun> runs;
    Infra::CGuard guard(m_mutex);
    for (uint32_t k = 0; k < m_orderCount; ++k)
        for (const Block* b = m_heads[k].next; b != &m_heads[k]; b = b->next)
            runs.push_back({static_cast<uint32_t>(b->index), k});
    return runs;
}

} // namespace Memory
} // namespace Zolva
