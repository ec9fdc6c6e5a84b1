#include "app/gui/TaskStateRelay.h"

#include <mutex>

#include "app/gui/MainWindow.h"
#include "app/local/IEventManagerEx.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace Gui {

namespace {

// Recursive: the window's handler may, on the GUI thread, lead to another
// state event.
std::recursive_mutex& relayLock()
{
    static std::recursive_mutex lock;
    return lock;
}

CMainWindow*& relayTarget()
{
    static CMainWindow* target = nullptr;
    return target;
}

void relayTaskState(int channel, const char* state)
{
    std::lock_guard<std::recursive_mutex> guard(relayLock());
    if (CMainWindow* window = relayTarget())
        window->onTaskStateEvent(channel, state);
}

Component::TComPtr<Media::IEventManagerEx> eventManager()
{
    return Component::getLocalInstance<Media::IEventManagerEx>();
}

} // namespace

void attachTaskStateReceiver(CMainWindow* window)
{
    {
        std::lock_guard<std::recursive_mutex> guard(relayLock());
        relayTarget() = window;
    }
    if (Component::TComPtr<Media::IEventManagerEx> events = eventManager())
        events->attach(Media::IEventManagerEx::Proc(&relayTaskState));
}

void detachTaskStateReceiver(CMainWindow* window)
{
    {
        std::lock_guard<std::recursive_mutex> guard(relayLock());
        if (relayTarget() == window)
            relayTarget() = nullptr;
    }
    if (Component::TComPtr<Media::IEventManagerEx> events = eventManager())
        events->detach(Media::IEventManagerEx::Proc(&relayTaskState));
}

} // namespace Gui
} // namespace Zolva
