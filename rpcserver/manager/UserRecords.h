// The user-record methods that the services "userManager" and "DockUser"
// share, over the user manager the call selected. Records leave the device
// with the mask in place of every password, and a record written back with
// the mask gets the stored password of its user (or none), so the mask is
// never stored.
#pragma once

#include "app/local/IUserManager.h"
#include "rpcserver/helper/RpcService.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

typedef RPCServer::TRpcCall<IUserManager> UserCall;

// An object with at least one member.
bool isNonEmptyObject(const Json::Value& v);
// Masks the passwords of one record or a list of them.
void maskUserRecords(Json::Value& records);

// ".params.user" a non-empty object: addUser.
void answerAddUser(UserCall& c);
// ".params.name" non-empty: op(name).
void answerByName(UserCall& c, bool (IUserManager::*op)(const std::string&));
// ".params.name" non-empty: op(name, ".params.pwd", ".params.pwdOld").
void answerPasswordChange(UserCall& c,
                          bool (IUserManager::*op)(const std::string&, const std::string&, const std::string&));
// ".params.name" non-empty and ".params.user" a non-empty object: modifyUser.
void answerModifyUser(UserCall& c);
// getUserInfoAll into "params"."users".
void answerUserInfoAll(UserCall& c);

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
