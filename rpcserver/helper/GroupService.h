// CGroupComponentService: the service a session holds for one service group
// ("manager", "media", ...). It owns nothing but its guard, through which
// the group's services exist for this session as its child services.
// Deferred groups create their services at the first Init (after login);
// eager groups at construction, starting them at every Init.
//
// Runs on the RPC worker threads of its session; torn down by the session.
#pragma once

#include <string>

#include "infra/memory/SharedPtr.h"
#include "rpcframework/service/RPCServiceBase.h"

namespace Zolva {
namespace RPCServer {

class ServiceGuard;

class CGroupComponentService : public RPCFramework::CRPCServiceBase {
public:
    enum Start { deferred, eager };

    CGroupComponentService(const char* group, Start start);
    ~CGroupComponentService() override;

    int Init(const Json::Value& authority) override;

    const std::string& groupName() const { return m_group; }

private:
    std::string m_group;
    Start m_start;
    Memory::TSharedPtr<ServiceGuard> m_guard;
};

} // namespace RPCServer
} // namespace Zolva
