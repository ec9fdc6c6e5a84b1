// CTcpConnector: outbound TCP connections of the DVRIP side (alarm upload,
// auto-registration). Non-blocking connects whose completion is read from
// the socket (writable and no pending error), waits bounded by poll, and
// sends that go on until the whole message is out or a time-out passes.
// Owns the descriptor until it is detached. Not locked: one user at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/socket.h>

namespace Zolva {
namespace DVRIP {

// A socket address of an IPv4 or IPv6 literal and a port.
struct TcpAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = 0; // 0 IPv4, 1 IPv6

    // False when `ip` is no IPv4 or IPv6 literal.
    bool set(const char* ip, uint16_t port);
    bool valid() const { return length != 0; }
};

bool isIPv4Literal(const char* text);
bool isIPv6Literal(const char* text);

class CTcpConnector {
public:
    enum Status { connected = 0, pending = 1, failed = -1 };

    CTcpConnector();
    ~CTcpConnector();
    CTcpConnector(const CTcpConnector&) = delete;
    CTcpConnector& operator=(const CTcpConnector&) = delete;

    // Starts a non-blocking connect (closing an earlier socket); false when
    // it failed at once.
    bool start(const TcpAddress& address);
    // Waits at most `waitMs` (0: a look) for the connect to end: connected
    // once the socket is writable without a pending error; failed (socket
    // closed) on an error. Without a started connect: failed.
    Status status(int waitMs);
    bool isStarted() const { return m_fd >= 0; }
    // Hands the descriptor over (non-blocking) without closing it; -1 when none.
    int detach();
    void close();

    // Connects and waits at most `timeoutMs`; the descriptor or -1.
    static int connect(const TcpAddress& address, int timeoutMs);
    // Sends every byte, waiting for room at most `timeoutMs` in all; false
    // on an error or time-out.
    static bool sendAll(int fd, const void* data, size_t length, int timeoutMs);

private:
    int m_fd;
};

} // namespace DVRIP
} // namespace Zolva
