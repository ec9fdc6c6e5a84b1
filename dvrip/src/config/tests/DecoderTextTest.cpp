// The decoder text messages of configuration type 247 on a device with 2
// local and 4 remote inputs: which channel a query or change addresses, the
// replies built from the logic device manager's channel configuration, and
// the members of "RemoteDevice" that a change writes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "app/local/ILogicDeviceManager.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/config/DecoderText.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DecoderTextTest {

using ConfigTest::HandlerRun;

Json::Value parse(const std::string& text)
{
    Json::Value v;
    EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
    return v;
}

// Channel configurations by channel number; notes what was asked.
class FakeLogicDevices : public DVRIPTest::TFake<DeviceManager::ILogicDeviceManager> {
public:
    bool getChannel(int channel, Json::Value& out) override
    {
        asked.push_back(channel);
        const std::string key = std::to_string(channel);
        if (!channels.isMember(key))
            return false;
        out = channels[key];
        return true;
    }
    Json::Value channels{Json::objectValue};
    std::vector<int> asked;
};

std::string member(int channel)
{
    return "uuid:System_CONFIG_NETCAMERA_INFO_" + std::to_string(channel);
}

class DecoderTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDVRIPMagicBox::instance()->setCountsForTest(4, 2);
        // Members for channels 0 to 11: by byte order of the names the
        // third is channel 10's.
        Json::Value devices(Json::objectValue);
        for (int c = 0; c < 12; ++c)
            devices[member(c)] = parse(R"({"ProtocolType": "General", "Address": "10.0.0.)" + std::to_string(c) +
                                       R"(", "Port": 37777, "Password": "stored", "VideoInputs": [{}]})");
        m_store->spy.tables["RemoteDevice"] = devices;
    }

    std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

    // The query's reply text; "<none>" when the handler appends nothing.
    std::string query(const std::string& text)
    {
        HandlerRun run(bytes(text));
        Config::OnQueryDecoderConfig(run.request);
        if (run.replies.length() < kDvripHeaderSize)
            return "<none>";
        EXPECT_EQ(readLE32(run.replies.data() + kHdrExtLen), run.replies.length() - kDvripHeaderSize);
        return std::string(reinterpret_cast<const char*>(run.replies.data()) + kDvripHeaderSize,
                           run.replies.length() - kDvripHeaderSize);
    }

    // The change's reply text ("<none>" without one) and result.
    std::string change(const std::string& text, int* result = nullptr)
    {
        HandlerRun run(bytes(text));
        int rc = Config::OnModDecoderConfig(run.request);
        if (result != nullptr)
            *result = rc;
        return run.request.replyText.empty() ? "<none>" : run.request.replyText;
    }

    Json::Value stored(int channel) { return m_store->spy.lastChange("RemoteDevice")[member(channel)]; }

    std::unique_ptr<ConfigTest::CSpyStore> m_store = std::make_unique<ConfigTest::CSpyStore>();
    FakeLogicDevices m_devices;
    DVRIPTest::TFakeFactory<DeviceManager::ILogicDeviceManager> m_factory{&m_devices};
};

