// Title overlay (0x61) on the real DVRIP service after a real login, with
// the independent peripheral client: this device's answers, and an overlay
// compact of the test's own.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "dvrip/src/compact/IOverlayCustomInfoCompact.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_TitleWireTest {

using Zolva2ProtocolCompact::IOverlayCustomInfoCompact;
using Zolva2ProtocolCompact::OverlayTitle;

class FakeOverlay : public DVRIPTest::TFake<IOverlayCustomInfoCompact> {
public:
    bool setTitle(const OverlayTitle& t) override
    {
        std::lock_guard<std::mutex> guard(lock);
        titles.push_back(std::to_string(t.channel) + " " + std::to_string(t.params[0]) + " " + std::to_string(t.params[1]) +
                " " + std::to_string(t.params[2]) + " " +
                         std::string(reinterpret_cast<const char*>(t.text), t.textLength));
        return answer;
    }
    bool setBackupTitle(const char* text, int32_t channel) override
    {
        std::lock_guard<std::mutex> guard(lock);
        backup = text;
        backupChannel = channel;
        return answer;
    }
    std::mutex lock;
    std::vector<std::string> titles;
    std::string backup;
    int backupChannel = -1;
    std::atomic<bool> answer{true};
};

using TitleWireTest = AdminWireFixture;

TEST_F(TitleWireTest, WithoutAnOverlayCompactEveryTitleFails)
{
    start();
    runPeripheral("title_system");
}

TEST_F(TitleWireTest, TitlesReachTheCompactAndItsAnswerIsReplied)
{
    start();
    FakeOverlay overlay;
    DVRIPTest::TFakeFactory<IOverlayCustomInfoCompact> factory(&overlay);
    runPeripheral("title_fake", {{"refuse", [&] { overlay.answer = false; }}});
    std::lock_guard<std::mutex> guard(overlay.lock);
    EXPECT_EQ(overlay.titles, (std::vector<std::string>{"2 7 8 9 Gate", "2 0 0 0 x"}));
    // The backup title is cut to 1023 bytes.
    std::string sent;
    for (int i = 0; i < 80; ++i)
        for (char c = 'A'; c <= 'Z'; ++c)
            sent += c;
    EXPECT_EQ(overlay.backup, sent.substr(0, 1023));
    EXPECT_EQ(overlay.backupChannel, 5);
}

TEST_F(TitleWireTest, WithoutTheRightTheTitleIsRefused)
{
    start();
    CLackingRightClientFactory clients({"EncodeConf"});
    FakeOverlay overlay;
    DVRIPTest::TFakeFactory<IOverlayCustomInfoCompact> factory(&overlay);
    runPeripheral("title_rights");
    std::lock_guard<std::mutex> guard(overlay.lock);
    EXPECT_TRUE(overlay.titles.empty());
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
