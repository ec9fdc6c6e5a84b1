// The parts every JSON-RPC service shares: the session's component lookups
// and the answers of the standard methods "factory.getCollect" and
// "listMethod". Stateless.
#pragma once

#include <cstddef>
#include <string>

#include <json/value.h>

#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentHelper.h"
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

// The component the factory of I registered for the class `className`
// makes from `keys`, owned by the client `clientId` (-1: none). Empty
// (with the lookup's error) when there is none.
template <class I, class... Keys>
Component::TComPtr<I> lookupClassComponent(const std::string& className, int clientId, const Keys&... keys)
{
    Component::IClient* client = nullptr;
    typename I::IFactory* factory = dynamic_cast<typename I::IFactory*>(
        Component::Detail::CComponentHelper::getComponentFactoryById(I::iid(), Component::ClassID(className.c_str()),
                                                                     clientId, client));
    if (factory == nullptr) {
        if (client != nullptr)
            Component::Detail::releaseUnknown(client);
        return Component::TComPtr<I>();
    }
    return Component::Detail::wrapInstanceObject<I>(factory->create(keys...), client);
}

// The session's target class id as text ("" without a target); a copy,
// since the session's text may change with a new login.
inline std::string targetClassName(RPCFramework::CRPCServiceBase& service)
{
    const Component::ClassID target = service.GetTargetClassID();
    return target.name != nullptr ? target.name : "";
}

// The component the factory of I registered for the session's target class
// makes from `keys`, owned by the login's client: the lookup of an instance
// for one call. Empty (with the lookup's error) when there is none.
template <class I, class... Keys>
Component::TComPtr<I> lookupTargetComponent(RPCFramework::CRPCServiceBase& service, const Keys&... keys)
{
    return lookupClassComponent<I>(targetClassName(service), service.GetClientID(), keys...);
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
