// The handlers of types 14 (old DDNS), 140 (DDNS list), 49 (UPnP) and 19
// (NTP) against the spy store, with a network application of the test's
// own for the UPnP state; and a print listener that sees every line these
// and the other network-service converters print, none with a password.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/DdnsRecords.h"
#include "dvrip/src/config/MailRecords.h"
#include "dvrip/src/config/NetAccessRecords.h"
#include "dvrip/src/config/NetServiceHandlers.h"
#include "dvrip/src/config/RemoteStorageRecords.h"
#include "dvrip/src/config/ServiceRecords.h"
#include "dvrip/src/config/WirelessRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/PrintCapture.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_NetServiceHandlersTest {

using ConfigTest::converter;
using ConfigTest::parseJson;
using ConfigTest::same;

std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string textOf(const std::vector<uint8_t>& data)
{
    return std::string(data.begin(), data.end());
}

class CUPnPNetApp : public DVRIPTest::TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    bool getUPnPStatus(Json::Value& status) override
    {
        status = state;
        return true;
    }
    Json::Value state;
};

class NetServiceHandlerTest : public ::testing::Test {
protected:
    Json::Value& tables() { return m_store.spy.tables; }
    // A query's reply header byte 20 and text.
    std::string query(RequestHandlerFn handler, uint8_t* byte20 = nullptr)
    {
        ConfigTest::HandlerRun run;
        handler(run.request);
        if (byte20)
            *byte20 = run.reply[20];
        if (run.replies.length() < kDvripHeaderSize)
            return "NOTHING";
        return std::string(reinterpret_cast<const char*>(run.replies.data()) + kDvripHeaderSize,
                           run.replies.length() - kDvripHeaderSize);
    }
    int change(RequestHandlerFn handler, const std::string& text, uint8_t byte20 = 0)
    {
        ConfigTest::HandlerRun run(bytes(text));
        run.head[20] = byte20;
        m_store.spy.changes.clear();
        return handler(run.request);
    }
    ConfigTest::CSpyStore m_store;
};

TEST_F(NetServiceHandlerTest, OldDdnsEntry)
{
    tables() = parseJson(R"({"DDNS": [{"Enable": false, "UserName": "me", "Password": "pw", "Address": "ddns.example",
        "Port": 123456, "HostName": "h"}, {"Enable": true}]})");
    uint8_t byte20 = 0;
    EXPECT_EQ(query(&queryOldDdns, &byte20), "me&&******&&ddns.example&&12345");
    EXPECT_EQ(byte20, 1);
    tables()["DDNS"][0] = parseJson(R"({"Enable": true, "UserName": 5})");
    EXPECT_EQ(query(&queryOldDdns, &byte20), "&&&&&&0");
    EXPECT_EQ(byte20, 0);

    tables()["DDNS"][0] = parseJson(R"({"Enable": true, "UserName": "me", "Password": "pw", "HostName": "h"})");
    struct Case {
        std::string text;
        uint8_t byte20;
        const char* entry;
    } cases[] = {
        {"user&&secret&&ddns.example.org&&8080", 1, R"({"Enable": false, "UserName": "user", "Password": "secret",
            "Address": "ddns.example.org", "Port": 8080, "HostName": "h"})"},
        {std::string(40, 'u') + "&&******", 0, R"({"Enable": true, "UserName": "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu",
            "Password": "pw", "Address": "", "Port": 0, "HostName": "h"})"},
        {"", 2, R"({"Enable": true, "UserName": "", "Password": "", "Address": "", "Port": 0, "HostName": "h"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(change(&changeOldDdns, c.text, c.byte20), 0) << c.text;
        EXPECT_TRUE(same(m_store.spy.lastChange("DDNS")[0], parseJson(c.entry)))
            << c.text << ": " << Utils::jsonWriteCompact(m_store.spy.lastChange("DDNS"));
        EXPECT_TRUE(same(m_store.spy.lastChange("DDNS")[1], tables()["DDNS"][1]));
    }
    // The converter's failure is the answer.
    m_store.spy.refused = {"DDNS"};
    EXPECT_EQ(change(&changeOldDdns, "a&&b"), 1);
}

