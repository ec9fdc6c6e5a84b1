// The configuration command frame on a connection over a socket pair: the
// rights step and its refusal replies, dispatch by command, the query and
// change frames with their forms, the result flags and the shared reply
// buffer.
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/ConfigCommand.h"
#include "dvrip/src/config/RecordSpec.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CmdsConfigUpdateTest {

using namespace Config;
using CoreTest::message;

std::set<std::string> g_rights;
int g_flags = 0;
int g_changeCalls = 0;
int g_messageCalls = 0;

int changeReturningFlags(ConfigRequest&)
{
    ++g_changeCalls;
    return g_flags;
}

int queryAppendingFour(ConfigRequest& request)
{
    const uint8_t record[4] = {1, 2, 3, 4};
    request.reply[24] = request.subType();
    return request.appendRecord(record, sizeof record) ? 0 : -1;
}

int countMessage(CmdsConfigUpdate& operation)
{
    ++g_messageCalls;
    return operation.sendTimeReply(0);
}

int getFails(uint8_t*, uint32_t)
{
    return 1;
}

int getFills(uint8_t* record, uint32_t length)
{
    std::memset(record, 0x5A, length);
    return 0;
}

std::string g_text;
std::string g_received;

int getText(std::string& text)
{
    text = g_text;
    return 0;
}

int setText(const std::string& text)
{
    g_received = text;
    return 0;
}

int setRecord(const uint8_t* record, uint32_t length)
{
    g_received.assign(reinterpret_cast<const char*>(record), length);
    return 0;
}

const TableSpec kTables[] = {{"T"}};
const FieldSpec kFields[] = {Field::u16(0, "T.a"), Field::text(2, 6, "T.name")};
const RecordSpec kRecord{"FrameTest", 8, kTables, kFields};

const CommandRow kRows[] = {
    {.type = 14, .query = QueryForm::handler, .change = ChangeForm::handler, .queryHandler = &queryAppendingFour,
     .changeHandler = &changeReturningFlags},
    {.type = 40, .subType = 0, .change = ChangeForm::handler, .changeHandler = &changeReturningFlags},
    {.type = 40, .subType = 1, .query = QueryForm::handler, .queryHandler = &queryAppendingFour},
    {.type = 50, .subType = 0, .query = QueryForm::record, .querySize = 8, .queryOptions = queryMarksByte24,
     .change = ChangeForm::fixed, .changeSize = 8, .record = &kRecord},
    {.type = 50, .subType = 1, .query = QueryForm::record, .querySize = 6, .change = ChangeForm::passed,
     .getRecord = &getFails, .setRecord = &setRecord},
    {.type = 50, .subType = 2, .query = QueryForm::listed, .querySize = 6, .change = ChangeForm::text,
     .getRecord = &getFails, .setText = &setText},
    {.type = 50, .subType = 3, .query = QueryForm::text, .getText = &getText},
    {.type = 50, .subType = 4, .query = QueryForm::string, .getText = &getText},
    {.type = 50, .subType = 5, .query = QueryForm::listed, .querySize = 3, .getRecord = &getFills},
};

const MessageRow kMessages[] = {{0xD0, &countMessage}, {0xC6, &countMessage}};

std::vector<uint8_t> request(uint8_t cmd, uint8_t type, uint8_t subType = 0, const std::string& ext = std::string())
{
    return message(cmd, ext, {{16, type}, {24, subType}});
}

