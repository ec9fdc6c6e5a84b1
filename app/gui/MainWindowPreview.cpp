// The main window's still preview of the selected source, and the warning
// look of the tiles whose capture has lost its source.
#include "app/gui/MainWindow.h"

#include <QBrush>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <json/value.h>

#include "app/gui/DesktopSources.h"
#include "app/gui/TaskButton.h"

namespace Zolva {
namespace Gui {

void CMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    QPalette preview = framePreview->palette();
    preview.setColor(QPalette::Window, QColor(24, 25, 30));
    framePreview->setPalette(preview);
    QPalette box = selectionFrame->palette();
    box.setColor(QPalette::Window, QColor(33, 234, 53));
    selectionFrame->setPalette(box);
    refreshPreview(true);
}

void CMainWindow::onWinChanged(int)
{
    refreshPreview(true);
}

void CMainWindow::refreshPreview(bool hasSource)
{
    // A record of the panel's source, for the grab only; never stored.
    Json::Value record(Json::objectValue);
    record["Enable"] = true;
    switch (comboBoxTaskType->currentIndex()) {
    case 0:
        if (comboBoxWin->currentIndex() < 0)
            return;
        record["Screen"] = comboBoxWin->currentIndex();
        break;
    case 1:
        if (comboBoxWin->currentText().isEmpty())
            return;
        record["Name"] = comboBoxWin->currentText().toStdString();
        break;
    default:
        return;
    }
    const bool grabbed = grabPreview(record);
    emit sgnPrevStream(hasSource, grabbed);
}

bool CMainWindow::grabPreview(const Json::Value& record)
{
    return previewBuffer->grab(*m_sources, record);
}

QSize CMainWindow::previewSize() const
{
    return QSize(previewBuffer->width(), previewBuffer->height());
}

void CMainWindow::onPrevStream(bool hasSource, bool grabbed)
{
    if (!hasSource || !grabbed)
        previewBuffer->clear();
    // Before the first refresh the buffer has no size: a resize then finds
    // nothing to draw.
    if (previewBuffer->width() <= 0 || previewBuffer->height() <= 0)
        return;
    const QImage image(previewBuffer->pixels(), previewBuffer->width(), previewBuffer->height(),
                       qsizetype(previewBuffer->width()) * 4, QImage::Format_RGB32);
    if (image.isNull())
        return;
    QPalette palette = framePreview->palette();
    const QImage scaled = image.scaled(framePreview->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    palette.setBrush(QPalette::All, QPalette::Window, QBrush(scaled));
    framePreview->setPalette(palette);
}

void CMainWindow::onTaskStateEvent(int channel, const char* state)
{
    // Queued to the GUI thread: nothing else of the window is touched here.
    emit sgnWarnEvent(channel, QString::fromLocal8Bit(state != nullptr ? state : ""));
}

void CMainWindow::onWarnEvent(int index, QString code)
{
    CTaskButton* tile = taskTile(index);
    if (tile == nullptr)
        return;
    if (code == "Normal") {
        const QPixmap focus(":/Resources/images/winTaskFocus.png");
        tile->setTileIcons(QPixmap(":/Resources/images/winTaskNormal.png"), focus, focus);
    } else if (code == "Warning") {
        const QPixmap alarm(":/Resources/images/taskAlarm.png");
        tile->setTileIcons(alarm, alarm, alarm);
    }
}

} // namespace Gui
} // namespace Zolva
