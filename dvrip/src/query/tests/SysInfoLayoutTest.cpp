// The system-information sub-types of 0xA4 with components of the test's
// own: the summary and identity records, the function list's conditional
// entries, languages and vendor, the video and audio capabilities and the
// snapshot text.
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/CaptureSize.h"
#include "dvrip/src/query/QueryFacts.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "dvrip/src/query/tests/QueryFakes.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_SysInfoLayoutTest {

using DVRIPTest::TFakeArgsFactory;
using DVRIPTest::TFakeFactory;

Json::Value json(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

class SysInfoLayoutTest : public QueryFixture {
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        m_boxFactory = std::make_unique<TFakeFactory<Manager::IMagicBox>>(&m_box);
    }
    FakeBox m_box;
    std::unique_ptr<TFakeFactory<Manager::IMagicBox>> m_boxFactory;
};

TEST_F(SysInfoLayoutTest, SummaryRecord)
{
    CoreTest::ChannelCount channels(300);
    m_box.items = json(R"({"MajorVersion": 3, "MinorVersion": 25, "WebVersion": "2.0.1", "BuildDate": "2017-7-19",
                          "VGAVideoOutputChannels": 2})");
    FakeNetApp net;
    TFakeFactory<NetApp::INetApp> netFactory(&net);
    net.interfaces = json(R"([{"Name": "eth0"}, {"Name": "3G"}, {"Name": "eth1"}])");
    FakeStorage storage;
    TFakeFactory<Storage::IStorage> storageFactory(&storage);
    storage.ports = json(R"({"SATA": {"Total": 4}})");

    Bytes expected(32, 0);
    expected[0] = 3;
    expected[1] = 2;
    expected[2] = 255;  // 300 channels
    expected[6] = 4;
    expected[7] = 2;
    expected[8] = 2;  // no USB answer
    expected[9] = 1;
    expected[12] = 0xE1;
    expected[13] = 0x07;
    expected[14] = 7;
    expected[15] = 19;
    std::memcpy(&expected[18], "2.0.", 4);
    expected[26] = 1;
    expected[27] = 1;
    expected[28] = 2;
    expected[30] = 1;
    EXPECT_EQ(sysInfoData(1), expected);

    // One interface, a date that is not one, no storage component.
    net.interfaces = json(R"([{"Name": "eth0"}])");
    m_box.items = json(R"({"BuildDate": "2017/7"})");
    Bytes plain = sysInfoData(1);
    ASSERT_EQ(plain.size(), 32u);
    EXPECT_EQ(plain[7], 1);
    EXPECT_EQ(plain[30], 0);
    EXPECT_EQ(Bytes(plain.begin() + 12, plain.begin() + 16), (Bytes{0xD0, 0x07, 1, 1}));
}

TEST(BuildDate, ThreeRunsOfDigits)
{
    struct Case {
        Json::Value item;
        bool ok;
        int y, m, d;
    } cases[] = {
        {"2017-7-19", true, 2017, 7, 19}, {"Build 2020.12.01 x", true, 2020, 12, 1},
        {"2017-7", false, 2000, 1, 1},    {17, false, 2000, 1, 1},
        {Json::Value(), false, 2000, 1, 1},
    };
    for (const Case& c : cases) {
        int y = 0, m = 0, d = 0;
        EXPECT_EQ(Query::parseBuildDate(c.item, y, m, d), c.ok) << Utils::jsonWriteCompact(c.item);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << Utils::jsonWriteCompact(c.item);
    }
}

TEST_F(SysInfoLayoutTest, IdentityTexts)
{
    m_box.items = json(R"({"Vendor": "Pellinox", "VendorAbbr": "PX", "Languages": ["English", "SimpChinese"],
                          "ZV2Caps": {"VideoWaterMark": {"Support": 1, "Type": 258}}})");
    m_box.serial = "ABC123";
    m_box.type = "NVR";
    EXPECT_EQ(text(sysInfoData(7)), "ABC123");
    EXPECT_EQ(text(sysInfoData(11)), "NVR");
    EXPECT_EQ(text(sysInfoData(29)), "Pellinox::PX");
    EXPECT_EQ(text(sysInfoData(20)), "English|SimpChinese&&");
    Bytes limits(32, 0);
    limits[1] = limits[2] = 12;
    EXPECT_EQ(sysInfoData(9), limits);
    EXPECT_EQ(sysInfoData(17), (Bytes{1, 2, 0, 0}));

    m_box.items = json("{}");
    m_box.type.clear();
    limits[1] = limits[2] = 32;
    EXPECT_EQ(sysInfoData(9), limits);
    EXPECT_EQ(sysInfo(11), header({{0, 0xB4}, {8, 11}, {16, 2}}));
    EXPECT_EQ(sysInfo(17), header({{0, 0xB4}, {8, 17}, {16, 2}}));
    EXPECT_EQ(text(sysInfoData(29)), "::");
    EXPECT_EQ(text(sysInfoData(33)), "support_part:0\r\nmax_partnum:0\r\n\r\n");
    EXPECT_EQ(sysInfo(25), concat(header({{0, 0xB4}, {8, 25}, {16, 2}}, 4), Bytes{1, 0, 0, 0}));
}

