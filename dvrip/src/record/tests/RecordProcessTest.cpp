// The record sender of a dynamic playback link and the compressed playback
// helper: queue sizes by read mode, how a found file is chosen, the
// reader's steering and states, the download's log entries, the pieces of
// a file stream packet and the playback speed table.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/ILog.h"
#include "app/local/IMagicBox.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/LogManager.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/record/IVideoComposite.h"
#include "dvrip/src/record/PlaybackCompressHelper.h"
#include "dvrip/src/record/RecordProcess.h"
#include "dvrip/src/record/StreamReader.h"
#include "dvrip/src/record/tests/RecordFakes.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FakeLog.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Time.h"
#include "infra/memory/Packet.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_RecordProcessTest {

using DVRIPTest::FakeLog;
using DVRIPTest::FakeLogTypesBox;
using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;
using RecordTest::FakeDirs;
using RecordTest::FakeFinder;
using RecordTest::FakeFinderFactory;

Infra::SystemTime at(int y, int mo, int d, int h, int mi, int s)
{
    return Infra::CTime(y, mo, d, h, mi, s);
}

TEST(PlaybackSpeedTable, BothWays)
{
    int index = -1;
    EXPECT_TRUE(playbackIndexOfSpeed(9, index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(playbackIndexOfSpeed(3, index));
    EXPECT_EQ(index, 18);
    EXPECT_TRUE(playbackIndexOfSpeed(36, index));
    EXPECT_EQ(index, 10);
    EXPECT_TRUE(playbackIndexOfSpeed(1, index));
    EXPECT_EQ(index, 0);
    const std::pair<int, int> speeds[] = {{0, 1}, {4, 8}, {10, 32}, {11, 1}, {-1, 1}, {18, 1}};
    for (auto& s : speeds)
        EXPECT_EQ(playbackSpeedOfIndex(s.first), s.second) << s.first;
}

TEST(PlaybackPieces, CutBehindHeaders)
{
    std::vector<uint8_t> data(40000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    std::vector<Memory::CPacket> pieces = playbackPieces(data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 32800u);
    EXPECT_EQ(pieces[1].size(), 7264u);
    for (uint32_t n = 0; n < 2; ++n) {
        const uint8_t* p = pieces[n].getBuffer();
        std::vector<uint8_t> head(p, p + 32);
        std::vector<uint8_t> expected(32, 0);
        expected[0] = 0xBB;
        expected[1] = 0x11;
        expected[2] = 0xEE;
        writeLE32(&expected[4], n == 0 ? 32768 : 7232);
        expected[8] = 1;
        writeLE32(&expected[9], n);
        EXPECT_EQ(head, expected) << n;
        EXPECT_EQ(std::memcmp(p + 32, data.data() + n * 32768, pieces[n].size() - 32), 0) << n;
    }
    EXPECT_EQ(playbackPieces(data.data(), 32768).size(), 1u);
    EXPECT_EQ(playbackPieces(data.data(), 32769).size(), 2u);
    EXPECT_TRUE(playbackPieces(data.data(), 0).empty());
}

class FakeComposite : public TFake<Media::IVideoComposite> {
public:
    bool setComposite(int m, const std::vector<int>& c) override
    {
        mode = m;
        channels = c;
        return true;
    }
    int mode = -1;
    std::vector<int> channels;
};

TEST(PlaybackCompressHelper, OnlyWithAVideoComposite)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 0);
    Json::Value request;
    request["Channel"] = 2;
    std::vector<int> channels(1500);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = static_cast<int>(i);
    EXPECT_EQ(CPlaybackCompressHelper::create(nullptr, nullptr, 4, channels, request), nullptr);

    FakeComposite composite;
    TFakeFactory<Media::IVideoComposite> factory(&composite);
    std::unique_ptr<CPlaybackCompressHelper> helper =
        CPlaybackCompressHelper::create(nullptr, nullptr, 4, channels, request);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(composite.mode, 4);
    EXPECT_EQ(composite.channels.size(), 1024u);
    // No file stream source on this device: nothing starts, and a stop of
    // what never started succeeds.
    EXPECT_FALSE(helper->start());
    EXPECT_FALSE(helper->isStarted());
    EXPECT_FALSE(helper->playKeepAlive());
    EXPECT_TRUE(helper->stop());
}

bool allRights(const char*)
{
    return true;
}

class RecordProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTest::initLocalDevice(m_dir, 0);
        m_clients = std::make_unique<DVRIPTest::CRightsClientFactory>("RecordProcessRights", &allRights);
        ASSERT_TRUE(DVRIPTest::logInSession(m_helper, m_session, "RecordProcessRights"));
        m_main = std::make_unique<CoreTest::PairConn>();
        m_main->c->loggedIn = 1;
        m_main->c->context = &m_session;
        m_main->c->ulConnSequenceFlag = 77;
        std::strcpy(m_main->c->peerIp, "10.1.2.3");
    }

    CoreTest::TempWorkDir m_dir;
    std::unique_ptr<DVRIPTest::CRightsClientFactory> m_clients;
    CUserHelper m_helper;
    SesionInfo_t m_session;
    std::unique_ptr<CoreTest::PairConn> m_main;
};

