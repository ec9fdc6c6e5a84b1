#include "app/shell/SoftRunWarn.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>

namespace Zolva {
namespace Service {

CSoftRunWarn::CSoftRunWarn(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("CSoftRunWarn"));
    resize(353, 229);
    setWindowTitle(QStringLiteral("CSoftRunWarn"));
    setStyleSheet(QString::fromUtf8("*{background-color:#29282e;font:10pt \"微软雅黑\";color: rgb(255, 255, 255);}\n"
                                    "QLineEdit{border:2px solid gray}"));

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setGeometry(80, 100, 200, 20);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setText(QString::fromUtf8("程序已运行！"));

    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("pushButtonOK"));
    m_ok->setGeometry(0, 160, 350, 51);
    m_ok->setFlat(true);
    m_ok->setText(QString::fromUtf8("我知道了"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("label_2"));
    m_picture->setGeometry(150, 30, 49, 49);
    m_picture->setStyleSheet(QStringLiteral("QLabel{background-image:\nurl(:/Resources/images/time.png);}"));

    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setGeometry(0, -30, 350, 350);
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    // The line is drawn behind the texts it crosses.
    m_line->lower();
}

void CSoftRunWarn::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void CSoftRunWarn::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().adjusted(4, 4, -4, -4).contains(event->position().toPoint())) {
        m_dragging = true;
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }
    QDialog::mousePressEvent(event);
}

void CSoftRunWarn::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const QPoint global = event->globalPosition().toPoint();
        QScreen* where = screen();
        const QRect area = where != nullptr ? where->availableGeometry() : QRect();
        int y = global.y();
        if (area.isValid()) {
            if (y < area.top())
                y = area.top();
            if (y > area.bottom())
                y = area.bottom();
        }
        const QPoint target(global.x() - m_dragOffset.x(), y - m_dragOffset.y());
        if (std::abs(target.x() - pos().x()) > 5 || std::abs(target.y() - pos().y()) > 5)
            move(target);
    }
    QDialog::mouseMoveEvent(event);
}

void CSoftRunWarn::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

} // namespace Service
} // namespace Zolva
