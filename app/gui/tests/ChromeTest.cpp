#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/gui/SoftVerWarn.h"
#include "app/gui/WinCfgService.h"
#include "app/gui/tests/MainWindowFixture.h"

namespace Zolva {
namespace GuiTest {

namespace {

class ChromeTest : public MainWindowFixture
{
protected:
    QFrame* titleBar() { return child<QFrame>("frameTitle"); }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QFrame* bar = titleBar();
        QMouseEvent e(type, QPointF(at), bar->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    }
    // Press at a free spot of the title bar, move by `by` with `button`
    // held, release.
    void dragTitle(QPoint by, Qt::MouseButton button)
    {
        const QPoint from(500, 17);
        send(QEvent::MouseButtonPress, from, button, button);
        send(QEvent::MouseMove, from + by, Qt::NoButton, button);
        send(QEvent::MouseButtonRelease, from + by, button, Qt::NoButton);
        settle();
    }
    void doubleClickTitle()
    {
        QTest::mouseDClick(titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(500, 17));
        settle();
    }
};

} // namespace

// The whole window as it first appears: its size and the colours of its
// parts.
TEST_F(ChromeTest, FirstOpenShowsDarkFramelessChromeDisplayPreviewAndGreyTiles)
{
    writeConfig(R"({"DevVideoIn": [{"Enable": true, "Screen": 0}, {"Enable": true, "Name": "1#a"}, {"Enable": true}]})");
    startGui(4);
    ASSERT_TRUE(m_x->solid("#408060"));
    open();
    const QImage shot = screenshot(m_window.get(), "main-window");
    ASSERT_EQ(shot.size(), QSize(1068, 727));
    EXPECT_EQ(m_window->windowTitle(), "Quorvane");
    EXPECT_TRUE(m_window->windowFlags() & Qt::FramelessWindowHint);

    const int w = shot.width();
    // Title bar #29282e with the blue title; the panel #3f4347; the black
    // line; the tile row #29282e.
    EXPECT_GT(countColour(shot, QRect(200, 2, 600, 31), qRgb(0x29, 0x28, 0x2e)), 600 * 25);
    EXPECT_GT(countColour(shot, QRect(0, 0, 200, 35), qRgb(85, 170, 255)), 20);
    const int panelTop = 727 - 100 - 2 - 50;
    EXPECT_GT(countColour(shot, QRect(0, panelTop + 2, 30, 46), qRgb(0x3f, 0x43, 0x47)), 30 * 40);
    EXPECT_EQ(countColour(shot, QRect(0, 727 - 102, w, 2), qRgb(0, 0, 0)), w * 2);
    EXPECT_GT(countColour(shot, QRect(400, 727 - 100, 300, 100), qRgb(0x29, 0x28, 0x2e)), 300 * 95);
    // The preview shows display 0, whose background is the root colour.
    EXPECT_GT(countColour(shot, QRect(0, 35, w, panelTop - 35), qRgb(0x40, 0x80, 0x60)), 1000);
    // Tiles: the screen, window and no-source pictures in grey, the add
    // tile's in grey too; no tile selected yet.
    EXPECT_GT(countColour(shot, QRect(0, 727 - 100, 4 * 90, 100), qRgb(121, 121, 121)), 200);
}

TEST_F(ChromeTest, TitleBarDragsAndDoubleClickMaximises)
{
    startGui(4);
    open();
    auto* revert = button("pushButtonRevert");
    EXPECT_TRUE(revert->styleSheet().contains("winMaxNormal.png"));
    doubleClickTitle();
    EXPECT_TRUE(m_window->isMaximized());
    EXPECT_TRUE(revert->styleSheet().contains("winRevertNormal.png"));
    EXPECT_FALSE(revert->styleSheet().contains("QToolTip"));
    doubleClickTitle();
    EXPECT_FALSE(m_window->isMaximized());
    EXPECT_TRUE(revert->styleSheet().contains("winMaxNormal.png"));

    // Small drags near the screen origin do not move the window; the right
    // button never does; the left one does.
    m_window->move(0, 0);
    settle();
    dragTitle(QPoint(4, 3), Qt::LeftButton);
    EXPECT_EQ(m_window->pos(), QPoint(0, 0));
    dragTitle(QPoint(80, 50), Qt::RightButton);
    EXPECT_EQ(m_window->pos(), QPoint(0, 0));
    dragTitle(QPoint(80, 50), Qt::LeftButton);
    EXPECT_EQ(m_window->pos(), QPoint(80, 50));
}

TEST_F(ChromeTest, ButtonsOpenTheDialogsModally)
{
    startGui(4);
    open();
    for (const char* name : {"pushButtonVersion", "pushButtonCfgServer"}) {
        QString opened;
        QTimer::singleShot(0, [&] {
            QTimer* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal == nullptr)
                    return;
                opened = modal->objectName();
                poll->stop();
                poll->deleteLater();
                modal->close();
            });
            poll->start(20);
        });
        click(button(name));
        EXPECT_EQ(opened, QString(name) == "pushButtonVersion" ? "CSoftVerWarn" : "DialogCfgService") << name;
    }
    // No manual in the working folder: nothing happens.
    click(button("pushButtonHelp"));
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(ChromeTest, TrayBringsTheWindowBackAndExitClosesIt)
{
    startGui(4);
    open();
    auto* tray = m_window->findChild<QSystemTrayIcon*>("trayIcon");
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(tray->isVisible());
    const QList<QAction*> actions = tray->contextMenu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QString::fromUtf8("显示主界面"));
    EXPECT_EQ(actions[1]->text(), QString::fromUtf8("退出"));

