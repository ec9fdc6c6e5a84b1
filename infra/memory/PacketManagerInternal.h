// PacketManagerInternal: the working part of the packet memory manager.
// Under the pool policies it owns one raw buffer, split into chunks and
// handed out as power-of-two runs of chunks by a binary buddy allocator;
// under the system policy it forwards to the memory hooks. The block table
// and the free lists are guarded by the manager's mutex; configuration is
// read once, when the manager is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "infra/infra3/Mutex.h"
#include "infra/memory/PacketManager.h"

namespace Zolva {
namespace Memory {

class PacketManagerInternal {
public:
    static void config(CPacketManager::Policy policy, const CPacketManager::MemoryOperator* memop,
                       const CPacketManager::PoolParameter* param);
    // Built on the first call and kept until the process ends: threads that
    // still drop packets while exit handlers run must not meet a freed pool.
    static PacketManagerInternal* instance();

    // Only `instance()` makes one.
    PacketManagerInternal();
    ~PacketManagerInternal();
    PacketManagerInternal(const PacketManagerInternal&) = delete;
    PacketManagerInternal& operator=(const PacketManagerInternal&) = delete;

    // `totalSize` under the pool policies while the pool exists, else 0.
    size_t getTotalSize() const;

    // Null on failure. `count` becomes the granted size (a whole run under
    // the pool policies). Counts of 2^31 and more are always refused: the
    // packet records keep sizes in 32 bits.
    void* Malloc(size_t& count);
    void Free(void* address);
    void Memcpy(void* dst, const void* src, size_t count);

    static bool inPool(const void* address, const void* base, size_t size);

    int32_t getPolicy() const { return m_policy; }
    // Packet sizes are rounded up to a multiple of this.
    size_t getAlignment() const { return m_alignment; }

    // Introspection of the pool for diagnostics and tests.
    struct FreeRun {
        uint32_t chunk;
        uint32_t order;
        bool operator==(const FreeRun&) const = default;
    };
    // Every free run, by order from 0 up, each list in its own order.
    std::vector<FreeRun> freeRuns() const;
    const uint8_t* getBase() const { return m_base; }
    uint32_t getChunkSize() const { return m_chunkSize; }

    static constexpr size_t kMaxRequest = size_t(1) << 31;

private:
    // One per chunk; also the shape of a free-list head.
    struct Block {
        int32_t index;
        // 0: heads nothing; k+1: heads a free run of order k;
        // ~k: heads an allocated run of order k.
        int32_t mark;
        uint8_t* address;
        Block* prev;
        Block* next;
    };

    void buildPool();
    void linkFirst(Block* block, uint32_t order);
    void linkLast(Block* block, uint32_t order);
    static void unlink(Block* block);
    Block* split(uint32_t k, uint32_t order);

    void* System_Malloc(size_t& count);
    void System_Free(void* address);
    void System_Memcpy(void* dst, const void* src, size_t count);
    void* Pool_Malloc(size_t& count);
    void Pool_Free(void* address);
    void Pool_Memcpy(void* dst, const void* src, size_t count);

    uint8_t* m_pOriginBuffer = nullptr;
    uint8_t* m_base = nullptr;
    Block* m_blocks = nullptr;
    uint32_t m_chunkShift = 0;
    Block* m_heads = nullptr;
    uint32_t m_blockCount = 0;
    uint32_t m_orderCount = 0;
    mutable Infra::CMutex m_mutex;
    size_t m_alignment = 0;

    void* (PacketManagerInternal::*m_malloc)(size_t&) = nullptr;
    void (PacketManagerInternal::*m_free)(void*) = nullptr;
    void (PacketManagerInternal::*m_memcpy)(void*, const void*, size_t) = nullptr;

    // Configuration as it stood when the manager was built.
    int32_t m_policy = 0;
    uint32_t m_totalSize = 0;
    uint32_t m_chunkSize = 0;
    CPacketManager::MemoryOperator m_hooks;
};

} // namespace Memory
} // namespace Zolva
