// The texts of the network services against the spy store: DNS and DHCP
// (with a network application of the test's own), the DDNS list, e-mail,
// auto-registration, transfer policy and the 3G lines. Each is a table of
// texts both ways; passwords leave masked and a mask keeps them.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/config/DdnsRecords.h"
#include "dvrip/src/config/MailRecords.h"
#include "dvrip/src/config/NetAccessRecords.h"
#include "dvrip/src/config/RegisterRecords.h"
#include "dvrip/src/config/WirelessRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_NetServiceTextsTest {

using ConfigTest::converter;
using ConfigTest::parseJson;
using ConfigTest::same;

// A network application with the interfaces eth0, eth2 and the modem, the
// modem connected.
class CNetApp : public DVRIPTest::TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    int getNetInterfaces(Json::Value& list) override
    {
        list = parseJson(R"([{"Name": "eth0", "Valid": true}, {"Name": "3G", "Type": "WCDMA,EVDO, TD-SCDMA,LTE,,CDMA1x"},
            {"Name": "eth2", "Valid": false}])");
        return 1;
    }
    bool getInterfaceStatus(const char* name, Json::Value& status) override
    {
        asked = name;
        status = parseJson(R"({"IPAddress": "10.64.1.2"})");
        return connected;
    }
    std::string asked;
    bool connected = true;
};

class NetServiceTextTest : public ::testing::Test {
protected:
    Json::Value& tables() { return m_store.spy.tables; }
    // The text of a query, "FAIL" when it fails.
    std::string query(const TextSpec& spec)
    {
        std::string text;
        return converter().getText(spec, text) == 0 ? text : "FAIL";
    }
    // The table a change hands to the store (null when none).
    Json::Value change(const TextSpec& spec, const std::string& text, const char* table)
    {
        m_store.spy.changes.clear();
        EXPECT_EQ(converter().setText(spec, text), 0) << text;
        return m_store.spy.lastChange(table);
    }
    ConfigTest::CSpyStore m_store;
};

TEST_F(NetServiceTextTest, DnsServersOfTheDefaultInterface)
{
    tables() = parseJson(R"({"Network": {"DefaultInterface": "eth2", "eth0": {"DnsServers": ["9.9.9.9"]},
        "eth2": {"DnsServers": ["10.0.0.1"]}}})");
    EXPECT_EQ(query(kDnsText), "PrimaryIp=10.0.0.1::SecondaryIp=");
    tables()["Network"]["eth2"]["DnsServers"] = parseJson(R"(["123.123.123.123.45", "8.8.8.8"])");
    EXPECT_EQ(query(kDnsText), "PrimaryIp=123.123.123.123::SecondaryIp=8.8.8.8");

    struct Case {
        const char* text;
        const char* servers;
    } cases[] = {
        {"PrimaryIp=1.1.1.1::SecondaryIp=1.0.0.1", R"(["1.1.1.1", "1.0.0.1"])"},
        {"PrimaryIp=1.1.1.1", R"(["1.1.1.1", ""])"},
        {"A=1.1.1.1::B=2.2.2.2\r\n", R"(["1.1.1.1", "2.2.2.2"])"},
        {"PrimaryIp::SecondaryIp=x=y", R"(["", "x"])"},
    };
    for (const Case& c : cases) {
        Json::Value network = change(kDnsText, c.text, "Network");
        EXPECT_TRUE(same(network["eth2"]["DnsServers"], parseJson(c.servers))) << c.text;
        EXPECT_TRUE(same(network["eth0"], tables()["Network"]["eth0"])) << c.text;
    }
}