TEST_F(DecoderTextTest, QueryAddressesChannels)
{
    for (int c = 0; c < 6; ++c)
        m_devices.channels[std::to_string(c)] =
            parse(R"({"ProtocolType": "General", "DeviceInfo": {"VideoInputs": [{"MainStreamUrl": "rtsp://m)" +
                  std::to_string(c) + R"(", "ExtraStreamUrl": "rtsp://x"}]}})");
    EXPECT_EQ(query("PacketSequence:7\r\nProtocolType:CfgRtspUrl\r\nDisChn:0\r\n\r\n"),
              "PacketSequence:7\r\nProtocolType:CfgRtspUrl\r\nResult:OK\r\nDisChn:2\r\nMainStreamUrl:rtsp://m2\r\n"
              "ExtraStreamUrl:rtsp://x\r\n\r\n");

    struct Case {
        std::string text;
        int channel;  // -1: refused, nothing asked
    } cases[] = {
        {"CfgRtspUrl\r\nDisChn:3\r\n", 5},
        {"CfgRtspUrl\r\nDisChn:4\r\n", -1},            // 4 remote inputs: 0..3
        {"CfgRtspUrl\r\nDisChn:-1\r\n", -1},           // a large unsigned number
        {"CfgRtspUrl\r\nDisTV:0\r\n", -1},             // no TV outputs at all
        {"CfgRtspUrl\r\nDisTV:0\r\nDisChn:1\r\n", -1}, // addressed by DisTV
        {"CfgRtspUrl\r\nDisChn:1", 2},                 // unreadable: remote input 0
        {"CfgRtspUrl\r\nDisChn:" + std::string(33, '1') + "\r\n", 2},
        {"CfgRtspUrl\r\nChannel:1\r\n", -1},
        {"DisChn:1\r\n", -1},                           // no protocol type: no reply
        {std::string("\0DisChn:1\r\nCfgRtspUrl\r\n", 22), -1},
    };
    for (const Case& c : cases) {
        m_devices.asked.clear();
        const std::string reply = query(c.text);
        if (c.channel < 0) {
            EXPECT_EQ(reply, "<none>") << c.text;
            EXPECT_TRUE(m_devices.asked.empty()) << c.text;
        } else {
            EXPECT_NE(reply.find("DisChn:" + std::to_string(c.channel) + "\r\n"), std::string::npos) << c.text;
            EXPECT_EQ(m_devices.asked, std::vector<int>{c.channel}) << c.text;
        }
    }

    struct Sequence {
        std::string text;
        const char* line;
    } sequences[] = {
        {"PacketSequence:" + std::string(32, '0').replace(31, 1, "9") + "\r\nCfgRtspUrl\r\nDisChn:0\r\n",
         "PacketSequence:9\r\n"},
        {"PacketSequence:" + std::string(33, '0').replace(32, 1, "9") + "\r\nCfgRtspUrl\r\nDisChn:0\r\n",
         "PacketSequence:0\r\n"},
        {"CfgRtspUrl\r\nDisChn:0\r\nPacketSequence:9", "PacketSequence:0\r\n"},
        {"CfgRtspUrl\r\nDisChn:0\r\nPacketSequence:-1\r\n", "PacketSequence:4294967295\r\n"},
    };
    for (const Sequence& s : sequences)
        EXPECT_EQ(query(s.text).rfind(s.line, 0), 0u) << s.text;
}

TEST_F(DecoderTextTest, RtspQueryNeedsAGeneralChannelWithBothUrls)
{
    const char* const configs[] = {
        R"({"ProtocolType": "Private", "DeviceInfo": {"VideoInputs": [{"MainStreamUrl": "a", "ExtraStreamUrl": "b"}]}})",
        R"({"ProtocolType": "General", "DeviceInfo": {"VideoInputs": [{"MainStreamUrl": "a"}]}})",
        R"({"ProtocolType": "General", "DeviceInfo": {"VideoInputs": [{"MainStreamUrl": "a", "ExtraStreamUrl": 5}]}})",
        R"({"ProtocolType": "General", "DeviceInfo": {"VideoInputs": []}})",
        R"({"ProtocolType": "General", "DeviceInfo": "none"})",
        R"({"ProtocolType": "General"})",
    };
    for (const char* config : configs) {
        m_devices.channels["2"] = parse(config);
        EXPECT_EQ(query("CfgRtspUrl\r\nDisChn:0\r\n"), "<none>") << config;
    }
    m_devices.channels.clear();
    EXPECT_EQ(query("CfgRtspUrl\r\nDisChn:0\r\n"), "<none>");
}

