// CConsoleService: the JSON-RPC service "console" of the group "manager": a
// text command run on the console of the session's target class, and a
// subscription to the console's results, each sent to every subscriber of
// the session as "client.notifyConsoleResult". All attaches of a session
// share one attachment to the console, counted per attach. The device has
// no console (its commands would run a client's text), so every method
// with an object check answers "Invalid Request!" here.
//
// Handlers run on the session's RPC worker threads, several at a time;
// results arrive on the console's thread, through the service's gate.
#pragma once

#include "app/local/IConsole.h"
#include "rpcserver/helper/GatedSubscribe.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CConsoleService : public RPCServer::TRpcService<CConsoleService, IConsole, RPCServer::Binding::target> {
public:
    CConsoleService();

    void attach(Call& c);
    void detach(Call& c);
    void runCmd(Call& c);

    void onConsoleResult(const Json::Value& info);

private:
    // IConsole::attach or IConsole::detach of one console.
    typedef Infra::TFunction1<bool, IConsole::ResultProc> ResultFn;

    RPCServer::TGatedSubscribe<IConsole::ResultProc, ResultFn, Ptr> m_results{gate()};
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
