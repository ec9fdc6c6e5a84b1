// The request ids a 0xF6 handler keeps for replies still to come: requests
// that will get no reply (refused by the JSON-RPC client, without a client,
// answered here with nothing, a refused subscription) leave none behind,
// and subscriptions that stay open keep the table bounded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <json/value.h>

#include "dvrip/src/f6/CmdsF6Process.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/f6/tests/F6HandlerFixture.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_F6PendingIdsTest {

class F6PendingIds : public F6Fixture::F6HandlerFixture {};

TEST_F(F6PendingIds, RequestsThatGetNoReplyLeaveNoId)
{
    auto handler = std::make_unique<CmdsF6Process>(m_main->c);
    uint32_t reqid = 0;
    std::string text;
    // An answered call takes the login's client; its id leaves with the reply.
    request(*handler, 1, call("snapManager.fire", 1, 5));
    ASSERT_TRUE(readUntil(m_main->peer, "\"id\":1,", reqid, text));
    EXPECT_EQ(reqid, 1u);
    EXPECT_EQ(handler->waitingIds(), 0u);

    struct Kind {
        const char* what;
        const char* method;
    } kinds[] = {
        // The client refuses a detach of no subscription.
        {"refused by the client", "snapManager.detachFileProc"},
        // Served here, this method answers nothing.
        {"answered with nothing", "mediaFileReader.start"},
    };
    for (const Kind& k : kinds) {
        for (int id = 100; id < 10100; ++id)
            request(*handler, static_cast<uint32_t>(id), call(k.method, id, 0xABCDEF));
        EXPECT_EQ(handler->waitingIds(), 0u) << k.what;
    }

    // A subscription the service refuses: no notification or detach will
    // follow, so neither the handler nor the client keeps it.
    request(*handler, 20000, call("snapManager.attachRefused", 20000, 6));
    ASSERT_TRUE(readUntil(m_main->peer, "\"id\":20000,", reqid, text));
    EXPECT_EQ(reqid, 20000u);
    EXPECT_EQ(handler->waitingIds(), 0u);
    EXPECT_EQ(m_adaptor->pendingCount(), 0u);

    // A connection whose login has no JSON-RPC client.
    const uint32_t lonely = m_session + 100;
    CoreTest::PairConn other;
    other.c->loggedIn = 1;
    other.c->ulConnSequenceFlag = lonely;
    CmdsF6Process orphan(other.c);
    for (int id = 1; id <= 10000; ++id) {
        Json::Value r = call("snapManager.fire", id, 5);
        r["session"] = lonely;
        requestOf(orphan, lonely, static_cast<uint32_t>(id), r);
    }
    EXPECT_EQ(orphan.waitingIds(), 0u);
    EXPECT_TRUE(CoreTest::readSome(other.peer, 50).empty());
}

TEST_F(F6PendingIds, OpenSubscriptionsKeepTheTableBounded)
{
    auto handler = std::make_unique<CmdsF6Process>(m_main->c);
    const int count = static_cast<int>(kMaxF6PendingIds) + 10;
    for (int n = 1; n <= count; ++n)
        request(*handler, static_cast<uint32_t>(1000 + n), call("snapManager.attachFileProc", n, 50000 + n));
    EXPECT_EQ(handler->waitingIds(), kMaxF6PendingIds);

    uint32_t reqid = 0;
    std::string text;
    ASSERT_TRUE(readUntil(m_main->peer, "\"id\":" + std::to_string(count) + ",", reqid, text));
    // The newest subscription still maps its notifications to its request;
    // the oldest made room and its notifications carry request id 0.
    request(*handler, 9, call("snapManager.fire", 9, 50000 + count));
    ASSERT_TRUE(readUntil(m_main->peer, "client.notifySnapFile", reqid, text));
    EXPECT_EQ(reqid, static_cast<uint32_t>(1000 + count));
    request(*handler, 10, call("snapManager.fire", 10, 50001));
    ASSERT_TRUE(readUntil(m_main->peer, "client.notifySnapFile", reqid, text));
    EXPECT_EQ(reqid, 0u);
    EXPECT_EQ(handler->waitingIds(), kMaxF6PendingIds);
}

// Ids the JSON-RPC client hands back clamped to 32 bits unsigned (and a
// boolean as 0 or 1) still find their request.
TEST_F(F6PendingIds, IdsOutsideThirtyTwoBitsFindTheirReply)
{
    auto handler = std::make_unique<CmdsF6Process>(m_main->c);
    struct Case {
        Json::Value id;
        uint32_t reqid;
        const char* back;  // the id the reply carries
    } cases[] = {
        {Json::Value(-5), 31, "\"id\":0,"},
        {Json::Value(Json::UInt64(1) << 40), 32, "\"id\":4294967295,"},
        {Json::Value(true), 33, "\"id\":1,"},
    };
    for (const Case& c : cases) {
        Json::Value r = call("snapManager.fire", 0, 5);
        r["id"] = c.id;
        request(*handler, c.reqid, r);
        uint32_t reqid = 0;
        std::string text;
        ASSERT_TRUE(readUntil(m_main->peer, c.back, reqid, text)) << c.back;
        EXPECT_EQ(reqid, c.reqid) << c.back;
        EXPECT_EQ(handler->waitingIds(), 0u) << c.back;
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
