#include "infra/memory/PacketManager.h"

#include <atomic>

#include "infra/infra3/Singleton.h"
#include "infra/memory/PacketManagerInternal.h"

namespace Zolva {
namespace Memory {

namespace {
std::atomic<CPacketManager*> s_manager{nullptr};
}

CPacketManager::CPacketManager()
{
    PacketManagerInternal::instance();
}

void CPacketManager::config(Policy policy, const MemoryOperator* memop, const PoolParameter* param)
{
    PacketManagerInternal::config(policy, memop, param);
}

CPacketManager* CPacketManager::instance()
{
    return Infra::createSingleton(s_manager, __FILE__, "Zolva::Memory::CPacketManager::instance",
                                  __LINE__, false);
}

size_t CPacketManager::getBufferSize()
{
    return PacketManagerInternal::instance()->getTotalSize();
}

} // namespace Memory
} // namespace Zolva
