#include "platform/capture/detail/XErrorTrap.h"

#include <mutex>

namespace Zolva {
namespace Platform {
namespace Detail {

namespace {

thread_local CXErrorTrap* t_trap = nullptr;

int onXIOError(Display*)
{
    // Xlib calls the exit handler of the display next; ours returns.
    return 0;
}

void onXIOErrorExit(Display*, void* broken)
{
    if (broken != nullptr)
        *static_cast<bool*>(broken) = true;
}

} // namespace

int onXError(Display* display, XErrorEvent* event)
{
    for (CXErrorTrap* t = t_trap; t != nullptr; t = t->m_outer) {
        if (t->m_display == display) {
            if (t->m_code == 0)
                t->m_code = event->error_code;
            break;
        }
    }
    return 0;
}

void initXlib()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(&onXError);
        XSetIOErrorHandler(&onXIOError);
    });
}

Display* openDisplay(const char* name, bool* broken)
{
    initXlib();
    Display* display = XOpenDisplay(name);
    if (display != nullptr)
        XSetIOErrorExitHandler(display, &onXIOErrorExit, broken);
    return display;
}

CXErrorTrap::CXErrorTrap(Display* display) : m_display(display), m_outer(t_trap)
{
    t_trap = this;
}

CXErrorTrap::~CXErrorTrap()
{
    // Errors of requests sent under this trap must not land in the outer
    // one; after failed() everything has been answered already.
    if (!m_synced)
        XSync(m_display, False);
    t_trap = m_outer;
}

bool CXErrorTrap::failed()
{
    XSync(m_display, False);
    m_synced = true;
    return m_code != 0;
}

} // namespace Detail
} // namespace Platform
} // namespace Zolva