TEST_F(NetServiceHandlerTest, DdnsListFitsItsPacket)
{
    tables()["DDNS"][0]["HostName"] = "h";
    const std::string text = "0&&0&&&&&&0&&h&&&&&&&&0&&&&Manual&&";
    EXPECT_EQ(query(&queryDdnsList), text);
    // 2047 bytes are sent, 2048 are not.
    tables()["DDNS"][0]["HostName"] = std::string(2047 - (text.size() - 1), 'h');
    EXPECT_EQ(query(&queryDdnsList).size(), 2047u);
    tables()["DDNS"][0]["HostName"] = std::string(2048 - (text.size() - 1), 'h');
    EXPECT_EQ(query(&queryDdnsList), "NOTHING");

    // The change is the list text's (the row passes the extension as text).
    bool known = false;
    const CommandRow* row = findConfigType(140, 0, known);
    ASSERT_NE(row, nullptr);
    ConfigTest::HandlerRun run(bytes(std::string("0&&1&&Dyndns") + '\0' + "ignored"));
    EXPECT_EQ(runChangeForm(*row, run.request), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("DDNS")[0]["Protocol"], Json::Value("Dyndns")));
    EXPECT_TRUE(same(m_store.spy.lastChange("DDNS")[0]["Enable"], Json::Value(true)));
}

TEST_F(NetServiceHandlerTest, UPnPTable)
{
    tables()["UPnP"] = parseJson(R"({"Enable": true, "MapTable": [{"InnerPort": 80, "ServiceName": "HTTP"}]})");
    EXPECT_EQ(query(&queryUPnP), "{\"Enable\":true,\"MapTable\":[{\"InnerPort\":80,\"ServiceName\":\"HTTP\"}]}\n");
    tables().removeMember("UPnP");
    EXPECT_EQ(query(&queryUPnP), "null\n");

    // Only a JSON object is taken: anything else is not valid and stores
    // nothing.
    for (const char* text : {"", "not json", "[1, 2]", "7", "{\"a\": "})
        EXPECT_EQ(change(&changeUPnP, text), 0x20) << text;
    EXPECT_TRUE(m_store.spy.changes.empty());

    // The table as sent, then with "Enable" from the UPnP state (null
    // without a network application).
    EXPECT_EQ(change(&changeUPnP, R"({"Enable": true, "Mode": "Auto"})"), 0);
    ASSERT_EQ(m_store.spy.changes.size(), 2u);
    EXPECT_TRUE(same(m_store.spy.changes[0].value, parseJson(R"({"Enable": true, "Mode": "Auto"})")));
    EXPECT_TRUE(same(m_store.spy.changes[1].value, parseJson(R"({"Enable": null, "Mode": "Auto"})")));
    CUPnPNetApp app;
    DVRIPTest::TFakeFactory<NetApp::INetApp> factory(&app);
    app.state = parseJson(R"({"Working": false})");
    EXPECT_EQ(change(&changeUPnP, std::string(R"({"Enable": true})") + '\0' + "{"), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("UPnP"), parseJson(R"({"Enable": false})")));
    for (const auto& c : m_store.spy.changes) {
        EXPECT_EQ(c.callerWord, 0);
        EXPECT_EQ(c.option, 0x100);
    }
}