// A logged-in connection whose user holds the rights in g_rights, with the
// configuration handler and test rows installed.
class ConfigFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rights = {"NetConf", "GeneralConf", "ComConf", "AlarmConf", "RecordConf"};
        g_flags = 0;
        g_changeCalls = 0;
        g_messageCalls = 0;
        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>(
            "FrameRights", [](const char* right) { return g_rights.count(right) != 0; });
        ASSERT_TRUE(DVRIPTest::logInSession(m_helper, m_session, "FrameRights"));
        setCompatHandlerMaker(compatSlotConfigUpdate, &makeConfigUpdate);
        setConfigTypeRowsForTest(kRows);
        setConfigMessageRowsForTest(kMessages);
        m_conn = std::make_unique<CoreTest::PairConn>();
        m_conn->c->loggedIn = 1;
        m_conn->c->context = &m_session;
        RegisterCompatFilter(m_conn->c);
    }
    void TearDown() override
    {
        m_conn.reset();
        setConfigTypeRowsForTest({});
        setConfigMessageRowsForTest({});
        setProtocolVersion(6);
    }

    // Sends the messages, runs the connection's read step, returns what
    // came back.
    std::vector<uint8_t> exchange(std::initializer_list<std::vector<uint8_t>> messages)
    {
        size_t total = 0;
        for (const auto& m : messages) {
            CoreTest::writeAll(m_conn->peer, m);
            total += m.size();
        }
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(total));
        NetCoreIoProcess(m_conn->c);
        return CoreTest::readSome(m_conn->peer, 100);
    }

    static std::vector<uint8_t> header(std::initializer_list<std::pair<int, uint8_t>> bytes)
    {
        std::vector<uint8_t> h(kDvripHeaderSize, 0);
        h[3] = 0x68;
        for (auto& b : bytes)
            h[static_cast<size_t>(b.first)] = b.second;
        return h;
    }
    static std::vector<uint8_t> queryHeader(uint8_t type, uint8_t result, uint32_t length = 0)
    {
        std::vector<uint8_t> h = header({{0, 0xB3}, {16, type}, {19, result}});
        std::memcpy(h.data() + 8, "config", 6);
        writeLE32(h.data() + 4, length);
        return h;
    }

    ConfigTest::CSpyStore m_store;
    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    CUserHelper m_helper;
    SesionInfo_t m_session;
    std::unique_ptr<CoreTest::PairConn> m_conn;
};

TEST_F(ConfigFrameTest, UnknownTypesAndSubTypes)
{
    // Type 3 has no row: one header, "not valid" / "not supported".
    EXPECT_EQ(exchange({request(0xA3, 3)}), queryHeader(3, 2));
    EXPECT_EQ(exchange({request(0xC1, 3)}), header({{0, 0xC1}, {8, 3}, {16, 3}}));
    // A sub-type the type does not name: the same, and no handler runs.
    EXPECT_EQ(exchange({request(0xA3, 40, 7)}), queryHeader(40, 2));
    EXPECT_EQ(exchange({request(0xC1, 40, 7)}), header({{0, 0xC1}, {8, 3}, {16, 40}}));
    // A type with only a change answers a query "not valid", and the reverse.
    EXPECT_EQ(exchange({request(0xA3, 40, 0)}), queryHeader(40, 2));
    EXPECT_EQ(exchange({request(0xC1, 40, 1)}), header({{0, 0xC1}, {8, 3}, {16, 40}}));
    EXPECT_EQ(g_changeCalls, 0);
}

TEST_F(ConfigFrameTest, ChangeResultFlags)
{
    struct Case {
        int flags;
        uint8_t byte8;
        uint8_t byte9;
    } cases[] = {
        {0, 0, 0},    {-1, 2, 0},   {1, 1, 0},    {4, 1, 0},    {0x40, 1, 0}, {0x21, 2, 0},
        {0x24, 2, 0}, {0x05, 1, 0}, {2, 0, 1},    {3, 0, 1},    {0x08, 0, 0},
    };
    for (const Case& c : cases) {
        g_flags = c.flags;
        // Type 14's result is answered like every other type's.
        for (uint8_t type : {uint8_t(14), uint8_t(40)}) {
            std::vector<uint8_t> reply = exchange({request(0xC1, type)});
            EXPECT_EQ(reply, header({{0, 0xC1}, {8, c.byte8}, {9, c.byte9}, {16, type}}))
                << "flags " << c.flags << " type " << int(type);
        }
    }
}

