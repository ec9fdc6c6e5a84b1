#include "rpcframework/common/RPCState.h"

#include <map>
#include <string>

#include <json/value.h>

#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace RPCFramework {

namespace {

struct StateRegistry {
    Infra::CMutex mutex;
    std::map<std::string, RPCStateProvider> providers;
};

StateRegistry& registry()
{
    static StateRegistry* r = new StateRegistry;
    return *r;
}

} // namespace

void setRPCStateProvider(const char* name, const RPCStateProvider& provider)
{
    if (name == nullptr)
        return;
    StateRegistry& r = registry();
    Infra::CGuard guard(r.mutex);
    if (provider.empty())
        r.providers.erase(name);
    else
        r.providers[name] = provider;
}

void getRPCState(Json::Value& out)
{
    if (!out.isObject())
        out = Json::Value(Json::objectValue);
    StateRegistry& r = registry();
    Infra::CGuard guard(r.mutex);
    for (auto& [name, provider] : r.providers)
        provider(out[name]);
}

} // namespace RPCFramework
} // namespace Zolva
