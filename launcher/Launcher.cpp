#include "launcher/Launcher.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/system/ChildProcess.h"
#include "platform/system/InstanceMarker.h"

namespace Zolva {
namespace Launcher {

namespace {

std::atomic<pid_t> g_child{0};
std::atomic<int> g_stopSignal{0};

void onStop(int signal)
{
    g_stopSignal = signal;
    const pid_t child = g_child.load();
    if (child > 0)
        ::kill(child, signal);
}

void installStopHandlers()
{
    struct sigaction action = {};
    action.sa_handler = &onStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the one-second pause ends at once.
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

std::string currentDirectory()
{
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr)
        return std::string();
    std::string dir(cwd);
    std::free(cwd);
    return dir;
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void pauseOneSecond()
{
    struct timespec pause = {1, 0};
    ::nanosleep(&pause, nullptr);
}

} // namespace

bool refreshTrayArea()
{
    return false;
}

CLauncher::CLauncher(const std::string& program) : m_program(program)
{
    if (m_program.empty()) {
        const std::string dir = currentDirectory();
        if (!dir.empty())
            m_program = (dir == "/" ? std::string() : dir) + "/" + programName;
    }
}

int CLauncher::run()
{
    // Held for the launcher's whole life.
    static Platform::CInstanceMarker marker(markerKey);
    if (!marker.acquire())
        return exitFailed;
    if (m_program.empty() || m_program[0] != '/')
        return exitFailed;
    installStopHandlers();

    while (g_stopSignal.load() == 0) {
        if (exists(m_program)) {
            const pid_t pid = Platform::spawnProgram(m_program, programName);
            if (pid < 0)
                return exitFailed;
            g_child = pid;
            // A stop request that came in while the program was starting.
            if (g_stopSignal.load() != 0)
                ::kill(pid, g_stopSignal.load());
            Platform::ChildEnd end;
            Platform::waitProgram(pid, end);
            g_child = 0;
            refreshTrayArea();
            if (end.normal())
                return exitProgramEnded;
        }
        if (g_stopSignal.load() != 0)
            break;
        pauseOneSecond();
    }
    return exitProgramEnded;
}

} // namespace Launcher
} // namespace Zolva
