#include "rpcframework/server/SessionManager.h"

#include <algorithm>
#include <iterator>

#include "app/local/IEventManager.h"
#include "infra/component/Component.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/server/RPCSession.h"

namespace Zolva {
namespace RPCFramework {

namespace {

Manager::IEventManager::EventProc kickOutProc(CSessionManager* manager)
{
    return Manager::IEventManager::EventProc(&CSessionManager::onEvent, manager);
}

} // namespace

CSessionManager* CSessionManager::instance()
{
    // Never destroyed: sessions and event callbacks may reach it until the
    // process is gone, after the component factories have ended.
    static CSessionManager* manager = new CSessionManager;
    return manager;
}

CSessionManager::CSessionManager()
{
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (events) {
        m_attached = events->attachAction("KickOut", kickOutProc(this));
        if (!m_attached)
            RPC_WARN("this:%p,attach KickOut action failed!\n", static_cast<void*>(this));
    }
}

CSessionManager::~CSessionManager()
{
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (events && !events->detachAction("KickOut", kickOutProc(this)))
        RPC_WARN("this:%p,detach KickOut action failed!\n", static_cast<void*>(this));
    Infra::CGuard guard(m_mutex);
    m_sessions.clear();
    m_entries.clear();
    m_waiting.clear();
}

int CSessionManager::addSession(CRPCSession* session)
{
    if (session == nullptr) {
        RPC_ERROR("RPC Check param error!\n");
        return -1;
    }
    RPC_INFO("this:%p,CSessionManager::addSession: %p\n", static_cast<void*>(this), static_cast<void*>(session));
    Infra::CGuard guard(m_mutex);
    if (m_entries.count(session) != 0) {
        RPC_WARN("this:%p,session[%p] already under management!\n", static_cast<void*>(this),
                 static_cast<void*>(session));
        return -1;
    }
    m_sessions.push_back(session);
    m_entries[session].self = std::prev(m_sessions.end());
    return 0;
}

int CSessionManager::removeSession(CRPCSession* session)
{
    if (session == nullptr) {
        RPC_ERROR("RPC Check param error!\n");
        return -1;
    }
    RPC_INFO("this:%p,CSessionManager::removeSession: %p\n", static_cast<void*>(this), static_cast<void*>(session));
    Infra::CGuard guard(m_mutex);
    auto it = m_entries.find(session);
    if (it == m_entries.end()) {
        RPC_WARN("this:%p,session[%p] not under managerment!\n", static_cast<void*>(this),
                 static_cast<void*>(session));
        return -1;
    }
    forgetUnauthenticated(session);
    m_sessions.erase(it->second.self);
    m_entries.erase(it);
    return 0;
}

void CSessionManager::admitUnauthenticated(CRPCSession* session, const std::string& peer)
{
    Infra::CGuard guard(m_mutex);
    auto it = m_entries.find(session);
    if (it == m_entries.end() || it->second.waiting)
        return;
    std::list<CRPCSession*>& waiting = m_waiting[peer];
    waiting.push_back(session);
    it->second.peer = peer;
    it->second.waitingAt = std::prev(waiting.end());
    it->second.waiting = true;
    while (waiting.size() > kMaxUnauthenticatedPerPeer) {
        // Close only posts a message: the session leaves the lists in its
        // destructor, under this lock.
        CRPCSession* oldest = waiting.front();
        RPC_WARN("this:%p,too many sessions without login from %s, closing the oldest [%p]\n",
                 static_cast<void*>(this), peer.c_str(), static_cast<void*>(oldest));
        forgetUnauthenticated(oldest);
        oldest->Close();
    }
}

void CSessionManager::loggedIn(CRPCSession* session)
{
    Infra::CGuard guard(m_mutex);
    forgetUnauthenticated(session);
}

void CSessionManager::forgetUnauthenticated(CRPCSession* session)
{
    auto it = m_entries.find(session);
    if (it == m_entries.end() || !it->second.waiting)
        return;
    auto peer = m_waiting.find(it->second.peer);
    if (peer != m_waiting.end()) {
        peer->second.erase(it->second.waitingAt);
        if (peer->second.empty())
            m_waiting.erase(peer);
    }
    it->second.waiting = false;
}

size_t CSessionManager::unauthenticatedOf(const std::string& peer)
{
    Infra::CGuard guard(m_mutex);
    auto it = m_waiting.find(peer);
    return it == m_waiting.end() ? 0 : it->second.size();
}

int CSessionManager::checkEvent(const std::string& code, int action)
{
    return code == "KickOut" && action == Manager::IEventManager::actionPulse ? 0 : -1;
}

void CSessionManager::onEvent(const std::string& code, int index, int action, const Json::Value*,
                              const Json::Value*)
{
    if (checkEvent(code, action) != 0) {
        RPC_DEBUG("this:%p,input code[%s] or action[%d] illegal!\n", static_cast<void*>(this), code.c_str(), action);
        return;
    }
    handleKickOutEvent(index);
}

void CSessionManager::handleKickOutEvent(int index)
{
    // Sessions before login carry client id 0: no kick-out names them.
    if (index == 0)
        return;
    // Close only posts a message to the session, so holding the list lock
    // here cannot wait for a session that waits for the list.
    Infra::CGuard guard(m_mutex);
    for (CRPCSession* session : m_sessions) {
        if (session->GetClientID() == index) {
            RPC_INFO("this:%p,Session[%p] close for KickOut event!\n", static_cast<void*>(this),
                     static_cast<void*>(session));
            session->Close();
        }
    }
}

int CSessionManager::sessionCount()
{
    Infra::CGuard guard(m_mutex);
    return static_cast<int>(m_sessions.size());
}

} // namespace RPCFramework
} // namespace Zolva
