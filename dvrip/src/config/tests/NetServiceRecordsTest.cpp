// The binary records of the network services (PPPoE, old DDNS, network
// storage, NTP, Wi-Fi, 3G data volume, SNMP, iSCSI, snapshot upload,
// bit-rate limit, RTSP port) against the spy store: each query's bytes as
// packed by hand from the layouts (record_fixtures.py), each change's
// tables, passwords and keys masked and kept, and the refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/DdnsRecords.h"
#include "dvrip/src/config/NetAccessRecords.h"
#include "dvrip/src/config/RemoteStorageRecords.h"
#include "dvrip/src/config/ServiceRecords.h"
#include "dvrip/src/config/WirelessRecords.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_NetServiceRecordsTest {

using ConfigTest::bytesOf;
using ConfigTest::converter;
using ConfigTest::hexOf;
using ConfigTest::parseJson;
using ConfigTest::recordFixture;
using ConfigTest::same;

const std::string kLongDirectory(300, 'd');

struct Case {
    const RecordSpec& spec;
    const char* fixture;  // "<fixture>": the query's bytes; "<fixture>_in": the change's
    std::string tables;   // the store
    std::string stored;   // the tables the change hands back, by name
};

const Case kCases[] = {
    {kPppoeRecord, "pppoe",
     R"({"PPPoE": {"Enable": true, "UserName": "uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu", "Password": "secret",
         "Extra": 1}})",
     R"({"PPPoE": {"Enable": true, "UserName": "dsl-user", "Password": "secret", "Extra": 1}})"},
    {kOldDdnsRecord, "old_ddns",
     R"({"DDNS": [{"Enable": true, "UserName": "ddns-user", "Password": "pw1", "Address": "members.example.net",
         "Port": 80, "HostName": "cam.example.net"}, {"Enable": false}]})",
     R"({"DDNS": [{"Enable": false, "UserName": "new-user", "Password": "fresh", "Address": "ddns.example.org",
         "Port": -1, "HostName": "cam.example.net"}, {"Enable": false}]})"},
    {kFtpRecord, "ftp",
     R"({"NAS": [{"Enable": true, "Address": "192.168.1.20", "Port": 70000, "Protocol": "SMB", "Directory": "/rec",
         "UserName": "nas", "Password": "pw"}], "RemoteStorageLimit": [{"FileLength": 512, "Interval": "30"}]})",
     R"({"NAS": [{"Enable": false, "Address": "10.0.0.2", "Port": 2121, "Protocol": "SMB", "Directory": "/cam",
         "UserName": "nas2", "Password": "pw"}]})"},
    {kNtpRecord, "ntp",
     R"({"NTP": {"Enable": true, "Port": 123, "Address": "pool.ntp.org", "UpdatePeriod": 60, "TimeZone": -5}})",
     R"({"NTP": {"Enable": true, "Port": 4123, "Address": "time.example.org", "UpdatePeriod": 3600,
         "TimeZone": -5}})"},
    {kWlanRecord, "wlan",
     R"({"WLan": {"eth2": {"Enable": true, "SSID": "cafe", "LinkMode": "Infrastructure", "Encryption": "WPA-PSK-CCMP",
         "KeyType": "ASCII", "KeyID": 1, "Keys": ["a", "", "c", ""]}, "eth0": {}}})",
     R"({"WLan": {"eth2": {"Enable": 0, "SSID": "shop", "LinkMode": "Ad-hoc", "Encryption": "WEP128Bits",
         "KeyType": "Hex", "KeyID": 2, "Keys": ["a", "new", "", ""]}, "eth0": {}}})"},
    {k3GFluxRecord, "flux", R"({"Wireless": {"3G": {"3GFluxTactic": 2, "3GFluxUp": "x", "APN": "net"}}})",
     R"({"Wireless": {"3G": {"3GFluxTactic": -1, "3GFluxUp": 4096, "APN": "net"}}})"},
    {kSnmpRecord, "snmp",
     R"({"SNMP": {"Enable": true, "Port": "161", "ReadCommon": "public", "WriteCommon": "", "TrapServer": "10.0.0.9",
         "TrapPort": 162, "V1Enable": false, "V2Enable": true, "V3Enable": 1}})",
     R"({"SNMP": {"Enable": false, "Port": 1161, "ReadCommon": "public", "WriteCommon": "private",
         "TrapServer": "10.0.0.10", "TrapPort": 1162, "V1Enable": true, "V2Enable": false, "V3Enable": true}})"},
    {kIscsiRecord, "iscsi",
     R"({"NAS": [{"Protocol": "FTP", "Address": "10.0.0.1"}, {"Protocol": "ISCSI", "Enable": true, "Name": "disk1",
         "Address": "10.0.0.7", "Port": 3260, "UserName": "target", "Password": "pw", "Anonymity": false,
         "Directory": ")" + kLongDirectory + R"("}]})",
     R"({"NAS": [{"Protocol": "FTP", "Address": "10.0.0.1"}, {"Protocol": "ISCSI", "Enable": false, "Name": "disk2",
         "Address": "10.0.0.8", "Port": 3261, "UserName": "t2", "Password": "pw", "Anonymity": true,
         "Directory": "/lun1"}]})"},
    {kSnapUploadRecord, "snap", R"({"RemoteStorageLimit": [{"Interval": 5}, {"Interval": 7}, {"Interval": "x"}, {}]})",
     R"({"RemoteStorageLimit": [{"Interval": 30}, {"Interval": 30}, {"Interval": "x"}, {}]})"},
    {kDspBitRateRecord, "dsp", R"({"DSPBitRateLimit": {"BitRateLimit": 2048, "Kept": 1}})",
     R"({"DSPBitRateLimit": {"BitRateLimit": 4096, "Kept": 1}})"},
    {kRtspPortRecord, "rtsp", R"({"RTSP": {"Port": 70000, "Enable": true}})",
     R"({"RTSP": {"Port": 554, "Enable": true}})"},
};

