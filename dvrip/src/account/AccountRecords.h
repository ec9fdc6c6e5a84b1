// The text records of the account command (0xA6) and their JSON forms for
// the user manager: group and user records, authority indexes (1-based
// positions in the user manager's authority list) and the process-wide
// authority list they are mapped through.
//
// Pure conversions apart from CAuthorityNames, which fills itself once from
// a user manager; all of it runs on the DVRIP service thread.
#pragma once

#include <string>
#include <vector>

#include <json/value.h>

namespace Zolva {
namespace Manager {
class IUserManager;
}

namespace DVRIP {

// The authority names the indexes of records stand for. Filled from the
// user manager's authority list the first time it is needed and the list
// could be had; not refreshed afterwards.
class CAuthorityNames {
public:
    static CAuthorityNames* instance();

    // Fills the list when it is still empty; false when it has no entries.
    bool load(Manager::IUserManager* users);
    // 0-based position of a name, -1 when it is not in the list.
    int indexOf(const std::string& name) const;
    // The name at 1-based position `index`; false outside the list.
    bool nameAt(long index, std::string& name) const;
    const Json::Value& list() const { return m_list; }

    // Forgets the list (tests).
    void reset();

private:
    Json::Value m_list;
};

// Passwords never leave the device in a user record.
constexpr const char* kMaskedPassword = "******";

// "1, 3, 4" for the names of an "AuthorityList": names not in the list are
// left out.
std::string formatAuthorityIndexes(const Json::Value& authorityList, const CAuthorityNames& names);
// The names of a comma-separated index list; indexes outside the list are
// left out. Null when the text holds no index at all.
Json::Value parseAuthorityIndexes(const std::string& text, const CAuthorityNames& names);

// "Id:Name:indexes:Memo" -> group object; null unless there are exactly four
// fields.
Json::Value parseGroupItem(const std::string& text, const CAuthorityNames& names);
// "Id:Name:Password:groupId:indexes:Memo[:Sharable]" -> user object, the
// group named by the first group of `groups` with that "Id". Answers the
// number of fields; the object stays empty unless there are 6 or 7.
int parseUserItem(const std::string& text, const Json::Value& groups, const CAuthorityNames& names,
                  Json::Value& user);

std::string formatGroup(const Json::Value& group, const CAuthorityNames& names);
// The reply form with seven fields; the password is shown as kMaskedPassword.
std::string formatUser(const Json::Value& user, const Json::Value& groups, const CAuthorityNames& names);

}  // namespace DVRIP
}  // namespace Zolva
