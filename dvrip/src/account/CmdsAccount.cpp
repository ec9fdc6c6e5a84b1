#include "dvrip/src/account/CmdsAccount.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <json/value.h>

#include "app/local/IUserManager.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/account/AccountRecords.h"
#include "infra/component/ChannelComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr uint8_t kReplyCommand = 0xB5;

enum Operation : uint8_t {
    opAuthorityList = 1,
    opAddGroup = 2,
    opDeleteGroup = 3,
    opModifyGroup = 4,
    opQueryGroup = 5,
    opAddUser = 6,
    opDeleteUser = 7,
    opModifyUser = 8,
    opQueryUser = 9,
    opModifyPassword = 10,
};

// The text before the first ':' and the rest; the whole text and an empty
// rest without one.
void splitFirstColon(const std::string& text, std::string& first, std::string& rest)
{
    size_t at = text.find(':');
    first = text.substr(0, at);
    rest = at == std::string::npos ? std::string() : text.substr(at + 1);
}

// Request texts are C texts: they end at the first zero byte.
std::string cText(const uint8_t* data, size_t length)
{
    if (length == 0)
        return std::string();
    const char* p = reinterpret_cast<const char*>(data);
    return std::string(p, strnlen(p, length));
}

}  // namespace

COperation* makeAccount(conn* c)
{
    return new CmdsAccount(c);
}

CmdsAccount::CmdsAccount(conn* c)
{
    m_OprConn = c;
}

CmdsAccount::~CmdsAccount() = default;

int CmdsAccount::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    return m_state;
}

int CmdsAccount::OnOpStOnCommand()
{
    m_state = stateFinished;
    m_selfOnly = false;
    uint32_t extLength = 0;
    const uint8_t* ext = extension(extLength);
    std::vector<uint8_t> payload;
    AccountPayloadStatus status =
        prepareAccountPayload(m_packing, m_pDVRIPHead, ext, extLength, m_cipherName, m_cipherParams, payload);
    if (status != accountPayloadReady)
        return m_state;
    // The change operations read their text by the 16-bit length of the
    // header (for an enciphered request: of the plain text).
    const bool plain = !(m_pDVRIPHead[9] & 0x01);
    const size_t announced = (plain ? readLE16(m_pDVRIPHead + kHdrExtLen) : payload.size()) & 0xFFFF;
    m_fullText = cText(payload.data(), payload.size());
    m_text = cText(payload.data(), std::min(payload.size(), announced));
    if (!checkAuth()) {
        DVRIP_ERROR("%s:%d,checkAuth is failed!\n", __FILE__, __LINE__);
        return m_state;
    }
    dispatch();
    return m_state;
}

bool CmdsAccount::checkAuth()
{
    const uint8_t op = m_pDVRIPHead[8];
    std::string user;
    if (CUserHelper* helper = GetOperator())
        helper->getUserName(user);
    bool self = false;
    if (op == opModifyPassword || op == opModifyUser) {
        std::vector<std::string> fields = splitFields(m_fullText, ":", false);
        if ((op == opModifyPassword && fields.size() != 4) || (op == opModifyUser && fields.empty())) {
            resetReplyHead(kReplyCommand);
            sendResult(resultFieldCount);
            return false;
        }
        self = !user.empty() && fields[0] == user;
    }
    if (requestAllowed())
        return true;
    if (self) {
        // A user may change his own password and record, but not the
        // rights that record carries.
        m_selfOnly = op == opModifyUser;
        return true;
    }
    logRefused();
    resetReplyHead(kReplyCommand);
    sendResult(resultNoAuthority);
    return false;
}

void CmdsAccount::dispatch()
{
    resetReplyHead(kReplyCommand);
    switch (m_pDVRIPHead[8]) {
    case opAuthorityList:
        onAuthorityList();
        break;
    case opAddGroup:
        onAddGroup();
        break;
    case opDeleteGroup:
        onDelete("delete group", &Manager::IUserManager::deleteGroup);
        break;
    case opModifyGroup:
        onModifyGroup();
        break;
    case opQueryGroup:
        onQueryGroup();
        break;
    case opAddUser:
        onAddUser();
        break;
    case opDeleteUser:
        onDelete("delete user", &Manager::IUserManager::deleteUser);
        break;
    case opModifyUser:
        onModifyUser();
        break;
    case opQueryUser:
        onQueryUser();
        break;
    case opModifyPassword:
        onModifyPassword();
        break;
    default:
        DVRIP_WARN("%s:%d, account operation %d is unknown\n", __FILE__, __LINE__, m_pDVRIPHead[8]);
        break;
    }
}

