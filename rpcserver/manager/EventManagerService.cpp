#include "rpcserver/manager/EventManagerService.h"

#include <cstring>
#include <utility>

#include "infra/infra3/Time.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CEventManagerService S;

constexpr char kCaps[] = "caps";

const S::Row kMethods[] = {
    {"eventManager.factory.instance", Select::none, &S::stdFactoryInstance},
    {"eventManager.destroy", Select::own, &S::stdDestroy},
    {"eventManager.attach", Select::own, &S::attach},
    {"eventManager.detach", Select::own, &S::detach},
    {"eventManager.notify", Select::own, &S::notify},
    {"eventManager.getEventIndexes", Select::own, &S::getEventIndexes},
    {"eventManager.confirmEvent", Select::own, &S::confirmEvent},
    {"eventManager.confirmEventByPassword", Select::own, &S::confirmEventByPassword},
    {"eventManager.getCaps", Select::own, &S::stdFill<&IEventManager::getCaps, kCaps>},
    {"eventManager.getEventMask", Select::own, &S::getEventMask},
    {"eventManager.getEventData", Select::own, &S::getEventData},
    {"eventManager.receipt", Select::own, &S::receipt},
    {"eventManager.listMethod", Select::none, &S::stdListMethod},
    {"eventManager.getEventLink", Select::own, &S::getEventLink},
};

// The code under which the service takes the events of every code.
const char* const kEveryCode = "RPCSubscribe";
const char* const kNtp = "NTP";
// Time-zone numbers of the "NTP" table: GMT+00:00 to GMT-12:00.
constexpr int kTimeZones = 33;
// Wait before the first push of a new subscription, and its watchdog.
constexpr unsigned int kPushDelayMs = 500;
constexpr unsigned int kPushTimeoutMs = 60000;

struct ActionName {
    const char* name;
    int value;
};
const ActionName kActions[] = {
    {"Start", IEventManager::actionStart},   {"Stop", IEventManager::actionStop},
    {"Config", IEventManager::actionConfig}, {"Latch", IEventManager::actionLatch},
    {"Pulse", IEventManager::actionPulse},   {"State", IEventManager::actionState},
    {"Confirm", IEventManager::actionConfirm},
};

// A name outside the table (letter case counts) is a pulse.
int actionValue(const std::string& name)
{
    for (const ActionName& a : kActions)
        if (name == a.name)
            return a.value;
    return IEventManager::actionPulse;
}

Json::Value actionName(int value)
{
    for (const ActionName& a : kActions)
        if (value == a.value)
            return a.name;
    return Json::Value();
}

// Whether a subscriber's code list takes the event code.
bool takesCode(const Json::Value& codes, const std::string& code)
{
    if (!codes.isArray())
        return false;
    for (const Json::Value& c : codes) {
        if (!c.isString())
            continue;
        const std::string wanted = c.asString();
        if (wanted == "*" || wanted == "All" || wanted == code)
            return true;
    }
    return false;
}

// The process-wide filter of setEventFilter.
struct EventFilter {
    Infra::CMutex lock;
    std::vector<std::string> codes;
    int mode = 1;
};

EventFilter& eventFilter()
{
    static EventFilter* const filter = new EventFilter;  // used until the process ends
    return *filter;
}

// Collects the active events of one subscriber for its first push.
class ActiveEvents {
public:
    explicit ActiveEvents(const Json::Value& codes) : m_codes(codes) {}

    bool take(const IEventManager::EventState& event)
    {
        if (!takesCode(m_codes, event.code))
            return true;
        Json::Value item;
        item["Action"] = "Start";
        item["Code"] = event.code;
        item["Index"] = event.index;
        item["Param"] = event.param != nullptr ? *event.param : Json::Value();
        item["Data"] = event.data != nullptr ? *event.data : Json::Value();
        CEventManagerService::addTimeMembers(item["Data"]);
        m_items.append(item);
        return true;
    }