TEST_F(NetServiceTextTest, DhcpOfTheListedInterfaces)
{
    tables() = parseJson(R"({"Network": {"DefaultInterface": "eth0", "eth0": {"DhcpEnable": true}}})");
    // Without a network application nothing is listed or changed.
    std::string text = "left";
    EXPECT_EQ(getDHCPConfig(text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(setDHCPConfig("eth0::0"), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("Network"), tables()["Network"]));

    CNetApp app;
    DVRIPTest::TFakeFactory<NetApp::INetApp> factory(&app);
    ASSERT_EQ(getDHCPConfig(text), 0);
    EXPECT_EQ(text, "eth0::1");
    tables()["Network"]["eth2"]["DhcpEnable"] = false;
    ASSERT_EQ(getDHCPConfig(text), 0);
    EXPECT_EQ(text, "eth0::1&&eth2::0");

    // Two interfaces besides the modem take two entries; only "0" is off.
    struct Case {
        const char* text;
        const char* network;
    } cases[] = {
        {"eth0::0&&eth2::&&eth9::0", R"({"eth0": {"DhcpEnable": false}, "eth2": {"DhcpEnable": true}})"},
        {"eth0::2", R"({"eth0": {"DhcpEnable": true}, "eth2": {"DhcpEnable": false}})"},
        {"wlan0::0", R"({"eth0": {"DhcpEnable": true}, "eth2": {"DhcpEnable": false},
            "wlan0": {"DhcpEnable": false}})"},
    };
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        ASSERT_EQ(setDHCPConfig(c.text), 0) << c.text;
        Json::Value want = parseJson(c.network);
        want["DefaultInterface"] = "eth0";
        EXPECT_TRUE(same(m_store.spy.lastChange("Network"), want))
            << c.text << ": " << Utils::jsonWriteCompact(m_store.spy.lastChange("Network"));
    }
    // A name of a member of another kind refuses the change.
    m_store.spy.changes.clear();
    EXPECT_EQ(setDHCPConfig("DefaultInterface::1"), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

const char* const kDdnsTable = R"({"DDNS": [
    {"Enable": true, "Protocol": "Dyndns", "Address": "members.dyndns.org", "Port": 80, "HostName": "cam.dyndns.org",
     "UserName": "me", "Password": "pw", "KeepAlive": 10, "EmailAddress": "me@example.net",
     "DefaultHostName": {"Enable": true, "HostName": "abc.example.net"}},
    {"Enable": false, "Protocol": "NO-IP", "Address": "dynupdate.no-ip.com", "Port": 8245, "HostName": "x",
     "UserName": "", "Password": "", "KeepAlive": 2, "EmailAddress": 5,
     "DefaultHostName": {"Enable": false, "HostName": ""}}]})";

TEST_F(NetServiceTextTest, DdnsList)
{
    tables() = parseJson(kDdnsTable);
    std::string text;
    ASSERT_EQ(getDDNSConfig(text), 0);
    EXPECT_EQ(text,
              "0&&1&&Dyndns&&members.dyndns.org&&80&&cam.dyndns.org&&me&&******&&Dyndns&&600&&me@example.net&&Default"
              "&&abc.example.net::"
              "1&&0&&NO-IP&&dynupdate.no-ip.com&&8245&&x&&&&&&NO-IP&&120&&&&Manual&&");
    tables()["DDNS"] = Json::Value(Json::arrayValue);
    ASSERT_EQ(getDDNSConfig(text), 0);
    EXPECT_EQ(text, "");

    tables() = parseJson(kDdnsTable);
    struct Case {
        const char* text;
        const char* entries;  // the table after the change
    } cases[] = {
        // The query's own text keeps the table; field 0 and the protocol
        // copy are not read, keep-alive seconds become minutes.
        {"7&&1&&Dyndns&&members.dyndns.org&&80&&cam.dyndns.org&&me&&******&&Other&&630&&&&Default&&abc.example.net::"
         "9&&0&&NO-IP&&dynupdate.no-ip.com&&8245&&x&&&&&&NO-IP&&120&&&&Manual&&",
         nullptr},
        // Lower-case "default", an empty keep-alive, a new password; the
        // second entry keeps what a short entry lacks.
        {"0&&&&Dyndns&&a.example&&81&&h&&me&&secret&&&&&&&&default&&::1&&0&&NO-IP",
         R"([{"Enable": true, "Protocol": "Dyndns", "Address": "a.example", "Port": 81, "HostName": "h",
              "UserName": "me", "Password": "secret", "KeepAlive": 0, "EmailAddress": "me@example.net",
              "DefaultHostName": {"Enable": false, "HostName": ""}},
             {"Enable": false, "Protocol": "NO-IP", "Address": "dynupdate.no-ip.com", "Port": 8245, "HostName": "x",
              "UserName": "", "Password": "", "KeepAlive": 2, "EmailAddress": 5,
              "DefaultHostName": {"Enable": false, "HostName": ""}}])"},
        // Three entries grow the table; the third holds what it gave.
        {"0&&1::1&&0::2&&1&&P&&addr&&90&&h&&u&&p&&P&&90",
         R"([{"Enable": true, "Protocol": "Dyndns", "Address": "members.dyndns.org", "Port": 80,
              "HostName": "cam.dyndns.org", "UserName": "me", "Password": "pw", "KeepAlive": 10,
              "EmailAddress": "me@example.net", "DefaultHostName": {"Enable": true, "HostName": "abc.example.net"}},
             {"Enable": false, "Protocol": "NO-IP", "Address": "dynupdate.no-ip.com", "Port": 8245, "HostName": "x",
              "UserName": "", "Password": "", "KeepAlive": 2, "EmailAddress": 5,
              "DefaultHostName": {"Enable": false, "HostName": ""}},
             {"Enable": true, "Protocol": "P", "Address": "addr", "Port": 90, "HostName": "h", "UserName": "u",
              "Password": "p", "KeepAlive": 1}])"},
    };
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        ASSERT_EQ(setDDNSConfig(c.text), 0) << c.text;
        Json::Value want = c.entries ? parseJson(c.entries) : tables()["DDNS"];
        EXPECT_TRUE(same(m_store.spy.lastChange("DDNS"), want))
            << c.text << ": " << Utils::jsonWriteCompact(m_store.spy.lastChange("DDNS"));
    }
    m_store.spy.refused = {"DDNS"};
    EXPECT_EQ(getDDNSConfig(text), 1);
    EXPECT_EQ(setDDNSConfig("0&&1"), 1);
}

