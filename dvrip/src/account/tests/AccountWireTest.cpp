// User and group administration (0xA6) on the real DVRIP service after a
// real login, with an independent Python client: this device's answers, the
// record texts over a user manager of the test's own, the rights of a user
// who may only change himself, and an enciphered request in pieces.
#include <cstdlib>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IUserManager.h"
#include "dvrip/src/account/AccountRecords.h"
#include "dvrip/src/tests/AdminWireFixture.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FlipCipher.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {
namespace AdminTest {
namespace vl_test_AccountWireTest {

Json::Value parse(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

// Users and groups of the test; changes are recorded, not applied.
class FakeUserManager : public DVRIPTest::TFake<Manager::IUserManager> {
public:
    FakeUserManager()
    {
        authorities = parse(R"(["ShutDown", "Monitor", "Account"])");
        groups = parse(R"([{"Id": 1, "Name": "admin", "AuthorityList": ["ShutDown", "Monitor", "Account"],
                             "Memo": "all"},
                            {"Id": 2, "Name": "user", "Memo": ""}])");
        users = parse(R"([{"Id": 1, "Name": "admin", "Password": "stored", "Group": "admin",
                            "AuthorityList": ["Monitor", "Gone", "Account"], "Memo": "m", "Sharable": true},
                           {"Id": 2, "Name": "bob", "Password": "bobpw", "Group": "user", "Memo": "x",
                            "Sharable": false}])");
    }

    bool login(const Component::ServerInfo&) override { return true; }
    bool getAuthorityList(Json::Value& list) override
    {
        list = authorities;
        return true;
    }
    bool getErrorNo(int& error) override
    {
        error = m_error;
        return true;
    }
    bool getGroupInfoAll(Json::Value& list) override
    {
        list = groups;
        return true;
    }
    bool getGroupInfo(const std::string& name, Json::Value& group) override { return find(groups, name, group); }
    bool getUserInfoAll(Json::Value& list) override
    {
        list = users;
        return true;
    }
    bool getUserInfo(const std::string& name, Json::Value& user) override { return find(users, name, user); }
    bool addGroup(const Json::Value& group) override { return change("addGroup", group, group["Name"] != "refused"); }
    bool addUser(const Json::Value& user) override { return change("addUser", user, true); }
    bool modifyUser(const std::string& name, const Json::Value& user) override
    {
        return change("modifyUser " + name, user, true);
    }
    bool convertPassword(const std::string& name, const std::string& password, std::string& out) override
    {
        if (name == "weak")
            return fail(13);
        out = "converted:" + password;
        return true;
    }
    bool changePassword(const std::string& name, const std::string& newPassword,
                        const std::string& oldPassword) override
    {
        Json::Value record;
        record["new"] = newPassword;
        record["old"] = oldPassword;
        return change("changePassword " + name, record, true);
    }
    bool saveFile() override { return true; }

    std::vector<std::string> callNames()
    {
        Infra::CGuard guard(m_lock);
        std::vector<std::string> out;
        for (auto& c : calls)
            out.push_back(c.first);
        return out;
    }

    Json::Value authorities, groups, users;
    std::vector<std::pair<std::string, Json::Value>> calls;

private:
    static bool find(const Json::Value& list, const std::string& name, Json::Value& out)
    {
        for (const Json::Value& v : list) {
            if (v["Name"].asString() == name) {
                out = v;
                return true;
            }
        }
        return false;
    }
    bool fail(int error)
    {
        m_error = error;
        return false;
    }
    bool change(const std::string& what, const Json::Value& record, bool ok)
    {
        Infra::CGuard guard(m_lock);
        calls.emplace_back(what, record);
        return ok || fail(42);
    }

    Infra::CMutex m_lock;
    int m_error = 0;
};

