// The main window's construction, its task row and the slots that add,
// select, save, enable, pause, remove and clear capture tasks.
#include "app/gui/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include <json/value.h>

#include "app/gui/DesktopSources.h"
#include "app/gui/DragProxy.h"
#include "app/gui/GuiModule.h"
#include "app/gui/LocalConfig.h"
#include "app/gui/TaskButton.h"
#include "app/gui/TaskRecord.h"
#include "app/gui/TaskStateRelay.h"
#include "app/local/IMagicBox.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Gui {

using Utils::jsonIndex;
using Utils::jsonMember;
using Utils::jsonToBool;
using Utils::jsonToInt;
using Utils::jsonToString;

namespace {

const QColor kTileNormal(121, 121, 121);
const QColor kTileHighlight(242, 115, 0);

// "DevVideoIn" as an array; a missing table, or one that is not a list,
// reads as no tasks.
Json::Value readTaskTable()
{
    Json::Value table = readConfigTable("DevVideoIn");
    if (!table.isArray())
        table = Json::Value(Json::arrayValue);
    return table;
}

int tableSize(const Json::Value& table)
{
    return static_cast<int>(table.size());
}

} // namespace

CMainWindow::CMainWindow(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    initGuiModule();

    // 1. The form, the frameless window.
    setupUi();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setWindowIcon(QIcon(":/Resources/images/winLog.png"));

    // 2. The add tile, first in the row; the start-task bar stays hidden.
    addTaskTile = new CTaskButton(frameBottom, false);
    addTaskTile->setObjectName("addTaskTile");
    setTileLook(addTaskTile, lookAdd);
    addTaskTile->setStyleSheet("border-left:2px solid black");
    horizontalLayoutBottom->insertWidget(0, addTaskTile);
    widgetStartTask->hide();

    // 3. The panel's lists, the preview buffer, the event filters.
    comboBoxTaskType->addItem(QString::fromUtf8("屏幕任务"));
    comboBoxTaskType->addItem(QString::fromUtf8("窗口任务"));
    for (const char* rate : {"1", "5", "10", "15", "20", "25", "30"})
        comboBoxRate->addItem(rate);
    comboBoxRate->setCurrentIndex(5);
    checkBoxEnable->setChecked(true);
    previewBuffer = std::make_unique<CPreviewPicture>();
    m_sources = std::make_unique<CDesktopSources>();
    framePreview->setAutoFillBackground(true);
    frameTitle->installEventFilter(this);
    framePreview->installEventFilter(this);

    // 4. The channel limit of the product definition.
    Component::TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    if (box) {
        Json::Value value;
        box->getProductDefinition("MaxLocalInputChannels", value);
        maxChannels = jsonToInt(value);
    }

    // 5. The region box, the tray, the connections.
    selectionFrame = new QFrame(framePreview);
    selectionFrame->setObjectName("selectionFrame");
    selectionFrame->setGeometry(40, 40, 200, 200);
    selectionFrame->setMinimumSize(30, 30);
    selectionFrame->setStyleSheet("border-image: url(:/Resources/images/selectRect.png); border-width: 2px;"
                                  "border-style: solid; border-color: #21ea35;");
    selectionFrame->hide();
    selectionDragProxy = new DragProxy(selectionFrame);
    selectionDragProxy->setBorderWidth(8, 8, 8, 8);
    setupTray();

    connect(addTaskTile, &CTaskButton::clicked, this, &CMainWindow::onAddBtnClicked);
    connect(pushButtonHelp, &QPushButton::clicked, this, &CMainWindow::onHelpBtnClicked);
    connect(pushButtonVersion, &QPushButton::clicked, this, &CMainWindow::onVersionBtnClicked);
    connect(pushButtonClose, &QPushButton::clicked, this, &CMainWindow::onCloseBtnClicked);
    connect(pushButtonMin, &QPushButton::clicked, this, &CMainWindow::onMinBtnClicked);
    connect(pushButtonRevert, &QPushButton::clicked, this, &CMainWindow::onRevertBtnClicked);
    connect(pushButtonCfgServer, &QPushButton::clicked, this, &CMainWindow::onCfgServiceBtnClicked);
    connect(pushButtonStartTask, &QPushButton::clicked, this, &CMainWindow::onStartTaskBtnClicked);
    connect(pushButtonStartAll, &QPushButton::clicked, this, &CMainWindow::onStartAllBtnClicked);
    connect(pushButtonPause, &QPushButton::clicked, this, &CMainWindow::onPauseBtnClicked);
    connect(pushButtonClear, &QPushButton::clicked, this, &CMainWindow::onClearBtnClicked);
    connect(comboBoxTaskType, &QComboBox::activated, this, &CMainWindow::onTaskTypeActivated);
    connect(comboBoxTaskType, &QComboBox::currentIndexChanged, this, &CMainWindow::onTaskTypeChanged);
    connect(pushButtonSave, &QPushButton::clicked, this, &CMainWindow::onTaskSavaClicked);
    connect(checkBoxCapture, &QCheckBox::stateChanged, this, &CMainWindow::onCaptureRegionCBStateChanged);
    connect(comboBoxWin, &QComboBox::currentIndexChanged, this, &CMainWindow::onWinChanged);
    connect(this, &CMainWindow::sgnPrevStream, this, &CMainWindow::onPrevStream, Qt::DirectConnection);
    connect(this, &CMainWindow::sgnWarnEvent, this, &CMainWindow::onWarnEvent);

    // 6. The task-state receiver, the tooltips.
    attachTaskStateReceiver(this);
    setupButtonTips();

    // 7, 8. The stored tasks; the add tile hides when every channel is taken.
    restoreTasks();
    if (tileRowPosition(addTaskTile) >= maxChannels)
        addTaskTile->hide();

    // 9. The source list of the current type, which refreshes the preview.
    onTaskTypeChanged(comboBoxTaskType->currentIndex());
}

