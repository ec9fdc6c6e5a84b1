#include "app/gui/DragProxy.h"

#include <algorithm>

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimerEvent>
#include <QWidget>

namespace Zolva {
namespace Gui {

namespace {

// A resize must leave the widget this much wider and taller than its
// minimum size.
constexpr int kResizeMargin = 34;

QRect inclusive(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

} // namespace

DragProxy::DragProxy(QWidget* widget) : QObject(widget), m_widget(widget)
{
    m_widget->setMouseTracking(true);
    m_widget->installEventFilter(this);
    makeRegions();
}

DragProxy::~DragProxy() = default;

void DragProxy::setBorderWidth(int topWidth, int rightWidth, int bottomWidth, int leftWidth)
{
    m_top = topWidth;
    m_right = rightWidth;
    m_bottom = bottomWidth;
    m_left = leftWidth;
    makeRegions();
}

void DragProxy::makeRegions()
{
    const int w = m_widget->width(), h = m_widget->height();
    m_regions[top] = inclusive(m_left, 0, w - 1 - m_right, m_top - 1);
    m_regions[topRight] = inclusive(w - m_right, 0, w - 1, m_top - 1);
    m_regions[right] = inclusive(w - m_right, m_top, w - 1, h - 1 - m_bottom);
    m_regions[bottomRight] = inclusive(w - m_right, h - m_bottom, w - 1, h - 1);
    m_regions[bottom] = inclusive(m_left, h - m_bottom, w - 1 - m_right, h - 1);
    m_regions[bottomLeft] = inclusive(0, h - m_bottom, m_left - 1, h - 1);
    m_regions[left] = inclusive(0, m_top, m_left - 1, h - 1 - m_bottom);
    m_regions[topLeft] = inclusive(0, 0, m_left - 1, m_top - 1);
    m_regions[inside] = inclusive(m_left, m_top, w - 1 - m_right, h - 1 - m_bottom);
}

int DragProxy::hitTest(const QPoint& pos) const
{
    for (int i = top; i <= inside; ++i)
        if (m_regions[i].contains(pos))
            return i;
    return none;
}

void DragProxy::setCursorFor(int region)
{
    static const Qt::CursorShape shapes[] = {Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor,
                                             Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                             Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::ArrowCursor,
                                             Qt::ArrowCursor};
    m_widget->setCursor(shapes[region >= top && region <= none ? region : none]);
}

void DragProxy::stopCursorTimer()
{
    if (m_cursorTimer != 0) {
        m_widget->killTimer(m_cursorTimer);
        m_cursorTimer = 0;
    }
}

QRect DragProxy::boundingArea() const
{
    if (QWidget* parent = m_widget->parentWidget())
        return parent->rect();
    const QScreen* screen = m_widget->screen() ? m_widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

void DragProxy::resizeTo(int x1, int y1, int x2, int y2)
{
    const QRect area = boundingArea();
    x1 = std::max(x1, area.left());
    y1 = std::max(y1, area.top());
    x2 = std::min(x2, area.right());
    y2 = std::min(y2, area.bottom());
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (x2 < x1 || y2 < y1)
        return;
    if (width < m_widget->minimumWidth() + kResizeMargin || width > m_widget->maximumWidth())
        return;
    if (height < m_widget->minimumHeight() + kResizeMargin || height > m_widget->maximumHeight())
        return;
    m_widget->setGeometry(inclusive(x1, y1, x2, y2));
}

bool DragProxy::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::Resize:
        makeRegions();
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressRegion = hitTest(e->position().toPoint());
            m_pressGlobal = e->globalPosition().toPoint();
            m_pressGeometry = m_widget->geometry();
            stopCursorTimer();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        m_pressRegion = none;
        setCursorFor(none);
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_pressed) {
            setCursorFor(hitTest(e->position().toPoint()));
            stopCursorTimer();
            m_cursorTimer = m_widget->startTimer(50);
            break;
        }
        const QPoint d = e->globalPosition().toPoint() - m_pressGlobal;
        const int dx = d.x(), dy = d.y();
        const int x1 = m_pressGeometry.left(), y1 = m_pressGeometry.top();
        const int x2 = m_pressGeometry.right(), y2 = m_pressGeometry.bottom();
        switch (m_pressRegion) {
        case top: resizeTo(x1, y1 + dy, x2, y2); break;
        case topRight: resizeTo(x1, y1 + dy, x2 + dx, y2); break;
        case right: resizeTo(x1, y1, x2 + dx, y2); break;
        case bottomRight: resizeTo(x1, y1, x2 + dx, y2 + dy); break;
        case bottom: resizeTo(x1, y1, x2, y2 + dy); break;
        case bottomLeft: resizeTo(x1 + dx, y1, x2, y2 + dy); break;
        case left: resizeTo(x1 + dx, y1, x2, y2); break;
        case topLeft: resizeTo(x1 + dx, y1 + dy, x2, y2); break;
        case inside: {
            QRect moved = m_widget->geometry();
            moved.moveTopLeft(QPoint(x1 + dx, y1 + dy));
            const QRect area = boundingArea();
            if (moved.left() < area.left())
                moved.moveLeft(area.left());
            if (moved.top() < area.top())
                moved.moveTop(area.top());
            if (moved.right() > area.right())
                moved.moveRight(area.right());
            if (moved.bottom() > area.bottom())
                moved.moveBottom(area.bottom());
            m_widget->setGeometry(moved);
            break;
        }
        default:
            break;
        }
        break;
    }
    case QEvent::Timer:
        if (static_cast<QTimerEvent*>(event)->timerId() == m_cursorTimer && m_cursorTimer != 0 &&
            m_regions[inside].contains(m_widget->mapFromGlobal(QCursor::pos()))) {
            setCursorFor(inside);
            stopCursorTimer();
        }
        break;
    case QEvent::Leave:
        setCursorFor(none);
        stopCursorTimer();
        break;
    default:
        break;
    }
    return false;
}

} // namespace Gui
} // namespace Zolva
