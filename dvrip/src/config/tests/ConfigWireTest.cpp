// The configuration commands on the real DVRIP service with the real login,
// spoken to by an independent Python client (config_wire.py) whose records
// are packed from their layouts (config_records.py).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/local/INetApp.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/auth/tests/LoginFixture.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace LoginTest {
namespace vl_test_ConfigWireTest {

using ConfigTest::parseJson;
using ConfigTest::same;

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tables the Python client's expectations are written for.
Json::Value recordTables()
{
    Json::Value tables;
    EXPECT_TRUE(Utils::jsonParse(fileText(VL_SOURCE_DIR "/dvrip/src/config/tests/config1_records.json"), tables));
    return tables;
}

class ConfigWireTest : public LoginFixture {
protected:
    // Every change came with the DVRIP caller word 0 and the usual flags.
    static void expectPeerChanges(const ConfigTest::CSpyStore& store)
    {
        for (const auto& change : store.spy.changesMade()) {
            EXPECT_EQ(change.callerWord, 0) << change.table;
            EXPECT_EQ(change.option, 0x100) << change.table;
        }
    }
    void startWithRecords()
    {
        Options options;
        options.tables = recordTables();
        start(options);
    }
    // The tables of the running service's store, for a spy to start from.
    Json::Value storedTables()
    {
        Json::Value tables;
        EXPECT_TRUE(Utils::jsonParse(fileText(m_dir.path + "/config1"), tables));
        return tables;
    }
    void scenario(const std::string& name)
    {
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/config/tests/config_wire.py' " +
                          std::to_string(m_port) + " '" + kUser + "' '" + kPassword + "' " + name + " " +
                          std::to_string(m_channels) + " 2>&1";
        int rc = 0;
        std::string out = CoreTest::shell(cmd, &rc);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    }
};

TEST_F(ConfigWireTest, UnservedTypesAndSilentCommands)
{
    start();
    scenario("unserved");
}

TEST_F(ConfigWireTest, RecordsOfEveryServedTypeAndNothingStored)
{
    startWithRecords();
    const std::string before = fileText(m_dir.path + "/config1");
    ASSERT_FALSE(before.empty());
    scenario("records");
    // The changes were acknowledged, not stored.
    EXPECT_EQ(fileText(m_dir.path + "/config1"), before);
}

TEST_F(ConfigWireTest, NetworkServiceTextsAndNothingStored)
{
    startWithRecords();
    const std::string before = fileText(m_dir.path + "/config1");
    scenario("services");
    EXPECT_EQ(fileText(m_dir.path + "/config1"), before);
}

TEST_F(ConfigWireTest, ForwardedTypesAndJsonRequests)
{
    Options options;
    options.tables = recordTables();
    // The recording table that the JSON request reads.
    for (int c = 0; c < 4; ++c) {
        Json::Value& entry = options.tables["Record"][c];
        entry["PreRecord"] = 4 + c;
        entry["Redundancy"] = false;
        entry["Stream"] = 0;
        entry["TimeSection"][0][0] = "1 00:00:00-24:00:00";
    }
    start(options);
    const std::string before = fileText(m_dir.path + "/config1");
    scenario("forwarded");
    EXPECT_EQ(fileText(m_dir.path + "/config1"), before);
}

TEST_F(ConfigWireTest, ChangesReachTheStoreAsJson)
{
    startWithRecords();
    // From here on a spy holds the same tables and keeps what each change
    // would store.
    ConfigTest::CSpyStore store;
    store.spy.setTables(storedTables());
    ConfigTest::COneWiredInterface netApp;
    DVRIPTest::TFakeFactory<NetApp::INetApp> netAppFactory(&netApp);
    scenario("changes");

    struct Member {
        const char* table;
        const char* path;  // below the table; empty: the whole table
        const char* value;
    } members[] = {
        {"General", "LocalNo", "9"},
        {"VideoStandard", "", R"("NTSC")"},
        {"Language", "", R"("Bosnian")"},
        {"StorageGroup", "", R"([{"Name": "ReadWrite", "OverWrite": false}])"},
        {"MediaGlobal", "", R"({"PacketLength": 2})"},
        {"GUISet", "", R"({"AutoLogout": 0})"},
        {"Locales", "", R"({"TimeFormat": "yyyy-MM-dd HH:mm:ss", "DSTEnable": true,
            "DSTStart": {"Year": 2024, "Month": 3, "Week": 5, "Day": 0, "Hour": 2, "Minute": 0},
            "DSTEnd": {"Year": 2024, "Month": 10, "Week": 5, "Day": 0, "Hour": 3, "Minute": 0}})"},
        {"Comm", "", R"([{"ProtocolName": "PTZ", "Attribute": [9600, 7, "Even", "2"]}])"},
        {"Network", "", R"({"Hostname": "cam-7", "DefaultInterface": "eth0", "eth0": {"IPAddress": "10.0.0.5",
            "SubnetMask": "255.0.0.0", "DefaultGateway": "10.0.0.1", "DnsServers": ["1.1.1.1", "8.8.4.4"]}})"},
        {"DVRIP", "MaxConnections", "1"},
        {"DVRIP", "MonMode", R"("UDP")"},
        {"DVRIP", "MCASTEnable", "true"},
        {"DVRIP", "MCASTAddress", R"("239.1.2.3")"},
        {"Web", "", R"({"Port": 8080})"},
        {"Https", "", R"({"Port": 8443, "Enable": false})"},
        {"AlarmServer", "",
         R"({"Enable": true, "Address": "10.0.0.9", "Port": 15003, "ReportWeekDay": 3, "ReportTime": "6:30:00"})"},
        {"IPv6", "", R"({"eth0": {"LinkLocalAddress": "fe80::7", "IPAddress": "2001:db8::108", "Prefix": 48,
            "DefaultGateway": "2001:db8:0:1::1", "DhcpEnable": 1,
            "DnsServers": ["2001:db8::53", "2001:db8::54"]}})"},
        {"Encode", "[0].MainFormat[0].Video", R"({"Compression": "H.264", "Width": 704, "Height": 576,
            "BitRateControl": "MBR", "Quality": 5, "FPS": 12, "BitRate": 8192, "GOP": 60})"},
        {"Encode", "[0].MainFormat[0].VideoEnable", "true"},
        {"Encode", "[0].MainFormat[0].AudioEnable", "true"},
        {"Encode", "[3].MainFormat[1].Video.Width", "1280"},
        // Four channels: the first four of the sixteen records.
        {"VideoColor", "[3]", R"([{"Brightness": 1, "Contrast": 2, "Saturation": 3, "Hue": 4,
            "TimeSection": "1 06:30:00-18:00:00"}, {"Brightness": 5, "Contrast": 6, "Saturation": 7, "Hue": 8,
            "TimeSection": "0 18:00:00-06:30:00"}])"},
        {"VideoInOptions", "[2]", R"({"Snapshot": {"Gain": 5, "GainAuto": true},
            "NightOptions": {"Gain": 100, "GainAuto": false}, "Mirror": false})"},
    };
    for (const Member& m : members) {
        Json::Value changed = store.spy.lastChange(m.table);
        const Json::Value& value = *m.path ? Utils::jsonPath(changed, m.path) : changed;
        EXPECT_TRUE(same(value, parseJson(m.value))) << m.table << m.path << ": " << Utils::jsonWriteCompact(value);
    }
    // Channel 1's record was refused whole, the others converted.
    Json::Value tables = recordTables();
    EXPECT_EQ(store.spy.lastChange("VideoColor").size(), 4u);
    EXPECT_TRUE(same(store.spy.lastChange("Encode")[1], tables["Encode"][1]));
    EXPECT_TRUE(same(store.spy.lastChange("VideoWidget")[1], tables["VideoWidget"][1]));
    expectPeerChanges(store);
}

