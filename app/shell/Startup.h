// The program's life from main: the start-up in its fixed order, the Qt
// event loop, the shut-down of the two protocol servers and the end of the
// process. Runs on the process's first thread, which becomes the GUI
// thread.
#pragma once

namespace Zolva {
namespace Service {

// Constructs every component factory of the program once, in start-up
// order, and installs the capture path's parse and pack steps.
void initProgramModules();

// Never returns: the process ends with status 0 once the main window is
// closed, or, for a second instance, with the already-running dialog's
// result (1 when its button was pressed, else 0).
[[noreturn]] void runVellicor(int argc, char** argv);

} // namespace Service
} // namespace Zolva
