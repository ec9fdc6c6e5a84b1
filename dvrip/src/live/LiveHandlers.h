// CLiveHandlers: the handlers of one kind that are alive, for callbacks that
// another thread may deliver after their handler is gone (an upgrade event,
// a component's late result). The callback takes the lock and goes on only
// while its handler is in the set; the handler leaves the set under the same
// lock in its destructor, so it waits for a callback that already runs.
#pragma once

#include <set>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {

class CLiveHandlers {
public:
    void add(const void* handler);
    void remove(const void* handler);
    // The caller holds lock().
    bool contains(const void* handler) const;
    Infra::CMutex& lock() { return m_lock; }

private:
    Infra::CMutex m_lock;
    std::set<const void*> m_handlers;
};

}  // namespace DVRIP
}  // namespace Zolva