TEST_F(ConfigWireTest, EventSettingsAndWorkSheets)
{
    startWithRecords();
    const std::string before = fileText(m_dir.path + "/config1");
    scenario("events");
    EXPECT_EQ(fileText(m_dir.path + "/config1"), before);
}

TEST_F(ConfigWireTest, EventChangesReachTheStoreAsJson)
{
    startWithRecords();
    ConfigTest::CSpyStore store;
    store.spy.setTables(storedTables());
    scenario("event_changes");

    // Channel 1's record mask goes to "Record", as the entry has no
    // "RecordChannels"; "LogEnable" is not the block's to change.
    Json::Value loss = store.spy.lastChange("LossDetect");
    ASSERT_EQ(loss.size(), 4u);
    EXPECT_TRUE(loss[1]["Enable"].asBool());
    const Json::Value& handler = loss[1]["EventHandler"];
    EXPECT_EQ(handler["Record"].asUInt(), 4u);
    EXPECT_FALSE(handler.isMember("RecordChannels"));
    EXPECT_TRUE(handler["RecordEnable"].asBool());
    EXPECT_FALSE(handler["TipEnable"].asBool());
    EXPECT_TRUE(handler["LogEnable"].asBool());
    EXPECT_EQ(handler["ExAlarmOutEnable"], handler["AlarmOutEnable"]);
    Json::Value tables = recordTables();
    EXPECT_TRUE(same(loss[0]["EventHandler"]["AlarmOutChannels"],
                     tables["LossDetect"][0]["EventHandler"]["AlarmOutChannels"]));

    Json::Value motion = store.spy.lastChange("MotionDetect");
    const Json::Value& days = motion[1]["EventHandler"]["TimeSection"];
    EXPECT_EQ(days[0][0].asString(), "7 01:00:00-02:00:00");
    EXPECT_EQ(days[1][0].asString(), "0 00:00:00-00:00:00");
    EXPECT_TRUE(motion[1]["EventHandler"]["SnapshotEnable"].asBool());
    EXPECT_TRUE(same(motion[0], tables["MotionDetect"][0]));
    expectPeerChanges(store);
}

