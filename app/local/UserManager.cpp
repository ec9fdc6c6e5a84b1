#include "app/local/UserManager.h"

#include <string>

#include "app/local/IConfigManager.h"
#include "app/local/IMagicBox.h"
#include "app/local/LoginDigest.h"
#include "app/local/NotImplemented.h"
#include "infra/component/Component.h"
#include "infra/infra3/Version.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace Manager {

using Component::emptyServerInfo;
using Component::localClassId;

namespace {

std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// The account of the table "Service": {"Name", "Password" (plain)}, null
// without the table.
Json::Value readStoredAccount()
{
    Component::TComPtr<IConfigManager> config = Component::getLocalInstance<IConfigManager>();
    Json::Value service;
    if (!config || !config->getConfig("Service", service) || service.isNull()) {
        return Json::Value();
    }
    // Wrong-typed members read as absent: the table comes from a file.
    Json::Value user(Json::objectValue);
    const Json::Value& name = Utils::jsonMember(service, "Name");
    if (name.isString()) {
        user["Name"] = name;
    }
    const Json::Value& password = Utils::jsonMember(service, "Password");
    if (password.isString()) {
        user["Password"] = scramblePassword(password.asString());
    }
    return user;
}

// One change of "Service" at a time, whichever object makes it; re-entrant,
// so a change may hold it around its reading of the account.
Infra::CMutex& storeLock()
{
    static Infra::CMutex lock;
    return lock;
}

// Writes one member of the account into "Service" (value in stored form).
// False when there is no table to change or the store refuses it.
bool storeAccountMember(const char* member, const std::string& value)
{
    Component::TComPtr<IConfigManager> config = Component::getLocalInstance<IConfigManager>();
    if (!config) {
        return false;
    }
    Infra::CGuard guard(storeLock());
    Json::Value service;
    if (!config->getConfig("Service", service) || !service.isObject()) {
        return false;
    }
    const Json::Value& current = Utils::jsonMember(service, member);
    if (current.isString() && current.asString() == value) {
        return true; // the store refuses an unchanged table
    }
    service[member] = value;
    int options = IConfigManager::localCaller;
    return config->setConfig("Service", service, options, IConfigManager::defaultFlags);
}

} // namespace

CUserManager::CUserManager() : m_user(readStoredAccount()) {}

CUserManager::~CUserManager() = default;

void CUserManager::destroy()
{
    delete this;
}

void CUserManager::reload()
{
    if (!m_added) {
        m_user = readStoredAccount();
    }
}

Infra::CVersion CUserManager::getVersion()
{
    return Infra::CVersion("CUserManager", 1, 0, 0, "", __DATE__);
}

bool CUserManager::addUser(const Json::Value& user)
{
    Infra::CGuard guard(m_lock);
    if (!Utils::jsonMember(user, "Name").isString() || !Utils::jsonMember(user, "Password").isString()) {
        return false;
    }
    m_user = user;
    m_added = true;
    return true;
}

bool CUserManager::modifyUser(const std::string&, const Json::Value& user)
{
    Infra::CGuard guard(m_lock);
    const Json::Value& name = Utils::jsonMember(user, "Name");
    if (!name.isString()) {
        return false;
    }
    Infra::CGuard store(storeLock());
    // An empty stored name would let nobody log in again.
    if (!m_added && (name.asString().empty() || !storeAccountMember("Name", name.asString()))) {
        return false;
    }
    reload();
    if (!m_user.isObject()) {
        m_user = Json::Value(Json::objectValue);
    }
    m_user["Name"] = name;
    return true;
}

bool CUserManager::modifyPassword(const std::string&, const std::string& newPassword,
                                  const std::string& oldPassword)
{
    Infra::CGuard guard(m_lock);
    if (newPassword.empty()) {
        return false;
    }
    // The old password is compared with the stored one and the new one
    // stored in one step.
    Infra::CGuard store(storeLock());
    reload();
    if (Utils::jsonGetString(m_user, "Password") != oldPassword) {
        return false;
    }
    if (!m_added) {
        // A password that its stored form cannot carry whole (too long, or a
        // byte that scrambles to zero) would lock the account.
        const std::string stored = scramblePassword(newPassword);
        if (scramblePassword(stored) != newPassword || !storeAccountMember("Password", stored)) {
            return false;
        }
    }
    if (!m_user.isObject()) {
        m_user = Json::Value(Json::objectValue);
    }
    m_user["Password"] = newPassword;
    return true;
}

bool CUserManager::getUserInfo(const std::string&, Json::Value& user)
{
    Infra::CGuard guard(m_lock);
    reload();
    user = m_user;
    return true;
}

bool CUserManager::saveFile()
{
    Infra::CGuard guard(m_lock);
    if (m_added) {
        return Local::notImplemented();
    }
    return true;
}

bool CUserManager::login(const Component::ServerInfo& info)
{
    const std::string name = Utils::jsonGetString(m_user, "Name");
    // Without a configured user nobody logs in: an empty name with an empty
    // password would otherwise open the device.
    if (name.empty() || text(info.userName) != name) {
        Infra::setLastError(Component::errorInvalidUserName);
        return false;
    }
    const std::string password = Utils::jsonGetString(m_user, "Password");
    const std::string type = text(info.passwordType);
    bool ok = false;
    if (type == "Default") {
        // Without MD5 there is no digest, and no login by digest.
        const std::string digest = computeLoginDigest(name, text(info.random), password);
        ok = !digest.empty() && text(info.password) == digest;
    } else if (type == "Plain") {
        ok = text(info.password) == password;
    }
    // The login reply tells a wrong password from a wrong name.
    if (!ok) {
        Infra::setLastError(Component::errorInvalidPassword);
    }
    return ok;
}

CUserManagerEx::CUserManagerEx()
    : m_userManager(Component::getLocalInstance<IUserManager>())
{
}

CUserManagerEx::~CUserManagerEx() = default;

Infra::CVersion CUserManagerEx::getVersion()
{
    return Infra::CVersion("CUserManagerEx", 1, 0, 0, "", __DATE__);
}

bool CUserManagerEx::modifyUser(const char* name, const Json::Value& user)
{
    if (!m_userManager) {
        return false;
    }
    return m_userManager->modifyUser(text(name), user);
}

bool CUserManagerEx::modifyPassword(const char* name, const char* newPassword, const char* oldPassword)
{
    if (!m_userManager) {
        return false;
    }
    return m_userManager->modifyPassword(text(name), text(newPassword), text(oldPassword));
}

bool getLoginEncryptionMode(const char*, int& mode)
{
    mode = 1;
    Component::TComPtr<IMagicBox> box = Component::getLocalInstance<IMagicBox>();
    if (box) {
        Json::Value encryption;
        box->getProductDefinition("Encryption", encryption);
        if (encryption.isString() && encryption.asString() == "OldDigest") {
            mode = 2;
        }
    }
    return true;
}

bool getLoginFailDetail(const char*, const char*, unsigned char*)
{
    return false;
}

} // namespace Manager
} // namespace Zolva
