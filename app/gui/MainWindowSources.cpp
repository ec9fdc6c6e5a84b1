// The main window's source lists (screens, windows) and the capture-region
// box over the preview.
#include "app/gui/MainWindow.h"

#include <algorithm>
#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <json/value.h>

#include "app/gui/DesktopSources.h"
#include "app/gui/TaskRecord.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Gui {

namespace {

QIcon iconOf(const Platform::DesktopIcon& icon)
{
    if (icon.width <= 0 || icon.height <= 0 || icon.argb.size() < size_t(icon.width) * size_t(icon.height))
        return QIcon();
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    for (int y = 0; y < icon.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < icon.width; ++x)
            row[x] = icon.argb[size_t(y) * size_t(icon.width) + size_t(x)];
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

void CMainWindow::onTaskTypeChanged(int index)
{
    comboBoxWin->clear();
    if (index == 0) {
        const int screens = m_sources->screenCount();
        for (int i = 1; i <= screens; ++i)
            comboBoxWin->addItem(QString::fromUtf8("屏幕") + QString::number(i));
    } else if (index == 1) {
        for (const TaskWindowItem& item : m_sources->listWindows())
            comboBoxWin->addItem(iconOf(item.icon), QString::fromStdString(item.text));
    }
}

void CMainWindow::onTaskTypeActivated(int index)
{
    const QString current = comboBoxWin->currentText();
    onTaskTypeChanged(index);
    comboBoxWin->setCurrentIndex(findComboItem(current, comboBoxWin));
}

void CMainWindow::onCaptureRegionCBStateChanged(int state)
{
    selectionFrame->setVisible(state == Qt::Checked);
}

int CMainWindow::findComboItem(const QString& text, QComboBox* combo) const
{
    const QByteArray wanted = text.toUtf8();
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).toUtf8() == wanted)
            return i;
    return -1;
}

void CMainWindow::placeSelectionFrame(const Json::Value& rect)
{
    // Held to the source as the capture holds it: a damaged record can only
    // place the box somewhere over the preview.
    std::array<int32_t, 4> units{};
    for (int i = 0; i < 4; ++i)
        units[size_t(i)] = std::clamp(Utils::jsonToInt(Utils::jsonIndex(rect, i)), 0, kRectUnits);
    selectionFrame->setGeometry(rectToBox(units, framePreview->size()));
}

void CMainWindow::handlePreviewResize(const QSize& oldSize, const QSize& newSize)
{
    widgetStartTask->resize(newSize.width(), widgetStartTask->height());
    widgetStartTask->move(newSize.width() - widgetStartTask->width(),
                          newSize.height() - 20 - widgetStartTask->height());
    if (oldSize.width() < 1 || oldSize.height() < 1)
        return;
    selectionFrame->setGeometry(scaleBox(selectionFrame->geometry(), oldSize, newSize));
    onPrevStream(true, true);
}

} // namespace Gui
} // namespace Zolva
