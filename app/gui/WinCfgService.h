// CWinCfgService: the service settings dialog opened by the main window's
// settings button: server name, account password, local IPv4 address,
// DVRIP TCP port, and the device ID and server address for registration at
// a platform server. Reads the configuration each time it is shown and
// writes "Service", "Network" and "DVRIP" through the configuration manager
// as the local caller; the running user manager takes the account name and
// password through "UserManagerEx". GUI thread only.
#pragma once

#include <QDialog>
#include <QPoint>

#include "app/gui/WindowDrag.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Zolva {
namespace Gui {

class CWinCfgService : public QDialog
{
    Q_OBJECT
public:
    explicit CWinCfgService(QWidget* parent = nullptr);
    ~CWinCfgService() override;

    // The title of every message the dialog shows.
    static const char* messageTitle() { return "Vistrel"; }

public slots:
    void onCancelBtnClicked(bool checked);
    void onOkBtnClicked(bool checked);
    void onCheckBoxClicked();
    void onBtnDefaultClicked(bool checked);
    void onIpAddrChanged(int index);
    void onIpAddrActivated(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    void showMessage(const char* text);

    QGridLayout* gridLayout_4 = nullptr;
    QFrame* frame = nullptr;
    QLabel* label_8 = nullptr;
    QFrame* frame_4 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* label = nullptr;
    QLineEdit* lineEditName = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* lineEditUsername = nullptr;
    QCheckBox* checkBox = nullptr;
    QFrame* frame_3 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_5 = nullptr;
    QLineEdit* lineEditOldPwd = nullptr;
    QLabel* label_6 = nullptr;
    QLineEdit* lineEditNewPwd = nullptr;
    QLabel* label_7 = nullptr;
    QLineEdit* lineEditNewPwd_2 = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* comboBoxAddr = nullptr;
    QLabel* label_9 = nullptr;
    QLineEdit* lineEditPort = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_10 = nullptr;
    QLineEdit* lineEditDeviceID = nullptr;
    QLabel* label_11 = nullptr;
    QLineEdit* lineEditServerIP = nullptr;
    QFrame* line = nullptr;
    QFrame* frame_2 = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QPushButton* pushButtonDefault = nullptr;
    QPushButton* pushButtonOk = nullptr;
    QPushButton* pushButtonCancel = nullptr;

    CWindowDrag m_drag;
};

} // namespace Gui
} // namespace Zolva
