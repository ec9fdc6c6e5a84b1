#include "netautoadaptor/encodeadjust/GroupManager.h"

#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Thread.h"
#include "netautoadaptor/NaaLog.h"
#include "netautoadaptor/encodeadjust/EncodeAdjust.h"

namespace Zolva {
namespace NetAutoAdaptor {

using Infra::CGuard;
using Infra::printLevelError;
using Infra::printLevelFatal;

CGroupManager* CGroupManager::instance()
{
    static CGroupManager* manager = new CGroupManager;
    return manager;
}

CGroupManager::CGroupManager()
    : m_thread(new Infra::CThreadLite(Infra::CThreadLite::ThreadProc(&CGroupManager::threadBody, this),
                                      "NAA_GroupManager", 64)),
      m_wakeUp(0)
{
}

void CGroupManager::startThread()
{
    if (m_thread->createThread())
        NAA_LOG(logAdjust, "obj:%pCreate Thread for encode adjust.\n", static_cast<const void*>(this));
}

bool CGroupManager::join(const UserInfo& info, CEncodeAdjust* adjuster)
{
    if (adjuster == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "ea != NULL");
        return false;
    }
    CGuard control(m_threadMutex);
    CGuard guard(m_mutex);
    const int key = sourceKey(info);
    auto source = m_sourceGroups.find(key);
    if (source == m_sourceGroups.end()) {
        if (m_sourceGroups.empty())
            startThread();
        source = m_sourceGroups.emplace(key, new CGroup<0>).first;
    }
    source->second->add(adjuster);
    auto user = m_userGroups.find(info.uid);
    if (user == m_userGroups.end())
        user = m_userGroups.emplace(info.uid, new CGroup<1>).first;
    user->second->add(adjuster);
    return true;
}

void CGroupManager::waitNotCurrent(CEncodeAdjust* adjuster)
{
    while (m_current == adjuster) {
        m_mutex.leave();
        Infra::CThread::sleep(5);
        m_mutex.enter();
    }
}

bool CGroupManager::leave(const UserInfo& info, CEncodeAdjust* adjuster)
{
    if (adjuster == nullptr) {
        NAA_PRINT(printLevelError, "%s field.\n", "ea != NULL");
        return false;
    }
    bool result = true;
    {
        CGuard guard(m_mutex);
        waitNotCurrent(adjuster);
        // A report left behind would name an adjuster that is about to go.
        m_pending.erase(adjuster);
        auto source = m_sourceGroups.find(sourceKey(info));
        if (source == m_sourceGroups.end()) {
            result = false;
        } else {
            source->second->remove(adjuster);
            if (source->second->empty()) {
                delete source->second;
                m_sourceGroups.erase(source);
            }
            auto user = m_userGroups.find(info.uid);
            if (user == m_userGroups.end()) {
                result = false;
            } else {
                user->second->remove(adjuster);
                if (user->second->empty()) {
                    delete user->second;
                    m_userGroups.erase(user);
                }
            }
        }
    }
    // Stopped after the group mutex is released: the thread takes that
    // mutex at every turn, so waiting for it while holding the mutex would
    // never end.
    stopThreadIfIdle();
    return result;
}

void CGroupManager::stopThreadIfIdle()
{
    CGuard control(m_threadMutex);
    {
        CGuard guard(m_mutex);
        if (!m_sourceGroups.empty() || m_thread->isThreadOver())
            return;
    }
    m_thread->cancelThread();
    m_wakeUp.post();
    while (!m_thread->isThreadOver())
        Infra::CThread::sleep(1);
    NAA_LOG(logAdjust, "obj:%pDestroy Thread for encode adjust.\n", static_cast<const void*>(this));
}

template <int N>
bool CGroupManager::lowestFidelity(CGroup<N>& group, CEncodeAdjust* adjuster)
{
    const int f = adjuster->fidelity();
    if (f == 0)
        return true;
    for (size_t i = 0; i < group.size(); ++i) {
        if (group[i]->fidelity() < f)
            return false;
    }
    return true;
}

bool CGroupManager::testAdjust(const UserInfo& info, CEncodeAdjust* adjuster, const NetInfo* report)
{
    CGuard guard(m_mutex);
    const unsigned method = report != nullptr ? report->method : methodNone;
    auto user = m_userGroups.find(info.uid);
    if (user == m_userGroups.end()) {
        NAA_PRINT(printLevelFatal, "obj:%pUid group for channel:%d, stream:%d, uid:%d, is inexistent.\n",
                  static_cast<const void*>(this), info.channel, info.stream, info.uid);
        return false;
    }
    if (method == methodIncrease && !lowestFidelity(*user->second, adjuster)) {
        NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d] try to %d bitrate but failed.\n", static_cast<const void*>(this),
                info.channel, info.stream, info.uid, method);
        return false;
    }
    auto source = m_sourceGroups.find(sourceKey(info));
    if (source == m_sourceGroups.end()) {
        NAA_PRINT(printLevelFatal, "obj:%pSource group for channel:%d, stream:%d, uid:%d is inexistent.\n",
                  static_cast<const void*>(this), info.channel, info.stream, info.uid);
        return false;
    }
    bool pass = true;
    if (method == methodIncrease)
        pass = lowestFidelity(*source->second, adjuster);
    else if (method == methodRestore)
        pass = source->second->size() == 1 && source->second->contains(adjuster);
    if (!pass) {
        NAA_LOG(logAdjust, "obj:%pUI[%d:%d:%d] try to %d bitrate but failed.\n", static_cast<const void*>(this),
                info.channel, info.stream, info.uid, method);
    }
    return pass;
}

bool CGroupManager::notify(const UserInfo&, CEncodeAdjust* adjuster, const NetInfo* report)
{
    CGuard guard(m_mutex);
    m_pending[adjuster] = *report;
    m_wakeUp.post();
    return true;
}

bool CGroupManager::cancel(const UserInfo&, CEncodeAdjust* adjuster)
{
    CGuard guard(m_mutex);
    m_pending.erase(adjuster);
    waitNotCurrent(adjuster);
    return true;
}

void CGroupManager::threadBody(Infra::CThread* thread)
{
    while (thread->looping()) {
        m_mutex.enter();
        m_current = nullptr;
        if (!m_pending.empty()) {
            auto first = m_pending.begin();
            CEncodeAdjust* adjuster = first->first;
            NetInfo report = first->second;
            m_pending.erase(first);
            m_current = adjuster;
            m_mutex.leave();
            adjuster->executeAdjust(&report);
            continue;
        }
        m_mutex.leave();
        m_wakeUp.pend();
    }
    // Nobody may wait for an adjustment of a thread that has ended.
    CGuard guard(m_mutex);
    m_current = nullptr;
}

bool CGroupManager::threadRunning() { return !m_thread->isThreadOver(); }

size_t CGroupManager::pendingCount()
{
    CGuard guard(m_mutex);
    return m_pending.size();
}

size_t CGroupManager::sourceGroupSize(int channel, int stream)
{
    UserInfo info;
    info.channel = channel;
    info.stream = stream;
    CGuard guard(m_mutex);
    auto it = m_sourceGroups.find(sourceKey(info));
    return it == m_sourceGroups.end() ? 0 : it->second->size();
}

size_t CGroupManager::userGroupSize(int uid)
{
    CGuard guard(m_mutex);
    auto it = m_userGroups.find(uid);
    return it == m_userGroups.end() ? 0 : it->second->size();
}

}  // namespace NetAutoAdaptor
}  // namespace Zolva
