// The end-to-end test bench: a private Xvfb, a fresh program folder with
// the real program linked into it (its crash report lands beside it) and
// a "ProductDefinition.ini", processes started there and judged from
// outside: exit statuses, files, listening ports, the X windows they show.
#pragma once

// Before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/tests/TestDisplay.h"
#include "tests/e2e/PrivateNetwork.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace E2e {

inline const std::string kProgram = std::string(VL_BINARY_DIR) + "/app/Vellicor";
inline const std::string kGuard = std::string(VL_BINARY_DIR) + "/launcher/VellicorGuard";
// The title of the program's main window.
constexpr const char* kProgramWindow = "Quorvane";
constexpr int kRpcPort = 5000;
constexpr int kDvripTcpPort = 37777;
constexpr int kDvripUdpPort = 37778;

// The program starts and stops on its own schedule: two minutes unless
// said otherwise.
inline bool waitUntil(const std::function<bool()>& condition, int seconds = 120)
{
    return Zolva::TestSupport::waitFor(condition, std::chrono::seconds(seconds), std::chrono::milliseconds(50));
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Something accepts TCP connections on the loopback port.
inline bool tcpListening(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// A UDP socket of the process is bound to the port (the kernel's table).
inline bool udpBound(int port)
{
    char hex[8];
    snprintf(hex, sizeof hex, ":%04X ", port);
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::istringstream lines(readFile(table));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local;
            fields >> slot >> local;
            if (local.size() > 5 && local.substr(local.size() - 5) + " " == hex)
                return true;
        }
    }
    return false;
}

// The port can be bound for listening: nobody else holds it.
inline bool tcpPortFree(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

inline bool parseJson(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(text);
    return Json::parseFromStream(builder, in, &out, &errors);
}

// Children of a process, from the kernel's process table.
inline std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    DIR* dir = opendir("/proc");
    if (dir == nullptr)
        return out;
    while (dirent* e = readdir(dir)) {
        const pid_t pid = pid_t(atoi(e->d_name));
        if (pid <= 0)
            continue;
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && state != "Z")
            out.push_back(pid);
    }
    closedir(dir);
    return out;
}

// TCP ports a process listens on: its socket inodes matched against the
// kernel's listening sockets.
inline std::vector<int> listeningPorts(pid_t pid)
{
    std::vector<std::string> inodes;
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* dir = opendir(fdDir.c_str())) {
        while (dirent* e = readdir(dir)) {
            char target[128] = {};
            const std::string link = fdDir + "/" + e->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("socket:[", 0) == 0)
                inodes.push_back(std::string(target + 8, std::strlen(target) - 9));
        }
        closedir(dir);
    }
    std::vector<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream lines(readFile(table));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream f(line);
            std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
            f >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
            if (state == "0A" && std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
                ports.push_back(int(std::stoul(local.substr(local.rfind(':') + 1), nullptr, 16)));
        }
    }
    return ports;
}

