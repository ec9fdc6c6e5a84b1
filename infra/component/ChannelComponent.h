// Channel-aware component lookup: the lookups the protocol servers use on
// behalf of a logged-in client.
//
// The selection names the channel, the id of the login's client and an
// optional sub-class. The component is looked up in the running process
// under "Local" (or "Local.<subClass>"), and the login's client becomes the
// result's owning client, so every call through the result records that
// client as the calling thread's current client.
#pragma once

#include <string>

#include "infra/component/ClassName.h"
#include "infra/component/Component.h"

namespace Zolva {
namespace Component {

struct ComSelChannelInfo {
    ComSelChannelInfo() : channel(-1), clientId(-1), subClass(nullptr) {}
    // Argument order differs from the member order.
    ComSelChannelInfo(int ch, const char* sub, int client) : channel(ch), clientId(client), subClass(sub) {}

    int32_t channel;
    int32_t clientId;
    const char* subClass;  // not owned; outlives the call
};

namespace Detail {

// The class name under which the selection's component is registered.
template <class I>
std::string channelClassName(const ComSelChannelInfo& sel)
{
    std::string className;
    ServerInfo server{};
    // In this system every channel is served locally; the answer only
    // matters once a channel resolver exists.
    getServerInfoByChannel(sel.channel, className, server);
    std::string subClass = sel.subClass ? sel.subClass : "";
    return makeClassName(getClassNameOf(I::iid()), subClass);
}

// Makes the login's client the owning client of a found component.
template <class I>
TComPtr<I> withSelectedClient(const TComPtr<I>& r, const ComSelChannelInfo& sel)
{
    if (sel.clientId == -1 || !r)
        return r;
    TComPtr<IClient> c = getComponentInstance<IClient>(sel.clientId, localClassId, emptyServerInfo);
    addRefClient(c.get());
    addRefUnknown(r.get());
    return TComPtr<I>(r.get(), c.get());
}

}  // namespace Detail

template <class I>
TComPtr<I> getComponentInstance(const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(getComponentInstance<I>(ClassID(key.c_str()), emptyServerInfo), sel);
}

template <class I, class A1>
TComPtr<I> getComponentInstance(const A1& a1, const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(getComponentInstance<I>(a1, ClassID(key.c_str()), emptyServerInfo), sel);
}

template <class I, class A1, class A2>
TComPtr<I> getComponentInstance(const A1& a1, const A2& a2, const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(getComponentInstance<I>(a1, a2, ClassID(key.c_str()), emptyServerInfo), sel);
}

template <class I, class A1, class A2, class A3>
TComPtr<I> getComponentInstance(const A1& a1, const A2& a2, const A3& a3, const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(getComponentInstance<I>(a1, a2, a3, ClassID(key.c_str()), emptyServerInfo),
                                      sel);
}

template <class I>
TComPtr<I> createComponentObject(const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(createComponentObject<I>(ClassID(key.c_str()), emptyServerInfo), sel);
}

template <class I, class A1>
TComPtr<I> createComponentObject(const A1& a1, const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(createComponentObject<I>(a1, ClassID(key.c_str()), emptyServerInfo), sel);
}

template <class I, class A1, class A2>
TComPtr<I> createComponentObject(const A1& a1, const A2& a2, const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(createComponentObject<I>(a1, a2, ClassID(key.c_str()), emptyServerInfo), sel);
}

template <class I, class A1, class A2, class A3>
TComPtr<I> createComponentObject(const A1& a1, const A2& a2, const A3& a3, const ComSelChannelInfo& sel)
{
    std::string key = Detail::channelClassName<I>(sel);
    return Detail::withSelectedClient(createComponentObject<I>(a1, a2, a3, ClassID(key.c_str()), emptyServerInfo),
                                      sel);
}

}  // namespace Component
}  // namespace Zolva
