// Helpers of the live-view tests: a stream source stand-in under
// "Local.MediaRealStream" that delivers the frames a test hands it on a
// delivery thread of its own (and, like the capture chain, joins that
// thread when its last consumer leaves), a session user whose rights the
// test chooses, and a logged-in connection with media sub-connections over
// loopback TCP.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/capture/IStreamSource.h"
#include "app/local/IConfigManager.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "dvrip/src/live/CaptureHelper.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/Filter.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/component/Component.h"
#include "infra/infra3/Signal.h"
#include "infra/infra3/Version.h"
#include "infra/memory/MediaFrame.h"
#include "infra/utils/JsonRead.h"
#include "netframework/SockDgram.h"
#include "netframework/SockStream.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {
namespace LiveTest {

using CoreTest::readExactly;
using CoreTest::readSome;

// A frame with its frame information.
inline Stream::CMediaFrame makeFrame(const std::vector<uint8_t>& bytes, uint8_t kind = 'V', uint8_t subType = 0,
                                     uint8_t frameEnd = 1)
{
    Stream::CMediaFrame frame(bytes.size());
    frame.resize(0);
    frame.putBuffer(bytes.data(), bytes.size());
    uint8_t* info = frame.getExtBuffer();
    info[Stream::MediaFrameInfo::mediaKind] = kind;
    info[Stream::MediaFrameInfo::videoSubType] = subType;
    info[Stream::MediaFrameInfo::otherSubType] = subType;
    info[Stream::MediaFrameInfo::frameEndFlag] = frameEnd;
    return frame;
}

inline std::vector<uint8_t> pattern(size_t n, uint8_t seed = 1)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

class CFakeSource : public Stream::IStreamSource {
public:
    CFakeSource() : m_procs(8) {}
    ~CFakeSource() override { stopThread(); }

    void destroy() override {}
    Infra::CVersion getVersion() override { return Infra::CVersion("CFakeSource", 1, 0, 0, "", __DATE__); }

    bool start(Proc proc) override
    {
        std::lock_guard<std::mutex> run(m_runLock);
        ++starts;
        if (!startResult)
            return false;
        m_procs.attach(proc);
        if (!m_thread.joinable()) {
            m_quit = false;
            m_thread = std::thread([this] { deliver(); });
        }
        return true;
    }

    bool stop(Proc proc) override
    {
        std::lock_guard<std::mutex> run(m_runLock);
        ++stops;
        if (m_procs.detach(proc, true) == 0)
            stopThread();  // joins the delivery thread, as the encoder does
        return true;
    }

    int consumers() { return m_procs.count(); }
    bool running()
    {
        std::lock_guard<std::mutex> run(m_runLock);
        return m_thread.joinable();
    }

    // Queues a frame for the delivery thread.
    void push(const Stream::CMediaFrame& frame)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_queue.push_back(frame);
        m_wake.notify_all();
    }

    // Waits until the delivery thread has handed out every queued frame.
    bool drain()
    {
        for (int i = 0; i < 2000; ++i) {
            {
                std::lock_guard<std::mutex> g(m_lock);
                if (m_queue.empty() && !m_busy)
                    return true;
            }
            ::usleep(5000);
        }
        return false;
    }

    std::atomic<bool> startResult{true};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};

private:
    void deliver()
    {
        for (;;) {
            Stream::CMediaFrame frame;
            {
                std::unique_lock<std::mutex> g(m_lock);
                m_wake.wait(g, [this] { return m_quit || !m_queue.empty(); });
                if (m_quit)
                    return;
                frame = m_queue.front();
                m_queue.pop_front();
                m_busy = true;
            }
            m_procs(frame);
            std::lock_guard<std::mutex> g(m_lock);
            m_busy = false;
        }
    }

    void stopThread()
    {
        if (!m_thread.joinable())
            return;
        // Joining from the delivery thread itself would never return.
        EXPECT_NE(std::this_thread::get_id(), m_thread.get_id()) << "stop called from the delivery thread";
        if (std::this_thread::get_id() == m_thread.get_id()) {
            m_thread.detach();
            return;
        }
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_quit = true;
            m_queue.clear();
            m_wake.notify_all();
        }
        m_thread.join();
    }

    Infra::TSignal1<Stream::CMediaFrame&> m_procs;
    std::mutex m_runLock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Stream::CMediaFrame> m_queue;
    bool m_quit = false;
    bool m_busy = false;
    std::thread m_thread;
};

// "StreamSource" under "Local.MediaRealStream": one source per (channel,
// stream type); none for the channels in `missing`.
class CFakeSourceFactory : public Stream::IStreamSource::IFactory {
public:
    CFakeSourceFactory() { registerFactory(Stream::IStreamSource::iid()); }
    ~CFakeSourceFactory() override { unregisterFactory(Stream::IStreamSource::iid()); }
    const char* clsid() override { return "Local.MediaRealStream"; }
    Component::IUnknown* create(int channel, int streamType, const std::string&) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (missing.count(channel))
            return nullptr;
        std::unique_ptr<CFakeSource>& s = m_sources[{channel, streamType}];
        if (!s)
            s = std::make_unique<CFakeSource>();
        return s.get();
    }
    CFakeSource* source(int channel, int streamType)
    {
        return static_cast<CFakeSource*>(create(channel, streamType, "Zolva3"));
    }
    std::set<int> missing;

private:
    std::mutex m_lock;
    std::map<std::pair<int, int>, std::unique_ptr<CFakeSource>> m_sources;
};

// Rights of the session user: every right except those listed.
inline std::set<std::string>& deniedRights()
{
    static std::set<std::string> denied;
    return denied;
}

