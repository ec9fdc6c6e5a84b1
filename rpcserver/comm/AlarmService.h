// CAlarmService: the JSON-RPC service "alarm" of the group "comm": counts,
// states and capabilities of the alarm inputs and outputs, arming and bypass
// modes, defence areas, the alarm bell, address binding, silent and sound
// alarm, and the extension alarm boxes, each one call on the session's
// alarm component. The arming and bypass requests carry the user's password
// in clear: it is passed to the component and kept nowhere.
#pragma once

#include "app/local/IAlarm.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Comm {
namespace CommSvr {

class CAlarmService : public RPCServer::TRpcService<CAlarmService, IAlarm, RPCServer::Binding::target> {
public:
    CAlarmService();

    void getInSlots(Call& c);
    void getOutSlots(Call& c);
    void getInState(Call& c);
    void getOutState(Call& c);
    void startAlarmBell(Call& c);
    void stopAlarmBell(Call& c);
    void getChannelsState(Call& c);
    void setArmMode(Call& c);
    void setBypassMode(Call& c);
    void getBypassMode(Call& c);
    void getActivateDefenceArea(Call& c);
    void addressBinding(Call& c);
    void getExAlarmBoxCaps(Call& c);
    void getExAlarmChannels(Call& c);
};

} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