    const Json::Value& items() const { return m_items; }

private:
    const Json::Value& m_codes;
    Json::Value m_items{Json::arrayValue};
};

} // namespace

CEventManagerService::CEventManagerService() : TRpcService(kMethods), m_pushTimer("PushPluseEvent") {}

CEventManagerService::~CEventManagerService()
{
    // Events and pushes that come from now on are dropped; those running
    // are waited for.
    gate().close();
    {
        Infra::CGuard guard(m_attachLock);
        // A component that keeps its procedure is reported and keeps the
        // gate's state: its later calls meet a closed gate.
        m_stream.detachAll();
        m_ntp.detachAll();
        Infra::CGuard clients(m_clientLock);
        m_clients.clear();
        m_pending.clear();
    }
    m_pushTimer.stopAndWait();
}

bool CEventManagerService::detachStream(const Ptr& events, const int&, const IEventManager::EventProc& proc)
{
    return events->detachAction(kEveryCode, proc);
}

bool CEventManagerService::detachTimeZone(const Component::TComPtr<IConfigManager>& config, const int&,
                                          const IConfigManager::ChangeProc& proc)
{
    return config->detach(kNtp, proc, 0);
}

int CEventManagerService::Init(const Json::Value& authority)
{
    {
        Infra::CGuard guard(m_attachLock);
        if (!m_config)
            m_config = RPCServer::lookupSessionComponent<IConfigManager>(*this);
    }
    return TRpcService::Init(authority);
}

void CEventManagerService::setEventFilter(const std::vector<std::string>& codes, int mode)
{
    EventFilter& filter = eventFilter();
    Infra::CGuard guard(filter.lock);
    filter.codes = codes;
    filter.mode = mode;
}

void CEventManagerService::getEventFilter(std::vector<std::string>& codes, int& mode)
{
    EventFilter& filter = eventFilter();
    Infra::CGuard guard(filter.lock);
    codes = filter.codes;
    mode = filter.mode;
}

bool CEventManagerService::isFiltered(const std::string& code)
{
    if (code.empty() || code.front() == '_' || code.back() == '_')
        return true;
    EventFilter& filter = eventFilter();
    Infra::CGuard guard(filter.lock);
    bool listed = false;
    for (const std::string& c : filter.codes)
        listed = listed || c == code;
    return (filter.mode == 1 && listed) || (filter.mode == 0 && !listed);
}

void CEventManagerService::addTimeMembers(Json::Value& data)
{
    if (!data.isNull() && !data.isObject())
        return;
    const Infra::CTime now = Infra::CTime::getCurrentTime();
    // The clock's own UTC: the device's time zone is already in the local
    // time that makeTime converts back.
    if (!data.isMember("UTC"))
        data["UTC"] = static_cast<double>(now.makeTime());
    if (!data.isMember("LocaleTime"))
        data["LocaleTime"] = now.format("yyyy-MM-dd HH:mm:ss", Infra::CTime::fmtSeparator |
                                                                   Infra::CTime::fmtDateOrder |
                                                                   Infra::CTime::fmtHourMode);
}

void CEventManagerService::setTimeZone(const Json::Value& ntp, int fallback)
{
    const int zone = getParam<int>(ntp, ".TimeZone", fallback);
    // A number beyond the table names no zone.
    m_timeZone = zone >= 0 && zone < kTimeZones ? zone : 0;
}

