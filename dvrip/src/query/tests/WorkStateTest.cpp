// The work state (0xA1): the header's event bit sets, and the typed records
// of a work-state compact of the test's own, including texts that fill
// their fields without a terminating zero.
#include "app/local/IEventManager.h"
#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/query/tests/QueryFakes.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_WorkStateTest {

using CoreTest::message;

class WorkStateTest : public QueryFixture {
protected:
    // The reply's header and data for a type (and request text).
    std::pair<Bytes, std::string> workState(uint8_t type, const std::string& request = std::string())
    {
        Bytes reply = exchange({message(0xA1, request, {{8, type}})});
        EXPECT_GE(reply.size(), kDvripHeaderSize);
        if (reply.size() < kDvripHeaderSize)
            return {};
        EXPECT_EQ(reply[0], 0xB1);
        EXPECT_EQ(reply[8], type);
        EXPECT_EQ(readLE32(reply.data() + 4), reply.size() - kDvripHeaderSize);
        return {Bytes(reply.begin(), reply.begin() + kDvripHeaderSize),
                std::string(reply.begin() + kDvripHeaderSize, reply.end())};
    }
};

TEST_F(WorkStateTest, HeaderBitsAndTheAnswersWithoutACompact)
{
    CAppEventCenter::instance()->onEvent("VideoLoss", 2, Manager::IEventManager::actionStart, nullptr, nullptr);
    CAppEventCenter::instance()->onEvent("VideoMotion", 31, Manager::IEventManager::actionStart, nullptr, nullptr);
    auto [head, data] = workState(0);
    Bytes expected = header({{0, 0xB1}, {13, 0xF8}, {15, 2}});
    writeLE32(expected.data() + 20, 1u << 2);
    writeLE32(expected.data() + 24, 1u << 31);
    EXPECT_EQ(head, expected);
    // No compact here: every other type fails the same way.
    for (uint8_t type : {1, 3, 13, 17}) {
        auto [h, d] = workState(type);
        EXPECT_EQ(h[15], 2) << int(type);
        EXPECT_EQ(h[13], 0xF8) << int(type);
        EXPECT_TRUE(d.empty());
    }
}

TEST_F(WorkStateTest, TypedRecordsOfTheCompact)
{
    FakeWorkState compact;
    DVRIPTest::TFakeFactory<Zolva2ProtocolCompact::IQueryWorkStateCompact> factory(&compact);
    compact.records = {2, 1, 0};
    EXPECT_EQ(workState(1).second, std::string("\x02\x01\x00", 3));

    // Type 13: the interface from "iEthIndex:", -1 without a text; the
    // network name is read within its record even without a zero.
    for (int i = 0; i < 5; ++i)
        compact.mobile[i] = static_cast<uint8_t>(10 + i);
    std::memset(compact.mobile + 8, 'N', 56);
    auto [head, text] = workState(13, "iEthIndex:2\r\n");
    EXPECT_EQ(head[15], 0);
    EXPECT_EQ(compact.ethIndex, 2);
    EXPECT_EQ(text, "TD-SCDMA:10\r\nWCDMA:11\r\nCDMA1x:12\r\nEDGE:13\r\nEVDO:14\r\nNetType:" + std::string(56, 'N') +
                        "\r\n");
    std::memset(compact.mobile + 8, 0, 56);
    EXPECT_EQ(workState(13).second, "TD-SCDMA:10\r\nWCDMA:11\r\nCDMA1x:12\r\nEDGE:13\r\nEVDO:14\r\n");
    EXPECT_EQ(compact.ethIndex, -1);

    compact.targets = {"a", "b"};
    EXPECT_EQ(workState(17).second, "ISCSIPath:a\r\nISCSIPath:b\r\n\r\n");
    compact.targets.clear();
    EXPECT_EQ(workState(17).first[15], 2);

    // Type 18: the channel from "DisChn:"; every text within its field.
    auto& r = compact.remote;
    std::memcpy(r.state, "Connected!!!", 12);
    std::memcpy(r.deviceType, std::string(32, 'T').data(), 32);
    std::memcpy(r.name, "cam", 3);
    std::memcpy(r.serialNo, std::string(32, 'S').data(), 32);
    r.poePort = 3;
    r.videoInputChannels = 1;
    r.audioInputChannels = 2;
    r.alarmOutChannels = 4;
    EXPECT_EQ(workState(18, "DisChn:7\r\n").second,
              "DisChn:7\r\nDeviceType:" + std::string(32, 'T') + "\r\nDeviceName:cam\r\nLinkState:Connected!!!\r\n"
              "POEPort:3\r\nSystem:\r\nSerialNo:" + std::string(32, 'S') +
                  "\r\nVideoInput:1\r\nAudioInput:2\r\nAlarmOutput:4\r\n\r\n");
    EXPECT_EQ(compact.askedChannel, 7);
    for (const char* bad : {"", "DisChn:7", "DisChn:x\r\n"})
        EXPECT_EQ(workState(18, bad).first[15], 2) << bad;

    // Types the compact does not implement, and unknown types.
    for (uint8_t type : {3, 4, 6, 14, 2, 99})
        EXPECT_EQ(workState(type).first[15], 2) << int(type);
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
