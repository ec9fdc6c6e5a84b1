#include "app/gui/WinCfgService.h"

#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpacerItem>

#include <json/value.h>

#include "app/gui/FieldChecks.h"
#include "app/gui/GuiModule.h"
#include "app/gui/LocalConfig.h"
#include "app/gui/ServiceDefaults.h"
#include "app/local/IUserManager.h"
#include "app/local/LoginDigest.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "platform/system/LocalAddress.h"

namespace Zolva {
namespace Gui {

namespace {

using Utils::jsonIndex;
using Utils::jsonMember;
using Utils::jsonToInt;
using Utils::jsonToString;

QString tr8(const char* text)
{
    return QCoreApplication::translate("DialogCfgService", text);
}

QLineEdit* makeLineEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(25);
    edit->setMaximumHeight(25);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setText(tr8(text));
    return label;
}

const char* const kButtonStyle = "QPushButton{background-color:#29282e;border-color:#484d54}\n"
                                 ":hover{background-color: rgb(60,60,60);border-color:#484d54}";

// "Servers"[0] of the DVRIP table's "RegisterServer", made where missing.
Json::Value& registerServer(Json::Value& dvrip)
{
    Json::Value& reg = objectMember(dvrip, "RegisterServer");
    return arrayElement(objectMember(reg, "Servers"), 0);
}

} // namespace

CWinCfgService::CWinCfgService(QWidget* parent) : QDialog(parent)
{
    initGuiModule();
    setupUi();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    frame->installEventFilter(this);

    connect(pushButtonCancel, &QPushButton::clicked, this, &CWinCfgService::onCancelBtnClicked);
    connect(pushButtonOk, &QPushButton::clicked, this, &CWinCfgService::onOkBtnClicked);
    connect(checkBox, &QCheckBox::clicked, this, &CWinCfgService::onCheckBoxClicked);
    connect(comboBoxAddr, &QComboBox::activated, this, &CWinCfgService::onIpAddrActivated);
    connect(comboBoxAddr, &QComboBox::currentIndexChanged, this, &CWinCfgService::onIpAddrChanged);
    connect(pushButtonDefault, &QPushButton::clicked, this, &CWinCfgService::onBtnDefaultClicked);
}

CWinCfgService::~CWinCfgService() = default;

void CWinCfgService::setupUi()
{
    if (objectName().isEmpty())
        setObjectName("DialogCfgService");
    resize(305, 441);
    setWindowTitle(tr8("Dialog"));
    setStyleSheet(QString::fromUtf8("*{background-color:#29282e;font:9pt \"微软雅黑\";color: rgb(255, 255, 255);}\n"
                                    "QLineEdit{border:1px solid gray}\nQComboBox{border:1px solid gray}"));

    gridLayout_4 = new QGridLayout(this);
    gridLayout_4->setObjectName("gridLayout_4");
    gridLayout_4->setSpacing(0);
    gridLayout_4->setContentsMargins(0, 0, 0, 0);
    gridLayout_4->setSizeConstraint(QLayout::SetFixedSize);

    // Row 1: the title area.
    frame = new QFrame(this);
    frame->setObjectName("frame");
    frame->setMinimumHeight(35);
    frame->setMaximumHeight(35);
    frame->setStyleSheet("background-color: rgb(50,50,50);");
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setLineWidth(2);
    auto* titleLayout = new QGridLayout(frame);
    titleLayout->setObjectName("gridLayout_2");
    label_8 = makeLabel(frame, "label_8", "Quorvane");
    label_8->setStyleSheet(QString::fromUtf8("font: 12pt \"黑体\";\ncolor: rgb(85, 170, 255);\n"
                                             "background-color: rgb(50, 50, 50);"));
    titleLayout->addWidget(label_8, 0, 0);
    gridLayout_4->addWidget(frame, 0, 0);

    // Row 2: the form.
    frame_4 = new QFrame(this);
    frame_4->setObjectName("frame_4");
    gridLayout_3 = new QGridLayout(frame_4);
    gridLayout_3->setObjectName("gridLayout_3");

    label = makeLabel(frame_4, "label", "服务器名称：");
    lineEditName = makeLineEdit(frame_4, "lineEditName");
    lineEditName->setMaxLength(16);
    gridLayout_3->addWidget(label, 0, 0);
    gridLayout_3->addWidget(lineEditName, 0, 1);

    label_2 = makeLabel(frame_4, "label_2", "用户名：");
    lineEditUsername = makeLineEdit(frame_4, "lineEditUsername");
    lineEditUsername->setReadOnly(true);
    gridLayout_3->addWidget(label_2, 1, 0);
    gridLayout_3->addWidget(lineEditUsername, 1, 1);

    checkBox = new QCheckBox(frame_4);
    checkBox->setObjectName("checkBox");
    checkBox->setText(tr8("修改密码"));
    gridLayout_3->addWidget(checkBox, 2, 0);

    frame_3 = new QFrame(frame_4);
    frame_3->setObjectName("frame_3");
    gridLayout = new QGridLayout(frame_3);
    gridLayout->setObjectName("gridLayout");
    gridLayout->setContentsMargins(0, 0, 0, 0);
    label_5 = makeLabel(frame_3, "label_5", "旧密码：");
    lineEditOldPwd = makeLineEdit(frame_3, "lineEditOldPwd");
    label_6 = makeLabel(frame_3, "label_6", "新密码：");
    lineEditNewPwd = makeLineEdit(frame_3, "lineEditNewPwd");
    label_7 = makeLabel(frame_3, "label_7", "确认密码：");
    lineEditNewPwd_2 = makeLineEdit(frame_3, "lineEditNewPwd_2");
    int row = 0;
    for (QLineEdit* edit : {lineEditOldPwd, lineEditNewPwd, lineEditNewPwd_2}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(8);
        gridLayout->addWidget(row == 0 ? label_5 : row == 1 ? label_6 : label_7, row, 0);
        gridLayout->addWidget(edit, row, 1);
        ++row;
    }
    gridLayout_3->addWidget(frame_3, 3, 0, 1, 2);
    frame_3->hide();

    label_3 = makeLabel(frame_4, "label_3", "IP地址：");
    comboBoxAddr = new QComboBox(frame_4);
    comboBoxAddr->setObjectName("comboBoxAddr");
    comboBoxAddr->setMinimumHeight(25);
    gridLayout_3->addWidget(label_3, 4, 0);
    gridLayout_3->addWidget(comboBoxAddr, 4, 1);

    label_9 = makeLabel(frame_4, "label_9", "端口：");
    lineEditPort = makeLineEdit(frame_4, "lineEditPort");
    gridLayout_3->addWidget(label_9, 5, 0);
    gridLayout_3->addWidget(lineEditPort, 5, 1);

    label_4 = makeLabel(frame_4, "label_4", "主动注册：");
    gridLayout_3->addWidget(label_4, 6, 0);

    label_10 = makeLabel(frame_4, "label_10", "设备ID：");
    lineEditDeviceID = makeLineEdit(frame_4, "lineEditDeviceID");
    lineEditDeviceID->setMaxLength(16);
    lineEditDeviceID->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[a-zA-Z0-9]+$"), lineEditDeviceID));
    gridLayout_3->addWidget(label_10, 7, 0);
    gridLayout_3->addWidget(lineEditDeviceID, 7, 1);

    label_11 = makeLabel(frame_4, "label_11", "服务器IP：");
    lineEditServerIP = makeLineEdit(frame_4, "lineEditServerIP");
    gridLayout_3->addWidget(label_11, 8, 0);
    gridLayout_3->addWidget(lineEditServerIP, 8, 1);
    gridLayout_4->addWidget(frame_4, 1, 0);

    // Row 3: the line; row 4: the buttons.
    line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(3);
    gridLayout_4->addWidget(line, 2, 0);

    frame_2 = new QFrame(this);
    frame_2->setObjectName("frame_2");
    frame_2->setMinimumHeight(40);
    frame_2->setMaximumHeight(40);
    gridLayout_5 = new QGridLayout(frame_2);
    gridLayout_5->setObjectName("gridLayout_5");
    int column = 0;
    for (auto [button, name, text] : {std::tuple{&pushButtonDefault, "pushButtonDefault", "设为默认"},
                                      std::tuple{&pushButtonOk, "pushButtonOk", "确定"},
                                      std::tuple{&pushButtonCancel, "pushButtonCancel", "取消"}}) {
        *button = new QPushButton(frame_2);
        (*button)->setObjectName(name);
        (*button)->setText(tr8(text));
        (*button)->setMinimumHeight(30);
        (*button)->setMaximumHeight(30);
        (*button)->setStyleSheet(kButtonStyle);
        (*button)->setAutoDefault(false);
        gridLayout_5->addWidget(*button, 0, column++);
    }
    gridLayout_4->addWidget(frame_2, 3, 0);
}

void CWinCfgService::showMessage(const char* text)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(messageTitle()), QString::fromUtf8(text),
                    QMessageBox::NoButton, this);
    box.exec();
}