TEST_F(ConfigFrameTest, QueryAndChangeForms)
{
    m_store.spy.tables["T"] = Json::Value(Json::objectValue);
    m_store.spy.tables["T"]["a"] = 0x1234;
    m_store.spy.tables["T"]["name"] = "abcdefgh";

    // R with a record description: the record zeroed and filled, byte 24 marked.
    std::vector<uint8_t> want = queryHeader(50, 0, 8);
    want[24] = 1;
    const uint8_t record[8] = {0x34, 0x12, 'a', 'b', 'c', 'd', 'e', 0};
    want.insert(want.end(), record, record + 8);
    EXPECT_EQ(exchange({request(0xA3, 50, 0)}), want);
    // R whose converter fails appends nothing; L appends its zeroed record
    // all the same.
    EXPECT_EQ(exchange({request(0xA3, 50, 1)}), queryHeader(50, 2));
    want = queryHeader(50, 0, 6);
    want.resize(want.size() + 6, 0);
    EXPECT_EQ(exchange({request(0xA3, 50, 2)}), want);
    want = queryHeader(50, 0, 3);
    want.insert(want.end(), {0x5A, 0x5A, 0x5A});
    EXPECT_EQ(exchange({request(0xA3, 50, 5)}), want);

    // T answers texts shorter than 1024 bytes; S answers any text, also an
    // empty one.
    for (size_t n : {size_t(0), size_t(5), size_t(1023), size_t(1024), size_t(3000)}) {
        g_text.assign(n, 't');
        std::vector<uint8_t> reply = exchange({request(0xA3, 50, 3)});
        if (n < 1024) {
            want = queryHeader(50, 0, static_cast<uint32_t>(n));
            want.insert(want.end(), g_text.begin(), g_text.end());
        } else {
            want = queryHeader(50, 2);
        }
        EXPECT_EQ(reply, want) << "T " << n;
        reply = exchange({request(0xA3, 50, 4)});
        want = queryHeader(50, 0, static_cast<uint32_t>(n));
        want.insert(want.end(), g_text.begin(), g_text.end());
        EXPECT_EQ(reply, want) << "S " << n;
    }

    // F: another length is "not saved" without a conversion; the right one
    // is converted (the store is given the table).
    std::string change(reinterpret_cast<const char*>(record), 8);
    EXPECT_EQ(exchange({request(0xC1, 50, 0, change.substr(0, 7))}), header({{0, 0xC1}, {8, 1}, {16, 50}}));
    EXPECT_TRUE(m_store.spy.changes.empty());
    EXPECT_EQ(exchange({request(0xC1, 50, 0, change + "x")}), header({{0, 0xC1}, {8, 1}, {16, 50}}));
    EXPECT_EQ(exchange({request(0xC1, 50, 0, change)}), header({{0, 0xC1}, {16, 50}}));
    ASSERT_EQ(m_store.spy.changes.size(), 1u);
    EXPECT_EQ(m_store.spy.changes[0].value["name"], "abcde");
    // P hands over the bytes with their length; X the text up to its NUL.
    std::string bytes("ab\0cd", 5);
    EXPECT_EQ(exchange({request(0xC1, 50, 1, bytes)}), header({{0, 0xC1}, {16, 50}}));
    EXPECT_EQ(g_received, bytes);
    EXPECT_EQ(exchange({request(0xC1, 50, 2, bytes)}), header({{0, 0xC1}, {16, 50}}));
    EXPECT_EQ(g_received, "ab");
}

TEST_F(ConfigFrameTest, EachQueryStartsFromAnEmptyReplyBuffer)
{
    std::vector<uint8_t> want = queryHeader(14, 0, 4);
    want[24] = 9;
    want.insert(want.end(), {1, 2, 3, 4});
    EXPECT_EQ(exchange({request(0xA3, 14, 9)}), want);
    EXPECT_EQ(sharedReplyBuffer().length(), want.size());
    // A change neither empties nor uses it.
    exchange({request(0xC1, 14)});
    EXPECT_EQ(sharedReplyBuffer().length(), want.size());

    // A query on another connection, and one whose header came back in a
    // new version byte.
    CoreTest::PairConn other;
    other.c->loggedIn = 1;
    other.c->context = &m_session;
    RegisterCompatFilter(other.c);
    CoreTest::writeAll(other.peer, request(0xA3, 3));
    CoreTest::waitBytes(other.c->sock->GetHandle(), 32);
    NetCoreIoProcess(other.c);
    EXPECT_EQ(CoreTest::readSome(other.peer, 100), queryHeader(3, 2));

    setProtocolVersion(5);
    want = queryHeader(3, 2);
    want[3] = 0x58;
    EXPECT_EQ(exchange({request(0xA3, 3)}), want);
    EXPECT_EQ(exchange({request(0xC1, 3)}), header({{0, 0xC1}, {3, 0x58}, {8, 3}, {16, 3}}));
}

TEST_F(ConfigFrameTest, SilentCommandsAndTheNextRequest)
{
    // 0x81, 0xA7, 0xCF and a command without a row get no reply; the
    // request after them is answered.
    std::vector<uint8_t> reply =
        exchange({message(0x81), message(0xA7), message(0xCF), message(0xF4, "x"), request(0xA3, 3)});
    EXPECT_EQ(reply, queryHeader(3, 2));
}

