#include <gtest/gtest.h>

#include <cstring>

#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/LoggedInSeqRegistry.h"
#include "dvrip/src/core/Operation.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeOperation.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_FilterTest {

using CoreTest::message;
using CoreTest::PairConn;

std::vector<std::string>* g_trace;

int32_t passA(tagFilterObject* f, tagMsgHdr*)
{
    g_trace->push_back(f->name);
    return filterPass;
}
int32_t passB(tagFilterObject* f, tagMsgHdr*)
{
    g_trace->push_back(f->name);
    return 1;  // anything but -1 and 2 passes on
}
int32_t consume(tagFilterObject* f, tagMsgHdr*)
{
    g_trace->push_back(f->name);
    return filterConsumed;
}

int g_cleanups = 0;

tagFilterObject* makeFilter(const char* name, int32_t priority, FilterCallback cb)
{
    auto* f = new tagFilterObject;
    f->name = name;
    f->priority = priority;
    f->callback = cb;
    f->cleanup = [](tagFilterObject* x) {
        ++g_cleanups;
        delete x;
    };
    return f;
}

TEST(FilterChainTest, OrderDuplicatesAndRemoval)
{
    std::vector<std::string> trace;
    g_trace = &trace;
    PairConn p;
    p.c->loggedIn = 1;
    DvrNetRegisterFilter(p.c, makeFilter("b100", 100, passB));
    DvrNetRegisterFilter(p.c, makeFilter("a50", 50, passA));
    DvrNetRegisterFilter(p.c, makeFilter("c100", 100, consume));   // equal priority: behind b100
    DvrNetRegisterFilter(p.c, makeFilter("z127", 127, passA));     // passA already runs earlier: ignored
    tagFilterObject* ignored = p.c->filters.back();
    EXPECT_EQ(ignored->name, "c100");
    tagFilterObject* early = makeFilter("a10", 10, passA);         // ahead of every passA node: added
    DvrNetRegisterFilter(p.c, early);
    EXPECT_EQ(early->c, p.c);
    ASSERT_EQ(p.c->filters.size(), 4u);

    std::vector<uint8_t> m = message(0x11);
    tagMsgHdr rec;
    rec.data = m.data();
    rec.len = static_cast<uint32_t>(m.size());
    EXPECT_EQ(DvrNetRunFilters(p.c, &rec), filterConsumed);
    EXPECT_EQ(trace, (std::vector<std::string>{"a10", "a50", "b100", "c100"}));

    EXPECT_EQ(DvrNetUnRegisterFilter(p.c, "nope"), -1);
    EXPECT_EQ(g_cleanups, 0);
    EXPECT_EQ(DvrNetUnRegisterFilter(p.c, "c100"), 0);
    EXPECT_EQ(g_cleanups, 1);
    trace.clear();
    EXPECT_EQ(DvrNetRunFilters(p.c, &rec), 1);  // the last result
    EXPECT_EQ(trace.size(), 3u);
}

TEST(FilterChainTest, EmptyChainAnswersZero)
{
    PairConn p;
    p.c->loggedIn = 1;
    std::vector<uint8_t> m = message(0x11);
    tagMsgHdr rec;
    rec.data = m.data();
    rec.len = 32;
    EXPECT_EQ(DvrNetRunFilters(p.c, &rec), 0);
}

TEST(PreLoginGateTest, CommandTable)
{
    struct Case {
        uint8_t cmd;
        bool passes;
    };
    const Case cases[] = {
        {0xA0, true},  {0xF1, true},  {0xF4, true},  {0x98, true},  {0xA4, true},  {0x10, true},
        {0x64, true},  {0xA9, true},  {0x0A, false}, {0x11, false}, {0xC1, false}, {0xF5, false},
        {0x1D, false}, {0xA1, false}, {0x00, false}, {0xFF, false},
    };
    for (const Case& c : cases) {
        PairConn p;
        std::vector<uint8_t> m = message(c.cmd);
        tagMsgHdr rec;
        rec.data = m.data();
        rec.len = 32;
        EXPECT_EQ(PreLoginGate(p.c, &rec), c.passes) << std::hex << int(c.cmd);
        EXPECT_EQ(connCloseRequested(p.c), !c.passes) << std::hex << int(c.cmd);
        p.c->loggedIn = 1;
        p.c->flags.store(0);
        EXPECT_TRUE(PreLoginGate(p.c, &rec));
    }
}

TEST(PreLoginGateTest, JsonCallsNeedALoggedInMainConnection)
{
    PairConn p;
    std::vector<uint8_t> m = message(0xF6);
    writeLE32(m.data() + 24, 0x5A5A1234u);
    tagMsgHdr rec;
    rec.data = m.data();
    rec.len = 32;
    EXPECT_FALSE(PreLoginGate(p.c, &rec));
    EXPECT_TRUE(connCloseRequested(p.c));  // no further guess
    // A logged-in session is not enough: it must be one that this peer
    // logged in on a main connection, and there is none here.
    p.c->flags.store(0);
    LoggedInSeqRegistry::insert(0x5A5A1234u);
    EXPECT_FALSE(PreLoginGate(p.c, &rec));
    EXPECT_TRUE(connCloseRequested(p.c));
    EXPECT_EQ(LoggedInSeqRegistry::erase(0x5A5A1234u), 1);
    EXPECT_EQ(LoggedInSeqRegistry::erase(0x5A5A1234u), 0);
}

// A handler that counts its objects and messages.
struct Counts {
    int made = 0;
    int commands = 0;
    int deleted = 0;
    std::vector<size_t> lengths;
};
Counts g_counts;