TEST(NetServiceRecords, QueriesAndChangesOfTheLayouts)
{
    for (const Case& c : kCases) {
        ConfigTest::CSpyStore store;
        store.spy.tables = parseJson(c.tables);
        std::vector<uint8_t> record(c.spec.size, 0);
        ASSERT_EQ(converter().getRecord(c.spec, record.data(), record.size()), 0) << c.fixture;
        EXPECT_EQ(hexOf(record.data(), record.size()), recordFixture(c.fixture)) << c.fixture;

        std::vector<uint8_t> in = bytesOf(recordFixture(std::string(c.fixture) + "_in"));
        ASSERT_EQ(converter().setRecord(c.spec, in.data(), in.size()), 0) << c.fixture;
        Json::Value stored = parseJson(c.stored);
        EXPECT_EQ(store.spy.changedTables(), stored.getMemberNames()) << c.fixture;
        for (const std::string& table : stored.getMemberNames()) {
            EXPECT_TRUE(same(store.spy.lastChange(table), stored[table]))
                << c.fixture << ": " << Utils::jsonWriteCompact(store.spy.lastChange(table));
        }
        // A changed secret is stored as sent; the mask is never stored.
        for (const ConfigTest::CSpyConfigManager::Change& change : store.spy.changes)
            EXPECT_EQ(Utils::jsonWriteCompact(change.value).find("******"), std::string::npos) << c.fixture;
    }
}

TEST(NetServiceRecords, RefusedConversionsWriteNothing)
{
    ConfigTest::CSpyStore store;
    Json::Value& tables = store.spy.tables;

    // An encryption outside the table fails the Wi-Fi query after the
    // fields before it; so does a missing "eth2" at its link mode.
    tables = parseJson(R"({"WLan": {"eth2": {"Enable": false, "SSID": "cafe", "LinkMode": "Auto",
        "Encryption": "WPA2"}}})");
    ConfigTest::Record wlan(200);
    EXPECT_EQ(converter().getRecord(kWlanRecord, wlan.data(), wlan.size()), 1);
    ConfigTest::Record want(200);
    want.u32(0, 1).text(4, "cafe");
    EXPECT_EQ(hexOf(wlan.data(), 200), hexOf(want.data(), 200));
    tables["WLan"].removeMember("eth2");
    EXPECT_EQ(converter().getRecord(kWlanRecord, wlan.data(), wlan.size()), 1);

    struct Change {
        const RecordSpec& spec;
        const char* tables;
        std::vector<uint8_t> record;
    } changes[] = {
        // Encryption code 6.
        {kWlanRecord, R"({"WLan": {"eth2": {}}})", ConfigTest::Record(200).u32(44, 6).bytes},
        // No "ISCSI" entry to change.
        {kIscsiRecord, R"({"NAS": [{"Protocol": "iscsi"}]})", ConfigTest::Record(608).bytes},
        // A record of another size.
        {kSnmpRecord, R"({"SNMP": {}})", ConfigTest::Record(331).bytes},
    };
    for (const Change& c : changes) {
        tables = parseJson(c.tables);
        store.spy.changes.clear();
        EXPECT_EQ(converter().setRecord(c.spec, c.record.data(), c.record.size()), 1) << c.spec.name;
        EXPECT_TRUE(store.spy.changes.empty()) << c.spec.name;
    }

    // Queries that need a member: "3G" for the data volume, an "ISCSI"
    // entry for the disk.
    std::vector<uint8_t> record(608, 0);
    tables = parseJson(R"({"Wireless": {"WLan": {}}})");
    EXPECT_EQ(converter().getRecord(k3GFluxRecord, record.data(), 96), 1);
    tables = parseJson(R"({"NAS": [{"Protocol": "FTP"}]})");
    EXPECT_EQ(converter().getRecord(kIscsiRecord, record.data(), 608), 1);

    // The bit-rate limit is made when the table lacks it.
    tables = Json::Value(Json::objectValue);
    store.spy.changes.clear();
    std::vector<uint8_t> limit = bytesOf(recordFixture("dsp_in"));
    ASSERT_EQ(converter().setRecord(kDspBitRateRecord, limit.data(), limit.size()), 0);
    EXPECT_TRUE(same(store.spy.lastChange("DSPBitRateLimit"), parseJson(R"({"BitRateLimit": 4096})")));
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
