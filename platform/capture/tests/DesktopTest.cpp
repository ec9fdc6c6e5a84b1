#include "platform/capture/Desktop.h"
#include "platform/capture/WindowTaskName.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "platform/capture/tests/TestDisplay.h"

namespace vl_test_DesktopTest {

using Zolva::Platform::CDesktop;
using Zolva::Platform::DesktopRect;
using Zolva::Platform::DesktopWindow;
using Zolva::Platform::NativeWindow;

namespace {

struct Bgr {
    int b, g, r;
};

Bgr pixelAt(const std::vector<uint8_t>& img, int width, int x, int y)
{
    const size_t at = (size_t(y) * width + x) * 3;
    return {img[at], img[at + 1], img[at + 2]};
}

void expectColour(const std::vector<uint8_t>& img, int width, int x, int y, Bgr want)
{
    const Bgr got = pixelAt(img, width, x, y);
    EXPECT_EQ(got.b, want.b) << "at " << x << "," << y;
    EXPECT_EQ(got.g, want.g) << "at " << x << "," << y;
    EXPECT_EQ(got.r, want.r) << "at " << x << "," << y;
}

} // namespace

TEST(WindowTaskName, BuildAndSplit)
{
    DesktopWindow w;
    w.owner = 4242;
    w.title = "Notes # draft \xC3\xA9";
    EXPECT_EQ(Zolva::Platform::windowTaskName(w), "4242#Notes # draft \xC3\xA9");

    struct Case {
        const char* name;
        int64_t owner;
        const char* title;
    } cases[] = {
        {"4242#Notes # draft", 4242, "Notes # draft"}, // split at the first '#'
        {"17#", 17, ""},
        {"#Title", 0, "Title"},
        {"12abc", 12, "12abc"}, // no '#': the whole text both ways
        {"Calculator", 0, "Calculator"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        int64_t owner = -1;
        std::string title;
        Zolva::Platform::splitWindowTaskName(c.name, owner, title);
        EXPECT_EQ(owner, c.owner) << c.name;
        EXPECT_EQ(title, c.title) << c.name;
    }
}

TEST(Desktop, NoDisplayFailsEveryCall)
{
    CDesktop desktop(":9999");
    std::vector<DesktopRect> screens;
    std::vector<uint8_t> img(16 * 16 * 3);
    EXPECT_FALSE(desktop.isOpen());
    EXPECT_FALSE(desktop.getScreens(screens));
    EXPECT_EQ(desktop.rootWindow(), 0u);
    EXPECT_FALSE(desktop.grab(1, 0, 0, 16, 16, img.data(), 48));
    EXPECT_EQ(desktop.findWindow("1#x"), 0u);
}

TEST(Desktop, ScreensOfTheSharedDisplay)
{
    if (getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no DISPLAY";
    CDesktop desktop;
    std::vector<DesktopRect> screens;
    ASSERT_TRUE(desktop.getScreens(screens));
    ASSERT_GE(screens.size(), 1u);
    EXPECT_FALSE(screens[0].empty());
}

TEST(Desktop, TwoMonitorsInServerOrderAndRootWithout)
{
    VlTest::CTestXServer server("1280x480x24");
    ASSERT_TRUE(server.ok());
    CDesktop desktop(server.display().c_str());
    std::vector<DesktopRect> screens;
    ASSERT_TRUE(desktop.getScreens(screens));
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0], (DesktopRect{0, 0, 1280, 480}));

    VlTest::CTestClient client(server.display());
    ASSERT_TRUE(client.ok());
    ASSERT_TRUE(client.addMonitor("LEFT", 0, 0, 640, 480));
    ASSERT_TRUE(client.addMonitor("RIGHT", 640, 0, 640, 480));
    ASSERT_TRUE(desktop.getScreens(screens));
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], (DesktopRect{0, 0, 640, 480}));
    EXPECT_EQ(screens[1], (DesktopRect{640, 0, 1280, 480}));
    DesktopRect second;
    EXPECT_TRUE(desktop.getScreen(1, second));
    EXPECT_EQ(second, screens[1]);
    EXPECT_FALSE(desktop.getScreen(2, second));
    EXPECT_FALSE(desktop.getScreen(-1, second));
}

// Both read paths: shared memory, and XGetImage when the server has no
// MIT-SHM.
class DesktopGrab : public ::testing::TestWithParam<bool> {};

TEST_P(DesktopGrab, SolidRootAndBlackOutsideTheScreen)
{
    const bool shm = GetParam();
    VlTest::CTestXServer server("320x240x24", shm ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"-extension", "MIT-SHM"});
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(server.solid("#204080"));
    CDesktop desktop(server.display().c_str());
    const NativeWindow root = desktop.rootWindow();
    ASSERT_NE(root, 0u);

    std::vector<uint8_t> img(64 * 32 * 3, 0x55);
    ASSERT_TRUE(desktop.grab(root, 10, 20, 64, 32, img.data(), 64 * 3));
    EXPECT_EQ(desktop.usesSharedMemory(), shm);
    expectColour(img, 64, 0, 0, {0x80, 0x40, 0x20});
    expectColour(img, 64, 63, 31, {0x80, 0x40, 0x20});

    // Across the bottom-right corner: the part beyond the screen is black.
    std::fill(img.begin(), img.end(), 0x55);
    ASSERT_TRUE(desktop.grab(root, 300, 230, 64, 32, img.data(), 64 * 3));
    expectColour(img, 64, 0, 0, {0x80, 0x40, 0x20});
    expectColour(img, 64, 19, 9, {0x80, 0x40, 0x20});
    expectColour(img, 64, 20, 0, {0, 0, 0});
    expectColour(img, 64, 0, 10, {0, 0, 0});
    expectColour(img, 64, 63, 31, {0, 0, 0});

    // Wholly outside (negative origin): all black, still a picture.
    std::fill(img.begin(), img.end(), 0x55);
    ASSERT_TRUE(desktop.grab(root, -100, -100, 64, 32, img.data(), 64 * 3));
    expectColour(img, 64, 32, 16, {0, 0, 0});

    // Bad arguments.
    EXPECT_FALSE(desktop.grab(root, 0, 0, 0, 32, img.data(), 64 * 3));
    EXPECT_FALSE(desktop.grab(root, 0, 0, 64, 32, img.data(), 10));
    EXPECT_FALSE(desktop.grab(root, 0, 0, 64, 32, nullptr, 64 * 3));
}

