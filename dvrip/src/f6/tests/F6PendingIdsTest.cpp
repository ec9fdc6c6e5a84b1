// The request ids a 0xF6 handler keeps for replies still to come: requests
// that will get no reply (refused by the JSON-RPC client, without a client,
// answered here with nothing, a refused subscription) leave none behind, a
// subscription keeps its id for as long as it is open and no longer, and a
// full table refuses new requests rather than forget an open one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/f6/CmdsF6Process.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/f6/tests/F6HandlerFixture.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_F6PendingIdsTest {

struct Message {
    uint32_t reqid = 0;
    int errorFlag = 0;  // header byte 12
    std::string text;
};

// The 0xF6 messages that came on a peer socket, kept until a test takes
// them, so that none read along with another is lost.
struct Inbox {
    std::string data;
    std::vector<Message> messages;

    void drain(int fd, int waitMs)
    {
        std::vector<uint8_t> got = CoreTest::readSome(fd, waitMs);
        data.append(got.begin(), got.end());
        size_t at = 0;
        while (data.size() - at >= kDvripHeaderSize) {
            const uint8_t* h = reinterpret_cast<const uint8_t*>(data.data() + at);
            const uint32_t length = readLE32(h + 4);
            if (data.size() - at < kDvripHeaderSize + length)
                break;
            if (h[0] == 0xF6)
                messages.push_back({readLE32(h + 8), h[12], data.substr(at + kDvripHeaderSize, length)});
            at += kDvripHeaderSize + length;
        }
        data.erase(0, at);
    }

    // The first message holding `what`, waiting up to 30 s for it.
    bool take(int fd, const std::string& what, Message& out)
    {
        for (int round = 0; round < 100; ++round) {
            for (auto it = messages.begin(); it != messages.end(); ++it) {
                if (it->text.find(what) != std::string::npos) {
                    out = *it;
                    messages.erase(it);
                    return true;
                }
            }
            drain(fd, 300);
        }
        return false;
    }
};

class F6PendingIds : public F6Fixture::F6HandlerFixture {
protected:
    // Reads the replies meanwhile, so that none waits on a full socket.
    bool waitIds(CmdsF6Process& handler, size_t n)
    {
        for (int round = 0; round < 3000 && handler.waitingIds() != n; ++round)
            m_inbox.drain(m_main->peer, 10);
        return handler.waitingIds() == n;
    }

    // A request whose "params" hold only a "SID" (none when 0).
    Json::Value sidCall(const char* method, int id, uint32_t sid)
    {
        Json::Value r = call(method, id, 0);
        r["params"] = Json::Value(Json::objectValue);
        if (sid != 0)
            r["params"]["SID"] = sid;
        return r;
    }

    Inbox m_inbox;
};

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

// Subscriptions ended by detaches under fresh ids (as clients send them)
// leave the table: after as many pairs as the table holds, the first
// subscription, still open, keeps its request id.
TEST_F(F6PendingIds, DetachesUnderFreshIdsFreeTheirSubscriptions)
{
    auto handler = std::make_unique<CmdsF6Process>(m_main->c);
    Message got;
    request(*handler, 1001, call("snapManager.attachFileProc", 1, 7));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "\"id\":1,", got));
    EXPECT_EQ(got.reqid, 1001u);
    ASSERT_EQ(handler->waitingIds(), 1u);

    uint32_t id = 2;
    const int pairs = static_cast<int>(kMaxF6PendingIds);
    for (int n = 1; n <= pairs; ++n) {
        const uint32_t proc = 100000 + n;
        request(*handler, 2000000 + n, call("snapManager.attachFileProc", id++, proc));
        request(*handler, 3000000 + n, call("snapManager.detachFileProc", id++, proc));
        // Answered plain calls leave nothing either.
        request(*handler, 4000000 + n, call("test.echo", id++, 0));
        // Never near the caps, however fast the replies come.
        if (n % 512 == 0) {
            ASSERT_TRUE(waitIds(*handler, 1)) << n << " pairs: " << handler->waitingIds();
        }
    }
    ASSERT_TRUE(waitIds(*handler, 1)) << handler->waitingIds();
    EXPECT_EQ(m_adaptor->pendingCount(), 1u);

    request(*handler, 9, call("snapManager.fire", id++, 7));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "client.notifySnapFile", got));
    EXPECT_EQ(got.reqid, 1001u);
}

