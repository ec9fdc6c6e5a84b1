// The small services of the group "netApp" over one component each:
// "mobile" (SIM state, IMSI and the state of a mobile module), "Nat" (NAT
// traversal and its TURN status) and "UPnPPortmap" (the router's UPnP
// mappings). Each binds the session's instance in Init.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/netapp/NetAppInterfaces.h"

namespace Zolva {
namespace NetApp {
namespace NetAppSvr {

class CMobileService : public RPCServer::TRpcService<CMobileService, IWireless, RPCServer::Binding::target> {
public:
    CMobileService();

    void factoryInstance(Call& c);
    void destroy(Call& c);
    void getSIMState(Call& c);
    void getMobileRSSI(Call& c);
    void getIMSI(Call& c);
    void getModuleState(Call& c);
};

class CNATService : public RPCServer::TRpcService<CNATService, IP2P, RPCServer::Binding::session> {
public:
    CNATService();
};

class CUpnpPortMapService
    : public RPCServer::TRpcService<CUpnpPortMapService, IUPnPPortmap, RPCServer::Binding::session> {
public:
    CUpnpPortMapService();
};

} // namespace NetAppSvr
} // namespace NetApp
} // namespace Zolva