// Session clients of the class "LiveRightsTest" with every right except the
// denied ones.
class CLiveRightsFactory : public DVRIPTest::CRightsClientFactory {
public:
    CLiveRightsFactory()
        : CRightsClientFactory("LiveRightsTest", [](const char* right) { return deniedRights().count(right) == 0; })
    {
    }
};

// A loopback TCP pair: `local` for the server side, `peer` for the test.
struct TcpPair {
    TcpPair()
    {
        CoreTest::PairConn pair;
        // Take the two descriptors over from a throw-away connection.
        peer = pair.peer;
        pair.peer = -1;
        local = pair.c->sock->Detach();
    }
    ~TcpPair()
    {
        if (peer >= 0)
            ::close(peer);
        if (local >= 0)
            ::close(local);
    }
    int take()
    {
        int fd = local;
        local = -1;
        return fd;
    }
    int local = -1;
    int peer = -1;
};

// A logged-in main connection with the monitor filter, a session user, the
// service's UDP socket and media sub-connections bound on demand.
class LiveConn {
public:
    LiveConn()
    {
        EXPECT_TRUE(DVRIPTest::logInSession(m_user, m_session, "LiveRightsTest"));
        main.c->context = &m_session;
        main.c->loggedIn = 1;
        main.c->ulConnSequenceFlag = 4711;
        m_dgram.Attach(::socket(AF_INET, SOCK_DGRAM, 0));
        main.c->dgram = &m_dgram;
        RegisterVideoMonitorFilter(main.c);
    }
    ~LiveConn()
    {
        // Filters (and with them the helpers) go before the sockets.
        DvrNetUnRegisterAllFilters(main.c);
        main.c->context = nullptr;
        main.c->dgram = nullptr;
    }

    // Binds a media sub-connection for channel index i; the peer end.
    int bindMedia(int channel)
    {
        auto pair = std::make_unique<TcpPair>();
        auto* stream = new NetFramework::CSockStream;
        stream->Attach(pair->take());
        NetCoreReplaceSubSock(main.c, static_cast<size_t>(channel), stream);
        int peer = pair->peer;
        m_media.push_back(std::move(pair));
        return peer;
    }

    // Runs a request through the connection's filters; their result.
    int request(const std::vector<uint8_t>& message)
    {
        std::vector<uint8_t> copy(message);
        tagMsgHdr m;
        m.data = copy.data();
        m.len = static_cast<uint32_t>(copy.size());
        return DvrNetRunFilters(main.c, &m);
    }

    CCaptureHelper* helper()
    {
        for (tagFilterObject* f : main.c->filters)
            if (f->name == "VideoMonitorFilter")
                return static_cast<CCaptureHelper*>(f->data);
        return nullptr;
    }

    CoreTest::PairConn main;
    NetFramework::CSockDgram m_dgram;

private:
    CUserHelper m_user;
    SesionInfo_t m_session;
    std::vector<std::unique_ptr<TcpPair>> m_media;
};

// A UDP socket bound to 127.0.0.1 on a free port; next() is the next
// datagram, empty after the wait.
struct UdpReceiver {
    UdpReceiver()
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~UdpReceiver() { ::close(fd); }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;
    std::vector<uint8_t> next(int ms = 10000)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return {};
        uint8_t buf[65536];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        return n > 0 ? std::vector<uint8_t>(buf, buf + n) : std::vector<uint8_t>();
    }
    int fd;
    uint16_t port;
};

// A 0x11 request: header bytes and extension.
inline std::vector<uint8_t> monitorRequest(std::initializer_list<std::pair<int, uint8_t>> bytes,
                                           const std::string& extension = std::string())
{
    return CoreTest::message(0x11, extension, bytes);
}

// Reads one DVRIP message (header and extension) from the descriptor; an
// empty vector after the wait.
inline std::vector<uint8_t> readMessage(int fd, int ms = 10000)
{
    std::vector<uint8_t> header = readExactly(fd, kDvripHeaderSize, ms);
    if (header.size() < kDvripHeaderSize)
        return {};
    const uint32_t length = readLE32(header.data() + 4);
    std::vector<uint8_t> body = readExactly(fd, length, ms);
    header.insert(header.end(), body.begin(), body.end());
    return header;
}

// The device in a temporary directory: `channels` local inputs, the
// configuration tables given, the transmit library initialised, the fake
// sources and the rights client registered.
class LiveFixture : public ::testing::Test {
protected:
    void startDevice(int channels, const Json::Value& tables = Json::Value(Json::objectValue))
    {
        CoreTest::initLocalDevice(m_dir, channels);
        m_dir.write("config1", Utils::jsonWriteStyled(tables));
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path));
        ASSERT_GE(NetTransmit::InitTransmit(2, 2048, 20, 64, 0), 0);
        m_sources = std::make_unique<CFakeSourceFactory>();
        m_clients = std::make_unique<CLiveRightsFactory>();
    }

    static Component::TComPtr<Manager::IConfigManager> config()
    {
        return Component::getLocalInstance<Manager::IConfigManager>();
    }

    static bool setTable(const char* name, const Json::Value& table)
    {
        int options = Manager::IConfigManager::localCaller;
        return config()->setConfig(name, table, options, Manager::IConfigManager::defaultFlags);
    }

    CoreTest::TempWorkDir m_dir;
    std::unique_ptr<CFakeSourceFactory> m_sources;
    std::unique_ptr<CLiveRightsFactory> m_clients;
};

}  // namespace LiveTest
}  // namespace DVRIP
}  // namespace Zolva
