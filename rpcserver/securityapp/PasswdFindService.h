// CPasswdFindService: the JSON-RPC service "PasswdFind" of the group
// "SecurityApp": the password-recovery contact of the device. Reading it is
// open to every session; setting it comes enciphered and is allowed only to
// the reserved account named as the first user group. Requests must carry
// no "object" at all. Of the login it is given the service keeps only the
// user name.
#pragma once

#include <string>

#include "infra/infra3/Mutex.h"
#include "rpcserver/helper/RpcService.h"
#include "rpcserver/securityapp/IPasswdFind.h"

namespace Zolva {
namespace SecurityApp {
namespace SecurityAppSvr {

// The service's own error: the session's user may not set the contact.
const unsigned int kErrorNotPermitted = 0x11010029;

class CPasswdFindService
    : public RPCServer::TRpcService<CPasswdFindService, IPasswdFind, RPCServer::Binding::target> {
public:
    CPasswdFindService();

    int Init(const Json::Value& login) override;

    void setContact(Call& c);
    void getContact(Call& c);

    // The user name kept from the login (for tests: nothing else is kept).
    std::string userName();

private:
    bool permitted();

    Infra::CMutex m_lock;
    std::string m_userName;
};

} // namespace SecurityAppSvr
} // namespace SecurityApp
} // namespace Zolva
