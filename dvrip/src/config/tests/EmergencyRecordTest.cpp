// Configuration type 158 through a connection: the pull settings of client
// recorders, the event for a known client, and the client identifier that
// a change leaves on the connection for the network core.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "app/local/IEventManager.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_EmergencyRecordTest {

using ConfigTest::parseJson;
using ConfigTest::same;

class CountingEvents : public DVRIPTest::TFake<Manager::IEventManager> {
public:
    struct Event {
        std::string code;
        int index, action;
        Json::Value data;
    };
    bool notify(const std::string& code, int index, int action, const Json::Value*, const Json::Value* data) override
    {
        events.push_back({code, index, action, data ? *data : Json::Value()});
        return false;
    }
    std::vector<Event> events;
};

const char* const kMac = "00:11:22:33:44:55";

class EmergencyRecordTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("PullRights", [](const char*) { return true; });
        m_store.spy.tables["EmergencyRecordForPull"] =
            parseJson(R"({"00:11:22:33:44:55": {"Enable": true, "MaxTime": 30}, "AB": {"Enable": 0}})");
    }

    std::vector<uint8_t> send(uint8_t cmd, const std::string& text)
    {
        std::vector<uint8_t> reply = sendMessage(CoreTest::message(cmd, text, {{16, 158}}));
        EXPECT_GE(reply.size(), kDvripHeaderSize);
        reply.resize(std::max<size_t>(reply.size(), kDvripHeaderSize));
        return reply;
    }
    // Query: result byte and text.
    std::pair<int, std::string> query(const std::string& text)
    {
        std::vector<uint8_t> reply = send(0xA3, text);
        EXPECT_EQ(reply[0], 0xB3);
        return {reply[19], std::string(reply.begin() + kDvripHeaderSize, reply.end())};
    }
    // Change: the reply's result byte.
    int change(const std::string& text)
    {
        m_store.spy.changes.clear();
        std::vector<uint8_t> reply = send(0xC1, text);
        EXPECT_EQ(reply[0], 0xC1);
        return reply[8];
    }

    CountingEvents m_events;
    std::unique_ptr<DVRIPTest::TFakeFactory<Manager::IEventManager>> m_eventFactory =
        std::make_unique<DVRIPTest::TFakeFactory<Manager::IEventManager>>(&m_events);
};

TEST_F(EmergencyRecordTest, QueryAnswersAKnownClient)
{
    EXPECT_EQ(query("ClientMac:00:11:22:33:44:55\r\n"),
              std::make_pair(0, std::string("Enable:1\r\nMaxRecordTime:30\r\nClientMac:00:11:22:33:44:55\r\n\r\n")));
    m_store.spy.tables["EmergencyRecordForPull"]["AB"]["MaxTime"] = -4;
    EXPECT_EQ(query("Other:1\r\nClientMac: AB\r\n"),
              std::make_pair(0, std::string("Enable:0\r\nMaxRecordTime:-4\r\nClientMac:AB\r\n\r\n")));
    // An unknown client, no client line, a line without its end, and a
    // table the store refuses: "not valid" and no text.
    for (const char* text : {"ClientMac:00:11:22:33:44:56\r\n", "Mac:AB\r\n", "ClientMac:AB", ""})
        EXPECT_EQ(query(text), std::make_pair(2, std::string())) << text;
    m_store.spy.refused.insert("EmergencyRecordForPull");
    EXPECT_EQ(query("ClientMac:AB\r\n"), std::make_pair(2, std::string()));
}

