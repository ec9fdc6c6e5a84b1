#include <poll.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/autoreg/AutoRegLinkHost.h"
#include "dvrip/src/autoreg/AutoRegisterManager.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/DVRIPExtensions.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/core/Operation.h"
#include "dvrip/src/tests/DeviceFixture.h"
#include "dvrip/src/tests/FakeOperation.h"
#include "dvrip/src/tests/PlatformListener.h"
#include "dvrip/src/tests/ServiceFixture.h"
#include "dvrip/src/tests/TlsTestClient.h"
#include "dvrip/src/query/CmdsDVRInfo.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AutoRegisterServiceTest {

using DVRIPTest::PlatformListener;

// The registration poll's clock runs ahead, so the first attempt does not
// wait out the gap after the process start.
uint64_t aheadClock()
{
    return Infra::CTime::getCurrentMilliSecond() + 1000000;
}

// A login handler standing in for the real one: answers 0xB0 with result 0.
class FakeLogin : public CoreTest::CFakeOperation {
public:
    explicit FakeLogin(conn* c) : CFakeOperation(c) {}

protected:
    int answer() override
    {
        fillReplyHead(0xB0);
        m_sendHead[8] = 0;
        SendBackHead(0, m_sendHead);
        return m_state;
    }
};

COperation* makeFakeLogin(conn* c)
{
    return new FakeLogin(c);
}

class AutoRegisterServiceTest : public DVRIPTest::DeviceFixture {
protected:
    // Starts the service registering at the platform; the link's number.
    // With tls, the service offers TLS and the login handler answers a
    // request for it with the offer.
    int registerAt(PlatformListener& platform, bool tls = false)
    {
        Json::Value table;
        table["TCPPort"] = 0;
        table["UDPPort"] = 0;
        table["MaxConnections"] = 10;
        if (tls) {
            EXPECT_TRUE(TestSupport::makeTestCertificate(m_dir.path()));
            table["TLSCertPath"] = m_dir.path();
        }
        table["RegisterServer"]["Enable"] = true;
        table["RegisterServer"]["DeviceID"] = "PLATFORM-DEV";
        table["RegisterServer"]["Servers"][0]["Address"] = "127.0.0.1";
        table["RegisterServer"]["Servers"][0]["Port"] = platform.port();
        EXPECT_TRUE(setTable("DVRIP", table));

        initDVRIPExtensions();
        setCompatHandlerMaker(compatSlotUserLogin, tls ? &CoreTest::makeFakeLogin : &makeFakeLogin);
        CNetWorkService::setConnStateTimerPeriod(0);
        CAutoRegisterManager::instance()->setClock(&aheadClock);
        EXPECT_TRUE(CNetWorkService::instance()->start());
        EXPECT_EQ(CNetWorkService::instance()->supportSSL(), tls);
        return platform.accept(60000);
    }

    static std::string detectMessage()
    {
        std::string expected(32, '\0');
        expected[0] = static_cast<char>(0xB4);
        expected[4] = 64;
        expected[8] = 7;
        expected[17] = 1;
        return expected + std::string("PLATFORM-DEV") + std::string(64 - 12, '\0');
    }
};

// The device registers at the platform through the network service: the
// platform reads the detect message and is served on that link like any
// client, starting with its login.
TEST_F(AutoRegisterServiceTest, PlatformLogsInOverTheRegisteredLink)
{
    Infra::setPrintLevel(2);
    PlatformListener platform;
    const int link = registerAt(platform);
    ASSERT_GE(link, 0);
    std::string expected = detectMessage();
    EXPECT_EQ(PlatformListener::read(link, expected.size()), expected);

    std::string login(32, '\0');
    login[0] = static_cast<char>(0xA0);
    ASSERT_TRUE(PlatformListener::write(link, login));
    const std::string reply = PlatformListener::read(link, 32);
    ASSERT_EQ(reply.size(), 32u);
    EXPECT_EQ(static_cast<uint8_t>(reply[0]), 0xB0);
    EXPECT_EQ(static_cast<uint8_t>(reply[3]), 0x68);

    // Closing the registration link from the platform side starts over.
    EXPECT_TRUE(CNetWorkService::instance()->stop());
}

// The platform asks for TLS on the registration link while the register
// task sends on it (as it does every 30 s until the platform logs in): the
// handshake completes, what the task sent meanwhile arrives over TLS, in
// order, and the login follows over TLS.
TEST_F(AutoRegisterServiceTest, PlatformAsksForTlsWhileTheTaskSends)
{
    Infra::setPrintLevel(2);
    PlatformListener platform;
    const int link = registerAt(platform, true);
    ASSERT_GE(link, 0);
    const std::string detect = detectMessage();
    ASSERT_EQ(PlatformListener::read(link, detect.size()), detect);

    std::string login(32, '\0');
    login[0] = static_cast<char>(0xA0);
    login[1] = 2;  // asks for TLS
    ASSERT_TRUE(PlatformListener::write(link, login));
    std::string sent;
    auto taskSends = [&] {
        ASSERT_TRUE(netServiceLinkHost()->sendAutoRegConn(0, 0, reinterpret_cast<const uint8_t*>(detect.data()),
                                                          detect.size()));
        sent += detect;
    };
    const std::string offer = PlatformListener::read(link, 32);
    ASSERT_EQ(offer.size(), 32u);
    EXPECT_EQ(static_cast<uint8_t>(offer[0]), 0xB0);
    EXPECT_EQ(offer[8], 1);
    EXPECT_EQ(offer[9], 15);

    // Between the offer and the client's first message, and at every step
    // of the handshake.
    taskSends();
    DVRIPTest::TlsClient client(link);
    int state = 0;
    for (int i = 0; i < 1000 && state == 0; ++i) {
        state = client.step();
        taskSends();
        pollfd p{link, POLLIN, 0};
        ::poll(&p, 1, 20);
    }
    ASSERT_EQ(state, 1) << "the platform's handshake failed";
    EXPECT_EQ(client.read(sent.size()), sent);

    std::vector<uint8_t> secured(login.begin(), login.end());
    secured[1] = 0;
    ASSERT_TRUE(client.write(secured));
    const std::string reply = client.read(32);
    ASSERT_EQ(reply.size(), 32u);
    EXPECT_EQ(static_cast<uint8_t>(reply[0]), 0xB0);
    EXPECT_EQ(reply[8], 0) << "the login over TLS succeeds";
    EXPECT_TRUE(CNetWorkService::instance()->stop());
}

// The platform sends the device elsewhere with a system-information request
// on the registration link: no reply, and the device registers at the new
// address.
TEST_F(AutoRegisterServiceTest, PlatformRedirectsTheRegistration)
{
    Infra::setPrintLevel(2);
    setCompatHandlerMaker(compatSlotDVRInfo, &makeDVRInfo);
    PlatformListener platform;
    PlatformListener next;
    const int link = registerAt(platform);
    ASSERT_GE(link, 0);
    std::string expected = detectMessage();
    EXPECT_EQ(PlatformListener::read(link, expected.size()), expected);

    std::string text = "IPAddress:127.0.0.1\r\nPort:" + std::to_string(next.port()) + "\r\nRetry:3\r\n";
    std::string redirect(32, '\0');
    redirect[0] = static_cast<char>(0xA4);
    redirect[4] = static_cast<char>(text.size());
    redirect[8] = 104;
    ASSERT_TRUE(PlatformListener::write(link, redirect + text));
    const int moved = next.accept(60000);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(PlatformListener::read(moved, expected.size()), expected);
    EXPECT_TRUE(CNetWorkService::instance()->stop());
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
