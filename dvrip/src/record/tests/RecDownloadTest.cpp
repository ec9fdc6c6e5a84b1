// The record transfer commands of a logged-in connection: what a start
// finds and how the channel's reader is steered, which channel a request
// serves and is checked for, and that nothing is answered but a refusal.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/PackedTime.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/record/CmdsRecDownload.h"
#include "dvrip/src/record/StreamReader.h"
#include "dvrip/src/record/tests/RecordFakes.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_RecDownloadTest {

using Bytes = std::vector<uint8_t>;
using RecordTest::FakeDirs;
using RecordTest::FakeFinder;
using RecordTest::FakeFinderFactory;

// The one right the session's user holds, "" for all of them.
std::string g_right;

bool holds(const char* right)
{
    return g_right.empty() || g_right == right;
}

// A transfer request for channel byte 8 = 1, starting 2017-03-05 14:07:09.
Bytes request(uint8_t cmd, std::initializer_list<std::pair<int, uint8_t>> bytes = {})
{
    Bytes m = CoreTest::message(cmd, "", {{8, 1}, {9, 0xE1}, {10, 0x07}, {11, 3}, {12, 5}, {13, 14}, {14, 7}, {15, 9}});
    for (auto& b : bytes)
        m[static_cast<size_t>(b.first)] = b.second;
    return m;
}

class RecDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_right.clear();
        CoreTest::initLocalDevice(m_dir, 0);
        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>("RecRights", &holds);
        ASSERT_TRUE(DVRIPTest::logInSession(m_helper, m_session, "RecRights"));
        m_conn = std::make_unique<CoreTest::PairConn>();
        m_conn->c->loggedIn = 1;
        m_conn->c->context = &m_session;
        m_op = std::make_unique<CmdsRecDownload>(m_conn->c);
    }
    void TearDown() override
    {
        m_op.reset();
        m_conn.reset();
        g_right.clear();
    }

    // Runs the request through the handler as the dispatcher does; what
    // came back on the connection.
    Bytes run(const Bytes& m)
    {
        ProcMsg msg;
        msg.cabProcMsgBuf.reset(0);
        msg.cabProcMsgBuf.append(m.data(), static_cast<uint32_t>(m.size()));
        m_op->Reset();
        for (int steps = 0; m_op->getState() != COperation::stateStopped && steps < 100; ++steps)
            m_op->Do(&msg);
        EXPECT_EQ(m_op->getState(), COperation::stateStopped);
        return CoreTest::readSome(m_conn->peer, 100);
    }

    Storage::CStreamReader& reader(int ch) { return *m_op->getStreamReader(ch); }

    CoreTest::TempWorkDir m_dir;
    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    CUserHelper m_helper;
    SesionInfo_t m_session;
    std::unique_ptr<CoreTest::PairConn> m_conn;
    std::unique_ptr<CmdsRecDownload> m_op;
};

TEST_F(RecDownloadTest, ThisDeviceFindsNothingAndSendsNothing)
{
    CoreTest::ChannelCount channels(4);
    for (uint8_t cmd : {0xC2, 0xCB}) {
        EXPECT_TRUE(run(request(cmd)).empty());
        EXPECT_EQ(m_op->readerState(0), CmdsRecDownload::readerStopped);
        EXPECT_FALSE(reader(0).running());
    }
    // Channel byte 0 and channels past the last end the request.
    for (uint8_t cmd : {0xC9, 0xCC, 0xCE}) {
        for (uint8_t channel : {0, 5, 255})
            EXPECT_TRUE(run(request(cmd, {{8, channel}, {10, 2}})).empty()) << int(channel);
    }
    EXPECT_EQ(m_op->getStreamReader(-1), nullptr);
    EXPECT_EQ(m_op->getStreamReader(CmdsRecDownload::readerCount), nullptr);
    // The other commands succeed without effect; pausing a stopped channel
    // changes nothing.
    for (const Bytes& m : {request(0xC9), request(0xCC), request(0xCC, {{1, 1}}), request(0xCA), request(0xCE),
                           request(0xC5)})
        EXPECT_TRUE(run(m).empty()) << std::hex << int(m[0]);
    EXPECT_EQ(m_op->readerState(0), CmdsRecDownload::readerStopped);
    EXPECT_TRUE(m_op->pauseTransRecordFile(3));
    EXPECT_EQ(m_op->readerState(3), CmdsRecDownload::readerStopped);
    // The same through the connection's dispatch.
    setCompatHandlerMaker(compatSlotRecDownload, &makeRecDownload);
    RegisterCompatFilter(m_conn->c);
    CoreTest::writeAll(m_conn->peer, request(0xC2));
    CoreTest::waitBytes(m_conn->c->sock->GetHandle(), kDvripHeaderSize);
    NetCoreIoProcess(m_conn->c);
    EXPECT_TRUE(CoreTest::readSome(m_conn->peer, 100).empty());
}

