// The vehicle items of the 0xF4 protocol through a connection: the general
// settings on the stored tables, and the Wi-Fi state and access points
// with a Wi-Fi interface of the test's own.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IWLAN.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_VehicleItemsTest {

using ConfigTest::parseJson;
using ConfigTest::same;

class FakeWlan : public DVRIPTest::TFake<NetApp::IWLAN> {
public:
    bool scan(const char* name, Json::Value& out, int& n) override
    {
        scanned = name;
        out = list;
        n = count;
        return true;
    }
    bool getWorkState(Json::Value& out) override
    {
        out = state;
        return true;
    }
    Json::Value list{Json::arrayValue};
    int count = 0;
    Json::Value state{Json::objectValue};
    std::string scanned;
};

const char* const kGeneral = "Zolva.Device.OnVehicle.General";
const char* const kState = "Zolva.Device.OnVehicle.Wifi.State";
const char* const kList = "Zolva.Device.OnVehicle.Wifi.List";

const char* const kMaintain = R"({"AutoStartUpDay": -1, "AutoStartUpHour": 1, "AutoStartUpMinute": 0,
    "AutoShutdownDay": 7, "AutoShutdownHour": 23, "AutoShutdownMinute": 30, "AutoShutDelay": 5, "AutoRebootDay": 2})";

class VehicleItemsTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("VehicleRights", [](const char*) { return true; });
        m_store.spy.tables["AutoMaintain"] = parseJson(kMaintain);
        m_store.spy.tables["StorageNotExist"] = parseJson(R"({"Enable": true, "EventHandler": {"Reboot": true}})");
        m_store.spy.tables["WLan"] = parseJson(R"([{"Enable": true, "SSID": "depot", "Authentication": "WPA2-PSK",
            "Encryption": "AES", "Keys": ["first", "secret"], "KeyID": 1, "Network": {"IPAddress": "10.1.0.7",
            "SubnetMask": "255.255.0.0", "DefaultGateway": "10.1.0.1"}}, {"SSID": "second"}])");
    }

    void withWlan() { m_wlanFactory = std::make_unique<DVRIPTest::TFakeFactory<NetApp::IWLAN>>(&m_wlan); }

    FakeWlan m_wlan;
    std::unique_ptr<DVRIPTest::TFakeFactory<NetApp::IWLAN>> m_wlanFactory;
};

TEST_F(VehicleItemsTest, GeneralQueryInSecondsOfTheDay)
{
    EXPECT_EQ(ask("GetParameterValues", kGeneral),
              "FaultCode:OK\r\nAutoBoot.Enable:0\r\nAutoBoot.Day:3600\r\nAutoShutDown.Enable:1\r\n"
              "AutoShutDown.Day:84600\r\nAutoShutDown.DelayTime:300\r\nEvent.NoDisk:Reboot\r\nWifi.Enable:0\r\n\r\n");
    m_store.spy.tables["StorageNotExist"]["EventHandler"]["Reboot"] = 0;
    EXPECT_NE(ask("GetParameterValues", kGeneral).find("\r\nEvent.NoDisk:Ignore\r\n"), std::string::npos);
    for (const char* table : {"AutoMaintain", "StorageNotExist"}) {
        m_store.spy.refused = {table};
        EXPECT_EQ(ask("GetParameterValues", kGeneral), "FaultCode:Error\r\n\r\n") << table;
    }
}

