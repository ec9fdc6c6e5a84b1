// CSoftVerWarn: the small frameless version dialog opened by the main
// window's version button: the product title, the version number and the
// version date, which is the last line of "version.txt" in the current
// directory. The title area drags the dialog. GUI thread only.
#pragma once

#include <QDialog>
#include <QPoint>

#include "app/gui/WindowDrag.h"

class QFrame;
class QLabel;
class QPushButton;

namespace Zolva {
namespace Gui {

class CSoftVerWarn : public QDialog
{
    Q_OBJECT
public:
    explicit CSoftVerWarn(QWidget* parent = nullptr);
    ~CSoftVerWarn() override;

    // The last line of the text file at `path` (empty for an empty file);
    // false when it is not a regular file that can be read.
    static bool readVersionDate(const QString& path, QString& date);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();

    QFrame* frame = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QPushButton* pushButtonOK = nullptr;
    QFrame* line = nullptr;

    CWindowDrag m_drag;
};

} // namespace Gui
} // namespace Zolva
