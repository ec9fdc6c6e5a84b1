// Test support for the Qt interface.
//
// QtFixture: a QApplication on the offscreen platform, for widgets that
// need no real window system. GuiFixture: a device in a temporary program
// directory (the local factories, "config1", "ProductDefinition.ini") with
// a private Xvfb, a client connection for test windows, and a QApplication
// on that display. Each test runs in a process of its own, so the
// application object and the components start fresh.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <chrono>
#include <thread>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/utils/JsonRead.h"
#include "app/gui/tests/GuiTestDisplay.h"

namespace Zolva {
namespace GuiTest {

inline std::unique_ptr<QApplication> makeApplication()
{
    static int argc = 1;
    static char name[] = "vl_gui_tests";
    static char* argv[] = {name, nullptr};
    // No session bus: the tray and the desktop services must not wait for one.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        const std::string runtime = QDir::tempPath().toStdString() + "/vl_gui_runtime_" + std::to_string(getuid());
        QDir().mkpath(QString::fromStdString(runtime));
        QFile::setPermissions(QString::fromStdString(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    return std::make_unique<QApplication>(argc, argv);
}

// How long a shown window may take to be exposed: Qt's own default of five
// seconds is short for a private X server on a loaded machine.
constexpr int kExposeTimeoutMs = 60000;

// Runs the event loop until the condition holds (or the time is up).
template <class F>
bool waitUntil(F condition, int seconds = 30)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Lets pending events (layouts, paints, deferred deletes) run.
inline void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline Json::Value parse(const char* json)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(json, v)) << json;
    return v;
}

class QtFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        m_app = makeApplication();
    }
    void TearDown() override
    {
        settle();
        m_app.reset();
    }

    std::unique_ptr<QApplication> m_app;
};

class GuiFixture : public LocalTest::LocalDeviceFixture
{
protected:
    // Starts the X server and the application; the product definition
    // allows `channels` local channels. "config1" is loaded as the test left
    // it in the directory.
    void startGui(int channels = 4, const std::string& screen = "1280x800x24")
    {
        m_x = std::make_unique<CGuiTestDisplay>(screen);
        ASSERT_TRUE(m_x->ok());
        setenv("DISPLAY", m_x->name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        writeProductDefinition(channels, 0);
        loadConfig();
        m_app = makeApplication();
    }

    void TearDown() override
    {
        if (m_app) {
            settle();
            m_app.reset();
        }
        m_x.reset();
    }

    void writeConfig(const char* json) { LocalTest::writeFile(m_dir.file("config1"), json); }

    // A picture of the screen area the widget covers, saved under the build
    // folder for people to look at.
    QImage screenshot(QWidget* widget, const std::string& name)
    {
        settle();
        m_x->sync();
        const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        QScreen* screen = QGuiApplication::primaryScreen();
        const QImage image =
            screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage().convertToFormat(
                QImage::Format_RGB32);
        const QString dir = QString(VL_BINARY_DIR) + "/test-artifacts/gui";
        QDir().mkpath(dir);
        image.save(dir + "/" + QString::fromStdString(name) + ".png");
        return image;
    }

    std::unique_ptr<CGuiTestDisplay> m_x;
    std::unique_ptr<QApplication> m_app;
};

// Pixels of exactly this colour in the rectangle of the image.
inline int countColour(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace GuiTest
} // namespace Zolva
