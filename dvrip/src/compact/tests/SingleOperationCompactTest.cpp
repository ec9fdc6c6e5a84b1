// The single-operation compacts: network alarm inputs, channel titles,
// forced I-frames, the screen split and the device time.
#include <gtest/gtest.h>

#include <atomic>

#include "app/local/IDevVideoEnc.h"
#include "app/local/ISplit.h"
#include "dvrip/src/core/DvripHeader.h"
#include "app/local/IAlarm.h"
#include "dvrip/src/alarm/NetAlarm.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/CtrlIFrameCompact.h"
#include "dvrip/src/compact/ModifyChannelTitleCompact.h"
#include "dvrip/src/compact/NetAlarmInputCompact.h"
#include "dvrip/src/compact/ScreenSplitCompact.h"
#include "dvrip/src/compact/TimeManagerCompact.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "dvrip/src/tests/FakeAlarm.h"
#include "infra/component/ChannelComponent.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_SingleOperationCompactTest {

using DVRIPTest::CFakeAlarm;
using DVRIPTest::FakeSplit;
using DVRIPTest::TFake;
using DVRIPTest::TFakeArgsFactory;
using DVRIPTest::TFakeFactory;

class SingleOperationFixture : public DVRIPTest::DeviceCompactFixture {};

TEST_F(SingleOperationFixture, NetAlarmInputs)
{
    // Three enabled inputs that are always inside their sections.
    Json::Value day(Json::arrayValue);
    for (int s = 0; s < 6; ++s)
        day.append("1 00:00:00-24:00:00");
    Json::Value table(Json::arrayValue);
    for (int i = 0; i < 3; ++i) {
        table[i]["Enable"] = true;
        for (int d = 0; d < 7; ++d)
            table[i]["EventHandler"]["TimeSection"][d] = day;
    }
    m_config.tables["NetAlarm"] = table;
    CFakeAlarm alarm(3);
    TFakeFactory<Comm::IAlarm> alarmFactory(&alarm);
    CNetAlarm* inputs = CNetAlarm::instance();
    inputs->stopTimer();
    const uint8_t before[] = {1, 1, 1};
    inputs->setAlarmState(before, 3);

    CNetAlarmInputCompact compact;
    const uint8_t states[] = {1, 0, 7};
    EXPECT_TRUE(compact.setNetAlarmInput(states, 3));
    Json::Value active(Json::arrayValue);
    inputs->getActiveInputs(active);
    EXPECT_EQ(text(active), "[0,2]");
    // The handler's 20 bytes, past the three inputs.
    uint8_t many[20] = {0, 1};
    EXPECT_TRUE(compact.setNetAlarmInput(many, 20));
    active = Json::Value(Json::arrayValue);
    inputs->getActiveInputs(active);
    EXPECT_EQ(text(active), "[1]");
}

// A configuration manager that cannot read "VideoIn".
class NoVideoIn : public DVRIPTest::RecordingConfigManager {
public:
    bool getConfig(const char* name, Json::Value& table) override
    {
        if (std::string(name) == "VideoIn")
            return false;
        return RecordingConfigManager::getConfig(name, table);
    }
};

TEST_F(SingleOperationFixture, ChannelTitles)
{
    CModifyChannelTitleCompact compact;
    m_config.tables["VideoIn"] = parse(R"([{"Name":"old","Other":1},{}])");
    EXPECT_TRUE(compact.modifyChannelTitle({"one", "two", "three"}));
    EXPECT_EQ(submitted("VideoIn"),
              R"([{"Name":"one","Other":1,"RemoteName":"one"},{"Name":"two","RemoteName":"two"}])");
    EXPECT_NE(m_config.submissions[0].caller, Manager::IConfigManager::localCaller);

    // Entries of another shape are left as they are; a table that is no
    // list gets nothing.
    m_config.submissions.clear();
    m_config.tables["VideoIn"] = parse(R"([5,{}])");
    EXPECT_TRUE(compact.modifyChannelTitle({"a", "b"}));
    EXPECT_EQ(submitted("VideoIn"), R"([5,{"Name":"b","RemoteName":"b"}])");
    m_config.submissions.clear();
    m_config.tables["VideoIn"] = parse(R"({"Name":"x"})");
    EXPECT_TRUE(compact.modifyChannelTitle({"a"}));
    EXPECT_EQ(submitted("VideoIn"), R"({"Name":"x"})");

    NoVideoIn other;
    other.tables["ChannelTitle"] = parse(R"([{"Name":"old"}])");
    TFakeFactory<Manager::IConfigManager> otherFactory(&other);
    EXPECT_TRUE(compact.modifyChannelTitle({"one", "two"}));
    ASSERT_EQ(other.submissions.size(), 1u);
    EXPECT_EQ(other.submissions[0].name, "ChannelTitle");
    EXPECT_EQ(text(other.submissions[0].table), R"([{"Name":"one"}])");
}

class FakeVideoEnc : public TFake<Media::IDevVideoEnc> {
public:
    bool setIFrame() override { return true; }
};

