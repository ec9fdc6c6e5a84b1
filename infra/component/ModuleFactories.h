// Helpers for module initialisers that build factories (DESIGN rule 7).
//
// TFactoryOwner<Module>::own keeps a factory until process exit and then
// destroys it, which unregisters it; the last one built goes first. Each
// Module tag has a list and an exit handler of its own, registered with its
// first factory, so a module's factories go in their place among the other
// exit handlers.
//
// TRegisteredFactory registers a factory of interface I under its client
// type for the factory's lifetime.
#pragma once

#include <cstdlib>
#include <mutex>
#include <vector>

#include "infra/component/Factory.h"

namespace Zolva {
namespace Component {

template <class Module>
class TFactoryOwner {
public:
    TFactoryOwner() = delete;

    static void own(IFactoryUnknown* factory)
    {
        // The list exists before the exit handler is registered, so it is
        // still there when the handler runs.
        std::vector<IFactoryUnknown*>& factories = list();
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit(destroyAll); });
        std::lock_guard<std::mutex> guard(lock());
        factories.push_back(factory);
    }

private:
    static std::vector<IFactoryUnknown*>& list()
    {
        static std::vector<IFactoryUnknown*> factories;
        return factories;
    }

    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }

    static void destroyAll()
    {
        std::vector<IFactoryUnknown*>& factories = list();
        while (!factories.empty()) {
            delete factories.back();
            factories.pop_back();
        }
    }
};

template <class Base, class I>
class TRegisteredFactory : public Base {
public:
    explicit TRegisteredFactory(const char* clientType) : m_clientType(clientType)
    {
        this->registerFactory(I::iid());
    }
    ~TRegisteredFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return m_clientType; }

private:
    const char* m_clientType;
};

}  // namespace Component
}  // namespace Zolva
