// A running DVRIP network service for the wire tests: a temporary program
// directory with the local device components, a "DVRIP" table that opens
// the listener on a free port, fake login and control handlers, and a way
// to run the independent Python clients against it.
#pragma once

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/core/Operation.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeOperation.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {
namespace CoreTest {

// Stands in for the login handler: answers 0xB0 with byte 8 = 0 and the
// sequence id in bytes 16..19 (byte 8 = 1 when the user limit is reached);
// a request with flag 2 on a plain connection is first answered with the
// TLS offer (bytes 8/9 = 1/15) when the service offers TLS.
class CFakeLogin : public CFakeOperation {
public:
    explicit CFakeLogin(conn* c) : CFakeOperation(c) {}

protected:
    int answer() override
    {
        conn* c = m_OprConn;
        CNetWorkService* service = CNetWorkService::instance();
        if (m_pDVRIPHead[0] == 0x0A) {
            c->logoutMark = 1;
            return 0;
        }
        bool tls = c->sock->GetType() == NetFramework::CSock::SOCK_KIND_SSL;
        if ((m_pDVRIPHead[1] & 2) && !tls && service->supportSSL() && !m_offered) {
            m_offered = true;
            fillReplyHead(0xB0);
            m_sendHead[8] = 1;
            m_sendHead[9] = 15;
            NetCoreAwaitTls(c);
            if (SendBackHead(0, m_sendHead) != 0)
                connRequestClose(c);
            return 0;
        }
        fillReplyHead(0xB0);
        if (!c->loggedIn) {
            if (!service->SetUserConnCount(true)) {
                m_sendHead[8] = 1;
                SendBackHead(0, m_sendHead);
                return 0;
            }
            static std::atomic<uint32_t> next{1000};
            c->ulConnSequenceFlag = next++;
            c->loggedIn = 1;
            LoggedInSeqRegistry::insert(c->ulConnSequenceFlag);
            loggedIn();
        }
        writeLE32(m_sendHead + 16, c->ulConnSequenceFlag);
        SendBackHead(0, m_sendHead);
        return 0;
    }

    // A new login, before its reply goes out (what the device's login
    // records of it is in place when the client reads the reply).
    virtual void loggedIn() {}

private:
    bool m_offered = false;
};

// The 0xF1 link type by which the fake control handler stands in for a
// dynamic sub-link request that asks for TLS ("Encrypt:1"); the link id
// comes in bytes 16..19.
constexpr uint8_t kFakeDynamicTlsLink = 0xDD;

inline int fakeDynamicTlsRequest(conn* c, uint32_t sequence, uint32_t connId)
{
    if (c->kind != connKindMain || c->loggedIn)
        return 2;
    if (!LoggedInSeqRegistry::find(sequence))
        return 1;
    c->kind = connKindDynamicSubTls;
    NetCoreAwaitTls(c);
    c->ulConnSequenceFlag = sequence;
    c->connId = connId;
    return 0;
}

// Stands in for the control handler: 0xF1 runs the sub-connection request
// (or the dynamic one of kFakeDynamicTlsLink) and answers its result in
// byte 14; 0x10 sends its extension as a media piece on the general media
// link.
class CFakeCtrl : public CFakeOperation {
public:
    explicit CFakeCtrl(conn* c) : CFakeOperation(c) {}

protected:
    int answer() override
    {
        const uint8_t* h = m_pDVRIPHead;
        if (h[0] == 0x10) {
            tagMsgHdr piece;
            piece.data = const_cast<uint8_t*>(h) + kDvripHeaderSize;
            piece.len = hdrExtLen(h);
            piece.cmd = kCmdMediaPiece;
            SendChain(&piece);
            return 0;
        }
        uint32_t sequence = readLE32(h + 8);
        int result = h[12] == kFakeDynamicTlsLink ? fakeDynamicTlsRequest(m_OprConn, sequence, readLE32(h + 16))
                                                  : NetCoreSubConnRequest(m_OprConn, sequence, h[12], h[13]);
        fillReplyHead(0xF1);
        m_sendHead[2] = h[2];
        std::memcpy(m_sendHead + 8, h + 8, 6);
        m_sendHead[14] = static_cast<uint8_t>(result);
        SendBackHead(0, m_sendHead);
        if (result == 1)
            connRequestClose(m_OprConn);
        return 0;
    }
};

inline COperation* makeFakeLogin(conn* c)
{
    return new CFakeLogin(c);
}

inline COperation* makeFakeCtrl(conn* c)
{
    return new CFakeCtrl(c);
}

inline void raiseDescriptorLimit()
{
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

// Runs a command; its output and error output, *rc its exit status.
inline std::string shell(const std::string& cmd, int* rc)
{
    return TestSupport::runCommand(cmd + " 2>&1", rc);
}

// The service's handlers, for connections handed over to its core.
inline NetCoreIoHandlers serviceHandlers()
{
    NetCoreIoHandlers handlers;
    handlers.onInit = &CNetWorkService::NetCoreIoInit;
    handlers.onFini = &CNetWorkService::NetCoreIoFini;
    handlers.onRead = &NetCoreIoProcess;
    return handlers;
}

class ServiceFixture : public ::testing::Test {
protected:
    // channels: the product definition's channel count; tls: make a
    // certificate and key with openssl for the in-band TLS.
    void startService(int channels, bool tls, int maxConnections = 10)
    {
        raiseDescriptorLimit();
        initLocalDevice(m_dir, channels);
        if (tls) {
            ASSERT_TRUE(TestSupport::makeTestCertificate(m_dir.path, "rsa:2048"));
        }
        Json::Value dvrip(Json::objectValue);
        dvrip["TCPPort"] = 0;  // the system picks a free port
        dvrip["UDPPort"] = 0;
        dvrip["MaxConnections"] = maxConnections;
        dvrip["TLSCertPath"] = m_dir.path;
        Json::Value tables(Json::objectValue);
        tables["DVRIP"] = dvrip;
        m_dir.write("config1", Utils::jsonWriteStyled(tables));
        ASSERT_TRUE(LocalTest::loadDeviceConfig(m_dir.path));

        setCompatHandlerMaker(compatSlotUserLogin, &makeFakeLogin);
        setCompatHandlerMaker(compatSlotCtrlProc, &makeFakeCtrl);
        CNetWorkService::setConnStateTimerPeriod(0);
        m_service = CNetWorkService::instance();
        ASSERT_EQ(m_service->supportSSL(), tls);
        NetConfig net;
        ASSERT_TRUE(m_service->setNetConfig(net));
        ASSERT_NO_FATAL_FAILURE(startListening());
    }

    // Starts the (stopped) service and waits for its listener's port.
    void startListening()
    {
        ASSERT_TRUE(m_service->start());
        for (int i = 0; i < 1000 && m_service->listenPort() == 0; ++i)
            ::usleep(10000);
        m_port = m_service->listenPort();
        ASSERT_NE(m_port, 0);
    }

    void TearDown() override
    {
        if (m_service)
            m_service->stop();
    }

    // Runs a scenario of the Python client; its output on failure.
    void runClient(const std::string& args)
    {
        int rc = 0;
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/tests/dvrip_wire.py' " + std::to_string(m_port) +
                          " " + args;
        std::string out = shell(cmd, &rc);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    }

    // Logs the connection in with the fake login; its sequence id (0 when
    // no answer came).
    static uint32_t login(int fd)
    {
        CoreTest::writeAll(fd, CoreTest::message(0xA0));
        const std::vector<uint8_t> reply = CoreTest::readExactly(fd, 32);
        EXPECT_EQ(reply.size(), 32u);
        return reply.size() == 32 ? readLE32(reply.data() + 16) : 0;
    }

    TempWorkDir m_dir;
    CNetWorkService* m_service = nullptr;
    uint16_t m_port = 0;
};

}  // namespace CoreTest
}  // namespace DVRIP
}  // namespace Zolva
