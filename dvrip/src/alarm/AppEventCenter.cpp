#include "dvrip/src/alarm/AppEventCenter.h"

#include <cstring>

#include "app/local/IEventManager.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {

namespace {

struct EventName {
    const char* name;
    int code;
};

const EventName kEvents[] = {
    {"AlarmLocal", 1},        {"VideoMotion", 2},     {"VideoLoss", 3},         {"VideoBlind", 4},
    {"StorageLowSpace", 6},   {"StorageFailure", 7},  {"HddNumberError", 48},   {"StorageNotExist", 190},
    {"AlarmExtended", 12},    {"NetMonitorAbort", 38}, {"AlarmIPC", 47},        {"GPS", 155},
    {"Comm", 151},            {"CoilFault", 25},      {"TrafficJam", 26},       {"TrafficIdle", 27},
    {"FlashLightFault", 28},  {"TrafficSuspiciousCar", 43},
};

constexpr int kStorageNotExist = 190;

bool keepsData(int code)
{
    return code == 25 || code == 26 || code == 27 || code == 28 || code == 43;
}

}  // namespace

CAppEventCenter* CAppEventCenter::instance()
{
    static CAppEventCenter center;
    return &center;
}

CAppEventCenter::CAppEventCenter() : m_signal(signalCapacity) {}

CAppEventCenter::~CAppEventCenter() = default;

int CAppEventCenter::codeOfName(const std::string& name)
{
    for (const EventName& e : kEvents) {
        if (name == e.name)
            return e.code;
    }
    return -1;
}

bool CAppEventCenter::start()
{
    {
        Infra::CGuard guard(m_tableMutex);
        m_states.clear();
    }
    Component::TComPtr<Manager::IEventManager> events = Component::getLocalInstance<Manager::IEventManager>();
    if (events)
        events->attach("All", Manager::IEventManager::EventProc(&CAppEventCenter::onEvent, this));
    return true;
}

bool CAppEventCenter::attach(const Proc& proc)
{
    Infra::CGuard guard(m_signalMutex);
    return m_signal.attach(proc) >= 0;
}

bool CAppEventCenter::detach(const Proc& proc)
{
    Infra::CGuard guard(m_signalMutex);
    return m_signal.detach(proc, true) >= 0;
}

int CAppEventCenter::getEventState(int code, int channel)
{
    Infra::CGuard guard(m_tableMutex);
    return m_states[channel][code];
}

Json::Value CAppEventCenter::getEventData(int code, int channel)
{
    Infra::CGuard guard(m_tableMutex);
    return m_data[channel][code];
}

void CAppEventCenter::onEvent(const std::string& name, int channel, int action, const Json::Value*,
                              const Json::Value* data)
{
    if (channel < 0)
        return;
    int code = codeOfName(name);
    if (code < 0)
        return;
    if (code == kStorageNotExist)
        channel = 0;
    bool changed = false;
    {
        Infra::CGuard guard(m_tableMutex);
        int& state = m_states[channel][code];
        if (action == Manager::IEventManager::actionStart) {
            if (state == 0) {
                state = 1;
                changed = true;
            }
        } else if (action == Manager::IEventManager::actionStop) {
            if (state == 1) {
                state = 0;
                changed = true;
            }
        } else if (action == Manager::IEventManager::actionPulse) {
            changed = true;
        }
    }
    if (changed)
        m_signal(code, channel, action, 0, data);
    if (keepsData(code)) {
        Json::Value copy = data ? *data : Json::Value();
        if (!copy.isObject() && !copy.isNull())
            copy = Json::Value(Json::objectValue);  // "internalAction" needs an object
        copy["internalAction"] = action == Manager::IEventManager::actionStart ? 1 : 0;
        Infra::CGuard guard(m_tableMutex);
        m_data[channel][code] = copy;
    }
}

}  // namespace DVRIP
}  // namespace Zolva
