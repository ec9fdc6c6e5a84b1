// CRPCConsole: the console command "rpccmd" of the JSON-RPC framework. It
// sets the framework's trace mask and prints the framework's inner state.
// One object per process; it holds no data.
#pragma once

namespace Zolva {
namespace RPCFramework {

class CRPCConsole {
public:
    enum Command { cmdHelp = 0, cmdLog = 1, cmdPrint = 2, cmdUnknown = 3 };

    static CRPCConsole* instance();

    // Registers "rpccmd" with the console component: 0, or -1 when there is
    // no console component or it refuses the command.
    int registerCmd();
    // The command's handler; argv holds the arguments after "rpccmd".
    int onConsole(int argc, char** argv);
    int getCmd(char** argv);
    void printHelp();
    void printState();

private:
    CRPCConsole() = default;
};

// The server's start-up step: CRPCConsole::instance()->registerCmd().
int registerRPCCmd();

} // namespace RPCFramework
} // namespace Zolva