class FakeUserManagerFactory : public Manager::IUserManager::IFactory {
public:
    explicit FakeUserManagerFactory(FakeUserManager* users) : m_users(users)
    {
        registerFactory(Manager::IUserManager::iid());
    }
    ~FakeUserManagerFactory() override { unregisterFactory(Manager::IUserManager::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int) override { return nullptr; }
    Component::IUnknown* create() override { return m_users; }

private:
    FakeUserManager* m_users;
};

using AccountWireTest = AdminWireFixture;

TEST_F(AccountWireTest, ThisDevicesAnswers)
{
    start();
    runAdmin("account_system");
}

TEST_F(AccountWireTest, RecordsThroughAUserManager)
{
    start();
    FakeUserManager users;
    FakeUserManagerFactory factory(&users);
    runAdmin("account_fake");

    std::vector<std::pair<std::string, Json::Value>>& calls = users.calls;
    ASSERT_EQ(users.callNames(), (std::vector<std::string>{"modifyUser bob", "modifyUser bob", "addUser",
                                                           "addGroup", "changePassword bob"}));
    // Six fields: the stored password and "Sharable" stay.
    EXPECT_EQ(calls[0].second, parse(R"({"Id": 2, "Name": "bob", "Password": "bobpw", "Group": "admin",
                                         "AuthorityList": ["ShutDown", "Account"], "Memo": "six",
                                         "Sharable": false})"));
    // Seven fields: "Sharable" from the record; indexes outside the list
    // are left out.
    EXPECT_EQ(calls[1].second, parse(R"({"Id": 2, "Name": "bobby", "Password": "bobpw", "Group": "user",
                                         "AuthorityList": ["Monitor"], "Memo": "seven", "Sharable": true})"));
    EXPECT_EQ(calls[2].second, parse(R"({"Id": 7, "Name": "carl", "Password": "converted:pw", "Group": "user",
                                         "AuthorityList": ["ShutDown"], "Memo": "memo", "Sharable": true})"));
    EXPECT_EQ(calls[4].second, parse(R"({"new": "n", "old": "old"})"));
}

TEST_F(AccountWireTest, WithoutTheRightAUserChangesOnlyHisOwnPasswordAndMemoAndDoesNotUpgrade)
{
    start();
    CLackingRightClientFactory clients({"Account", "SysUpdate"});
    FakeUserManager users;
    FakeUserManagerFactory factory(&users);
    runAdmin("account_rights");
    EXPECT_EQ(users.callNames(), (std::vector<std::string>{"changePassword admin", "modifyUser admin"}));
}

TEST_F(AccountWireTest, EncipheredRequestInPiecesGetsAnEncipheredReply)
{
    start();
    FakeUserManager users;
    FakeUserManagerFactory factory(&users);
    DVRIPTest::FlipCipher cipher;
    DVRIPTest::TFakeFactory<RPCServer::IRPCCipher> cipherFactory(&cipher);
    runAdmin("account_cipher");
}

TEST(AccountRecords, FieldCountsAndAuthorityIndexes)
{
    FakeUserManager users;
    CAuthorityNames names;
    ASSERT_TRUE(names.load(&users));
    struct Case {
        const char* text;
        int fields;
        const char* user;
    } cases[] = {
        {"1:a:p:1:3:m", 6, R"({"Id":1,"Name":"a","Password":"p","Group":"admin","AuthorityList":["Account"],
                               "Memo":"m","Sharable":false})"},
        {"1:a:p:9::m:1", 7, R"({"Id":1,"Name":"a","Password":"p","Memo":"m","Sharable":true})"},
        {"1:a:p:1:0, -1, 4:m:2", 7, R"({"Id":1,"Name":"a","Password":"p","Group":"admin","AuthorityList":[],
                                        "Memo":"m","Sharable":false})"},
        {"1:a:p:1:3", 5, "{}"},
        {"1:a:p:1:3:m:1:x", 8, "{}"},
        {"", 0, "{}"},
    };
    for (const Case& c : cases) {
        Json::Value user;
        EXPECT_EQ(parseUserItem(c.text, users.groups, names, user), c.fields) << c.text;
        EXPECT_EQ(user, parse(c.user)) << c.text;
    }
    EXPECT_EQ(parseGroupItem("3:g:3, 1:memo", names),
              parse(R"({"Id":3,"Name":"g","AuthorityList":["Account","ShutDown"],"Memo":"memo"})"));
    EXPECT_TRUE(parseGroupItem("3:g:3", names).isNull());
    // The reply form never shows a password.
    EXPECT_EQ(formatUser(users.users[0], users.groups, names), "1:admin:******:1:2, 3:m:1");
}

}  // namespace
}  // namespace AdminTest
}  // namespace DVRIP
}  // namespace Zolva
