#include "rpcserver/manager/DockUserService.h"

#include "rpcserver/manager/UserRecords.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::Select;

namespace {

typedef CDockUserManagerService S;

const S::Row kMethods[] = {
    {"DockUser.addUser", Select::own, &S::addUser, true},
    {"DockUser.deleteUser", Select::own, &S::deleteUser},
    {"DockUser.modifyUser", Select::own, &S::modifyUser},
    {"DockUser.modifyPassword", Select::own, &S::modifyPassword, true},
    {"DockUser.getUserInfoAll", Select::own, &S::getUserInfoAll},
    {"DockUser.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CDockUserManagerService::CDockUserManagerService() : TRpcService(kMethods) {}

CDockUserManagerService::Ptr CDockUserManagerService::bindInstance()
{
    return Component::getComponentInstance<IUserManager>(Component::ComSelChannelInfo(-1, "SHA-1", GetClientID()));
}

void CDockUserManagerService::addUser(Call& c)
{
    answerAddUser(c);
}

void CDockUserManagerService::deleteUser(Call& c)
{
    answerByName(c, &IUserManager::deleteUser);
}

void CDockUserManagerService::modifyUser(Call& c)
{
    answerModifyUser(c);
}

void CDockUserManagerService::modifyPassword(Call& c)
{
    answerPasswordChange(c, &IUserManager::modifyUserPassword);
}

void CDockUserManagerService::getUserInfoAll(Call& c)
{
    answerUserInfoAll(c);
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
