// CRemoteTarget: the remote device that a request's "target" names, as the
// configuration and system-information services reach it: its class name
// and server description, resolved once through CRemoteDeviceImp and kept
// for the lookups of one call. Owns the copied server texts.
#pragma once

#include <string>

#include "infra/component/Component.h"
#include "infra/component/ServerInfo.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {
class CRPCServiceBase;
}

namespace RPCServer {

// The request's top-level "target" when it is a non-empty string.
bool requestTarget(const Json::Value& request, std::string& target);

class CRemoteTarget {
public:
    // Resolves `target` with the session's target class and client.
    CRemoteTarget(RPCFramework::CRPCServiceBase& service, const std::string& target);
    ~CRemoteTarget();
    CRemoteTarget(const CRemoteTarget&) = delete;
    CRemoteTarget& operator=(const CRemoteTarget&) = delete;

    // The device's component of interface I: a "Local." class in this
    // process, any other through the device's server. Empty when the target
    // could not be resolved.
    template <class I>
    Component::TComPtr<I> lookup() const
    {
        if (m_class.empty())
            return Component::TComPtr<I>();
        return Component::getComponentInstance<I>(Component::ClassID(m_class.c_str()), server());
    }

private:
    const Component::ServerInfo& server() const;

    std::string m_class;
    Component::ServerInfo m_info{};
};

} // namespace RPCServer
} // namespace Zolva
