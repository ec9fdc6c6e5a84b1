#include "netautoadaptor/NAAManagerImp.h"

#include "infra/infra3/PrintLog.h"
#include "infra/memory/PacketManager.h"
#include "netautoadaptor/NAAPolicyImp.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/debughelper/ConsoEmployer.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::CGuard;
using Infra::printLevelError;
using Infra::printLevelInfo;

namespace {
const uint32_t kFallbackBuffer = 67108864;
}

CNAAManagerImp* CNAAManagerImp::instance()
{
    static CNAAManagerImp* manager = new CNAAManagerImp;
    return manager;
}

CNAAManagerImp::CNAAManagerImp() : m_defaultConfig(NAAConfig::defaults())
{
    const uint64_t pool = Memory::CPacketManager::instance()->getBufferSize();
    m_totalBuffer = static_cast<uint32_t>(pool / 3);
    if (m_totalBuffer == 0) {
        NAA_PRINT(printLevelInfo, "obj:%pBuffer too small:%u, adjust to %u.\n", static_cast<const void*>(this), 0u,
                  kFallbackBuffer);
        m_totalBuffer = kFallbackBuffer;
    }
    m_share = m_totalBuffer;
    NAA_PRINT(printLevelInfo, "obj:%pBuffer size:%u\n", static_cast<const void*>(this), m_totalBuffer);
    CConsoEmployer::instance()->registerCmd();
}

uint64_t CNAAManagerImp::makeKey(int channel, int stream)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(channel)) << 32) |
           static_cast<uint64_t>(static_cast<int64_t>(stream));
}

static uint64_t keyOf(CNAAPolicyImp* policy)
{
    UserInfo info;
    policy->getUserInfo(&info);
    return CNAAManagerImp::makeKey(info.channel, info.stream);
}

int CNAAManagerImp::join(CNAAPolicyImp* policy)
{
    if (policy == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "policy != NULL");
        return -1;
    }
    const uint64_t key = keyOf(policy);
    CGuard guard(m_mutex);
    auto it = m_policies.find(key);
    if (it != m_policies.end()) {
        policy->adjustBufferSize(m_share);
        it->second->add(policy);
        return 0;
    }
    PolicyArray* array = new PolicyArray;
    array->add(policy);
    if (!m_policies.emplace(key, array).second) {
        delete array;
        return -1;
    }
    redistribute();
    return 0;
}

int CNAAManagerImp::leave(CNAAPolicyImp* policy)
{
    if (policy == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "policy != NULL");
        return -1;
    }
    const uint64_t key = keyOf(policy);
    CGuard guard(m_mutex);
    auto it = m_policies.find(key);
    if (it == m_policies.end())
        return -1;
    it->second->remove(policy);
    if (it->second->empty()) {
        delete it->second;
        m_policies.erase(it);
        redistribute();
    }
    return 0;
}

int CNAAManagerImp::redistribute()
{
    if (m_policies.empty()) {
        m_share = m_totalBuffer;
        return -1;
    }
    m_share = m_totalBuffer / static_cast<uint32_t>(m_policies.size());
    for (auto& entry : m_policies) {
        PolicyArray& array = *entry.second;
        for (size_t i = 0; i < array.size(); ++i)
            array[i]->adjustBufferSize(m_share);
    }
    return 0;
}

int CNAAManagerImp::getDefaultConfig(NAAConfig& config) const
{
    config = m_defaultConfig;
    return 0;
}

int CNAAManagerImp::setBufferSize(uint32_t kiloBytes)
{
    NAA_PRINT(printLevelInfo, "obj:%pbufferSize:%u KB\n", static_cast<const void*>(this), kiloBytes);
    CGuard guard(m_mutex);
    m_totalBuffer = static_cast<uint32_t>(static_cast<uint64_t>(kiloBytes) * 1024);
    redistribute();
    return 0;
}

int CNAAManagerImp::setLogLevel(uint32_t mask)
{
    NAA_PRINT(printLevelInfo, "obj:%plevel:%#x\n", static_cast<const void*>(this), mask);
    setNaaLogMask(mask);
    return 0;
}

template <class Op>
int CNAAManagerImp::forKey(int channel, int stream, Op op)
{
    CGuard guard(m_mutex);
    auto it = m_policies.find(makeKey(channel, stream));
    if (it == m_policies.end())
        return -1;
    PolicyArray& array = *it->second;
    for (size_t i = 0; i < array.size(); ++i)
        op(array[i]);
    return 0;
}

int CNAAManagerImp::setBufferStrategy(int channel, int stream, int strategy)
{
    return forKey(channel, stream, [&](CNAAPolicyImp* p) { p->setBufferStrategy(strategy); });
}

int CNAAManagerImp::setAlgorithm(int channel, int stream, int alg, int enable, unsigned param)
{
    return forKey(channel, stream, [&](CNAAPolicyImp* p) { p->setAlgorithm(alg, enable, &param, 4); });
}

int CNAAManagerImp::config(int channel, int stream, const NAAConfig& config)
{
    return forKey(channel, stream, [&](CNAAPolicyImp* p) { p->config(config); });
}

int CNAAManagerImp::dump(int channel, int stream)
{
    if (channel < 0 || stream < 0) {
        CGuard guard(m_mutex);
        for (auto& entry : m_policies) {
            PolicyArray& array = *entry.second;
            for (size_t i = 0; i < array.size(); ++i)
                array[i]->dump(0);
        }
        return 0;
    }
    return forKey(channel, stream, [](CNAAPolicyImp* p) { p->dump(0); });
}

uint32_t CNAAManagerImp::getTotalBuffer()
{
    CGuard guard(m_mutex);
    return m_totalBuffer;
}

uint32_t CNAAManagerImp::getShare()
{
    CGuard guard(m_mutex);
    return m_share;
}

size_t CNAAManagerImp::keyCount()
{
    CGuard guard(m_mutex);
    return m_policies.size();
}

size_t CNAAManagerImp::policyCount(int channel, int stream)
{
    CGuard guard(m_mutex);
    auto it = m_policies.find(makeKey(channel, stream));
    return it == m_policies.end() ? 0 : it->second->size();
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
