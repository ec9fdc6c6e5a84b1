// The work state compact: record modes, event states, the mobile network,
// iSCSI targets and the device behind a remote channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/local/IEventManager.h"
#include "app/local/ILogicDeviceManager.h"
#include "app/local/INetApp.h"
#include "app/local/IStorage.h"
#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/compact/QueryWorkStateCompact.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_QueryWorkStateCompactTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;
using Zolva2ProtocolCompact::RemoteDeviceInfo;

class WorkStateFixture : public DVRIPTest::DeviceCompactFixture {
protected:
    CQueryWorkStateCompact m_compact;
};

class EightChannels : public WorkStateFixture {
protected:
    void SetUp() override
    {
        setChannels(4, 4);
        WorkStateFixture::SetUp();
    }
};

TEST_F(EightChannels, RecordModes)
{
    m_config.tables["RecordMode"] =
        parse(R"([{"Mode":0,"ModeExtra1":2},{"Mode":1},{"Mode":2},{"Mode":0},{"Mode":1},{"Mode":2},{},{"Mode":258}])");
    uint8_t buffer[1024];
    std::memset(buffer, 9, sizeof buffer);
    uint32_t length = sizeof buffer;
    EXPECT_TRUE(m_compact.getRecordState(buffer, length));
    EXPECT_EQ(length, 8u);
    // A missing mode reads 0; 258 is mode 2 in its low byte.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 9), (std::vector<uint8_t>{2, 1, 0, 2, 1, 0, 2, 0, 9}));

    length = sizeof buffer;
    EXPECT_TRUE(m_compact.getExtraRecordState(buffer, length));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 2);

    // Fewer bytes than channels: refused, the length untouched.
    length = 4;
    EXPECT_FALSE(m_compact.getRecordState(buffer, length));
    EXPECT_EQ(length, 4u);

    // Mode 3 fails after the entries before it were written.
    m_config.tables["RecordMode"] = parse(R"([{"Mode":2},{"Mode":3},{"Mode":2}])");
    std::memset(buffer, 9, sizeof buffer);
    length = sizeof buffer;
    EXPECT_FALSE(m_compact.getRecordState(buffer, length));
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 9);

    m_config.tables.erase("RecordMode");
    length = sizeof buffer;
    EXPECT_FALSE(m_compact.getRecordState(buffer, length));
}

class ManyChannels : public WorkStateFixture {
protected:
    void SetUp() override
    {
        setChannels(1000, 1000);
        WorkStateFixture::SetUp();
    }
};

TEST_F(ManyChannels, EventStatesStopAt1024)
{
    CAppEventCenter::instance()->onEvent("VideoBlind", 3, Manager::IEventManager::actionStart, nullptr, nullptr);
    CAppEventCenter::instance()->onEvent("VideoMotion", 4, Manager::IEventManager::actionStart, nullptr, nullptr);
    std::vector<uint8_t> buffer(1100, 9);
    uint32_t length = 5;
    EXPECT_TRUE(m_compact.getEventState(buffer.data(), length));
    EXPECT_EQ(length, 1024u);
    EXPECT_EQ(buffer[3], 1);
    EXPECT_EQ(buffer[4], 0);  // another event kind
    EXPECT_EQ(buffer[1023], 0);
    EXPECT_EQ(buffer[1024], 9);
}

class FakeNetApp : public TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    bool getDialInfo(const char* name, Json::Value& info) override
    {
        asked += std::string(name) + ";";
        info = dial;
        return true;
    }
    bool getMobileRSSI(const char* name, Json::Value& signal) override
    {
        asked += std::string(name) + ";";
        signal = rssi;
        return true;
    }
    Json::Value dial;
    Json::Value rssi;
    std::string asked;
};

TEST_F(WorkStateFixture, MobileNetwork)
{
    uint8_t buffer[64] = {};
    // Without the component: all zero, and still a success.
    EXPECT_TRUE(m_compact.getMobileNetInfo(nullptr, buffer));
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 64), std::vector<uint8_t>(64, 0));

    FakeNetApp netApp;
    netApp.rssi = parse(R"({"TD-SCDMA":1,"WCDMA":2,"CDMA1x":300,"EDGE":4,"EVDO":5})");
    netApp.dial = parse(R"({"Network":"A network name of 29 letters"})");
    TFakeFactory<NetApp::INetApp> factory(&netApp);
    EXPECT_TRUE(m_compact.getMobileNetInfo(nullptr, buffer));
    EXPECT_EQ(netApp.asked, "3G;3G;");
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{1, 2, 300 & 0xFF, 4, 5, 0, 0, 0}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer + 8)), "A network name ");
}

class FakeStorage : public TFake<Storage::IStorage> {
public:
    bool getISCSITargetsAll(Json::Value& out) override
    {
        out = targets;
        return true;
    }
    Json::Value targets;
};

