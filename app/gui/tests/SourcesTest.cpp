// First: the infra signal classes have a member named "emit", which Qt
// defines as a macro.
#include "app/capture/WinCapture.h"

#include <atomic>
#include <thread>

#include <QRegularExpression>

#include "app/gui/DesktopSources.h"
#include "platform/capture/Desktop.h"
#include "app/gui/tests/MainWindowFixture.h"
#include "app/local/IEventManagerEx.h"
#include "infra/component/Component.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace GuiTest {

using Gui::CTaskButton;

namespace {

class SourcesTest : public MainWindowFixture
{
protected:
    QStringList listed(QComboBox* box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    // What the X server itself says: the viewable children of the root
    // window that have a name and are not of the class "Button", as
    // "<_NET_WM_PID or decimal id>#<name>", in the order xwininfo lists them.
    QStringList windowsByXwininfo()
    {
        QStringList expected;
        const std::string tree = runOnDisplay(m_x->name(), "LC_ALL=C.UTF-8 xwininfo -root -tree");
        const QRegularExpression child(R"(^     (0x[0-9a-f]+) (.*)$)");
        for (const QString& line : QString::fromUtf8(tree.c_str()).split('\n')) {
            const QRegularExpressionMatch m = child.match(line);
            if (!m.hasMatch())
                continue;
            const QString id = m.captured(1);
            const QString rest = m.captured(2);
            if (rest.startsWith("(has no name)"))
                continue;
            const int end = rest.indexOf("\": (");
            const QString name = rest.mid(1, end > 0 ? end - 1 : rest.indexOf("\": ") - 1);
            if (rest.contains("\"Button\")"))
                continue;
            const std::string info = runOnDisplay(m_x->name(), "xwininfo -id " + id.toStdString());
            if (info.find("Map State: IsViewable") == std::string::npos)
                continue;
            const QString pid = QString::fromStdString(runOnDisplay(m_x->name(), "xprop -id " + id.toStdString() + " _NET_WM_PID"));
            const QRegularExpressionMatch p = QRegularExpression(R"(= (\d+))").match(pid);
            const QString owner = p.hasMatch() ? p.captured(1) : QString::number(id.toULongLong(nullptr, 16));
            expected << owner + "#" + name;
        }
        return expected;
    }
};

// Keeps a count of the pictures a capture hands on.
struct PictureCount {
    std::atomic<int> count{0};
    void onPicture(int, int, Memory::CPacket&) { ++count; }
    Device::IDevVideoCapture::Proc proc() { return Device::IDevVideoCapture::Proc(&PictureCount::onPicture, this); }
};

bool sameImage(const QPixmap& a, const char* resource)
{
    return a.toImage() == QPixmap(resource).toImage();
}

} // namespace

TEST_F(SourcesTest, WindowListIsWhatTheServerShows)
{
    startGui(4);
    m_x->createWindow(10, 10, 100, 80, 0xAA0000, "Alpha", 4100);
    m_x->createWindow(20, 20, 100, 80, 0x00AA00, "Beta", 0);
    m_x->createWindow(30, 30, 100, 80, 0x0000AA, "Gamma 文档", 4300);
    const uint64_t hidden = m_x->createWindow(40, 40, 100, 80, 0xAAAA00, "Hidden", 4400);
    m_x->map(hidden, false);
    const uint64_t button = m_x->createWindow(50, 50, 100, 80, 0x00AAAA, "Press", 4500);
    m_x->setClass(button, "press", "Button");
    m_x->createWindow(60, 60, 100, 80, 0xAA00AA, "", 4600);
    const uint64_t iconic = m_x->createWindow(70, 70, 100, 80, 0x555555, "Iconic", 4700);
    m_x->setIcon(iconic, 16, 16, 0xFFFF0000);
    open();

    pick(combo("comboBoxTaskType"), 1);
    QComboBox* list = combo("comboBoxWin");
    const QStringList items = listed(list);
    EXPECT_EQ(items, windowsByXwininfo());
    // Spot checks of what the filter must have done.
    EXPECT_TRUE(items.contains("4100#Alpha"));
    EXPECT_TRUE(items.contains(QString::fromUtf8("4300#Gamma 文档")));
    EXPECT_TRUE(items.contains(QString("%1#Quorvane").arg(QCoreApplication::applicationPid())));
    EXPECT_FALSE(items.contains("4400#Hidden"));
    EXPECT_FALSE(items.contains("4500#Press"));
    EXPECT_FALSE(items.contains("4600#"));
    // The top of the stacking order first: the last window made.
    EXPECT_EQ(items.indexOf("4700#Iconic") < items.indexOf("4100#Alpha"), true);

    // The icon comes from _NET_WM_ICON.
    const int at = items.indexOf("4700#Iconic");
    ASSERT_GE(at, 0);
    const QImage icon = list->itemIcon(at).pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(QColor(icon.pixel(8, 8)), QColor(255, 0, 0));
    EXPECT_TRUE(list->itemIcon(items.indexOf("4100#Alpha")).isNull());

    // Re-picking the type refreshes the list and keeps the selection while
    // the window is there.
    list->setCurrentIndex(items.indexOf("4100#Alpha"));
    m_x->createWindow(80, 80, 50, 50, 0x123456, "Later", 4800);
    pick(combo("comboBoxTaskType"), 1);
    EXPECT_TRUE(listed(list).contains("4800#Later"));
    EXPECT_EQ(list->currentText(), "4100#Alpha");
}

// _NET_WM_ICON comes from another client: sizes are checked against the
// data, and the picture nearest the wanted size is taken.
TEST_F(SourcesTest, WindowIconsAreReadWithinTheirBounds)
{
    startGui(4);
    const uint64_t w = m_x->createWindow(10, 10, 50, 50, 0x101010, "Icons", 4900);
    Gui::CDesktopSources sources;
    Platform::DesktopIcon icon;

    auto picture = [](long side, long argb) {
        std::vector<long> v = {side, side};
        v.insert(v.end(), size_t(side * side), argb);
        return v;
    };
    struct Case {
        const char* what;
        std::vector<long> property;
        bool found;
        int side;
        uint32_t pixel;
    } cases[] = {
        {"one picture", picture(8, 0xFF00FF00), true, 8, 0xFF00FF00},
        {"declared larger than sent", {1000, 1000, 1, 2, 3}, false, 0, 0},
        {"zero size", {0, 5}, false, 0, 0},
        {"negative size", {-4, 4, 1, 2}, false, 0, 0},
        {"over the size cap", {2048, 1, 0}, false, 0, 0},
        {"only a width", {16}, false, 0, 0},
        {"32 and 16: the 16 wins", [&] {
             auto v = picture(32, 0xFFFF0000);
             auto s = picture(16, 0xFF0000FF);
             v.insert(v.end(), s.begin(), s.end());
             return v;
         }(), true, 16, 0xFF0000FF},
        {"good then damaged: the good one", [&] {
             auto v = picture(24, 0xFF123456);
             v.insert(v.end(), {500, 500, 7});
             return v;
         }(), true, 24, 0xFF123456},
    };
    for (const Case& c : cases) {
        m_x->setIconProperty(w, c.property);
        icon = Platform::DesktopIcon{};
        EXPECT_EQ(sources.desktop().getWindowIcon(w, 16, icon), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(icon.width, c.side) << c.what;
            ASSERT_EQ(icon.argb.size(), size_t(c.side) * size_t(c.side)) << c.what;
            EXPECT_EQ(icon.argb.front(), c.pixel) << c.what;
        }
    }
}

TEST_F(SourcesTest, ScreensOfATwoMonitorLayout)
{
    startGui(4);
    ASSERT_TRUE(m_x->addMonitor("TOP", 0, 0, 1280, 400));
    ASSERT_TRUE(m_x->addMonitor("BOTTOM", 0, 400, 1280, 400));
    Gui::CDesktopSources sources;
    Platform::DesktopRect rect;
    ASSERT_TRUE(sources.screenRect(1, rect));
    EXPECT_EQ(rect, (Platform::DesktopRect{0, 400, 1280, 800}));
    EXPECT_FALSE(sources.screenRect(2, rect));

    open();
    QComboBox* list = combo("comboBoxWin");
    EXPECT_EQ(listed(list), (QStringList{QString::fromUtf8("屏幕1"), QString::fromUtf8("屏幕2")}));
    press(m_window->addTile());
    list->setCurrentIndex(1);
    click(button("pushButtonSave"));
    EXPECT_EQ(getTable("DevVideoIn"), parse(R"([{"Enable": true, "Screen": 1, "Framerate": 25}])"));
    EXPECT_EQ(Utils::jsonMember(Utils::jsonIndex(getTable("VideoIn"), 0), "Name"), Json::Value("Screen 1"));
}

// The preview shows a still picture of the chosen source, black when the
// panel names none, and keeps its picture over a resize.
TEST_F(SourcesTest, StillPreviewOfTheChosenSource)
{
    writeConfig(R"({"DevVideoIn": [{"Enable": false}]})");
    startGui(4);
    const uint64_t viewer = m_x->createWindow(1100, 100, 150, 100, 0x2050A0, "Viewer", 555);
    open();
    auto* preview = child<QFrame>("framePreview");
    const QRect inside = preview->rect().adjusted(20, 20, -20, -20);
    const int all = inside.width() * inside.height();

    pick(combo("comboBoxTaskType"), 1);
    combo("comboBoxWin")->setCurrentIndex(combo("comboBoxWin")->findText("555#Viewer"));
    settle();
    EXPECT_EQ(m_window->previewSize(), QSize(150, 100));
    QImage shot = screenshot(preview, "preview-window");
    EXPECT_GT(countColour(shot, inside, qRgb(0x20, 0x50, 0xA0)), all * 9 / 10);

    // A task without a source shows black.
    press(m_window->taskTile(0));
    EXPECT_EQ(m_window->previewSize(), QSize(1920, 1080));
    shot = screenshot(preview, "preview-black");
    EXPECT_GT(countColour(shot, inside, qRgb(0, 0, 0)), all * 9 / 10);

    // Resizing redraws the last picture without a new grab: the window is
    // gone by then.
    combo("comboBoxWin")->setCurrentIndex(-1);
    combo("comboBoxWin")->setCurrentIndex(combo("comboBoxWin")->findText("555#Viewer"));
    settle();
    m_x->destroy(viewer);
    m_window->resize(1100, 760);
    settle();
    EXPECT_EQ(m_window->previewSize(), QSize(150, 100));
    shot = screenshot(preview, "preview-resized");
    const QRect bigger = preview->rect().adjusted(20, 20, -20, -20);
    EXPECT_GT(countColour(shot, bigger, qRgb(0x20, 0x50, 0xA0)), bigger.width() * bigger.height() * 9 / 10);
}

// A window task whose window goes away turns its tile into the alarm
// picture; capture resuming brings the window-task pictures back.
TEST_F(SourcesTest, TileWarnsWhileItsWindowIsGone)
{
    writeConfig(R"({"DevVideoIn": [{"Enable": true, "Name": "555#Viewer", "Framerate": 25}]})");
    startGui(4);
    const uint64_t viewer = m_x->createWindow(1100, 100, 150, 100, 0x2050A0, "Viewer", 555);
    open();
    CTaskButton* tile = m_window->taskTile(0);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(sameImage(tile->tileIcon(0), ":/Resources/images/winTaskNormal.png"));

    Device::CWinCapture capture(0);
    capture.setCaptureConfig(parse(R"({"Enable": true, "Name": "555#Viewer"})"));
    PictureCount pictures;
    capture.start(pictures.proc());
    ASSERT_TRUE(waitUntil([&] { return pictures.count > 2; }));

    m_x->map(viewer, false);
    ASSERT_TRUE(waitUntil([&] { return sameImage(tile->tileIcon(0), ":/Resources/images/taskAlarm.png"); }));
    EXPECT_TRUE(sameImage(tile->tileIcon(1), ":/Resources/images/taskAlarm.png"));
    EXPECT_EQ(tile->tileText(), QString::fromUtf8("窗口任务"));

    m_x->map(viewer, true);
    ASSERT_TRUE(waitUntil([&] { return sameImage(tile->tileIcon(0), ":/Resources/images/winTaskNormal.png"); }));
    EXPECT_TRUE(sameImage(tile->tileIcon(1), ":/Resources/images/winTaskFocus.png"));

    m_x->destroy(viewer);
    ASSERT_TRUE(waitUntil([&] { return sameImage(tile->tileIcon(0), ":/Resources/images/taskAlarm.png"); }));
    const QImage shot = screenshot(tile, "tile-warning");
    EXPECT_GT(countColour(shot, shot.rect(), qRgb(220, 30, 30)), 200);
    capture.stop(pictures.proc());

    // Events for a channel without a tile, or of another kind, change nothing.
    m_window->onWarnEvent(3, "Warning");
    m_window->onWarnEvent(0, "Paused");
    EXPECT_TRUE(sameImage(tile->tileIcon(0), ":/Resources/images/taskAlarm.png"));
}

// Capture threads that report while the window goes away never reach it.
TEST_F(SourcesTest, NoStateEventReachesADestroyedWindow)
{
    startGui(4);
    open();
    Component::TComPtr<Media::IEventManagerEx> events = Component::getLocalInstance<Media::IEventManagerEx>();
    ASSERT_TRUE(events);
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread reporter([&] {
        while (!stop) {
            events->notify(0, sent % 2 ? "Warning" : "Normal");
            ++sent;
        }
    });
    ASSERT_TRUE(waitUntil([&] { return sent > 1000; }));
    m_window.reset();
    const int after = sent;
    ASSERT_TRUE(waitUntil([&] { return sent > after + 1000; }));
    stop = true;
    reporter.join();
    settle();
    // A new window takes over as the receiver.
    open();
    events->notify(5, "Warning");
    settle();
}

} // namespace GuiTest
} // namespace Zolva
