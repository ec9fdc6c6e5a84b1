// CDockUserManagerService: the JSON-RPC service "DockUser" of the group
// "manager": a reduced user administration over the user manager of the
// class "Local.SHA-1", whose add and password change come enciphered. One
// object per session. The device registers no such user manager, so every
// method but "listMethod" answers "Invalid Request!" here; records that a
// registered one hands out are masked as userManager masks them.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/IUserManager.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CDockUserManagerService
    : public RPCServer::TRpcService<CDockUserManagerService, IUserManager, RPCServer::Binding::session> {
public:
    CDockUserManagerService();

    // The user manager of the class "Local.SHA-1", owned by the login's
    // client.
    Ptr bindInstance();

    void addUser(Call& c);
    void deleteUser(Call& c);
    void modifyUser(Call& c);
    void modifyPassword(Call& c);
    void getUserInfoAll(Call& c);
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