TEST_F(RecordProcessTest, QueueSizesByReadMode)
{
    RecordProcess playback(m_main->c, nullptr, 3);
    EXPECT_EQ(playback.queueCapacity(), 0u);
    EXPECT_TRUE(playback.setReadMode(3, 1));
    EXPECT_EQ(playback.queueCapacity(), 20u);
    EXPECT_EQ(playback.readKind(), RecordProcess::readPlayback);
    EXPECT_TRUE(playback.setReadMode(3, 0));
    EXPECT_EQ(playback.readKind(), RecordProcess::readDownload);
    EXPECT_EQ(playback.queueCapacity(), 20u);
    EXPECT_EQ(playback.reader()->mode(), 0);

    RecordProcess download(m_main->c, nullptr, 3);
    download.setReadMode(3, 2);
    EXPECT_EQ(download.queueCapacity(), 5u);
    EXPECT_EQ(download.readKind(), RecordProcess::readDownloadByTime);
    EXPECT_EQ(download.reader()->mode(), 2);
    download.setReadMode(3, 9);
    EXPECT_EQ(download.readKind(), RecordProcess::readPlayback);
}

TEST_F(RecordProcessTest, LocatesByDirectoriesAndMatch)
{
    RecordProcess process(m_main->c, nullptr, 1);
    // No storage: no directories.
    EXPECT_FALSE(process.getDirectoryPaths(1, 0, 0, 5, at(2017, 3, 5, 14, 0, 0), nullptr, 0));

    FakeFinder finder;
    FakeFinderFactory finderFactory(&finder);
    FakeDirs storage;
    TFakeFactory<Storage::IStorage> storageFactory(&storage);
    RecordProcess found(m_main->c, nullptr, 1);
    Json::Value item;
    item["FilePath"] = "/mnt/a/x.dav";
    item["Types"].append("dav");
    item["Cluster"] = 5;
    item["StartTime"] = "2017-03-05 14:00:00";
    item["VideoStream"] = "Extra1";
    finder.items.append(item);
    EXPECT_TRUE(found.getDirectoryPaths(1, 2, 3, 5, at(2017, 3, 5, 14, 0, 0), nullptr, 5));
    ASSERT_EQ(finder.conditions.size(), 1u);
    EXPECT_EQ(finder.conditions[0]["EndTime"].asString(), "2038-01-01 00:00:00");
    EXPECT_EQ(finder.conditions[0]["Flags"][0].asString(), "SynopsisVideo");
    EXPECT_EQ(finder.conditions[0]["Types"][0].asString(), "dav");
    EXPECT_EQ(found.currentFile(), "/mnt/a/x.dav");
    EXPECT_EQ(found.streamTypeName(), "Extra1");
    EXPECT_EQ(RecordProcess::streamTypeNumber("Extra1"), 1);
    EXPECT_EQ(RecordProcess::streamTypeNumber("Other"), -1);

    // Pictures by cluster; a cluster that is not there finds nothing.
    const Infra::SystemTime end = at(2017, 3, 5, 15, 0, 0);
    EXPECT_FALSE(found.getDirectoryPaths(1, 2, 3, 6, at(2017, 3, 5, 14, 0, 0), &end, 4));
    EXPECT_EQ(finder.conditions.back()["Types"][0].asString(), "jpg");
    EXPECT_FALSE(finder.conditions.back().isMember("Flags"));
}

