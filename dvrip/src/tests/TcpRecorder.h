// A loopback TCP recorder for the upload tests: an independent Python
// listener (tcp_recorder.py) that stores every byte of each connection it
// accepts. The test reads the connections back in the order they came.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Zolva {
namespace DVRIPTest {

class TcpRecorder {
public:
    explicit TcpRecorder(const std::string& outFile) : m_out(outFile)
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string script = std::string(VL_SOURCE_DIR) + "/dvrip/src/tests/tcp_recorder.py";
        const char* argv[] = {"python3", script.c_str(), m_out.c_str(), nullptr};
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string text;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') {
            text += c;
        }
        ::close(fds[0]);
        m_port = text.empty() ? 0 : std::stoi(text);
    }
    ~TcpRecorder()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status;
            ::waitpid(m_pid, &status, 0);
        }
    }
    TcpRecorder(const TcpRecorder&) = delete;
    TcpRecorder& operator=(const TcpRecorder&) = delete;

    int port() const { return m_port; }

    // The connections recorded so far, as their bytes. The recorder appends
    // one line per connection while this may read the file: a line without
    // its newline is still being written and is not counted yet.
    std::vector<std::string> connections() const
    {
        std::vector<std::string> out;
        std::string text;
        if (FILE* f = std::fopen(m_out.c_str(), "rb")) {
            char buf[1 << 16];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
                text.append(buf, n);
            }
            std::fclose(f);
        }
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            std::string bytes((end - start) / 2, '\0');
            const char* hex = text.data() + start;
            for (size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<char>(hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]));
            }
            out.push_back(std::move(bytes));
            start = end + 1;
        }
        return out;
    }

    // Sends a marker connection of its own and waits until the recorder has
    // stored it: every connection made before it is then recorded too. The
    // connections before the marker.
    std::vector<std::string> settle()
    {
        const size_t markers = countMarkers(connections()) + 1;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(m_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            ssize_t n = ::send(fd, kMarker, sizeof kMarker - 1, MSG_NOSIGNAL);
            (void)n;
        }
        ::close(fd);
        std::vector<std::string> got;
        for (int i = 0; i < 6000; ++i) {
            got = connections();
            if (countMarkers(got) >= markers) {
                break;
            }
            ::usleep(10000);
        }
        return withoutMarkers(got);
    }

    // Waits until at least `count` connections are recorded; the connections
    // so far, without the markers of earlier settles.
    std::vector<std::string> waitFor(size_t count, int seconds = 60) const
    {
        std::vector<std::string> got;
        for (int i = 0; i < seconds * 100; ++i) {
            got = withoutMarkers(connections());
            if (got.size() >= count) {
                break;
            }
            ::usleep(10000);
        }
        return got;
    }

private:
    static constexpr char kMarker[] = "--marker--";

    static std::vector<std::string> withoutMarkers(const std::vector<std::string>& list)
    {
        std::vector<std::string> out;
        for (const std::string& c : list) {
            if (c != kMarker) {
                out.push_back(c);
            }
        }
        return out;
    }

    static int hexDigit(char c)
    {
        return c >= 'a' ? c - 'a' + 10 : c >= 'A' ? c - 'A' + 10 : c - '0';
    }

    static size_t countMarkers(const std::vector<std::string>& list)
    {
        size_t n = 0;
        for (const std::string& c : list) {
            n += c == kMarker ? 1 : 0;
        }
        return n;
    }

    std::string m_out;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace DVRIPTest
} // namespace Zolva
