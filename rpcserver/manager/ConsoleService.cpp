#include "rpcserver/manager/ConsoleService.h"

#include <string>

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;
using RPCServer::Select;

namespace {

typedef CConsoleService S;

const S::Row kMethods[] = {
    {"console.factory.instance", Select::none, &S::stdFactoryInstance},
    {"console.destroy", Select::own, &S::stdDestroy},
    {"console.attach", Select::own, &S::attach},
    {"console.detach", Select::own, &S::detach},
    {"console.runCmd", Select::own, &S::runCmd},
    {"console.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CConsoleService::CConsoleService() : TRpcService(kMethods)
{
    m_results.setNotifyProc(gated(&CConsoleService::onConsoleResult));
}

void CConsoleService::attach(Call& c)
{
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int id = getParam<int>(c.request, ".id", 0);
    IConsole* console = c.object.get();
    const int32_t sid = m_results.attach(ResultFn(&IConsole::attach, console), ResultFn(&IConsole::detach, console),
                                         c.object);
    if (sid == -1)
        return;
    m_results.bindProc(sid, proc, id);
    c.response["params"]["SID"] = static_cast<Json::UInt>(sid);
    c.result(true);
}

void CConsoleService::detach(Call& c)
{
    const unsigned int proc = getParam<unsigned int>(c.request, ".params.proc", 0u);
    const int32_t sid = m_results.detach(ResultFn(&IConsole::detach, c.object.get()));
    if (sid == -1)
        return;
    m_results.unbindProc(sid, proc);
    c.result(true);
}

void CConsoleService::runCmd(Call& c)
{
    std::string command;
    if (RPCServer::requiredString(c.request, ".params.command", command))
        c.result(c.object->runCmd(command.c_str()));
}

void CConsoleService::onConsoleResult(const Json::Value& info)
{
    Json::Value targets;
    if (!m_results.getTargets(targets))
        return;
    for (Json::Value& target : targets) {
        target["method"] = "client.notifyConsoleResult";
        target["params"]["info"] = info;
        Notify(target, nullptr, 1);
    }
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
