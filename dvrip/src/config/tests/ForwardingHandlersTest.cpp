// The forwarding configuration types and their special handlers on a
// logged-in connection over a socket pair, with the spy store: every
// forwarding row's query size and change size rule, the changes reaching
// their tables, the per-channel types by byte 24, PTZ, camera control,
// PPPoE, the link bandwidth, the compact types and the reserved type.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/INetApp.h"
#include "app/local/IPtz.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/compact/IModifConfigCompact.h"
#include "dvrip/src/compact/IQueryConfigCompact.h"
#include "dvrip/src/config/DynamicItems.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "infra/utils/SecretMask.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_ForwardingHandlersTest {

using ConfigTest::parseJson;
using ConfigTest::same;

constexpr int kChannels = 4;

// Tables that let every forwarding record convert both ways.
const char* const kTables = R"({
  "GUISet": [{"WindowAlpha": 200, "TimeTitleEnable": true, "AutoLogout": 10}],
  "MonitorTour": [{"Enable": true, "Interval": 5}],
  "VideoOut": [{"Mode": {"Width": 1024, "Height": 768}}],
  "ATMSniffer": [{}, {}, {}, {}],
  "AutoMaintain": {"AutoRebootDay": "Tuesday", "AutoRebootHour": 3},
  "StorageGlobal": {"FileHoldTime": 30},
  "General": {"MachineName": "recorder", "MachineAddress": "hall"},
  "NAS": [{"Enable": true, "Protocol": "FTP", "Address": "10.0.0.9", "Port": 21, "UserName": "ftp",
           "Password": "pw", "Directory": "rec"},
          {"Enable": false, "Protocol": "ISCSI", "Address": "10.0.0.8", "Port": 3260, "UserName": "u",
           "Password": "p", "Directory": "d"}],
  "RemoteStorageLimit": [{"SnapInterval": 5}],
  "AlarmServer": {"ReportWeekDay": 2, "ReportTime": "7:00:00"},
  "Wireless": {"3G": {"3GFluxTactic": 1, "3GFluxUp": 100}},
  "RTSP": {"Port": 554},
  "SNMP": {"Enable": true, "Port": 161, "ReadCommon": "public", "WriteCommon": "private"},
  "DSPBitRateLimit": {"BitRateLimit": 4096},
  "Record": [{}, {}, {}, {}],
  "RecordStoragePoint": [{}, {}, {}, {}],
  "Ptz": [{"Attribute": [9600, 8, "Even", "1"], "Address": 1, "ProtocolName": "PELCOD"},
          {"Attribute": [9600, 8, "None", "1"], "Address": 2, "ProtocolName": "PELCOD"},
          {"Attribute": [9600, 8, "None", "1"], "Address": 3, "ProtocolName": "PELCOD"},
          {"Attribute": [9600, 8, "Sideways", "1"], "Address": 4, "ProtocolName": "PELCOD"}],
  "WLan": {"eth2": {"Enable": true, "SSID": "home", "LinkMode": "Auto", "Encryption": "Off", "KeyType": "Hex",
                    "KeyID": 0, "Keys": ["", "", "", ""]}},
  "Email": {"Address": "smtp.example", "Port": 25, "Receivers": ["a@example"], "SendAddress": "d@example",
            "UserName": "me", "Password": "secret", "Title": "alarm", "Enable": true},
  "VideoWaterMark": [{"Enable": true, "Key": "k", "String": "mark"}],
  "Network": {"DefaultInterface": "eth0", "eth0": {"DhcpEnable": false, "DnsServers": ["1.1.1.1", "8.8.8.8"]}},
  "MediaFileReaderGlobal": {"DownloadLevel": "High"},
  "Encode": [{"MainFormat": [{"Audio": {"Compression": "G.711A"}}], "ExtraFormat": [{"Audio": {}}]}],
  "Alarm": [{"Name": "door", "Pole": 1}, {"Name": "window", "Pole": 0}],
  "DVRIP": {"RegisterServer": {"Enable": true, "DeviceID": "dev", "Servers": [{"Address": "10.1.1.1", "Port": 7000}]},
            "StreamPolicy": "Quality"},
  "PPPoE": {"Enable": true, "UserName": "dsl", "Password": "dslpass"},
  "VideoWidget": [{"CustomTitle": [{"Text": "a"}]}, {"CustomTitle": [{"Text": "b"}]},
                  {"CustomTitle": [{"Text": "c"}]}, {"CustomTitle": [{"Text": "d"}]}]
})";