TEST_F(SingleOperationFixture, IFrameOnlyForTheDevicesChannels)
{
    CCtrlIFrameCompact compact;
    // This device's encoders do not take the request.
    EXPECT_FALSE(compact.ctrlIFrame(CtrlIFrameRequest{0, 0}));
    FakeVideoEnc encoder;
    TFakeArgsFactory<Media::IDevVideoEnc, int, int, int> factory(&encoder);
    uint8_t record[32] = {};
    writeLE32(record, 3);
    writeLE32(record + 4, 1);
    EXPECT_TRUE(compact.ctrlIFrame(record));
    for (int channel : {-1, 4, 0x7FFFFFFF})
        EXPECT_FALSE(compact.ctrlIFrame(CtrlIFrameRequest{channel, 0})) << channel;
    typedef std::vector<std::tuple<int, int, int>> Calls;
    EXPECT_EQ(factory.calls(), (Calls{{3, 0, 1}}));
}

TEST_F(SingleOperationFixture, ScreenSplit)
{
    CScreenSplitCompact compact;
    EXPECT_FALSE(compact.setScreenSplit(4, 0));  // no display here
    FakeSplit split;
    TFakeArgsFactory<Display::ISplit, int> factory(&split);
    struct Case {
        int count, value, mode, param;
    } cases[] = {
        {4, 1, 2, 1}, {6, 0, 3, 0}, {6, 2, 3, 6}, {8, 1, 4, 8}, {8, 0, 4, 0}, {9, 3, 5, 3}, {16, 1, 7, 1}, {5, 1, 0, 1}, {1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint8_t record[32] = {};
        writeLE32(record, static_cast<uint32_t>(c.count));
        writeLE32(record + 4, static_cast<uint32_t>(c.value));
        split.modes.clear();
        EXPECT_TRUE(compact.setScreenSplit(record));
        EXPECT_EQ(split.modes, (std::vector<std::pair<int, int>>{{c.mode, c.param}})) << c.count << "/" << c.value;
    }
    for (const auto& call : factory.calls())
        EXPECT_EQ(std::get<0>(call), 0);
    EXPECT_STREQ(compact.getVersion().name, "SystemUpgradeCompact");
}

// A login's client that notes the time it is given.
class TimeClient : public Component::IClient {
public:
    explicit TimeClient(int id) : m_id(id) {}
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("TimeClient", 1, 0, 0, "", ""); }
    bool checkBroken() override { return false; }
    bool login() override { return true; }
    bool logout() override { return true; }
    bool getID(int& id) override
    {
        id = m_id;
        return true;
    }
    bool setCurrentTime(const Infra::CTime& time, int tolerance) override
    {
        given = time;
        givenTolerance = tolerance;
        return true;
    }
    static inline Infra::CTime given;
    static inline int givenTolerance = -1;

private:
    int m_id;
};

class TimeClientFactory : public Component::IClient::IFactory {
public:
    TimeClientFactory() { registerFactory(Component::IClient::iid()); }
    ~TimeClientFactory() override { unregisterFactory(Component::IClient::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const Component::ServerInfo&) override { return new TimeClient(41); }
};

std::atomic<unsigned int> g_slept{0};
void noteSleep(unsigned int ms)
{
    g_slept = ms;
}

TEST_F(SingleOperationFixture, SystemTimeThroughTheCallersClient)
{
    initCompactFactories();
    CTimeManagerCompact::setSleep(&noteSleep);
    using Zolva2ProtocolCompact::ITimeManagerCompact;
    // No login: no client to set the time with.
    Component::TComPtr<ITimeManagerCompact> anonymous =
        Component::getComponentInstance<ITimeManagerCompact>(Component::ComSelChannelInfo());
    ASSERT_TRUE(anonymous);
    EXPECT_FALSE(anonymous->setSystemTime(Infra::CTime(2020, 1, 1, 0, 0, 0)));
    EXPECT_TRUE(anonymous->acceptTimeRequest(0));

    // A login's client, listed as the logins list theirs.
    TimeClientFactory clients;
    Component::ServerInfo server{};
    Component::TComPtr<Component::IClient> client =
        Component::getComponentInstance<Component::IClient>(server, Component::localClassId, Component::emptyServerInfo);
    ASSERT_TRUE(client);
    Component::TComPtr<ITimeManagerCompact> compact =
        Component::getComponentInstance<ITimeManagerCompact>(Component::ComSelChannelInfo(-1, nullptr, 41));
    ASSERT_TRUE(compact);

    struct Case {
        Infra::CTime asked;
        bool ok;
        Infra::CTime given;
    } cases[] = {
        {Infra::CTime(1999, 12, 31, 23, 59, 59), false, {}},
        {Infra::CTime(2038, 1, 1, 0, 0, 0), false, {}},
        {Infra::CTime(2000, 1, 1, 0, 0, 0), true, Infra::CTime(2000, 1, 1, 0, 0, 1)},
        {Infra::CTime(2037, 12, 31, 23, 59, 59), true, Infra::CTime(2038, 1, 1, 0, 0, 0)},
        {Infra::CTime(2024, 2, 28, 23, 59, 59), true, Infra::CTime(2024, 2, 29, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        TimeClient::given = Infra::CTime();
        g_slept = 0;
        EXPECT_EQ(compact->setSystemTime(c.asked), c.ok) << c.asked.format("yyyy-MM-dd HH:mm:ss");
        if (!c.ok)
            continue;
        EXPECT_EQ(TimeClient::given.format("yyyy-MM-dd HH:mm:ss"), c.given.format("yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(TimeClient::givenTolerance, 0);
        EXPECT_GE(g_slept.load(), 1u);
        EXPECT_LE(g_slept.load(), 1000u);
    }
    CTimeManagerCompact::setSleep(nullptr);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
