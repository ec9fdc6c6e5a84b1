// The network interface (type 39) and wireless scan (type 135) handlers
// against the spy store and a network application of the test's own.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/INetApp.h"
#include "dvrip/src/config/InterfaceHandlers.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/config/tests/FakeNetApp.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_InterfaceHandlersTest {

using ConfigTest::CFakeNetApp;
using ConfigTest::parseJson;
using ConfigTest::same;

std::string textOf(const std::vector<uint8_t>& data)
{
    return std::string(data.begin(), data.end());
}

class InterfaceHandlerTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        m_store.spy.tables["Network"] = parseJson(R"({"DefaultInterface": "eth0",
            "eth0": {"IPAddress": "10.0.0.2", "SubnetMask": "255.0.0.0", "DefaultGateway": "10.0.0.1",
                     "PhysicalAddress": "00:00:00:00:00:01"},
            "bond0": {"IPAddress": "10.1.0.2", "Mode": "BalanceRR", "Bonding": true}})");
    }
    void withApp() { m_appFactory = std::make_unique<DVRIPTest::TFakeFactory<NetApp::INetApp>>(&m_app); }
    Json::Value& network() { return m_store.spy.tables["Network"]; }
    // A change handler's flags, with the store's changes of this run only.
    int change(RequestHandlerFn handler, const std::string& text)
    {
        m_store.spy.changes.clear();
        return ConfigTest::changeResult(handler, std::vector<uint8_t>(text.begin(), text.end()));
    }

    CFakeNetApp m_app;
    std::unique_ptr<DVRIPTest::TFakeFactory<NetApp::INetApp>> m_appFactory;
};

TEST_F(InterfaceHandlerTest, InterfaceEntriesInNameOrder)
{
    withApp();
    m_app.interfaces = parseJson(R"([{"Name": "eth10"}, {"Name": "bond0"}, {"Name": "3G"}, null, 7,
        {"Name": 5}, {"Name": "eth2"}, {"Name": "wlan0"}, {"Name": "bond1"}])");
    network()["eth2"] = parseJson(R"({"IPAddress": "1.1.1.2", "SubnetMask": "255.255.255.0",
        "DefaultGateway": "1.1.1.1", "PhysicalAddress": "aa:bb:cc:dd:ee:ff", "Mode": "BalanceXOR"})");
    network()["bond1"] = parseJson(R"({"IPAddress": 5, "Mode": "Broadcast"})");
    m_app.defaultEth["Name"] = "bond0";
    EXPECT_EQ(textOf(ConfigTest::queryRecords(&queryNetInterface)),
              "eth2::1.1.1.2::255.255.255.0::1.1.1.1::aa:bb:cc:dd:ee:ff::balance::Auto::Auto"
              "&&eth10::::::::::balance::Auto::Auto"
              "&&bond0::10.1.0.2::::::::balance::Auto::Auto"
              "&&bond1::::::::::fault-toerant::Auto::Auto");

    // Without "Network" the entries are dropped, the reply stays.
    m_store.spy.refused = {"Network"};
    ConfigTest::HandlerRun run;
    EXPECT_EQ(queryNetInterface(run.request), 0);
    EXPECT_EQ(run.replies.length(), kDvripHeaderSize);
}

TEST_F(InterfaceHandlerTest, BondModeTexts)
{
    // An interface's own mode, else that of the default interface.
    struct Case {
        Json::Value mode;         // null: no "Mode"
        Json::Value defaultMode;  // of eth0, the default interface
        const char* text;
    } cases[] = {
        {"BalanceRR", "ActiveBackup", "balance"},
        {"Balance", "ActiveBackup", "balance"},
        {"Broadcast", "BalanceRR", "fault-toerant"},
        {"ActiveBackup", "BalanceRR", "fault-toerant"},
        {"ActiveBackupX", "BalanceRR", "balance"},
        {"balanceRR", "Broadcast", "fault-toerant"},
        {Json::Value(3), "BalanceRR", "balance"},
        {Json::Value(), "ActiveBackup", "fault-toerant"},
        {Json::Value(), "Balance-alb", "balance"},
        {Json::Value(), "Other", "multi"},
        {Json::Value(), Json::Value(), "multi"},
    };
    withApp();
    m_app.interfaces = parseJson(R"([{"Name": "bond0"}])");
    m_app.defaultEth["Name"] = "eth0";
    for (const Case& c : cases) {
        network()["bond0"] = Json::Value(Json::objectValue);
        if (!c.mode.isNull())
            network()["bond0"]["Mode"] = c.mode;
        network()["eth0"].removeMember("Mode");
        if (!c.defaultMode.isNull())
            network()["eth0"]["Mode"] = c.defaultMode;
        std::string text;
        ASSERT_TRUE(appendInterfaceEntries("bond", text));
        EXPECT_EQ(text, std::string("bond0::::::::::") + c.text + "::Auto::Auto") << Utils::jsonWriteCompact(c.mode) << Utils::jsonWriteCompact(c.defaultMode);
    }

    // The default interface must be a text naming one of "Network", and
    // there must be a network application to name it.
    network()["eth0"]["Mode"] = "Broadcast";
    EXPECT_EQ(defaultBondMode(network()), "fault-toerant");
    for (const char* info : {R"({"Name": "eth5"})", R"({"Name": 0})", "{}"}) {
        m_app.defaultEth = parseJson(info);
        EXPECT_EQ(defaultBondMode(network()), "multi") << info;
    }
    m_app.defaultEth["Name"] = "eth0";
    m_appFactory.reset();
    EXPECT_EQ(defaultBondMode(network()), "multi");
}

