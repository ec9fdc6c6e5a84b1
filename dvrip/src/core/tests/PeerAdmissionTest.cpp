#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/PeerAdmission.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_PeerAdmissionTest {

constexpr size_t kBound = CPeerAdmission::kMaxUnauthenticatedPerPeer;
constexpr uint32_t kMediaLinks = 3;  // two channels and the general link

// Records of accepted connections, as the core makes them.
class PeerAdmissionTest : public ::testing::Test {
protected:
    ~PeerAdmissionTest() override
    {
        for (conn* c : m_conns) {
            admission.remove(c);
            NetCoreFreeConn(c);
        }
    }

    conn* accept(const char* peer, uint64_t atMs = 0)
    {
        conn* c = NetCoreNewConn();
        std::snprintf(c->peerIp, sizeof c->peerIp, "%s", peer);
        c->accepted = 1;
        m_conns.push_back(c);
        evicted.clear();
        admission.admit(c, atMs, kMediaLinks, evicted);
        return c;
    }

    CPeerAdmission admission;
    std::vector<conn*> evicted;

private:
    std::vector<conn*> m_conns;
};

TEST_F(PeerAdmissionTest, BeyondTheBoundTheOldestWaitingOfThatAddressGoes)
{
    conn* login = accept("10.0.0.1");
    login->loggedIn = 1;
    // A recorder's media link whose request named its login: not waiting.
    conn* media = accept("10.0.0.1");
    media->kind = connKindStaticSubTls;
    std::vector<conn*> waiting;
    for (size_t i = 0; i < kBound + kMediaLinks; ++i) {
        waiting.push_back(accept("10.0.0.1"));
        EXPECT_TRUE(evicted.empty()) << i;
    }
    // Another address is counted on its own.
    for (size_t i = 0; i < kBound; ++i)
        accept("10.0.0.2");
    EXPECT_TRUE(evicted.empty());

    accept("10.0.0.1");
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(evicted[0], waiting[0]);
    // The caller closes it: from then on it no longer counts.
    connRequestClose(evicted[0]);
    accept("10.0.0.1");
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(evicted[0], waiting[1]);
    EXPECT_EQ(admission.connectionsOf("10.0.0.1"), 2 + kBound + kMediaLinks + 2);
    EXPECT_EQ(admission.peerCount(), 2u);
}

TEST_F(PeerAdmissionTest, WithoutALoginTheBoundIsTheBareOne)
{
    std::vector<conn*> waiting;
    for (size_t i = 0; i < kBound; ++i)
        waiting.push_back(accept("::1"));
    conn* newest = accept("::1");
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(evicted[0], waiting[0]);
    EXPECT_NE(evicted[0], newest);
}

TEST_F(PeerAdmissionTest, LoginTimeOutTakesOnlyThoseStillWaiting)
{
    conn* early = accept("10.0.0.1", 1000);
    conn* loggedIn = accept("10.0.0.2", 1500);
    conn* bound = accept("10.0.0.2", 1600);
    conn* late = accept("10.0.0.3", 5000);
    loggedIn->loggedIn = 1;
    bound->kind = connKindStaticSub;
    std::vector<conn*> expired;
    admission.expire(60999, 60000, expired);
    EXPECT_TRUE(expired.empty());
    admission.expire(64999, 60000, expired);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0], early);
    // Reported once; the logged-in and bound ones never.
    expired.clear();
    admission.expire(64999, 60000, expired);
    EXPECT_TRUE(expired.empty());
    admission.expire(65000, 60000, expired);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0], late);
    // A connection that leaves is forgotten everywhere.
    admission.remove(early);
    EXPECT_EQ(admission.connectionsOf("10.0.0.1"), 0u);
    EXPECT_EQ(admission.peerCount(), 2u);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