TEST_F(RecDownloadTest, StartSteerAndStop)
{
    CoreTest::ChannelCount channels(4);
    FakeFinder finder;
    FakeFinderFactory finderFactory(&finder);
    FakeDirs storage;
    DVRIPTest::TFakeFactory<Storage::IStorage> storageFactory(&storage);
    m_op = std::make_unique<CmdsRecDownload>(m_conn->c);
    Json::Value other(Json::objectValue);
    other["FilePath"] = "/mnt/a/other.dav";
    other["Types"].append("dav");
    other["Cluster"] = 8;
    other["StartTime"] = "2017-03-05 14:00:00";
    Json::Value wanted = other;
    wanted["FilePath"] = "/mnt/a/wanted.dav";
    wanted["Cluster"] = 77;
    finder.items.append(other);
    finder.items.append(wanted);

    // Playback of channel 2, disk 1, cluster 77, partition 3, ending
    // 2017-03-05 15:00:00.
    Bytes start = request(0xCB, {{8, 2}, {16, 1}, {17, 77}, {22, 3}, {27, 1}});
    writeLE32(&start[28], 0x44CAF000);
    EXPECT_TRUE(run(start).empty());
    ASSERT_EQ(finder.conditions.size(), 1u);
    const Json::Value& query = finder.conditions[0];
    EXPECT_EQ(query["StartTime"].asString(), "2017-03-05 14:07:09");
    EXPECT_EQ(query["EndTime"].asString(), "2017-03-05 15:00:00");
    EXPECT_EQ(query["Channel"].asInt(), 1);
    EXPECT_EQ(query["Disk"].asInt(), 1);
    EXPECT_EQ(query["Partition"].asInt(), 3);
    EXPECT_EQ(query["Cluster"].asUInt(), 77u);
    EXPECT_EQ(query["Types"][0].asString(), "dav");
    EXPECT_EQ(query["Events"][0].asString(), "*");
    EXPECT_EQ(query["Dirs"], FakeDirs::defaultDirs());
    EXPECT_GE(finder.closes, 1);
    EXPECT_EQ(m_op->currentFile(), "/mnt/a/wanted.dav");
    EXPECT_EQ(m_op->transferKind(), 1);
    EXPECT_EQ(m_op->readerState(1), CmdsRecDownload::readerStarted);
    EXPECT_EQ(reader(1).mode(), 1);
    EXPECT_EQ(reader(1).path(), "/mnt/a/wanted.dav");
    EXPECT_EQ(Infra::CTime(reader(1).position()).format("yyyy-MM-dd HH:mm:ss"), "2017-03-05 14:07:09");

    // Pause, resume, a position in seconds and one in KiB.
    run(request(0xCC, {{8, 2}}));
    EXPECT_EQ(m_op->readerState(1), CmdsRecDownload::readerPaused);
    EXPECT_TRUE(reader(1).paused());
    run(request(0xCC, {{8, 2}, {1, 1}}));
    EXPECT_EQ(m_op->readerState(1), CmdsRecDownload::readerStarted);
    Bytes seconds = request(0xCA, {{8, 2}});
    writeLE32(&seconds[9], 0x80000000u | 70);  // the top bit is not part of it
    run(seconds);
    EXPECT_EQ(Infra::CTime(reader(1).position()).format("yyyy-MM-dd HH:mm:ss"), "2017-03-05 14:08:19");
    Bytes bytes = request(0xCA, {{8, 2}});
    writeLE32(&bytes[9], 0xFFFFFFFFu);
    writeLE32(&bytes[16], 0x00300003u);
    run(bytes);
    EXPECT_EQ(reader(1).offset(), (0x00300003ull << 10) & 0x7FFFFFFF);

    run(request(0xC9, {{8, 2}}));
    EXPECT_EQ(m_op->readerState(1), CmdsRecDownload::readerStopped);
    EXPECT_FALSE(reader(1).running());
    // A position needs a running transfer.
    EXPECT_FALSE(m_op->ctlPlayTransRecordFile(1));

    // A download of a picture that is not there.
    finder.next = 0;
    EXPECT_TRUE(run(request(0xC2, {{8, 2}, {17, 9}, {21, 1}})).empty());
    EXPECT_EQ(finder.conditions.back()["Types"][0].asString(), "jpg");
    EXPECT_EQ(finder.conditions.back()["EndTime"].asString(), "2038-01-01 00:00:00");
    EXPECT_EQ(m_op->transferKind(), 2);
    EXPECT_EQ(reader(1).mode(), 0);
    EXPECT_EQ(m_op->readerState(1), CmdsRecDownload::readerStopped);
    // The handler lets go of the test's finder before it goes.
    m_op.reset();
}