TEST_F(InterfaceHandlerTest, InterfaceKinds)
{
    // Without a network application: only the default interface.
    EXPECT_EQ(textOf(ConfigTest::queryRecords(&queryNetInterfaceType)), "&&eth0");

    withApp();
    network()["wlan0"]["PhysicalAddress"] = "00:00:00:00:00:0a";
    network()["fib"] = Json::Value(Json::objectValue);
    network()["x"] = "text";
    network()["3G"] = Json::Value(Json::objectValue);
    network()["nul"] = Json::Value();
    m_app.interfaces = parseJson(R"([{"Name": "3G", "Type": "Normal"},
        {"Name": "eth0", "Type": "Normal", "Valid": true},
        {"Name": "wlan0", "Type": "Wireless", "Valid": false},
        {"Name": "eth9", "Type": "Normal"}, {"Name": "nul"},
        {"Name": "fib", "Type": "Fiber", "Valid": 1},
        {"Name": "x", "Type": "Other", "Valid": true}])");
    // The separator goes by list position: the skipped 3G still leads to "::".
    EXPECT_EQ(textOf(ConfigTest::queryRecords(&queryNetInterfaceType)),
              "::eth0,0,1,00:00:00:00:00:01::wlan0,1,0,00:00:00:00:00:0a::fib,0,0,::x,,1,&&eth0");

    m_store.spy.refused = {"Network"};
    EXPECT_EQ(textOf(ConfigTest::queryRecords(&queryNetInterfaceType)), "&&");
}

TEST_F(InterfaceHandlerTest, ScanRecords)
{
    // Without a network application neither scan answers anything.
    EXPECT_TRUE(ConfigTest::queryRecords(&queryWLanDevice).empty());
    EXPECT_TRUE(ConfigTest::queryRecords(&queryWLanDeviceNew).empty());

    withApp();
    m_app.networks = parseJson(R"([
        {"SSID": "0123456789012345678901234567890123456789", "LinkMode": "Ad-hoc", "Encryption": "WPA-PSK-CCMP",
         "BSSID": "00:11:22:33:44:55:66", "ApConnected": 1, "RSSIQuality": -70, "ApMaxBitRate": 54000000,
         "AuthMode": 258, "EncrAlgr": 4, "LinkQuality": 90},
        {"SSID": "home", "LinkMode": "Infrastructure", "Encryption": "bogus"},
        {"SSID": "third", "LinkMode": 1, "Encryption": "WEP64Bits"}])");
    m_app.count = 2;
    std::vector<uint8_t> old = ConfigTest::queryRecords(&queryWLanDevice);
    EXPECT_EQ(m_app.scanned, "eth2");
    ConfigTest::Record want(88);
    want.text(0, std::string("01234567890123456789012345678901234")).u32(36, 1).u32(40, 5);
    want.text(44, "home").u32(44 + 36, 2).u32(44 + 40, 0);
    EXPECT_EQ(old, want.bytes);

    std::vector<uint8_t> records = ConfigTest::queryRecords(&queryWLanDeviceNew);
    ConfigTest::Record wantNew(256);
    wantNew.text(0, "01234567890123456789012345678901234").text(36, "00:11:22:33:44:55");
    wantNew.u8(54, 1).u8(55, 0).u32(56, static_cast<uint32_t>(-70)).u32(60, 54000000).u8(64, 2).u8(65, 4).u8(66, 90);
    wantNew.text(128, "home");
    EXPECT_EQ(records, wantNew.bytes);

    // The count never passes the list; a count below 1 finds nothing: the
    // old record answers "not valid", the new one an empty list.
    m_app.count = 7;
    EXPECT_EQ(ConfigTest::queryRecords(&queryWLanDevice).size(), 3 * 44u);
    EXPECT_EQ(ConfigTest::queryRecords(&queryWLanDeviceNew).size(), 3 * 128u);
    for (int count : {0, -5}) {
        m_app.count = count;
        ConfigTest::HandlerRun run;
        EXPECT_EQ(queryWLanDevice(run.request), 1);
        ASSERT_EQ(run.replies.length(), kDvripHeaderSize);
        EXPECT_EQ(run.replies.data()[19], 2);
        EXPECT_EQ(readLE32(run.replies.data() + 4), 0u);
        ConfigTest::HandlerRun runNew;
        EXPECT_EQ(queryWLanDeviceNew(runNew.request), 0);
        ASSERT_EQ(runNew.replies.length(), kDvripHeaderSize);
        EXPECT_EQ(runNew.replies.data()[19], 0);
    }
}

