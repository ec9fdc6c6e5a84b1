#include "rpcframework/common/RPCConsole.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <json/value.h>

#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "app/local/IConsole.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcframework/common/RPCState.h"

namespace Zolva {
namespace RPCFramework {

CRPCConsole* CRPCConsole::instance()
{
    static CRPCConsole console;
    return &console;
}

int CRPCConsole::registerCmd()
{
    Component::TComPtr<Manager::IConsole> console = Component::getLocalInstance<Manager::IConsole>();
    if (!console) {
        RPC_WARN("registerCmd error! can't get IConsole instance\n");
        return -1;
    }
    if (!console->registerCommand(Manager::IConsole::CommandProc(&CRPCConsole::onConsole, this),
                                  "rpccmd", "rpccmd [-help|-h]")) {
        RPC_WARN("register rpccmd command failed!\n");
        return -1;
    }
    return 0;
}

int CRPCConsole::getCmd(char** argv)
{
    const char* arg = argv != nullptr ? argv[0] : nullptr;
    if (arg != nullptr) {
        if (std::strcmp(arg, "-help") == 0 || std::strcmp(arg, "-h") == 0)
            return cmdHelp;
        if (std::strcmp(arg, "-log") == 0 || std::strcmp(arg, "-l") == 0)
            return cmdLog;
        if (std::strcmp(arg, "-print") == 0 || std::strcmp(arg, "-p") == 0)
            return cmdPrint;
        RPC_WARN("unrecognized command: %s\n", arg);
    }
    return cmdUnknown;
}

int CRPCConsole::onConsole(int argc, char** argv)
{
    if (argc != 1 && argc != 2) {
        RPC_ERROR("input rpccmd command parameter error. argc[%d], argv[%p] input cmd [-help|-h] for help\n",
                  argc, static_cast<void*>(argv));
        return 0;
    }
    switch (getCmd(argv)) {
    case cmdHelp:
        printHelp();
        break;
    case cmdLog:
        if (argc != 2 || argv[1] == nullptr) {
            RPC_ERROR("input log cmd error!\n");
            return -1;
        }
        // atoi semantics: leading blanks and a sign, stop at the first
        // non-digit, no digits give 0; strtol keeps it defined on overflow.
        setRPCTraceMask(static_cast<int32_t>(std::strtol(argv[1], nullptr, 10)));
        break;
    case cmdPrint:
        printState();
        break;
    default:
        RPC_WARN("unrecognized command! input rpccmd [-help|-h] for help!\n");
        break;
    }
    return 0;
}

void CRPCConsole::printHelp()
{
    static const char* const kLines[] = {
        "----------------------------------------------------------------------------------------\n",
        "-                       [RPCFramework] rpccmd command help                             -\n",
        "----------------------------------------------------------------------------------------\n",
        "- rpccmd [-help|-h]       : help about supported commands                              -\n",
        "- rpccmd [-log|-l]        : turn on/off gdb log, 0-all off, 1-client, 2-server,        -\n",
        "                            3-common, 4-json, -1-all on                                -\n",
        "- rpccmd [-print|-p]      : print internal Client/Module/Proxy/Stream relationships    -\n",
        "----------------------------------------------------------------------------------------\n",
    };
    for (const char* line : kLines)
        std::fputs(line, stdout);
    std::fflush(stdout);
}

void CRPCConsole::printState()
{
    Json::Value state(Json::objectValue);
    getRPCState(state);
    std::fputs("---------------------------------------------------------------------------------------\n", stdout);
    std::fputs("|                             [RPCFramework] Inner state                              |\n", stdout);
    std::fputs("-------------------------------------    start    -------------------------------------\n", stdout);
    std::printf("RPC State Info: \n%s\n", Utils::jsonWriteStyled(state).c_str());
    std::fputs("-------------------------------------     end     -------------------------------------\n", stdout);
    std::fflush(stdout);
}

int registerRPCCmd()
{
    return CRPCConsole::instance()->registerCmd();
}

} // namespace RPCFramework
} // namespace Zolva
