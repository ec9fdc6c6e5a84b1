// Which connections may name a JSON-RPC session in their 0xF6 calls.
#include <gtest/gtest.h>

#include <cstring>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/auth/SessionGate.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_SessionGateTest {

conn* makeConn(NetCoreContext& ctx, const char* peer, uint32_t seq, bool loggedIn)
{
    conn* c = NetCoreNewConn();
    c->ulConnSequenceFlag = seq;
    c->loggedIn = loggedIn ? 1 : 0;
    std::strncpy(c->peerIp, peer, sizeof c->peerIp - 1);
    add_conn_to_ctx(&ctx, c);
    return c;
}

TEST(SessionGate, OwnSessionOrOneOfTheSamePeer)
{
    NetCoreContext ctx;
    conn* mainA = makeConn(ctx, "10.1.1.1", 7001, true);
    conn* mainB = makeConn(ctx, "10.2.2.2", 7002, true);
    conn* linkA = makeConn(ctx, "10.1.1.1", 0, false);
    conn* stranger = makeConn(ctx, "10.9.9.9", 0, false);
    LoggedInSeqRegistry::insert(7001);
    LoggedInSeqRegistry::insert(7002);

    EXPECT_TRUE(f6SessionAllowed(mainA, 7001));
    EXPECT_FALSE(f6SessionAllowed(mainA, 7002));   // another login's session
    EXPECT_TRUE(f6SessionAllowed(linkA, 7001));    // a second link of the same peer
    EXPECT_FALSE(f6SessionAllowed(linkA, 7002));
    EXPECT_FALSE(f6SessionAllowed(stranger, 7001));
    EXPECT_FALSE(f6SessionAllowed(stranger, 0));
    EXPECT_FALSE(f6SessionAllowed(linkA, 7003));   // nobody's

    LoggedInSeqRegistry::erase(7001);
    EXPECT_FALSE(f6SessionAllowed(mainA, 7001));   // logged out meanwhile
    LoggedInSeqRegistry::erase(7002);
    for (conn* c : {mainA, mainB, linkA, stranger}) {
        del_conn_from_ctx(&ctx, c);
        NetCoreFreeConn(c);
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