class CFakeHandler : public CoreTest::CFakeOperation {
public:
    explicit CFakeHandler(conn* c) : CFakeOperation(c) { ++g_counts.made; }
    ~CFakeHandler() override { ++g_counts.deleted; }

protected:
    int answer() override
    {
        ++g_counts.commands;
        g_counts.lengths.push_back(m_pMsg->cabProcMsgBuf.length());
        fillReplyHead(0xB0);
        SendBackHead(0, m_sendHead);
        return 0;
    }
};

COperation* makeFake(conn* c)
{
    return new CFakeHandler(c);
}

TEST(CompatFilterTest, DispatchReusesTheHandlerOfAClass)
{
    g_counts = Counts();
    setCompatHandlerMaker(compatSlotUserLogin, &makeFake);
    {
        PairConn p;
        RegisterCompatFilter(p.c);
        RegisterCompatFilter(p.c);  // a second install adds nothing
        EXPECT_EQ(p.c->filters.size(), 1u);
        std::vector<uint8_t> bytes = message(0xA0, "abc");
        std::vector<uint8_t> logout = message(0x0A);
        std::vector<uint8_t> other = message(0x64);  // passes the gate, no class
        bytes.insert(bytes.end(), other.begin(), other.end());
        CoreTest::writeAll(p.peer, bytes);
        CoreTest::waitBytes(p.c->sock->GetHandle(), static_cast<int>(bytes.size()));
        NetCoreIoProcess(p.c);
        p.c->loggedIn = 1;
        CoreTest::writeAll(p.peer, message(0xA0));
        CoreTest::writeAll(p.peer, logout);
        CoreTest::waitBytes(p.c->sock->GetHandle(), 64);
        NetCoreIoProcess(p.c);
        EXPECT_EQ(g_counts.made, 1);
        EXPECT_EQ(g_counts.commands, 3);
        ASSERT_EQ(g_counts.lengths.size(), 3u);
        EXPECT_EQ(g_counts.lengths[0], bytes.size());  // the whole buffer is copied
        std::vector<uint8_t> replies = CoreTest::readSome(p.peer);
        ASSERT_EQ(replies.size(), 3 * kDvripHeaderSize);
        EXPECT_EQ(replies[0], 0xB0);
        EXPECT_EQ(replies[3], 0x68);
        EXPECT_FALSE(connCloseRequested(p.c));
    }
    EXPECT_EQ(g_counts.deleted, 1);  // deleted with the connection's filter
    setCompatHandlerMaker(compatSlotUserLogin, nullptr);
}

TEST(CompatFilterTest, CommandsWithoutHandlerAreDropped)
{
    PairConn p;
    p.c->loggedIn = 1;
    RegisterCompatFilter(p.c);
    CoreTest::writeAll(p.peer, message(0xC1));
    CoreTest::writeAll(p.peer, message(0x42));
    CoreTest::waitBytes(p.c->sock->GetHandle(), 64);
    NetCoreIoProcess(p.c);
    EXPECT_TRUE(CoreTest::readSome(p.peer, 50).empty());
    EXPECT_FALSE(connCloseRequested(p.c));
}

TEST(CompatFilterTest, SlotTable)
{
    EXPECT_EQ(compatSlotOfCommand(0xA0), compatSlotUserLogin);
    EXPECT_EQ(compatSlotOfCommand(0x0A), compatSlotUserLogin);
    EXPECT_EQ(compatSlotOfCommand(0xF1), compatSlotCtrlProc);
    EXPECT_EQ(compatSlotOfCommand(0xF4), compatSlotConfigUpdate);
    EXPECT_EQ(compatSlotOfCommand(0xF5), compatSlotConfigUpdate);
    EXPECT_EQ(compatSlotOfCommand(0xF6), compatSlotF6Process);
    EXPECT_EQ(compatSlotOfCommand(0xCE), compatSlotRecDownload);
    EXPECT_EQ(compatSlotOfCommand(0xC0), compatSlotOnAudioData);
    EXPECT_EQ(compatSlotOfCommand(0xCD), compatSlotDVRInfo);
    EXPECT_EQ(compatSlotOfCommand(0xD2), compatSlotDownloadFile);
    EXPECT_EQ(compatSlotOfCommand(0x11), -1);  // the monitor filter's
    EXPECT_EQ(compatSlotOfCommand(0x64), -1);
    EXPECT_EQ(compatSlotOfCommand(0xA9), -1);
}

TEST(CommandHistoryTest, KeepsTheLastFiveOldestFirst)
{
    for (uint8_t cmd : {0x01, 0x02, 0xA1, 0x03, 0x04, 0x05, 0x06}) {
        std::vector<uint8_t> m = message(cmd);
        CommandHistory::record(m.data());
    }
    std::string dump = CommandHistory::dump();
    std::vector<int> order;
    size_t at = 0;
    while ((at = dump.find("0000: ", at)) != std::string::npos) {
        order.push_back(std::stoi(dump.substr(at + 6, 2), nullptr, 16));
        at += 6;
    }
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_NE(dump.find("Command No0\n"), std::string::npos);
    EXPECT_NE(dump.find("Command No4\n"), std::string::npos);
}

TEST(CommandHistoryTest, LoginCredentialsAreNotKept)
{
    std::vector<uint8_t> login = message(0xA0);
    std::memcpy(login.data() + 8, "admin\0\0\0pa55word", 16);
    login[27] = 0x5A;
    CommandHistory::record(login.data());
    std::string dump = CommandHistory::dump();
    EXPECT_EQ(dump.find("admin"), std::string::npos);
    EXPECT_EQ(dump.find("pa55word"), std::string::npos);
    EXPECT_EQ(dump.find("61 64 6D"), std::string::npos);  // "adm" in hex
    EXPECT_NE(dump.find("A0 00 00"), std::string::npos);  // the request is still listed
    EXPECT_NE(dump.find("5A "), std::string::npos);       // with the bytes that are no secret
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
