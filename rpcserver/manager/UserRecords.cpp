#include "rpcserver/manager/UserRecords.h"

#include <string>

#include "app/local/ConfigSecrets.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {
namespace ManagerSvr {

using RPCServer::getParam;
using RPCServer::invalidParam;

namespace {

// The name under which ConfigSecrets sees a user record.
constexpr char kRecord[] = "user";

// Puts the stored password of `name`'s record where `user` carries the mask.
void restoreUserSecrets(IUserManager& users, const std::string& name, Json::Value& user)
{
    if (!hasMaskedSecrets(kRecord, user))
        return;
    Json::Value stored;
    // Only the record of that user gives its password back: a user manager
    // may answer another record for a name it does not know.
    if (!users.getUserInfo(name, stored))
        stored = Json::Value();
    const Json::Value& storedName = Utils::jsonMember(stored, "Name");
    if (storedName.isString() && storedName.asString() != name)
        stored = Json::Value();
    restoreConfigSecrets(kRecord, user, stored);
}

} // namespace

bool isNonEmptyObject(const Json::Value& v)
{
    return v.isObject() && !v.empty();
}

void maskUserRecords(Json::Value& records)
{
    maskConfigSecrets(kRecord, records);
}

void answerAddUser(UserCall& c)
{
    Json::Value user = getParam<Json::Value>(c.request, ".params.user", Json::Value());
    if (!isNonEmptyObject(user)) {
        invalidParam();
        return;
    }
    restoreUserSecrets(*c.object.get(), Utils::jsonGetString(user, "Name"), user);
    c.result(c.object->addUser(user));
}

void answerByName(UserCall& c, bool (IUserManager::*op)(const std::string&))
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    c.result((c.object.get()->*op)(name));
}

void answerPasswordChange(UserCall& c,
                          bool (IUserManager::*op)(const std::string&, const std::string&, const std::string&))
{
    std::string name;
    if (!RPCServer::requiredString(c.request, ".params.name", name))
        return;
    const std::string password = getParam<std::string>(c.request, ".params.pwd", "");
    const std::string old = getParam<std::string>(c.request, ".params.pwdOld", "");
    c.result((c.object.get()->*op)(name, password, old));
}

void answerModifyUser(UserCall& c)
{
    const std::string name = getParam<std::string>(c.request, ".params.name", "");
    Json::Value user = getParam<Json::Value>(c.request, ".params.user", Json::Value());
    if (name.empty() || !isNonEmptyObject(user)) {
        invalidParam();
        return;
    }
    restoreUserSecrets(*c.object.get(), name, user);
    c.result(c.object->modifyUser(name, user));
}

void answerUserInfoAll(UserCall& c)
{
    Json::Value& users = c.out("users");
    c.result(c.object->getUserInfoAll(users));
    maskUserRecords(users);
}

} // namespace ManagerSvr
} // namespace Manager
} // namespace Zolva