TEST_F(SysInfoLayoutTest, GeneralInformationFieldByField)
{
    EXPECT_EQ(sysInfo(0), header({{0, 0xB4}, {8, 0}, {16, 2}}));
    FakeSysInfo compact;
    TFakeFactory<Zolva2ProtocolCompact::IQuerySysInfoCompact> factory(&compact);
    auto& i = compact.info;
    i.bytes[0] = 1;
    i.bytes[3] = 4;
    i.words[0] = 0x01020304;
    i.words[2] = 7;
    // Each field at its top value and one bit over it.
    i.packedA = {63, 0, 0, 0, 0, 0};
    i.packedB = {0, 0, 0, 0, 0xFF, 1};
    i.tail[4] = 0xAABBCCDD;
    Bytes expected(44, 0);
    expected[0] = 1;
    expected[3] = 4;
    writeLE32(&expected[4], 0x01020304);
    writeLE32(&expected[12], 7);
    writeLE32(&expected[16], 63);
    writeLE32(&expected[20], (15u << 22) | (1u << 26));
    writeLE32(&expected[40], 0xAABBCCDD);
    EXPECT_EQ(sysInfoData(0), expected);
}

const std::string kFixedFunctions =
    "FTP:1:Record,Snap&&SMTP:1:AlarmText,AlarmSnap,HealthMail&&NTP:2:AdjustSysTime&&VideoCover:1:MutiCover&&"
    "AutoRegister:1:Login&&DriverTypeInfo:1:DriverType&&AutoMaintain:1:Reboot,DeleteFiles,ShutDown&&"
    "UPNP:1:SearchDevice&&DHCP:1:RequestIP&&STORE POSITION:1:FTP&&DefaultQuery:1:DQuery&&ImportantRecID:1:RECID&&"
    "SNMP:1:SNMPConfig&&ISCSI:1:ISCSIConfig&&PlayBackSpeedControl:1:SpeedUp&&ACFControl:1:ACF&&IPV6:1:IPV6Config&&"
    "DavinciModule:1:WorkSheetCFGApart,StandardGOP&&Zolva.a4.9:1:Login&&Zolva.Device.Record.General:1:General&&"
    "Log:1:PageForPageLog&&QueryURL:1:CONFIG&&SearchRecord:1:V3&&BackupVideoExtFormat:1:DAV,ASF&&"
    "Zolva_Config:1:Json,V3,MotionDetect_F6&&ProtocolFramework:1:V3_1&&DynamicMultiConnecting:1:TalkSnd";

TEST_F(SysInfoLayoutTest, FunctionListConditions)
{
    ASSERT_EQ(kFixedFunctions.size(), 711u);
    struct Case {
        const char* definition;
        std::string tail;
    } cases[] = {
        {"{}", ""},
        {R"({"PtzAlarm": true})", ""},
        {R"({"PtzAlarm": false})", "&&HideFunc:1:PTZ"},
        {R"({"MaxExtraStream": 3, "PicInPicCom": true})",
         "&&ENCODE OPTION:1:MultiAssiOption&&PicInPic:1:PicInPicConfig,PicInPicStorage,PicInPicEncode"},
        {R"({"MaxExtraStream": 2, "PicInPicCom": null})", ""},
        {R"({"ZV3ToF6": ["Config", "Log", "Log"]})", "&&ZV3ToF6:1:Log"},
        {R"({"ZV3ToF6": "Log"})", ""},
    };
    for (const Case& c : cases) {
        m_box.items = json(c.definition);
        EXPECT_EQ(text(sysInfoData(26)), kFixedFunctions + c.tail) << c.definition;
    }

    // Components: two 3G modems and two wired interfaces, a GPS receiver,
    // local inputs and the RPC cipher, in the list's order.
    m_box.items = json(R"({"PtzAlarm": false})");
    FakeNetApp net;
    TFakeFactory<NetApp::INetApp> netFactory(&net);
    net.interfaces = json(R"([{"Name": "3G"}, {"Name": "eth0"}, {"Name": "3G"}, {"Name": "eth1"}])");
    FakeCommPort ports;
    TFakeFactory<Comm::ICommPort> portFactory(&ports);
    FakeCipher cipher;
    TFakeFactory<RPCServer::IRPCCipher> cipherFactory(&cipher);
    CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
    EXPECT_EQ(text(sysInfoData(26)), kFixedFunctions +
                                         "&&HideFunc:1:PTZ&&NWDevType:1:NWDEV_3G&&NWDevType:1:NWDEV_3G&&"
                                         "Zolva.MultiNet:1:Config&&Zolva.Gps:1:Locate&&CommSniffer:1:CommATM&&"
                                         "NetSniffer:1:NetSniffer&&Net:1:RSA");
    net.interfaces = json(R"([{"Name": "eth0"}, {"Name": "3G"}])");
    ports.gps = false;
    CDVRIPMagicBox::instance()->setCountsForTest(4, 0);
    EXPECT_EQ(text(sysInfoData(26)), kFixedFunctions + "&&HideFunc:1:PTZ&&NWDevType:1:NWDEV_3G&&Net:1:RSA");
}

