#include "infra/component/Factory.h"

#include <map>
#include <mutex>
#include <string>

#include "infra/component/ComponentError.h"
#include "infra/component/ServerInfo.h"
#include "infra/component/detail/FactoryRegistry.h"

namespace Zolva {
namespace Component {

constinit const ClassID localClassId("Local");
constinit const ServerInfo emptyServerInfo{};

namespace {

struct Registry {
    std::recursive_mutex mutex;
    std::map<std::string, std::map<std::string, IFactoryUnknown*>> entries;
};

// Created on first use so that a registration made by another module's
// initialiser never meets an unconstructed map; kept until exit.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

void storeEntry(const char* iid, const char* className, IFactoryUnknown* factory)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    r.entries[iid ? iid : ""][className ? className : ""] = factory;
}

}  // namespace

bool IFactoryUnknown::registerFactory(const char* iid)
{
    registerComponentErrors();
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    storeEntry(iid, clsid(), this);
    return true;
}

bool IFactoryUnknown::unregisterFactory(const char* iid)
{
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.mutex);
    storeEntry(iid, clsid(), nullptr);
    return true;
}

namespace Detail {

void lockFactoryRegistry()
{
    registry().mutex.lock();
}

void unlockFactoryRegistry()
{
    registry().mutex.unlock();
}

RegistryHit findRegisteredFactory(const char* iid, const char* className, IFactoryUnknown*& factory)
{
    factory = nullptr;
    Registry& r = registry();
    auto i = r.entries.find(iid ? iid : "");
    if (i == r.entries.end())
        return RegistryHit::noInterface;
    auto c = i->second.find(className ? className : "");
    if (c == i->second.end())
        return RegistryHit::noClass;
    factory = c->second;
    return RegistryHit::found;
}

}  // namespace Detail
}  // namespace Component
}  // namespace Zolva
