// The password-recovery contact service over the program's JSON-RPC server,
// judged by passwd_find_client.py: enciphered and plain requests, and the
// permission of the session's user through a user manager of the test's own.
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IUserManager.h"
#include "infra/component/Component.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "rpcserver/host/tests/RpcHostFixture.h"
#include "rpcserver/securityapp/PasswdFindService.h"

namespace Zolva {
namespace SecurityApp {
namespace SecurityAppSvr {
namespace vl_test_PasswdFindServiceTest {

const char* const kClient = "rpcserver/securityapp/tests/passwd_find_client.py";

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

class CFakePasswdFind : public TFake<IPasswdFind> {
public:
    bool setContact(const char* contact, int mode) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_set = std::string(contact) + "/" + std::to_string(mode);
        return true;
    }
    bool getContact(std::string& contact, int& mode) override
    {
        contact = "owner@example.com";
        mode = 2;
        return true;
    }
    std::string set()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_set;
    }

private:
    std::mutex m_mutex;
    std::string m_set;
};

// The device's user manager (made before this one is registered), whose
// records say whether the user is reserved, with user groups by name.
class CFakeUsers : public TFake<Manager::IUserManager> {
public:
    CFakeUsers(bool reservedUser, const char* firstGroup, const char* secondGroup)
        : m_local(Component::getLocalInstance<Manager::IUserManager>())
    {
        set(reservedUser, firstGroup, secondGroup);
    }
    bool login(const Component::ServerInfo& info) override { return m_local->login(info); }
    bool getErrorNo(int& error) override { return m_local->getErrorNo(error); }
    bool getAuthorityList(Json::Value& list) override { return m_local->getAuthorityList(list); }
    bool getActiveUserInfoAll(Json::Value& users) override { return m_local->getActiveUserInfoAll(users); }
    bool kickOut(int id) override { return m_local->kickOut(id); }
    bool blockPeer(int id, int seconds) override { return m_local->blockPeer(id, seconds); }
    bool deriveAuth(const std::string& name, const std::string& derived, const std::string& random,
                    std::string& out) override
    {
        return m_local->deriveAuth(name, derived, random, out);
    }
    void set(bool reservedUser, const char* firstGroup, const char* secondGroup)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_reserved = reservedUser;
        m_groups = Json::Value(Json::arrayValue);
        m_groups.append(Json::Value(Json::objectValue))["Name"] = firstGroup;
        m_groups.append(Json::Value(Json::objectValue))["Name"] = secondGroup;
    }
    bool getUserInfo(const std::string& name, Json::Value& user) override
    {
        if (!m_local->getUserInfo(name, user))
            return false;
        std::lock_guard<std::mutex> guard(m_mutex);
        user["Reserved"] = m_reserved;
        return true;
    }
    bool getGroupInfoAll(Json::Value& out) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        out = m_groups;
        return true;
    }

private:
    const Component::TComPtr<Manager::IUserManager> m_local;
    std::mutex m_mutex;
    bool m_reserved = false;
    Json::Value m_groups;
};

// Registered after the device's own, so the session finds it.
class CFakeUsersFactory : public TFakeFactory<Manager::IUserManager> {
public:
    using TFakeFactory::TFakeFactory;
    using TFakeFactory::create;
    Component::IUnknown* create(int) override { return nullptr; }
};

class PasswdFindServiceTest : public RPCServer::RpcHostFixture {
protected:
    int run(const char* name) { return runClient(kClient, name); }
};

TEST_F(PasswdFindServiceTest, WithoutComponentPlainIsRefusedAndEncipheredFindsNoInstance)
{
    startHost();
    EXPECT_EQ(run("absent"), 0);
}

TEST_F(PasswdFindServiceTest, ReservedUserOfTheFirstGroupSetsTheContact)
{
    CFakePasswdFind find;
    TFakeFactory<IPasswdFind> factory(&find);
    CFakeUsers users(true, kUser, "user");
    CFakeUsersFactory usersFactory(&users);
    startHost();
    EXPECT_EQ(run("permitted"), 0);
    EXPECT_EQ(find.set(), "owner@example.com/1");
}

TEST_F(PasswdFindServiceTest, OtherUsersAreRefused)
{
    CFakePasswdFind find;
    TFakeFactory<IPasswdFind> factory(&find);
    CFakeUsers users(true, "operators", kUser);  // reserved, named as the second group
    CFakeUsersFactory usersFactory(&users);
    startHost();
    EXPECT_EQ(run("refused"), 0);
    users.set(false, kUser, "user");  // the first group's name, not reserved
    EXPECT_EQ(run("refused"), 0);
    EXPECT_EQ(find.set(), "");
}

TEST_F(PasswdFindServiceTest, KeepsOnlyTheUserNameOfTheLogin)
{
    CPasswdFindService* service = new CPasswdFindService;
    Json::Value login;
    login["UserName"] = "admin";
    login["Password"] = "secret";
    EXPECT_EQ(service->Init(login), 0);
    EXPECT_EQ(service->userName(), "admin");
    service->Close();  // deletes it
}

} // namespace
} // namespace SecurityAppSvr
} // namespace SecurityApp
} // namespace Zolva
