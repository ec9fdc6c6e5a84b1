// The IPv4 and IPv6 network records against the spy store, the IPv6
// change's checks with a network application that lists interfaces, and
// the console's way to the network record.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "app/local/INetApp.h"
#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/DvripConsole.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/NetworkRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/FakeNetApp.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_NetworkRecordsTest {

using ConfigTest::CFakeNetApp;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::Record;
using ConfigTest::same;

class CFakeMagicBox : public DVRIPTest::TFake<Manager::IMagicBox> {
public:
    bool reboot() override
    {
        ++reboots;
        return true;
    }
    int reboots = 0;
};

const char* const kNetTables = R"({
    "Network": {"Hostname": "a-rather-long-hostname", "DefaultInterface": "eth0",
                "eth0": {"IPAddress": "192.168.1.108", "SubnetMask": "255.255.255.0",
                         "DefaultGateway": "192.168.1.1", "DnsServers": ["8.8.8.8", "8.8.4.4"], "MTU": 1500}},
    "DVRIP": {"TCPPort": 37777, "UDPPort": 37778, "SSLPort": 37776, "MaxConnections": 10,
              "MCASTAddress": "239.255.42.42", "MCASTPort": 36666, "MCASTEnable": true, "MonMode": "UDP",
              "TLSCertPath": "kept"},
    "Web": {"Port": 80},
    "Https": {"Port": 443, "Enable": true},
    "AlarmServer": {"Enable": true, "Address": "10.0.0.9", "Port": 15002},
    "IPv6": {"eth0": {"LinkLocalAddress": "fe80::1", "IPAddress": "2001:db8::10", "Prefix": 64,
                      "DefaultGateway": "2001:db8::1", "DhcpEnable": true,
                      "DnsServers": ["2001:db8::53", "2001:db8::54"]}}
})";

// The IPv4 record of kNetTables, written by offset from its layout.
Record netRecord(uint8_t fill = 0)
{
    Record r(88, fill);
    r.text(8, std::string("a-rather-long-h") + '\0')
        .u32(24, 0x6C01A8C0)
        .u32(28, 0x00FFFFFF)
        .u32(32, 0x0101A8C0)
        .u32(36, 0x08080808)
        .u32(40, 0x0900000A)
        .u16(44, 15002)
        .u16(62, 80)
        .u16(64, 443)
        .u16(66, 37777)
        .u16(68, 10)
        .u16(70, 37776)
        .u16(72, 37778)
        .u32(76, 0x2A2AFFEF)
        .u16(80, 36666)
        .u8(82, 1)
        .u8(84, 1);
    r.bytes[47] = (fill & ~1) | 1;
    return r;
}

class NetworkRecordTest : public ::testing::Test {
protected:
    void SetUp() override { m_store.spy.tables = parseJson(kNetTables); }
    Json::Value& tables() { return m_store.spy.tables; }
    ConfigTest::CSpyStore m_store;
};

TEST_F(NetworkRecordTest, IPv4Query)
{
    // Bytes the layout leaves alone keep the caller's; the host name is cut
    // to 15 characters; bit 0 of byte 47 only.
    Record r(88, 0xEE);
    ASSERT_EQ(getNetConfig(r.data(), 88), 0);
    EXPECT_EQ(hexOf(r.data(), 88), hexOf(netRecord(0xEE).data(), 88));

    // A mode the table does not know reads as TCP; a refused "Https"
    // leaves its bytes, a missing one reads as 0.
    tables()["DVRIP"]["MonMode"] = "RTP";
    m_store.spy.refused.insert("Https");
    ASSERT_EQ(getNetConfig(r.data(), 88), 0);
    EXPECT_EQ(r.bytes[82], 0);
    EXPECT_EQ(r.bytes[64] | r.bytes[65] << 8, 443);
    m_store.spy.refused.clear();
    tables().removeMember("Https");
    ASSERT_EQ(getNetConfig(r.data(), 88), 0);
    EXPECT_EQ(r.bytes[64] | r.bytes[65] << 8, 0);

    // Without "eth0" the query fails.
    tables()["Network"].removeMember("eth0");
    EXPECT_EQ(getNetConfig(r.data(), 88), 1);
}