CMainWindow::~CMainWindow()
{
    // First, while everything is still whole: no capture thread may reach
    // this window from here on.
    detachTaskStateReceiver(this);
}

CTaskButton* CMainWindow::taskTile(int channel) const
{
    const auto it = taskTiles.find(channel);
    return it == taskTiles.end() ? nullptr : it->second;
}

void CMainWindow::setTileLook(CTaskButton* tile, TileLook look)
{
    struct Look {
        const char* normal;
        const char* hover;
        const char* caption;
    };
    static const Look looks[] = {
        {"addTaskNormal", "addTaskFocus", "添加任务"},
        {"noTask", "noTaskFocus", "无任务"},
        {"screenTaskNormal", "screenTaskFocus", "屏幕任务"},
        {"winTaskNormal", "winTaskFocus", "窗口任务"},
    };
    const Look& l = looks[look];
    const QPixmap hover(QString(":/Resources/images/%1.png").arg(l.hover));
    tile->setTileColors(kTileNormal, kTileHighlight, kTileHighlight);
    tile->setTileIcons(QPixmap(QString(":/Resources/images/%1.png").arg(l.normal)), hover, hover);
    tile->setTileText(QString::fromUtf8(l.caption));
}

int CMainWindow::tileRowPosition(QWidget* tile) const
{
    return horizontalLayoutBottom->indexOf(tile);
}

CTaskButton* CMainWindow::createTaskTile(int channel)
{
    auto* tile = new CTaskButton(frameBottom, true);
    tile->setObjectName(QString("taskTile%1").arg(channel));
    tile->setTileColors(kTileNormal, kTileHighlight, kTileHighlight);
    tile->setTaskIndex(channel);
    taskTiles[channel] = tile;
    return tile;
}

void CMainWindow::insertTile(CTaskButton* tile)
{
    horizontalLayoutBottom->insertWidget(tileRowPosition(addTaskTile), tile);
}

void CMainWindow::connectTile(CTaskButton* tile)
{
    connect(tile, &CTaskButton::clicked, this, &CMainWindow::onTaskBtnClicked);
    connect(tile, &CTaskButton::closeClicked, this, &CMainWindow::onTaskCloseClicked);
}

