#include <cstdio>
#include <map>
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

// Dynamic links each login (by sequence id) asked for and has not bound.
std::map<uint32_t, size_t> g_unbound;

// Records of accepted connections, as the core makes them.
class PeerAdmissionTest : public ::testing::Test {
protected:
    PeerAdmissionTest() { g_unbound.clear(); }
    ~PeerAdmissionTest() override
    {
        for (conn* c : m_conns) {
            admission.remove(c);
            NetCoreFreeConn(c);
        }
    }

    // Admits it as the core does: beyond the bare bound its address is
    // trimmed by the links of the logins it holds.
    conn* accept(const char* peer, uint64_t atMs = 0)
    {
        conn* c = NetCoreNewConn();
        std::snprintf(c->peerIp, sizeof c->peerIp, "%s", peer);
        c->accepted = 1;
        m_conns.push_back(c);
        evicted.clear();
        admission.admit(c, atMs);
        std::vector<uint32_t> logins;
        if (admission.beyondBareBound(peer, logins)) {
            CPeerAdmission::LinkAllowance allowance;
            allowance.mediaLinks = kMediaLinks;
            for (uint32_t sequence : logins) {
                auto it = g_unbound.find(sequence);
                if (it != g_unbound.end())
                    allowance.unboundLinks.emplace_back(sequence, it->second);
            }
            admission.trim(peer, allowance, evicted);
        }
        return c;
    }

    conn* login(const char* peer, uint32_t sequence, uint64_t atMs = 0)
    {
        conn* c = accept(peer, atMs);
        c->loggedIn = 1;
        c->ulConnSequenceFlag = sequence;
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

// A client that asked for dynamic links opens their connections at once:
// they are not taken for a flood while its logins wait for them.
TEST_F(PeerAdmissionTest, DynamicLinksOnTheirWayCountForTheirLogin)
{
    login("10.0.0.1", 7);
    login("10.0.0.1", 8);
    g_unbound[7] = 100;
    g_unbound[8] = 20;
    g_unbound[9] = 500;  // a login of another address lends nothing
    login("10.0.0.2", 9);
    const size_t bound = kBound + 2 * kMediaLinks + 100 + 20;
    std::vector<conn*> links;
    for (size_t i = 0; i < bound; ++i) {
        links.push_back(accept("10.0.0.1"));
        EXPECT_TRUE(evicted.empty()) << i;
    }
    accept("10.0.0.1");
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(evicted[0], links[0]);
    connRequestClose(evicted[0]);

    // 60 of them joined their links: no longer waiting, and no longer on
    // their way. The address stays at its bound.
    for (size_t i = 1; i <= 60; ++i)
        links[i]->kind = connKindDynamicSub;
    g_unbound[7] = 40;
    accept("10.0.0.1");
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(evicted[0], links[61]);

    // An address without a login keeps the bare bound.
    for (size_t i = 0; i < kBound; ++i)
        accept("10.0.0.3");
    EXPECT_TRUE(evicted.empty());
    accept("10.0.0.3");
    EXPECT_EQ(evicted.size(), 1u);
}

// A connection that carries a login's calls counts as logged in while that
// login lasts: a burst from its address takes the others, and the login
// time-out passes it by; when the login ends, its time-out starts.
TEST_F(PeerAdmissionTest, SecondLinkCountsAsLoggedInWhileItsLoginLasts)
{
    login("10.0.0.1", 7, 1000);
    conn* second = accept("10.0.0.1", 1000);
    conn* otherSecond = accept("10.0.0.1", 1000);
    admission.secondLink(second, 7);
    admission.secondLink(otherSecond, 8);  // of another login of the address
    std::vector<conn*> burst;
    for (size_t i = 0; i < kBound + kMediaLinks + 1; ++i)
        burst.push_back(accept("10.0.0.1", 2000));
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(evicted[0], burst[0]);
    for (conn* c : burst)
        connRequestClose(c);

    std::vector<conn*> expired;
    admission.expire(1000000, 60000, expired);
    EXPECT_TRUE(expired.empty());

    admission.loginEnded("10.0.0.1", 7, 2000000);
    EXPECT_EQ(second->secondLinkOf, 0u);
    EXPECT_EQ(otherSecond->secondLinkOf, 8u);
    admission.expire(2059999, 60000, expired);
    EXPECT_TRUE(expired.empty());
    admission.expire(2060000, 60000, expired);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0], second);

    // Without its login it is the oldest waiting again.
    for (size_t i = 0; i < kBound + kMediaLinks - 1; ++i)
        accept("10.0.0.1", 2000000);
    EXPECT_TRUE(evicted.empty());
    accept("10.0.0.1", 2000000);
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(evicted[0], second);
}

// A login cannot lift the bound of its address through second links: those
// beyond its share stay connections without a login.
TEST_F(PeerAdmissionTest, ALoginHoldsABoundedNumberOfSecondLinks)
{
    login("10.0.0.1", 7);
    std::vector<conn*> links;
    for (size_t i = 0; i < CPeerAdmission::kMaxSecondLinksPerLogin; ++i) {
        links.push_back(accept("10.0.0.1"));
        EXPECT_TRUE(admission.secondLink(links.back(), 7)) << i;
    }
    conn* beyond = accept("10.0.0.1");
    EXPECT_FALSE(admission.secondLink(beyond, 7));
    EXPECT_EQ(beyond->secondLinkOf, 0u);
    EXPECT_TRUE(CPeerAdmission::unauthenticated(beyond));
    EXPECT_TRUE(admission.secondLink(beyond, 8));  // another login has its own share
    // One that is closing leaves its place.
    conn* more = accept("10.0.0.1");
    connRequestClose(links[0]);
    EXPECT_TRUE(admission.secondLink(more, 7));
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