TEST_F(SysInfoLayoutTest, VideoCapabilities)
{
    FakeVideoIn input;
    FakeVideoInFactory inputFactory(&input);
    input.caps = json(R"({"SetColor": true, "Backlight": 3, "SignalFormats": ["BT656", "1080p", "PAL"],
                          "Mirror": 1, "WhiteBalance": 260})");
    Bytes camera(136, 0);
    camera[0] = camera[1] = camera[2] = camera[4] = 1;
    camera[5] = 3;
    camera[9] = 1;
    camera[11] = 4;
    camera[12] = 0x12;
    EXPECT_EQ(sysInfoData(16), camera);

    EXPECT_EQ(sysInfoData(14), Bytes(16, 0));
    FakeDetect detect;
    TFakeArgsFactory<Media::IDevVideoDetect, int> detectFactory(&detect);
    detect.caps = json(R"({"SupportMotion": true, "MotionColumns": 22, "MotionRows": -1, "MotionResult": true})");
    Bytes motion(16, 0);
    motion[0] = 1;
    motion[4] = 22;
    writeLE32(&motion[8], 0xFFFFFFFF);
    motion[12] = 1;
    EXPECT_EQ(sysInfoData(14), motion);

    FakeVideoEnc encoder;
    TFakeArgsFactory<Media::IDevVideoEnc, int, int, int> encoderFactory(&encoder);
    encoder.covers = 0x104;
    Bytes reply = sysInfo(15, {{12, 9}});
    Bytes cover(64, 0);
    cover[0] = 1;
    cover[1] = 4;
    EXPECT_EQ(reply, concat(header({{0, 0xB4}, {8, 15}, {12, 9}}, 64), cover));

    EXPECT_EQ(sysInfo(19), header({{0, 0xB4}, {8, 19}, {16, 2}}));
    FakeSplit split;
    TFakeArgsFactory<Display::ISplit, int> splitFactory(&split);
    struct SplitCase {
        const char* caps;
        std::string text;  // empty: not supported
    } splits[] = {
        {R"({"Modes": ["Split1", "Split4", "Split9", "Split16"]})", "SupportSliptMode:1|4|9|16\r\n"},
        {R"({"Modes": []})", "SupportSliptMode:\r\n"},
        {R"({"Modes": null})", "SupportSliptMode:\r\n"},
        {R"({"Modes": ["Split", "Single", 4, "Split99999999999"]})", "SupportSliptMode:0|999999999\r\n"},
        {R"({"Modes": "Split4"})", ""},
        {R"({})", ""},
    };
    for (const SplitCase& c : splits) {
        split.caps = json(c.caps);
        if (c.text.empty())
            EXPECT_EQ(sysInfo(19), header({{0, 0xB4}, {8, 19}, {16, 2}})) << c.caps;
        else
            EXPECT_EQ(text(sysInfoData(19)), c.text) << c.caps;
    }
    EXPECT_EQ(std::string("SupportSliptMode:1|4|9|16\r\n").size(), 27u);
}

TEST(SnapRates, SevenValuesCountedDown)
{
    EXPECT_EQ(Query::snapRates(25), ":25:24:23:22:21:20:19");
    EXPECT_EQ(Query::snapRates(3), ":3:2:1:-2:-3:-4:-5");
    EXPECT_EQ(Query::snapRates(0.5f), ":-1:-2:-3:-4:-5:-6:-7");
    EXPECT_EQ(Query::snapRates(1.0f / 0.0f), ":-1:-2:-3:-4:-5:-6:-7");
}

