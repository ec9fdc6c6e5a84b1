// Keeps X protocol errors from ending the process. The first use installs a
// process-wide error handler that records an error for the trap active on
// the calling thread and drops all others; Xlib's default handler would
// exit. Include only from platform sources: it pulls in Xlib.
#pragma once

#include <X11/Xlib.h>

namespace Zolva {
namespace Platform {
namespace Detail {

// Process-wide set-up: thread support in Xlib and the quiet handlers. Safe
// to call often.
void initXlib();

// Opens a display with an I/O error exit handler that marks `broken`
// instead of exiting.
Display* openDisplay(const char* name, bool* broken);

class CXErrorTrap {
public:
    explicit CXErrorTrap(Display* display);
    ~CXErrorTrap();
    CXErrorTrap(const CXErrorTrap&) = delete;
    CXErrorTrap& operator=(const CXErrorTrap&) = delete;

    // Waits for the server to answer every request sent so far and tells
    // whether one of them failed. Call it after the trap's last request.
    bool failed();
    int errorCode() const { return m_code; }

private:
    friend int onXError(Display*, XErrorEvent*);
    Display* m_display;
    int m_code = 0;
    bool m_synced = false;
    CXErrorTrap* m_outer;
};

} // namespace Detail
} // namespace Platform
} // namespace Zolva
