// CTaskButton: one tile of the main window's task row: a 40 × 40 picture
// over a one-line caption, with a normal, hover and selected look, and a
// small close button in the top-right corner while the mouse is there.
//
// The class keeps one selected tile for all tiles (currentTile): the task
// the settings panel saves into. A tile that is not selectable (the add
// tile) is never selected and never shows its close button. GUI thread
// only.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QString>
#include <QVariant>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace Zolva {
namespace Gui {

class CTaskButton : public QFrame
{
    Q_OBJECT
public:
    CTaskButton(QWidget* parent, bool selectable, Qt::WindowFlags flags = {});
    ~CTaskButton() override;

    void setTileColors(const QColor& normal, const QColor& hover, const QColor& selected);
    void setTileIcons(const QPixmap& normal, const QPixmap& hover, const QPixmap& selected);
    void setTileText(const QString& text);
    void setTaskIndex(const QVariant& value);
    QVariant taskIndex() const;
    // Selects the tile as a left-button press does, then emits clicked(true).
    void selectTile();
    // The tile leaves the row: it stops being the selected tile, if it was.
    void dropSelection();

    static CTaskButton* currentTile();

    bool isSelectable() const { return m_selectable; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    QString tileText() const { return m_text; }
    // The pictures by state: normal, hover, selected.
    QPixmap tileIcon(int state) const;

signals:
    void closeClicked(bool checked);
    void clicked(bool checked);
    void focused(bool entered);

public slots:
    void onCloseBtnClicked(bool checked);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupUi();
    void select();

    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButtonClose = nullptr;

    bool m_selectable;
    bool m_selected = false;
    bool m_hovered = false;
    QString m_text;
    QColor m_normalColor;
    QColor m_hoverColor;
    QColor m_selectedColor;
    QPixmap m_normalPicture;
    QPixmap m_hoverPicture;
    QPixmap m_selectedPicture;
    QVariant m_taskIndex;

    static CTaskButton* s_currentTile;
};

} // namespace Gui
} // namespace Zolva
