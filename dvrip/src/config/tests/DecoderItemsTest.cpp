// The decoder items of the 0xF4 protocol through a connection: capability,
// channel state, buffer policy, decode control, decode tours and tip layout,
// with fakes of the product box and the decoder components.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "dvrip/src/config/DecodeComponents.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DecoderItemsTest {

using ConfigTest::parseJson;
using ConfigTest::same;

class FakeBox : public DVRIPTest::TFake<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        if (std::string(name) == "MaxRemoteInputChannels")
            value = channels;
        return true;
    }
    bool getDeviceClass(std::string& type) override
    {
        type = deviceClass;
        return true;
    }
    Json::Value channels = 16;
    std::string deviceClass = "DVR";
};

class FakeDecodeManager : public DVRIPTest::TFake<Display::IDecodeManager> {
public:
    bool getVideoInfo(Json::Value& out) override
    {
        out = info;
        return answers;
    }
    Json::Value info;
    bool answers = true;
};

class FakeVideoGroup : public DVRIPTest::TFake<Display::IVideoGroup> {
public:
    bool controlTour(const std::string& group, int action) override
    {
        calls.emplace_back(group, action);
        return true;
    }
    std::vector<std::tuple<std::string, int>> calls;
};

const char* const kOk = "FaultCode:OK\r\n";
const char* const kError = "FaultCode:Error\r\n\r\n";

class DecoderItemsTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override { openConnection("DecoderRights", [](const char*) { return true; }); }

    std::string get(const char* name, const std::string& lines = std::string())
    {
        return ask("GetParameterValues", name, lines);
    }
    std::string set(const char* name, const std::string& lines)
    {
        return ask("SetParameterValues", name, lines);
    }
    std::string answer(const std::string& text) { return kOk + text + "\r\n"; }

    Json::Value& tables() { return m_store.spy.tables; }
};

TEST_F(DecoderItemsTest, CapabilityByDeviceClass)
{
    const char* const name = "Zolva.Device.Decode.Cfg";
    EXPECT_EQ(get(name), kError);  // no product box
    FakeBox box;
    DVRIPTest::TFakeFactory<Manager::IMagicBox> factory(&box);
    EXPECT_EQ(get(name), answer("nChannelNum:16\r\nHDAbility:0\r\nRemotePTZControl:True\r\nFaultCode:OK\r\n"));
    box.deviceClass = "NVD";
    EXPECT_EQ(get(name), answer("nChannelNum:16\r\nHDAbility:0\r\nRemotePTZControl:True\r\nTVAdjust:True\r\n"
                                "TVTipDisplay:True\r\nDecodeTour:True\r\nTourMaxChn:32\r\nFaultCode:OK\r\n"));
    for (const Json::Value& bad : {Json::Value("16"), Json::Value(16.0), Json::Value()}) {
        box.channels = bad;
        EXPECT_EQ(get(name), kError) << bad.toStyledString();
    }
}

TEST_F(DecoderItemsTest, ChannelState)
{
    const char* const name = "Zolva.Device.Decode.ChannelState";
    EXPECT_EQ(get(name), kError);  // no decode manager
    FakeDecodeManager manager;
    DVRIPTest::TFakeFactory<Display::IDecodeManager> factory(&manager);
    manager.info = parseJson(R"([{"Netflow": 100, "Resolution": "D1", "Frame": 25, "Bitrate": 2048, "State": "Play"},
                                 {"State": "Monitor"}, {"State": "Idle"}, {"State": "Tour"}, {"State": "Busy"}])");
    EXPECT_EQ(get(name), answer("DisChn:0\r\nData.Traffic:100\r\nData.Resolution:D1\r\nData.Frame:25\r\n"
                                "Decode.Traffic:2048\r\nChnState:PlayBack\r\nDstIP:\r\nDstChn:0\r\n"));
    const char* const states[] = {"Monitor", "Stopping", "DecodeTour", ""};
    for (int c = 1; c <= 4; ++c) {
        const std::string channel = "DisChn:" + std::to_string(c) + "\r\n";
        EXPECT_EQ(get(name, channel), answer(channel + "Data.Traffic:0\r\nData.Resolution:\r\nData.Frame:0\r\n"
                                                       "Decode.Traffic:0\r\nChnState:" +
                                             states[c - 1] + "\r\nDstIP:\r\nDstChn:0\r\n"));
    }
    EXPECT_EQ(get(name, "DisChn:5\r\n"), kError);
    EXPECT_EQ(get(name, "DisChn:-1\r\n"), kError);
    // Lines after the first empty one are not read: channel 0.
    EXPECT_NE(get(name, "\r\nDisChn:1\r\n").find("ChnState:PlayBack"), std::string::npos);
    manager.answers = false;
    EXPECT_EQ(get(name), kError);
}

