#include "app/gui/WindowDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace Zolva {
namespace Gui {

void CWindowDrag::press(const QWidget& window, const QMouseEvent& event)
{
    m_dragging = true;
    m_offset = event.globalPosition().toPoint() - window.pos();
}

bool CWindowDrag::move(QWidget& window, const QMouseEvent& event)
{
    if (!m_dragging || !(event.buttons() & Qt::LeftButton))
        return false;
    const QPoint target = event.globalPosition().toPoint() - m_offset;
    if (target.manhattanLength() <= QApplication::startDragDistance())
        return false;
    window.move(target);
    m_offset = event.globalPosition().toPoint() - window.pos();
    return true;
}

} // namespace Gui
} // namespace Zolva
