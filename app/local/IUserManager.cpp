#include "app/local/IUserManager.h"

#include "app/local/NotImplemented.h"

namespace Zolva {
namespace Manager {

using Local::notImplemented;

bool IUserManager::getAuthorityList(Json::Value&) { return notImplemented(); }
bool IUserManager::getErrorNo(int&) { return notImplemented(); }
bool IUserManager::addGroup(const Json::Value&) { return notImplemented(); }
bool IUserManager::deleteGroup(const std::string&) { return notImplemented(); }
bool IUserManager::modifyGroup(const std::string&, const Json::Value&) { return notImplemented(); }
bool IUserManager::getGroupInfo(const std::string&, Json::Value&) { return notImplemented(); }
bool IUserManager::getGroupInfoAll(Json::Value&) { return notImplemented(); }
bool IUserManager::addUser(const Json::Value&) { return notImplemented(); }
bool IUserManager::deleteUser(const std::string&) { return notImplemented(); }
bool IUserManager::modifyUser(const std::string&, const Json::Value&) { return notImplemented(); }
bool IUserManager::modifyPassword(const std::string&, const std::string&, const std::string&)
{
    return notImplemented();
}
bool IUserManager::getUserInfo(const std::string&, Json::Value&) { return notImplemented(); }
bool IUserManager::getUserInfoAll(Json::Value&) { return notImplemented(); }
bool IUserManager::setDefault() { return notImplemented(); }
bool IUserManager::saveFile() { return notImplemented(); }
bool IUserManager::getActiveUserInfoAll(Json::Value&) { return notImplemented(); }
bool IUserManager::kickOut(int) { return notImplemented(); }
bool IUserManager::blockPeer(int, int) { return notImplemented(); }
bool IUserManager::convertPassword(const std::string&, const std::string&, std::string&) { return notImplemented(); }
bool IUserManager::deriveAuth(const std::string&, const std::string&, const std::string&, std::string&)
{
    return notImplemented();
}
bool IUserManager::derivePasswd(const std::string&, const std::string&, std::string&) { return notImplemented(); }
bool IUserManager::login(const Component::ServerInfo&) { return notImplemented(); }
bool IUserManager::getCaps(Json::Value&) { return notImplemented(); }
bool IUserManager::modifyPasswordByType(const std::string&, const std::string&, const std::string&, int)
{
    return notImplemented();
}
bool IUserManager::changePassword(const std::string&, const std::string&, const std::string&)
{
    return notImplemented();
}

bool IUserManagerEx::modifyUser(const char*, const Json::Value&) { return notImplemented(); }
bool IUserManagerEx::modifyPassword(const char*, const char*, const char*) { return notImplemented(); }

} // namespace Manager
} // namespace Zolva