TEST_F(ConfigWireTest, CoversWhiteBalanceAndExtendedDevices)
{
    startWithRecords();
    const std::string before = fileText(m_dir.path + "/config1");
    scenario("devices");
    EXPECT_EQ(fileText(m_dir.path + "/config1"), before);
}

TEST_F(ConfigWireTest, CoverAndRecordModeChangesReachTheStoreAsJson)
{
    startWithRecords();
    ConfigTest::CSpyStore store;
    store.spy.setTables(storedTables());
    scenario("device_changes");

    Json::Value widgets = store.spy.lastChange("VideoWidget");
    EXPECT_TRUE(same(widgets[1]["Covers"], parseJson(R"([{"Rect": [1, 2, 3, 4], "FrontColor": [1, 2, 3, 4],
        "EncodeBlend": true, "PreviewBlend": false}])")))
        << Utils::jsonWriteCompact(widgets[1]);
    Json::Value tables = recordTables();
    EXPECT_TRUE(same(widgets[0], tables["VideoWidget"][0]));

    // Kind 0 on the main stream, then kind 3 on the extra stream; stream
    // type 2 and five modes for four channels change nothing.
    std::vector<Json::Value> modes;
    for (const auto& change : store.spy.changesMade())
        if (change.table == "RecordMode")
            modes.push_back(change.value);
    ASSERT_EQ(modes.size(), 2u);
    EXPECT_TRUE(same(modes[0], parseJson(R"([{"Mode": 2, "ModeExtra1": 1}, {"Mode": 0, "ModeExtra1": 1},
        {"Mode": 1, "ModeExtra1": 1}, {"Mode": 2, "ModeExtra1": 1}])")))
        << Utils::jsonWriteCompact(modes[0]);
    EXPECT_TRUE(same(modes[1], parseJson(R"([{"Mode": 1, "ModeExtra1": 0}, {"Mode": 1, "ModeExtra1": 1},
        {"Mode": 1, "ModeExtra1": 1}, {"Mode": 1, "ModeExtra1": 1}])")))
        << Utils::jsonWriteCompact(modes[1]);
    expectPeerChanges(store);
}

TEST_F(ConfigWireTest, TimeAlarmTitleMacAndInterfaceCommands)
{
    Options options;
    options.tables = recordTables();
    options.tables["VideoIn"] = parseJson(R"([{"Name": "Front"}, {"Name": "Back"}, {"Name": "Side"},
        {"Name": "Yard"}])");
    start(options);
    ConfigTest::CSpyStore store;
    store.spy.setTables(storedTables());
    scenario("device_commands");

    Json::Value titles = store.spy.lastChange("VideoIn");
    EXPECT_EQ(Utils::jsonWriteCompact(titles), "[{\"Name\":\"North\",\"RemoteName\":\"North\"},"
                                              "{\"Name\":\"South\",\"RemoteName\":\"South\"},"
                                              "{\"Name\":\"Side\"},{\"Name\":\"Yard\"}]\n");
    // One MAC change (the good one), then the default interface.
    std::vector<Json::Value> networks;
    for (const auto& change : store.spy.changesMade())
        if (change.table == "Network")
            networks.push_back(change.value);
    ASSERT_EQ(networks.size(), 2u);
    EXPECT_TRUE(same(networks[0]["eth0"]["PhysicalAddress"], Json::Value("0a:1B:2c:3D:4e:5F")));
    EXPECT_TRUE(same(networks[1]["DefaultInterface"], Json::Value("eth0")));
    expectPeerChanges(store);
}

TEST_F(ConfigWireTest, DecoderTextMessages)
{
    Options options;
    for (int c = 0; c < 4; ++c)
        options.tables["RemoteDevice"]["uuid:System_CONFIG_NETCAMERA_INFO_" + std::to_string(c)] =
            parseJson(R"({"ProtocolType": "General", "Address": "10.0.0.1", "Password": "pw"})");
    start(options);
    CDVRIPMagicBox::instance()->setCountsForTest(2, 2);
    ConfigTest::CSpyStore store;
    store.spy.setTables(storedTables());
    scenario("decoder");
    // (The logic device manager keeps its own table as the device does.)
    for (const auto& change : store.spy.changesMade()) {
        if (change.table == "RemoteDevice") {
            EXPECT_EQ(change.callerWord, 0);
        }
    }
    Json::Value devices = store.spy.lastChange("RemoteDevice");
    EXPECT_EQ(devices["uuid:System_CONFIG_NETCAMERA_INFO_3"]["Address"], "10.0.0.9");
    EXPECT_EQ(devices["uuid:System_CONFIG_NETCAMERA_INFO_3"]["Password"], "pw");
}

}  // namespace
}  // namespace LoginTest
}  // namespace DVRIP
}  // namespace Zolva
