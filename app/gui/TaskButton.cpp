#include "app/gui/TaskButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "app/gui/GuiModule.h"

namespace Zolva {
namespace Gui {

CTaskButton* CTaskButton::s_currentTile = nullptr;

namespace {

// The close button shows while the mouse is in this square of the top-right
// corner.
constexpr int kCloseCorner = 23;
constexpr int kPictureSide = 40;

} // namespace

CTaskButton::CTaskButton(QWidget* parent, bool selectable, Qt::WindowFlags flags)
    : QFrame(parent, flags), m_selectable(selectable)
{
    initGuiModule();
    setupUi();
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(90);
    setMaximumWidth(90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    connect(pushButtonClose, &QPushButton::clicked, this, &CTaskButton::onCloseBtnClicked);
}

CTaskButton::~CTaskButton()
{
    if (s_currentTile == this)
        s_currentTile = nullptr;
}

void CTaskButton::setupUi()
{
    if (objectName().isEmpty())
        setObjectName("FormTaskButton");
    resize(136, 129);
    setStyleSheet("border-color: rgb(255, 29, 89);\nselection-background-color: rgb(0, 255, 255);");
    setWindowTitle(QCoreApplication::translate("FormTaskButton", "Form"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setSizeConstraint(QLayout::SetNoConstraint);
    horizontalLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonClose = new QPushButton(this);
    pushButtonClose->setObjectName("pushButtonClose");
    pushButtonClose->setMinimumSize(24, 24);
    pushButtonClose->setMaximumSize(24, 24);
    pushButtonClose->setStyleSheet("QPushButton{border-image: url(:/Resources/images/closeTaskNormal.png);}\n"
                                   "QPushButton:hover{border-image: url(:/Resources/images/closeTaskFocus.png);}");
    horizontalLayout->addWidget(pushButtonClose);
    verticalLayout->addLayout(horizontalLayout);
    verticalLayout->addItem(new QSpacerItem(20, 100, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pushButtonClose->hide();
}

void CTaskButton::setTileColors(const QColor& normal, const QColor& hover, const QColor& selected)
{
    m_normalColor = normal;
    m_hoverColor = hover;
    m_selectedColor = selected;
    update();
}

void CTaskButton::setTileIcons(const QPixmap& normal, const QPixmap& hover, const QPixmap& selected)
{
    m_normalPicture = normal;
    m_hoverPicture = hover;
    m_selectedPicture = selected;
    update();
}

void CTaskButton::setTileText(const QString& text)
{
    m_text = text;
    update();
}

void CTaskButton::setTaskIndex(const QVariant& value)
{
    m_taskIndex = value;
}

QVariant CTaskButton::taskIndex() const
{
    return m_taskIndex;
}

QPixmap CTaskButton::tileIcon(int state) const
{
    return state == 1 ? m_hoverPicture : state == 2 ? m_selectedPicture : m_normalPicture;
}

CTaskButton* CTaskButton::currentTile()
{
    return s_currentTile;
}

void CTaskButton::select()
{
    if (m_selectable) {
        m_selected = true;
        if (s_currentTile != this) {
            if (s_currentTile != nullptr) {
                s_currentTile->m_selected = false;
                s_currentTile->update();
            }
            s_currentTile = this;
            update();
        }
    }
    emit clicked(true);
}

void CTaskButton::selectTile()
{
    select();
}

void CTaskButton::dropSelection()
{
    m_selected = false;
    if (s_currentTile == this)
        s_currentTile = nullptr;
}

void CTaskButton::onCloseBtnClicked(bool checked)
{
    if (s_currentTile == this)
        s_currentTile = nullptr;
    emit closeClicked(checked);
}

void CTaskButton::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    m_hovered = true;
    update();
    emit focused(true);
}

void CTaskButton::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    m_hovered = false;
    update();
    pushButtonClose->hide();
    emit focused(false);
}

void CTaskButton::mouseMoveEvent(QMouseEvent* event)
{
    QFrame::mouseMoveEvent(event);
    if (!m_selectable)
        return;
    const QRect corner(width() - kCloseCorner, 0, kCloseCorner, kCloseCorner);
    const bool inCorner = corner.contains(event->position().toPoint());
    if (inCorner && pushButtonClose->isHidden())
        pushButtonClose->show();
    else if (!inCorner && !pushButtonClose->isHidden())
        pushButtonClose->hide();
}

void CTaskButton::mousePressEvent(QMouseEvent* event)
{
    // Only a press of the left button alone selects; anything else is
    // swallowed here.
    if (event->buttons() != Qt::LeftButton)
        return;
    select();
}

void CTaskButton::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    const int w = width(), h = height();
    QPainter painter(this);

    const QPixmap& picture = m_hovered ? m_hoverPicture : m_selected ? m_selectedPicture : m_normalPicture;
    if (!picture.isNull())
        painter.drawPixmap(QRect((w - kPictureSide) / 2, h / 2 - 30, kPictureSide, kPictureSide), picture);

    const QColor& pen = m_hovered ? m_hoverColor : m_selected ? m_selectedColor : m_normalColor;
    painter.setPen(pen);
    if (!m_text.isEmpty())
        painter.drawText(QRect(QPoint(0, h / 2 + 10), QPoint(w - 1, h / 2 + 37)), Qt::AlignCenter, m_text);

    if (!m_hovered && !m_selected) {
        painter.setPen(Qt::black);
        painter.drawLine(w - 1, 0, w - 1, h - 1);
    } else {
        painter.setPen(m_hovered ? m_hoverColor : m_selectedColor);
        painter.drawRect(0, 0, w - 2, h - 2);
    }
}

} // namespace Gui
} // namespace Zolva