TEST_F(RecordProcessTest, ReaderStatesAndSteering)
{
    RecordProcess process(nullptr, nullptr, 2);
    process.setReadMode(2, 1);
    const Infra::SystemTime start = at(2017, 3, 5, 14, 0, 0);
    const Infra::SystemTime end = at(2017, 3, 5, 15, 0, 0);
    EXPECT_FALSE(process.StartHDiskReader(1, start, &end));
    EXPECT_FALSE(process.pauseHDiskReader(2));
    EXPECT_FALSE(process.resumeHDiskReader(2));
    EXPECT_TRUE(process.StartHDiskReader(2, start, &end));
    EXPECT_EQ(process.getState(), RecordProcess::stateStarted);
    EXPECT_EQ(Infra::CTime(process.reader()->position()).format("HH:mm:ss"), "14:00:00");
    EXPECT_FALSE(process.resumeHDiskReader(2));
    EXPECT_TRUE(process.pauseHDiskReader(2));
    EXPECT_EQ(process.getState(), RecordProcess::statePaused);
    // No link: no keep-alive.
    EXPECT_FALSE(process.sendKeepAlive());
    EXPECT_TRUE(process.isReaderHealthy());

    struct Case {
        int position, speedMode;
        double speed;
        bool taken;
        float expected;
        int direction;
    };
    const Case cases[] = {
        {0, 0, 4, true, 4.0f, Storage::CStreamReader::directionForward},
        {1, 1, 4, true, 0.25f, Storage::CStreamReader::directionBackward},
        {2, 1, -2, true, -0.5f, Storage::CStreamReader::directionFrames},
        {1, 1, 0, false, 0, 0},
        {3, 0, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        process.reader()->setSpeed(99.0f);
        process.reader()->setDirection(7);
        EXPECT_EQ(process.setPosition(2, c.position, c.speedMode, c.speed), c.taken) << c.position << " " << c.speed;
        EXPECT_EQ(process.reader()->speed(), c.taken ? c.expected : 99.0f) << c.position << " " << c.speed;
        EXPECT_EQ(process.reader()->direction(), c.taken ? c.direction : 7);
    }

    // Stopping a paused reader resumes and stops it.
    EXPECT_FALSE(process.StopHDiskReader(1));
    EXPECT_TRUE(process.StopHDiskReader(2));
    EXPECT_EQ(process.getState(), RecordProcess::stateStopped);
    EXPECT_FALSE(process.reader()->running());
    EXPECT_FALSE(process.reader()->paused());
    EXPECT_TRUE(process.StopHDiskReader(2));
}

TEST_F(RecordProcessTest, ASessionOnTheLinkStartsAndStopsWithTheReader)
{
    ASSERT_GE(NetTransmit::InitTransmit(2, 2048, 20, 64, 0), 0);
    CoreTest::PairConn link;
    {
        RecordProcess process(m_main->c, link.c->sock, 0);
        process.setReadMode(0, 1);
        // Keep-alives are queued for a link that is not reading.
        EXPECT_TRUE(process.sendKeepAlive());
        ASSERT_TRUE(process.StartHDiskReader(0, at(2017, 3, 5, 14, 0, 0), nullptr));
        EXPECT_FALSE(process.sendKeepAlive());
        ASSERT_TRUE(process.pauseHDiskReader(0));
        EXPECT_TRUE(process.sendKeepAlive());
        EXPECT_TRUE(process.StopHDiskReader(0));
        EXPECT_TRUE(process.isReaderHealthy());
        ASSERT_TRUE(process.StartHDiskReader(0, at(2017, 3, 5, 14, 0, 0), nullptr));
    }
    // The destructor stopped the reading link and its session.
}

TEST_F(RecordProcessTest, DownloadLogsItsStartAndEnd)
{
    FakeLogTypesBox box;
    box.types.append("PlayBack");
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    FakeLog log;
    TFakeFactory<Manager::ILog> logFactory(&log);
    ASSERT_TRUE(CLogManager::instance()->start());

    {
        RecordProcess process(m_main->c, nullptr, 4);
        process.setReadMode(4, 0);
        const Infra::SystemTime start = at(2017, 3, 5, 14, 0, 0);
        const Infra::SystemTime end = at(2017, 3, 5, 15, 0, 0);
        ASSERT_TRUE(process.StartHDiskReader(4, start, &end));
        ASSERT_TRUE(process.pauseHDiskReader(4));
        ASSERT_TRUE(process.StopHDiskReader(4));
    }
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return log.count() == 2; }));
    EXPECT_EQ(log.names, (std::vector<std::string>{"Data.StartPlay", "Data.StopPlay"}));
    const Json::Value& begin = log.datas[0];
    EXPECT_EQ(begin["EventType"].asString(), "Start");
    EXPECT_EQ(begin["User"].asString(), "admin");
    EXPECT_EQ(begin["IP"].asString(), "10.1.2.3");
    EXPECT_EQ(begin["Channel"].asInt(), 5);
    EXPECT_EQ(begin["StreamType"].asString(), "Main");
    EXPECT_EQ(begin["StartTime"].asString(), "2017-03-05 14:00:00");
    EXPECT_EQ(begin["EndTime"].asString(), "2017-03-05 15:00:00");
    EXPECT_EQ(log.datas[1]["EventType"].asString(), "End");
    EXPECT_FALSE(log.datas[1].isMember("StartTime"));

    // A playback logs its start as a file access and nothing at its end.
    {
        RecordProcess process(m_main->c, nullptr, 4);
        process.setReadMode(4, 1);
        ASSERT_TRUE(process.StartHDiskReader(4, at(2017, 3, 5, 14, 0, 0), nullptr));
    }
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return log.count() == 3; }));
    EXPECT_EQ(log.names[2], "File.Access");
    EXPECT_FALSE(log.datas[2].isMember("EventType"));
    EXPECT_TRUE(CLogManager::instance()->stop());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
