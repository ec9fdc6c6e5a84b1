// CGroupManager: keeps every active encode adjuster in two groups, the
// adjusters sharing one encoder (channel and stream) and the adjusters of
// one client (user id), decides whether an adjuster may act, and runs the
// pending adjustments on its own thread "NAA_GroupManager", which exists
// while at least one adjuster is joined.
// Thread-safe. Lock order: a policy's mutex, then the thread-control
// mutex, then the group mutex; adjustments run without any of them.
#pragma once

#include <map>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"
#include "netautoadaptor/NAATypes.h"
#include "netautoadaptor/RandomArray.h"

namespace Zolva {
namespace Infra {
class CThread;
class CThreadLite;
}  // namespace Infra

namespace NetAutoAdaptor {

class CEncodeAdjust;

template <int N>
using CGroup = CRandomArray<CEncodeAdjust, N, DeallocatorFake<N>>;

class CGroupManager {
public:
    // Made on first use; lives until the process ends.
    static CGroupManager* instance();

    bool join(const UserInfo& info, CEncodeAdjust* adjuster);
    bool leave(const UserInfo& info, CEncodeAdjust* adjuster);
    // Whether the adjuster may carry out the report's method now.
    bool testAdjust(const UserInfo& info, CEncodeAdjust* adjuster, const NetInfo* report);
    // Stores the report as the adjuster's pending one (a newer report
    // replaces one that has not run yet) and wakes the thread.
    bool notify(const UserInfo& info, CEncodeAdjust* adjuster, const NetInfo* report);
    // Withdraws the adjuster's pending report and waits until the thread is
    // not executing it.
    bool cancel(const UserInfo& info, CEncodeAdjust* adjuster);

    // For diagnosis and tests.
    bool threadRunning();
    size_t pendingCount();
    size_t sourceGroupSize(int channel, int stream);
    size_t userGroupSize(int uid);

    static int sourceKey(const UserInfo& info) { return (info.stream << 16) | info.channel; }

private:
    CGroupManager();
    void threadBody(Infra::CThread* thread);
    void startThread();
    void stopThreadIfIdle();
    // With the group mutex held: waits while the thread runs this adjuster.
    void waitNotCurrent(CEncodeAdjust* adjuster);
    template <int N>
    static bool lowestFidelity(CGroup<N>& group, CEncodeAdjust* adjuster);

    std::map<int, CGroup<1>*> m_userGroups;
    std::map<int, CGroup<0>*> m_sourceGroups;
    std::map<CEncodeAdjust*, NetInfo> m_pending;
    CEncodeAdjust* m_current = nullptr;
    Infra::CThreadLite* m_thread;
    Infra::CSemaphore m_wakeUp;
    Infra::CMutex m_mutex;
    // Serialises starting and stopping the thread, so that a stop which
    // waits for the thread never holds the group mutex the thread needs.
    Infra::CMutex m_threadMutex;
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
