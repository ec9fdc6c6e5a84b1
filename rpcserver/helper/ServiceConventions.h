// The parts every JSON-RPC service shares: the session's component lookup
// and the answers of the standard methods "factory.getCollect" and
// "listMethod". Stateless.
#pragma once

#include <cstddef>

#include <json/value.h>

#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace RPCServer {

// The component of the whole device for the service's session: channel -1,
// the login's client, no sub-class. Empty when there is none.
template <class I>
Component::TComPtr<I> lookupSessionComponent(RPCFramework::CRPCServiceBase& service)
{
    return Component::getComponentInstance<I>(Component::ComSelChannelInfo(-1, nullptr, service.GetClientID()));
}

// "factory.getCollect": "result" = the factory's answer, "params"."channels"
// = the number of channels it reports (0 without a factory).
template <class I>
int answerFactoryCollect(Json::Value& response)
{
    int channels = 0;
    const bool answer = Component::getFactoryCount<I>(channels, Component::localClassId, Component::emptyServerInfo);
    response["result"] = answer;
    response["params"]["channels"] = answer ? channels : 0;
    return RPCFramework::CALL_REPLY;
}

// "listMethod": "result" true, "params"."method" = the names in table order.
template <class Entry>
int answerListMethod(const Entry* table, size_t count, Json::Value& response)
{
    response["result"] = true;
    Json::Value& list = response["params"]["method"];
    list = Json::Value(Json::arrayValue);
    for (size_t i = 0; i < count; ++i)
        list.append(table[i].name);
    return RPCFramework::CALL_REPLY;
}

} // namespace RPCServer
} // namespace Zolva
