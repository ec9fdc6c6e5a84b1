// Component lookup: the templates through which every caller reaches a
// component by interface, class id and server.
//
// An interface I usable here derives from IUnknown, has a static iid()
// (the text its factories register under) and a nested I::IFactory derived
// from IFactoryUnknown with its create operations (each returning an
// IUnknown*, null on failure) and optionally a query for getFactoryCount.
// Pass localClassId and the object emptyServerInfo for the running
// process; both are taken by reference and never copied. The lookups keep
// no state and log nothing; failures leave the thread's last error.
#pragma once

#include <type_traits>

#include "infra/component/Client.h"
#include "infra/component/ClientInstanceList.h"
#include "infra/component/ComPtr.h"
#include "infra/component/ComponentError.h"
#include "infra/component/ComponentHelper.h"
#include "infra/component/Factory.h"
#include "infra/component/ServerInfo.h"
#include "infra/component/Unknown.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Component {

namespace Detail {

template <class I>
TComPtr<I> wrapInstanceObject(IUnknown* object, IClient* client)
{
    return TComPtr<I>(takeInstanceObject(object), client);
}

template <class I>
TComPtr<I> wrapCreatedObject(IUnknown* object, IClient* client)
{
    return TComPtr<I>(takeCreatedObject(object), client);
}

// Runs one lookup: finds the factory, lets `create` make the object from
// it and hands the result over as a shared instance or a new object.
template <class I, bool created, class Create>
TComPtr<I> lookup(const ClassID& classId, const ServerInfo& serverInfo, Create create)
{
    IClient* client = nullptr;
    IFactoryUnknown* unknown = CComponentHelper::getComponentFactory(I::iid(), classId, serverInfo, client);
    typename I::IFactory* factory = dynamic_cast<typename I::IFactory*>(unknown);
    if (!factory) {
        if (client)
            releaseUnknown(client);
        return TComPtr<I>();
    }
    IUnknown* object = create(factory);
    return created ? wrapCreatedObject<I>(object, client) : wrapInstanceObject<I>(object, client);
}

// The two client lookups: by target server (a new explicit client) and by
// id (a listed client, with a reference added).
inline TComPtr<IClient> clientLookup(const ServerInfo& target, const ClassID& classId, const ServerInfo& serverInfo)
{
    IClient* unused = nullptr;
    IClient::IFactory* factory = dynamic_cast<IClient::IFactory*>(
        CComponentHelper::getComponentFactory(IClient::iid(), classId, serverInfo, unused));
    if (!factory)
        return TComPtr<IClient>();
    return TComPtr<IClient>(takeCreatedObject(factory->create(target)), nullptr);
}

inline TComPtr<IClient> clientLookup(int id, const ClassID& classId, const ServerInfo& serverInfo)
{
    IClient* unused = nullptr;
    IClient::IFactory* factory = dynamic_cast<IClient::IFactory*>(
        CComponentHelper::getComponentFactory(IClient::iid(), classId, serverInfo, unused));
    if (!factory)
        return TComPtr<IClient>();
    // Found and referenced under the list's lock: a client found without a
    // reference could be ended by its last holder before the hand-over.
    IClient* client = CClientInstanceList::instance()->findClientById(ClassID(factory->clsid()), id);
    if (!client)
        Infra::setLastError(errorGetInstanceFailed);
    return TComPtr<IClient>(client, nullptr);
}

}  // namespace Detail

// The typed factory, for callers that call the factory themselves. On
// success `client` carries one reference that the caller now owns.
template <class I>
typename I::IFactory* getComponentFactory(const ClassID& classId, const ServerInfo& serverInfo, IClient*& client)
{
    client = nullptr;
    return dynamic_cast<typename I::IFactory*>(
        Detail::CComponentHelper::getComponentFactory(I::iid(), classId, serverInfo, client));
}

// The factory's instance (most factories keep one shared object).
template <class I>
TComPtr<I> getComponentInstance(const ClassID& classId, const ServerInfo& serverInfo)
{
    return Detail::lookup<I, false>(classId, serverInfo, [](typename I::IFactory* f) { return f->create(); });
}

// The shared instance of the running process's own component.
template <class I>
TComPtr<I> getLocalInstance()
{
    return getComponentInstance<I>(localClassId, emptyServerInfo);
}

template <class I, class A1>
TComPtr<I> getComponentInstance(const A1& a1, const ClassID& classId, const ServerInfo& serverInfo)
{
    if constexpr (std::is_same_v<I, IClient>) {
        return Detail::clientLookup(a1, classId, serverInfo);
    } else {
        return Detail::lookup<I, false>(classId, serverInfo, [&](typename I::IFactory* f) { return f->create(a1); });
    }
}

template <class I, class A1, class A2>
TComPtr<I> getComponentInstance(const A1& a1, const A2& a2, const ClassID& classId, const ServerInfo& serverInfo)
{
    return Detail::lookup<I, false>(classId, serverInfo, [&](typename I::IFactory* f) { return f->create(a1, a2); });
}

template <class I, class A1, class A2, class A3>
TComPtr<I> getComponentInstance(const A1& a1, const A2& a2, const A3& a3, const ClassID& classId,
                                const ServerInfo& serverInfo)
{
    return Detail::lookup<I, false>(classId, serverInfo,
                                    [&](typename I::IFactory* f) { return f->create(a1, a2, a3); });
}

// An object made for the caller, who receives its creation reference.
template <class I>
TComPtr<I> createComponentObject(const ClassID& classId, const ServerInfo& serverInfo)
{
    return Detail::lookup<I, true>(classId, serverInfo, [](typename I::IFactory* f) { return f->create(); });
}

template <class I, class A1>
TComPtr<I> createComponentObject(const A1& a1, const ClassID& classId, const ServerInfo& serverInfo)
{
    return Detail::lookup<I, true>(classId, serverInfo, [&](typename I::IFactory* f) { return f->create(a1); });
}

template <class I, class A1, class A2>
TComPtr<I> createComponentObject(const A1& a1, const A2& a2, const ClassID& classId, const ServerInfo& serverInfo)
{
    return Detail::lookup<I, true>(classId, serverInfo, [&](typename I::IFactory* f) { return f->create(a1, a2); });
}

template <class I, class A1, class A2, class A3>
TComPtr<I> createComponentObject(const A1& a1, const A2& a2, const A3& a3, const ClassID& classId,
                                 const ServerInfo& serverInfo)
{
    return Detail::lookup<I, true>(classId, serverInfo, [&](typename I::IFactory* f) { return f->create(a1, a2, a3); });
}

// A question put to the factory (channel count, port count, device names)
// without creating anything. False, with `out` untouched, when there is no
// factory. The factory's query is named `query`.
template <class I, class Out>
bool getFactoryCount(Out& out, const ClassID& classId, const ServerInfo& serverInfo)
{
    IClient* client = nullptr;
    typename I::IFactory* factory = getComponentFactory<I>(classId, serverInfo, client);
    bool answer = factory ? factory->query(out) : false;
    if (client)
        Detail::releaseUnknown(client);
    return answer;
}

}  // namespace Component
}  // namespace Zolva
