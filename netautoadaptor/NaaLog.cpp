#include "netautoadaptor/NaaLog.h"

#include <atomic>

namespace Zolva {
namespace NetAutoAdaptor {

namespace {
std::atomic<uint32_t> g_logMask{0x11};
}

uint32_t getNaaLogMask() { return g_logMask.load(std::memory_order_relaxed); }

void setNaaLogMask(uint32_t mask) { g_logMask.store(mask, std::memory_order_relaxed); }

}  // namespace NetAutoAdaptor
}  // namespace Zolva
