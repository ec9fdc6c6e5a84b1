// The alarm service over the program's JSON-RPC server, judged by
// alarm_client.py: without a component, and with one of the test's own
// that notes what reaches it.
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IAlarm.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/PrintCapture.h"
#include "rpcframework/common/RPCLog.h"
#include "rpcserver/host/tests/RpcHostFixture.h"

namespace Zolva {
namespace Comm {
namespace CommSvr {
namespace vl_test_AlarmServiceTest {

const char* const kClient = "rpcserver/comm/tests/alarm_client.py";
const char* const kArmPassword = "arm-secret-42";

class CFakeAlarm : public DVRIPTest::TFake<IAlarm> {
public:
    bool getInSlots(int& n) override
    {
        n = 4;
        return true;
    }
    bool getInState(uint32_t& mask) override
    {
        mask = 0x80000001u;
        return true;
    }
    bool startAlarmBell(unsigned channel) override
    {
        note("bell " + std::to_string(channel));
        return true;
    }
    bool addressBinding(int deviceType, int index) override
    {
        note("bind " + std::to_string(deviceType) + " " + std::to_string(index));
        return true;
    }
    bool setArmMode(const char* pwd, const char* mode, const char* profile, Json::Value& detail) override
    {
        note(std::string("arm ") + pwd + " " + mode + " " + profile);
        detail["Failed"] = 1;
        return false;
    }
    bool setBypassMode(const char* pwd, const char*, const Json::Value&) override { return std::string(pwd) == kArmPassword; }
    bool getBypassMode(const Json::Value& channels, Json::Value& modes) override
    {
        modes = channels;
        return true;
    }
    bool getExAlarmChannels(int inCount, int outCount, Json::Value& in, Json::Value& out) override
    {
        in = inCount;
        out = outCount;
        return true;
    }
    bool getExAlarmBoxCaps(int channel, ExAlarmBoxCaps& caps) override
    {
        caps.alarmIn = static_cast<int16_t>(0xFFFF);
        caps.alarmOut = 2;
        caps.remote = static_cast<int16_t>(channel);
        return channel != 7;
    }
    std::string calls()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_calls;
    }

private:
    void note(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_calls += call + ";";
    }
    std::mutex m_mutex;
    std::string m_calls;
};

class AlarmServiceTest : public RPCServer::RpcHostFixture {
protected:
    int run(const char* name)
    {
        return runClient(kClient, name, std::string("--go ") + kArmPassword);
    }
};

TEST_F(AlarmServiceTest, WithoutComponentEveryCallIsRefused)
{
    startHost();
    EXPECT_EQ(run("absent"), 0);
}

TEST_F(AlarmServiceTest, CallsReachTheComponentAndThePasswordStaysOutOfTheLog)
{
    CFakeAlarm alarm;
    DVRIPTest::TFakeFactory<IAlarm> factory(&alarm);
    startHost();
    std::string printed;
    {
        DVRIPTest::CPrintCapture capture;
        RPCFramework::setRPCTraceMask(-1);  // every request and message traced
        EXPECT_EQ(run("alarm"), 0);
        RPCFramework::setRPCTraceMask(0);
        printed = capture.text();
    }
    EXPECT_EQ(alarm.calls(), std::string("bell 0;bell 0;bell 3;bind 0 2;arm ") + kArmPassword + " Arm Home;");
    EXPECT_NE(printed.find("alarm.setArmMode"), std::string::npos);  // the request was logged
    EXPECT_EQ(printed.find(kArmPassword), std::string::npos);
}

} // namespace
} // namespace CommSvr
} // namespace Comm
} // namespace Zolva