class E2eTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ports are fixed: in a network of its own the test meets no
        // other; on the machine's network, one end-to-end test at a time,
        // whichever checkout runs it.
        if (!enterPrivateNetwork()) {
            m_lock = open("/tmp/vellicor-e2e.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
            ASSERT_GE(m_lock, 0);
            ASSERT_TRUE(waitUntil([this] { return flock(m_lock, LOCK_EX | LOCK_NB) == 0; }, 600))
                << "another end-to-end run keeps the machine";
        }
        // The fixed ports may still be held by another program.
        ASSERT_TRUE(waitUntil([] { return tcpPortFree(kRpcPort) && tcpPortFree(kDvripTcpPort); }, 600))
            << "ports " << kRpcPort << " and " << kDvripTcpPort << " stay in use by another program";
        // The X server on the machine's network, where display numbers are
        // told apart; the test's clients reach it through its socket file.
        ASSERT_TRUE(onMachineNetwork([this] { m_x = std::make_unique<VlTest::CTestXServer>(screenGeometry()); }))
            << "the test thread did not come back to its own network";
        ASSERT_TRUE(m_x->ok()) << "Xvfb did not start";
        m_xlib = XOpenDisplay(m_x->display().c_str());
        ASSERT_NE(m_xlib, nullptr);

        // Beside the build, so that the program can be hard-linked in.
        const std::string base = std::string(VL_BINARY_DIR) + "/e2e-run";
        mkdir(base.c_str(), 0700);
        std::string tmpl = base + "/XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        std::error_code ec;
        std::filesystem::create_hard_link(kProgram, file("Vellicor"), ec);
        if (ec)
            std::filesystem::copy_file(kProgram, file("Vellicor"), ec);
        ASSERT_FALSE(ec) << ec.message();
        std::ofstream(file("ProductDefinition.ini")) << "[InputChannel]\r\nMaxLocalChannel=2\r\nMaxNetChannel=0\r\n";
    }

    void TearDown() override
    {
        for (pid_t pid : m_started) {
            const std::vector<pid_t> children = childrenOf(pid);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            for (pid_t child : children)
                kill(child, SIGKILL);
        }
        if (m_xlib != nullptr)
            XCloseDisplay(m_xlib);
        m_x.reset();
        if (!HasFailure() && !m_dir.empty())
            std::filesystem::remove_all(m_dir);
        if (m_lock >= 0)
            close(m_lock);
    }

    std::string file(const std::string& name) const { return m_dir + "/" + name; }

    // The Xvfb screen: width x height x depth.
    virtual std::string screenGeometry() const { return "1280x720x24"; }

    // Starts a program in the folder with the bench's display and marker
    // folder, plus `extra` environment entries; its standard error goes to
    // the file `errors` when one is named.
    pid_t start(const std::string& exe, const std::vector<std::string>& extra = {}, const char* argv0 = "Vellicor",
                const std::string& errors = std::string())
    {
        std::vector<std::string> envText;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
                envText.push_back(entry);
        }
        envText.push_back("DISPLAY=" + m_x->display());
        envText.push_back("XDG_RUNTIME_DIR=" + m_dir);
        envText.insert(envText.end(), extra.begin(), extra.end());
        std::vector<char*> env;
        for (std::string& e : envText)
            env.push_back(e.data());
        env.push_back(nullptr);
        char* args[] = {const_cast<char*>(argv0), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, args, env.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << exe;
        if (rc == 0)
            m_started.push_back(pid);
        return pid;
    }

    // The exit status, 1000 + signal for a signal, -1 on time-out.
    int waitExit(pid_t pid, int seconds = 120)
    {
        int result = -1;
        waitUntil(
            [&] {
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) != pid)
                    return false;
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
                return true;
            },
            seconds);
        if (result != -1)
            m_started.erase(std::remove(m_started.begin(), m_started.end(), pid), m_started.end());
        return result;
    }

    bool running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

    std::string windowName(Window w)
    {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string name;
        if (XGetWindowProperty(m_xlib, w, XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            name.assign(reinterpret_cast<char*>(data), count);
            XFree(data);
        }
        return name;
    }

    // The process that made the window (_NET_WM_PID), 0 when unknown.
    pid_t windowPid(Window w)
    {
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(m_xlib, w, XInternAtom(m_xlib, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (count == 1 && format == 32)
                pid = pid_t(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return pid;
    }

    // Shown top-level windows of that title (and of that process).
    std::vector<Window> windows(const std::string& title, pid_t owner = 0)
    {
        std::vector<Window> out;
        XSync(m_xlib, False);
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(m_xlib, DefaultRootWindow(m_xlib), &root, &parent, &children, &n))
            return out;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes attr;
            if (XGetWindowAttributes(m_xlib, children[i], &attr) && attr.map_state == IsViewable &&
                windowName(children[i]) == title && (owner == 0 || windowPid(children[i]) == owner))
                out.push_back(children[i]);
        }
        if (children != nullptr)
            XFree(children);
        return out;
    }

    Window waitWindow(const std::string& title, int seconds = 120)
    {
        Window found = 0;
        waitUntil(
            [&] {
                const std::vector<Window> w = windows(title);
                found = w.empty() ? 0 : w.front();
                return found != 0;
            },
            seconds);
        return found;
    }

    // The window manager's close request (what the title bar's close does).
    void requestClose(Window w)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(m_xlib, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = long(XInternAtom(m_xlib, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_xlib, w, False, NoEventMask, &ev);
        XSync(m_xlib, False);
    }

    // A real pointer click at a point of the window, through xdotool.
    bool click(Window w, int x, int y)
    {
        Window child;
        int rx = 0, ry = 0;
        XTranslateCoordinates(m_xlib, w, DefaultRootWindow(m_xlib), x, y, &rx, &ry, &child);
        const std::string cmd = "DISPLAY=" + m_x->display() + " xdotool mousemove --sync " + std::to_string(rx) +
                                " " + std::to_string(ry) + " click 1";
        return system(cmd.c_str()) == 0;
    }

    // Starts the program (with these configuration tables, when given), runs
    // the Python client `script` of the source tree with `arguments` once
    // both its ports listen, and closes the program by its window. The
    // client judges the program, not how fast it starts or ends: the waits
    // for those are long enough that only a hang reaches them, however
    // loaded the machine (a sanitized build at a low priority beside busy
    // cores takes minutes).
    void runClientAgainstProgram(const std::string& script, const std::string& arguments,
                                 const Json::Value& tables = Json::Value())
    {
        constexpr int kStartStopSeconds = 300;
        if (!tables.isNull())
            std::ofstream(file("config1")) << tables.toStyledString();
        const pid_t pid = start(file("Vellicor"), {});
        ASSERT_NE(waitWindow(kProgramWindow, kStartStopSeconds), 0u) << "the main window did not show";
        ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort) && tcpListening(kRpcPort); }, kStartStopSeconds))
            << "DVRIP TCP " << tcpListening(kDvripTcpPort) << ", JSON-RPC TCP " << tcpListening(kRpcPort);
        const std::string client = std::string("python3 ") + VL_SOURCE_DIR + "/" + script + " " + arguments;
        EXPECT_EQ(system(client.c_str()), 0) << client;
        requestClose(waitWindow(kProgramWindow, kStartStopSeconds));
        EXPECT_EQ(waitExit(pid, kStartStopSeconds), 0);
    }

    // The tables of a device on the test ports that offers TLS with a test
    // certificate made in the test's folder and takes `maxConnections`
    // connections; null when the certificate could not be made.
    Json::Value tlsDeviceTables(int maxConnections)
    {
        if (!Zolva::TestSupport::makeTestCertificate(m_dir, "rsa:2048"))
            return Json::Value();
        Json::Value tables;
        tables["DVRIP"]["TCPPort"] = kDvripTcpPort;
        tables["DVRIP"]["UDPPort"] = kDvripUdpPort;
        tables["DVRIP"]["MaxConnections"] = maxConnections;
        tables["DVRIP"]["TLSCertPath"] = m_dir;
        return tables;
    }

    // The configuration tables the program wrote.
    Json::Value config()
    {
        Json::Value v;
        parseJson(readFile(file("config1")), v);
        return v;
    }

    int m_lock = -1;
    std::unique_ptr<VlTest::CTestXServer> m_x;
    Display* m_xlib = nullptr;
    std::string m_dir;
    std::vector<pid_t> m_started;
};

} // namespace E2e