void CWinCfgService::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    comboBoxAddr->clear();
    for (const std::string& address : Platform::localIPv4Addresses())
        if (!address.empty() && address != "0.0.0.0")
            comboBoxAddr->addItem(QString::fromStdString(address));

    const Json::Value service = readConfigTable("Service");
    if (!jsonMember(service, "SrvName").isNull())
        lineEditName->setText(QString::fromStdString(jsonToString(jsonMember(service, "SrvName"))));
    if (!jsonMember(service, "Name").isNull())
        lineEditUsername->setText(QString::fromStdString(jsonToString(jsonMember(service, "Name"))));

    const Json::Value network = readConfigTable("Network");
    const Json::Value& eth0 = jsonMember(network, "eth0");
    if (!eth0.isNull()) {
        const int index = comboBoxAddr->findText(QString::fromStdString(jsonToString(jsonMember(eth0, "IPAddress"))),
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            comboBoxAddr->setCurrentIndex(index);
    }

    const Json::Value dvrip = readConfigTable("DVRIP");
    if (!jsonMember(dvrip, "TCPPort").isNull())
        lineEditPort->setText(QString::number(jsonToInt(jsonMember(dvrip, "TCPPort"))));
    const Json::Value& reg = jsonMember(dvrip, "RegisterServer");
    if (!reg.isNull()) {
        lineEditDeviceID->setText(QString::fromStdString(jsonToString(jsonMember(reg, "DeviceID"))));
        lineEditServerIP->setText(QString::fromStdString(
            jsonToString(jsonMember(jsonIndex(jsonMember(reg, "Servers"), 0), "Address"))));
    }
}

