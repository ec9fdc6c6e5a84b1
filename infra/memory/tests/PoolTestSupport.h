// What the packet tests share: 4096-byte chunks, a pool configured the way
// start-up does it, a capture of the print facility, and memory hooks that
// count their calls. Every TEST runs in a process of its own, so the
// counters start at zero in each.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "infra/infra3/PrintLog.h"
#include "infra/memory/PacketManager.h"
#include "infra/memory/PacketManagerInternal.h"

namespace Zolva::Memory {
inline void PrintTo(const PacketManagerInternal::FreeRun& r, std::ostream* os)
{
    *os << "{chunk " << r.chunk << ", order " << r.order << "}";
}
} // namespace Zolva::Memory

namespace PoolTest {

using Zolva::Memory::CPacketManager;
using Zolva::Memory::PacketManagerInternal;
using Runs = std::vector<PacketManagerInternal::FreeRun>;

constexpr uint32_t kChunk = 4096;

// Collects everything the print facility hands to listeners.
struct PrintCapture {
    std::string text;
    bool onText(const char* t)
    {
        text += t;
        return true;
    }
};

inline PrintCapture& capture()
{
    static PrintCapture c;
    return c;
}

inline void capturePrints()
{
    Zolva::Infra::setPrintLevel(6);
    Zolva::Infra::attachPrint(Zolva::Infra::PrintListener(&PrintCapture::onText, &capture()));
}

// The start-up's configuration (pool, 4096-byte chunks and alignment) on a
// pool of `chunks` chunks.
inline PacketManagerInternal* buildPool(uint32_t chunks,
                                        CPacketManager::Policy policy = CPacketManager::policyPool)
{
    CPacketManager::PoolParameter param{chunks * kChunk, kChunk, kChunk};
    CPacketManager::config(policy, nullptr, &param);
    CPacketManager::instance();
    return PacketManagerInternal::instance();
}

// Hooks that count their calls and pass on to the C runtime; `refuse` makes
// every allocation fail.
struct HookLog {
    static inline std::vector<size_t> mallocSizes;
    static inline int frees = 0;
    static inline int copies = 0;
    static inline bool refuse = false;
    static void* doMalloc(size_t n)
    {
        mallocSizes.push_back(n);
        return refuse ? nullptr : std::malloc(n);
    }
    static void doFree(void* p)
    {
        ++frees;
        std::free(p);
    }
    static void* doMemcpy(void* d, const void* s, size_t n)
    {
        ++copies;
        return std::memcpy(d, s, n);
    }
    static CPacketManager::MemoryOperator op()
    {
        CPacketManager::MemoryOperator m;
        m.malloc = &doMalloc;
        m.free = &doFree;
        m.memcpy = &doMemcpy;
        return m;
    }
};

} // namespace PoolTest