TEST_F(DecoderItemsTest, BufferPolicy)
{
    const char* const name = "Zolva.Device.Decode.Policy";
    tables()["DecodeBufferPolicy"] = parseJson(
        R"({"MinBufferTimes": 40, "MaxBufferTimes": 400, "Channels": [{"BufferTime": 80}, {"BufferTime": 120, "X": 1}]})");
    EXPECT_EQ(get(name), answer("DisChn:0\r\nMinTime:40\r\nMaxTime:400\r\nBufTime:80\r\n"));
    EXPECT_EQ(get(name, "DisChn:1\r\n"), answer("DisChn:1\r\nMinTime:40\r\nMaxTime:400\r\nBufTime:120\r\n"));
    EXPECT_EQ(set(name, "DisChn:1\r\nBufTime:200\r\n"), answer("DisChn:1\r\n"));
    Json::Value expected = tables()["DecodeBufferPolicy"];
    expected["Channels"][1]["BufferTime"] = 200;
    EXPECT_TRUE(same(m_store.spy.lastChange("DecodeBufferPolicy"), expected));
    EXPECT_EQ(m_store.spy.changes.back().callerWord, 0);
    EXPECT_EQ(m_store.spy.changes.back().option, 0x100);

    // The time is read like atoi, and a change without one writes 0.
    struct Change {
        const char* lines;
        int time;
    } changes[] = {{"DisChn:1\r\nBufTime: \v+12x\r\n", 12}, {"DisChn:1\r\n", 0}};
    for (const Change& c : changes) {
        EXPECT_EQ(set(name, c.lines), answer("DisChn:1\r\n")) << c.lines;
        expected["Channels"][1]["BufferTime"] = c.time;
        EXPECT_TRUE(same(m_store.spy.lastChange("DecodeBufferPolicy"), expected)) << c.lines;
    }

    m_store.spy.changes.clear();
    tables()["DecodeBufferPolicy"]["Channels"][2] = 5;  // an element of another kind is not replaced
    EXPECT_EQ(set(name, "DisChn:2\r\nBufTime:1\r\n"), kError);
    tables()["DecodeBufferPolicy"]["Channels"].resize(2);
    for (const char* lines : {"DisChn:2\r\nBufTime:1\r\n", "DisChn:-1\r\nBufTime:1\r\n"}) {
        EXPECT_EQ(get(name, lines), kError) << lines;
        EXPECT_EQ(set(name, lines), kError) << lines;
    }
    m_store.spy.refused.insert("DecodeBufferPolicy");
    EXPECT_EQ(get(name), kError);
    EXPECT_EQ(set(name, "BufTime:1\r\n"), kError);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(DecoderItemsTest, DecodeControl)
{
    const char* const name = "Zolva.Device.Decode.Control";
    EXPECT_EQ(set(name, "DisChn:3\r\nOperateType:Tour\r\nAction:Start\r\n"), kError);  // no video group
    FakeVideoGroup group;
    DVRIPTest::TFakeFactory<Display::IVideoGroup> factory(&group);
    struct Case {
        const char* lines;
        int action;  // -1: nothing called
    } cases[] = {
        {"DisChn:3\r\nOperateType:Tour\r\nAction:Start\r\n", 0},
        {"DisChn:3\r\nOperateType:Tour\r\nAction:Stop\r\n", 3},
        {"DisChn:3\r\nAction:Resume\r\nOperateType:Tour\r\n", 2},
        {"DisChn:3\r\nOperateType:Tour\r\nAction:Restart\r\n", -1},
        {"DisChn:3\r\nOperateType:Split\r\nAction:Pause\r\n", -1},
    };
    for (const Case& c : cases) {
        group.calls.clear();
        EXPECT_EQ(set(name, c.lines), answer("DisChn:3\r\n")) << c.lines;
        if (c.action < 0) {
            EXPECT_TRUE(group.calls.empty()) << c.lines;
        } else {
            ASSERT_EQ(group.calls.size(), 1u) << c.lines;
            EXPECT_EQ(group.calls[0], std::make_tuple(std::string("3"), c.action)) << c.lines;
        }
    }
    EXPECT_EQ(set(name, "DisChn:-2\r\nOperateType:Tour\r\nAction:Start\r\n"), kError);
}

TEST_F(DecoderItemsTest, TourQueryMasksPasswords)
{
    const char* const name = "Zolva.Device.Decode.TourCfg";
    tables()["VideoInputGroup"] = parseJson(R"({
        "0": {"Inputs": [
            {"Channel": 2, "Interval": 30, "Stream": "Main",
             "DeviceInfo": {"Address": "10.0.0.5", "Port": 37777, "UserName": "admin", "Password": "secret",
                            "Vendor": "Private", "HttpPort": 80, "RtspPort": 554,
                            "VideoInputs": [{"ServiceType": "TCP"}]}},
            {}]},
        "5": {"Inputs": [{"Channel": 1}]}})");
    const std::string empty = "IP:\r\nPort:0\r\nUserName:\r\nPassWord:\r\nDstChn:0\r\nInterval:0\r\nHttpPort:0\r\n"
                              "RtspPort:0\r\nManuFactory:\r\nDstPicType:\r\nServiceType:\r\n";
    EXPECT_EQ(get(name), answer("DisChn:0\r\nIP:10.0.0.5\r\nPort:37777\r\nUserName:admin\r\nPassWord:******\r\n"
                                "DstChn:2\r\nInterval:30\r\nHttpPort:80\r\nRtspPort:554\r\nManuFactory:Private\r\n"
                                "DstPicType:Main\r\nServiceType:TCP\r\n"
                                "DisChn:0\r\n" +
                                empty));
    // Two members: channel 1 is below the count and reports the missing
    // member "1" as no inputs; channel 2 is not.
    EXPECT_EQ(get(name, "DisChn:1\r\n"), answer(""));
    EXPECT_EQ(get(name, "DisChn:2\r\n"), kError);
    EXPECT_EQ(get(name, "DisChn:-1\r\n"), kError);

    // A report longer than its area ends with the last whole line that fits.
    Json::Value input;
    input["DeviceInfo"]["Address"] = std::string(300, 'a');
    Json::Value& inputs = tables()["VideoInputGroup"]["0"]["Inputs"];
    for (int i = 0; i < 40; ++i)
        inputs[i] = input;
    const std::string report = get(name);
    ASSERT_EQ(report.compare(0, 14, kOk), 0);
    const std::string item = report.substr(14, report.size() - 16);
    EXPECT_LE(item.size(), 8191u);
    EXPECT_GT(item.size(), 8191u - 300);
    EXPECT_EQ(item.substr(item.size() - 2), "\r\n");
    EXPECT_EQ(item.find("\r\n\r\n"), std::string::npos);
}

