// The failed-login counter behind the lock-out of both protocols: counted
// per user and address inside a time window, a lock that ends, a correct
// login that clears the count, the limits read from "Service", and a table
// that a flood of names cannot grow without end nor use to free a lock.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <json/value.h>

#include "app/local/IUserLoginError.h"
#include "app/local/LoginDigest.h"
#include "app/local/UserLoginError.h"
#include "app/local/tests/LocalDeviceFixture.h"
#include "infra/component/Client.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentError.h"
#include "infra/component/ServerInfo.h"
#include "infra/infra3/Error.h"

namespace Zolva {
namespace Manager {
namespace vl_test_UserLoginErrorTest {

std::atomic<uint64_t> g_nowMs{1000000};

uint64_t fakeClock()
{
    return g_nowMs.load();
}

class UserLoginErrorTest : public LocalTest::LocalDeviceFixture
{
protected:
    void SetUp() override
    {
        LocalTest::LocalDeviceFixture::SetUp();
        loadConfig();
        Json::Value service;
        service["Name"] = "admin";
        service["Password"] = scramblePassword("secret");
        ASSERT_TRUE(setTable("Service", service));
        CUserLoginError::setClock(&fakeClock);
    }

    void TearDown() override { CUserLoginError::setClock(nullptr); }

    static void advanceSeconds(uint64_t s) { g_nowMs += s * 1000; }

    // A plain-password login through the local client, as both protocols
    // make it; the last error on failure.
    static unsigned login(const char* user, const char* password, const char* address)
    {
        Component::ServerInfo info{};
        info.userName = user;
        info.password = password;
        info.passwordType = "Plain";
        info.clientType = "DVRIP";
        info.ipAddr = address;
        Component::TComPtr<Component::IClient> client = Component::getComponentInstance<Component::IClient>(
            info, Component::localClassId, Component::emptyServerInfo);
        EXPECT_TRUE(client);
        if (!client)
            return 1;
        Infra::setLastError(0);
        return client->loginAs(info) ? 0 : Infra::getLastError();
    }

    static int left(const char* user, const char* address)
    {
        int remaining = -1;
        Component::getLocalInstance<IUserLoginError>()->getRemainLoginTimes(user, "DVRIP", address, remaining);
        return remaining;
    }

    static int lockLeft(const char* user, const char* address)
    {
        int seconds = -1;
        Component::getLocalInstance<IUserLoginError>()->getRemainLockSecond(user, "Web", address, seconds);
        return seconds;
    }
};

TEST_F(UserLoginErrorTest, FifthFailureLocksThatUserFromThatAddressOnly)
{
    ASSERT_TRUE(Component::getLocalInstance<IUserLoginError>());
    EXPECT_EQ(left("admin", "10.0.0.1"), 5);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(login("admin", "wrong", "10.0.0.1"), Component::errorInvalidPassword) << n;
        EXPECT_EQ(left("admin", "10.0.0.1"), 4 - n);
    }
    // Locked: even the right password is refused, with the lock's code.
    EXPECT_EQ(login("admin", "secret", "10.0.0.1"), Component::errorLoginLocked);
    EXPECT_EQ(lockLeft("admin", "10.0.0.1"), 300);
    // Another address and another name are not affected.
    EXPECT_EQ(login("admin", "secret", "10.0.0.2"), 0u);
    EXPECT_EQ(left("guest", "10.0.0.1"), 5);
    // The lock ends after its time, with a fresh count.
    advanceSeconds(299);
    EXPECT_EQ(lockLeft("admin", "10.0.0.1"), 1);
    advanceSeconds(1);
    EXPECT_EQ(lockLeft("admin", "10.0.0.1"), 0);
    EXPECT_EQ(left("admin", "10.0.0.1"), 5);
    EXPECT_EQ(login("admin", "secret", "10.0.0.1"), 0u);
}

TEST_F(UserLoginErrorTest, FailuresOutsideTheWindowAndBeforeASuccessDoNotCount)
{
    for (int n = 0; n < 4; ++n)
        login("admin", "wrong", "10.0.0.1");
    advanceSeconds(1800);
    // The four old failures left the window.
    EXPECT_EQ(login("admin", "wrong", "10.0.0.1"), Component::errorInvalidPassword);
    EXPECT_EQ(left("admin", "10.0.0.1"), 4);
    for (int n = 0; n < 3; ++n)
        login("admin", "wrong", "10.0.0.1");
    EXPECT_EQ(left("admin", "10.0.0.1"), 1);
    EXPECT_EQ(login("admin", "secret", "10.0.0.1"), 0u);
    EXPECT_EQ(left("admin", "10.0.0.1"), 5);
    // A wrong name counts against that name; an in-process login without
    // an address is never counted.
    EXPECT_EQ(login("nobody", "x", "10.0.0.1"), Component::errorInvalidUserName);
    EXPECT_EQ(left("nobody", "10.0.0.1"), 4);
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(login("admin", "wrong", ""), Component::errorInvalidPassword);
}

TEST_F(UserLoginErrorTest, LimitsComeFromTheServiceTable)
{
    Json::Value service = getTable("Service");
    service["LoginAttempts"] = 2;
    service["LoginLockSeconds"] = 10;
    ASSERT_TRUE(setTable("Service", service));
    login("admin", "wrong", "10.0.0.1");
    login("admin", "wrong", "10.0.0.1");
    EXPECT_EQ(lockLeft("admin", "10.0.0.1"), 10);
    // No limit: no lock-out, and no attempts figure to report.
    service["LoginAttempts"] = 0;
    ASSERT_TRUE(setTable("Service", service));
    advanceSeconds(10);
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(login("admin", "wrong", "10.0.0.3"), Component::errorInvalidPassword);
    int remaining = 42;
    EXPECT_FALSE(Component::getLocalInstance<IUserLoginError>()->getRemainLoginTimes("admin", "DVRIP", "10.0.0.3",
                                                                                     remaining));
    EXPECT_EQ(remaining, 42);
    EXPECT_EQ(login("admin", "secret", "10.0.0.3"), 0u);
}

TEST_F(UserLoginErrorTest, AFloodOfNamesNeitherGrowsTheTableNorFreesALock)
{
    for (int n = 0; n < 5; ++n)
        login("admin", "wrong", "10.0.0.1");
    for (size_t n = 0; n < CUserLoginError::maxEntries + 50; ++n)
        login(("user" + std::to_string(n)).c_str(), "x", "10.0.0.9");
    EXPECT_EQ(login("admin", "secret", "10.0.0.1"), Component::errorLoginLocked);
    // The oldest of the flood made room for the newest.
    EXPECT_EQ(left("user0", "10.0.0.9"), 5);
    EXPECT_EQ(left(("user" + std::to_string(CUserLoginError::maxEntries + 49)).c_str(), "10.0.0.9"), 4);
}

} // namespace
} // namespace Manager
} // namespace Zolva