TEST_F(SysInfoLayoutTest, SnapshotCapabilities)
{
    CoreTest::ChannelCount channels(2);
    EXPECT_EQ(sysInfo(31), header({{0, 0xB4}, {8, 31}, {16, 2}}));
    FakeEncode encode;
    TFakeFactory<Media::IEncode> encodeFactory(&encode);
    encode.caps = json(R"([{"SnapFormat": [{"Video": {"ResolutionTypes": ["D1", "QVGA", "720", "bogus", "WVGA"]}}]}])");
    FakeVideoEnc encoder;
    TFakeArgsFactory<Media::IDevVideoEnc, int, int, int> encoderFactory(&encoder);
    encoder.snapFps = 3;
    const std::string group = "::SIZE:0:6:17:36::FREQUENCE:3:2:1:-2:-3:-4:-5::MODE:0:1::FORMAT:1::QUALITY:100:80:60:50:30:10";
    Bytes reply = sysInfo(31);
    std::string expected = "SNAP&1&0" + group + "&1" + group;
    EXPECT_EQ(reply, concat(header({{0, 0xB4}, {8, 31}, {20, 1}}, static_cast<uint32_t>(expected.size())),
                            Bytes(expected.begin(), expected.end())));
}

TEST_F(SysInfoLayoutTest, MediaCapabilities)
{
    FakeVideoEnc encoder;
    TFakeArgsFactory<Media::IDevVideoEnc, int, int, int> encoderFactory(&encoder);
    encoder.types = json(R"(["MPEG4", "H.264", "H.265", "MJPG"])");
    encoder.capacity = 101376 * 16 / 1024 * 5;
    Bytes attr = sysInfoData(4);
    ASSERT_EQ(attr.size(), 36u);
    EXPECT_EQ(readLE32(&attr[0]), 0x0FFFu);
    EXPECT_EQ(readLE32(&attr[4]), 0x11u);  // the scan ends at "H.265"
    EXPECT_EQ(readLE32(&attr[8]), 255u);
    EXPECT_EQ(readLE32(&attr[12]), 63u);
    EXPECT_EQ(attr[16], 5);
    EXPECT_EQ(attr[18], 1);
    EXPECT_EQ(attr[32], 3);
    encoder.capacity = 0xFFFFFFFF;
    EXPECT_EQ(sysInfoData(4)[16], 255);

    EXPECT_EQ(sysInfo(10), header({{0, 0xB4}, {8, 10}, {16, 2}}));
    FakeAudioEnc audio;
    TFakeArgsFactory<Media::IDevAudioEnc, int, int> audioFactory(&audio);
    audio.caps = json(R"([{"Compression": "AAC", "Depth": 16, "Frequency": 16000}, {"Compression": "Opus"},
                          {"Compression": "G.711A", "Depth": 8, "Frequency": 8000}])");
    Bytes formats = sysInfoData(10);
    ASSERT_EQ(formats.size(), 32u + 2 * 72u);
    EXPECT_EQ(formats[0], 2);
    EXPECT_EQ(Bytes(formats.begin() + 32, formats.begin() + 40), (Bytes{8, 0, 16, 0, 0x80, 0x3E, 0, 0}));
    EXPECT_EQ(Bytes(formats.begin() + 104, formats.begin() + 112), (Bytes{2, 0, 8, 0, 0x40, 0x1F, 0, 0}));
    EXPECT_EQ(Bytes(formats.begin() + 112, formats.end()), Bytes(64, 0));
    audio.caps = json(R"([{"Compression": "Opus"}])");
    EXPECT_EQ(sysInfoData(10), Bytes(32, 0));

    FakeVideoIn input;
    FakeVideoInFactory inputFactory(&input);
    input.smallRate = 60.5f;
    input.largeRate = 12.9f;
    Bytes rates = sysInfoData(32);
    ASSERT_EQ(rates.size(), 4384u);
    for (int i = 0; i < 137; ++i) {
        EXPECT_EQ(rates[i * 32], i);
        // CIF and smaller sizes are capped at 30; indexes past the table
        // ask for 704 x 576.
        int w = 704, h = 576;
        getCaptureSize(i, 0, w, h);
        EXPECT_EQ(rates[i * 32 + 1], w * h <= 352 * 288 ? 30 : 12) << i;
    }
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
