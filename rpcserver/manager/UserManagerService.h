// CUserManagerService: the JSON-RPC service "userManager" of the group
// "manager". One object per session; it passes the session's user and group
// administration to the device's user manager. Passwords never leave the
// device: every user record of a reply carries the mask in their place,
// and a record written back with the mask keeps the stored password.
//
// Handlers run on the session's RPC worker threads, several at a time.
#pragma once

#include "app/local/IUserManager.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

class CUserManagerService
    : public RPCServer::TRpcService<CUserManagerService, IUserManager, RPCServer::Binding::session> {
public:
    CUserManagerService();

    // Rows that make one call without parameters and answer its bool.
    template <bool (IUserManager::*Op)()>
    void call(Call& c);
    // Rows whose operation fills "params".<Key> (the whole "params" for an
    // empty key) and answers the bool; user records come back masked.
    template <bool (IUserManager::*Op)(Json::Value&), const char* Key, bool Users>
    void fill(Call& c);
    // Rows that pass the non-empty ".params.name" and answer the bool.
    template <bool (IUserManager::*Op)(const std::string&)>
    void byName(Call& c);

    void getErrorNo(Call& c);
    void addGroup(Call& c);
    void modifyGroup(Call& c);
    void getGroupInfo(Call& c);
    void addUser(Call& c);
    void modifyUser(Call& c);
    void getUserInfo(Call& c);
    void modifyPassword(Call& c);
    void kickOut(Call& c);
    void blockPeer(Call& c);
    void modifyPasswordByType(Call& c);
};

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
