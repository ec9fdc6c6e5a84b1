// CEventManagerService: the JSON-RPC service "eventManager" of the group
// "manager": device events raised, queried and confirmed through the
// session's event manager, and the event stream: "attach" subscribes a list
// of event codes under a new SID, which gets the events active then (about
// half a second later) and every new event of its codes as
// "client.notifyEventStream", until "detach" or the session's end.
//
// The service registers with the event manager once, at the session's
// first successful attach, for the events of every code, and sorts them out
// to its subscribers. Events and pushes reach it through the service's
// gate; the destructor detaches from the event manager and the
// configuration manager, then waits for a running push.
//
// Handlers run on the session's RPC worker threads, several at a time;
// events arrive on the event manager's threads, pushes on a timer thread.
// Lock order: attach lock, then client lock; events take the process-wide
// filter's lock before the client lock, never inside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IEventManager.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Timer.h"
#include "rpcserver/helper/GatedAttachments.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CEventManagerService
    : public RPCServer::TRpcService<CEventManagerService, IEventManager, RPCServer::Binding::session> {
public:
    CEventManagerService();
    ~CEventManagerService() override;

    // Also takes the session's configuration manager, the source of the
    // time zone.
    int Init(const Json::Value& authority) override;

    // The process-wide event filter of every event service: with mode 1
    // the listed codes reach no subscriber, with mode 0 only they do; any
    // other mode lets every code through. Codes that are empty or begin or
    // end with "_" never reach a subscriber. Initially mode 1, no code.
    static void setEventFilter(const std::vector<std::string>& codes, int mode);
    static void getEventFilter(std::vector<std::string>& codes, int& mode);
    static bool isFiltered(const std::string& code);
    // "UTC" (seconds since 1970 as a real) and "LocaleTime" (the local
    // time as "yyyy-MM-dd HH:mm:ss") added to a null or object "Data",
    // each unless it is there already.
    static void addTimeMembers(Json::Value& data);

    void attach(Call& c);
    void detach(Call& c);
    void notify(Call& c);
    void getEventIndexes(Call& c);
    void confirmEvent(Call& c);
    void confirmEventByPassword(Call& c);
    void getEventMask(Call& c);
    void getEventData(Call& c);
    void receipt(Call& c);
    void getEventLink(Call& c);

    void onEventStream(const std::string& code, int index, int action, const Json::Value* param,
                       const Json::Value* data);
    void onTimeZone(const char* name, const Json::Value& table, int);
    void onPushTimer(unsigned int);

    // The time-zone number last read from "NTP" (0 to 32).
    int timeZone() const { return m_timeZone; }

private:
    struct EventClient {
        Json::Value codes;  // event codes; "*" and "All" take every code
        uint32_t proc = 0;  // the client's callback number
        int32_t id = 0;     // id of the attach request
    };

    void setTimeZone(const Json::Value& ntp, int fallback);
    void pushActiveEvents(uint32_t sid);
    void sendEventStream(uint32_t sid, uint32_t proc, int32_t id, const Json::Value& list);

    static bool detachStream(const Ptr& events, const int&, const IEventManager::EventProc& proc);
    static bool detachTimeZone(const Component::TComPtr<IConfigManager>& config, const int&,
                               const IConfigManager::ChangeProc& proc);

    Infra::CMutex m_attachLock;  // m_config and the first attach below
    Component::TComPtr<IConfigManager> m_config;
    // onEventStream, for every code, from the session's first successful
    // attach on; onTimeZone, for "NTP", from then on as well.
    RPCServer::TGatedAttachments<IEventManager::EventProc, Ptr> m_stream{gated(&CEventManagerService::onEventStream),
                                                                         &CEventManagerService::detachStream,
                                                                         "eventManager"};
    RPCServer::TGatedAttachments<IConfigManager::ChangeProc, Component::TComPtr<IConfigManager>> m_ntp{
        gated(&CEventManagerService::onTimeZone), &CEventManagerService::detachTimeZone, "eventManager (NTP)"};

    Infra::CMutex m_clientLock;  // m_clients and m_pending
    std::map<uint32_t, EventClient> m_clients;
    // SIDs whose active events are not pushed yet: a second attach that
    // restarts the push timer does not take the first one's push away.
    std::vector<uint32_t> m_pending;

    std::atomic<int> m_timeZone{0};
    Infra::CTimer m_pushTimer;
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