Component::TComPtr<Manager::IUserManager> CmdsAccount::userManager(bool queryForm)
{
    Component::TComPtr<Manager::IUserManager> users =
        Component::getComponentInstance<Manager::IUserManager>(loginSelection());
    if (!users) {
        if (queryForm)
            DVRIP_ERROR("%s::%s:%d Failed to get user manager component!\n", __FILE__, __func__, __LINE__);
        else
            DVRIP_ERROR("%s:%d Failed to get user manager component!\n", __FILE__, __LINE__);
        sendResult(resultFailed);
    }
    return users;
}

int CmdsAccount::failureCode(Manager::IUserManager* users)
{
    int code = 0;
    if (!users->getErrorNo(code) || code == 0)
        code = resultFailed;
    return code;
}

void CmdsAccount::finishChange(const char* what, const std::string& name, bool ok, Manager::IUserManager* users)
{
    int code = ok ? static_cast<int>(resultDone) : failureCode(users);
    DVRIP_INFO("%s:%d %s %s %s, errorno = %d!!!\n", __FILE__, __LINE__, what, name.c_str(),
               code == resultDone ? "succeed" : "failed", code);
    sendResult(code);
}

void CmdsAccount::onAuthorityList()
{
    Component::TComPtr<Manager::IUserManager> users = userManager(false);
    if (!users)
        return;
    Json::Value list;
    if (!users->getAuthorityList(list) || !list.isArray() || list.empty()) {
        sendResult(resultFailed);
        return;
    }
    std::string text;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const std::string name = Utils::jsonToString(list[i]);
        if (i > 0)
            text += "&&";
        text += std::to_string(i + 1) + ":" + name + ":" + name;
    }
    sendText(text, resultDone);
}

void CmdsAccount::onAddGroup()
{
    Component::TComPtr<Manager::IUserManager> users = userManager(false);
    if (!users)
        return;
    CAuthorityNames* names = CAuthorityNames::instance();
    names->load(users.get());
    Json::Value group = parseGroupItem(m_text, *names);
    bool ok = users->addGroup(group) && users->saveFile();
    finishChange("add group", Utils::jsonGetString(group, "Name"), ok, users.get());
}

void CmdsAccount::onDelete(const char* what, bool (Manager::IUserManager::*remove)(const std::string&))
{
    Component::TComPtr<Manager::IUserManager> users = userManager(false);
    if (!users)
        return;
    bool ok = (users.get()->*remove)(m_text) && users->saveFile();
    finishChange(what, m_text, ok, users.get());
}

void CmdsAccount::onModifyGroup()
{
    Component::TComPtr<Manager::IUserManager> users = userManager(false);
    if (!users)
        return;
    std::string oldName, record;
    splitFirstColon(m_text, oldName, record);
    CAuthorityNames* names = CAuthorityNames::instance();
    names->load(users.get());
    Json::Value group = parseGroupItem(record, *names);
    bool ok = users->modifyGroup(oldName, group) && users->saveFile();
    finishChange("modify group", oldName, ok, users.get());
}

void CmdsAccount::onQueryGroup()
{
    Component::TComPtr<Manager::IUserManager> users = userManager(true);
    if (!users)
        return;
    CAuthorityNames* names = CAuthorityNames::instance();
    names->load(users.get());
    Json::Value groups;
    users->getGroupInfoAll(groups);
    std::string text;
    if (!m_fullText.empty()) {
        Json::Value group;
        if (users->getGroupInfo(m_fullText, group))
            text = formatGroup(group, *names);
    } else if (groups.isArray()) {
        for (Json::ArrayIndex i = 0; i < groups.size(); ++i) {
            if (i > 0)
                text += "&&";
            text += formatGroup(groups[i], *names);
        }
    }
    if (text.empty()) {
        sendResult(resultFailed);
        return;
    }
    sendText(text, resultDone);
}

void CmdsAccount::onAddUser()
{
    Component::TComPtr<Manager::IUserManager> users = userManager(false);
    if (!users)
        return;
    CAuthorityNames* names = CAuthorityNames::instance();
    names->load(users.get());
    Json::Value groups;
    users->getGroupInfoAll(groups);
    Json::Value user;
    parseUserItem(m_text, groups, *names, user);
    const std::string name = Utils::jsonGetString(user, "Name");
    std::string converted;
    if (!users->convertPassword(name, Utils::jsonGetString(user, "Password"), converted)) {
        // Never store a user whose password could not be converted: he
        // would have an empty one.
        int code = failureCode(users.get());
        DVRIP_INFO("%s:%d add user %s failed, errorno = %d!!!\n", __FILE__, __LINE__, name.c_str(), code);
        sendResult(code);
        return;
    }
    user["Password"] = converted;
    bool ok = users->addUser(user) && users->saveFile();
    finishChange("add user", name, ok, users.get());
}