TEST_F(NetworkRecordTest, IPv4Change)
{
    Record r = netRecord();
    r.text(8, std::string("cam2") + std::string(12, '\0')).u32(24, 0x0A01A8C0).u16(68, 0).u8(82, 2).u8(84, 0);
    ASSERT_EQ(setNetConfig(r.data(), 88), 0);
    EXPECT_EQ(m_store.spy.changedTables(),
              (std::vector<std::string>{"Network", "Web", "Https", "DVRIP", "AlarmServer"}));
    EXPECT_TRUE(same(m_store.spy.lastChange("Network"), parseJson(R"({"Hostname": "cam2", "DefaultInterface": "eth0",
        "eth0": {"IPAddress": "192.168.1.10", "SubnetMask": "255.255.255.0", "DefaultGateway": "192.168.1.1",
                 "DnsServers": ["8.8.8.8", "8.8.4.4"], "MTU": 1500}})")));
    // A limit of 0 connections is written as 1.
    EXPECT_TRUE(same(m_store.spy.lastChange("DVRIP"), parseJson(R"({"TCPPort": 37777, "UDPPort": 37778, "SSLPort": 37776,
        "MaxConnections": 1, "MCASTAddress": "239.255.42.42", "MCASTPort": 36666, "MCASTEnable": true,
        "MonMode": "MCAST", "TLSCertPath": "kept"})")));
    EXPECT_TRUE(same(m_store.spy.lastChange("Web"), parseJson(R"({"Port": 80})")));
    EXPECT_TRUE(same(m_store.spy.lastChange("Https"), parseJson(R"({"Port": 443, "Enable": true})")));
    EXPECT_TRUE(same(m_store.spy.lastChange("AlarmServer"),
                     parseJson(R"({"Enable": false, "Address": "10.0.0.9", "Port": 15002})")));

    // An unknown mode fails before "DVRIP"; a refused "Https" fails after
    // "Network" and "Web"; no "eth0" answers -1 and writes nothing.
    struct Case {
        uint8_t mode;
        const char* refused;
        bool noEth0;
        int result;
        std::vector<std::string> written;
    } cases[] = {
        {3, "", false, 1, {"Network", "Web", "Https"}},
        {0, "Https", false, 1, {"Network", "Web"}},
        {0, "", true, -1, {}},
    };
    for (const Case& c : cases) {
        tables() = parseJson(kNetTables);
        if (c.noEth0)
            tables()["Network"].removeMember("eth0");
        m_store.spy.refused = {c.refused};
        m_store.spy.changes.clear();
        r.u8(82, c.mode);
        EXPECT_EQ(setNetConfig(r.data(), 88), c.result) << int(c.mode) << c.refused;
        EXPECT_EQ(m_store.spy.changedTables(), c.written) << int(c.mode) << c.refused;
    }
    EXPECT_EQ(setNetConfig(nullptr, 88), 1);
}

TEST_F(NetworkRecordTest, AddressChangeThatNeedsAReboot)
{
    CFakeMagicBox box;
    DVRIPTest::TFakeFactory<Manager::IMagicBox> factory(&box);
    m_store.spy.wordToReturn = 0x02;
    Record same = netRecord();
    EXPECT_EQ(setNetConfig(same.data(), 88), 0x02);
    EXPECT_EQ(box.reboots, 0);  // the address stayed
    Record moved = netRecord();
    moved.u32(24, 0x0A01A8C0);
    EXPECT_EQ(setNetConfig(moved.data(), 88), 0x02);
    EXPECT_EQ(box.reboots, 1);
    m_store.spy.wordToReturn = 0x01;
    EXPECT_EQ(setNetConfig(moved.data(), 88), 0x01);
    EXPECT_EQ(box.reboots, 1);
}

TEST_F(NetworkRecordTest, IPv6QueryShowsTheLinkLocalAddress)
{
    Record r(468);
    ASSERT_EQ(getNetIPv6Config(r.data(), 468), 0);
    Record want(468);
    want.text(0, "fe80::1").text(44, "2001:db8::10").u32(84, 64).text(88, "2001:db8::1").text(132, "2001:db8::53")
        .text(172, "2001:db8::54");  // DHCP reads as off
    EXPECT_EQ(hexOf(r.data(), 468), hexOf(want.data(), 468));
    tables()["IPv6"].removeMember("eth0");
    EXPECT_EQ(getNetIPv6Config(r.data(), 468), 1);
}

class IPv6ChangeTest : public NetworkRecordTest {
protected:
    // The change handler on a record; the reply's byte 24 is always 1.
    int change(const Record& record)
    {
        uint8_t byte24 = 0;
        int result = ConfigTest::changeResult(&changeNetIPv6, record.bytes, &byte24);
        EXPECT_EQ(byte24, 1);
        return result;
    }
    static Record valid()
    {
        Record r(468);
        r.text(0, "fe80::2").text(44, "2001:db8::20").u32(84, 64).text(88, "2001:db8::fe").u32(128, 1)
            .text(132, "2001:4860:4860::8888").text(172, "2001:4860:4860::8844");
        return r;
    }
};

TEST_F(IPv6ChangeTest, ChecksThenTheInterfaceGuard)
{
    // Without a network application the change ends at its guard.
    EXPECT_EQ(change(valid()), -1);
    EXPECT_TRUE(m_store.spy.changes.empty());

    CFakeNetApp app;
    DVRIPTest::TFakeFactory<NetApp::INetApp> factory(&app);
    app.interfaces = parseJson(R"([{"Name": "eth0", "Valid": true}, {"Name": "3G", "Type": "WCDMA"}])");
    ASSERT_EQ(change(valid()), 0);
    // The address is never changed from here; the link-local address is.
    EXPECT_TRUE(same(m_store.spy.lastChange("IPv6"), parseJson(R"({"eth0": {"LinkLocalAddress": "fe80::2",
        "IPAddress": "2001:db8::10", "Prefix": 64, "DefaultGateway": "2001:db8::fe", "DhcpEnable": 1,
        "DnsServers": ["2001:4860:4860::8888", "2001:4860:4860::8844"]}})")));
    EXPECT_EQ(m_store.spy.changes.back().callerWord, 0);
    EXPECT_EQ(m_store.spy.changes.back().option, 0x100);

    struct Case {
        const char* what;
        Record record;
    } cases[] = {
        {"88 bytes", Record(88)},
        {"gateway outside the prefix", valid().text(88, "2001:db9::fe")},
        {"prefix 200", valid().u32(84, 200)},
        {"prefix -1", valid().u32(84, 0xFFFFFFFF)},
        {"address not IPv6", valid().text(44, "192.168.1.1\0\0\0")},
        {"empty DNS", valid().text(172, std::string(40, '\0'))},
        {"DNS without its end", valid().text(132, std::string(40, '1'))},
    };
    m_store.spy.changes.clear();
    for (const Case& c : cases)
        EXPECT_EQ(change(c.record), -1) << c.what;
    EXPECT_TRUE(m_store.spy.changes.empty());

    // A wider prefix may take the gateway in; two wired interfaces, or
    // none, stop the change; "IPv6" without "eth0" too.
    EXPECT_EQ(change(valid().text(88, "2001:db9::fe").u32(84, 16)), 0);
    for (const char* list : {R"([{"Name": "eth0"}, {"Name": "eth1"}])", R"([{"Name": "wlan0"}])", R"({})"}) {
        app.interfaces = parseJson(list);
        EXPECT_EQ(change(valid()), -1) << list;
    }
    app.interfaces = parseJson(R"([{"Name": "eth1"}])");
    tables()["IPv6"] = parseJson(R"({"eth1": {}})");
    EXPECT_EQ(change(valid()), -1);
}

TEST_F(NetworkRecordTest, ConsoleReachesTheRecord)
{
    installNetRecordAccess();
    char word[] = "-a";
    char address[] = "10.1.2.3";
    char mask[] = "255.0.0.0";
    char* argv[] = {word, address, mask};
    CDvripConsole::onConsole(3, argv);
    Json::Value network = m_store.spy.lastChange("Network");
    EXPECT_EQ(network["eth0"]["IPAddress"].asString(), "10.1.2.3");
    EXPECT_EQ(network["eth0"]["SubnetMask"].asString(), "255.0.0.0");
    EXPECT_EQ(network["eth0"]["DefaultGateway"].asString(), "192.168.1.1");
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