TEST_F(WorkStateFixture, ISCSITargets)
{
    std::vector<std::string> names;
    EXPECT_FALSE(m_compact.getISCSITargets(names));
    FakeStorage storage;
    TFakeFactory<Storage::IStorage> factory(&storage);
    storage.targets = parse(R"([{"Name":"t1"},{"Name":5},{},{"Name":"t2"}])");
    names = {"kept"};
    EXPECT_TRUE(m_compact.getISCSITargets(names));
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "t1", "t2"}));
    storage.targets = parse(R"({"Name":"t1"})");
    EXPECT_FALSE(m_compact.getISCSITargets(names));
}

class FakeLogicDevices : public TFake<DeviceManager::ILogicDeviceManager> {
public:
    bool getConnectState(int channel, const char* stream, int* state) override
    {
        asked.push_back(std::to_string(channel) + stream);
        *state = std::string(stream) == "Main" ? mainState : extraState;
        return true;
    }
    bool getChannel(int, Json::Value& out) override
    {
        out = camera;
        return !camera.isNull();
    }
    int mainState = 0;
    int extraState = 0;
    Json::Value camera;
    std::vector<std::string> asked;
};

// Two local video inputs as the DVRIP side counts them, then four remote
// channels.
class RemoteChannels : public WorkStateFixture {
protected:
    void SetUp() override
    {
        setChannels(2, 2);
        WorkStateFixture::SetUp();
        m_inputs = std::make_unique<DVRIPTest::FakeVideoInputs>(2);
        m_logicFactory = std::make_unique<TFakeFactory<DeviceManager::ILogicDeviceManager>>(&m_logic);
        m_config.tables["RemoteDevice"] = parse(R"({
            "dev-a": {"Name": "a"},
            "dev-b": {"DeviceType": "IPC-0123456789012345678901234567890123456789",
                      "Name": "0123456789012345678901234567890123456789012345678901234567890123456789",
                      "SerialNo": "SN-0123456789012345678901234567890",
                      "PoE": true, "PoEPort": 3, "VideoInputChannels": 2, "AudioInputChannels": "1",
                      "AlarmOutChannels": 4}})");
    }
    static RemoteDeviceInfo zeroed()
    {
        RemoteDeviceInfo info;
        std::memset(&info, 0, sizeof info);
        info.audioInputChannels = -7;
        return info;
    }

    FakeLogicDevices m_logic;
    std::unique_ptr<DVRIPTest::FakeVideoInputs> m_inputs;
    std::unique_ptr<TFakeFactory<DeviceManager::ILogicDeviceManager>> m_logicFactory;
};

TEST_F(RemoteChannels, DeviceBehindARemoteChannel)
{
    RemoteDeviceInfo info = zeroed();
    // Local channels and channels past the device are refused.
    EXPECT_FALSE(m_compact.getRemoteDeviceInfo(1, info));
    EXPECT_FALSE(m_compact.getRemoteDeviceInfo(6, info));
    EXPECT_TRUE(m_logic.asked.empty());

    m_logic.camera = parse(R"({"DeviceID":"dev-b"})");
    m_logic.extraState = DeviceManager::ILogicDeviceManager::connectConnected;
    ASSERT_TRUE(m_compact.getRemoteDeviceInfo(3, info));
    EXPECT_EQ(m_logic.asked, (std::vector<std::string>{"3Main", "3Extra1"}));
    EXPECT_EQ(info.channel, 3);
    EXPECT_STREQ(info.state, "Connected");
    // Texts are cut at 31 characters (the name at 63).
    EXPECT_STREQ(info.deviceType, "IPC-012345678901234567890123456");
    EXPECT_EQ(std::strlen(info.name), 63u);
    EXPECT_EQ(std::string(info.name).substr(0, 3), "012");
    EXPECT_EQ(std::strlen(info.serialNo), 31u);
    EXPECT_EQ(info.poePort, 3);
    EXPECT_EQ(info.videoInputChannels, 2);
    EXPECT_EQ(info.audioInputChannels, -7);  // not an integer: left alone
    EXPECT_EQ(info.alarmOutChannels, 4);

    // Neither stream connected; a device without the optional members.
    m_logic.extraState = 0;
    m_logic.camera = parse(R"({"DeviceID":"dev-a"})");
    info = zeroed();
    ASSERT_TRUE(m_compact.getRemoteDeviceInfo(2, info));
    EXPECT_STREQ(info.state, "Unconnect");
    EXPECT_STREQ(info.name, "a");
    EXPECT_EQ(info.poePort, 0);

    // An unknown device, or an unbound channel: true, nothing filled.
    for (const char* camera : {R"({"DeviceID":"dev-x"})", "null"}) {
        m_logic.camera = parse(camera);
        info = zeroed();
        EXPECT_TRUE(m_compact.getRemoteDeviceInfo(2, info));
        EXPECT_EQ(info.channel, 0);
        EXPECT_EQ(info.state[0], '\0');
    }

    // Fewer devices than the remote index.
    m_logic.camera = parse(R"({"DeviceID":"dev-a"})");
    m_config.tables["RemoteDevice"] = parse(R"({"dev-a": {"Name": "a"}})");
    EXPECT_FALSE(m_compact.getRemoteDeviceInfo(3, info));
    m_config.tables["RemoteDevice"] = parse(R"([{"Name": "a"}, {"Name": "b"}])");
    EXPECT_FALSE(m_compact.getRemoteDeviceInfo(2, info));
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