// Also gives the state of an interface.
class FakeNetApp : public ConfigTest::COneWiredInterface {
public:
    bool getInterfaceStatus(const char* name, Json::Value& status) override
    {
        asked = name;
        status["IPAddress"] = "192.168.7.7";
        return true;
    }
    std::string asked;
};

class FakePtz : public DVRIPTest::TFake<Comm::IPtz> {
public:
    bool getProtocolList(Json::Value& list) override
    {
        list = parseJson(R"(["PELCOD"])");
        return true;
    }
};

struct Reply {
    std::vector<uint8_t> head;
    std::vector<uint8_t> ext;
};

class ForwardingTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(0, kChannels);
        m_store.spy.tables = parseJson(kTables);
        openConnection("ForwardingRights", [](const char*) { return true; });
    }

    // One request and its whole reply (an empty head when none came).
    Reply ask(uint8_t cmd, uint8_t type, uint8_t sub = 0, const std::vector<uint8_t>& ext = {},
              std::initializer_list<std::pair<int, uint8_t>> bytes = {})
    {
        std::vector<uint8_t> m = CoreTest::message(cmd, std::string(ext.begin(), ext.end()), bytes);
        m[16] = type;
        m[24] = sub;
        CoreTest::writeAll(m_conn->peer, m);
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(m.size()));
        NetCoreIoProcess(m_conn->c);
        Reply reply;
        reply.head = CoreTest::readExactly(m_conn->peer, kDvripHeaderSize, 2000);
        if (reply.head.size() == kDvripHeaderSize) {
            uint32_t length = readLE32(reply.head.data() + kHdrExtLen);
            if (length > 0)
                reply.ext = CoreTest::readExactly(m_conn->peer, length);
            EXPECT_EQ(reply.ext.size(), length);
        }
        return reply;
    }
    Reply query(uint8_t type, uint8_t sub = 0, std::initializer_list<std::pair<int, uint8_t>> bytes = {})
    {
        Reply r = ask(0xA3, type, sub, {}, bytes);
        EXPECT_EQ(r.head.size(), kDvripHeaderSize) << "type " << int(type);
        if (r.head.size() == kDvripHeaderSize) {
            EXPECT_EQ(r.head[0], 0xB3);
        }
        return r;
    }
    // Reply byte 8 of a change.
    uint8_t change(uint8_t type, const std::vector<uint8_t>& ext, uint8_t sub = 0,
                   std::initializer_list<std::pair<int, uint8_t>> bytes = {})
    {
        Reply r = ask(0xC1, type, sub, ext, bytes);
        if (r.head.size() != kDvripHeaderSize || r.head[0] != 0xC1) {
            ADD_FAILURE() << "no change reply for type " << int(type);
            return 0xFF;
        }
        return r.head[8];
    }
    static std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
    static std::string textOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }
};

