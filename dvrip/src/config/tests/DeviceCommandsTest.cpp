// The time, local-alarm, channel-title and MAC commands on a logged-in
// connection, with compacts of the test's own and the spy store.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/compact/ILocalAlarmSetCompact.h"
#include "dvrip/src/compact/IModifyChannelTitleCompact.h"
#include "dvrip/src/compact/ITimeManagerCompact.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DeviceCommandsTest {

using namespace Zolva2ProtocolCompact;
using ConfigTest::parseJson;
using ConfigTest::same;

class CFakeTime : public DVRIPTest::TFake<ITimeManagerCompact> {
public:
    bool setSystemTime(const Infra::CTime& time) override
    {
        asked.push_back(time);
        return accept;
    }
    std::vector<Infra::CTime> asked;
    bool accept = true;
};

// Gets fill the first three switches with 10 + the operation and report
// three entries; sets keep what they were given.
class CFakeLocalAlarm : public DVRIPTest::TFake<ILocalAlarmSetCompact> {
public:
    bool getAlarmInEnable(uint8_t* s, int32_t& n) override { return get(0, s, n); }
    bool getAlarmOutState(uint8_t* s, int32_t& n, uint8_t& has) override
    {
        has = 1;
        return get(1, s, n);
    }
    bool setAlarmInEnable(const uint8_t* s, int32_t& n) override { return set(2, s, n); }
    bool setAlarmOutState(const uint8_t* s, int32_t& n) override { return set(3, s, n); }
    bool getAlarmOutMode(uint8_t* s, int32_t& n) override { return get(5, s, n); }
    bool setAlarmOutMode(const uint8_t* s, int32_t& n) override { return set(6, s, n); }

    bool get(int op, uint8_t* s, int32_t& n)
    {
        calls.push_back(op);
        offered = n;
        for (int i = 0; i < 3; ++i)
            s[i] = static_cast<uint8_t>(10 + op);
        n = 3;
        return ok;
    }
    bool set(int op, const uint8_t* s, int32_t& n)
    {
        calls.push_back(op);
        offered = n;
        given.assign(s, s + n);
        return ok;
    }
    std::vector<int> calls;
    std::vector<uint8_t> given;
    int32_t offered = 0;
    bool ok = true;
};

class CFakeTitles : public DVRIPTest::TFake<IModifyChannelTitleCompact> {
public:
    bool modifyChannelTitle(const std::vector<std::string>& t) override
    {
        titles.push_back(t);
        return true;
    }
    std::vector<std::vector<std::string>> titles;
};

class DeviceCommandTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("DeviceCommandRights", [](const char*) { return true; });
        m_store.spy.tables["Network"] = parseJson(R"({"DefaultInterface": "eth0",
            "eth0": {"IPAddress": "10.0.0.2", "PhysicalAddress": "00:00:00:00:00:01"}})");
    }
    void TearDown() override { CDVRIPMagicBox::instance()->setCountsForTest(0, 0); }

    std::vector<uint8_t> send(uint8_t cmd, std::initializer_list<std::pair<int, uint8_t>> bytes,
                              const std::string& ext = std::string())
    {
        return roundTrip(CoreTest::message(cmd, ext, bytes));
    }
    // The reply header as built: command, version byte 0x68, then bytes.
    static std::vector<uint8_t> header(uint8_t cmd, std::initializer_list<std::pair<int, uint8_t>> bytes)
    {
        std::vector<uint8_t> h(kDvripHeaderSize, 0);
        h[0] = cmd;
        h[3] = 0x68;
        for (auto& b : bytes)
            h[static_cast<size_t>(b.first)] = b.second;
        return h;
    }
};

// The time of a 0x24 reply as seconds since 1970, local.
int64_t replyTime(const std::vector<uint8_t>& r)
{
    Infra::CTime t(r[16] + 2000, r[17], r[18], r[19], r[20], r[21]);
    return t.localSeconds();
}

