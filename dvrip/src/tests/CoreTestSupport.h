// Helpers of the DVRIP core tests: a connection record over one end of a
// socket pair, a filter that keeps what it sees, a temporary program
// directory with the local device components.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/local/LocalFactories.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/Filter.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/SendQueue.h"
#include "infra/component/ComponentModule.h"
#include "netframework/SockStream.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace CoreTest {

// A DVRIP message: header with command and extension length, then the
// extension bytes.
inline std::vector<uint8_t> message(uint8_t cmd, const std::string& extension = std::string(),
                                    std::initializer_list<std::pair<int, uint8_t>> bytes = {})
{
    std::vector<uint8_t> m(kDvripHeaderSize + extension.size(), 0);
    m[0] = cmd;
    for (auto& b : bytes)
        m[static_cast<size_t>(b.first)] = b.second;
    writeLE32(m.data() + kHdrExtLen, static_cast<uint32_t>(extension.size()));
    std::copy(extension.begin(), extension.end(), m.begin() + kDvripHeaderSize);
    return m;
}

inline void writeAll(int fd, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length > 0) {
        pollfd w{fd, POLLOUT, 0};
        ::poll(&w, 1, 10000);
        ssize_t n = ::send(fd, p, length, MSG_NOSIGNAL);
        ASSERT_GT(n, 0) << std::strerror(errno);
        p += n;
        length -= static_cast<size_t>(n);
    }
}

inline void writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    writeAll(fd, bytes.data(), bytes.size());
}

// Reads what is there within the wait (ms) after the first byte.
inline std::vector<uint8_t> readSome(int fd, int waitMs = 200)
{
    std::vector<uint8_t> out;
    uint8_t buf[65536];
    for (;;) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, waitMs) <= 0)
            break;
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

// Waits (up to 10 s) until at least n bytes wait unread on the descriptor.
inline void waitBytes(int fd, int n)
{
    for (int i = 0; i < 1000; ++i) {
        int avail = 0;
        if (::ioctl(fd, FIONREAD, &avail) == 0 && avail >= n)
            return;
        ::usleep(10000);
    }
}

// n bytes of a pattern that differs with the seed.
inline std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

// Sends the bytes as one message record of command cmd.
inline int sendBytes(conn* c, const std::vector<uint8_t>& bytes, uint32_t cmd = 0)
{
    tagMsgHdr rec;
    rec.data = const_cast<uint8_t*>(bytes.data());
    rec.len = static_cast<uint32_t>(bytes.size());
    rec.cmd = cmd;
    return DvrNetSendChain(c, &rec);
}

// True when the peer closed the connection within the wait (bytes still
// to read count as open).
inline bool closedWithin(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1)
        return false;
    char b;
    return ::recv(fd, &b, 1, MSG_DONTWAIT) == 0;
}

// True when the peer closes the connection, after whatever answers it still
// sends (read and dropped), within a minute: only a hang takes that long,
// however loaded the machine.
inline bool closedAfterAnswers(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        char b[256];
        if (::poll(&p, 1, 100) == 1 && ::recv(fd, b, sizeof b, MSG_DONTWAIT) == 0)
            return true;
    }
    return false;
}

// Reads exactly n bytes (fewer when the wait of ms passes or the peer
// closes).
inline std::vector<uint8_t> readExactly(int fd, size_t n, int ms = 10000)
{
    std::vector<uint8_t> out;
    uint8_t buf[4096];
    while (out.size() < n) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, ms) <= 0)
            break;
        size_t want = std::min(sizeof buf, n - out.size());
        ssize_t got = ::recv(fd, buf, want, MSG_DONTWAIT);
        if (got <= 0)
            break;
        out.insert(out.end(), buf, buf + got);
    }
    return out;
}

