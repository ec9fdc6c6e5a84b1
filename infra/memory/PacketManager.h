// CPacketManager: the process-wide source of packet memory. It either passes
// every request to the heap (system policy) or carves it out of one buffer
// reserved at build time and managed as a binary buddy allocator (pool
// policies). Configure it once on the start-up thread, before the first
// packet and before `instance()`; later configuration is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "infra/infra3/Function.h"

namespace Zolva {
namespace Memory {

class CPacketManager {
public:
    enum Policy : int32_t {
        policySystem = 1,   // data, extension and record from the malloc hook
        policyPool = 2,     // all three together from the pool
        policyPoolData = 3, // data from the pool, extension and record from the heap
        policyNone = 4,     // packet creation fails
    };

    // All raw memory goes through these hooks. A default-constructed
    // operator is empty; `defaultOperator()` binds the C runtime.
    struct MemoryOperator {
        Infra::TFunction1<void*, size_t> malloc;
        Infra::TFunction1<void, void*> free;
        Infra::TFunction3<void*, void*, const void*, size_t> memcpy;

        MemoryOperator() = default;
        static const MemoryOperator& defaultOperator();
    };

    // chunkSize: a power of two, at least 1024; totalSize: a multiple of it.
    struct PoolParameter {
        uint32_t totalSize;
        uint32_t chunkSize;
        uint32_t alignSize;
    };

    // Policy(0) keeps the stored policy; null arguments keep the stored
    // hooks or sizes. Refused with a warning once the manager is built.
    static void config(Policy policy, const MemoryOperator* memop = nullptr,
                       const PoolParameter* param = nullptr);

    // Builds the manager (and the pool) on the first call.
    static CPacketManager* instance();

    // Pool size in bytes under the pool policies, else 0.
    size_t getBufferSize();

    // Only `instance()` makes one; the object itself holds nothing.
    CPacketManager();
    CPacketManager(const CPacketManager&) = delete;
    CPacketManager& operator=(const CPacketManager&) = delete;
};

} // namespace Memory
} // namespace Zolva
