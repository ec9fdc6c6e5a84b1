// CLogService: the JSON-RPC service "log" of the group "manager": the
// device log's summary and capabilities, searches by token, client entries,
// clearing, pausing and resuming. One object per session, over the
// session's log component; the device has none, so every method with an
// object check answers "Invalid Request!" here.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/ILog.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CLogService : public RPCServer::TRpcService<CLogService, ILog, RPCServer::Binding::session> {
public:
    CLogService();

    void startFind(Call& c);
    void doFind(Call& c);
    void stopFind(Call& c);
    void append(Call& c);
    void getCount(Call& c);
    void doSeekFind(Call& c);
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
