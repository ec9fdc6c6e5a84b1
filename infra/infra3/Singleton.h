// The base libraries' singleton pattern: created once on first use under a
// lock of its own, owned for the life of the process and deleted by an exit
// handler. Use from a class's static `instance`:
//     static std::atomic<CFoo*> s_instance{nullptr};
//     return createSingleton(s_instance, __FILE__, "Zolva::Infra::CFoo::instance", __LINE__);
#pragma once

#include <atomic>
#include <cstdlib>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"

namespace Zolva {
namespace Infra {

namespace Detail {

template <class T>
struct SingletonSlot {
    static inline std::atomic<T*>* slot = nullptr;
    static void destroy()
    {
        if (slot != nullptr)
            delete slot->exchange(nullptr);
    }
};

} // namespace Detail

// `deleteAtExit` false keeps the object until the process ends, for
// singletons that threads may still touch while exit handlers run.
template <class T>
T* createSingleton(std::atomic<T*>& instance, const char* file, const char* name, int line,
                   bool deleteAtExit = true)
{
    T* p = instance.load(std::memory_order_acquire);
    if (p != nullptr)
        return p;
    static CMutex* mutex = new CMutex; // one per type, never destroyed
    CGuard guard(*mutex);
    p = instance.load(std::memory_order_acquire);
    if (p == nullptr) {
        p = new T;
        instance.store(p, std::memory_order_release);
        if (deleteAtExit) {
            Detail::SingletonSlot<T>::slot = &instance;
            if (std::atexit(&Detail::SingletonSlot<T>::destroy) != 0)
                printLog(printLevelInfo, "Unknown", file, name, line, "Unknown",
                         "%s:%s atexit failed, line : %d\n", file, name, line);
        }
    }
    return p;
}

} // namespace Infra
} // namespace Zolva
