// The 0xF4 text parameter protocol on a connection over a socket pair: the
// request parser, the reply, the rights per item (also before login), and
// the dynamic sub-connection items over a stand-in of the link manager.
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/DynamicItems.h"
#include "dvrip/src/config/StringProtocol.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_StringProtocolTest {

using namespace Config;

std::set<std::string> g_rights;

// The stand-in link manager: links by id with their session.
struct FakeLinks {
    std::map<unsigned, int> links;
    unsigned nextId = 500;
    bool addFails = false;
    bool registerOk = true;
    bool sessionOk = true;
    bool ssl = false;
    int talkBusy = 0;
    // The mark of the last join.
    uint64_t lastJoin = 0;
    std::vector<std::string> log;
};
FakeLinks g_fake;

const DynamicLinkCalls kFakeCalls = {
    [](int protocol, unsigned* id, int* port, const char*, const int* session) {
        if (g_fake.addFails || protocol > 2)
            return 0;
        *id = g_fake.nextId++;
        *port = 40000 + static_cast<int>(*id);
        g_fake.links[*id] = *session;
        return 1;
    },
    [](unsigned id) {
        g_fake.log.push_back("delete " + std::to_string(id));
        return static_cast<int>(g_fake.links.erase(id));
    },
    [](int session, unsigned id, NetFramework::CSock*, int keep, uint64_t* join) {
        g_fake.log.push_back("register " + std::to_string(session) + " " + std::to_string(id) + " " +
                             std::to_string(keep));
        auto it = g_fake.links.find(id);
        if (!g_fake.registerOk || it == g_fake.links.end() || it->second != session)
            return 0;
        if (keep != 0)
            *join = ++g_fake.lastJoin;
        return 1;
    },
    [](unsigned id, int code, const std::string&, std::string*) {
        g_fake.log.push_back("operation " + std::to_string(id) + " " + std::to_string(code));
        return g_fake.links.count(id) ? 0 : 1;
    },
    [](unsigned id) {
        auto it = g_fake.links.find(id);
        return it == g_fake.links.end() ? -1 : it->second;
    },
    [](unsigned id, const std::string& address, int port) {
        g_fake.log.push_back("reg " + std::to_string(id) + " " + address + " " + std::to_string(port));
    },
    [](std::string*) { return false; },
    [](int, int) { return g_fake.talkBusy; },
    [](const conn*, unsigned) { return g_fake.sessionOk; },
    []() { return g_fake.ssl; },
    [](int, int, const std::string&) { return 1; },
};

const char* const kPort = "Zolva.Device.Network.ControlConnection.Port";
const char* const kPassive = "Zolva.Device.Network.ControlConnection.Passive";
const char* const kAck = "Zolva.Device.Network.ControlConnection.AckSubChannel";
const uint32_t kSession = 77;

class StringProtocolTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        g_rights = {"NetConf", "Monitor_03", "Replay_*"};
        g_fake = FakeLinks();
        setDynamicLinkCallsForTest(&kFakeCalls);
        openConnection("F4Rights", [](const char* right) { return g_rights.count(right) != 0; });
        m_conn->c->ulConnSequenceFlag = kSession;
    }
    void TearDown() override
    {
        m_conn.reset();
        setDynamicLinkCallsForTest(nullptr);
    }

    std::string ask(const std::string& text, uint8_t* byte8 = nullptr) { return exchange(text, byte8); }
};

