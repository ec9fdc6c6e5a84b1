// CMainWindow: the program's frameless main window, where the user manages
// capture tasks. Each task is one channel of the virtual device and one
// element of the configuration table "DevVideoIn"; every action on a task
// rewrites that whole table (and, for the channel title, "VideoIn") as the
// local caller, and the capture tasks follow the table. The window never
// starts or stops capture itself.
//
// Parts: the task row and settings panel (MainWindow.cpp), the source lists
// and capture-region box (MainWindowSources.cpp), the still preview and
// task warnings (MainWindowPreview.cpp), the title bar, window buttons and
// tray icon (MainWindowChrome.cpp), and the widget tree
// (MainWindowForm.cpp).
//
// Runs on the GUI thread; only the task-state receiver is called from
// capture threads, and it only emits sgnWarnEvent. The receiver is detached
// before the window is destroyed.
#pragma once

#include <map>
#include <memory>

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QSystemTrayIcon>

#include "app/gui/WindowDrag.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace Json {
class Value;
}

namespace Zolva {
namespace Gui {

class CDesktopSources;
class CPreviewPicture;
class CTaskButton;
class DragProxy;

class CMainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~CMainWindow() override;

    // The task tile of a channel, null when none is shown.
    CTaskButton* taskTile(int channel) const;
    CTaskButton* addTile() const { return addTaskTile; }
    int channelLimit() const { return maxChannels; }
    // Size of the picture the preview shows.
    QSize previewSize() const;

    // Receiver of the capture tasks' state events ("Warning", "Normal");
    // called on a capture thread.
    void onTaskStateEvent(int channel, const char* state);

    // The user manual, a PDF file in the working directory.
    static const char* manualFileName() { return "VellicorManual.pdf"; }

signals:
    void sgnPrevStream(bool hasSource, bool grabbed);
    void sgnWarnEvent(int index, QString code);

public slots:
    void onHelpBtnClicked(bool checked);
    void onVersionBtnClicked(bool checked);
    void onCloseBtnClicked(bool checked);
    void onMinBtnClicked(bool checked);
    void onRevertBtnClicked(bool checked);
    void onCfgServiceBtnClicked(bool checked);
    void onAddBtnClicked(bool checked);
    void onTaskBtnClicked(bool checked);
    void onTaskCloseClicked(bool checked);
    void onStartTaskBtnClicked(bool checked);
    void onStartAllBtnClicked(bool checked);
    void onPauseBtnClicked(bool checked);
    void onClearBtnClicked(bool checked);
    void onTaskTypeChanged(int index);
    void onTaskTypeActivated(int index);
    void onTaskSavaClicked(bool checked);
    void onCaptureRegionCBStateChanged(int state);
    void onWinChanged(int index);
    void onPrevStream(bool hasSource, bool grabbed);
    void onWarnEvent(int index, QString code);
    void onActivatedSysTrayIcon(QSystemTrayIcon::ActivationReason reason);
    void onExit();
    void onShowMain();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum TileLook { lookAdd, lookNoSource, lookScreen, lookWindow };

    void setupUi();
    void retranslateUi();
    void setupTray();
    void setupButtonTips();
    void restoreTasks();

    CTaskButton* createTaskTile(int channel);
    void insertTile(CTaskButton* tile);
    void connectTile(CTaskButton* tile);
    void removeTile(CTaskButton* tile);
    static void setTileLook(CTaskButton* tile, TileLook look);
    int allocateTaskChannel();
    void setAllEnabled(bool enable);
    void writeChannelTitle(int channel, const std::string& title);
    int tileRowPosition(QWidget* tile) const;

    int findComboItem(const QString& text, QComboBox* combo) const;
    void placeSelectionFrame(const Json::Value& rect);

    void refreshPreview(bool hasSource);
    bool grabPreview(const Json::Value& record);
    void handlePreviewResize(const QSize& oldSize, const QSize& newSize);
    bool filterTitleBar(QEvent* event);
    void toggleMaximised();
    static QString revertButtonStyle(bool maximised);

    // Form widgets.
    QWidget* centralWidget = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* frameTitle = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelIcon = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* pushButtonHelp = nullptr;
    QPushButton* pushButtonVersion = nullptr;
    QPushButton* pushButtonCfgServer = nullptr;
    QPushButton* pushButtonMin = nullptr;
    QPushButton* pushButtonRevert = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QFrame* framePreview = nullptr;
    QWidget* widgetStartTask = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* pushButtonStartTask = nullptr;
    QFrame* framePanel = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QLabel* label = nullptr;
    QComboBox* comboBoxTaskType = nullptr;
    QFrame* frame_3 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* label_4 = nullptr;
    QComboBox* comboBoxWin = nullptr;
    QFrame* frame_4 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* label_5 = nullptr;
    QComboBox* comboBoxRate = nullptr;
    QCheckBox* checkBoxCapture = nullptr;
    QCheckBox* checkBoxEnable = nullptr;
    QPushButton* pushButtonSave = nullptr;
    QFrame* line = nullptr;
    QFrame* frameBottom = nullptr;
    QHBoxLayout* horizontalLayoutBottom = nullptr;
    QWidget* widget = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QPushButton* pushButtonStartAll = nullptr;
    QPushButton* pushButtonPause = nullptr;
    QPushButton* pushButtonClear = nullptr;

    CTaskButton* addTaskTile = nullptr;
    CWindowDrag titleDrag;
    int maxChannels = 0;
    QFrame* selectionFrame = nullptr;
    DragProxy* selectionDragProxy = nullptr;
    QSystemTrayIcon* trayIcon = nullptr;
    QAction* exitAction = nullptr;
    QAction* showMainAction = nullptr;
    QMenu* trayMenu = nullptr;
    std::unique_ptr<CPreviewPicture> previewBuffer;
    std::map<int, CTaskButton*> taskTiles;

    std::unique_ptr<CDesktopSources> m_sources;
};

} // namespace Gui
} // namespace Zolva
