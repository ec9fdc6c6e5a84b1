#include "tests/main/HangWatchdog.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace VlTest {

namespace {

using Clock = std::chrono::steady_clock;

// Never freed: the watch thread reads it while exit handlers run.
struct State {
    std::mutex lock;
    std::condition_variable changed;
    int seconds = 0; // the limit given to start
    int limit = 0;   // the limit of the current phase
    bool armed = false;
    bool running = false; // the watch thread has started
    std::string phase;
    Clock::time_point deadline;
};

State& state()
{
    static State* s = new State;
    return *s;
}

void say(const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(2, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string commandLine(pid_t pid)
{
    std::string text = readText("/proc/" + std::to_string(pid) + "/cmdline");
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

pid_t parentOf(pid_t pid)
{
    const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

// Every process below `root`, parents before their children.
std::vector<pid_t> descendants(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> all;
    if (DIR* dir = ::opendir("/proc")) {
        while (dirent* e = ::readdir(dir)) {
            const pid_t pid = pid_t(std::atoi(e->d_name));
            if (pid > 0)
                all.emplace_back(pid, parentOf(pid));
        }
        ::closedir(dir);
    }
    std::vector<pid_t> out{root};
    for (size_t i = 0; i < out.size(); ++i)
        for (const auto& [pid, ppid] : all)
            if (ppid == out[i])
                out.push_back(pid);
    out.erase(out.begin());
    return out;
}

// gdb's thread stacks of a process, written to standard error; gdb gets
// half a minute of its own.
void printStacks(pid_t pid)
{
    const std::string target = std::to_string(pid);
    const char* argv[] = {"gdb", "-nx", "-batch", "-p", target.c_str(), "-ex", "set pagination off",
                          "-ex", "thread apply all bt", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Not the test's folder, which may be gone already (gdb falls over).
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    pid_t gdb = -1;
    const int rc = posix_spawnp(&gdb, "gdb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        say("(gdb is not installed: no stacks)\n");
        return;
    }
    const auto until = Clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (::waitpid(gdb, &status, WNOHANG) == 0) {
        if (Clock::now() > until) {
            ::kill(gdb, SIGKILL);
            ::waitpid(gdb, &status, 0);
            say("(gdb did not finish within half a minute)\n");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool isBuildProgram(pid_t pid)
{
    char exe[4096] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    if (::readlink(link.c_str(), exe, sizeof exe - 1) <= 0)
        return false;
    return std::strncmp(exe, VL_BINARY_DIR "/", std::strlen(VL_BINARY_DIR) + 1) == 0 ||
           std::strstr(exe, "/e2e-run/") != nullptr;
}

std::string firstLine(const std::string& path)
{
    std::string text = readText(path);
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

// The threads of a process by name with the kernel function each one waits
// in: known even where gdb is not.
void printThreads(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* dir = ::opendir(tasks.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string task = tasks + "/" + e->d_name;
            say("  thread " + std::string(e->d_name) + " \"" + firstLine(task + "/comm") + "\" waits in " +
                firstLine(task + "/wchan") + "\n");
        }
        ::closedir(dir);
    }
}

[[noreturn]] void reportHang(const std::string& phase, int seconds)
{
    const pid_t self = ::getpid();
    say("\n[  HANG    ] " + phase + " is still running after " + std::to_string(seconds) +
        " s: it waits for something that does not come. Stacks of every thread follow.\n");
    // Lets gdb attach where ptrace is restricted to ancestors.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    say("---- process " + std::to_string(self) + ": " + commandLine(self) + "\n");
    printThreads(self);
    printStacks(self);
    for (pid_t child : descendants(self)) {
        say("---- child process " + std::to_string(child) + " of " + std::to_string(parentOf(child)) + ": " +
            commandLine(child) + "\n");
        printThreads(child);
        if (isBuildProgram(child))
            printStacks(child);
    }
    // The children (private X servers, the programs an end-to-end test
    // started) would outlive the abort and keep their displays and fixed
    // ports from the tests that follow.
    for (pid_t child : descendants(self))
        ::kill(child, SIGKILL);
    say("[  HANG    ] " + phase + ": aborting\n");
    std::abort();
}

void watch()
{
    State& s = state();
    std::unique_lock<std::mutex> guard(s.lock);
    s.running = true;
    s.changed.notify_all();
    for (;;) {
        if (!s.armed) {
            s.changed.wait(guard);
            continue;
        }
        const Clock::time_point deadline = s.deadline;
        if (s.changed.wait_until(guard, deadline) == std::cv_status::timeout && s.armed &&
            s.deadline == deadline && Clock::now() >= deadline) {
            const std::string phase = s.phase;
            const int seconds = s.limit;
            guard.unlock();
            reportHang(phase, seconds);
        }
    }
}

} // namespace

void CHangWatchdog::start(int seconds)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.seconds > 0)
            return;
        s.seconds = seconds;
    }
    std::thread(&watch).detach();
    // Up and idle before any test runs: a test that forks must not copy
    // the watch thread's start-up half done (with the allocator's lock
    // taken, the child's first allocation would wait for ever).
    std::unique_lock<std::mutex> guard(s.lock);
    s.changed.wait(guard, [&] { return s.running; });
}

void CHangWatchdog::arm(const std::string& phase, int seconds)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (seconds <= 0 || seconds > s.seconds)
        seconds = s.seconds;
    s.phase = phase;
    s.armed = seconds > 0;
    s.limit = seconds;
    s.deadline = Clock::now() + std::chrono::seconds(seconds);
    s.changed.notify_all();
}

void CHangWatchdog::endProcessTree(pid_t root)
{
    // Stopped first, so that it starts nothing new while its tree is read.
    ::kill(root, SIGSTOP);
    for (pid_t child : descendants(root))
        ::kill(child, SIGKILL);
    ::kill(root, SIGKILL);
}

} // namespace VlTest