TEST(DyOperationParse, FirstOccurrenceUpToLineEnd)
{
    struct Case {
        const char* text;
        const char* key;
        const char* want;
    } cases[] = {
        {"ConnectionID: 12\r\n", "ConnectionID:", " 12"},
        {"A:1\r\nConnectionID:5\r\nConnectionID:6\r\n", "ConnectionID:", "5"},
        {"A:1\r\n", "ConnectionID:", ""},
        {"ConnectionID:5", "ConnectionID:", ""},
        // The key is found inside a longer name too.
        {"ParameterName:x\r\nName:y\r\n", "Name:", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDyOperation::Parse(c.text, c.key), c.want) << c.text;
}

TEST_F(StringProtocolTest, RequestParsing)
{
    const std::string name = std::string("ParameterName:") + kPort + "\r\n";
    struct Case {
        const char* what;
        std::string request;
        std::string reply;
    } cases[] = {
        {"whole transcript", "TransactionID:7\r\nMethod:DeleteObject\r\n" + name + "ConnectionID:5\r\n\r\n",
         "TransactionID:7\r\nMethod:DeleteObjectResponse\r\n" + name + "FaultCode:OK\r\nConnectionID:5\r\n\r\n"},
        {"empty extension", "", "FaultCode:Error\r\n\r\n"},
        {"empty first line", "\r\nMethod:DeleteObject\r\n" + name + "ConnectionID:5\r\n", "FaultCode:Error\r\n\r\n"},
        {"NUL ends the text", std::string("Method:DeleteObject\r\n\0", 22) + name + "ConnectionID:5\r\n",
         "Method:DeleteObjectResponse\r\nFaultCode:Error\r\n\r\n"},
        {"blank after the colon", "Method: DeleteObject\r\n" + name + "ConnectionID:5\r\n",
         "Method: DeleteObjectResponse\r\n" + name + "FaultCode:Error\r\n\r\n"},
        {"name before method", name + "Method:DeleteObject\r\nConnectionID:5\r\n",
         name + "Method:DeleteObjectResponse\r\nFaultCode:Error\r\n\r\n"},
        {"unknown name stops", "Method:DeleteObject\r\nParameterName:Zolva.Nothing\r\n" + name + "ConnectionID:5\r\n",
         "Method:DeleteObjectResponse\r\nParameterName:Zolva.Nothing\r\nFaultCode:Error\r\n\r\n"},
        {"no parameter", "TransactionID:1\r\nMethod:GetParameterValues\r\n",
         "TransactionID:1\r\nMethod:GetParameterValuesResponse\r\nFaultCode:Error\r\n\r\n"},
        {"unsupported item", "Method:AddObject\r\nParameterName:Zolva.Device.OnVehicle.Wifi.Config\r\n",
         "Method:AddObjectResponse\r\nParameterName:Zolva.Device.OnVehicle.Wifi.Config\r\nFaultCode:Error\r\n\r\n"},
    };
    for (const Case& c : cases) {
        uint8_t byte8 = 0xFF;
        EXPECT_EQ(ask(c.request, &byte8), c.reply) << c.what;
        EXPECT_EQ(byte8, 0) << c.what;
    }
}

TEST_F(StringProtocolTest, RightsPerItem)
{
    struct Case {
        std::set<std::string> rights;
        std::string method;
        std::string name;
        std::string extra;
        std::string fault;
        uint8_t byte8;
    } cases[] = {
        {{}, "GetParameterValues", "Zolva.Device.Network.IPFilter", "", "InValidAuthority", 0},
        {{"NetConf"}, "GetParameterValues", "Zolva.Device.Network.IPFilter", "", "OK", 0},
        {{}, "GetParameterValues", "Zolva.Device.Network.Mobile.SMSActivation.Cfg", "", "Error", 4},
        // The items the rights table lacks are checked as their siblings.
        {{}, "GetParameterValues", "Zolva.Device.Network.Mobile.DialInActivation.Cfg", "", "Error", 4},
        {{"NetConf"}, "GetParameterValues", "Zolva.Device.Network.Mobile.DialInActivation.Cfg", "", "OK", 0},
        {{}, "GetParameterValues", "Zolva.Device.OnVehicle.Wifi.List", "", "InValidAuthority", 0},
        {{}, "Action", "Zolva.Device.OnVehicle.Wifi.Action", "", "InValidAuthority", 0},
        {{"NetConf"}, "Action", "Zolva.Device.OnVehicle.Wifi.Action", "", "Error", 0},
        // Channel items: the request's channel, or every channel.
        {{"Monitor_03"}, "GetParameterNames", "Zolva.Device.Network.Monitor.General", "channel:2\r\n", "Error", 0},
        {{"Monitor_03"}, "GetParameterNames", "Zolva.Device.Network.Monitor.General", "channel:1\r\n",
         "InValidAuthority", 0},
        {{"Monitor_03"}, "GetParameterNames", "Zolva.Device.Network.Monitor.General", "", "InValidAuthority", 0},
        {{"Monitor_*"}, "GetParameterNames", "Zolva.Device.Network.Monitor.General", "", "Error", 0},
        {{"Monitor_03"}, "GetParameterNames", "Zolva.Device.Network.Monitor.Policy", "channel:1\r\n",
         "InValidAuthority", 0},
        {{"Monitor_03"}, "GetParameterNames", "Zolva.Device.Network.Monitor.Policy", "channel:2\r\n", "Error", 0},
    };
    for (const Case& c : cases) {
        g_rights = c.rights;
        uint8_t byte8 = 0xFF;
        std::string reply =
            ask("Method:" + c.method + "\r\nParameterName:" + c.name + "\r\n" + c.extra, &byte8);
        EXPECT_NE(reply.find("FaultCode:" + c.fault + "\r\n"), std::string::npos) << c.name << " " << reply;
        EXPECT_EQ(byte8, c.byte8) << c.name;
    }
}

TEST_F(StringProtocolTest, NothingButTheAcknowledgementBeforeLogin)
{
    m_conn->c->loggedIn = 0;
    g_rights = {"NetConf", "Monitor_*", "Replay_*", "Talk", "EncodeConf"};
    for (const char* name : {"Zolva.Device.StreamMedia.SIP.Cfg", "Zolva.Device.Record.General", kPort,
                             "Zolva.Device.Network.Talk.General", "Zolva.Device.Network.Monitor.General",
                             "Zolva.Device.PlaybackCompress.Control", "Zolva.Device.OnVehicle.Wifi.Config"}) {
        std::string reply = ask(std::string("Method:GetParameterValues\r\nParameterName:") + name +
                                "\r\nConnectionID:1\r\nchannel:1\r\n");
        EXPECT_NE(reply.find("FaultCode:InValidAuthority\r\n"), std::string::npos) << name << reply;
    }
    uint8_t byte8 = 0;
    EXPECT_NE(ask("Method:GetParameterValues\r\nParameterName:Zolva.Device.Audio.Talkback.Cfg\r\n", &byte8)
                  .find("FaultCode:Error\r\n"),
              std::string::npos);
    EXPECT_EQ(byte8, 4);
    EXPECT_TRUE(g_fake.log.empty());
}

TEST_F(StringProtocolTest, SubConnectionAcknowledgement)
{
    conn* c = m_conn->c;
    auto ack = [&](const std::string& extra) {
        return ask(std::string("Method:GetParameterNames\r\nParameterName:") + kAck + "\r\n" + extra);
    };
    const std::string head = std::string("Method:GetParameterNamesResponse\r\nParameterName:") + kAck + "\r\n";
    g_fake.links[600] = kSession;

    struct Case {
        const char* what;
        bool sessionOk, registerOk, ssl;
        std::string extra;
        std::string reply;
        int32_t kind;
        bool closed;
    } cases[] = {
        {"bound", true, true, false, "SessionID:77\r\nConnectionID:600\r\n",
         head + "SessionID:77\r\nConnectionID:600\r\nFaultCode:OK\r\n\r\n", connKindDynamicSub, false},
        {"TLS", true, true, true, "SessionID:77\r\nConnectionID:600\r\nEncrypt:1\r\n",
         head + "SessionID:77\r\nConnectionID:600\r\nFaultCode:OK\r\n\r\n", connKindDynamicSubTls, false},
        {"TLS without TLS", true, true, false, "SessionID:77\r\nConnectionID:600\r\nEncrypt:1\r\n",
         head + "SessionID:77\r\nConnectionID:600\r\nFaultCode:Error\r\n\r\n", connKindDynamicSub, true},
        {"unknown id", true, false, false, "SessionID:77\r\nConnectionID:601\r\n",
         head + "SessionID:77\r\nConnectionID:601\r\nFaultCode:Error\r\n\r\n", connKindMain, true},
        {"another peer", false, true, false, "SessionID:77\r\nConnectionID:600\r\n",
         head + "SessionID:77\r\nConnectionID:600\r\nFaultCode:Error\r\n\r\n", connKindMain, true},
        {"no session line", true, true, false, "ConnectionID:600\r\n", head + "FaultCode:Error\r\n\r\n",
         connKindMain, true},
    };
    for (const Case& k : cases) {
        m_conn = std::make_unique<CoreTest::PairConn>();
        c = m_conn->c;
        RegisterCompatFilter(c);
        g_fake.sessionOk = k.sessionOk;
        g_fake.registerOk = k.registerOk;
        g_fake.ssl = k.ssl;
        EXPECT_EQ(ack(k.extra), k.reply) << k.what;
        EXPECT_EQ(c->kind, k.kind) << k.what;
        EXPECT_EQ(connCloseRequested(c), k.closed) << k.what;
        if (k.kind != connKindMain) {
            EXPECT_EQ(c->ulConnSequenceFlag, kSession);
            EXPECT_EQ(c->connId, 600u);
            // The mark by which the core names this join to the link.
            EXPECT_EQ(c->connJoin, g_fake.lastJoin);
            EXPECT_NE(c->connJoin, 0u);
            EXPECT_EQ(c->tlsPending, k.kind == connKindDynamicSubTls ? 1u : 0u);
        }
    }
}

TEST_F(StringProtocolTest, PassiveConnections)
{
    m_store.spy.tables["Network"] = Json::Value(Json::objectValue);
    m_store.spy.tables["Network"]["DefaultInterface"] = "eth0";
    m_store.spy.tables["Network"]["eth0"]["IPAddress"] = "10.1.2.3";
    m_store.spy.tables["DVRIP"]["MCASTAddress"] = "239.1.1.1";
    auto add = [&](int protocol) {
        return ask(std::string("Method:AddObject\r\nParameterName:") + kPassive +
                   "\r\nConnectProtocol:" + std::to_string(protocol) + "\r\n");
    };
    auto tail = [](const std::string& reply) { return reply.substr(reply.find("FaultCode:")); };
    EXPECT_EQ(tail(add(0)), "FaultCode:OK\r\nIP:0.0.0.0\r\nPort:40500\r\nConnectionID:500\r\n\r\n");
    EXPECT_EQ(tail(add(2)), "FaultCode:OK\r\nIP:239.1.1.1\r\nPort:40501\r\nConnectionID:501\r\n\r\n");
    EXPECT_EQ(tail(add(1)), "FaultCode:OK\r\nIP:0.0.0.0\r\nPort:40502\r\nConnectionID:502\r\n\r\n");
    EXPECT_EQ(g_fake.log.back(), "register 77 502 0");
    EXPECT_EQ(tail(add(3)), "FaultCode:Error\r\n\r\n");
    m_conn->c->clientType = 9;
    EXPECT_EQ(tail(add(0)), "FaultCode:OK\r\nIP:0.0.0.0\r\nPort:0\r\nConnectionID:503\r\n\r\n");
    g_fake.addFails = true;
    EXPECT_EQ(tail(add(0)), "FaultCode:Error\r\n\r\n");
}

TEST_F(StringProtocolTest, LinksOfOtherSessionsAreNotReached)
{
    g_fake.links = {{10, static_cast<int>(kSession)}, {11, 5}};
    g_rights = {"NetConf", "Replay_01", "Monitor_*"};
    auto run = [&](const char* method, const char* name, unsigned id) {
        std::string reply = ask(std::string("TransactionID:1\r\nMethod:") + method + "\r\nParameterName:" + name +
                                "\r\nchannel:1\r\nConnectionID:" + std::to_string(id) + "\r\n");
        return reply.substr(reply.find("FaultCode:"));
    };
    EXPECT_EQ(run("GetParameterNames", "Zolva.Device.Network.PlayBack.Stop", 10), "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(run("GetParameterNames", "Zolva.Device.Network.PlayBack.Stop", 11), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(run("DeleteObject", kPort, 11), "FaultCode:Error\r\nConnectionID:11\r\n\r\n");
    EXPECT_EQ(run("DeleteObject", kPassive, 10), "FaultCode:OK\r\nConnectionID:10\r\n\r\n");
    EXPECT_EQ(g_fake.log, (std::vector<std::string>{"operation 10 5", "delete 10"}));
    EXPECT_EQ(g_fake.links.count(11), 1u);
    // A running talk refuses a second one before any link is touched.
    g_fake.talkBusy = 1;
    g_rights.insert("Talk");
    std::string reply = ask("Method:GetParameterValues\r\nParameterName:Zolva.Device.Network.Talk.General\r\n"
                            "Channel:2\r\nState:1\r\nConnectionID:10\r\n");
    EXPECT_EQ(reply.substr(reply.find("FaultCode:")), "FaultCode:Error\r\nChannel:2\r\nErrorReason:1\r\n\r\n\r\n");
    EXPECT_EQ(g_fake.log.size(), 2u);
}

TEST_F(StringProtocolTest, RegSubLink)
{
    auto reg = [&](const std::string& extra) {
        std::string reply = ask("Method:AddObject\r\nParameterName:Zolva.Device.Network.RegSubLink.Port\r\n" + extra);
        return reply.substr(reply.find("FaultCode:"));
    };
    EXPECT_EQ(reg("IP:10.0.0.9\r\nPort:9000\r\nUse:2\r\n"),
              "FaultCode:OK\r\nIP:10.0.0.9\r\nPort:9000\r\nConnectID:0\r\nUse:2\r\n\r\n\r\n");
    EXPECT_EQ(reg("IP:10.0.0.9\r\nPort:9000\r\nUse:3\r\n"),
              "FaultCode:OK\r\nIP:10.0.0.9\r\nPort:9000\r\nConnectID:500\r\nUse:3\r\n\r\n\r\n");
    EXPECT_EQ(g_fake.log.back(), "reg 500 10.0.0.9 9000");
    g_fake.addFails = true;
    EXPECT_EQ(reg("IP:10.0.0.9\r\nPort:9000\r\nUse:3\r\n"),
              "FaultCode:Error\r\nIP:10.0.0.9\r\nPort:9000\r\nConnectID:0\r\nUse:3\r\n\r\n\r\n");
}

TEST_F(StringProtocolTest, AddObjectWithoutBindingStopsAtTheSessionsLinkCap)
{
    // The real link manager: its records are what must stay bounded.
    setDynamicLinkCallsForTest(nullptr);
    CNetDynamicManager& links = *CNetDynamicManager::instance();
    m_store.spy.tables["Network"]["DefaultInterface"] = "eth0";
    m_store.spy.tables["Network"]["eth0"]["IPAddress"] = "10.1.2.3";
    const std::vector<uint8_t> request = CoreTest::message(
        0xF4, std::string("Method:AddObject\r\nParameterName:") + kPassive + "\r\nConnectProtocol:0\r\n\r\n");
    const int cap = CNetDynamicManager::maxSessionLinks;
    std::vector<int> errors;
    for (int i = 0; i < 5000; ++i) {
        CoreTest::writeAll(m_conn->peer, request);
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(request.size()));
        NetCoreIoProcess(m_conn->c);
        std::vector<uint8_t> head = CoreTest::readExactly(m_conn->peer, kDvripHeaderSize);
        ASSERT_EQ(head.size(), kDvripHeaderSize) << i;
        std::vector<uint8_t> body = CoreTest::readExactly(m_conn->peer, readLE32(head.data() + 4));
        const std::string reply(body.begin(), body.end());
        if (reply.find("FaultCode:Error\r\n") != std::string::npos)
            errors.push_back(i);
        else
            ASSERT_NE(reply.find("FaultCode:OK\r\n"), std::string::npos) << i << reply;
    }
    // Every request from the cap on is refused, and no record is kept for it.
    ASSERT_EQ(errors.size(), 5000u - cap);
    EXPECT_EQ(errors.front(), cap);
    EXPECT_EQ(links.sessionLinks(static_cast<int>(kSession)), cap);
    EXPECT_FALSE(connCloseRequested(m_conn->c));
    // The end of the login takes them all.
    links.DeleteSession(static_cast<int>(kSession));
    EXPECT_EQ(links.sessionLinks(static_cast<int>(kSession)), 0);
}

TEST_F(StringProtocolTest, RandomTextsGetOneReplyEach)
{
    g_rights = {"NetConf", "Monitor_*", "Replay_01", "Talk"};
    g_fake.links = {{3, static_cast<int>(kSession)}, {4, 9}};
    const char* const keys[] = {"TransactionID", "Method", "ParameterName", "ConnectionID", "SessionID",
                                "ConnectProtocol", "channel", "Use", "IP", "Port", "State", "Encrypt", ""};
    const char* const values[] = {"GetParameterValues", "SetParameterValues", "GetParameterNames", "AddObject",
                                  "DeleteObject", "Action", kPort, kPassive, kAck,
                                  "Zolva.Device.Network.Monitor.General", "Zolva.Device.Network.Talk.General",
                                  "Zolva.Device.PlaybackCompress.Control", "Zolva.Device.Network.RegSubLink.Port",
                                  "Zolva.Device.Network.PlayBack.Compress", "1&2&&3", "3", "4", "-1", "77",
                                  "99999999999", " 2", "", "10.0.0.1"};
    std::mt19937 random(66);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int lines = static_cast<int>(random() % 8);
        for (int i = 0; i < lines; ++i) {
            switch (random() % 6) {
            case 0:
                text += "\r\n";
                break;
            case 1:
                text += std::string(1, static_cast<char>(random() % 256));
                break;
            default:
                text += std::string(keys[random() % std::size(keys)]) + ":" + values[random() % std::size(values)] +
                        "\r\n";
            }
        }
        std::vector<uint8_t> m = CoreTest::message(0xF4, text);
        CoreTest::writeAll(m_conn->peer, m);
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(m.size()));
        NetCoreIoProcess(m_conn->c);
        std::vector<uint8_t> head = CoreTest::readExactly(m_conn->peer, 32);
        ASSERT_EQ(head.size(), 32u) << round;
        ASSERT_EQ(head[0], 0xF4) << round;
        std::vector<uint8_t> body = CoreTest::readExactly(m_conn->peer, readLE32(head.data() + 4));
        ASSERT_EQ(body.size(), readLE32(head.data() + 4)) << round;
        if (connCloseRequested(m_conn->c)) {
            EXPECT_TRUE(CoreTest::readSome(m_conn->peer, 20).empty()) << round;
            SetUp();
            g_fake.links = {{3, static_cast<int>(kSession)}, {4, 9}};
        }
    }
    EXPECT_TRUE(CoreTest::readSome(m_conn->peer, 50).empty());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
