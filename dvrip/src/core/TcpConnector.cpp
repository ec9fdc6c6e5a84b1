#include "dvrip/src/core/TcpConnector.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {

bool isIPv4Literal(const char* text)
{
    in_addr a;
    return text != nullptr && ::inet_pton(AF_INET, text, &a) == 1;
}

bool isIPv6Literal(const char* text)
{
    in6_addr a;
    return text != nullptr && ::inet_pton(AF_INET6, text, &a) == 1;
}

bool TcpAddress::set(const char* ip, uint16_t port)
{
    storage = sockaddr_storage{};
    length = 0;
    if (isIPv4Literal(ip)) {
        sockaddr_in* a = reinterpret_cast<sockaddr_in*>(&storage);
        a->sin_family = AF_INET;
        a->sin_port = htons(port);
        ::inet_pton(AF_INET, ip, &a->sin_addr);
        length = sizeof(sockaddr_in);
        family = 0;
        return true;
    }
    if (isIPv6Literal(ip)) {
        sockaddr_in6* a = reinterpret_cast<sockaddr_in6*>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(port);
        ::inet_pton(AF_INET6, ip, &a->sin6_addr);
        length = sizeof(sockaddr_in6);
        family = 1;
        return true;
    }
    return false;
}

CTcpConnector::CTcpConnector() : m_fd(-1) {}

CTcpConnector::~CTcpConnector()
{
    close();
}

void CTcpConnector::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

int CTcpConnector::detach()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

bool CTcpConnector::start(const TcpAddress& address)
{
    close();
    if (!address.valid()) {
        return false;
    }
    const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

CTcpConnector::Status CTcpConnector::status(int waitMs)
{
    if (m_fd < 0) {
        return failed;
    }
    pollfd p{m_fd, POLLOUT, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, waitMs);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        return pending;
    }
    int error = 0;
    socklen_t size = sizeof(error);
    if (rc < 0 || ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        close();
        return failed;
    }
    return connected;
}

int CTcpConnector::connect(const TcpAddress& address, int timeoutMs)
{
    CTcpConnector connector;
    if (!connector.start(address) || connector.status(timeoutMs) != connected) {
        return -1;
    }
    return connector.detach();
}

bool CTcpConnector::sendAll(int fd, const void* data, size_t length, int timeoutMs)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint64_t deadline = Infra::CTime::getCurrentMilliSecond() + static_cast<uint64_t>(timeoutMs);
    while (length > 0) {
        const ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        const uint64_t now = Infra::CTime::getCurrentMilliSecond();
        if (now >= deadline) {
            return false;
        }
        pollfd w{fd, POLLOUT, 0};
        if (::poll(&w, 1, static_cast<int>(deadline - now)) < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace DVRIP
} // namespace Zolva
