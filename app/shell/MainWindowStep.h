// The program's main window as the GUI service makes it: one top-level
// window without parent, created on the GUI thread after the Qt
// application exists.
#pragma once

class QWidget;

namespace Zolva {
namespace Service {

QWidget* createMainWindow();

} // namespace Service
} // namespace Zolva