TEST_F(DecoderItemsTest, TourChangeByLists)
{
    const char* const name = "Zolva.Device.Decode.TourCfg";
    tables()["VideoInputGroup"] = parseJson(R"({
        "0": {"Inputs": [{"DeviceInfo": {"Address": "a", "Port": 1, "Password": "p0"}, "Keep": true},
                         {"DeviceInfo": {"Address": "b", "Port": 2, "Password": "p1"}}]},
        "5": {}})");
    // IP, IP, Port: input 0 gets the first address and the port, input 1
    // the second address and keeps its port; the mask keeps input 0's
    // password, input 1 gets a new one; a third service type makes input 2.
    EXPECT_EQ(set(name, "DisChn:0\r\nIP:10.0.0.1\r\nIP:10.0.0.2\r\nPort:37777\r\nPassWord:******\r\nPassWord:new\r\n"
                        "ServiceType:A\r\nServiceType:B\r\nServiceType:C\r\nDstChn:-3\r\n"),
              answer("DisChn:0\r\n"));
    const Json::Value inputs = m_store.spy.lastChange("VideoInputGroup")["0"]["Inputs"];
    EXPECT_TRUE(same(inputs, parseJson(R"([
        {"Channel": -3, "DeviceInfo": {"Address": "10.0.0.1", "Port": 37777, "Password": "p0",
                                       "VideoInputs": [{"ServiceType": "A"}]}, "Keep": true},
        {"DeviceInfo": {"Address": "10.0.0.2", "Port": 2, "Password": "new", "VideoInputs": [{"ServiceType": "B"}]}},
        {"DeviceInfo": {"VideoInputs": [{"ServiceType": "C"}]}}])")))
        << Utils::jsonWriteCompact(inputs);

    // Channel 1 of the members "0" and "5" edits the missing member "1".
    EXPECT_EQ(set(name, "DisChn:1\r\nInterval:9\r\n"), answer("DisChn:1\r\n"));
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoInputGroup")["1"], parseJson(R"({"Inputs": [{"Interval": 9}]})")));

    // At most 64 values per key.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += "DstChn:" + std::to_string(i) + "\r\n";
    EXPECT_EQ(set(name, many), answer("DisChn:0\r\n"));
    EXPECT_EQ(m_store.spy.lastChange("VideoInputGroup")["0"]["Inputs"].size(), 64u);

    // A mask for an input that is not there makes none; numbers are read
    // like atoi.
    tables()["VideoInputGroup"]["5"]["Inputs"] = Json::Value(Json::arrayValue);
    tables()["VideoInputGroup"]["0"] = parseJson(R"({"Inputs": [{"DeviceInfo": {"Password": "p0"}}]})");
    EXPECT_EQ(set(name, "DisChn:1\r\nPassWord:******\r\n"), answer("DisChn:1\r\n"));
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoInputGroup")["1"], parseJson(R"({"Inputs": null})")))
        << Utils::jsonWriteCompact(m_store.spy.lastChange("VideoInputGroup"));
    EXPECT_EQ(set(name, "PassWord:******\r\nPassWord:******\r\nPort: \v-8x\r\n"), answer("DisChn:0\r\n"));
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoInputGroup")["0"],
                     parseJson(R"({"Inputs": [{"DeviceInfo": {"Password": "p0", "Port": -8}}]})")))
        << Utils::jsonWriteCompact(m_store.spy.lastChange("VideoInputGroup"));

    m_store.spy.changes.clear();
    tables()["VideoInputGroup"]["0"]["Inputs"][0] = 7;  // an input of another kind is not replaced
    EXPECT_EQ(set(name, "IP:x\r\n"), kError);
    EXPECT_EQ(set(name, "DisChn:2\r\nIP:x\r\n"), kError);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(DecoderItemsTest, TipLayout)
{
    const char* const name = "Zolva.Device.Decode.TipLayout";
    tables()["VideoWidget"] = parseJson(R"([{"TipLayout": {"PreviewBlend": true}, "Cover": 1}, {}])");
    EXPECT_EQ(get(name), answer("DisChn:0\r\nLayoutEnable:True\r\n"));
    EXPECT_EQ(get(name, "DisChn:1\r\n"), answer("DisChn:1\r\nLayoutEnable:False\r\n"));
    struct Case {
        const char* lines;
        bool blend;
    } cases[] = {{"DisChn:1\r\nLayoutEnable:True\r\n", true}, {"DisChn:1\r\nLayoutEnable:true\r\n", false},
                 {"DisChn:1\r\n", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(set(name, c.lines), answer("DisChn:1\r\n")) << c.lines;
        Json::Value expected = tables()["VideoWidget"];
        expected[1]["TipLayout"]["PreviewBlend"] = c.blend;
        EXPECT_TRUE(same(m_store.spy.lastChange("VideoWidget"), expected)) << c.lines;
    }
    m_store.spy.changes.clear();
    tables()["VideoWidget"][1]["TipLayout"] = 3;  // a layout of another kind is not replaced
    EXPECT_EQ(set(name, "DisChn:1\r\nLayoutEnable:True\r\n"), kError);
    EXPECT_EQ(set(name, "DisChn:2\r\nLayoutEnable:True\r\n"), kError);
    EXPECT_EQ(get(name, "DisChn:2\r\n"), kError);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
