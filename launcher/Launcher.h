// CLauncher: the watchdog that keeps the device program running. It holds
// the marker "Vistrel" (one launcher per user session), starts
// "<current directory>/Vellicor", waits for it, and starts it again one
// second after any end other than exit status 0. A missing program is
// polled for once a second. SIGTERM, SIGINT and SIGHUP are passed on to
// the running program and end the launcher once the program has ended.
// Single-threaded.
#pragma once

#include <sys/types.h>

#include <string>

namespace Zolva {
namespace Launcher {

class CLauncher {
public:
    static constexpr const char* markerKey = "Vistrel";
    static constexpr const char* programName = "Vellicor";
    // Ends of the launcher: the program ended normally (or the launcher was
    // asked to stop), and another launcher runs or the program could not
    // be started.
    static constexpr int exitProgramEnded = 1;
    static constexpr int exitFailed = -1;

    // The program started is `program` (absolute) when given, else the one
    // in the current directory.
    explicit CLauncher(const std::string& program = std::string());

    int run();

    const std::string& program() const { return m_program; }

private:
    std::string m_program;
};

// The desktop's notification area keeps no icons of dead processes here:
// nothing to sweep (false).
bool refreshTrayArea();

} // namespace Launcher
} // namespace Zolva
