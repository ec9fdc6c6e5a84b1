#include "fuzz/support/FuzzSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace VlFuzz {

namespace {

std::string* g_dir = nullptr;

void removeScratch()
{
    if (g_dir != nullptr) {
        std::error_code ignored;
        std::filesystem::remove_all(*g_dir, ignored);
    }
}

// Reads until the peer closes, an error, or waitMs without a byte.
long drain(int fd, int waitMs)
{
    long total = 0;
    char buffer[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready <= 0)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        total += n;
    }
    return total;
}

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int connectLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A server that stops reading must not hold the fuzzer for ever.
    timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    return fd;
}

} // namespace

const std::string& scratchDir()
{
    if (g_dir == nullptr) {
        char pattern[] = "/tmp/vl-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        g_dir = new std::string(made != nullptr ? made : "/tmp");
        std::atexit(&removeScratch);
        ::signal(SIGPIPE, SIG_IGN);
    }
    return *g_dir;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    while (size > 0 && ok) {
        const ssize_t n = ::write(fd, data, size);
        ok = n > 0;
        if (ok) {
            data += n;
            size -= static_cast<size_t>(n);
        }
    }
    return ::close(fd) == 0 && ok;
}

long playOverLoopback(uint16_t port, const uint8_t* data, size_t size, int waitMs)
{
    const int fd = connectLoopback(port);
    if (fd < 0)
        return -1;
    // The first byte chooses the chunk size, so that the fuzzer reaches
    // messages that arrive split at any point as well as whole.
    size_t chunk = size;
    if (size > 0) {
        chunk = data[0] == 0 ? size : data[0];
        ++data;
        --size;
    }
    bool ok = true;
    for (size_t at = 0; at < size && ok; at += chunk) {
        const size_t n = std::min(chunk, size - at);
        ok = writeAll(fd, data + at, n);
        if (chunk < size)
            ::usleep(0);
    }
    long answered = writeAndDrain(fd, nullptr, 0, waitMs);
    ::close(fd);
    return answered;
}

bool loopbackPair(int& client, int& server)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    bool ok = ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener, 1) == 0 &&
              ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) == 0;
    client = ok ? connectLoopback(ntohs(a.sin_port)) : -1;
    server = client >= 0 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    ::close(listener);
    if (server < 0 && client >= 0) {
        ::close(client);
        client = -1;
    }
    return server >= 0;
}

long writeAndDrain(int fd, const uint8_t* data, size_t size, int waitMs)
{
    if (size > 0 && !writeAll(fd, data, size))
        return drain(fd, waitMs);
    ::shutdown(fd, SHUT_WR);
    return drain(fd, waitMs);
}

} // namespace VlFuzz
