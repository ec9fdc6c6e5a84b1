#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/autoreg/AutoRegisterManager.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/DVRIPExtensions.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/core/Operation.h"
#include "dvrip/src/tests/DeviceFixture.h"
#include "dvrip/src/tests/FakeOperation.h"
#include "dvrip/src/tests/PlatformListener.h"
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
    int registerAt(PlatformListener& platform)
    {
        Json::Value table;
        table["TCPPort"] = 0;
        table["UDPPort"] = 0;
        table["MaxConnections"] = 10;
        table["RegisterServer"]["Enable"] = true;
        table["RegisterServer"]["DeviceID"] = "PLATFORM-DEV";
        table["RegisterServer"]["Servers"][0]["Address"] = "127.0.0.1";
        table["RegisterServer"]["Servers"][0]["Port"] = platform.port();
        EXPECT_TRUE(setTable("DVRIP", table));

        initDVRIPExtensions();
        setCompatHandlerMaker(compatSlotUserLogin, &makeFakeLogin);
        CNetWorkService::setConnStateTimerPeriod(0);
        CAutoRegisterManager::instance()->setClock(&aheadClock);
        EXPECT_TRUE(CNetWorkService::instance()->start());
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
