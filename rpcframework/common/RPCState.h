// The framework's state dump behind "rpccmd -print": the server and the
// client side each register a provider that fills one member of the dump
// ("Supplier", "Module"), so that neither depends on the other.
#pragma once

#include "infra/infra3/Function.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {

typedef Infra::TFunction1<void, Json::Value&> RPCStateProvider;

// Sets (or with an empty provider removes) the provider of member `name`.
void setRPCStateProvider(const char* name, const RPCStateProvider& provider);
// Fills `out` (an object) with one member per provider, in name order.
void getRPCState(Json::Value& out);

} // namespace RPCFramework
} // namespace Zolva
