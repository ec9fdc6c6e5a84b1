#include "netautoadaptor/SimpleFactory.h"

#include <map>
#include <string>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace NetAutoAdaptor {

namespace {

struct Registry {
    Infra::CMutex mutex;
    std::map<std::string, ISimpleFactory*> factories;
};

// Never destroyed: factories made as function-local statics unregister at
// exit, possibly after this registry would have gone.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

namespace SimpleFactoryRegistry {

bool registerFactory(const char* name, ISimpleFactory* factory)
{
    if (name == nullptr || factory == nullptr)
        return false;
    Registry& r = registry();
    Infra::CGuard guard(r.mutex);
    return r.factories.emplace(name, factory).second;
}

void unregisterFactory(const char* name, ISimpleFactory* factory)
{
    if (name == nullptr)
        return;
    Registry& r = registry();
    Infra::CGuard guard(r.mutex);
    auto it = r.factories.find(name);
    if (it != r.factories.end() && it->second == factory)
        r.factories.erase(it);
}

ISimpleFactory* find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Registry& r = registry();
    Infra::CGuard guard(r.mutex);
    auto it = r.factories.find(name);
    return it != r.factories.end() ? it->second : nullptr;
}

}  // namespace SimpleFactoryRegistry

}  // namespace NetAutoAdaptor
}  // namespace Zolva
