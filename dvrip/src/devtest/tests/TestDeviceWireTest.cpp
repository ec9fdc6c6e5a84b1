// The device tests (0x62) on the real DVRIP service after a real login, with
// an independent Python client: this device's answers, and the answers with
// network, snapshot and DDNS components of the test's own.
#include <atomic>
#include <thread>
#include <vector>

#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/live/ISnapManager.h"
#include "dvrip/src/devtest/CmdsTestDevice.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_TestDeviceWireTest {

class FakeNetApp : public DVRIPTest::TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    bool testNetwork() override { return true; }
};

class FakeSnap : public DVRIPTest::TFake<Snapshot::ISnapManager> {
public:
    bool testSnap(int channel, int kind) override
    {
        Infra::CGuard guard(lock);
        calls.emplace_back(channel, kind);
        return true;
    }
    Infra::CMutex lock;
    std::vector<std::pair<int, int>> calls;
};

// Reports each test from a thread of its own, as a client would; a host
// named "bad" fails.
class FakeDdns : public DVRIPTest::TFake<NetApp::IDDNSClient> {
public:
    ~FakeDdns() override
    {
        for (std::thread& t : threads)
            t.join();
    }
    bool test(const Json::Value& p, const TestProc& proc) override
    {
        Infra::CGuard guard(lock);
        params.push_back(p);
        bool ok = p["HostName"].asString() != "bad";
        threads.emplace_back([proc, ok] { proc(ok); });
        return true;
    }
    Infra::CMutex lock;
    std::vector<Json::Value> params;
    std::vector<std::thread> threads;
};

using TestDeviceWireTest = AdminWireFixture;

TEST_F(TestDeviceWireTest, ThisDevicesAnswers)
{
    start();
    runAdmin("devtest_system");
}

TEST_F(TestDeviceWireTest, AnswersOfTheComponents)
{
    start();
    FakeNetApp net;
    DVRIPTest::TFakeFactory<NetApp::INetApp> netFactory(&net);
    FakeSnap snap;
    DVRIPTest::TFakeFactory<Snapshot::ISnapManager> snapFactory(&snap);
    FakeDdns ddns;
    DVRIPTest::TFakeFactory<NetApp::IDDNSClient> ddnsFactory(&ddns);
    runAdmin("devtest_fakes");
    ASSERT_EQ(static_cast<int>(snap.calls.size()), m_channels);
    for (int i = 0; i < m_channels; ++i)
        EXPECT_EQ(snap.calls[static_cast<size_t>(i)], std::make_pair(i, 1));
    Infra::CGuard guard(ddns.lock);
    ASSERT_EQ(ddns.params.size(), 2u);
    EXPECT_EQ(ddns.params[0], CmdsTestDevice::ddnsParams("Protocol:RURIDU\r\nAddress:10.1.2.3\r\nPort:1234567\r\n"
                                                         "HostName:bad\r\nUserName:u\r\nPassword:p\r\n"));
}

TEST(TestDevice, DdnsParameters)
{
    struct Case {
        const char* text;
        const char* params;
    } cases[] = {
        {"Protocol:RURIDU\r\nAddress:10.1.2.3\r\nPort:1234567\r\nHostName:bad\r\nUserName:u\r\nPassword:p\r\n",
         R"({"Protocol":"conf_net.privateddns","Address":"10.1.2.3","Port":12345,"HostName":"bad",
             "UserName":"u","Password":"p"})"},
        {"HostName:h", R"({"Protocol":"","Address":"","Port":0,"HostName":"h","UserName":"","Password":""})"},
        {"Protocol:0123456789012345678901234567890123\r\nUserName:"
         "0123456789012345678901234567890123456789012345678901234567890123\r\n",
         R"({"Protocol":"0123456789012345678901234567890","Address":"","Port":0,"HostName":"","UserName":"",
             "Password":""})"},
    };
    for (const Case& c : cases) {
        Json::Value expected;
        ASSERT_TRUE(Utils::jsonParse(c.params, expected));
        EXPECT_EQ(CmdsTestDevice::ddnsParams(c.text), expected) << c.text;
    }
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
