#include "app/capture/WinCapture.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "app/capture/tests/CaptureFixture.h"
#include "infra/memory/Packet.h"

using Zolva::Device::CWinCapture;
using Zolva::Platform::DesktopRect;

namespace Zolva {
namespace CaptureTest {

namespace {

// Keeps the latest picture the capture emitted.
class CPictureSink
{
public:
    void onPicture(int width, int height, Memory::CPacket& picture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_width = width;
        m_height = height;
        m_picture = picture;
        ++m_count;
    }
    int count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_count;
    }
    void latest(int& width, int& height, Memory::CPacket& picture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        width = m_width;
        height = m_height;
        picture = m_picture;
    }
    Device::IDevVideoCapture::Proc proc() { return Device::IDevVideoCapture::Proc(&CPictureSink::onPicture, this); }

private:
    std::mutex m_lock;
    int m_width = 0;
    int m_height = 0;
    int m_count = 0;
    Memory::CPacket m_picture;
};

class WinCaptureTest : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        startDevice("1280x480x24");
    }

    // Waits for pictures that arrived after this call.
    bool waitForPictures(CPictureSink& sink, int more = 2)
    {
        const int from = sink.count();
        return VlTest::waitFor([&] { return sink.count() >= from + more; });
    }
};

} // namespace