// A listener of the test's own on the loopback address: connections to it
// give connected descriptors whose peer is 127.0.0.1.
class Loopback {
public:
    Loopback()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(m_fd, 512), 0);
        socklen_t len = sizeof a;
        EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
        m_port = ntohs(a.sin_port);
    }
    ~Loopback() { ::close(m_fd); }

    // A connected pair: the client's end and the accepted one.
    std::pair<int, int> pair() const
    {
        const int client = connectTo(m_port);
        return {client, ::accept(m_fd, nullptr, nullptr)};
    }

    static int connectTo(uint16_t port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A connection whose main socket is one end of a stream socket pair; the
// test holds the other end as `peer`.
class PairConn {
public:
    // A loopback TCP connection; a buffer size limits both the connection's
    // send buffer and the peer's receive buffer.
    explicit PairConn(int bufferBytes = 0)
    {
        int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        peer = ::socket(AF_INET, SOCK_STREAM, 0);
        if (bufferBytes > 0)
            ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
        EXPECT_EQ(::connect(peer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        int fd = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        if (bufferBytes > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
        c = NetCoreNewConn();
        auto* stream = new NetFramework::CSockStream;
        stream->Attach(fd);
        c->sock = stream;
        c->activity.store(1);
        c->onRead = &NetCoreIoProcess;
        std::snprintf(c->peerIp, sizeof c->peerIp, "127.0.0.1");
    }
    ~PairConn()
    {
        if (c != nullptr) {
            DvrNetUnRegisterAllFilters(c);
            c->onFini = nullptr;
            c->ctx = nullptr;
            DestroyConn(c);
        }
        if (peer >= 0)
            ::close(peer);
    }
    PairConn(const PairConn&) = delete;
    PairConn& operator=(const PairConn&) = delete;

    conn* c = nullptr;
    int peer = -1;
};

// Keeps a copy of every message it sees (its own extent) and answers `result`.
struct Capture {
    std::vector<std::vector<uint8_t>> messages;
    std::vector<uint32_t> lengths;  // the record's len
    int32_t result = filterConsumed;

    static int32_t callback(tagFilterObject* f, tagMsgHdr* m)
    {
        Capture* self = static_cast<Capture*>(f->data);
        uint32_t extent = static_cast<uint32_t>(kDvripHeaderSize + hdrExtLen(m->data));
        self->messages.emplace_back(m->data, m->data + extent);
        self->lengths.push_back(m->len);
        return self->result;
    }

    // Installs this capture on a connection (the filter record is owned by
    // the connection from then on).
    void install(conn* c, int32_t priority = 50, const char* name = "Capture")
    {
        auto* f = new tagFilterObject;
        f->name = name;
        f->priority = priority;
        f->callback = &Capture::callback;
        f->cleanup = [](tagFilterObject* x) { delete x; };
        f->data = this;
        DvrNetRegisterFilter(c, f);
    }
};

// A fresh directory below TMPDIR, removed with its contents; the process
// works in it while it lives.
class TempWorkDir {
public:
    TempWorkDir()
    {
        EXPECT_FALSE(path.empty());
        EXPECT_EQ(::chdir(path.c_str()), 0);
    }
    void write(const std::string& name, const std::string& text) const
    {
        FILE* f = std::fopen((path + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }

private:
    TestSupport::CTempDir m_tmp{"vl_dvrip_"};

public:
    const std::string path = m_tmp.path();
};

// The DVRIP channel count N for one test case, the previous one again at
// its end. The box reads N once per process, so without this a case would
// see the N of whichever case of its process asked first.
class ChannelCount {
public:
    explicit ChannelCount(int n)
        : m_remote(CDVRIPMagicBox::instance()->getChannelCount() - CDVRIPMagicBox::instance()->getLocalChannelCount()),
          m_local(CDVRIPMagicBox::instance()->getLocalChannelCount())
    {
        CDVRIPMagicBox::instance()->setCountsForTest(n, 0);
    }
    ~ChannelCount() { CDVRIPMagicBox::instance()->setCountsForTest(m_remote, m_local); }
    ChannelCount(const ChannelCount&) = delete;
    ChannelCount& operator=(const ChannelCount&) = delete;

private:
    int m_remote;
    int m_local;
};

// The local device components, with a product definition of `channels`
// local inputs (none: no definition file).
inline void initLocalDevice(const TempWorkDir& dir, int channels)
{
    if (channels > 0)
        dir.write("ProductDefinition.ini",
                  "[InputChannel]\r\nMaxLocalChannel=" + std::to_string(channels) + "\r\nMaxNetChannel=0\r\n");
    Component::initComponentFramework();
    Local::initLocalManagerFactories();
    Local::initStorageFactories();
    Local::initLocalClientFactory();
    Local::initLocalMediaFactories();
}

}  // namespace CoreTest
}  // namespace DVRIP
}  // namespace Zolva
