#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/gui/SoftVerWarn.h"
#include "app/gui/WinCfgService.h"
#include "app/gui/tests/GuiFixture.h"
#include "app/local/IUserManager.h"
#include "app/local/LoginDigest.h"
#include "infra/component/Component.h"
#include "platform/system/LocalAddress.h"

namespace Zolva {
namespace GuiTest {

namespace {

const QRgb kBody = qRgb(0x29, 0x28, 0x2e);
const QRgb kTitleArea = qRgb(50, 50, 50);
const QRgb kTitleText = qRgb(85, 170, 255);

// Runs `action`; answers the text of the message box it opened (closing
// it), or "" when none opened.
QString messageOf(const std::function<void()>& action, QString* title = nullptr)
{
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            if (title != nullptr)
                *title = box->windowTitle();
            box->done(0);
        }
    });
    poll.start(20);
    action();
    poll.stop();
    return text;
}

class DialogTest : public GuiFixture
{
protected:
    void showDialog(QWidget* dialog)
    {
        dialog->move(0, 0);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kExposeTimeoutMs));
        settle();
    }
    void drag(QWidget* area, QPoint by)
    {
        const QPointF from(20, 20);
        const QPointF global = area->mapToGlobal(from);
        QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &press);
        QMouseEvent move(QEvent::MouseMove, from + QPointF(by), global + QPointF(by), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(area, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, from + QPointF(by), global + QPointF(by), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &release);
        settle();
    }
};

class SettingsTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        for (const std::string& a : Platform::localIPv4Addresses())
            if (a != "0.0.0.0")
                m_addresses.push_back(a);
        Json::Value config(Json::objectValue);
        config["Service"]["SrvName"] = "Vistrel";
        config["Service"]["Name"] = "admin";
        config["Service"]["Password"] = Manager::scramblePassword("admin");
        if (!m_addresses.empty())
            config["Network"]["eth0"]["IPAddress"] = m_addresses.front();
        config["DVRIP"] = parse(R"({"TCPPort": 37777, "UDPPort": 37778, "RegisterServer": {"DeviceID": "006609",
            "Enable": true, "Servers": [{"Address": "127.0.0.1", "Port": 9500}]}})");
        writeConfig(Utils::jsonWriteStyled(config).c_str());
        startGui(4);
        m_dialog = std::make_unique<Gui::CWinCfgService>();
        showDialog(m_dialog.get());
    }
    void TearDown() override
    {
        m_dialog.reset();
        DialogTest::TearDown();
    }

public:
    QLineEdit* edit(const char* name) { return m_dialog->findChild<QLineEdit*>(name); }
    QString ok()
    {
        return messageOf([&] { QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButtonOk"), Qt::LeftButton); });
    }
    void changePassword(const char* oldPassword, const char* newPassword, const char* confirm)
    {
        auto* box = m_dialog->findChild<QCheckBox*>("checkBox");
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        edit("lineEditOldPwd")->setText(QString::fromUtf8(oldPassword));
        edit("lineEditNewPwd")->setText(QString::fromUtf8(newPassword));
        edit("lineEditNewPwd_2")->setText(QString::fromUtf8(confirm));
    }

    std::vector<std::string> m_addresses;
    std::unique_ptr<Gui::CWinCfgService> m_dialog;
};

} // namespace

