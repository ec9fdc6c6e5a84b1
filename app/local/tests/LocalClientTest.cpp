#include "app/local/LocalClient.h"

#include <set>

#include <gtest/gtest.h>

#include "app/local/DeviceIdentity.h"
#include "app/local/IMagicBox.h"
#include "app/local/LoginDigest.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Version.h"

namespace vl_test_LocalClientTest {
namespace {

using namespace Zolva;
using Component::IClient;
using Component::LoginChallenge;
using Component::ServerInfo;
using Component::TComPtr;

class LocalClientTest : public LocalTest::LocalDeviceFixture
{
protected:
    void SetUp() override
    {
        LocalDeviceFixture::SetUp();
        loadConfig();
        Json::Value service(Json::objectValue);
        service["Name"] = "admin";
        service["Password"] = Manager::scramblePassword("pa55word");
        ASSERT_TRUE(setTable("Service", service));
    }

    static TComPtr<IClient> client(const ServerInfo& info)
    {
        return Component::getComponentInstance<IClient>(info, Component::localClassId, Component::emptyServerInfo);
    }

    static ServerInfo plain(const char* user, const char* password)
    {
        ServerInfo info {};
        info.userName = user;
        info.password = password;
        info.passwordType = "Plain";
        return info;
    }
};

TEST_F(LocalClientTest, IdsCountUp)
{
    TComPtr<IClient> a = client(plain("admin", "x"));
    TComPtr<IClient> b = client(plain("admin", "x"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    int idA = -1, idB = -1, again = -1;
    EXPECT_TRUE(a->getID(idA));
    EXPECT_TRUE(b->getID(idB));
    EXPECT_TRUE(a->getID(again));
    EXPECT_GE(idA, 1);
    EXPECT_EQ(idB, idA + 1);
    EXPECT_EQ(again, idA);
    EXPECT_STREQ(a->getVersion().name, "CLocalClient");
}

TEST_F(LocalClientTest, LoginChecksTheUser)
{
    TComPtr<IClient> good = client(plain("admin", "pa55word"));
    TComPtr<IClient> bad = client(plain("admin", "wrong"));
    ASSERT_TRUE(good && bad);
    // The client record takes the user name only through saveUserName.
    EXPECT_FALSE(good->login());
    good->saveUserName("admin");
    bad->saveUserName("admin");
    EXPECT_TRUE(good->login());
    EXPECT_FALSE(bad->login());
    EXPECT_FALSE(good->checkBroken());
    EXPECT_TRUE(good->logout());
}

// The second step of a JSON-RPC login checks the record it is given, as
// login checks the client's own; any password used to pass.
TEST_F(LocalClientTest, LoginAsChecksTheRecord)
{
    ServerInfo first {};
    first.userName = "admin";
    TComPtr<IClient> c = client(first);
    ASSERT_TRUE(c);

    LoginChallenge challenge;
    ASSERT_TRUE(c->getLoginChallenge(challenge));
    const std::string digest = Manager::computeLoginDigest("admin", challenge.random, "pa55word");
    const std::string wrong = Manager::computeLoginDigest("admin", challenge.random, "guess");

    ServerInfo second {};
    second.userName = "admin";
    second.random = challenge.random.c_str();
    second.passwordType = "Default";
    second.password = wrong.c_str();
    EXPECT_FALSE(c->loginAs(second));
    second.password = "";
    EXPECT_FALSE(c->loginAs(second));
    second.password = digest.c_str();
    EXPECT_TRUE(c->loginAs(second));

    EXPECT_TRUE(c->loginAs(plain("admin", "pa55word")));
    EXPECT_FALSE(c->loginAs(plain("admin", "pa55wor")));
    EXPECT_FALSE(c->loginAs(plain("", "")));
}

TEST_F(LocalClientTest, Challenge)
{
    TComPtr<IClient> c = client(plain("admin", ""));
    ASSERT_TRUE(c);
    TComPtr<Manager::IMagicBox> box = Component::getLocalInstance<Manager::IMagicBox>();
    ASSERT_TRUE(box);
    std::string serial;
    ASSERT_TRUE(box->getSerialNo(serial));
    EXPECT_EQ(serial, Manager::kDeviceSerialNo);

    std::set<std::string> randoms;
    for (int i = 0; i < 200; ++i) {
        LoginChallenge challenge;
        challenge.mac = "x";
        ASSERT_TRUE(c->getLoginChallenge(challenge));
        EXPECT_EQ(challenge.encryption, "Default");
        EXPECT_EQ(challenge.realm, "Login to " + serial);
        EXPECT_TRUE(challenge.mac.empty());
        EXPECT_TRUE(challenge.authorization.empty());
        ASSERT_FALSE(challenge.random.empty());
        EXPECT_EQ(challenge.random.find_first_not_of("0123456789"), std::string::npos) << challenge.random;
        randoms.insert(challenge.random);
    }
    EXPECT_GE(randoms.size(), 199u) << "challenges repeat their random text";
}

TEST_F(LocalClientTest, OtherOperations)
{
    TComPtr<IClient> c = client(plain("admin", ""));
    ASSERT_TRUE(c);
    Infra::CTime now;
    EXPECT_TRUE(c->getCurrentTime(now));
    EXPECT_GE(now.year, 2020);
    EXPECT_FALSE(c->setCurrentTime(now, 0));
    EXPECT_TRUE(c->reservedOp1(0));
    EXPECT_FALSE(c->reservedOp2());
}

} // namespace
} // namespace vl_test_LocalClientTest