TEST_F(WinCaptureTest, ScreenTasksOfATwoMonitorLayout)
{
    CWinCapture capture(0);
    // One monitor: screen 0 is the whole desktop.
    ASSERT_TRUE(capture.setCaptureConfig(task(R"({"Screen": 0})")));
    EXPECT_EQ(capture.settings().rect, (DesktopRect{0, 0, 1280, 480}));

    ASSERT_TRUE(m_client->addMonitor("LEFT", 0, 0, 640, 480));
    ASSERT_TRUE(m_client->addMonitor("RIGHT", 640, 0, 640, 480));
    struct Case {
        const char* entry;
        int mode;
        DesktopRect rect;
    } cases[] = {
        {R"({"Screen": 1})", CWinCapture::modeWholeScreen, {640, 0, 1280, 480}},
        {R"({"Screen": 0})", CWinCapture::modeWholeScreen, {0, 0, 640, 480}},
        {R"({"Screen": 1, "Rect": [0, 0, 4096, 4096]})", CWinCapture::modeScreenRegion, {640, 0, 960, 240}},
        {R"({"Screen": 1, "Rect": [2048, 2048, 8192, 8192]})", CWinCapture::modeScreenRegion, {800, 120, 1280, 480}},
        // Values outside 0..8192 are held to the screen.
        {R"({"Screen": 0, "Rect": [-500, 0, 99999, 8192]})", CWinCapture::modeScreenRegion, {0, 0, 640, 480}},
        // A screen that does not exist keeps the previous rectangle.
        {R"({"Screen": 7})", CWinCapture::modeWholeScreen, {0, 0, 640, 480}},
        {R"({"Enable": true})", CWinCapture::modeUnset, {0, 0, 640, 480}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(capture.setCaptureConfig(task(c.entry)));
        const CWinCapture::Settings s = capture.settings();
        EXPECT_EQ(s.mode, c.mode) << c.entry;
        EXPECT_EQ(s.rect, c.rect) << c.entry;
    }
}

TEST_F(WinCaptureTest, WindowTasksFindTheirWindowByOwnerAndTitle)
{
    const Window win = m_client->createWindow(100, 50, 200, 100, 0x00FF00, "Notes", 4242);
    CWinCapture capture(0);
    struct Case {
        const char* entry;
        int mode;
        Platform::NativeWindow window;
        DesktopRect rect;
    } cases[] = {
        {R"({"Name": "4242#Notes"})", CWinCapture::modeWindowClient, win, {0, 0, 200, 100}},
        {R"({"Name": "4242#Notes", "Rect": [4096, 0, 8192, 4096]})", CWinCapture::modeWindowRegion, win, {100, 0, 200, 50}},
        // No such window: the rectangle stays.
        {R"({"Name": "4243#Notes"})", CWinCapture::modeWindowClient, 0, {100, 0, 200, 50}},
        {R"({"Name": "Notes"})", CWinCapture::modeWindowClient, 0, {100, 0, 200, 50}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(capture.setCaptureConfig(task(c.entry)));
        const CWinCapture::Settings s = capture.settings();
        EXPECT_EQ(s.mode, c.mode) << c.entry;
        EXPECT_EQ(s.window, c.window) << c.entry;
        EXPECT_EQ(s.rect, c.rect) << c.entry;
    }
}

// The grab size is raised to a multiple of 4 wide and an even height; the
// columns beyond the window are black.
TEST_F(WinCaptureTest, PicturesOfAnOddSizedWindowAreAligned)
{
    m_client->createWindow(10, 10, 1001, 51, 0xFF0000, "Odd", 77);
    CWinCapture capture(3);
    capture.setCaptureConfig(task(R"({"Enable": true, "Name": "77#Odd"})"));
    CPictureSink sink;
    capture.start(sink.proc());
    ASSERT_TRUE(waitForPictures(sink));
    capture.stop(sink.proc());
    int w = 0, h = 0;
    Memory::CPacket pic;
    sink.latest(w, h, pic);
    EXPECT_EQ(w, 1004);
    EXPECT_EQ(h, 52);
    ASSERT_EQ(pic.size(), size_t(1004) * 52 * 3 / 2);
    const uint8_t* y = pic.getBuffer();
    EXPECT_NEAR(y[0], 81, 2);            // red
    EXPECT_NEAR(y[1003], 16, 2);         // beyond the window: black
    EXPECT_NEAR(y[1004 * 51 + 10], 16, 2); // the added row: black
    const uint8_t* cb = y + 1004 * 52;
    const uint8_t* cr = cb + 1004 * 52 / 4;
    EXPECT_NEAR(cb[0], 90, 3);
    EXPECT_NEAR(cr[0], 240, 3);
    EXPECT_TRUE(m_events.events().empty());
}

TEST_F(WinCaptureTest, MinimisedWindowWarnsOnceAndRecoversWithThePicture)
{
    const Window win = m_client->createWindow(0, 0, 64, 48, 0x0000FF, "Viewer", 555);
    CWinCapture capture(1);
    capture.setCaptureConfig(task(R"({"Enable": true, "Name": "555#Viewer"})"));
    CPictureSink sink;
    capture.start(sink.proc());
    ASSERT_TRUE(waitForPictures(sink));

    m_client->map(win, false);
    ASSERT_TRUE(VlTest::waitFor([&] { return m_events.count("Warning") == 1; }));
    m_client->map(win, true);
    ASSERT_TRUE(VlTest::waitFor([&] { return m_events.count("Normal") == 1; }));
    EXPECT_TRUE(waitForPictures(sink));
    EXPECT_EQ(m_events.count("Warning"), 1);

    // A closed window warns again.
    m_client->destroy(win);
    EXPECT_TRUE(VlTest::waitFor([&] { return m_events.count("Warning") == 2; }));
    capture.stop(sink.proc());
    for (auto& e : m_events.events())
        EXPECT_EQ(e.first, 1);
}

TEST_F(WinCaptureTest, EmptyRectangleWarnsAndGrabsNothing)
{
    CWinCapture capture(0);
    capture.setCaptureConfig(task(R"({"Enable": true, "Screen": 0, "Rect": [4096, 0, 4096, 8192]})"));
    EXPECT_TRUE(capture.settings().rect.empty());
    CPictureSink sink;
    capture.start(sink.proc());
    ASSERT_TRUE(VlTest::waitFor([&] { return m_events.count("Warning") == 1; }));
    capture.stop(sink.proc());
    EXPECT_EQ(sink.count(), 0);

    // A disabled task produces nothing and reports nothing more.
    capture.setCaptureConfig(task(R"({"Enable": false, "Screen": 0})"));
    capture.start(sink.proc());
    CWinCapture::sleep(200);
    capture.stop(sink.proc());
    EXPECT_EQ(sink.count(), 0);
    EXPECT_EQ(m_events.events().size(), 1u);
}

TEST_F(WinCaptureTest, ThreadRunsWhileAProcIsAttached)
{
    CWinCapture capture(0);
    capture.setCaptureConfig(task(R"({"Enable": true, "Screen": 0, "Rect": [0, 0, 1024, 1024]})"));
    CPictureSink a, b;
    EXPECT_TRUE(capture.isThreadOver());
    capture.start(a.proc());
    capture.start(b.proc());
    capture.start(a.proc()); // already attached: kept once
    ASSERT_TRUE(waitForPictures(a));
    capture.stop(a.proc());
    EXPECT_FALSE(capture.isThreadOver());
    ASSERT_TRUE(waitForPictures(b));
    capture.stop(a.proc()); // not attached: nothing stops
    EXPECT_FALSE(capture.isThreadOver());
    capture.stop(b.proc());
    EXPECT_TRUE(capture.isThreadOver());

    const int before = b.count();
    capture.start(b.proc());
    EXPECT_TRUE(waitForPictures(b));
    capture.stop(b.proc());
    EXPECT_GT(b.count(), before);
    int w = 0, h = 0;
    Memory::CPacket pic;
    b.latest(w, h, pic);
    EXPECT_EQ(w, 160); // 1280 × 1024 / 8192
    EXPECT_EQ(h, 60);
}

namespace {
std::atomic<uint64_t> g_clock{0};
uint64_t testClock() { return g_clock.load(); }
} // namespace

// The task's "Framerate" paces the grabs from a fixed start: one grab per
// period of the capture's clock, whole-screen pictures included (handed to
// the scaler straight from the shared-memory image), and a clock that jumps
// many periods ahead (a stalled machine) gets one grab, not the missed ones
// back to back. The test drives the clock and counts through the capture's
// own counter; real time only gives the thread room to show a grab too many,
// so a slow machine cannot fail it.
TEST_F(WinCaptureTest, GrabsAtMostTheTaskFrameRate)
{
    struct Case {
        const char* entry;
        int rate;
    } cases[] = {
        {R"({"Enable": true, "Screen": 0, "Framerate": 10})", 10},
        {R"({"Enable": true, "Screen": 0, "Rect": [0, 0, 4096, 4096], "Framerate": 4})", 4},
    };
    for (const Case& c : cases) {
        g_clock = 1000000000;
        const uint64_t period = 1000000 / c.rate;
        CWinCapture capture(0);
        capture.setClock(&testClock);
        capture.setCaptureConfig(task(c.entry));
        EXPECT_EQ(capture.settings().frameRate, c.rate);
        CPictureSink sink;
        capture.start(sink.proc());
        // Each step: how far the clock moves, and the grabs it allows.
        const struct Step {
            uint64_t periods;
            uint64_t grabs;
        } steps[] = {{0, 1}, {1, 2}, {1, 3}, {1, 4}, {10, 5}, {1, 6}};
        for (const Step& step : steps) {
            g_clock += step.periods * period;
            ASSERT_TRUE(VlTest::waitFor([&] { return capture.grabCount() >= step.grabs; }))
                << c.entry << " after " << step.grabs - 1;
            CWinCapture::sleep(150);
            EXPECT_EQ(capture.grabCount(), step.grabs) << c.entry;
        }
        capture.stop(sink.proc());
        // The count is of pictures handed on (a stop may catch the last
        // one between count and hand-over).
        EXPECT_LE(uint64_t(sink.count()), capture.grabCount()) << c.entry;
        EXPECT_LE(capture.grabCount(), uint64_t(sink.count()) + 1) << c.entry;
    }
    // No rate, or one of 0 or less: the encoder's default.
    CWinCapture capture(0);
    capture.setCaptureConfig(task(R"({"Screen": 0})"));
    EXPECT_EQ(capture.settings().frameRate, CWinCapture::defaultFrameRate);
    capture.setCaptureConfig(task(R"({"Screen": 0, "Framerate": -3})"));
    EXPECT_EQ(capture.settings().frameRate, CWinCapture::defaultFrameRate);
}

} // namespace CaptureTest
} // namespace Zolva
