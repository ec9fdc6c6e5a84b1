#include "app/local/UserManager.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/component/ComponentError.h"
#include "infra/infra3/Error.h"

namespace vl_test_UserManagerTest {
namespace {

using namespace Zolva;
using Component::ServerInfo;
using Component::TComPtr;
using Manager::IUserManager;
using Manager::IUserManagerEx;

class UserManagerTest : public LocalTest::LocalDeviceFixture
{
protected:
    // "Service" with the user and the password in stored (scrambled) form.
    void configure(const std::string& name, const std::string& password)
    {
        Json::Value service(Json::objectValue);
        service["SrvName"] = "Vistrel";
        service["Name"] = name;
        service["Password"] = Manager::scramblePassword(password);
        loadConfig();
        ASSERT_TRUE(setTable("Service", service));
    }

    static TComPtr<IUserManager> users()
    {
        return Component::getLocalInstance<IUserManager>();
    }

    static bool login(const char* user, const char* password, const char* type, const char* random = "")
    {
        ServerInfo info {};
        info.userName = user;
        info.password = password;
        info.passwordType = type;
        info.random = random;
        TComPtr<IUserManager> u = users();
        return u && u->login(info);
    }
};

TEST_F(UserManagerTest, StoredPasswordIsServedPlain)
{
    configure("admin", "s3cret!");
    Json::Value user;
    ASSERT_TRUE(users()->getUserInfo("anyone", user));
    EXPECT_EQ(user["Name"], Json::Value("admin"));
    EXPECT_EQ(user["Password"], Json::Value("s3cret!"));
}

TEST_F(UserManagerTest, LoginCases)
{
    configure("admin", "s3cret!");
    const std::string digest = Manager::computeLoginDigest("admin", "8641", "s3cret!");
    std::string lower = digest;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string otherRandom = Manager::computeLoginDigest("admin", "8642", "s3cret!");
    struct Case {
        const char* what;
        const char* user;
        const char* password;
        const char* type;
        const char* random;
        bool ok;
    } cases[] = {
        {"plain", "admin", "s3cret!", "Plain", "", true},
        {"plain, wrong password", "admin", "s3cret", "Plain", "", false},
        {"plain, wrong user", "root", "s3cret!", "Plain", "", false},
        {"plain, user in other case", "Admin", "s3cret!", "Plain", "", false},
        {"digest", "admin", digest.c_str(), "Default", "8641", true},
        {"digest in lower case", "admin", lower.c_str(), "Default", "8641", false},
        {"digest of another random", "admin", otherRandom.c_str(), "Default", "8641", false},
        {"plain password as digest", "admin", "s3cret!", "Default", "8641", false},
        {"digest as plain password", "admin", digest.c_str(), "Plain", "8641", false},
        {"unknown type", "admin", "s3cret!", "OldDigest", "", false},
        {"no type", "admin", "s3cret!", nullptr, "", false},
        {"no user", nullptr, "s3cret!", "Plain", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(login(c.user, c.password, c.type, c.random), c.ok) << c.what;
    }
}

// Where the crypto library gives no MD5 there is no login digest: no
// digest login succeeds, also not one that sends the text a failed digest
// could be mistaken for.
TEST_F(UserManagerTest, NoDigestLoginWithoutMd5)
{
    configure("admin", "s3cret!");
    const std::string digest = Manager::computeLoginDigest("admin", "8641", "s3cret!");
    ASSERT_EQ(EVP_set_default_properties(nullptr, "fips=yes"), 1);
    const std::string none = Manager::computeLoginDigest("admin", "8641", "s3cret!");
    const bool asDigest = login("admin", digest.c_str(), "Default", "8641");
    const bool zeros = login("admin", std::string(32, '0').c_str(), "Default", "8641");
    const bool empty = login("admin", "", "Default", "8641");
    const bool plain = login("admin", "s3cret!", "Plain");
    ASSERT_EQ(EVP_set_default_properties(nullptr, ""), 1);
    EXPECT_EQ(none, "");
    EXPECT_FALSE(asDigest);
    EXPECT_FALSE(zeros);
    EXPECT_FALSE(empty);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(login("admin", digest.c_str(), "Default", "8641"));
}

// Without a configured user nobody gets in, also not with the empty name
// and the empty password that an absent table reads as.
TEST_F(UserManagerTest, NoServiceTableNoLogin)
{
    loadConfig();
    const std::string emptyDigest = Manager::computeLoginDigest("", "1", "");
    EXPECT_FALSE(login("", "", "Plain"));
    EXPECT_FALSE(login("", emptyDigest.c_str(), "Default", "1"));
    EXPECT_FALSE(login(nullptr, nullptr, "Plain"));

    ASSERT_TRUE(setTable("Service", Json::Value(Json::objectValue)));
    EXPECT_FALSE(login("", "", "Plain"));

    Json::Value user;
    ASSERT_TRUE(setTable("Service", Json::Value("not a table")));
    ASSERT_TRUE(users()->getUserInfo("", user));
    EXPECT_FALSE(login("", "", "Plain"));
}

TEST_F(UserManagerTest, EveryObjectReadsTheCurrentTable)
{
    configure("admin", "one");
    TComPtr<IUserManager> before = users();
    Json::Value service = getTable("Service");
    service["Password"] = Manager::scramblePassword("two");
    ASSERT_TRUE(setTable("Service", service));
    TComPtr<IUserManager> after = users();
    ASSERT_TRUE(before && after);
    EXPECT_NE(before.get(), after.get());

    Json::Value user;
    before->getUserInfo("", user);
    EXPECT_EQ(user["Password"], Json::Value("two"));
    // An object made before the change compares with the stored password.
    EXPECT_FALSE(before->modifyPassword("admin", "three", "one"));
    EXPECT_TRUE(before->modifyPassword("admin", "three", "two"));
    after->getUserInfo("", user);
    EXPECT_EQ(user["Password"], Json::Value("three"));

    // The one-argument creation answers no object.
    TComPtr<IUserManager> none =
        Component::getComponentInstance<IUserManager>(0, Component::localClassId, Component::emptyServerInfo);
    EXPECT_FALSE(none);
}

// A changed name or password is stored at once, and the next login takes
// it; the rest of "Service" stays.
TEST_F(UserManagerTest, ChangesAreStored)
{
    configure("admin", "old");
    TComPtr<IUserManager> u = users();
    Json::Value user;

    EXPECT_FALSE(u->modifyPassword("admin", "new", "wrong"));
    EXPECT_FALSE(u->modifyPassword("admin", "", "old"));
    // The stored form keeps 31 characters; a byte that scrambles to zero
    // would cut it short.
    EXPECT_FALSE(u->modifyPassword("admin", std::string(32, 'x'), "old"));
    EXPECT_FALSE(u->modifyPassword("admin", std::string("ab\x02" "cd"), "old"));
    EXPECT_EQ(getTable("Service")["Password"], Json::Value(Manager::scramblePassword("old")));
    EXPECT_TRUE(u->modifyPassword("ignored", std::string(31, 'x'), "old"));
    EXPECT_TRUE(u->modifyPassword("ignored", "new", std::string(31, 'x')));
    u->getUserInfo("", user);
    EXPECT_EQ(user["Password"], Json::Value("new"));
    EXPECT_EQ(getTable("Service")["Password"], Json::Value(Manager::scramblePassword("new")));
    EXPECT_EQ(getTable("Service")["SrvName"], Json::Value("Vistrel"));
    EXPECT_TRUE(login("admin", "new", "Plain"));
    EXPECT_FALSE(login("admin", "old", "Plain"));

    Json::Value renamed(Json::objectValue);
    renamed["Name"] = "operator";
    renamed["Password"] = "ignored";
    EXPECT_TRUE(u->modifyUser("admin", renamed));
    EXPECT_TRUE(u->modifyUser("admin", renamed)) << "an unchanged name";
    EXPECT_FALSE(u->modifyUser("admin", Json::Value(Json::objectValue)));
    renamed["Name"] = "";
    EXPECT_FALSE(u->modifyUser("admin", renamed)) << "nobody could log in";
    u->getUserInfo("", user);
    EXPECT_EQ(user["Name"], Json::Value("operator"));
    EXPECT_EQ(user["Password"], Json::Value("new"));
    EXPECT_EQ(getTable("Service")["Name"], Json::Value("operator"));
    EXPECT_TRUE(login("operator", "new", "Plain"));
    EXPECT_TRUE(u->saveFile()) << "nothing is left to save";

    Infra::setLastError(0);
    EXPECT_FALSE(u->deleteUser("x"));
    EXPECT_EQ(Infra::getLastError(), Component::errorNotImplemented);
}

// An added user replaces the object's record only: the device's account
// stays as stored, also through later changes of that record.
TEST_F(UserManagerTest, AnAddedUserIsNotStored)
{
    configure("admin", "old");
    TComPtr<IUserManager> u = users();
    Json::Value partial(Json::objectValue);
    partial["Name"] = "x";
    EXPECT_FALSE(u->addUser(partial));
    partial["Password"] = "y";
    EXPECT_TRUE(u->addUser(partial));
    Json::Value user;
    u->getUserInfo("", user);
    EXPECT_EQ(user, partial);

    // Its known password does not open the stored account.
    EXPECT_TRUE(u->modifyPassword("x", "z", "y"));
    Json::Value renamed(Json::objectValue);
    renamed["Name"] = "w";
    EXPECT_TRUE(u->modifyUser("x", renamed));
    u->getUserInfo("", user);
    EXPECT_EQ(user["Name"], Json::Value("w"));
    EXPECT_EQ(user["Password"], Json::Value("z"));
    Infra::setLastError(0);
    EXPECT_FALSE(u->saveFile());
    EXPECT_EQ(Infra::getLastError(), Component::errorNotImplemented);
    EXPECT_EQ(getTable("Service")["Name"], Json::Value("admin"));
    EXPECT_EQ(getTable("Service")["Password"], Json::Value(Manager::scramblePassword("old")));
    EXPECT_TRUE(login("admin", "old", "Plain"));
}

// The facade reports what the user manager answered (a wrong old password
// is a failure, not a success).
TEST_F(UserManagerTest, FacadePassesTheResultThrough)
{
    configure("admin", "old");
    TComPtr<IUserManagerEx> ex = Component::getLocalInstance<IUserManagerEx>();
    ASSERT_TRUE(ex);
    EXPECT_FALSE(ex->modifyPassword("Password", "new", "wrong"));
    EXPECT_FALSE(ex->modifyPassword("Password", "", "old"));
    EXPECT_TRUE(ex->modifyPassword("Password", "new", "old"));
    EXPECT_FALSE(ex->modifyPassword("Password", "newer", "old")) << "the facade keeps its user manager";
    EXPECT_TRUE(ex->modifyPassword("Password", "newer", "new"));
    Json::Value name(Json::objectValue);
    EXPECT_FALSE(ex->modifyUser("Name", name));
    name["Name"] = "operator";
    EXPECT_TRUE(ex->modifyUser("Name", name));

    TComPtr<IUserManagerEx> again = Component::getLocalInstance<IUserManagerEx>();
    EXPECT_EQ(ex.get(), again.get());
}

TEST_F(UserManagerTest, LoginModeAndFailDetail)
{
    loadConfig();
    int mode = 0;
    EXPECT_TRUE(Manager::getLoginEncryptionMode("admin", mode));
    EXPECT_EQ(mode, 1);
    unsigned char detail[16] = {};
    EXPECT_FALSE(Manager::getLoginFailDetail("admin", "DVRIP", detail));
    EXPECT_FALSE(Manager::getLoginFailDetail("admin"));
}

} // namespace
} // namespace vl_test_UserManagerTest
