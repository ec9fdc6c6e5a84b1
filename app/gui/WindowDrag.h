// CWindowDrag: moving a frameless window by its title area with the left
// button. The window's event filter hands it the title area's mouse events
// and decides for itself which of them it consumes.
#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace Zolva {
namespace Gui {

class CWindowDrag {
public:
    // Notes where the pointer holds the window.
    void press(const QWidget& window, const QMouseEvent& event);
    void release() { m_dragging = false; }
    // Moves the window with the held pointer; true when it moved.
    bool move(QWidget& window, const QMouseEvent& event);

private:
    bool m_dragging = false;
    QPoint m_offset;
};

} // namespace Gui
} // namespace Zolva
