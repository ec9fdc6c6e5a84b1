#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/local/tests/TestSupport.h"
#include "app/shell/GuiService.h"
#include "app/shell/SoftRunWarn.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Version.h"
#include "platform/system/InstanceMarker.h"

namespace vl_test_GuiServiceTest {

using namespace Zolva;
using Service::CSoftRunWarn;
using Service::IService;

namespace {

class GuiServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", m_dir.path().c_str(), 1);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "GuiServiceTest";
        static char* argv[] = {name, nullptr};
        // Kept to the end of the process: the service's window outlives the test.
        if (QApplication::instance() == nullptr)
            new QApplication(argc, argv);
        Component::initComponentFramework();
        Service::initGuiServiceFactory();
    }

    static Component::TComPtr<IService> service()
    {
        return Component::getLocalInstance<IService>();
    }

    // Runs `step` on the dialog once it is up, from the event loop.
    static void whenDialogShows(std::function<void(CSoftRunWarn*)> step)
    {
        QTimer::singleShot(0, [step] {
            CSoftRunWarn* dialog = qobject_cast<CSoftRunWarn*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            step(dialog);
        });
    }

    LocalTest::TempDir m_dir;
};

TEST_F(GuiServiceTest, OneServiceWithItsWindow)
{
    Component::TComPtr<IService> a = service();
    Component::TComPtr<IService> b = service();
    ASSERT_TRUE(a);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_STREQ(a->getVersion().name, "CGuiService");
    Service::CGuiService* gui = dynamic_cast<Service::CGuiService*>(a.get());
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(gui->mainWindow(), nullptr);
    EXPECT_FALSE(gui->mainWindow()->isVisible());
    EXPECT_TRUE(a->showMainWindow());
    EXPECT_TRUE(gui->mainWindow()->isVisible());
    EXPECT_TRUE(a->closeMainWindow());
    EXPECT_FALSE(gui->mainWindow()->isVisible());
    EXPECT_FALSE(a->reserved20());
}

TEST_F(GuiServiceTest, MarkerIsHeldByTheFirstInstanceOnly)
{
    Component::TComPtr<IService> s = service();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->isAnotherInstance()) << "first: takes the marker";
    EXPECT_FALSE(s->isAnotherInstance()) << "asking again keeps it";
    Platform::CInstanceMarker other(Service::CGuiService::markerKey);
    EXPECT_FALSE(other.acquire()) << "held for the process";

    // Another process asking sees this one.
    const pid_t pid = fork();
    if (pid == 0) {
        Platform::CInstanceMarker child(Service::CGuiService::markerKey);
        _exit(child.acquire() ? 0 : 7);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(GuiServiceTest, MarkerHeldElsewhereMeansAnotherInstance)
{
    Platform::CInstanceMarker first(Service::CGuiService::markerKey);
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(service()->isAnotherInstance());
    first.release();
    EXPECT_FALSE(service()->isAnotherInstance());
}

TEST_F(GuiServiceTest, OnlyTheSoftRunWarningIsShown)
{
    EXPECT_FALSE(service()->showWarning("Other"));
    EXPECT_FALSE(service()->showWarning(nullptr));
    EXPECT_FALSE(service()->showWarning("softrun"));
    // The main window brings its own menus and pop-ups, but no dialog.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QDialog*>(w), nullptr) << "no dialog";
}

TEST_F(GuiServiceTest, EscapeDoesNotCloseTheDialogTheButtonAcceptsIt)
{
    bool stillOpen = false;
    whenDialogShows([&stillOpen](CSoftRunWarn* dialog) {
        QTest::keyClick(dialog, Qt::Key_Escape);
        stillOpen = dialog->isVisible();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    });
    EXPECT_TRUE(service()->showWarning("SoftRun"));
    EXPECT_TRUE(stillOpen);
}

TEST_F(GuiServiceTest, DialogEndedOtherwiseIsNotConfirmed)
{
    whenDialogShows([](CSoftRunWarn* dialog) { dialog->reject(); });
    EXPECT_FALSE(service()->showWarning("SoftRun"));
}

TEST_F(GuiServiceTest, DialogLooksAsDesigned)
{
    CSoftRunWarn dialog;
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.size(), QSize(353, 229));
    EXPECT_EQ(dialog.windowTitle(), "CSoftRunWarn");
    QLabel* label = dialog.findChild<QLabel*>("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8("程序已运行！"));
    EXPECT_EQ(label->geometry(), QRect(80, 100, 200, 20));
    QPushButton* ok = dialog.findChild<QPushButton*>("pushButtonOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QString::fromUtf8("我知道了"));
    EXPECT_EQ(ok->geometry(), QRect(0, 160, 350, 51));
    EXPECT_TRUE(ok->isFlat());
    QLabel* picture = dialog.findChild<QLabel*>("label_2");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->styleSheet().contains(":/Resources/images/time.png"));
    // The picture is compiled in.
    Component::TComPtr<IService> s = service(); // loads the shell's resources
    EXPECT_FALSE(QPixmap(":/Resources/images/time.png").isNull());
}

TEST_F(GuiServiceTest, DialogDragsFromInsideItsBorderOnly)
{
    CSoftRunWarn dialog;
    dialog.move(100, 100);
    dialog.show();
    // A minute, not Qt's five seconds: the machine may be loaded.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));
    const QPoint start = dialog.pos();
    // A small drag (at most 5 pixels each way) does not move it.
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(&dialog, QPoint(24, 23));
    EXPECT_EQ(dialog.pos(), start);
    QTest::mouseMove(&dialog, QPoint(60, 50));
    EXPECT_EQ(dialog.pos(), start + QPoint(40, 30));
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(60, 50));
    // Pressed on the 4-pixel border: no drag.
    const QPoint here = dialog.pos();
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QTest::mouseMove(&dialog, QPoint(80, 80));
    EXPECT_EQ(dialog.pos(), here);
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(80, 80));
}

} // namespace

} // namespace vl_test_GuiServiceTest
