// A capture task made in the program's own window, with real pointer
// clicks, ends up in the stored task table.
#include "tests/e2e/E2eFixture.h"

namespace E2e {
namespace vl_test_WindowTaskTest {

class WindowTaskTest : public E2eTest {};

// The window's fixed layout: 1068 × 727, the settings panel 50 pixels high
// above the line and the 100-pixel tile row; Save sits 30 pixels from the
// right edge, the add tile first in the row.
constexpr int kSaveX = 1068 - 30 - 86 / 2;
constexpr int kSaveY = 727 - 100 - 2 - 50 / 2;
constexpr int kAddTileX = 45;
constexpr int kAddTileY = 727 - 50;

TEST_F(WindowTaskTest, AddAndSaveAScreenTaskInTheWindow)
{
    const pid_t pid = start(file("Vellicor"));
    const Window main = waitWindow("Quorvane");
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(waitUntil([] { return tcpListening(kDvripTcpPort); }));

    ASSERT_TRUE(click(main, kAddTileX, kAddTileY));
    Json::Value added(Json::objectValue);
    added["Enable"] = true;
    ASSERT_TRUE(waitUntil([&] { return config()["DevVideoIn"][0] == added; })) << readFile(file("config1"));

    ASSERT_TRUE(click(main, kSaveX, kSaveY));
    ASSERT_TRUE(waitUntil([&] { return config()["DevVideoIn"][0].isMember("Screen"); })) << readFile(file("config1"));
    const Json::Value task = config()["DevVideoIn"][0];
    EXPECT_EQ(task["Enable"], Json::Value(true));
    EXPECT_EQ(task["Screen"], Json::Value(0));
    EXPECT_EQ(task["Framerate"], Json::Value(25));
    // The title is stored by a write of its own, after the task's.
    EXPECT_TRUE(waitUntil([&] { return config()["VideoIn"][0]["Name"] == Json::Value("Screen 0"); }))
        << readFile(file("config1"));

    requestClose(main);
    EXPECT_EQ(waitExit(pid), 0);

    // The next start shows the task again and keeps its title.
    const pid_t again = start(file("Vellicor"));
    ASSERT_NE(waitWindow("Quorvane"), 0u);
    EXPECT_TRUE(waitUntil([&] { return config()["VideoIn"][0]["Name"] == Json::Value("Screen 0"); }));
    EXPECT_EQ(config()["DevVideoIn"][0], task);
    requestClose(waitWindow("Quorvane"));
    EXPECT_EQ(waitExit(again), 0);
}

} // namespace
} // namespace E2e
