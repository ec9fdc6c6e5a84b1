// Manager::CUserManager and Manager::CUserManagerEx: the device's one user.
//
// A CUserManager is made for every lookup and reads the user of the table
// "Service" once, when it is made (the password turned back into plain
// text); later changes of the table reach only objects made afterwards. Its
// lock serialises changes of the record; login reads it without the lock,
// since each object is used by the thread that looked it up.
// CUserManagerEx is a process-wide facade for the settings dialog; it keeps
// the user manager that existed when it was first looked up.
#pragma once

#include <json/value.h>

#include "app/local/IUserManager.h"
#include "infra/component/ComPtr.h"
#include "infra/component/ProcessComponent.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace Manager {

class CUserManager : public IUserManager
{
public:
    CUserManager();
    ~CUserManager() override;

    void destroy() override;
    Infra::CVersion getVersion() override;

    bool addUser(const Json::Value& user) override;
    bool modifyUser(const std::string& name, const Json::Value& user) override;
    bool modifyPassword(const std::string& name, const std::string& newPassword,
                        const std::string& oldPassword) override;
    bool getUserInfo(const std::string& name, Json::Value& user) override;
    bool login(const Component::ServerInfo& info) override;

private:
    Json::Value m_user; // {"Name", "Password" (plain)}; null without a "Service" table
    Infra::CMutex m_lock;
};

// The process-wide object is made on first use (instance()).
class CUserManagerEx : public Component::TProcessComponent<CUserManagerEx, IUserManagerEx>
{
public:
    Infra::CVersion getVersion() override;

    bool modifyUser(const char* name, const Json::Value& user) override;
    bool modifyPassword(const char* name, const char* newPassword, const char* oldPassword) override;

private:
    friend class Component::TProcessComponent<CUserManagerEx, IUserManagerEx>;
    CUserManagerEx();
    ~CUserManagerEx() override;

    Component::TComPtr<IUserManager> m_userManager;
};

} // namespace Manager
} // namespace Zolva
