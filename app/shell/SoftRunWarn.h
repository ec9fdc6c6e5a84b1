// CSoftRunWarn: the frameless "already running" dialog a second start of
// the program shows. Its one button accepts it; Escape does not close it;
// it can be dragged by any point away from its 4-pixel border, with the
// mouse kept inside the screen's work area vertically. GUI thread only.
#pragma once

#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;

namespace Zolva {
namespace Service {

class CSoftRunWarn : public QDialog {
    Q_OBJECT

public:
    explicit CSoftRunWarn(QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_ok; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_picture = nullptr;
    QFrame* m_line = nullptr;
    bool m_dragging = false;
    QPoint m_dragOffset;
};

} // namespace Service
} // namespace Zolva