TEST_F(DialogTest, VersionDialogShowsTheDateAndItsColours)
{
    startGui(4);
    {
        Gui::CSoftVerWarn dialog;
        EXPECT_EQ(dialog.findChild<QLabel*>("label_3")->text(), QString::fromUtf8("版本日期：    2018-01-22"));
    }
    LocalTest::writeFile(m_dir.file("version.txt"), "Quorvane\nV1.000\n2024-05-06\n");
    Gui::CSoftVerWarn dialog;
    EXPECT_EQ(dialog.findChild<QLabel*>("label_3")->text(), QString::fromUtf8("版本日期：    2024-05-06"));
    EXPECT_EQ(dialog.findChild<QLabel*>("label_2")->text(), QString::fromUtf8("版本号：       V1.000.0000000.0"));
    showDialog(&dialog);

    const QImage shot = screenshot(&dialog, "version-dialog");
    EXPECT_EQ(shot.size(), QSize(304, 203));
    EXPECT_EQ(shot.pixel(250, 120) & 0xFFFFFF, kBody & 0xFFFFFF);
    EXPECT_EQ(shot.pixel(280, 17) & 0xFFFFFF, kTitleArea & 0xFFFFFF);
    EXPECT_GT(countColour(shot, QRect(0, 0, 304, 35), kTitleText), 20); // the blue title
    EXPECT_GT(countColour(shot, QRect(0, 50, 304, 80), qRgb(255, 255, 255)), 20); // white texts

    // Dragging the title area moves the dialog, but not to within the
    // start-drag distance of the screen origin.
    auto* title = dialog.findChild<QFrame*>("frame");
    drag(title, QPoint(3, 2));
    EXPECT_EQ(dialog.pos(), QPoint(0, 0));
    drag(title, QPoint(60, 40));
    EXPECT_EQ(dialog.pos(), QPoint(60, 40));

    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The date is the file's last line; only a regular file is read, and only
// its end.
TEST(VersionDateTest, LastLineOfARegularFileOnly)
{
    LocalTest::TempDir dir;
    const std::string bulk = std::string(200000, 'x') + "\n";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        bool read;
        const char* date;
    } cases[] = {
        {"missing", [](const std::string&) {}, false, ""},
        {"empty", [](const std::string& p) { LocalTest::writeFile(p, ""); }, true, ""},
        {"three lines", [](const std::string& p) { LocalTest::writeFile(p, "a\nb\n2024-05-06\n"); }, true,
         "2024-05-06"},
        {"no final line break", [](const std::string& p) { LocalTest::writeFile(p, "a\r\n2024-05-07"); }, true,
         "2024-05-07"},
        {"large", [&](const std::string& p) { LocalTest::writeFile(p, bulk + bulk + "2024-05-08\n"); }, true,
         "2024-05-08"},
        {"directory", [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, false, ""},
        {"pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }, false, ""},
        {"endless device", [](const std::string& p) { (void)::symlink("/dev/zero", p.c_str()); }, false, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir.file("version" + std::to_string(n++) + ".txt");
        c.make(path);
        QString date = "unchanged";
        EXPECT_EQ(Gui::CSoftVerWarn::readVersionDate(QString::fromStdString(path), date), c.read) << c.what;
        if (c.read) {
            EXPECT_EQ(date, QString::fromUtf8(c.date)) << c.what;
        }
    }
}

TEST_F(SettingsTest, ShowsTheStoredSettingsInItsColours)
{
    EXPECT_EQ(edit("lineEditName")->text(), "Vistrel");
    EXPECT_EQ(edit("lineEditUsername")->text(), "admin");
    EXPECT_TRUE(edit("lineEditUsername")->isReadOnly());
    EXPECT_EQ(edit("lineEditPort")->text(), "37777");
    EXPECT_EQ(edit("lineEditDeviceID")->text(), "006609");
    EXPECT_EQ(edit("lineEditServerIP")->text(), "127.0.0.1");
    auto* addresses = m_dialog->findChild<QComboBox*>("comboBoxAddr");
    EXPECT_EQ(addresses->count(), static_cast<int>(m_addresses.size()));
    if (!m_addresses.empty()) {
        EXPECT_EQ(addresses->currentText().toStdString(), m_addresses.front());
    }
    EXPECT_FALSE(m_dialog->findChild<QFrame*>("frame_3")->isVisible());
    EXPECT_EQ(edit("lineEditOldPwd")->echoMode(), QLineEdit::Password);

    const QImage shot = screenshot(m_dialog.get(), "settings-dialog");
    EXPECT_EQ(shot.size(), m_dialog->size());
    EXPECT_GE(shot.width(), 250);
    EXPECT_GE(shot.height(), 300);
    EXPECT_EQ(shot.pixel(shot.width() / 2, 17) & 0xFFFFFF, kTitleArea & 0xFFFFFF);
    EXPECT_GT(countColour(shot, QRect(0, 0, shot.width(), 35), kTitleText), 20);
    EXPECT_GT(countColour(shot, QRect(0, 35, shot.width(), shot.height() - 35), kBody), shot.width() * 100);

    // The password rows show with the box.
    QTest::mouseClick(m_dialog->findChild<QCheckBox*>("checkBox"), Qt::LeftButton, {}, QPoint(5, 8));
    settle();
    EXPECT_TRUE(m_dialog->findChild<QFrame*>("frame_3")->isVisible());
    screenshot(m_dialog.get(), "settings-dialog-password");
}

// OK checks the fields in order; the first failing check shows its message
// and nothing is written.
TEST_F(SettingsTest, RefusedInputLeavesTheConfigurationAlone)
{
    struct Case {
        const char* what;
        std::function<void(SettingsTest&)> edit;
        const char* message;
    } cases[] = {
        {"empty name", [](SettingsTest& t) { t.edit("lineEditName")->clear(); }, "服务器名称不能为空！"},
        {"no old password", [](SettingsTest& t) { t.changePassword("", "abcde", "abcde"); }, "旧密码不能为空！"},
        {"wrong old password", [](SettingsTest& t) { t.changePassword("admim", "abcde", "abcde"); },
         "旧密码输入错误，请重新输入！"},
        {"no new password", [](SettingsTest& t) { t.changePassword("admin", "", ""); }, "新密码不能为空！"},
        {"four characters", [](SettingsTest& t) { t.changePassword("admin", "abcd", "abcd"); },
         "新密码长度5~8位，请重新输入！"},
        {"confirmation differs", [](SettingsTest& t) { t.changePassword("admin", "abcde", "abcdf"); },
         "密码确认错误，请重新输入！"},
        {"no address", [](SettingsTest& t) { t.m_dialog->findChild<QComboBox*>("comboBoxAddr")->clear(); },
         "IP地址不能为空！"},
        {"empty port", [](SettingsTest& t) { t.edit("lineEditPort")->clear(); }, "端口不能为空！"},
        {"letters as port", [](SettingsTest& t) { t.edit("lineEditPort")->setText("abc"); },
         "端口范围1~65535，请重新输入！"},
        {"port 0", [](SettingsTest& t) { t.edit("lineEditPort")->setText("0"); }, "端口范围1~65535，请重新输入！"},
        {"port 65536", [](SettingsTest& t) { t.edit("lineEditPort")->setText("65536"); },
         "端口范围1~65535，请重新输入！"},
        {"empty device ID", [](SettingsTest& t) { t.edit("lineEditDeviceID")->clear(); }, "设备ID不能为空！"},
        {"empty server", [](SettingsTest& t) { t.edit("lineEditServerIP")->clear(); }, "服务器IP不能为空！"},
        {"server not IPv4", [](SettingsTest& t) { t.edit("lineEditServerIP")->setText("300.1.1.1"); },
         "服务器IP格式错误，请重新输入！"},
        {"server name not IPv4", [](SettingsTest& t) { t.edit("lineEditServerIP")->setText("platform.example"); },
         "服务器IP格式错误，请重新输入！"},
    };
    if (m_addresses.empty())
        GTEST_SKIP() << "the checks after the address need a local IPv4 address";
    const std::string before = LocalTest::readFile(m_dir.file("config1"));
    for (const Case& c : cases) {
        m_dialog->hide();
        m_dialog->findChild<QCheckBox*>("checkBox")->setChecked(false);
        showDialog(m_dialog.get());
        c.edit(*this);
        QString title;
        const QString text =
            messageOf([&] { QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButtonOk"), Qt::LeftButton); },
                      &title);
        EXPECT_EQ(text, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(title, "Vistrel") << c.what;
        EXPECT_TRUE(m_dialog->isVisible()) << c.what;
        EXPECT_EQ(LocalTest::readFile(m_dir.file("config1")), before) << c.what;
    }
}

TEST_F(SettingsTest, OkWritesTheThreeTables)
{
    if (m_addresses.empty())
        GTEST_SKIP() << "needs a local IPv4 address";
    // Without the password box: the tables, but no password.
    edit("lineEditName")->setText(QString::fromUtf8("演播室"));
    edit("lineEditPort")->setText("8000");
    edit("lineEditDeviceID")->setText("cam42");
    edit("lineEditServerIP")->setText("192.0.2.77");
    // A new password typed and then given up does not reach the account.
    m_dialog->findChild<QLineEdit*>("lineEditNewPwd")->setText("zzzzz");
    EXPECT_EQ(ok(), "");
    EXPECT_FALSE(m_dialog->isVisible());
    const Json::Value service = getTable("Service");
    EXPECT_EQ(service["SrvName"], Json::Value("演播室"));
    EXPECT_EQ(service["Password"], Json::Value(Manager::scramblePassword("admin")));
    EXPECT_EQ(getTable("Network")["eth0"]["IPAddress"], Json::Value(m_addresses.front()));
    const Json::Value dvrip = getTable("DVRIP");
    EXPECT_EQ(dvrip["TCPPort"], Json::Value(8000));
    EXPECT_EQ(dvrip["UDPPort"], Json::Value(37778));
    EXPECT_EQ(dvrip["RegisterServer"]["DeviceID"], Json::Value("cam42"));
    EXPECT_EQ(dvrip["RegisterServer"]["Servers"][0]["Address"], Json::Value("192.0.2.77"));
    EXPECT_EQ(dvrip["RegisterServer"]["Servers"][0]["Port"], Json::Value(9500));

    // With it: five characters are stored scrambled and the running
    // account takes them.
    showDialog(m_dialog.get());
    changePassword("admin", "abcde", "abcde");
    EXPECT_EQ(ok(), "");
    EXPECT_EQ(getTable("Service")["Password"], Json::Value(Manager::scramblePassword("abcde")));
    EXPECT_NE(getTable("Service")["Password"], Json::Value("abcde"));
    // A user manager made from the stored table (as at the next start) has
    // the new password.
    auto users = Component::getLocalInstance<Manager::IUserManager>();
    ASSERT_TRUE(users);
    Json::Value user;
    users->getUserInfo("admin", user);
    EXPECT_EQ(user["Password"], Json::Value("abcde"));
}

TEST_F(SettingsTest, DefaultsAreWrittenAtOnce)
{
    Json::Value dvrip = getTable("DVRIP");
    dvrip["TCPPort"] = 9000;
    dvrip["RegisterServer"]["DeviceID"] = "other";
    dvrip["RegisterServer"]["Servers"][0]["Address"] = "192.0.2.9";
    ASSERT_TRUE(setTable("DVRIP", dvrip));
    Json::Value service = getTable("Service");
    service["SrvName"] = "Studio";
    service["Password"] = Manager::scramblePassword("secret1");
    ASSERT_TRUE(setTable("Service", service));

    QTest::mouseClick(m_dialog->findChild<QPushButton*>("pushButtonDefault"), Qt::LeftButton);
    EXPECT_EQ(edit("lineEditName")->text(), "Vistrel");
    EXPECT_EQ(edit("lineEditPort")->text(), "37777");
    EXPECT_EQ(edit("lineEditDeviceID")->text(), "006609");
    EXPECT_EQ(edit("lineEditServerIP")->text(), "127.0.0.1");
    EXPECT_EQ(getTable("Service")["SrvName"], Json::Value("Vistrel"));
    EXPECT_EQ(getTable("Service")["Name"], Json::Value("admin"));
    EXPECT_EQ(getTable("Service")["Password"], Json::Value(Manager::scramblePassword("admin")));
    // The port is not among the defaults written.
    EXPECT_EQ(getTable("DVRIP")["TCPPort"], Json::Value(9000));
    EXPECT_EQ(getTable("DVRIP")["RegisterServer"]["DeviceID"], Json::Value("006609"));
    EXPECT_EQ(getTable("DVRIP")["RegisterServer"]["Servers"][0]["Address"], Json::Value("127.0.0.1"));
    if (!m_addresses.empty()) {
        EXPECT_EQ(getTable("Network")["eth0"]["IPAddress"], Json::Value(m_addresses.front()));
    }
    EXPECT_TRUE(m_dialog->isVisible());
}

TEST_F(SettingsTest, ChoosingAnotherAddressTellsToRestart)
{
    auto* addresses = m_dialog->findChild<QComboBox*>("comboBoxAddr");
    if (addresses->count() == 0)
        GTEST_SKIP() << "needs a local IPv4 address";
    auto activate = [&] { return messageOf([&] { emit addresses->activated(addresses->currentIndex()); }); };
    EXPECT_EQ(activate(), "");
    Json::Value network = getTable("Network");
    network["eth0"]["IPAddress"] = "192.0.2.200";
    ASSERT_TRUE(setTable("Network", network));
    EXPECT_EQ(activate(), QString::fromUtf8("修改IP地址需要重启软件才能生效！"));
}

} // namespace GuiTest
} // namespace Zolva