// A detach ends one subscription, whatever "id" it and the others came
// with; attaches that leave no subscription leave no id.
TEST_F(F6PendingIds, EachSubscriptionHoldsItsIdUntilItEnds)
{
    auto handler = std::make_unique<CmdsF6Process>(m_main->c);
    Message got;

    // Named by the SID of the attach reply, detached under a fresh id.
    request(*handler, 11, sidCall("test.attach", 1, 0));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "\"id\":1,", got));
    EXPECT_EQ(got.reqid, 11u);
    Json::Value reply;
    ASSERT_TRUE(Utils::jsonParse(got.text, reply));
    const uint32_t sid = Utils::jsonToUInt(reply["params"]["SID"]);
    ASSERT_NE(sid, 0u);
    request(*handler, 12, sidCall("test.fire", 2, sid));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "client.notifyTest", got));
    EXPECT_EQ(got.reqid, 11u);
    request(*handler, 13, sidCall("test.detach", 3, sid));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "\"id\":3,", got));
    EXPECT_EQ(got.reqid, 13u);
    ASSERT_TRUE(waitIds(*handler, 0));

    // Two subscriptions under one "id": the latest request takes their
    // messages, and the entry stays while either is open.
    request(*handler, 21, call("snapManager.attachFileProc", 50, 1));
    request(*handler, 22, call("snapManager.attachFileProc", 50, 2));
    request(*handler, 23, call("snapManager.detachFileProc", 60, 1));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "\"id\":60,", got));
    EXPECT_EQ(got.reqid, 23u);
    ASSERT_TRUE(waitIds(*handler, 1));
    request(*handler, 24, call("snapManager.fire", 61, 2));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "client.notifySnapFile", got));
    EXPECT_EQ(got.reqid, 22u);
    // Detached under the attach's own id.
    request(*handler, 25, call("snapManager.detachFileProc", 50, 2));
    ASSERT_TRUE(waitIds(*handler, 0));

    // Attaches the JSON-RPC client takes up as no subscription: refused by
    // the service, or named by neither proc nor SID.
    request(*handler, 31, sidCall("snapManager.attachFileProc", 70, 0));
    request(*handler, 32, call("snapManager.attachRefused", 71, 3));
    for (const char* id : {"\"id\":70,", "\"id\":71,"})
        ASSERT_TRUE(m_inbox.take(m_main->peer, id, got)) << id;
    ASSERT_TRUE(waitIds(*handler, 0));
    EXPECT_EQ(m_adaptor->pendingCount(), 0u);
}

// With as many subscriptions open as the table holds, a further attach is
// refused at once under its own request id; no open one loses its id.
TEST_F(F6PendingIds, AFullTableRefusesRatherThanForget)
{
    auto handler = std::make_unique<CmdsF6Process>(m_main->c);
    const int count = static_cast<int>(kMaxF6PendingIds);
    for (int n = 1; n <= count; ++n) {
        request(*handler, static_cast<uint32_t>(1000 + n), call("snapManager.attachFileProc", n, 50000 + n));
        if (n % 512 == 0)
            m_inbox.drain(m_main->peer, 10);
    }
    Message got;
    ASSERT_TRUE(m_inbox.take(m_main->peer, "\"id\":" + std::to_string(count) + ",", got));
    EXPECT_EQ(handler->waitingIds(), kMaxF6PendingIds);

    request(*handler, 99999, call("snapManager.attachFileProc", count + 1, 50000 + count + 1));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "\"id\":" + std::to_string(count + 1) + ",", got));
    EXPECT_EQ(got.reqid, 99999u);
    EXPECT_EQ(got.errorFlag, 1);
    EXPECT_NE(got.text.find("\"result\":false"), std::string::npos) << got.text;
    EXPECT_EQ(handler->waitingIds(), kMaxF6PendingIds);

    // The first and the last still map their notifications.
    for (int n : {1, count}) {
        request(*handler, 7, call("snapManager.fire", 90000 + n, 50000 + n));
        ASSERT_TRUE(m_inbox.take(m_main->peer, "\"callback\":" + std::to_string(50000 + n) + ",", got)) << n;
        EXPECT_EQ(got.reqid, static_cast<uint32_t>(1000 + n)) << n;
    }

    // One ended makes room for one more.
    request(*handler, 8, call("snapManager.detachFileProc", 80000, 50002));
    ASSERT_TRUE(waitIds(*handler, kMaxF6PendingIds - 1));
    request(*handler, 100000, call("snapManager.attachFileProc", count + 2, 60000));
    ASSERT_TRUE(m_inbox.take(m_main->peer, "\"id\":" + std::to_string(count + 2) + ",", got));
    EXPECT_EQ(got.reqid, 100000u);
    EXPECT_EQ(got.errorFlag, 0);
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
        // An integral double is an id the client takes as 7.
        {Json::Value(7.0), 34, "\"id\":7,"},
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
