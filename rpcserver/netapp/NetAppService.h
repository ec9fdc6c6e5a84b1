// CNetAppService: the JSON-RPC service "netApp" of the group "netApp": the
// device's network state and a few network actions (wireless scan, WPS,
// interfaces, dial-up, PPPoE, statistics, iSCSI targets, IP conflict, NTP,
// ping, test mail), each one call of the session's NetApp::INetApp.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/INetApp.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

class CNetAppService : public RPCServer::TRpcService<CNetAppService, INetApp, RPCServer::Binding::session> {
public:
    CNetAppService();

    void scanWLanDevices(Call& c);
    void getNetInterfaces(Call& c);
    void getMobileInterfaces(Call& c);
    void getDialInfo(Call& c);
    void getNetDataStat(Call& c);
    void getLinkStatus(Call& c);
    void getPppoeDns(Call& c);
    void getPppoeIp(Call& c);
    void getPppoeState(Call& c);
    void getiSCSITargets(Call& c);
    void getUPnPStatus(Call& c);
    void getVirtualServiceStatus(Call& c);
    void adjustTimeWithNTP(Call& c);
    void getNetResourceStat(Call& c);
    void getMobileRSSI(Call& c);
    void checkIPConflict(Call& c);
    void connectByWps(Call& c);
    void getPingStatus(Call& c);
};

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
