// CmdsAccount: user and group administration of one DVRIP connection
// (command 0xA6, reply 0xB5): the authority list, groups and users added,
// deleted, changed and listed through the session's user manager, and the
// password change. Requests may come split and enciphered (AccountPacking.h).
//
// One per connection, made on its first 0xA6 and deleted with it; runs on
// the DVRIP service thread. Keeps only the pieces of split requests between
// messages.
#pragma once

#include <cstdint>
#include <string>

#include "dvrip/src/account/AccountPacking.h"
#include "dvrip/src/core/CommandOperation.h"
#include "infra/component/ComPtr.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Manager {
class IUserManager;
}

namespace DVRIP {

class CmdsAccount : public CCommandOperation {
public:
    // Result codes of the reply's byte 12.
    enum Result {
        resultDone = 0,
        resultFieldCount = 1,
        resultFailed = 3,
        resultNoSuchUser = 4,
        resultPasswordsDiffer = 9,
        resultBadPassword = 13,
        resultNoAuthority = 14,
    };

    explicit CmdsAccount(conn* c);
    ~CmdsAccount() override;

    // The rights are checked after the payload is complete (checkAuth).
    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

private:
    bool checkAuth();
    void dispatch();

    void onAuthorityList();
    void onAddGroup();
    // Deletes the group or user the text names.
    void onDelete(const char* what, bool (Manager::IUserManager::*remove)(const std::string&));
    void onModifyGroup();
    void onQueryGroup();
    void onAddUser();
    void onModifyUser();
    void onQueryUser();
    void onModifyPassword();

    Component::TComPtr<Manager::IUserManager> userManager(bool queryForm);
    // The code of a refused change: the user manager's error number, or
    // resultFailed when it gives none.
    static int failureCode(Manager::IUserManager* users);
    // A change's result: logged and replied.
    void finishChange(const char* what, const std::string& name, bool ok, Manager::IUserManager* users);

    void sendResult(int code);
    void sendText(const std::string& text, int code);

    std::string m_cipherName;
    std::string m_cipherParams;
    CPacking m_packing;
    // The request's text as the rights check reads it (bytes 4..7 long) and
    // as the change operations read it (bytes 4..5 long).
    std::string m_fullText;
    std::string m_text;
    // The request passed only because it names the session's own user.
    bool m_selfOnly = false;
};

COperation* makeAccount(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