TEST(ConfigRefusal, RepliesByCommand)
{
    struct Case {
        uint8_t cmd;
        std::vector<std::pair<int, uint8_t>> reply;  // null: no reply
        bool answered;
    } cases[] = {
        {0xC1, {{0, 0xC1}, {8, 4}, {16, 0x7B}}, true},
        {0xA3, {{0, 0xB3}, {8, 'c'}, {9, 'o'}, {10, 'n'}, {11, 'f'}, {12, 'i'}, {13, 'g'}, {16, 0x7B}, {19, 1}},
         true},
        {0xA8, {{0, 0xB8}, {8, 1}, {16, 1}}, true},
        {0x23, {{0, 0xE3}, {8, 5}, {9, 2}}, true},
        {0xC6, {}, false},
        {0x81, {}, false},
        {0xD0, {}, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> req = message(c.cmd, "", {{8, 5}, {16, 0x7B}, {24, 2}, {3, 0x60}});
        uint8_t reply[32];
        EXPECT_EQ(CmdsConfigUpdate::refusalReply(req.data(), reply), c.answered) << std::hex << int(c.cmd);
        if (!c.answered)
            continue;
        std::vector<uint8_t> want(32, 0);
        want[3] = 0x68;
        for (auto& b : c.reply)
            want[static_cast<size_t>(b.first)] = b.second;
        EXPECT_EQ(std::vector<uint8_t>(reply, reply + 32), want) << std::hex << int(c.cmd);
    }

    // 0xF5 echoes the request's header (its version byte included) with
    // status 4 and no extension.
    std::vector<uint8_t> req = message(0xF5, "{}", {{3, 0x55}, {12, 1}, {20, 9}});
    uint8_t reply[32];
    ASSERT_TRUE(CmdsConfigUpdate::refusalReply(req.data(), reply));
    std::vector<uint8_t> want(req.begin(), req.begin() + 32);
    want[12] = 4;
    writeLE32(want.data() + 4, 0);
    EXPECT_EQ(std::vector<uint8_t>(reply, reply + 32), want);

    // 0x24: the time reply with result 2 and the device's clock.
    req = message(0x24, "", {{8, 1}});
    Infra::CTime before = Infra::CTime::getCurrentTime();
    ASSERT_TRUE(CmdsConfigUpdate::refusalReply(req.data(), reply));
    EXPECT_EQ(reply[0], 0x24);
    EXPECT_EQ(reply[8], 1);
    EXPECT_EQ(reply[9], 2);
    EXPECT_TRUE(reply[16] == before.year - 2000 || reply[16] == before.year - 1999);
    EXPECT_GE(reply[17], 1);
    EXPECT_LE(reply[17], 12);
    EXPECT_GE(reply[18], 1);
}

TEST_F(ConfigFrameTest, RefusedRequestsNeverReachTheirHandlers)
{
    g_rights.clear();
    struct Case {
        std::vector<uint8_t> request;
        bool answered;
    } cases[] = {
        {request(0xC1, 14), false},                         // 0xC1 of type 14 needs no right here
        {request(0xC1, 2, 0, "x"), true},                   // NetConf
        {request(0xC1, 0x7B, 0, "x"), true},                // RecordConf
        {message(0x24, "", {{8, 0}}), true},                // GeneralConf
        {message(0x23, "", {{8, 3}}), true},                // AlarmConf
        {message(0xF5, R"({"Request": {"Name": "Record"}})"), true},  // RecordConf
        {message(0xD0, "00:11:22:33:44:55"), false},        // checked as a network change
    };
    for (const Case& c : cases) {
        uint8_t want[32];
        bool replies = CmdsConfigUpdate::refusalReply(c.request.data(), want);
        std::vector<uint8_t> reply = exchange({c.request, request(0xA3, 3)});
        if (c.request[0] == 0xC1 && c.request[16] == 14) {
            // Allowed: its handler ran and answered.
            ASSERT_GE(reply.size(), 32u);
            EXPECT_EQ(g_changeCalls, 1);
            reply.erase(reply.begin(), reply.begin() + 32);
        } else if (replies) {
            ASSERT_GE(reply.size(), 32u) << std::hex << int(c.request[0]);
            std::vector<uint8_t> first(reply.begin(), reply.begin() + 32);
            // The clock may have moved on between the two time replies.
            if (c.request[0] == 0x24)
                std::memcpy(want + 16, first.data() + 16, 6);
            EXPECT_EQ(first, std::vector<uint8_t>(want, want + 32)) << std::hex << int(c.request[0]);
            reply.erase(reply.begin(), reply.begin() + 32);
        }
        EXPECT_EQ(reply, queryHeader(3, 2)) << std::hex << int(c.request[0]);
    }
    EXPECT_EQ(g_changeCalls, 1);
    EXPECT_EQ(g_messageCalls, 0);  // 0xD0 was refused

    // With the network right 0xD0 reaches its handler; 0xC6 needs none.
    g_rights = {"NetConf"};
    exchange({message(0xD0, "00:11:22:33:44:55")});
    exchange({message(0xC6, "a&&b")});
    EXPECT_EQ(g_messageCalls, 2);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