void CmdsAccount::onModifyUser()
{
    Component::TComPtr<Manager::IUserManager> users = userManager(false);
    if (!users)
        return;
    std::string oldName, record;
    splitFirstColon(m_text, oldName, record);
    CAuthorityNames* names = CAuthorityNames::instance();
    names->load(users.get());
    Json::Value groups;
    users->getGroupInfoAll(groups);
    Json::Value user;
    int fields = parseUserItem(record, groups, *names, user);
    Json::Value existing;
    if (!users->getUserInfo(oldName, existing) || !existing.isObject()) {
        DVRIP_WARN("%s(%d)--", __FILE__, __LINE__);
        DVRIP_WARN("Can not find user(%s) want to modify\n", oldName.c_str());
        sendResult(resultNoSuchUser);
        return;
    }
    if (m_selfOnly &&
        (Utils::jsonGetString(user, "Group") != Utils::jsonGetString(existing, "Group") ||
         formatAuthorityIndexes(Utils::jsonMember(user, "AuthorityList"), *names) !=
             formatAuthorityIndexes(Utils::jsonMember(existing, "AuthorityList"), *names))) {
        DVRIP_ERROR("%s:%d user %s may not change his own group or rights\n", __FILE__, __LINE__,
                    oldName.c_str());
        sendResult(resultNoAuthority);
        return;
    }
    // A modification never changes the password.
    if (existing.isMember("Password"))
        user["Password"] = existing["Password"];
    else
        user.removeMember("Password");
    if (fields < 7) {
        if (existing.isMember("Sharable"))
            user["Sharable"] = existing["Sharable"];
        else
            user.removeMember("Sharable");
    }
    bool ok = users->modifyUser(oldName, user) && users->saveFile();
    finishChange("modify user", oldName, ok, users.get());
}

void CmdsAccount::onQueryUser()
{
    Component::TComPtr<Manager::IUserManager> users = userManager(true);
    if (!users)
        return;
    Json::Value all;
    if (!users->getUserInfoAll(all) || all.isNull()) {
        DVRIP_WARN("%s::%s:%d users is null!\n", __FILE__, __func__, __LINE__);
        sendResult(resultFailed);
        return;
    }
    CAuthorityNames* names = CAuthorityNames::instance();
    names->load(users.get());
    Json::Value groups;
    users->getGroupInfoAll(groups);
    std::string text;
    if (!m_fullText.empty()) {
        Json::Value user;
        if (users->getUserInfo(m_fullText, user) && user.isObject())
            text = formatUser(user, groups, *names);
    } else if (all.isArray()) {
        for (Json::ArrayIndex i = 0; i < all.size(); ++i) {
            if (i > 0)
                text += "&&";
            text += formatUser(all[i], groups, *names);
        }
    }
    if (text.empty()) {
        DVRIP_WARN("%s(%d)--", __FILE__, __LINE__);
        DVRIP_WARN("NONE result\n");
        sendResult(resultFailed);
        return;
    }
    sendText(text, resultDone);
}

void CmdsAccount::onModifyPassword()
{
    std::vector<std::string> fields = splitFields(m_text, ":", false);
    if (fields.size() != 4) {
        sendResult(resultFieldCount);
        return;
    }
    if (fields[2] != fields[3]) {
        DVRIP_WARN("%s(%d)--", __FILE__, __LINE__);
        DVRIP_WARN("Pwd not match\n");
        sendResult(resultPasswordsDiffer);
        return;
    }
    Component::TComPtr<Manager::IUserManager> users = userManager(false);
    if (!users)
        return;
    bool ok = users->changePassword(fields[0], fields[2], fields[1]) && users->saveFile();
    finishChange("modify password", fields[0], ok, users.get());
}

void CmdsAccount::sendResult(int code)
{
    m_sendHead[8] = m_pDVRIPHead[8];
    m_sendHead[9] = 0;
    m_sendHead[12] = static_cast<uint8_t>(code);
    writeLE32(m_sendHead + kHdrExtLen, 0);
    if (SendBackHead(0, m_sendHead) < 0)
        DVRIP_WARN("%s:%d, account reply not sent\n", __FILE__, __LINE__);
}

void CmdsAccount::sendText(const std::string& text, int code)
{
    m_sendHead[8] = m_pDVRIPHead[8];
    m_sendHead[12] = static_cast<uint8_t>(code);
    std::vector<std::vector<uint8_t>> messages;
    if (!buildAccountTextReply(m_sendHead, m_pDVRIPHead, text, m_cipherName, m_cipherParams, messages))
        return;
    for (const std::vector<uint8_t>& m : messages) {
        if (SendRaw(0, m.data(), static_cast<uint32_t>(m.size())) < 0) {
            DVRIP_WARN("%s:%d, account reply of %zu bytes not sent\n", __FILE__, __LINE__, m.size());
            return;
        }
    }
}

}  // namespace DVRIP
}  // namespace Zolva
