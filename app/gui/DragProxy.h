// DragProxy: lets the user move a frameless widget by dragging its inside
// and resize it by dragging its borders or corners with the left button,
// inside its parent widget (or the desktop when it has none). Shows the
// matching resize cursor over a border.
//
// Watches the widget through an event filter and never consumes an event.
// Doesn't own the widget; it is the widget's child, so it goes with it.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;

namespace Zolva {
namespace Gui {

class DragProxy : public QObject
{
    Q_OBJECT
public:
    enum Region { top, topRight, right, bottomRight, bottom, bottomLeft, left, topLeft, inside, none };

    explicit DragProxy(QWidget* widget);
    ~DragProxy() override;

    void setBorderWidth(int topWidth, int rightWidth, int bottomWidth, int leftWidth);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The region (0..8) that holds a point in widget coordinates, else none.
    int hitTest(const QPoint& pos) const;

private:
    void makeRegions();
    void setCursorFor(int region);
    void stopCursorTimer();
    void resizeTo(int x1, int y1, int x2, int y2);
    QRect boundingArea() const;

    QWidget* m_widget;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    int m_left = 0;
    QRect m_regions[9];
    bool m_pressed = false;
    int m_pressRegion = none;
    QPoint m_pressGlobal;
    QRect m_pressGeometry;
    int m_cursorTimer = 0;
};

} // namespace Gui
} // namespace Zolva
