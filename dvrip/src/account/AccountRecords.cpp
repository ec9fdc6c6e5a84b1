#include "dvrip/src/account/AccountRecords.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/local/IUserManager.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {

namespace {

int toInt(const std::string& text)
{
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The "Name" of the first group whose "Id" is `id`; false when none is.
bool groupNameOf(const Json::Value& groups, int id, std::string& name)
{
    if (!groups.isArray())
        return false;
    for (const Json::Value& group : groups) {
        if (Utils::jsonHasMember(group, "Id") && Utils::jsonGetInt(group, "Id") == id) {
            name = Utils::jsonGetString(group, "Name");
            return true;
        }
    }
    return false;
}

int groupIdOf(const Json::Value& groups, const std::string& name)
{
    if (!groups.isArray())
        return 0;
    for (const Json::Value& group : groups) {
        if (Utils::jsonMember(group, "Name").isString() && Utils::jsonGetString(group, "Name") == name)
            return Utils::jsonGetInt(group, "Id");
    }
    return 0;
}

}  // namespace

CAuthorityNames* CAuthorityNames::instance()
{
    static CAuthorityNames* names = new CAuthorityNames;
    return names;
}

bool CAuthorityNames::load(Manager::IUserManager* users)
{
    if (m_list.isArray() && m_list.size() > 0)
        return true;
    Json::Value list;
    if (users == nullptr || !users->getAuthorityList(list) || !list.isArray() || list.empty())
        return false;
    m_list = list;
    return true;
}

int CAuthorityNames::indexOf(const std::string& name) const
{
    if (!m_list.isArray())
        return -1;
    for (Json::ArrayIndex i = 0; i < m_list.size(); ++i) {
        if (m_list[i].isString() && m_list[i].asString() == name)
            return static_cast<int>(i);
    }
    return -1;
}

bool CAuthorityNames::nameAt(long index, std::string& name) const
{
    // Indexes come from the peer: only those inside the list name anything.
    if (!m_list.isArray() || index < 1 || static_cast<unsigned long>(index) > m_list.size())
        return false;
    name = Utils::jsonToString(m_list[static_cast<Json::ArrayIndex>(index - 1)]);
    return true;
}

void CAuthorityNames::reset()
{
    m_list = Json::Value();
}

std::string formatAuthorityIndexes(const Json::Value& authorityList, const CAuthorityNames& names)
{
    std::string out;
    if (!authorityList.isArray())
        return out;
    for (Json::ArrayIndex i = 0; i < authorityList.size(); ++i) {
        const std::string name = Utils::jsonToString(authorityList[i]);
        int index = names.indexOf(name);
        if (index < 0) {
            DVRIP_WARN("CmdsAccount::getAuthorityIndex no authoriry '%s'\n", name.c_str());
            continue;
        }
        if (!out.empty())
            out += ", ";
        out += std::to_string(index + 1);
    }
    return out;
}

Json::Value parseAuthorityIndexes(const std::string& text, const CAuthorityNames& names)
{
    std::vector<std::string> items = splitFields(text, ",", true);
    if (items.empty())
        return Json::Value();
    Json::Value list(Json::arrayValue);
    for (const std::string& item : items) {
        std::string name;
        if (names.nameAt(std::strtol(item.c_str(), nullptr, 10), name))
            list.append(name);
    }
    return list;
}

Json::Value parseGroupItem(const std::string& text, const CAuthorityNames& names)
{
    std::vector<std::string> fields = splitFields(text, ":", true);
    Json::Value group;
    if (fields.size() != 4)
        return group;
    group["Id"] = toInt(fields[0]);
    group["Name"] = fields[1];
    group["Memo"] = fields[3];
    Json::Value authorities = parseAuthorityIndexes(fields[2], names);
    if (!authorities.isNull())
        group["AuthorityList"] = authorities;
    return group;
}

int parseUserItem(const std::string& text, const Json::Value& groups, const CAuthorityNames& names,
                  Json::Value& user)
{
    std::vector<std::string> fields = splitFields(text, ":", true);
    const int count = static_cast<int>(fields.size());
    user = Json::Value(Json::objectValue);
    if (count != 6 && count != 7)
        return count;
    user["Id"] = toInt(fields[0]);
    user["Name"] = fields[1];
    user["Password"] = fields[2];
    std::string group;
    if (groupNameOf(groups, toInt(fields[3]), group))
        user["Group"] = group;
    Json::Value authorities = parseAuthorityIndexes(fields[4], names);
    if (!authorities.isNull())
        user["AuthorityList"] = authorities;
    user["Memo"] = fields[5];
    user["Sharable"] = count == 7 && toInt(fields[6]) == 1;
    return count;
}

std::string formatGroup(const Json::Value& group, const CAuthorityNames& names)
{
    return std::to_string(Utils::jsonGetInt(group, "Id")) + ":" + Utils::jsonGetString(group, "Name") + ":" +
           formatAuthorityIndexes(Utils::jsonMember(group, "AuthorityList"), names) + ":" +
           Utils::jsonGetString(group, "Memo");
}

std::string formatUser(const Json::Value& user, const Json::Value& groups, const CAuthorityNames& names)
{
    const int groupId = groupIdOf(groups, Utils::jsonGetString(user, "Group"));
    return std::to_string(Utils::jsonGetInt(user, "Id")) + ":" + Utils::jsonGetString(user, "Name") + ":" +
           kMaskedPassword + ":" + std::to_string(groupId) + ":" +
           formatAuthorityIndexes(Utils::jsonMember(user, "AuthorityList"), names) + ":" +
           Utils::jsonGetString(user, "Memo") + ":" + (Utils::jsonGetBool(user, "Sharable") ? "1" : "0");
}

}  // namespace DVRIP
}  // namespace Zolva