TEST_F(InterfaceHandlerTest, AddressChanges)
{
    const Json::Value before = network();
    struct Case {
        std::string text;
        int flags;
        const char* eth0;   // null: as before
        const char* bond0;
    } cases[] = {
        {"eth0::1.2.3.4::255.255.0.0::1.2.3.1::ff:ff:ff:ff:ff:ff::fault-toerant::Auto::Auto"
         "&&bond0::5.6.7.8::255.0.0.0::5.0.0.1::::fault-toerant",
         0,
         R"({"IPAddress": "1.2.3.4", "SubnetMask": "255.255.0.0", "DefaultGateway": "1.2.3.1",
             "PhysicalAddress": "00:00:00:00:00:01"})",
         R"({"IPAddress": "5.6.7.8", "SubnetMask": "255.0.0.0", "DefaultGateway": "5.0.0.1",
             "Mode": "ActiveBackup", "Bonding": true})"},
        {"bond0::a::b::c::d::multi", 0, nullptr,
         R"({"IPAddress": "a", "SubnetMask": "b", "DefaultGateway": "c", "Mode": "BalanceRR", "Bonding": false})"},
        {"bond0::a::b::c::d::balance", 0, nullptr,
         R"({"IPAddress": "a", "SubnetMask": "b", "DefaultGateway": "c", "Mode": "BalanceRR", "Bonding": true})"},
        {"bond0::a::b::c::d::other", 0, nullptr,
         R"({"IPAddress": "a", "SubnetMask": "b", "DefaultGateway": "c", "Mode": "BalanceRR", "Bonding": true})"},
        {"eth0", 0, R"({"IPAddress": "", "SubnetMask": "", "DefaultGateway": "",
             "PhysicalAddress": "00:00:00:00:00:01"})", nullptr},
        {"", 0, nullptr, nullptr},
        // One unknown interface stores nothing, not even the good entries.
        {"eth0::1.2.3.4::::&&eth7::1.1.1.1", 0x20, nullptr, nullptr},
        {"DefaultInterface::1.1.1.1", 0x20, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(change(&changeWlanIP, c.text), c.flags) << c.text;
        if (c.flags != 0) {
            EXPECT_TRUE(m_store.spy.changes.empty()) << c.text;
            continue;
        }
        Json::Value want = before;
        if (c.eth0)
            want["eth0"] = parseJson(c.eth0);
        if (c.bond0)
            want["bond0"] = parseJson(c.bond0);
        ASSERT_EQ(m_store.spy.changedTables(), std::vector<std::string>{"Network"}) << c.text;
        EXPECT_TRUE(same(m_store.spy.lastChange("Network"), want))
            << c.text << ": " << Utils::jsonWriteCompact(m_store.spy.lastChange("Network"));
        EXPECT_EQ(m_store.spy.changes[0].callerWord, 0);
        EXPECT_EQ(m_store.spy.changes[0].option, 0x100);
    }
    m_store.spy.refused = {"Network"};
    EXPECT_EQ(change(&changeWlanIP, "eth0::1.1.1.1"), 0x40);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(InterfaceHandlerTest, DefaultInterfaceChange)
{
    EXPECT_EQ(change(&changeDefaultInterface, "bond0"), 0);
    Json::Value want = network();
    want["DefaultInterface"] = "bond0";
    EXPECT_TRUE(same(m_store.spy.lastChange("Network"), want));

    // Only an interface of "Network", and only a readable one.
    for (const char* name : {"", "eth7", "DefaultInterface"}) {
        EXPECT_EQ(change(&changeDefaultInterface, name), 0x20) << name;
        EXPECT_TRUE(m_store.spy.changes.empty()) << name;
    }
    m_store.spy.refused = {"Network"};
    EXPECT_EQ(change(&changeDefaultInterface, "eth0"), 0x20);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(InterfaceHandlerTest, AnsweredOnTheWire)
{
    openConnection("InterfaceRights", [](const char*) { return true; });
    struct Case {
        uint8_t cmd, type, subType;
        const char* ext;
        size_t resultByte;
        uint8_t result;
        const char* text;  // of a query reply
    } cases[] = {
        {0xC1, 39, 0, "eth7::1.1.1.1", 8, 2, ""},
        {0xC1, 39, 1, "", 8, 2, ""},
        {0xC1, 39, 1, "eth0", 8, 0, ""},
        // A scan without a network application, and the change it does not have.
        {0xA3, 135, 1, "", 19, 2, ""},
        {0xC1, 135, 0, "", 8, 3, ""},
        {0xA3, 39, 1, "", 19, 0, "&&eth0"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> r = roundTrip(CoreTest::message(c.cmd, c.ext, {{16, c.type}, {24, c.subType}}));
        ASSERT_GE(r.size(), kDvripHeaderSize) << int(c.type) << "/" << int(c.subType);
        EXPECT_EQ(r[c.resultByte], c.result) << int(c.type) << "/" << int(c.subType) << " " << c.ext;
        EXPECT_EQ(std::string(r.begin() + kDvripHeaderSize, r.end()), c.text) << int(c.type);
    }
    EXPECT_TRUE(same(m_store.spy.lastChange("Network")["DefaultInterface"], Json::Value("eth0")));
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
