#include "rpcserver/manager/UserManagerService.h"

#include <string>

#include "rpcserver/manager/UserRecords.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::Select;
using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

constexpr char kWhole[] = "";
constexpr char kUsers[] = "users";
constexpr char kCaps[] = "caps";

} // namespace

template <bool (IUserManager::*Op)()>
void CUserManagerService::call(Call& c)
{
    c.result((c.object.operator->()->*Op)());
}

template <bool (IUserManager::*Op)(Json::Value&), const char* Key, bool Users>
void CUserManagerService::fill(Call& c)
{
    Json::Value* out = &c.response["params"];
    if (Key[0] != '\0')
        out = &(*out)[Key];
    *out = Json::Value();
    c.result((c.object.operator->()->*Op)(*out));
    if (Users)
        maskUserRecords(*out);
}

template <bool (IUserManager::*Op)(const std::string&)>
void CUserManagerService::byName(Call& c)
{
    answerByName(c, Op);
}

namespace {

typedef CUserManagerService S;

const S::Row kMethods[] = {
    {"userManager.factory.instance", Select::none, &S::stdFactoryInstance},
    {"userManager.destroy", Select::own, &S::stdDestroy},
    {"userManager.getAuthorityList", Select::own, &S::fill<&IUserManager::getAuthorityList, kWhole, false>},
    {"userManager.getErrorNo", Select::own, &S::getErrorNo},
    {"userManager.addGroup", Select::own, &S::addGroup},
    {"userManager.deleteGroup", Select::own, &S::byName<&IUserManager::deleteGroup>},
    {"userManager.modifyGroup", Select::own, &S::modifyGroup},
    {"userManager.getGroupInfo", Select::own, &S::getGroupInfo},
    {"userManager.getGroupInfoAll", Select::own, &S::fill<&IUserManager::getGroupInfoAll, kWhole, false>},
    {"userManager.addUser", Select::own, &S::addUser},
    {"userManager.deleteUser", Select::own, &S::byName<&IUserManager::deleteUser>},
    {"userManager.modifyUser", Select::own, &S::modifyUser},
    {"userManager.getUserInfo", Select::own, &S::getUserInfo},
    {"userManager.getUserInfoAll", Select::own, &S::fill<&IUserManager::getUserInfoAll, kUsers, true>},
    {"userManager.modifyPassword", Select::own, &S::modifyPassword},
    {"userManager.setDefault", Select::own, &S::call<&IUserManager::setDefault>},
    {"userManager.saveFile", Select::own, &S::call<&IUserManager::saveFile>},
    {"userManager.getActiveUserInfoAll", Select::own,
     &S::fill<&IUserManager::getActiveUserInfoAll, kUsers, true>},
    {"userManager.kickOut", Select::own, &S::kickOut},
    {"userManager.blockPeer", Select::own, &S::blockPeer},
    {"userManager.getCaps", Select::own, &S::fill<&IUserManager::getCaps, kCaps, false>},
    {"userManager.modifyPasswordByType", Select::own, &S::modifyPasswordByType},
    {"userManager.listMethod", Select::none, &S::stdListMethod},
};

} // namespace

CUserManagerService::CUserManagerService() : TRpcService(kMethods) {}

void CUserManagerService::getErrorNo(Call& c)
{
    int error = 0;
    if (!c.object->getErrorNo(error))
        return;
    c.response["params"]["error"] = error;
    c.result(true);
}

void CUserManagerService::addGroup(Call& c)
{
    const Json::Value group = getParam<Json::Value>(c.request, ".params.group", Json::Value());
    if (!isNonEmptyObject(group)) {
        invalidParam();
        return;
    }
    c.result(c.object->addGroup(group));
}

void CUserManagerService::modifyGroup(Call& c)
{
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    const Json::Value group = getParam<Json::Value>(c.request, ".params.group", Json::Value());
    if (name.empty() || !isNonEmptyObject(group)) {
        invalidParam();
        return;
    }
    c.result(c.object->modifyGroup(name, group) && c.object->saveFile());
}

void CUserManagerService::getGroupInfo(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    Json::Value& group = c.out("group");
    c.result(c.object->getGroupInfo(name, group));
}

void CUserManagerService::addUser(Call& c)
{
    answerAddUser(c);
}

void CUserManagerService::modifyUser(Call& c)
{
    answerModifyUser(c);
}

void CUserManagerService::getUserInfo(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    Json::Value& user = c.out("user");
    c.result(c.object->getUserInfo(name, user));
    maskUserRecords(user);
}

void CUserManagerService::modifyPassword(Call& c)
{
    answerPasswordChange(c, &IUserManager::modifyPassword);
}

void CUserManagerService::kickOut(Call& c)
{
    c.result(c.object->kickOut(getParam<int>(c.request, ".params.id", 0)));
}

void CUserManagerService::blockPeer(Call& c)
{
    const int id = getParam<int>(c.request, ".params.id", 0);
    const int seconds = getParam<int>(c.request, ".params.seconds", 0);
    c.result(c.object->blockPeer(id, seconds));
}

void CUserManagerService::modifyPasswordByType(Call& c)
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    const std::string password = getParam<std::string>(c.request, ".params.pwd", "");
    const std::string old = getParam<std::string>(c.request, ".params.pwdOld", "");
    const int type = getParam<int>(c.request, ".params.type", 0);
    c.result(c.object->modifyPasswordByType(name, password, old, type));
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