const char* const kMailTable = R"({"Email": {"Address": "smtp.example.net", "Port": 25,
    "Receivers": ["a@example.net"], "SendAddress": "cam@example.net", "UserName": "cam", "Password": "pw",
    "Title": "Alarm", "Enable": true, "SslEnable": false, "TlsEnable": true, "SendInterv": 60,
    "Anonymous": false, "AttachEnable": true, "Other": 1}})";

TEST_F(NetServiceTextTest, MailTextAndItsSwitches)
{
    tables() = parseJson(kMailTable);
    const std::string one =
        "smtp.example.net:25&&a@example.net&&&&&&cam@example.net&&cam&&******&&Alarm&&&&&&&&true&&2&&60&&false&&true";
    EXPECT_EQ(query(kMailText), one);
    // What the query shows is taken back unchanged.
    EXPECT_TRUE(same(change(kMailText, one, "Email"), parseJson(R"({"Address": "smtp.example.net", "Port": 25,
        "Receivers": ["a@example.net", "", ""], "SendAddress": "cam@example.net", "UserName": "cam",
        "Password": "pw", "Title": "Alarm", "Enable": true, "SslEnable": 2, "TlsEnable": true, "SendInterv": 60,
        "Anonymous": false, "AttachEnable": true, "Other": 1})")));

    // Five receivers send three; the security modes; a stored mode number
    // is shown as the change stored it.
    tables()["Email"]["Receivers"] = parseJson(R"(["r1", "r2", "r3", "r4", "r5"])");
    struct Mode {
        const char* ssl;
        const char* tls;
        const char* shown;
    } modes[] = {
        {"true", "true", "1"}, {"false", "true", "2"}, {"1", "null", "1"}, {"2", "true", "2"},
        {"0", "true", "0"},    {"false", "1", "0"},    {"null", "null", "0"},
    };
    for (const Mode& m : modes) {
        tables()["Email"]["SslEnable"] = parseJson(m.ssl);
        tables()["Email"]["TlsEnable"] = parseJson(m.tls);
        std::string text = query(kMailText);
        EXPECT_NE(text.find("&&r1&&r2&&r3&&cam@"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.find("&&Alarm&&&&&&&&true&&") + 21, 1), m.shown) << m.ssl << " " << m.tls;
    }

    struct Case {
        const char* text;
        const char* members;  // what the change stores, besides the stored rest
    } cases[] = {
        // Both spellings of "false" switch anonymous login and attachments
        // off; the enable field only for "false".
        {"s:1&&&&&&&&&&&&******&&&&&&&&&&False&&1&&0&&false&&False",
         R"({"Address": "s", "Port": 1, "Receivers": ["", "", "", "r4", "r5"], "SendAddress": "", "UserName": "",
             "Password": "pw", "Title": "", "Enable": true, "SslEnable": 1, "SendInterv": 0, "Anonymous": false,
             "AttachEnable": false})"},
        {"s:x&&r&&&&&&&&&&new&&&&&&&&&&false&&9&&-3&&FALSE&&",
         R"({"Address": "s", "Port": 0, "Receivers": ["r", "", "", "r4", "r5"], "SendAddress": "", "UserName": "",
             "Password": "new", "Title": "", "Enable": false, "SslEnable": 9, "SendInterv": -3, "Anonymous": true,
             "AttachEnable": true})"},
        // A short text changes only what it carries.
        {"mail.example.org:587", R"({"Address": "mail.example.org", "Port": 587})"},
        {"mail.example.org&&x@example.org", R"({"Address": "mail.example.org", "Port": 0,
             "Receivers": ["x@example.org", "r2", "r3", "r4", "r5"]})"},
    };
    for (const Case& c : cases) {
        tables() = parseJson(kMailTable);
        tables()["Email"]["Receivers"] = parseJson(R"(["r1", "r2", "r3", "r4", "r5"])");
        Json::Value want = tables()["Email"];
        Json::Value members = parseJson(c.members);
        for (const std::string& name : members.getMemberNames())
            want[name] = members[name];
        Json::Value stored = change(kMailText, c.text, "Email");
        EXPECT_TRUE(same(stored, want)) << c.text << ": " << Utils::jsonWriteCompact(stored);
    }
}