TEST_F(VehicleItemsTest, GeneralChangeWritesOnlyWhatItCarries)
{
    struct Case {
        const char* lines;
        const char* maintain;  // the members that differ from kMaintain
        int reboot;            // -1: "Reboot" as stored
    } cases[] = {
        {"AutoBoot.Enable:1\r\nAutoBoot.Day:30600\r\n",
         R"({"AutoStartUpDay": 7, "AutoStartUpHour": 8, "AutoStartUpMinute": 30})", -1},
        // Only a switch of exactly 1 takes the time.
        {"AutoBoot.Enable:2\r\nAutoBoot.Day:30600\r\n", R"({"AutoStartUpDay": 7})", -1},
        {"AutoBoot.Enable:1\r\n", R"({"AutoStartUpDay": 7})", -1},
        // Only shut-down lines: start-up and the disk reaction stay.
        {"AutoShutDown.Enable:0\r\nAutoShutDown.Day:3660\r\nAutoShutDown.DelayTime:125\r\n",
         R"({"AutoShutdownDay": -1, "AutoShutDelay": 2})", -1},
        {"AutoShutDown.Enable:1\r\nAutoShutDown.Day:3660\r\n",
         R"({"AutoShutdownHour": 1, "AutoShutdownMinute": 1})", -1},
        {"Event.NoDisk:Ignore\r\n", "{}", 0},
        {"Event.NoDisk:Reboot\r\n", "{}", 1},
        {"Event.NoDisk:Later\r\n", "{}", -1},
        // The last line of a key wins; nothing after the first empty line counts.
        {"AutoShutDown.DelayTime:60\r\nAutoShutDown.DelayTime:600\r\n\r\nAutoBoot.Enable:1\r\n",
         R"({"AutoShutDelay": 10})", -1},
    };
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        EXPECT_EQ(ask("SetParameterValues", kGeneral, c.lines), "FaultCode:OK\r\n\r\n") << c.lines;
        Json::Value want = parseJson(kMaintain);
        for (const std::string& name : parseJson(c.maintain).getMemberNames())
            want[name] = parseJson(c.maintain)[name];
        EXPECT_TRUE(same(m_store.spy.lastChange("AutoMaintain"), want))
            << c.lines << m_store.spy.lastChange("AutoMaintain").toStyledString();
        const Json::Value reboot = m_store.spy.lastChange("StorageNotExist")["EventHandler"]["Reboot"];
        EXPECT_TRUE(c.reboot < 0 ? reboot == Json::Value(true) : reboot == Json::Value(c.reboot)) << c.lines;
    }
    m_store.spy.changes.clear();
    m_store.spy.refused = {"StorageNotExist"};
    EXPECT_EQ(ask("SetParameterValues", kGeneral, "AutoBoot.Enable:0\r\n"), "FaultCode:Error\r\n\r\n");
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(VehicleItemsTest, WifiStateOfTheInterfaceEntry)
{
    EXPECT_EQ(ask("GetParameterNames", kState), "FaultCode:Error\r\n\r\n");
    withWlan();
    m_wlan.state = parseJson(R"({"ApSSID": "depot", "LinkQuality": 71})");
    EXPECT_EQ(ask("GetParameterNames", kState),
              "FaultCode:OK\r\nSSID:depot\r\nEnable:1\r\nSafeType:WPA2-PSK\r\nEncryprion:AES\r\nStrength:71\r\n"
              "HostIP:10.1.0.7\r\nHostNetmask:255.255.0.0\r\nHostGateway:10.1.0.1\r\n\r\n");
    // The text's area holds 1023 characters, and only whole lines.
    m_wlan.state["ApSSID"] = std::string(1000, 's');
    EXPECT_EQ(ask("GetParameterNames", kState), "FaultCode:OK\r\nSSID:" + std::string(1000, 's') +
                                                    "\r\nEnable:1\r\n\r\n");
    m_store.spy.refused = {"WLan"};
    EXPECT_EQ(ask("GetParameterNames", kState), "FaultCode:Error\r\n\r\n");
}

TEST_F(VehicleItemsTest, WifiListNamesTheKnownAccessPoints)
{
    EXPECT_EQ(ask("GetParameterValues", kList), "FaultCode:Error\r\n\r\n");
    withWlan();
    m_wlan.list = parseJson(R"([
        {"SSID": "depot", "AuthMode": 5, "EncrAlgr": 3, "LinkQuality": 80, "ApMaxBitRate": 54, "ApConnected": 1},
        {"SSID": "odd", "AuthMode": 7, "EncrAlgr": 0},
        {"SSID": "cafe", "AuthMode": 0, "EncrAlgr": 0, "LinkQuality": 20, "ApMaxBitRate": 11, "ApConnected": 0}])");
    // More than the list holds.
    m_wlan.count = 9;
    const std::string want =
        "FaultCode:OK\r\nEnable:1\r\n"
        "IsScan.0:1\r\nSSID.0:depot\r\nSafeType.0:WPA2-PSK\r\n\tEncryprion.0:AES\r\nKey.0:******\r\nStrength.0:80\r\n"
        "MaxBitRate.0:54\r\nIsCnnted.0:1\r\nIsSaved.0:0\r\nPriority.0:0\r\nWifiFreq.0:0\r\n"
        "HostIP.0:10.1.0.7\r\nHostNetmask.0:255.255.0.0\r\nHostGateway.0:10.1.0.1\r\n"
        "IsScan.2:1\r\nSSID.2:cafe\r\nSafeType.2:OPEN\r\n\tEncryprion.2:NONE\r\nKey.2:******\r\nStrength.2:20\r\n"
        "MaxBitRate.2:11\r\nIsCnnted.2:0\r\nIsSaved.2:0\r\nPriority.2:0\r\nWifiFreq.2:0\r\n"
        "HostIP.2:\r\nHostNetmask.2:\r\nHostGateway.2:\r\n\r\n";
    EXPECT_EQ(ask("GetParameterValues", kList), want);
    EXPECT_EQ(m_wlan.scanned, "wlan0");

    // An empty key stays empty; an entry without a usable key is refused.
    m_store.spy.tables["WLan"][0]["KeyID"] = 5;
    EXPECT_NE(ask("GetParameterValues", kList).find("\r\nKey.0:\r\n"), std::string::npos);
    for (const char* entry : {R"({"Keys": ["a"], "KeyID": -1})", R"({"KeyID": 0})", R"({"Keys": ["a"]})"}) {
        m_store.spy.tables["WLan"][0] = parseJson(entry);
        EXPECT_EQ(ask("GetParameterValues", kList), "FaultCode:Error\r\n\r\n") << entry;
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
