// Starting a program by its absolute path and waiting for its end: the
// launcher's view of the device program. No search along PATH, no shell.
#pragma once

#include <sys/types.h>

#include <string>

namespace Zolva {
namespace Platform {

struct ChildEnd {
    bool exited = false; // ended through exit (code is valid)
    int code = 0;        // exit status, 0..255
    int signal = 0;      // the ending signal when !exited
    // Ended with exit status 0: the only end that is not restarted.
    bool normal() const { return exited && code == 0; }
};

// Starts `path` (absolute) with argv {argv0} in the caller's environment
// and current directory. The child's pid, or -1 with errno set.
pid_t spawnProgram(const std::string& path, const std::string& argv0);

// Waits for the child without a time limit; false only when pid is not a
// child of this process.
bool waitProgram(pid_t pid, ChildEnd& end);

// True when `path` names an existing regular file that may be executed.
bool isExecutableFile(const std::string& path);

} // namespace Platform
} // namespace Zolva