TEST_F(NetServiceHandlerTest, NtpText)
{
    tables()["NTP"] = parseJson(R"({"Enable": true, "Address": "pool.ntp.org", "Port": 70000, "UpdatePeriod": 60,
        "TimeZone": -5, "Kept": 1})");
    const std::string text = "Enable:true\r\nHost:pool.ntp.org\r\nPort:4464\r\nUpdateInterval:60\r\nTimeZone:-5\r\n\r\n";
    EXPECT_EQ(query(&queryNtp), text);
    // A host that makes the text 256 bytes or more is not sent.
    std::string fits(255 - (text.size() - 12), 'h');
    tables()["NTP"]["Address"] = fits;
    EXPECT_EQ(query(&queryNtp).size(), 255u);
    tables()["NTP"]["Address"] = fits + "h";
    EXPECT_EQ(query(&queryNtp), "NOTHING");
    // Without the table the values are zero.
    m_store.spy.refused = {"NTP"};
    EXPECT_EQ(query(&queryNtp), "Enable:false\r\nHost:\r\nPort:0\r\nUpdateInterval:0\r\nTimeZone:0\r\n\r\n");
    m_store.spy.refused.clear();

    struct Case {
        std::string text;
        int result;
        const char* ntp;  // null: nothing stored
    } cases[] = {
        {text, 0, R"({"Enable": true, "Address": "pool.ntp.org", "Port": 4464, "UpdatePeriod": 60, "TimeZone": -5})"},
        {"TimeZone: 8\r\nUpdateInterval:3600\r\nPort:70123\r\nHost:  time.example\r\nEnable:TRUE\r\n", 0,
         R"({"Enable": false, "Address": "time.example", "Port": 4587, "UpdatePeriod": 3600, "TimeZone": 8})"},
        {"Host:a\r\nPort:1\r\nUpdateInterval:1\r\nTimeZone:1\r\n\r\n", -1, nullptr},
        {"Enable:true\r\nHost:a\r\nPort:1\r\nUpdateInterval:1\r\nTimeZone:1", -1, nullptr},
        // 256 bytes fill the text without a terminator; one more is refused.
        {"Enable:true\r\nPort:1\r\nUpdateInterval:1\r\nTimeZone:1\r\nHost:" + std::string(256 - 58, 'x') + "\r\n", 0,
         nullptr},
        {"Enable:true\r\nPort:1\r\nUpdateInterval:1\r\nTimeZone:1\r\nHost:" + std::string(257 - 58, 'x') + "\r\n", -1,
         nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(change(&changeNtp, c.text), c.result) << c.text;
        if (c.result != 0) {
            EXPECT_TRUE(m_store.spy.changes.empty()) << c.text;
            continue;
        }
        Json::Value want = tables()["NTP"];
        if (c.ntp) {
            Json::Value members = parseJson(c.ntp);
            for (const std::string& name : members.getMemberNames())
                want[name] = members[name];
        } else {
            want["Address"] = std::string(256 - 58, 'x');
            want["Enable"] = true;
            want["Port"] = 1;
            want["UpdatePeriod"] = 1;
            want["TimeZone"] = 1;
        }
        EXPECT_TRUE(same(m_store.spy.lastChange("NTP"), want))
            << c.text << ": " << Utils::jsonWriteCompact(m_store.spy.lastChange("NTP"));
    }
}

// Every converter and handler of these services with a secret, both ways,
// with the print level raised: no line carries a password, key or
// community.
TEST_F(NetServiceHandlerTest, NoSecretIsPrinted)
{
    const char* secret = "Zq7secret";
    tables() = parseJson(R"({"PPPoE": {"Password": "Zq7secret"}, "DDNS": [{"Password": "Zq7secret"}],
        "Email": {"Password": "Zq7secret"}, "NAS": [{"Password": "Zq7secret"},
        {"Protocol": "ISCSI", "Password": "Zq7secret"}], "Wireless": {"3G": {"Password": "Zq7secret"}},
        "WLan": {"eth2": {"Keys": ["Zq7secret"]}}, "SNMP": {"ReadCommon": "Zq7secret", "WriteCommon": "Zq7secret"}})");
    CUPnPNetApp app;
    DVRIPTest::TFakeFactory<NetApp::INetApp> factory(&app);
    DVRIPTest::CPrintCapture printed;

    std::string shown;
    std::vector<uint8_t> record(8580, 0);
    for (const RecordSpec* spec : {&kPppoeRecord, &kOldDdnsRecord, &kFtpRecord, &kWlanRecord, &kSnmpRecord,
                                   &kIscsiRecord}) {
        std::fill(record.begin(), record.end(), 0);
        converter().getRecord(*spec, record.data(), spec->size);
        shown += std::string(record.begin(), record.end());
        converter().setRecord(*spec, record.data(), spec->size);
    }
    for (const TextSpec* spec : {&kMailText}) {
        std::string text;
        converter().getText(*spec, text);
        shown += text;
        converter().setText(*spec, "a:1&&&&&&&&&&&&Zq7secret");
    }
    std::string text;
    getDDNSConfig(text);
    shown += text;
    setDDNSConfig("0&&1&&p&&a&&1&&h&&u&&Zq7secret::1&&1&&p&&a&&1&&h&&u&&Zq7secret");
    getWirelessConfig(text);
    shown += text;
    setWirelessConfig("szPWD:Zq7secret\r\niNetType:3\r\n");
    shown += query(&queryOldDdns);
    change(&changeOldDdns, "u&&Zq7secret&&a&&1");

    printed.stop();
    EXPECT_FALSE(printed.text().empty());
    EXPECT_NE(printed.text().find("@@@@@strData: 0&&1&&p&&a&&1&&h&&u&&******::"), std::string::npos) << printed.text();
    EXPECT_NE(printed.text().find("OnQueryOldDdns: &&******&&&&0"), std::string::npos) << printed.text();
    EXPECT_EQ(printed.text().find(secret), std::string::npos) << printed.text();
    EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
