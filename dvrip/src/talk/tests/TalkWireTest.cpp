// Talk on the main connection (0x1D, 0xC0) of the real DVRIP service after
// a real login, with the independent peripheral client and a talkback
// compact of the test's own.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dvrip/src/talk/tests/FakeTalkBack.h"
#include "dvrip/src/tests/AdminWireFixture.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_TalkWireTest {

using DVRIPTest::FakeTalkBack;
using DVRIPTest::FakeTalkBackFactory;
using DVRIPTest::waitFor;

std::string deviceAudio(int value, size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((value * 7 + static_cast<int>(i)) % 256);
    return bytes;
}

// The talkback compact outlives the service: the connection's handler may
// still release it after the client has gone and the test body has ended,
// until TearDown stops the service.
class TalkWireTest : public AdminWireFixture {
protected:
    FakeTalkBack talk;
};

TEST_F(TalkWireTest, WithoutATalkbackCompactTheReplyIsNotSupported)
{
    start();
    FakeTalkBackFactory refusing(nullptr);
    runPeripheral("talk_nocompact");
}

TEST_F(TalkWireTest, ClientAudioQueuesAndDeviceAudioReturnsOnTheMediaLink)
{
    start();
    FakeTalkBackFactory factory(&talk);
    runPeripheral("talk_fake",
                  {{"played",
                    [&] {
                        ASSERT_TRUE(waitFor([&] { return talk.played().size() >= 16; }));
                        std::vector<std::string> expected;
                        for (int i = 1; i < 17; ++i)
                            expected.push_back("a" + std::string(i < 10 ? "0" : "") + std::to_string(i));
                        EXPECT_EQ(talk.played(), expected);
                        EXPECT_EQ(talk.format.load(), 4);
                        EXPECT_EQ(talk.decStarts.load(), 1);
                        // The compact of the first request's key serves the talk.
                        ASSERT_FALSE(factory.calls().empty());
                        EXPECT_EQ(std::get<0>(factory.calls()[0]).channel, 0);
                        EXPECT_EQ(std::get<0>(factory.calls()[0]).kind, 0);
                    }},
                   {"deliver",
                    [&] {
                        EXPECT_TRUE(talk.encoding());
                        EXPECT_TRUE(talk.deliver(5, deviceAudio(5, 11)));
                        EXPECT_TRUE(talk.deliver(6, deviceAudio(6, 1000)));
                        EXPECT_TRUE(talk.deliver(7, ""));
                    }},
                   {"stopped", [&] {
                        // The stop ended the device audio as well.
                        EXPECT_FALSE(talk.encoding());
                        EXPECT_EQ(talk.decStops.load(), 1);
                        EXPECT_FALSE(talk.deliver(8, "late"));
                    }}});
}

TEST_F(TalkWireTest, ClosingWhileTheDeviceSpeaksEndsTheDeliveries)
{
    start();
    FakeTalkBackFactory factory(&talk);
    runPeripheral("talk_close", {{"streaming", [&] { talk.startStreaming(); }}});
    // The connection's end stops the device audio; later packets reach
    // nobody (a delivery into the freed handler would be an ASan report).
    ASSERT_TRUE(waitFor([&] { return !talk.encoding(); }));
    const int delivered = talk.audio.delivered.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(talk.audio.delivered.load(), delivered);
    talk.audio.stopStreaming();
}

TEST_F(TalkWireTest, WithoutTheRightTheTalkIsRefused)
{
    start();
    CLackingRightClientFactory clients({"Talk"});
    FakeTalkBackFactory factory(&talk);
    runPeripheral("talk_rights");
    EXPECT_TRUE(factory.calls().empty());
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