TEST_F(DeviceCommandTest, DeviceTime)
{
    CFakeTime time;
    struct Case {
        const char* what;
        bool compact;
        bool accept;
        uint8_t byte8;
        uint8_t result;
        size_t asked;
    } cases[] = {
        {"query", true, true, 0, 0, 0},
        {"set", true, true, 1, 0, 1},
        {"set refused", true, false, 1, 1, 1},
        {"unknown byte 8", true, true, 2, 1, 0},
        {"no compact, query", false, true, 0, 1, 0},
        {"no compact, set", false, true, 1, 1, 0},
    };
    for (const Case& c : cases) {
        time.asked.clear();
        time.accept = c.accept;
        std::unique_ptr<DVRIPTest::TFakeFactory<ITimeManagerCompact>> factory;
        if (c.compact)
            factory = std::make_unique<DVRIPTest::TFakeFactory<ITimeManagerCompact>>(&time);
        // The year 2040 goes to the compact as sent, for it to refuse.
        std::vector<uint8_t> reply = send(0x24, {{8, c.byte8}, {16, 40}, {17, 1}, {18, 2}, {19, 3}, {20, 4}, {21, 5}});
        ASSERT_EQ(reply.size(), kDvripHeaderSize) << c.what;
        std::vector<uint8_t> head = reply;
        std::memset(head.data() + 16, 0, 6);
        EXPECT_EQ(head, header(0x24, {{8, c.byte8}, {9, c.result}})) << c.what;
        // The clock after the request, never the one asked for.
        EXPECT_LE(std::llabs(replyTime(reply) - Infra::CTime::getCurrentTime().localSeconds()), 2) << c.what;
        ASSERT_EQ(time.asked.size(), c.asked) << c.what;
        if (c.asked) {
            const Infra::CTime& t = time.asked[0];
            EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
                      std::vector<int>({2040, 1, 2, 3, 4, 5}));
        }
    }
}

TEST_F(DeviceCommandTest, LocalAlarmSubCommands)
{
    CFakeLocalAlarm alarm;
    DVRIPTest::TFakeFactory<ILocalAlarmSetCompact> factory(&alarm);
    std::initializer_list<std::pair<int, uint8_t>> switches = {{12, 1}, {13, 0}, {31, 1}};
    struct Case {
        uint8_t sub;
        int call;         // -1: none
        bool returnsBytes;
    } cases[] = {{0, 0, true}, {1, 1, true}, {2, 2, false}, {3, 3, false}, {4, -1, false},
                 {5, 5, true}, {6, 6, false}, {7, -1, false}, {255, -1, false}};
    for (bool ok : {true, false}) {
        alarm.ok = ok;
        for (const Case& c : cases) {
            alarm.calls.clear();
            alarm.given.clear();
            std::vector<uint8_t> request = CoreTest::message(0x23, "", switches);
            request[8] = c.sub;
            std::vector<uint8_t> reply = roundTrip(request);
            bool done = ok && c.call >= 0;
            std::vector<uint8_t> want = header(0xE3, {{8, c.sub}, {9, done ? 0 : 1}});
            if (done && c.returnsBytes)
                std::memset(want.data() + 12, 10 + c.call, 3);
            if (done && c.sub == 1)
                want[10] = 1;
            EXPECT_EQ(reply, want) << int(c.sub) << " ok " << ok;
            EXPECT_EQ(alarm.calls, c.call >= 0 ? std::vector<int>{c.call} : std::vector<int>{}) << int(c.sub);
            if (c.call >= 0) {
                EXPECT_EQ(alarm.offered, 20);
            }
            if (c.call == 2 || c.call == 3 || c.call == 6) {
                std::vector<uint8_t> given(20, 0);
                given[0] = 1;
                given[19] = 1;
                EXPECT_EQ(alarm.given, given) << int(c.sub);
            }
        }
    }
}

TEST_F(DeviceCommandTest, LocalAlarmWithoutCompactFails)
{
    EXPECT_EQ(send(0x23, {{8, 0}}), header(0xE3, {{9, 1}}));
}

