// Test support: a private Xvfb server per test (started with -displayfd, so
// parallel tests never collide), a small X client window with a title and
// an owning process id, RandR monitors for multi-screen layouts, and the
// tools nobody here wrote (xsetroot). Header-only; used by the platform and
// the app tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace VlTest {

// Runs a program with arguments and waits for it; answers its exit status
// (-1 when it could not be started).
inline int runProgram(const std::vector<std::string>& argv, const std::string& display = "")
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0)
            envText.emplace_back(*e);
    envText.push_back("DISPLAY=" + (display.empty() ? std::string(getenv("DISPLAY") ? getenv("DISPLAY") : "") : display));
    std::vector<char*> env;
    for (std::string& e : envText)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An Xvfb of its own. `screen` is "WxHxD".
class CTestXServer {
public:
    explicit CTestXServer(const std::string& screen = "640x480x24", const std::vector<std::string>& extra = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                         "-nolisten", "tcp", "-noreset"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            m_pid = -1;
            close(fds[0]);
            return;
        }
        // Xvfb writes the display number once it accepts connections. On a
        // loaded machine (a test at a low priority beside busy cores) that
        // takes more than a minute: only a hang reaches this limit.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 500) <= 0)
                continue;
            char c = 0;
            const ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }

    ~CTestXServer()
    {
        if (m_pid <= 0)
            return;
        // Xvfb notes SIGTERM in a flag and acts on it when its wait for
        // clients ends: a signal that lands just before it goes to sleep
        // waits for the next wake-up, minutes away on an idle server. A
        // connection wakes it; if it still lives after that, it is killed.
        kill(m_pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid)
                return;
            if (i % 10 == 9)
                wake();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
        if (!m_display.empty()) {
            unlink(("/tmp/.X11-unix/X" + m_display.substr(1)).c_str());
            unlink(("/tmp/.X" + m_display.substr(1) + "-lock").c_str());
        }
    }

    CTestXServer(const CTestXServer&) = delete;
    CTestXServer& operator=(const CTestXServer&) = delete;

    bool ok() const { return !m_display.empty(); }
    const std::string& display() const { return m_display; }

    // Sets the root window to one colour through xsetroot.
    bool solid(const std::string& colour) const
    {
        return runProgram({"xsetroot", "-solid", colour}, m_display) == 0;
    }

private:
    // Connects to the server's socket and leaves again.
    void wake() const
    {
        if (m_display.empty())
            return;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + m_display.substr(1);
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        (void)connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        close(fd);
    }

    pid_t m_pid = -1;
    std::string m_display;
};

// A client connection of the test: windows and monitors live as long as it.
class CTestClient {
public:
    explicit CTestClient(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
    ~CTestClient()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    CTestClient(const CTestClient&) = delete;
    CTestClient& operator=(const CTestClient&) = delete;

    Display* display() const { return m_display; }
    bool ok() const { return m_display != nullptr; }

    // A top-level window filled with `rgb`; `pid` 0 leaves _NET_WM_PID unset.
    Window createWindow(int x, int y, int w, int h, unsigned long rgb, const std::string& title, long pid)
    {
        XSetWindowAttributes attr{};
        attr.background_pixel = rgb;
        attr.override_redirect = False;
        const Window root = DefaultRootWindow(m_display);
        Window win = XCreateWindow(m_display, root, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attr);
        setTitle(win, title);
        if (pid != 0) {
            const long value = pid;
            XChangeProperty(m_display, win, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        }
        XMapWindow(m_display, win);
        XSync(m_display, False);
        return win;
    }

    void setTitle(Window win, const std::string& title)
    {
        XChangeProperty(m_display, win, XInternAtom(m_display, "_NET_WM_NAME", False),
                        XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
        XSync(m_display, False);
    }

    void map(Window win, bool mapped)
    {
        if (mapped)
            XMapRaised(m_display, win);
        else
            XUnmapWindow(m_display, win);
        XSync(m_display, False);
    }

    void destroy(Window win)
    {
        XDestroyWindow(m_display, win);
        XSync(m_display, False);
    }

    // A RandR 1.5 monitor; kept by the server while this connection lives.
    // The first one takes over the output, so the server lists only ours.
    bool addMonitor(const char* name, int x, int y, int w, int h)
    {
        const Window root = DefaultRootWindow(m_display);
        XRRScreenResources* res = XRRGetScreenResources(m_display, root);
        if (res == nullptr)
            return false;
        const int outputs = m_monitors == 0 && res->noutput > 0 ? 1 : 0;
        XRRMonitorInfo* m = XRRAllocateMonitor(m_display, outputs);
        m->name = XInternAtom(m_display, name, False);
        m->x = x;
        m->y = y;
        m->width = w;
        m->height = h;
        m->mwidth = w / 4;
        m->mheight = h / 4;
        if (outputs == 1)
            m->outputs[0] = res->outputs[0];
        XRRSetMonitor(m_display, root, m);
        XSync(m_display, False);
        XRRFreeMonitors(m);
        XRRFreeScreenResources(res);
        ++m_monitors;
        return true;
    }

private:
    Display* m_display;
    int m_monitors = 0;
};

using Zolva::TestSupport::waitFor;

} // namespace VlTest
