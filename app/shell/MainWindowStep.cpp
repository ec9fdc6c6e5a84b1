#include "app/shell/MainWindowStep.h"

#include <QMainWindow>

namespace Zolva {
namespace Service {

QWidget* createMainWindow()
{
    // Stands in for the capture-task window until the GUI library provides
    // it: same object name, title and size.
    QMainWindow* window = new QMainWindow(nullptr);
    window->setObjectName(QStringLiteral("CMainWindowClass"));
    window->setWindowTitle(QStringLiteral("Quorvane"));
    window->resize(1068, 727);
    return window;
}

} // namespace Service
} // namespace Zolva