void CMainWindow::removeTile(CTaskButton* tile)
{
    horizontalLayoutBottom->removeWidget(tile);
    tile->dropSelection();
    tile->close();
    // The tile may be inside its own close button's click: it goes once the
    // event loop is back.
    tile->deleteLater();
}

void CMainWindow::writeChannelTitle(int channel, const std::string& title)
{
    if (title.empty())
        return;
    Json::Value videoIn = readConfigTable("VideoIn");
    // A table of another shape is not ours to replace.
    if (!videoIn.isNull() && !videoIn.isArray())
        return;
    objectMember(arrayElement(videoIn, static_cast<unsigned>(channel)), "Name") = title;
    writeConfigTable("VideoIn", videoIn);
}

void CMainWindow::restoreTasks()
{
    const Json::Value table = readTaskTable();
    for (int i = 0; i < maxChannels && i < tableSize(table); ++i) {
        const Json::Value& record = table[i];
        if (record.isNull())
            continue;
        CTaskButton* tile = createTaskTile(i);
        std::string title;
        const Json::Value& screen = jsonMember(record, "Screen");
        const Json::Value& name = jsonMember(record, "Name");
        if (!screen.isNull()) {
            setTileLook(tile, lookScreen);
            title = screenTaskTitle(jsonToInt(screen));
        } else if (!name.isNull()) {
            setTileLook(tile, lookWindow);
            title = titleFromWindowTaskName(jsonToString(name));
        } else {
            setTileLook(tile, lookNoSource);
        }
        connectTile(tile);
        insertTile(tile);
        writeChannelTitle(i, title);
    }
}

int CMainWindow::allocateTaskChannel()
{
    Json::Value table = readTaskTable();
    for (int i = 0; i < maxChannels; ++i) {
        if (i < tableSize(table) && !table[i].isNull())
            continue;
        objectMember(arrayElement(table, static_cast<unsigned>(i)), "Enable") = true;
        writeConfigTable("DevVideoIn", table);
        return i;
    }
    return -1;
}

void CMainWindow::onAddBtnClicked(bool)
{
    const int channel = allocateTaskChannel();
    if (channel < 0)
        return;
    CTaskButton* tile = createTaskTile(channel);
    setTileLook(tile, lookNoSource);
    insertTile(tile);
    // Not yet connected: selecting the new tile leaves the panel as it is.
    tile->selectTile();
    if (tileRowPosition(addTaskTile) >= maxChannels)
        addTaskTile->hide();
    if (checkBoxCapture->isChecked())
        checkBoxCapture->setChecked(false);
    connectTile(tile);
    update();
}

void CMainWindow::onTaskBtnClicked(bool)
{
    auto* tile = qobject_cast<CTaskButton*>(sender());
    if (tile == nullptr)
        return;
    const int channel = tile->taskIndex().toInt();
    const Json::Value table = readTaskTable();
    const Json::Value& record = jsonIndex(table, channel);

    bool hasSource = false;
    const Json::Value& screen = jsonMember(record, "Screen");
    const Json::Value& name = jsonMember(record, "Name");
    if (!screen.isNull()) {
        comboBoxTaskType->setCurrentIndex(0);
        comboBoxWin->setCurrentIndex(jsonToInt(screen));
        hasSource = true;
    } else if (!name.isNull()) {
        comboBoxTaskType->setCurrentIndex(1);
        comboBoxWin->setCurrentIndex(findComboItem(QString::fromStdString(jsonToString(name)), comboBoxWin));
        hasSource = true;
    }

    const Json::Value& rate = jsonMember(record, "Framerate");
    if (!rate.isNull())
        comboBoxRate->setCurrentIndex(comboBoxRate->findText(QString::number(jsonToInt(rate))));

    const Json::Value& rect = jsonMember(record, "Rect");
    if (!rect.isNull()) {
        placeSelectionFrame(rect);
        checkBoxCapture->setChecked(true);
    } else {
        checkBoxCapture->setChecked(false);
    }
    checkBoxEnable->setChecked(jsonToBool(jsonMember(record, "Enable")));
    refreshPreview(hasSource);
    update();
}

