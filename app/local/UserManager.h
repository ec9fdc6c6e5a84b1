// Manager::CUserManager and Manager::CUserManagerEx: the device's one user.
//
// A CUserManager is made for every lookup and reads the user of the table
// "Service" (the password turned back into plain text) when it is made and
// again before it answers or changes the record, since another object or
// the settings window may have changed it. A changed name or password is
// stored in "Service" at once, so the next login sees it. A user added with
// addUser replaces the record of this object only: stored, it would replace
// the device's only account; saveFile then fails. Its lock serialises
// changes of the record; login reads it without the lock, since each object
// is used by the thread that looked it up.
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
    // True while the record is the stored account: its changes are stored
    // as they are made.
    bool saveFile() override;
    bool login(const Component::ServerInfo& info) override;

private:
    // Takes the account as "Service" holds it now, unless the record is an
    // added one.
    void reload();

    Json::Value m_user; // {"Name", "Password" (plain)}; null without a "Service" table
    bool m_added = false; // the record came from addUser and lives in this object only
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