TEST_F(NetServiceTextTest, RegistrationAndTransferPolicy)
{
    tables() = parseJson(R"({"DVRIP": {"RegisterServer": {"Enable": false, "DeviceID": "", "Servers": []},
        "StreamPolicy": "AutoAdapt", "TCPPort": 37777}})");
    EXPECT_EQ(query(kRegisterText), "||0|");
    tables()["DVRIP"]["RegisterServer"] = parseJson(R"({"Enable": true, "DeviceID": "dev001",
        "Servers": [{"Address": "10.1.1.5", "Port": 9500}, {"Address": "10.1.1.6", "Port": 123456}]})");
    EXPECT_EQ(query(kRegisterText), "10.1.1.5::9500&&10.1.1.6::12345||1|dev001");

    struct Register {
        const char* text;
        const char* server;  // "RegisterServer" after the change
    } registers[] = {
        // A surplus server is ignored; a missing one is emptied.
        {"a::1&&b::2&&c::3||0|id", R"({"Enable": false, "DeviceID": "id",
            "Servers": [{"Address": "a", "Port": 1}, {"Address": "b", "Port": 2}]})"},
        {"a::1||1|", R"({"Enable": true, "DeviceID": "",
            "Servers": [{"Address": "a", "Port": 1}, {"Address": "", "Port": 0}]})"},
        {"||", R"({"Enable": true, "DeviceID": "",
            "Servers": [{"Address": "", "Port": 0}, {"Address": "", "Port": 0}]})"},
    };
    for (const Register& r : registers) {
        Json::Value dvrip = change(kRegisterText, r.text, "DVRIP");
        EXPECT_TRUE(same(dvrip["RegisterServer"], parseJson(r.server)))
            << r.text << ": " << Utils::jsonWriteCompact(dvrip["RegisterServer"]);
        EXPECT_EQ(dvrip["TCPPort"].asInt(), 37777);
    }

    struct Policy {
        const char* stored;
        const char* text;
    } shown[] = {{"None", "0"}, {"Quality", "1::ImgQlty-First"}, {"Fluency", "1::Fluency-First"},
                 {"AutoAdapt", "1::Auto"}, {"Smooth", "1::"}};
    for (const Policy& p : shown) {
        tables()["DVRIP"]["StreamPolicy"] = p.stored;
        EXPECT_EQ(query(kTransferPolicyText), p.text);
    }
    tables()["DVRIP"]["StreamPolicy"] = "Fluency";
    struct Received {
        const char* text;
        const char* policy;
    } received[] = {{"1::Auto", "AutoAdapt"}, {"0::Auto", "None"}, {"1::auto", "Fluency"},
                    {"1::ImgQlty-First\r\n", "Quality"}, {"1::Smooth", "Fluency"}, {"", "Fluency"}};
    for (const Received& r : received)
        EXPECT_EQ(change(kTransferPolicyText, r.text, "DVRIP")["StreamPolicy"].asString(), r.policy) << r.text;
}

