#include "app/shell/MainWindowStep.h"

#include "app/gui/MainWindow.h"

namespace Zolva {
namespace Service {

QWidget* createMainWindow()
{
    return new Gui::CMainWindow(nullptr);
}

} // namespace Service
} // namespace Zolva
