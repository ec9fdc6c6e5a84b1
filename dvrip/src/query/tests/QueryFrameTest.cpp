// The device-information frame: sub-type dispatch and its "not supported"
// answer, the shared reply buffer between requests, the rights step with
// its refusal headers, and the platform redirect that has no reply.
#include <span>

#include "dvrip/src/core/ABuffer.h"
#include "dvrip/src/query/QueryHandlers.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_QueryFrameTest {

using CoreTest::message;

class QueryFrameTest : public QueryFixture {};

TEST_F(QueryFrameTest, UnknownAndFailingSubTypesAnswerOneHeader)
{
    for (uint8_t subType : {12, 30, 255}) {
        EXPECT_EQ(sysInfo(subType, {{12, 7}}), header({{0, 0xB4}, {8, subType}, {16, 2}})) << int(subType);
    }
    // Sub-type 3 answers the same header from its own handler.
    EXPECT_EQ(sysInfo(3), header({{0, 0xB4}, {8, 3}, {16, 2}}));
}

TEST_F(QueryFrameTest, RequestsOnOneConnectionNeverShareBytes)
{
    Bytes five = message(0xA4, "", {{8, 5}});
    Bytes twelve = message(0xA4, "", {{8, 12}});
    Bytes fixed = header({{0, 0xB4}, {8, 5}}, 16);
    fixed.insert(fixed.end(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes both = exchange({five, twelve, five});
    EXPECT_EQ(both, concat(concat(fixed, header({{0, 0xB4}, {8, 12}, {16, 2}})), fixed));
}

int appendsThenFails(CmdsDVRInfo& op)
{
    static const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    op.appendReply(junk, sizeof junk);
    return -1;
}

TEST_F(QueryFrameTest, AHandlerThatFailsAfterAppendingLeavesNoneOfItsBytes)
{
    static const Query::SubTypeRow rows[] = {{40, &appendsThenFails}};
    Query::setSysInfoRowsForTest(rows);
    EXPECT_EQ(sysInfo(40), header({{0, 0xB4}, {8, 40}, {16, 2}}));
    Query::setSysInfoRowsForTest({});
}

TEST_F(QueryFrameTest, PlatformRedirect)
{
    // Well formed: no reply at all (the next request's answer comes first).
    Bytes good = message(0xA4, "IPAddress:10.0.0.9\r\nPort:7000\r\nRetry:3\r\n", {{8, 104}});
    Bytes probe = message(0xA4, "", {{8, 12}});
    EXPECT_EQ(exchange({good, probe}), header({{0, 0xB4}, {8, 12}, {16, 2}}));
    for (const char* bad : {"IPAddress:10.0.0.9\r\nPort:7000\r\n", "IPAddress:10.0.0.9\r\nPort:70x\r\nRetry:3\r\n",
                            "IPAddress:10.0.0.9\r\nPort:70000\r\nRetry:3\r\n", ""}) {
        EXPECT_EQ(sysInfo(104, {}, bad), header({{0, 0xB4}, {8, 104}, {16, 2}})) << bad;
    }
}

// A handler whose rights checker refuses everything.
class RefusingDVRInfo : public CmdsDVRInfo {
public:
    using CmdsDVRInfo::CmdsDVRInfo;

protected:
    bool rightsAllow(int channel) override
    {
        s_channels.push_back(channel);
        return false;
    }

public:
    static std::vector<int> s_channels;
};
std::vector<int> RefusingDVRInfo::s_channels;

COperation* makeRefusing(conn* c)
{
    return new RefusingDVRInfo(c);
}

TEST_F(QueryFrameTest, RefusalHeaders)
{
    setCompatHandlerMaker(compatSlotDVRInfo, &makeRefusing);
    CoreTest::ChannelCount channels(4);
    struct Case {
        Bytes request;
        Bytes reply;  // empty: none
    } cases[] = {
        {message(0xA1, "", {{8, 3}}), header({{0, 0xB1}, {8, 3}, {15, 1}})},
        {message(0xA2, "", {{8, 9}, {12, 4}, {16, 5}}), header({{0, 0xB2}, {12, 4}, {16, 5}, {17, 1}})},
        {message(0xA4, "", {{8, 26}, {16, 9}}), header({{0, 0xB4}, {8, 26}, {16, 1}})},
        {message(0xA5, "", {{8, 3}}), header({{0, 0xB6}, {8, 1}})},
        {message(0x83, "", {{8, 2}, {9, 1}}), header({{0, 0x83}, {8, 8}, {9, 1}, {10, 2}})},
        {message(0xCD, "", {{8, 6}, {16, 3}}), header({{0, 0xE4}, {8, 6}, {16, 1}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange({c.request}), c.reply) << std::hex << int(c.request[0]);
    // The record-file query checks its own channel (byte 8 counts from 1,
    // 255 all); the others none.
    exchange({message(0xA5, "", {{8, 255}})});
    EXPECT_EQ(RefusingDVRInfo::s_channels, (std::vector<int>{0, 0, 0, 3, 0, 0, -1}));

    // Passing without a check: 0x68, 0x82 and the work state of type 0.
    RefusingDVRInfo::s_channels.clear();
    // (Operation 0 of 0x68 gets its failure acknowledgement; the alarm form
    // of 0x82 has no reply without an alarm component.)
    Bytes replies = exchange({message(0x68), message(0x82), message(0xA1)});
    ASSERT_EQ(replies.size(), 2 * kDvripHeaderSize);
    EXPECT_EQ(Bytes(replies.begin(), replies.begin() + kDvripHeaderSize), header({{0, 0x69}, {16, 1}}));
    EXPECT_EQ(replies[32], 0xB1);
    EXPECT_EQ(replies[32 + 15], 2);
    EXPECT_TRUE(RefusingDVRInfo::s_channels.empty());
}

TEST(RecordQueryChannel, FromTheRequestBytes)
{
    struct Case {
        uint8_t chnHi, byte8, byte20;
        int channels;
        int expected;
    } cases[] = {
        {0, 1, 0, 4, 0},     {0, 255, 0, 4, -1},     {1, 2, 0, 4, 1},      {1, 2, 0, 300, 257},
        {255, 255, 0, 300, -1}, {0, 255, 0, 300, 254}, {1, 2, 1, 300, 1},  {1, 255, 1, 300, -1},
    };
    for (const Case& c : cases) {
        uint8_t request[32] = {};
        request[2] = c.chnHi;
        request[8] = c.byte8;
        request[20] = c.byte20;
        EXPECT_EQ(CmdsDVRInfo::recordQueryChannel(request, c.channels), c.expected)
            << int(c.chnHi) << " " << int(c.byte8) << " " << int(c.byte20) << " " << c.channels;
    }
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