TEST_F(DecoderTextTest, DigitalChannelQueryReply)
{
    m_devices.channels["3"] = parse(R"({
        "Channel": 1, "UniqueChannel": 9, "Name": "Door", "VideoStream": "Extra1", "Enable": true,
        "DeviceInfo": {"Address": "10.1.1.5", "Port": 37778, "RtspPort": 8554, "HttpPort": 8080,
                       "UserName": "viewer", "Password": "secret", "Definition": "High", "Vendor": "Acme",
                       "DeviceClass": "IPC", "ProtocolType": "Zolva3",
                       "VideoInputs": [{"ServiceType": "TCP"}]}})");
    EXPECT_EQ(query("PacketSequence:4\r\nProtocolType:CfgDigitalChn\r\nDisChn:1\r\n\r\n"),
              "PacketSequence:4\r\nProtocolType:CfgDigitalChn\r\nResult:OK\r\nDisChn:9\r\nIP:10.1.1.5\r\n"
              "Port:37778\r\nRtspPort:8554\r\nHttpPort:8080\r\nDstChn:1\r\nUserName:viewer\r\nPassWord:******\r\n"
              "DeviceName:Door\r\nDstPicType:second\r\nEnable:True\r\nVideoIn_Type:HD\r\nManuFactory:Acme\r\n"
              "DeviceType:IPC\r\nZolvaIII\r\nTCP\r\n\r\n");

    // Members of other kinds count as absent: the defaults, and still OK.
    m_devices.channels["3"] = parse(R"({
        "Channel": "1", "Name": 5, "VideoStream": "Main", "Enable": 1,
        "DeviceInfo": {"Address": 1, "Port": "80", "Password": "", "Definition": "Standard",
                       "DeviceClass": "NVR", "ProtocolType": "Rtsp", "VideoInputs": [{"ServiceType": 1}]}})");
    EXPECT_EQ(query("CfgDigitalChn\r\nDisChn:1\r\n"),
              "PacketSequence:0\r\nProtocolType:CfgDigitalChn\r\nResult:OK\r\nDisChn:0\r\nIP:\r\nPort:37777\r\n"
              "RtspPort:554\r\nHttpPort:80\r\nDstChn:0\r\nUserName:\r\nPassWord:\r\nDeviceName:\r\n"
              "DstPicType:main\r\nEnable:False\r\nVideoIn_Type:SD\r\nManuFactory:\r\nDeviceType:\r\nZolvaRtsp\r\n\r\n");

    m_devices.channels.clear();
    EXPECT_EQ(query("CfgDigitalChn\r\nDisChn:1\r\n"),
              "PacketSequence:0\r\nProtocolType:CfgDigitalChn\r\nResult:OK\r\nDisChn:0\r\nIP:\r\nPort:37777\r\n"
              "RtspPort:554\r\nHttpPort:80\r\nDstChn:0\r\nUserName:\r\nPassWord:\r\nDeviceName:\r\n"
              "DstPicType:\r\nEnable:False\r\nVideoIn_Type:\r\nManuFactory:\r\nDeviceType:\r\n\r\n\r\n");
}

TEST_F(DecoderTextTest, DigitalChannelChangeReadsItsLineWindow)
{
    const std::string head = "ProtocolType:CfgDigitalChn\r\nPacketSequence:3\r\nDisChn:1\r\n";
    int result = 0;
    EXPECT_EQ(change(head + "IP:10.9.9.9\r\nPort:8000\r\n\r\n", &result),
              "ProtocolType:CfgDigitalChn\r\nPacketSequence:3\r\nResult:OK\r\nDisChn:3\r\n\r\n");
    EXPECT_EQ(result, 0);
    // Lines 2 to 4 of seven items: DisChn is ignored, IP and Port stored
    // in the member of channel 3, the other members as they were.
    ASSERT_EQ(m_store->spy.changes.size(), 1u);
    EXPECT_EQ(m_store->spy.changes[0].callerWord, 0);
    EXPECT_EQ(stored(3)["Address"], "10.9.9.9");
    EXPECT_EQ(stored(3)["Port"], 8000);
    EXPECT_EQ(stored(10), m_store->spy.tables["RemoteDevice"][member(10)]);

    // With one line end at the end the Port line is among the last two items.
    change(head + "IP:10.9.9.8\r\nPort:8001\r\n");
    EXPECT_EQ(stored(3)["Address"], "10.9.9.8");
    EXPECT_EQ(stored(3)["Port"], 37777);

    struct Line {
        const char* line;
        const char* key;
        Json::Value value;
    } lines[] = {
        {"UserName:a:b", "UserName", "a"},
        {"UserName: blank", "UserName", " blank"},
        {"PassWord:******", "Password", "stored"},  // the mask keeps the stored one
        {"PassWord:new", "Password", "new"},
        {"Enable:True", "Enable", true},
        {"Enable:true", "Enable", false},
        {"VideoIn_Type:SD", "Definition", "Standard"},
        {"VideoIn_Type:HD", "Definition", "High"},
        {"ManuFactory:Acme", "ProtocolType", "Acme"},
        {"DeviceType:IPC", "DeviceType", "IPC"},
        {"DeviceName:Gate", "Name", "Gate"},
        {"RtspPort:x1", "RtspPort", 0},
        {"HttpPort:-8", "HttpPort", -8},
        {"ip:1.1.1.1", "Address", "10.0.0.3"},       // names are case-sensitive
    };
    for (const Line& l : lines) {
        m_store->spy.changes.clear();
        EXPECT_NE(change(head + l.line + "\r\nPort:1\r\n\r\n").find("Result:OK"), std::string::npos) << l.line;
        EXPECT_EQ(stored(3)[l.key], l.value) << l.line;
    }

    // An unknown definition refuses the whole change.
    m_store->spy.changes.clear();
    EXPECT_EQ(change(head + "IP:1.2.3.4\r\nVideoIn_Type:4K\r\nPort:1\r\n\r\n"),
              "ProtocolType:CfgDigitalChn\r\nPacketSequence:3\r\nResult:Error\r\nDisChn:3\r\n\r\n");
    EXPECT_TRUE(m_store->spy.changes.empty());

    // Neither protocol type: a digital-channel change; a missing member is made.
    m_store->spy.tables["RemoteDevice"].removeMember(member(5));
    EXPECT_NE(change("a\r\nb\r\nDisChn:3\r\nIP:7.7.7.7\r\n\r\n").find("CfgDigitalChn"), std::string::npos);
    EXPECT_EQ(stored(5), parse(R"({"Address": "7.7.7.7"})"));
}