TEST_F(DeviceCommandTest, ChannelTitles)
{
    CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
    m_store.spy.tables["VideoIn"] = parseJson(R"([{"Name": "Front"}, {"Name": "Back"}])");
    std::vector<uint8_t> want = header(0xB8, {{8, 1}, {4, 11}});
    const std::string text = "Front&&Back";
    want.insert(want.end(), text.begin(), text.end());
    EXPECT_EQ(send(0xA8, {}), want);

    // The converter gets 64 bytes a channel and one: with one channel a
    // longer text is cut to them.
    CDVRIPMagicBox::instance()->setCountsForTest(0, 1);
    m_store.spy.tables["VideoIn"][0]["Name"] = std::string(70, 'x');
    want = header(0xB8, {{8, 1}, {4, 65}});
    want.resize(want.size() + 65, 'x');
    EXPECT_EQ(send(0xA8, {}), want);

    // A converter that fails leaves the client without a reply.
    m_store.spy.refused = {"VideoIn", "ChannelTitle"};
    EXPECT_TRUE(send(0xA8, {}).empty());
}

TEST_F(DeviceCommandTest, ChannelTitleChange)
{
    CFakeTitles titles;
    DVRIPTest::TFakeFactory<IModifyChannelTitleCompact> factory(&titles);
    const std::string longest(256, 'a');
    struct Case {
        std::string text;
        std::vector<std::string> passed;  // empty: nothing is changed
    } cases[] = {
        {"Front&&Back", {"Front", "Back"}},
        {"Front\r\n&&&&Back", {"Front", "", "Back"}},
        {longest, {longest}},
        {"", {}},
        {longest + "a&&Back", {}},
        {"Front&&" + longest + "a", {}},
        {std::string("One") + '\0' + "&&Two", {"One"}},
    };
    for (const Case& c : cases) {
        titles.titles.clear();
        EXPECT_TRUE(send(0xC6, {}, c.text).empty()) << c.text.substr(0, 20);
        if (c.passed.empty())
            EXPECT_TRUE(titles.titles.empty()) << c.text.substr(0, 20);
        else
            EXPECT_EQ(titles.titles, std::vector<std::vector<std::string>>{c.passed}) << c.text.substr(0, 20);
    }
}

TEST_F(DeviceCommandTest, MacChange)
{
    struct Case {
        std::string text;
        uint8_t byte8;
        bool stored;
    } cases[] = {
        {"0a:1B:2c:3D:4e:5F", 0, true},
        {"001122334455", 0, false},
        {"00:11:22:33:44:5g", 0, false},
        {"00:11:22:33:44:5", 0, false},
        {"00-11-22-33-44-55", 0, false},
        {"00:11:22:33:44:55:", 0, false},
        {"", 0, false},
        {"00:11:22:33:44:55", 1, false},
    };
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        EXPECT_TRUE(send(0xD0, {{8, c.byte8}}, c.text).empty()) << c.text;
        if (!c.stored) {
            EXPECT_TRUE(m_store.spy.changes.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(m_store.spy.changedTables(), std::vector<std::string>{"Network"}) << c.text;
        Json::Value want = m_store.spy.tables["Network"];
        want["eth0"]["PhysicalAddress"] = c.text;
        EXPECT_TRUE(same(m_store.spy.lastChange("Network"), want)) << c.text;
    }

    // A default interface that the table does not describe gets no member.
    for (const char* network : {R"({"DefaultInterface": "eth9", "eth0": {}})", R"({"eth0": {}})",
                                R"({"DefaultInterface": "eth0", "eth0": "text"})", "[1]"}) {
        m_store.spy.changes.clear();
        m_store.spy.tables["Network"] = parseJson(network);
        EXPECT_TRUE(send(0xD0, {}, "00:11:22:33:44:55").empty());
        EXPECT_TRUE(m_store.spy.changes.empty()) << network;
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
