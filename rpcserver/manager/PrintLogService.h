// CPrintLogService: the JSON-RPC service "printLog" of the group "manager":
// named print logs that a client opens ("factory.instance" with a name),
// reads the information of and searches with a token. One object per
// session, holding the print logs its client opened; the device has no
// print log, so "factory.instance" answers 0 here.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "rpcserver/helper/RpcService.h"
#include "rpcserver/manager/IPrintLog.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CPrintLogService : public RPCServer::TRpcService<CPrintLogService, IPrintLog, RPCServer::Binding::object> {
public:
    CPrintLogService();

    void factoryInstance(Call& c);
    void startFind(Call& c);
    void doFind(Call& c);
    void stopFind(Call& c);
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
