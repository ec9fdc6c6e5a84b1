// CNAAManagerImp: the process-wide registry of adaptation policies. Keys
// them by channel and stream, shares the frame-buffer budget among the
// keys, hands out the default configuration and lets the console command
// "naastat" reach the policies of one channel and stream.
// Thread-safe; lock order: this manager's mutex, then a policy's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "infra/infra3/Mutex.h"
#include "netautoadaptor/NAATypes.h"
#include "netautoadaptor/RandomArray.h"

namespace Zolva {
namespace NetAutoAdaptor {

class CNAAPolicyImp;

class CNAAManagerImp {
public:
    // Made on first use; lives until the process ends (policies may still
    // leave it from worker threads while the process exits).
    static CNAAManagerImp* instance();

    int join(CNAAPolicyImp* policy);
    int leave(CNAAPolicyImp* policy);

    int getServerBufferStrategy() const { return m_serverBufferStrategy; }
    int getDefaultConfig(NAAConfig& config) const;

    int setBufferSize(uint32_t kiloBytes);
    int setLogLevel(uint32_t mask);

    // -1 when no policy has that channel and stream.
    int setBufferStrategy(int channel, int stream, int strategy);
    int setAlgorithm(int channel, int stream, int alg, int enable, unsigned param);
    int config(int channel, int stream, const NAAConfig& config);
    // A negative channel or stream dumps every policy.
    int dump(int channel, int stream);

    static uint64_t makeKey(int channel, int stream);
    uint32_t getTotalBuffer();
    uint32_t getShare();
    size_t keyCount();
    size_t policyCount(int channel, int stream);

private:
    using PolicyArray = CRandomArray<CNAAPolicyImp, 0, DeallocatorFake<0>>;
    template <class Op>
    int forKey(int channel, int stream, Op op);

    CNAAManagerImp();
    // With the mutex held.
    int redistribute();

    int m_serverBufferStrategy = 0;
    NAAConfig m_defaultConfig;
    uint32_t m_totalBuffer = 0;
    uint32_t m_share = 0;
    std::map<uint64_t, PolicyArray*> m_policies;
    Infra::CMutex m_mutex;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