INSTANTIATE_TEST_SUITE_P(ReadPath, DesktopGrab, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Shm" : "GetImage"; });

TEST(Desktop, WindowsByOwnerAndTitle)
{
    VlTest::CTestXServer server("640x480x24");
    ASSERT_TRUE(server.ok());
    VlTest::CTestClient client(server.display());
    ASSERT_TRUE(client.ok());
    const std::string title = "Caf\xC3\xA9 #1";
    const Window withPid = client.createWindow(50, 40, 120, 80, 0x00FF00, title, 4242);
    const Window noPid = client.createWindow(300, 200, 100, 60, 0x0000FF, "Plain", 0);

    CDesktop desktop(server.display().c_str());
    std::vector<DesktopWindow> windows;
    ASSERT_TRUE(desktop.getWindows(windows));
    const DesktopWindow* a = nullptr;
    const DesktopWindow* b = nullptr;
    for (const DesktopWindow& w : windows) {
        if (w.id == withPid)
            a = &w;
        if (w.id == noPid)
            b = &w;
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->hasPid);
    EXPECT_EQ(a->owner, 4242);
    EXPECT_EQ(a->title, title);
    EXPECT_FALSE(a->minimised);
    EXPECT_FALSE(b->hasPid);
    EXPECT_EQ(b->owner, static_cast<int64_t>(noPid));

    EXPECT_EQ(desktop.findWindow("4242#" + title), withPid);
    EXPECT_EQ(desktop.findWindow(Zolva::Platform::windowTaskName(*b)), noPid);
    EXPECT_EQ(desktop.findWindow("4243#" + title), 0u);
    EXPECT_EQ(desktop.findWindow("4242#Caf"), 0u);

    DesktopRect onRoot, clientArea;
    ASSERT_TRUE(desktop.getWindowGeometry(withPid, onRoot, clientArea));
    EXPECT_EQ(onRoot, (DesktopRect{50, 40, 170, 120}));
    EXPECT_EQ(clientArea, (DesktopRect{0, 0, 120, 80}));

    // The window's own pixels; beyond its edge black.
    std::vector<uint8_t> img(128 * 80 * 3, 0x55);
    ASSERT_TRUE(desktop.grab(withPid, 0, 0, 128, 80, img.data(), 128 * 3));
    expectColour(img, 128, 0, 0, {0, 0xFF, 0});
    expectColour(img, 128, 119, 79, {0, 0xFF, 0});
    expectColour(img, 128, 120, 0, {0, 0, 0});

    client.map(withPid, false);
    EXPECT_TRUE(desktop.isMinimised(withPid));
    EXPECT_TRUE(desktop.windowExists(withPid));
    EXPECT_FALSE(desktop.grab(withPid, 0, 0, 16, 16, img.data(), 16 * 3));
    client.map(withPid, true);
    EXPECT_FALSE(desktop.isMinimised(withPid));

    // A window that is gone: every call fails, none ends the process.
    client.destroy(noPid);
    EXPECT_FALSE(desktop.windowExists(noPid));
    EXPECT_TRUE(desktop.isMinimised(noPid));
    EXPECT_FALSE(desktop.getWindowGeometry(noPid, onRoot, clientArea));
    EXPECT_FALSE(desktop.grab(noPid, 0, 0, 16, 16, img.data(), 16 * 3));
    EXPECT_FALSE(desktop.windowExists(0x7ffff0));
}

TEST(Desktop, WindowPartlyOffScreenGrabsWhatIsVisible)
{
    VlTest::CTestXServer server("320x240x24");
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(server.solid("#FFFFFF"));
    VlTest::CTestClient client(server.display());
    const Window win = client.createWindow(-20, 200, 80, 80, 0xFF0000, "Edge", 7);
    CDesktop desktop(server.display().c_str());
    std::vector<uint8_t> img(80 * 80 * 3, 0x55);
    ASSERT_TRUE(desktop.grab(win, 0, 0, 80, 80, img.data(), 80 * 3));
    expectColour(img, 80, 0, 0, {0, 0, 0});       // left of the screen
    expectColour(img, 80, 20, 0, {0, 0, 0xFF});   // on screen
    expectColour(img, 80, 79, 39, {0, 0, 0xFF});
    expectColour(img, 80, 40, 40, {0, 0, 0});     // below the screen
}

TEST(Desktop, LostServerFailsWithoutEndingTheProcess)
{
    auto server = std::make_unique<VlTest::CTestXServer>("320x240x24");
    ASSERT_TRUE(server->ok());
    CDesktop desktop(server->display().c_str());
    std::vector<DesktopRect> screens;
    ASSERT_TRUE(desktop.getScreens(screens));
    const NativeWindow root = desktop.rootWindow();
    server.reset();
    std::vector<uint8_t> img(16 * 16 * 3);
    EXPECT_FALSE(desktop.grab(root, 0, 0, 16, 16, img.data(), 48));
    EXPECT_FALSE(desktop.getScreens(screens));
}

} // namespace vl_test_DesktopTest