TEST_F(EmergencyRecordTest, ChangeStoresTheClientAndMarksTheConnection)
{
    struct Case {
        const char* text;
        const char* mac;
        const char* client;  // as stored
        bool event;
    } cases[] = {
        // A new client raises no event.
        {"ClientMac:CC\r\nEnable:0\r\nMaxRecordTime:12\r\n", "CC", R"({"Enable": false, "MaxTime": 12})", false},
        {"ClientMac:CC\r\nEnable:7\r\nMaxRecordTime:0\r\n", "CC", R"({"Enable": true, "MaxTime": 0})", false},
        {"MaxRecordTime:45\r\nEnable:1\r\nClientMac:00:11:22:33:44:55\r\n", kMac,
         R"({"Enable": true, "MaxTime": 45})", true},
    };
    for (const Case& c : cases) {
        m_events.events.clear();
        EXPECT_EQ(change(c.text), 0) << c.text;
        Json::Value table = m_store.spy.lastChange("EmergencyRecordForPull");
        const std::string mac = c.mac;
        EXPECT_TRUE(same(table[mac], parseJson(c.client))) << c.text << table;
        EXPECT_TRUE(same(table["AB"], parseJson(R"({"Enable": 0})"))) << "other clients stay";
        EXPECT_EQ(std::string(m_conn->c->clientId), mac);
        ASSERT_EQ(m_events.events.size(), c.event ? 1u : 0u) << c.text;
        if (c.event) {
            const CountingEvents::Event& e = m_events.events[0];
            EXPECT_EQ(e.code, "EmergencyRecordPull");
            EXPECT_EQ(e.index, 0);
            EXPECT_EQ(e.action, 1);
            EXPECT_TRUE(same(e.data, parseJson(R"({"ExternalHandler": [{"Device": "00:11:22:33:44:55"}],
                                                   "RecordLatch": 0})")))
                << e.data;
        }
    }
}

TEST_F(EmergencyRecordTest, AFailedChangeRaisesNothingAndKeepsTheClient)
{
    ASSERT_EQ(change("ClientMac:00:11:22:33:44:55\r\nEnable:1\r\nMaxRecordTime:5\r\n"), 0);
    m_events.events.clear();
    for (const char* text : {"ClientMac:00:11:22:33:44:55\r\nEnable:1\r\n",
                             "ClientMac:00:11:22:33:44:55\r\nMaxRecordTime:5\r\n", "Enable:1\r\nMaxRecordTime:5\r\n",
                             "ClientMac:AB\r\nEnable:1\r\nMaxRecordTime:5"}) {
        EXPECT_EQ(change(text), 1) << text;  // not saved
        EXPECT_TRUE(m_store.spy.changes.empty()) << text;
    }
    EXPECT_TRUE(m_events.events.empty());
    EXPECT_STREQ(m_conn->c->clientId, kMac);

    // The network service sees the client online on this connection: only
    // the other enabled client is reported down.
    m_store.spy.tables["EmergencyRecordForPull"]["FF"]["Enable"] = true;
    CNetWorkService::instance()->RegisterConn(m_conn->c);
    CNetWorkService::instance()->QueryDeviceLine();
    CNetWorkService::instance()->UnRegisterConn(m_conn->c);
    ASSERT_EQ(m_events.events.size(), 1u);
    EXPECT_EQ(m_events.events[0].data["ExternalHandler"][0]["Device"].asString(), "FF");

    // The network core finds the client on the connection when it goes
    // down.
    m_events.events.clear();
    m_conn->c->logoutMark = 0;
    NotifyDownNVR(m_conn->c);
    ASSERT_EQ(m_events.events.size(), 1u);
    EXPECT_EQ(m_events.events[0].data["ExternalHandler"][0]["Device"].asString(), kMac);

}

TEST_F(EmergencyRecordTest, TableAndEventManager)
{
    // A table the store cannot read: the client is stored into a new one.
    m_store.spy.refused.insert("EmergencyRecordForPull");
    EXPECT_EQ(change("ClientMac:DD\r\nEnable:1\r\nMaxRecordTime:3\r\n"), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("EmergencyRecordForPull"),
                     parseJson(R"({"DD": {"Enable": true, "MaxTime": 3}})")));
    // Without an event manager nothing is stored and the connection keeps
    // its client.
    m_eventFactory.reset();
    EXPECT_EQ(change("ClientMac:EE\r\nEnable:1\r\nMaxRecordTime:3\r\n"), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
    EXPECT_STREQ(m_conn->c->clientId, "DD");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
