// The one receiver of the capture tasks' state events ("Warning",
// "Normal"), attached to the media event manager ("EventManagerEx") on
// behalf of the main window.
//
// The event manager keeps one receiver and offers no working detach, and a
// capture thread may be about to call it while the window goes away. So
// the receiver attached is a process-wide function that forwards to the
// current window under a lock; detaching the window waits for a call in
// progress and stops all later ones.
#pragma once

namespace Zolva {
namespace Gui {

class CMainWindow;

// Makes `window` the receiver (replacing any other window).
void attachTaskStateReceiver(CMainWindow* window);
// After this returns no state event reaches `window` any more.
void detachTaskStateReceiver(CMainWindow* window);

} // namespace Gui
} // namespace Zolva