TEST_F(DecoderTextTest, ChangeRefusalsAndStoreFailures)
{
    const std::string lines = "IP:1.2.3.4\r\nPort:1\r\n\r\n";
    struct Case {
        std::string text;
        const char* reply;
        int result;
    } cases[] = {
        {"", "<none>", -1},
        {"CfgDigitalChn\r\nChannel:1\r\n" + lines, "<none>", -1},
        {"CfgDigitalChn\r\nDisChn:4\r\n" + lines,
         "ProtocolType:CfgDigitalChn\r\nPacketSequence:0\r\nResult:Error\r\nDisChn:6\r\n\r\n", 0},
        {"CfgRtspUrl\r\nDisChn:-3\r\n" + lines,
         "ProtocolType:CfgRtspUrl\r\nPacketSequence:0\r\nResult:Error\r\nDisChn:-1\r\n\r\n", 0},
        // Not wrapped onto local channel 1.
        {"CfgDigitalChn\r\nDisChn:-1\r\n" + lines,
         "ProtocolType:CfgDigitalChn\r\nPacketSequence:0\r\nResult:Error\r\nDisChn:-1\r\n\r\n", 0},
        // DisTV is not checked against the outputs, only against the channels.
        {"CfgDigitalChn\r\nDisTV:6\r\n" + lines,
         "ProtocolType:CfgDigitalChn\r\nPacketSequence:0\r\nResult:Error\r\nDisChn:6\r\n\r\n", 0},
    };
    for (const Case& c : cases) {
        int result = 1;
        EXPECT_EQ(change(c.text, &result), c.reply) << c.text;
        EXPECT_EQ(result, c.result) << c.text;
    }
    EXPECT_TRUE(m_store->spy.changes.empty());
    EXPECT_NE(change("CfgDigitalChn\r\nDisTV:5\r\n" + lines).find("Result:OK"), std::string::npos);

    // Too few members, or a table that cannot be read: no text at all.
    m_store->spy.tables["RemoteDevice"] = parse(R"({"a": {}, "b": {}, "c": {}})");
    int result = 1;
    EXPECT_EQ(change("CfgDigitalChn\r\nDisChn:1\r\n" + lines, &result), "<none>");
    EXPECT_EQ(result, 0);
    m_store->spy.tables["RemoteDevice"] = parse("[1, 2, 3, 4, 5, 6]");
    EXPECT_EQ(change("CfgDigitalChn\r\nDisChn:1\r\n" + lines), "<none>");
    m_store->spy.refused.insert("RemoteDevice");
    EXPECT_EQ(change("CfgRtspUrl\r\nDisChn:1\r\n" + lines), "<none>");
    m_store->spy.refused.clear();

    // A member of another kind cannot take the lines.
    SetUp();
    m_store->spy.tables["RemoteDevice"][member(3)] = "text";
    EXPECT_NE(change("CfgDigitalChn\r\nDisChn:1\r\n" + lines).find("Result:Error"), std::string::npos);

    // A flag from an observer of the store is no success.
    SetUp();
    m_store->spy.wordToReturn = 0x20;
    EXPECT_NE(change("CfgDigitalChn\r\nDisChn:1\r\n" + lines).find("Result:Error"), std::string::npos);

    // Without a configuration manager.
    m_store.reset();
    EXPECT_EQ(change("CfgRtspUrl\r\nDisChn:1\r\n" + lines),
              "ProtocolType:CfgRtspUrl\r\nPacketSequence:0\r\nResult:Error\r\nDisChn:3\r\n\r\n");
}

