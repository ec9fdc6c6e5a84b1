// Snapshot-file notifications of a 0xF6 subscription routed onto a dynamic
// sub-link: only a link of the request's own session carries them, a
// handler deleted while notifications flow leaves nothing behind that
// could call into it, and only a request with one word names the link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "dvrip/src/f6/CmdsF6Process.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/f6/tests/F6HandlerFixture.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_F6SubLinkTest {

class F6SubLink : public F6Fixture::F6HandlerFixture {};

TEST_F(F6SubLink, NotificationsGoOnlyToALinkOfTheSession)
{
    const unsigned foreign = addLink(m_session + 1);
    const unsigned own = addLink(m_session);
    std::unique_ptr<CoreTest::PairConn> link = bindLink(own);
    auto handler = std::make_unique<CmdsF6Process>(m_main->c);
    uint32_t reqid = 0;
    std::string text;

    // Another session's link: not made a transmit link, so the
    // notification comes back on the connection itself.
    request(*handler, 501, call("snapManager.attachFileProc", 1, 9), foreign);
    ASSERT_TRUE(readUntil(m_main->peer, "\"id\":1", reqid, text));
    EXPECT_EQ(reqid, 501u);
    request(*handler, 502, call("snapManager.fire", 2, 9));
    ASSERT_TRUE(readUntil(m_main->peer, "client.notifySnapFile", reqid, text));
    EXPECT_EQ(reqid, 501u);

    // A link of the session carries the notifications of its subscription.
    request(*handler, 601, call("snapManager.attachFileProc", 3, 10), own);
    ASSERT_TRUE(readUntil(m_main->peer, "\"id\":3", reqid, text));
    EXPECT_EQ(reqid, 601u);
    request(*handler, 602, call("snapManager.fire", 4, 10));
    ASSERT_TRUE(readUntil(link->peer, "client.notifySnapFile", reqid, text));
    EXPECT_EQ(reqid, 601u);

    // Deleted while notifications are on their way: ASan watches.
    for (int n = 0; n < 5; ++n)
        request(*handler, 700 + n, call("snapManager.fire", 10 + n, 10));
    handler.reset();
    CNetDynamicManager::instance()->DeleteConnection(own);
    ::usleep(200000);
}

TEST_F(F6SubLink, OnlyALoneWordNamesTheSubLink)
{
    const unsigned own = addLink(m_session);
    CmdsF6Process handler(m_main->c);
    // Two words: they are skipped, none names a link.
    requestOf(handler, m_session, 1, call("snapManager.fire", 1, 9), own, 1);
    EXPECT_EQ(handler.subLinkId(), 0u);
    requestOf(handler, m_session, 2, call("snapManager.fire", 2, 9), own);
    EXPECT_EQ(handler.subLinkId(), own);
    // It is kept for the requests that carry none.
    requestOf(handler, m_session, 3, call("snapManager.fire", 3, 9), own + 1, 2);
    EXPECT_EQ(handler.subLinkId(), own);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
