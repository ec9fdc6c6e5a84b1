// CHangWatchdog: ends a test program that hangs, saying where. A thread of
// its own watches a deadline that the test listener sets per test (and once
// more for the exit after the last test); when it passes, the watchdog
// prints the test's name, the stacks of every thread of this process and of
// its child processes of the build (through gdb, where installed) and the
// other descendants, ends those descendants, then aborts, well before
// CTest's own time-out would end the process without a word.
#pragma once

#include <sys/types.h>

#include <string>

namespace VlTest {

class CHangWatchdog {
public:
    // Starts the watch thread once; `seconds` is the time one test (or the
    // exit) may take. Never stopped: it lives until the process ends.
    static void start(int seconds);
    // The current phase (a test's name, or the exit) and its deadline from
    // now: `seconds`, or the limit given to start when 0 or more than that.
    static void arm(const std::string& phase, int seconds = 0);
    // Kills `root` and every process below it (a hung child and what it
    // started, which would otherwise keep ports and displays busy).
    static void endProcessTree(pid_t root);
};

} // namespace VlTest