void CEventManagerService::attach(Call& c)
{
    const Json::Value codes = getParam<Json::Value>(c.request, ".params.codes", Json::Value());
    if (!codes.isArray() || codes.empty()) {
        RPCServer::invalidParam();
        return;
    }
    EventClient client;
    client.codes = codes;
    client.proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    client.id = getParam<int>(c.request, ".id", 0);

    Infra::CGuard guard(m_attachLock);
    const Ptr& events = c.object;
    if (!m_stream.attached(0) && m_stream.attach(0, events, [&](const IEventManager::EventProc& proc) {
            return events->attachAction(kEveryCode, proc);
        })) {
        if (m_config) {
            Json::Value ntp;
            if (m_config->getConfig(kNtp, ntp))
                setTimeZone(ntp, 0);
            if (!m_ntp.attached(0))
                m_ntp.attach(0, m_config,
                             [&](const IConfigManager::ChangeProc& proc) { return m_config->attach(kNtp, proc); });
        }
    }
    if (!m_stream.attached(0))
        return;
    const std::optional<uint32_t> sid = newSid();
    if (!sid)
        return;  // no session to send to
    {
        Infra::CGuard clients(m_clientLock);
        m_clients[*sid] = std::move(client);
        m_pending.push_back(*sid);
    }
    c.response["params"]["SID"] = static_cast<Json::UInt>(*sid);
    c.result(true);
    // The timer is the service's own and stops before the gate's state can go.
    m_pushTimer.start(gated(&S::onPushTimer).unheld(), kPushDelayMs, 0, *sid, kPushTimeoutMs);
}

void CEventManagerService::detach(Call& c)
{
    const Json::Value codes = getParam<Json::Value>(c.request, ".params.codes", Json::Value());
    if (!codes.isArray() || codes.empty()) {
        RPCServer::invalidParam();
        return;
    }
    const uint32_t sid = getParam<unsigned int>(c.request, ".params.SID", 0u);
    const uint32_t proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    Infra::CGuard guard(m_clientLock);
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->first == sid || (proc != 0 && it->second.proc == proc)) {
            m_clients.erase(it);
            c.result(true);
            return;
        }
    }
}

void CEventManagerService::notify(Call& c)
{
    const std::string code = getParam<std::string>(c.request, ".params.code", "");
    const std::string action = getParam<std::string>(c.request, ".params.action", "");
    const int index = getParam<int>(c.request, ".params.index", -1);
    if (code.empty() || action.empty() || index < 0) {
        RPCServer::invalidParam();
        return;
    }
    const Json::Value data = getParam<Json::Value>(c.request, ".params.data", Json::Value());
    const Json::Value param = getParam<Json::Value>(c.request, ".params.param", Json::Value());
    c.result(c.object->notify(code, index, actionValue(action), &param, &data));
}

void CEventManagerService::getEventIndexes(Call& c)
{
    std::string code;
    if (!RPCServer::requiredString(c.request, ".params.code", code))
        return;
    Json::Value& indexes = c.out("indexes");
    c.result(c.object->getEventIndexes(code, indexes));
}

void CEventManagerService::confirmEvent(Call& c)
{
    const std::string code = getParam<std::string>(c.request, ".params.code", "*");
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    const int index = getParam<int>(c.request, ".params.index", -1);
    c.result(c.object->confirmEvent(code, index, name));
}

void CEventManagerService::confirmEventByPassword(Call& c)
{
    // The password goes to the event manager as it came; it is neither
    // kept nor logged here.
    const std::string password = getParam<std::string>(c.request, ".params.password", "");
    const std::string code = getParam<std::string>(c.request, ".params.code", "*");
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    const int index = getParam<int>(c.request, ".params.index", -1);
    c.result(c.object->confirmEventByPassword(password.c_str(), code.c_str(), index,
                                              name.empty() ? nullptr : name.c_str()));
}

void CEventManagerService::getEventMask(Call& c)
{
    std::string code;
    if (!RPCServer::requiredString(c.request, ".params.code", code))
        return;
    uint32_t mask = 0;
    if (!c.object->getEventMask(code, mask))
        return;
    c.response["params"]["mask"] = mask;
    c.result(true);
}

void CEventManagerService::getEventData(Call& c)
{
    const std::string code = getParam<std::string>(c.request, ".params.code", "");
    const int index = getParam<int>(c.request, ".params.index", -1);
    if (code.empty() || index < 0) {
        RPCServer::invalidParam();
        return;
    }
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    Json::Value& data = c.out("data");
    c.result(c.object->getEventData(code, index, name, data));
}