TEST_F(DecoderTextTest, RtspUrlChangeEditsTheChannelsOwnMember)
{
    const std::string head = "ProtocolType:CfgRtspUrl\r\nPacketSequence:8\r\nDisChn:0\r\n";
    EXPECT_EQ(change(head + "MainStreamUrl:rtsp://192.168.5.20:554/cam/realmonitor?channel=1 tail\r\n"
                            "ExtraStreamUrl:rtsp://192.168.5.21/sub\r\n"),
              "ProtocolType:CfgRtspUrl\r\nPacketSequence:8\r\nResult:OK\r\nDisChn:2\r\n\r\n");
    // Channel 2's member, not the third name in byte order (channel 10's).
    EXPECT_EQ(stored(2)["Address"], "192.168.5.20");
    EXPECT_EQ(stored(2)["VideoInputs"][0]["MainStreamUrl"], "rtsp://192.168.5.20:554/cam/realmonitor?channel=1");
    EXPECT_EQ(stored(2)["VideoInputs"][0]["ExtraStreamUrl"], "rtsp://192.168.5.21/sub");
    EXPECT_EQ(stored(10), m_store->spy.tables["RemoteDevice"][member(10)]);

    // The digital-channel change of the same channel edits the same member.
    change("ProtocolType:CfgDigitalChn\r\nPacketSequence:8\r\nDisChn:0\r\nDeviceName:Lobby\r\n\r\n\r\n");
    EXPECT_EQ(stored(2)["Name"], "Lobby");
    EXPECT_EQ(stored(2)["Address"], "10.0.0.2");

    struct Case {
        std::string lines;
        const char* result;
        const char* address;  // null: nothing stored
    } cases[] = {
        {"ExtraStreamUrl:rtsp://10.2.2.2/sub\r\n", "OK", "10.2.2.2"},
        {"ExtraStreamUrl:rtsp://10.2.2.2/sub\r\nMainStreamUrl:rtsp://cam.local/main\r\n", "Error", nullptr},
        {"MainStreamUrl:rtsp://300.1.2.3/main\r\n", "Error", nullptr},
        {"MainStreamUrl:rtsp://cam/relay/10.3.3.3/x\r\n", "OK", "10.3.3.3"},
        {"MainStreamUrl:rtsp://10.4.4.4", "OK", "10.4.4.4"},   // the last line is read too
        {"Other:rtsp://10.2.2.2/\r\n", "Error", nullptr},
        {"", "Error", nullptr},
    };
    for (const Case& c : cases) {
        m_store->spy.changes.clear();
        EXPECT_NE(change(head + c.lines).find(std::string("Result:") + c.result), std::string::npos) << c.lines;
        if (c.address == nullptr)
            EXPECT_TRUE(m_store->spy.changes.empty()) << c.lines;
        else
            EXPECT_EQ(stored(2)["Address"], c.address) << c.lines;
    }

    // A member that is not "General" is answered OK and left alone.
    m_store->spy.changes.clear();
    m_store->spy.tables["RemoteDevice"][member(2)]["ProtocolType"] = "Private";
    EXPECT_NE(change(head + "MainStreamUrl:rtsp://10.5.5.5/\r\n").find("Result:OK"), std::string::npos);
    EXPECT_TRUE(m_store->spy.changes.empty());

    // Naming both protocol types makes it a digital-channel change.
    m_store->spy.tables["RemoteDevice"][member(2)]["ProtocolType"] = "General";
    change("CfgRtspUrl\r\nCfgDigitalChn\r\nDisChn:0\r\nMainStreamUrl:rtsp://10.6.6.6/\r\n\r\n\r\n");
    EXPECT_EQ(stored(2)["Address"], "10.0.0.2");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
