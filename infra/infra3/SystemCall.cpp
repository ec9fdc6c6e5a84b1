#include "infra/infra3/SystemCall.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "infra/infra3/PrintLog.h"

extern char** environ;

namespace Zolva {
namespace Infra {

namespace {

const size_t kMaxCommand = 260;

std::vector<std::string> splitArguments(const char* command)
{
    std::vector<std::string> args;
    const char* p = command;
    for (;;) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string arg;
        bool quoted = false;
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"') {
                quoted = !quoted;
            } else {
                arg += *p;
            }
        }
        args.push_back(arg);
    }
    return args;
}

} // namespace

int systemCall(const char* command)
{
    if (command == nullptr) return 1;
    ZOLVA_PRINT(printLevelDebug, "Unknown", "Unknown", "systemcall command:%s\n", command);

    if (std::strlen(command) >= kMaxCommand) {
        ZOLVA_PRINT(printLevelError, "Unknown", "Unknown",
                    "systemCall's input parameter is too long, command : %s, line: %d \n", command,
                    __LINE__);
        return -1;
    }

    std::vector<std::string> args = splitArguments(command);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int rc = ENOENT;
    pid_t pid = -1;
    if (!args.empty()) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child inherits nothing of ours but the standard streams.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    if (rc != 0) {
        ZOLVA_PRINT(printLevelWarn, "Unknown", "Unknown",
                    "systemCall CreateProcessA cmd : %s failed, line :  %d\n", command, __LINE__);
        return -1;
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

} // namespace Infra
} // namespace Zolva
