// CAppEventCenter: the DVRIP side's view of the device events. Subscribes
// once to the event manager, keeps the on/off state of every (channel,
// event code) pair and the last data of the traffic events, and forwards
// every change to the procs that the DVRIP handlers attached.
//
// One object per process, made on first use, never stopped. The tables
// have one lock, the attach list another; the change signal is emitted
// after the table lock is released, so a proc may query the centre.
#pragma once

#include <map>
#include <string>

#include <json/value.h>

#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"

namespace Zolva {
namespace DVRIP {

class CAppEventCenter {
public:
    // (event code, channel, action, pass-through word, event data or null)
    typedef Infra::TSignal5<int, int, int, int, const Json::Value*> ChangeSignal;
    typedef ChangeSignal::Proc Proc;

    enum { signalCapacity = 64 };

    static CAppEventCenter* instance();

    // Clears the states and subscribes to the event manager when there is
    // one. Always true.
    bool start();
    bool attach(const Proc& proc);
    // Waits for a call of the proc running on another thread.
    bool detach(const Proc& proc);
    int getEventState(int code, int channel);
    Json::Value getEventData(int code, int channel);

    // The event manager's handler: (name, channel, action, param, data).
    void onEvent(const std::string& name, int channel, int action, const Json::Value* param,
                 const Json::Value* data);

    // The code of an event name, -1 for names the centre ignores.
    static int codeOfName(const std::string& name);

private:
    CAppEventCenter();
    ~CAppEventCenter();

    std::map<int, std::map<int, int>> m_states;
    std::map<int, std::map<int, Json::Value>> m_data;
    ChangeSignal m_signal;
    Infra::CMutex m_tableMutex;
    Infra::CMutex m_signalMutex;
};

}  // namespace DVRIP
}  // namespace Zolva
