// The main window's own frame: title-bar dragging and double click, the
// window buttons, the dialogs they open, and the tray icon.
#include "app/gui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QUrl>

#include "app/gui/SoftVerWarn.h"
#include "app/gui/WinCfgService.h"

namespace Zolva {
namespace Gui {

void CMainWindow::setupTray()
{
    // A desktop without a tray (a bare X server) shows no icon; the window
    // works the same.
    trayIcon = new QSystemTrayIcon(QIcon(":/Resources/images/floatNormal.png"), this);
    trayIcon->setObjectName("trayIcon");
    showMainAction = new QAction(QString::fromUtf8("显示主界面"), this);
    exitAction = new QAction(QString::fromUtf8("退出"), this);
    trayMenu = new QMenu(this);
    trayMenu->addAction(showMainAction);
    trayMenu->addAction(exitAction);
    trayIcon->setContextMenu(trayMenu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &CMainWindow::onActivatedSysTrayIcon);
    connect(exitAction, &QAction::triggered, this, &CMainWindow::onExit);
    connect(showMainAction, &QAction::triggered, this, &CMainWindow::onShowMain);
    trayIcon->show();
}

void CMainWindow::onHelpBtnClicked(bool)
{
    const QFileInfo manual(QDir::current().absoluteFilePath(manualFileName()));
    if (manual.isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(manual.absoluteFilePath()));
}

void CMainWindow::onVersionBtnClicked(bool)
{
    CSoftVerWarn dialog(nullptr);
    dialog.exec();
}

void CMainWindow::onCfgServiceBtnClicked(bool)
{
    CWinCfgService dialog(nullptr);
    dialog.exec();
}

void CMainWindow::onMinBtnClicked(bool)
{
    showMinimized();
}

void CMainWindow::toggleMaximised()
{
    if (isMaximized()) {
        showNormal();
        pushButtonRevert->setStyleSheet(revertButtonStyle(false));
    } else {
        showMaximized();
        pushButtonRevert->setStyleSheet(revertButtonStyle(true));
    }
}

void CMainWindow::onRevertBtnClicked(bool)
{
    toggleMaximised();
}

void CMainWindow::onCloseBtnClicked(bool)
{
    close();
}

void CMainWindow::onExit()
{
    close();
}

void CMainWindow::onShowMain()
{
    showNormal();
    raise();
    activateWindow();
}

void CMainWindow::onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        onShowMain();
}

void CMainWindow::closeEvent(QCloseEvent* event)
{
    trayIcon->hide();
    QMainWindow::closeEvent(event);
}

bool CMainWindow::filterTitleBar(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        titleDrag.press(*this, *static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        titleDrag.release();
        break;
    case QEvent::MouseButtonDblClick:
        toggleMaximised();
        break;
    case QEvent::MouseMove:
        if (titleDrag.move(*this, *static_cast<QMouseEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return false;
}

bool CMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == frameTitle && filterTitleBar(event))
        return true;
    if (watched == framePreview && event->type() == QEvent::Resize) {
        auto* e = static_cast<QResizeEvent*>(event);
        handlePreviewResize(e->oldSize(), e->size());
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace Gui
} // namespace Zolva