void CWinCfgService::onCancelBtnClicked(bool)
{
    close();
}

void CWinCfgService::onCheckBoxClicked()
{
    frame_3->setVisible(checkBox->isChecked());
}

void CWinCfgService::onIpAddrChanged(int)
{
}

void CWinCfgService::onIpAddrActivated(int)
{
    const Json::Value network = readConfigTable("Network");
    const Json::Value& eth0 = jsonMember(network, "eth0");
    if (!eth0.isNull() && QString::fromStdString(jsonToString(jsonMember(eth0, "IPAddress"))) != comboBoxAddr->currentText())
        showMessage("修改IP地址需要重启软件才能生效！");
}

void CWinCfgService::onOkBtnClicked(bool)
{
    Json::Value service = readConfigTable("Service");
    Json::Value network = readConfigTable("Network");
    Json::Value dvrip = readConfigTable("DVRIP");

    if (lineEditName->text().isEmpty())
        return showMessage("服务器名称不能为空！");
    objectMember(service, "SrvName") = lineEditName->text().toStdString();

    if (lineEditUsername->text().isEmpty())
        return showMessage("用户名不能为空！");
    objectMember(service, "Name") = lineEditUsername->text().toStdString();

    const bool changePassword = checkBox->isChecked();
    if (changePassword) {
        if (lineEditOldPwd->text().isEmpty())
            return showMessage("旧密码不能为空！");
        const std::string stored = jsonToString(jsonMember(service, "Password"));
        if (Manager::scramblePassword(stored) != lineEditOldPwd->text().toStdString())
            return showMessage("旧密码输入错误，请重新输入！");
        if (lineEditNewPwd->text().isEmpty())
            return showMessage("新密码不能为空！");
        if (lineEditNewPwd->text().size() < 5)
            return showMessage("新密码长度5~8位，请重新输入！");
        if (lineEditNewPwd_2->text() != lineEditNewPwd->text())
            return showMessage("密码确认错误，请重新输入！");
        objectMember(service, "Password") = Manager::scramblePassword(lineEditNewPwd->text().toStdString());
    }

    const QString address = comboBoxAddr->currentText();
    if (address.isEmpty())
        return showMessage("IP地址不能为空！");
    if (!isIpv4Address(address))
        return showMessage("IP地址格式错误，请重新输入！");
    objectMember(objectMember(network, "eth0"), "IPAddress") = address.toStdString();

    if (lineEditPort->text().isEmpty())
        return showMessage("端口不能为空！");
    int port = 0;
    if (!parsePort(lineEditPort->text(), port))
        return showMessage("端口范围1~65535，请重新输入！");
    objectMember(dvrip, "TCPPort") = port;

    if (lineEditDeviceID->text().isEmpty())
        return showMessage("设备ID不能为空！");
    objectMember(objectMember(dvrip, "RegisterServer"), "DeviceID") = lineEditDeviceID->text().toStdString();

    const QString server = lineEditServerIP->text();
    if (server.isEmpty())
        return showMessage("服务器IP不能为空！");
    if (!isIpv4Address(server))
        return showMessage("服务器IP格式错误，请重新输入！");
    objectMember(registerServer(dvrip), "Address") = server.toStdString();

    Component::TComPtr<Manager::IUserManagerEx> users = Component::getLocalInstance<Manager::IUserManagerEx>();
    if (users) {
        if (!lineEditUsername->text().isEmpty()) {
            Json::Value user(Json::objectValue);
            user["Name"] = lineEditUsername->text().toStdString();
            users->modifyUser("Name", user);
        }
        // Only a change the user asked for reaches the running account, so
        // it never differs from the stored one.
        if (changePassword && !lineEditNewPwd->text().isEmpty())
            users->modifyPassword("Password", lineEditNewPwd->text().toStdString().c_str(),
                                  lineEditOldPwd->text().toStdString().c_str());
    }

    writeConfigTable("Service", service);
    writeConfigTable("Network", network);
    writeConfigTable("DVRIP", dvrip);
    close();
}