std::string timeLines(int count, int first)
{
    std::string lines;
    for (int k = 0; k < count; ++k)
        lines += "TimeSection:" + std::to_string(first + k) + " 08:00:00-18:00:00\r\n";
    return lines;
}

TEST_F(NetServiceTextTest, ModemLines)
{
    Json::Value sections(Json::arrayValue);
    for (int day = 0; day < 2; ++day)
        for (int k = 0; k < 6; ++k)
            sections[day][k] = std::to_string(day * 6 + k) + " 00:00:00-24:00:00";
    tables()["Wireless"]["3G"] = parseJson(R"({"Enable": true, "WorkMode": "WCDMA", "APN": "cmnet",
        "DailNumber": "*99#", "UserName": "card", "Password": "pw", "KeppAlive": 70000, "Activate": true})");
    tables()["Wireless"]["3G"]["TimeSection"] = sections;

    // Without a network application there is no text.
    std::string text = "left";
    EXPECT_EQ(getWirelessConfig(text), 1);
    EXPECT_EQ(text, "left");

    CNetApp app;
    DVRIPTest::TFakeFactory<NetApp::INetApp> factory(&app);
    ASSERT_EQ(getWirelessConfig(text), 0);
    std::string want =
        "iEnable:1\r\niNetType:2\r\nszAPN:cmnet\r\nszDialNum:*99#\r\nszUserName:card\r\nszPWD:******\r\n"
        "iAccessStat:1\r\nszDevIP:10.64.1.2\r\nszSubNetMask:\r\nszGateWay:\r\nTypeMask:36\r\niKeepLive:70000\r\n";
    for (int k = 0; k < 12; ++k)
        want += "TimeSection:" + std::to_string(k) + " 00:00:00-24:00:00\r\n";
    want += "Activate:True\r\n";
    EXPECT_EQ(text, want);
    EXPECT_EQ(app.asked, "3G");
    app.connected = false;
    tables()["Wireless"]["3G"]["WorkMode"] = "LTE";
    ASSERT_EQ(getWirelessConfig(text), 0);
    EXPECT_NE(text.find("iNetType:\r\nszAPN"), std::string::npos) << text;
    EXPECT_NE(text.find("iAccessStat:0\r\nszSubNetMask"), std::string::npos) << text;

    // Changes: the keep-alive range, the work mode, the password's colon
    // and mask, the exact "True", and at most 42 time lines.
    tables()["Wireless"]["3G"]["WorkMode"] = "Auto";
    struct Case {
        std::string text;
        int result;
        const char* members;  // null: nothing written
    } cases[] = {
        {"iEnable:0\r\niKeepLive:70000\r\n", 32, nullptr},
        {"iKeepLive:-1\r\n", 32, nullptr},
        {"iNetType:2\r\niKeepLive:65535\r\n", 0x02, R"({"WorkMode": "WCDMA", "KeppAlive": 65535})"},
        {"iNetType:0\r\niNetType:9\r\niNetType:\r\n", 0, R"({"WorkMode": "Auto"})"},
        {"szPWD:a:b\r\nActivate:true\r\niEnable:x\r\nszAPN:\r\n", 0,
         R"({"Password": "a", "Activate": false, "Enable": true, "APN": ""})"},
        {"szPWD:******\r\nszDialNum:#777\r\nszUserName:u\r\nunknown:1\r\n\r\niEnable:0\r\n", 0,
         R"({"DailNumber": "#777", "UserName": "u"})"},
        {timeLines(43, 100) + "Activate:False\r\n", 0, nullptr},
    };
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        EXPECT_EQ(setWirelessConfig(c.text), c.result) << c.text;
        if (c.result == 32) {
            EXPECT_TRUE(m_store.spy.changes.empty()) << c.text;
            continue;
        }
        Json::Value want = tables()["Wireless"]["3G"];
        if (c.members) {
            Json::Value members = parseJson(c.members);
            for (const std::string& name : members.getMemberNames())
                want[name] = members[name];
        } else {
            for (int k = 0; k < 42; ++k)
                want["TimeSection"][k / 6][k % 6] = std::to_string(100 + k) + " 08:00:00-18:00:00";
        }
        EXPECT_TRUE(same(m_store.spy.lastChange("Wireless")["3G"], want))
            << c.text << ": " << Utils::jsonWriteCompact(m_store.spy.lastChange("Wireless"));
    }
    EXPECT_EQ(setWirelessConfig(""), 1);
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