TEST_F(RecDownloadTest, Speeds)
{
    CoreTest::ChannelCount channels(4);
    struct Case {
        uint8_t speed, direction, negative, fraction, divisor;
        bool taken;
        float expected;
        int readerDirection;
    };
    const Case cases[] = {
        {4, 0, 0, 0, 0, true, 4.0f, 1},    {4, 0, 1, 1, 2, true, 4.0f, 1},    {0, 1, 0, 1, 4, true, 0.25f, 0},
        {0, 2, 1, 1, 4, true, -0.25f, 2},  {0, 0, 1, 0, 8, true, -8.0f, 1},   {0, 0, 0, 1, 0, false, 0, 0},
        {2, 3, 0, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        reader(0).setSpeed(99.0f);
        reader(0).setDirection(7);
        run(request(0xCE, {{10, c.speed}, {11, c.direction}, {12, c.negative}, {13, c.fraction}, {14, c.divisor}}));
        EXPECT_EQ(reader(0).speed(), c.taken ? c.expected : 99.0f) << int(c.speed) << " " << int(c.divisor);
        EXPECT_EQ(reader(0).direction(), c.taken ? c.readerDirection : 7) << int(c.direction);
    }
}

TEST_F(RecDownloadTest, ChannelsAndRights)
{
    CoreTest::ChannelCount channels(300);
    EXPECT_EQ(CmdsRecDownload::requestChannel(request(0xC2, {{2, 1}, {8, 2}}).data(), 300), 257);
    EXPECT_EQ(CmdsRecDownload::requestChannel(request(0xC2, {{2, 1}, {8, 2}}).data(), 255), 1);

    // The right of the channel served: the 258th.
    g_right = "Replay_258";
    EXPECT_TRUE(run(request(0xC2, {{2, 1}, {8, 2}})).empty());
    EXPECT_TRUE(run(request(0xCA, {{2, 1}, {8, 2}})).empty());
    run(request(0xCE, {{2, 1}, {8, 2}, {10, 3}, {11, 0}}));
    EXPECT_EQ(reader(257).speed(), 3.0f);

    Bytes refusal(kDvripHeaderSize, 0);
    refusal[0] = 0x64;
    refusal[3] = 0x68;
    refusal[12] = 2;
    for (uint8_t cmd : {0xC2, 0xCA, 0xCB}) {
        refusal[8] = cmd;
        EXPECT_EQ(run(request(cmd, {{2, 0}, {8, 2}})), refusal) << std::hex << int(cmd);
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