void CWinCfgService::onBtnDefaultClicked(bool)
{
    lineEditName->setText(QString::fromUtf8(kDefaultServerName));
    if (comboBoxAddr->count() > 0)
        comboBoxAddr->setCurrentIndex(0);
    lineEditPort->setText(QString::number(kDefaultTcpPort));
    lineEditDeviceID->setText(QString::fromUtf8(kDefaultDeviceId));
    lineEditServerIP->setText(QString::fromUtf8(kDefaultRegisterServerAddress));

    Json::Value service = readConfigTable("Service");
    objectMember(service, "SrvName") = kDefaultServerName;
    objectMember(service, "Password") = Manager::scramblePassword(defaultServicePassword());
    writeConfigTable("Service", service);

    // Without any address there is nothing to store; an empty address would
    // only break the next start's network set-up.
    if (!comboBoxAddr->currentText().isEmpty()) {
        Json::Value network = readConfigTable("Network");
        objectMember(objectMember(network, "eth0"), "IPAddress") = comboBoxAddr->currentText().toStdString();
        writeConfigTable("Network", network);
    }

    Json::Value dvrip = readConfigTable("DVRIP");
    objectMember(objectMember(dvrip, "RegisterServer"), "DeviceID") = kDefaultDeviceId;
    objectMember(registerServer(dvrip), "Address") = kDefaultRegisterServerAddress;
    writeConfigTable("DVRIP", dvrip);
}

bool CWinCfgService::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != frame)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_drag.press(*this, *static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        m_drag.release();
        return false;
    case QEvent::MouseMove:
        if (m_drag.move(*this, *static_cast<QMouseEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Gui
} // namespace Zolva