void CEventManagerService::receipt(Call& c)
{
    c.result(c.object->receipt(getParam<unsigned int>(c.request, ".params.eventID", 0u)));
}

void CEventManagerService::getEventLink(Call& c)
{
    const Json::Value codes = getParam<Json::Value>(c.request, ".params.code", Json::Value());
    bool valid = codes.isArray() && !codes.empty() && codes.size() <= 8;
    for (Json::ArrayIndex i = 0; valid && i < codes.size(); ++i)
        valid = codes[i].isString();
    if (!valid) {
        RPCServer::invalidParam();
        return;
    }
    const size_t maxNames = sizeof(IEventManager::EventLink::names) / sizeof(IEventManager::EventLink::names[0]);
    const size_t nameSize = sizeof(IEventManager::EventLink::names[0]);
    Json::Value answer(Json::arrayValue);
    for (const Json::Value& code : codes) {
        IEventManager::EventLink link;
        std::memset(&link, 0, sizeof(link));
        if (!c.object->getEventLink(code.asCString(), link))
            return;
        // A count beyond the record, or a name without its end, is read
        // only as far as the record goes.
        Json::Value names(Json::arrayValue);
        for (size_t i = 0; i < link.count && i < maxNames; ++i)
            names.append(std::string(link.names[i], ::strnlen(link.names[i], nameSize)));
        answer.append(names);
    }
    c.response["params"]["name"] = answer;
    c.result(true);
}

// A live event carries no "Param".
void CEventManagerService::onEventStream(const std::string& code, int index, int action, const Json::Value*,
                                         const Json::Value* data)
{
    if (isFiltered(code))
        return;
    Json::Value item;
    item["Code"] = code;
    item["Index"] = index;
    item["Action"] = actionName(action);
    item["Data"] = data != nullptr ? *data : Json::Value();
    addTimeMembers(item["Data"]);
    Infra::CGuard guard(m_clientLock);
    for (const auto& entry : m_clients) {
        const EventClient& client = entry.second;
        if (takesCode(client.codes, code) && client.id != 0)
            sendEventStream(entry.first, client.proc, client.id, item);
    }
}

void CEventManagerService::onTimeZone(const char* name, const Json::Value& table, int)
{
    if (name != nullptr && std::strcmp(name, kNtp) == 0)
        setTimeZone(table, m_timeZone);
}

void CEventManagerService::onPushTimer(unsigned int)
{
    std::vector<uint32_t> due;
    {
        Infra::CGuard guard(m_clientLock);
        due.swap(m_pending);
    }
    for (uint32_t sid : due)
        pushActiveEvents(sid);
}

void CEventManagerService::pushActiveEvents(uint32_t sid)
{
    const Ptr manager = bound();
    EventClient client;
    {
        Infra::CGuard guard(m_clientLock);
        auto it = m_clients.find(sid);
        if (!manager || it == m_clients.end())
            return;
        client = it->second;
    }
    ActiveEvents active(client.codes);
    if (!manager->enumActiveEvents(IEventManager::EnumProc(&ActiveEvents::take, &active), IEventManager::EnumProc()))
        return;
    if (!active.items().empty())
        sendEventStream(sid, client.proc, client.id, active.items());
}

void CEventManagerService::sendEventStream(uint32_t sid, uint32_t proc, int32_t id, const Json::Value& list)
{
    Json::Value message;
    message["method"] = "client.notifyEventStream";
    Json::Value& events = message["params"]["eventList"];
    if (list.isArray()) {
        events = list;
    } else {
        events = Json::Value(Json::arrayValue);
        events.append(list);
    }
    if (sid != 0)
        message["params"]["SID"] = sid;
    if (proc != 0)
        message["callback"] = proc;
    message["id"] = id;
    Notify(message, nullptr, 1);
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
