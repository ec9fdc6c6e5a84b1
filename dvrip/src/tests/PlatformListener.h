// A platform server for the auto-registration tests: a plain listening
// socket on loopback (an ephemeral port) that accepts the device's links
// and reads or writes their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Zolva {
namespace DVRIPTest {

class PlatformListener {
public:
    explicit PlatformListener(int backlog = 64)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(m_fd, backlog) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size) == 0) {
            m_port = ntohs(a.sin_port);
        }
    }
    ~PlatformListener()
    {
        for (int fd : m_accepted) {
            ::close(fd);
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    PlatformListener(const PlatformListener&) = delete;
    PlatformListener& operator=(const PlatformListener&) = delete;

    int port() const { return m_port; }

    // The next link, or -1 when none came within the wait.
    int accept(int waitMs = 30000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) {
            return -1;
        }
        const int fd = ::accept(m_fd, nullptr, nullptr);
        if (fd >= 0) {
            m_accepted.push_back(fd);
        }
        return fd;
    }

    // Exactly `count` bytes from a link, or fewer when it ended or the wait
    // passed.
    static std::string read(int fd, size_t count, int waitMs = 30000)
    {
        std::string out;
        char buf[4096];
        while (out.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0) {
                break;
            }
            const size_t want = count - out.size() < sizeof buf ? count - out.size() : sizeof buf;
            const ssize_t n = ::recv(fd, buf, want, 0);
            if (n <= 0) {
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

    static bool write(int fd, const std::string& bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // True when the peer closed the link within the wait.
    static bool closedByPeer(int fd, int waitMs = 30000)
    {
        char c;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, waitMs) <= 0) {
                return false;
            }
            const ssize_t n = ::recv(fd, &c, 1, 0);
            if (n <= 0) {
                return true;
            }
        }
    }

private:
    int m_fd = -1;
    int m_port = 0;
    std::vector<int> m_accepted;
};

} // namespace DVRIPTest
} // namespace Zolva