void CMainWindow::onTaskSavaClicked(bool)
{
    CTaskButton* tile = CTaskButton::currentTile();
    if (tile == nullptr)
        return;
    const int channel = tile->taskIndex().toInt();
    if (channel < 0)
        return;
    Json::Value table = readTaskTable();
    Json::Value record(Json::objectValue);
    record["Enable"] = jsonToBool(jsonMember(jsonIndex(table, channel), "Enable"));

    std::string title;
    switch (comboBoxTaskType->currentIndex()) {
    case 0:
        if (comboBoxWin->currentIndex() < 0)
            return;
        record["Screen"] = comboBoxWin->currentIndex();
        title = screenTaskTitle(comboBoxWin->currentIndex());
        break;
    case 1: {
        const std::string text = comboBoxWin->currentText().toStdString();
        if (text.empty())
            return;
        record["Name"] = text;
        title = titleFromSavedWindowText(text);
        break;
    }
    default:
        return;
    }

    if (comboBoxRate->currentText().isEmpty())
        return;
    record["Framerate"] = comboBoxRate->currentText().toInt();

    if (checkBoxCapture->isChecked()) {
        const std::array<int32_t, 4> rect = boxToRect(selectionFrame->geometry(), framePreview->size());
        Json::Value& value = record["Rect"];
        for (int32_t v : rect)
            value.append(v);
    }
    setTileLook(tile, record.isMember("Screen") ? lookScreen : lookWindow);
    record["Enable"] = checkBoxEnable->isChecked();
    arrayElement(table, static_cast<unsigned>(channel)) = record;
    writeConfigTable("DevVideoIn", table);
    writeChannelTitle(channel, title);
}

void CMainWindow::onStartTaskBtnClicked(bool)
{
    CTaskButton* tile = CTaskButton::currentTile();
    if (tile == nullptr || tile->taskIndex().toInt() < 0)
        return;
    Json::Value table = readTaskTable();
    objectMember(arrayElement(table, static_cast<unsigned>(tile->taskIndex().toInt())), "Enable") = true;
    writeConfigTable("DevVideoIn", table);
}

void CMainWindow::setAllEnabled(bool enable)
{
    Json::Value table = readTaskTable();
    for (int i = 0; i < maxChannels && i < tableSize(table); ++i) {
        Json::Value& record = table[i];
        const Json::Value& current = jsonMember(record, "Enable");
        if (!current.isNull() && jsonToBool(current) != enable)
            record["Enable"] = enable;
    }
    writeConfigTable("DevVideoIn", table);
}

void CMainWindow::onStartAllBtnClicked(bool)
{
    setAllEnabled(true);
}

void CMainWindow::onPauseBtnClicked(bool)
{
    setAllEnabled(false);
}

void CMainWindow::onTaskCloseClicked(bool)
{
    if (auto* tile = qobject_cast<CTaskButton*>(sender())) {
        const int channel = tile->taskIndex().toInt();
        Json::Value table = readTaskTable();
        if (channel >= 0 && channel < tableSize(table))
            table[channel] = Json::Value();
        writeConfigTable("DevVideoIn", table);
        const auto it = taskTiles.find(channel);
        if (it != taskTiles.end() && it->second == tile)
            taskTiles.erase(it);
        removeTile(tile);
    }
    if (addTaskTile->isHidden())
        addTaskTile->show();
    update();
}

void CMainWindow::onClearBtnClicked(bool)
{
    Json::Value table = readTaskTable();
    for (int i = 0; i < maxChannels && i < tableSize(table); ++i)
        if (!table[i].isNull())
            table[i] = Json::Value();
    writeConfigTable("DevVideoIn", table);

    while (horizontalLayoutBottom->count() > 0) {
        auto* tile = qobject_cast<CTaskButton*>(horizontalLayoutBottom->itemAt(0)->widget());
        if (tile == nullptr || tile == addTaskTile || !tile->taskIndex().isValid())
            break;
        taskTiles.erase(tile->taskIndex().toInt());
        removeTile(tile);
    }
    addTaskTile->show();
    update();
}

void CMainWindow::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    pushButtonSave->setEnabled(CTaskButton::currentTile() != nullptr);
}

} // namespace Gui
} // namespace Zolva