TEST_F(ForwardingTest, FixedRecordRowsAnswerTheirSizeAndWriteTheirTables)
{
    FakePtz ptz;
    DVRIPTest::TFakeArgsFactory<Comm::IPtz, int> heads(&ptz);
    struct Row {
        uint8_t type;
        uint8_t sub;
        uint32_t querySize;  // 0: no query
        uint32_t changeSize;
        const char* table;   // the table a change writes
    } rows[] = {
        {5, 0, 512, 512, "Ptz"},
        {8, 0, 96, 96, "GUISet"},
        {15, 0, 4624, 4624, "ATMSniffer"},
        {18, 0, 24, 24, "AutoMaintain"},
        {24, 0, 32, 32, "DSPBitRateLimit"},
        {37, 0, 8580, 8580, "NAS"},
        {46, 0, 256, 256, "General"},
        {120, 0, 8, 8, "AlarmServer"},
        {123, 0, 256, 256, "Record"},
        {129, 0, 96, 96, "Wireless"},
        {131, 0, 200, 200, "WLan"},
        {137, 0, 64, 64, "RTSP"},
        {141, 0, 332, 332, "SNMP"},
        {142, 0, 608, 608, "NAS"},
        {156, 0, 256, 256, "RemoteStorageLimit"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("type " + std::to_string(row.type) + "/" + std::to_string(row.sub));
        Reply r = query(row.type, row.sub);
        ASSERT_EQ(r.head.size(), kDvripHeaderSize);
        EXPECT_EQ(r.head[19], 0);
        EXPECT_EQ(r.ext.size(), row.querySize);
        // A change one byte short or long is "not saved" and writes nothing.
        m_store.spy.changes.clear();
        std::vector<uint8_t> record = r.ext;
        record.resize(row.changeSize);
        std::vector<uint8_t> shorter(record.begin(), record.end() - 1);
        EXPECT_EQ(change(row.type, shorter, row.sub), 1);
        std::vector<uint8_t> longer = record;
        longer.push_back(0);
        EXPECT_EQ(change(row.type, longer, row.sub), 1);
        EXPECT_TRUE(m_store.spy.changes.empty());
        // What a query answered goes back unchanged.
        EXPECT_EQ(change(row.type, record, row.sub), 0);
        EXPECT_FALSE(m_store.spy.lastChange(row.table).isNull());
    }
}

TEST_F(ForwardingTest, TextRowsAnswerTheirTextAndWriteTheirTables)
{
    FakeNetApp app;
    DVRIPTest::TFakeFactory<NetApp::INetApp> appFactory(&app);
    m_store.spy.tables["Wireless"]["3G"]["Enable"] = true;
    struct Row {
        uint8_t type;
        uint8_t sub;
        const char* table;
    } rows[] = {
        {11, 0, "Email"},   {29, 0, "VideoWaterMark"}, {35, 0, "Network"}, {40, 0, "Network"},
        {42, 0, "MediaFileReaderGlobal"}, {43, 0, "Encode"}, {60, 0, "Alarm"}, {61, 0, "Alarm"},
        {131, 1, "Wireless"}, {133, 0, "DVRIP"}, {241, 0, "DVRIP"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("type " + std::to_string(row.type) + "/" + std::to_string(row.sub));
        Reply r = query(row.type, row.sub);
        ASSERT_EQ(r.head.size(), kDvripHeaderSize);
        EXPECT_EQ(r.head[19], 0);
        EXPECT_FALSE(r.ext.empty());
        m_store.spy.changes.clear();
        EXPECT_EQ(change(row.type, r.ext, row.sub), 0) << textOf(r.ext);
        EXPECT_FALSE(m_store.spy.lastChange(row.table).isNull());
    }
}

TEST_F(ForwardingTest, PtzQueryStopsAtTheFirstChannelWithoutARecord)
{
    FakePtz ptz;
    DVRIPTest::TFakeArgsFactory<Comm::IPtz, int> heads(&ptz);
    // Channel 3's parity is unknown: its slot and all after it stay zero.
    Reply r = query(5);
    ASSERT_EQ(r.ext.size(), 512u);
    for (int slot = 0; slot < 16; ++slot) {
        bool zero = std::all_of(r.ext.begin() + slot * 32, r.ext.begin() + (slot + 1) * 32,
                                [](uint8_t b) { return b == 0; });
        EXPECT_EQ(zero, slot >= 3) << "slot " << slot;
    }
    // Without a readable "Ptz" there is no record at all.
    m_store.spy.refused.insert("Ptz");
    EXPECT_EQ(query(5).head[19], 2);
}

TEST_F(ForwardingTest, PerChannelTypesAddressChannelsByByte24)
{
    struct Type {
        uint8_t type;
        uint32_t size;
        const char* table;
    } types[] = {{41, 344, "RecordStoragePoint"}, {44, 960, "VideoWidget"}};
    for (const Type& t : types) {
        SCOPED_TRACE("type " + std::to_string(t.type));
        Reply r = query(t.type);
        EXPECT_EQ(r.head[19], 0);
        ASSERT_EQ(r.ext.size(), kChannels * t.size);
        const std::vector<uint8_t> one(r.ext.begin() + (kChannels - 1) * t.size, r.ext.end());
        struct Case {
            uint8_t byte24;
            size_t records;
            uint8_t byte8;
        } cases[] = {
            {0, kChannels, 0},          // all channels
            {0, 1, 1},                  // all channels need all records
            {kChannels, 1, 0},          // the last channel
            {kChannels, 2, 1},          // one channel, one record
            {kChannels + 1, 1, 1},      // past the last channel
            {255, 1, 1},
        };
        for (const Case& c : cases) {
            m_store.spy.changes.clear();
            std::vector<uint8_t> ext;
            for (size_t i = 0; i < c.records; ++i)
                ext.insert(ext.end(), one.begin(), one.end());
            EXPECT_EQ(change(t.type, ext, c.byte24), c.byte8) << "byte 24 = " << int(c.byte24);
            EXPECT_EQ(m_store.spy.lastChange(t.table).isNull(), c.byte8 != 0) << "byte 24 = " << int(c.byte24);
        }
    }
    // Channel 3's title reaches entry 3 and no other.
    m_store.spy.changes.clear();
    Reply r = query(44);
    std::vector<uint8_t> record(r.ext.begin(), r.ext.begin() + 960);
    std::memcpy(record.data() + 192 + 32, "new", 4);
    ASSERT_EQ(change(44, record, kChannels), 0);
    Json::Value written = m_store.spy.lastChange("VideoWidget");
    for (int c = 0; c < kChannels; ++c) {
        bool renamed = Utils::jsonPathString(written, "[" + std::to_string(c) + "].CustomTitle[0].Text") == "new";
        EXPECT_EQ(renamed, c == kChannels - 1) << "entry " << c;
    }
}

TEST_F(ForwardingTest, CameraControlQueriesSixteenAndChangesEveryChannel)
{
    constexpr int kMany = 20;
    CDVRIPMagicBox::instance()->setCountsForTest(0, kMany);
    Json::Value entries(Json::arrayValue);
    for (int c = 0; c < kMany; ++c)
        entries.append(parseJson(R"({"Mirror": false, "Flip": false, "Rotate90": 0, "WhiteBalance": "Auto"})"));
    m_store.spy.tables["VideoInOptions"] = entries;
    Reply r = query(38);
    EXPECT_EQ(r.head[19], 0);
    ASSERT_EQ(r.ext.size(), 16u * 128u);
    // A change carries all 20 channels.
    EXPECT_EQ(change(38, r.ext), 1);
    EXPECT_TRUE(m_store.spy.changes.empty());
    std::vector<uint8_t> all = r.ext;
    all.insert(all.end(), r.ext.begin(), r.ext.begin() + 4 * 128);
    EXPECT_EQ(change(38, all), 0);
    EXPECT_EQ(m_store.spy.lastChange("VideoInOptions").size(), static_cast<Json::ArrayIndex>(kMany));
}

TEST_F(ForwardingTest, PppoeTextAndEnableByte)
{
    // Without a network application the text ends after the password.
    Reply r = query(13);
    EXPECT_EQ(r.head[19], 0);
    EXPECT_EQ(textOf(r.ext), std::string("dsl&&") + Utils::kSecretMask + "&&");
    EXPECT_EQ(r.head[20], 0);
    {
        FakeNetApp app;
        DVRIPTest::TFakeFactory<NetApp::INetApp> appFactory(&app);
        m_store.spy.tables["PPPoE"]["Enable"] = false;
        r = query(13);
        EXPECT_EQ(textOf(r.ext), std::string("dsl&&") + Utils::kSecretMask + "&&192.168.7.7");
        EXPECT_EQ(app.asked, "eth0");
        EXPECT_EQ(r.head[20], 1);
    }
    // Byte 20 = 1 switches PPPoE off; the mask keeps the stored password.
    EXPECT_EQ(change(13, bytesOf(std::string("user&&") + Utils::kSecretMask), 0, {{20, 1}}), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("PPPoE"),
                     parseJson(R"({"Enable": false, "UserName": "user", "Password": "dslpass"})")));
    EXPECT_EQ(change(13, bytesOf("user&&fresh"), 0, {{20, 0}}), 0);
    EXPECT_TRUE(same(m_store.spy.lastChange("PPPoE"),
                     parseJson(R"({"Enable": true, "UserName": "user", "Password": "fresh"})")));
    // 31 characters fit, 32 are invalid and write nothing.
    m_store.spy.changes.clear();
    EXPECT_EQ(change(13, bytesOf(std::string(31, 'u') + "&&p")), 0);
    EXPECT_EQ(change(13, bytesOf(std::string(32, 'u') + "&&p")), 2);
    EXPECT_EQ(change(13, bytesOf("u&&" + std::string(32, 'p'))), 2);
    EXPECT_EQ(m_store.spy.changes.size(), 1u);
}

std::vector<std::string> g_options;

TEST_F(ForwardingTest, LinkBandwidthGoesToTheSessionsLinks)
{
    DynamicLinkCalls calls = dynamicLinkCalls();
    calls.setSessionOption = [](int session, int code, const std::string& text) {
        g_options.push_back(std::to_string(session) + " " + std::to_string(code) + " " + text);
        return 1;
    };
    g_options.clear();
    setDynamicLinkCallsForTest(&calls);
    m_conn->c->ulConnSequenceFlag = 91;
    std::vector<uint8_t> four(4, 0);
    writeLE32(four.data(), 2000 * 1024);
    EXPECT_EQ(change(20, four), 0);
    EXPECT_TRUE(g_options.empty());
    std::vector<uint8_t> eight = four;
    eight.resize(8, 0xEE);
    EXPECT_EQ(change(20, eight), 0);
    writeLE32(eight.data(), 1023);
    EXPECT_EQ(change(20, eight), 0);
    setDynamicLinkCallsForTest(nullptr);
    EXPECT_EQ(g_options, (std::vector<std::string>{"91 " + std::to_string(dyReaderValue) + " 2000",
                                                   "91 " + std::to_string(dyReaderValue) + " 0"}));
    // No query of type 20.
    EXPECT_EQ(query(20).head[19], 2);
}

TEST_F(ForwardingTest, SmallQueries)
{
    // Sync chip: the 8-byte record.
    Reply r = query(16);
    EXPECT_EQ(r.head[19], 0);
    EXPECT_EQ(r.ext.size(), 8u);
    EXPECT_EQ(change(16, std::vector<uint8_t>(8)), 3);
    // DSP bit rate: the limit in the first word, nothing without the table.
    r = query(24);
    ASSERT_EQ(r.ext.size(), 32u);
    EXPECT_EQ(readLE32(r.ext.data()), 4096u);
    EXPECT_TRUE(std::all_of(r.ext.begin() + 4, r.ext.end(), [](uint8_t b) { return b == 0; }));
    m_store.spy.tables.removeMember("DSPBitRateLimit");
    r = query(24);
    EXPECT_EQ(r.head[19], 2);
    EXPECT_TRUE(r.ext.empty());
    // Wi-Fi without its interface: an empty record, result 0.
    m_store.spy.tables.removeMember("WLan");
    r = query(131, 0);
    EXPECT_EQ(r.head[19], 0);
    EXPECT_TRUE(r.ext.empty());
    // FTP without its table has no record.
    m_store.spy.refused.insert("NAS");
    EXPECT_EQ(query(37).head[19], 2);
}

TEST_F(ForwardingTest, ReservedTypeEchoesByte17)
{
    Reply r = query(190, 0, {{17, 0x5C}});
    EXPECT_EQ(r.head[19], 2);
    EXPECT_EQ(r.head[17], 0x5C);
    EXPECT_TRUE(r.ext.empty());
    r = ask(0xC1, 190, 0, {1, 2, 3}, {{17, 0x5C}});
    ASSERT_EQ(r.head.size(), kDvripHeaderSize);
    EXPECT_EQ(r.head[8], 3);
    EXPECT_EQ(r.head[17], 0x5C);
}

class FakeQueryCompact : public DVRIPTest::TFake<Zolva2ProtocolCompact::IQueryConfigCompact> {
public:
    bool queryExCapture(uint8_t* record) override
    {
        std::memset(record, 0x12, 32);
        return answer;
    }
    bool queryVideoMatrix(std::vector<uint8_t>& bytes) override
    {
        bytes = {7, 8, 9};
        return answer;
    }
    bool answer = true;
};

class FakeModifCompact : public DVRIPTest::TFake<Zolva2ProtocolCompact::IModifConfigCompact> {
public:
    bool modifyExCapture(const uint8_t* record, int& flags) override
    {
        received.assign(record, record + 32);
        flags = 0x20;
        return false;
    }
    bool modifyVideoMatrix(const std::vector<uint8_t>& bytes, int& flags) override
    {
        received = bytes;
        flags = 0x02;
        return true;
    }
    std::vector<uint8_t> received;
};

TEST_F(ForwardingTest, CompactTypes)
{
    // No component implements them here.
    EXPECT_EQ(query(12).head[19], 2);
    EXPECT_EQ(query(30).head[19], 2);
    EXPECT_EQ(change(12, std::vector<uint8_t>(32)), 2);
    EXPECT_EQ(change(30, {1, 2}, 0, {{18, 1}}), 2);

    FakeQueryCompact reader;
    FakeModifCompact writer;
    DVRIPTest::TFakeFactory<Zolva2ProtocolCompact::IQueryConfigCompact> readerFactory(&reader);
    DVRIPTest::TFakeFactory<Zolva2ProtocolCompact::IModifConfigCompact> writerFactory(&writer);
    Reply r = query(12);
    EXPECT_EQ(r.head[19], 0);
    EXPECT_EQ(r.ext, std::vector<uint8_t>(32, 0x12));
    r = query(30);
    EXPECT_EQ(r.head[18], 1);
    EXPECT_EQ(r.ext, (std::vector<uint8_t>{7, 8, 9}));
    reader.answer = false;
    EXPECT_EQ(query(12).head[19], 2);
    EXPECT_EQ(query(30).head[19], 2);

    // The compact's flags are the result; the size and byte 18 are checked
    // first.
    EXPECT_EQ(change(12, std::vector<uint8_t>(31)), 2);
    EXPECT_TRUE(writer.received.empty());
    EXPECT_EQ(change(12, std::vector<uint8_t>(32, 0x44)), 2);
    EXPECT_EQ(writer.received, std::vector<uint8_t>(32, 0x44));
    EXPECT_EQ(change(30, {5, 6}), 2);
    Reply matrix = ask(0xC1, 30, 0, {5, 6}, {{18, 1}});
    EXPECT_EQ(matrix.head[8], 0);
    EXPECT_EQ(matrix.head[9], 1);
    EXPECT_EQ(writer.received, (std::vector<uint8_t>{5, 6}));
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