    click(button("pushButtonMin"));
    EXPECT_TRUE(m_window->isMinimized());
    m_window->onActivatedSysTrayIcon(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(m_window->isMinimized());
    m_window->onActivatedSysTrayIcon(QSystemTrayIcon::DoubleClick);
    settle();
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(m_window->isVisible());

    actions[1]->trigger();
    settle();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(tray->isVisible());
}

// The real X path: xdotool moves the pointer and clicks; the X server
// delivers the events to the window.
TEST_F(ChromeTest, XdotoolAddsAndSavesATask)
{
    startGui(4);
    open();
    auto xdotool = [&](QWidget* w, QPoint at) {
        const QPoint p = w->mapToGlobal(at);
        int status = -1;
        runOnDisplay(m_x->name(),
                     "xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1", &status);
        EXPECT_EQ(status, 0);
    };
    xdotool(m_window->addTile(), QPoint(45, 60));
    ASSERT_TRUE(waitUntil([&] { return m_window->taskTile(0) != nullptr; }));
    EXPECT_EQ(getTable("DevVideoIn"), parse(R"([{"Enable": true}])"));
    m_window->repaint();
    ASSERT_TRUE(waitUntil([&] { return button("pushButtonSave")->isEnabled(); }));
    xdotool(button("pushButtonSave"), QPoint(40, 15));
    ASSERT_TRUE(waitUntil([&] { return getTable("DevVideoIn") == parse(R"([{"Enable": true, "Screen": 0, "Framerate": 25}])"); }));
    EXPECT_EQ(m_window->taskTile(0)->tileText(), QString::fromUtf8("屏幕任务"));

    xdotool(button("pushButtonPause"), QPoint(40, 15));
    ASSERT_TRUE(waitUntil([&] { return getTable("DevVideoIn") == parse(R"([{"Enable": false, "Screen": 0, "Framerate": 25}])"); }));
    xdotool(button("pushButtonClear"), QPoint(40, 15));
    ASSERT_TRUE(waitUntil([&] { return getTable("DevVideoIn") == parse("[null]"); }));
    EXPECT_EQ(m_window->taskTile(0), nullptr);
}

} // namespace GuiTest
} // namespace Zolva
