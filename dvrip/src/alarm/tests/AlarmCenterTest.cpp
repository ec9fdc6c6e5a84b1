#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/alarm/AlarmCenter.h"
#include "dvrip/src/core/MsgQue.h"
#include "dvrip/src/alarm/NetAlarm.h"
#include "dvrip/src/tests/DeviceFixture.h"
#include "dvrip/src/tests/FakeEventManager.h"
#include "dvrip/src/tests/TcpRecorder.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AlarmCenterTest {

using DVRIPTest::FakeEventManager;
using DVRIPTest::TcpRecorder;
using DVRIPTest::TFakeFactory;

// The test's clock. The report timer and the worker read it on their own
// threads, so it is read and set under a lock, and reads from other threads
// than the test's are counted.
std::mutex g_clockLock;
Infra::CTime g_now(2024, 6, 3, 10, 0, 0);
std::thread::id g_testThread;
int g_otherReads = 0;

Infra::CTime testClock()
{
    std::lock_guard<std::mutex> guard(g_clockLock);
    if (std::this_thread::get_id() != g_testThread) {
        ++g_otherReads;
    }
    return g_now;
}

void setNow(const Infra::CTime& now)
{
    std::lock_guard<std::mutex> guard(g_clockLock);
    g_now = now;
}

int otherReads()
{
    std::lock_guard<std::mutex> guard(g_clockLock);
    return g_otherReads;
}

// Applies the table as its observer would. The report timer's first tick
// comes at once on the timer's thread; the ticks a test makes by hand must
// follow it, or that tick may come at one of their moments and send the
// report itself, racing the recorder's marker. It reads the clock at the
// moment set before, the day of the first hand-made tick, outside every
// report window.
void applyServerTable(CAlarmCenter& center, const Json::Value& table)
{
    {
        std::lock_guard<std::mutex> guard(g_clockLock);
        g_otherReads = 0;
    }
    center.onAlarmServerConfig(table);
    EXPECT_TRUE(DVRIPTest::waitFor([] { return otherReads() > 0; })) << "the report timer never ticked";
}

// The upload as the alarm server must see it, built from the rules alone.
std::string upload(uint8_t type, uint8_t group, const std::string& body)
{
    std::string h(32, '\0');
    h[0] = 0x69;
    h[3] = 0x68;
    h[4] = static_cast<char>(body.size() & 0xFF);
    h[5] = static_cast<char>((body.size() >> 8) & 0xFF);
    h[12] = static_cast<char>(type);
    h[13] = static_cast<char>(group);
    h[17] = 1;
    return h + body;
}

std::string hexOf(const std::string& s)
{
    static const char d[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

class AlarmCenterTest : public DVRIPTest::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        m_eventFactory = new TFakeFactory<Manager::IEventManager>(&m_events);
        m_recorder = new TcpRecorder(m_dir.file("uploads"));
        ASSERT_GT(m_recorder->port(), 0);
        g_testThread = std::this_thread::get_id();
        setNow(Infra::CTime(2024, 6, 3, 10, 0, 0));
    }
    void TearDown() override
    {
        delete m_recorder;
        delete m_eventFactory;
    }
    Json::Value server(bool enable = true, int port = -1)
    {
        Json::Value t;
        t["Enable"] = enable;
        t["Address"] = "127.0.0.1";
        t["Port"] = port < 0 ? m_recorder->port() : port;
        t["ReportTime"] = "02:00:00";
        t["ReportWeekDay"] = 2;
        t["UserName"] = "admin";
        t["Password"] = "secret";
        t["Protocol"] = "ZOLVA";
        return t;
    }
    void deliver(const std::string& code, int index, int action, bool messageEnable = true)
    {
        Json::Value handler;
        handler["MessageEnable"] = messageEnable;
        m_events.deliver("MessageEnable", code, index, action, &handler);
    }

    FakeEventManager m_events;
    TFakeFactory<Manager::IEventManager>* m_eventFactory = nullptr;
    TcpRecorder* m_recorder = nullptr;
};

TEST_F(AlarmCenterTest, EventsReachTheServerByteForByte)
{
    ASSERT_TRUE(setTable("AlarmServer", server()));
    m_events.indexes["VideoMotion"] = {3, 5};
    m_events.indexes["VideoLoss"] = {40, 33, 3};
    m_events.indexes["VideoBlind"] = {};
    CAlarmCenter center;
    center.setClock(&testClock);
    ASSERT_TRUE(center.start());
    ASSERT_EQ(m_events.handlers["MessageEnable"].size(), 1u);

    // Not uploaded: action 2, a negative index, MessageEnable false, no
    // data, an unknown code, a video-analysis stop.
    deliver("VideoMotion", 3, 2);
    deliver("VideoMotion", -1, 0);
    deliver("VideoMotion", 3, 0, false);
    m_events.deliver("MessageEnable", "VideoMotion", 3, 0, nullptr);
    deliver("NoSuchEvent", 3, 0);
    deliver("CrossLineDetection", 2, 1);

    deliver("VideoMotion", 3, 0);
    deliver("VideoLoss", 40, 1);
    deliver("HddNumberError", 0, 0);
    deliver("HddNumberError", 0, 1);
    deliver("CrossLineDetection", 2, 0);
    deliver("VideoBlind", 0, 3);

    const std::string time = "Time:2024-06-03 10:00:00\r\n";
    const std::vector<std::string> expected = {
        upload(2, 0, "alarm channel:40\r\nDomain name:\r\n" + time + "\r\n"),
        upload(3, 1, "alarm channel:0\r\nHighMask:258\r\nDomain name:\r\n" + time + "\r\n"),
        upload(7, 0, "alarm channel:-2147483648\r\nDomain name:\r\n" + time + "\r\n"),
        upload(7, 0, "alarm channel:0\r\nDomain name:\r\n" + time + "\r\n"),
        upload(182, 0,
               "Channel:2\r\nVideoAnalyseRule:CrossLineDetection\r\nAlarmState:2\r\nDomain name:\r\n" + time + "\r\n"),
        upload(4, 0, "alarm channel:0\r\nDomain name:\r\n" + time + "\r\n"),
    };
    const std::vector<std::string> got = m_recorder->waitFor(expected.size());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(hexOf(got[i]), hexOf(expected[i])) << i;
    }
    EXPECT_EQ(m_recorder->settle().size(), expected.size());
    EXPECT_TRUE(center.stop());
}

// The host name comes from the first enabled "DDNS" entry; "AlarmNet"
// takes its active inputs from the network alarm inputs.
TEST_F(AlarmCenterTest, DomainNameAndNetworkAlarmInputs)
{
    ASSERT_TRUE(setTable("AlarmServer", server()));
    ASSERT_TRUE(setTable("DDNS", parse(R"([{"Enable":false,"HostName":"off.example"},
                                          {"Enable":true,"HostName":"cam.example"}])")));
    CAlarmCenter center;
    center.setClock(&testClock);
    ASSERT_TRUE(center.start());
    deliver("AlarmNet", 0, 0); // no network alarm inputs on this device
    const std::vector<std::string> got = m_recorder->waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(hexOf(got[0]),
              hexOf(upload(123, 0, "alarm channel:0\r\nDomain name:cam.example\r\nTime:2024-06-03 10:00:00\r\n\r\n")));
}

// "Enable" false or "Port" 0 drops the alarms; a later change is followed.
TEST_F(AlarmCenterTest, DisabledServerDropsAlarms)
{
    ASSERT_TRUE(setTable("AlarmServer", server(false)));
    CAlarmCenter center;
    center.setClock(&testClock);
    ASSERT_TRUE(center.start());
    deliver("VideoLoss", 1, 0);
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return center.queued() == 0; }));
    ASSERT_TRUE(setTable("AlarmServer", server(true, 0)));
    deliver("VideoLoss", 2, 0);
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return center.queued() == 0; }));
    ::usleep(200000);
    EXPECT_EQ(m_recorder->settle().size(), 0u);

    ASSERT_TRUE(setTable("AlarmServer", server(true)));
    deliver("VideoLoss", 3, 0);
    EXPECT_EQ(m_recorder->waitFor(1).size(), 1u);
    EXPECT_EQ(m_recorder->settle().size(), 1u);
}

// A server that does not answer (no listener) costs one failed attempt
// and the next alarm still goes out.
TEST_F(AlarmCenterTest, UnreachableServerIsOneLostAlarm)
{
    Json::Value table = server();
    table["Address"] = "127.0.0.1";
    table["Port"] = 1; // nothing listens on port 1
    ASSERT_TRUE(setTable("AlarmServer", table));
    CAlarmCenter center;
    center.setClock(&testClock);
    center.setNetTimeout(2000);
    ASSERT_TRUE(center.start());
    deliver("VideoLoss", 1, 0);
    ASSERT_TRUE(DVRIPTest::waitFor([&] { return center.queued() == 0; }));
    ASSERT_TRUE(setTable("AlarmServer", server()));
    deliver("VideoLoss", 2, 0);
    const std::vector<std::string> got = m_recorder->waitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(got[0][12]), 3);
}

// Stopping and starting again keeps one event handler, so each alarm is
// uploaded once.
TEST_F(AlarmCenterTest, RestartDoesNotDoubleAlarms)
{
    ASSERT_TRUE(setTable("AlarmServer", server()));
    CAlarmCenter center;
    center.setClock(&testClock);
    ASSERT_TRUE(center.start());
    EXPECT_TRUE(center.stop());
    ASSERT_TRUE(center.start());
    EXPECT_EQ(m_events.handlers["MessageEnable"].size(), 1u);
    deliver("VideoLoss", 1, 0);
    EXPECT_EQ(m_recorder->waitFor(1).size(), 1u);
    EXPECT_EQ(m_recorder->settle().size(), 1u);
}

struct ReportCase {
    const char* name;
    int weekDay;
    const char* time;
    // Ticks: day of June 2024 and time; Monday is the 3rd.
    std::vector<std::vector<int>> ticks;
    size_t reports;
};

TEST_F(AlarmCenterTest, ReportSchedule)
{
    const ReportCase cases[] = {
        // Tuesday 02:00, ticks every 10 s around it: one report, not two.
        {"weekly", 2, "02:00:00", {{4, 1, 59, 55}, {4, 2, 0, 5}, {4, 2, 0, 15}, {4, 2, 0, 25}}, 1},
        {"wrong day", 3, "02:00:00", {{4, 1, 59, 55}, {4, 2, 0, 5}, {4, 2, 0, 15}}, 0},
        // Every day, hour 0: minutes are ignored, the report is at midnight.
        {"daily midnight", 7, "00:30:00", {{3, 23, 59, 55}, {4, 0, 0, 5}, {4, 0, 0, 15}, {4, 0, 30, 5}}, 1},
        {"sunday midnight", 0, "00:00:00", {{8, 23, 59, 55}, {9, 0, 0, 5}}, 1},
        {"week day 8", 8, "02:00:00", {{4, 1, 59, 55}, {4, 2, 0, 5}}, 0},
        {"hour 24", 2, "24:00:00", {{4, 23, 59, 55}, {5, 0, 0, 5}}, 0},
        {"late tick", 2, "02:00:00", {{4, 1, 59, 40}, {4, 2, 0, 16}}, 0},
    };
    size_t total = 0;
    for (const ReportCase& c : cases) {
        Json::Value table = server(false);
        table["ReportWeekDay"] = c.weekDay;
        table["ReportTime"] = c.time;
        ASSERT_TRUE(setTable("AlarmServer", table));
        CAlarmCenter center;
        center.setClock(&testClock);
        setNow(Infra::CTime(2024, 6, c.ticks[0][0], c.ticks[0][1], c.ticks[0][2], c.ticks[0][3]) + (-10));
        applyServerTable(center, table);
        for (const std::vector<int>& t : c.ticks) {
            setNow(Infra::CTime(2024, 6, t[0], t[1], t[2], t[3]));
            center.onReportTimer();
        }
        total += c.reports;
        EXPECT_EQ(m_recorder->settle().size(), total) << c.name;
    }
}

TEST_F(AlarmCenterTest, ReportBytes)
{
    Json::Value table = server(false);
    ASSERT_TRUE(setTable("AlarmServer", table));
    ASSERT_TRUE(setTable("Locales", parse(R"({"TimeFormat":"yyyy-MM-dd HH:mm:ss"})")));
    ASSERT_TRUE(setTable("DDNS", parse(R"([{"Enable":true,"HostName":"cam.example"}])")));
    CAlarmCenter center;
    center.setClock(&testClock);
    setNow(Infra::CTime(2024, 6, 4, 1, 59, 55));
    applyServerTable(center, table);
    center.onReportTimer();
    setNow(Infra::CTime(2024, 6, 4, 2, 0, 5));
    center.onReportTimer();
    const std::vector<std::string> got = m_recorder->settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(hexOf(got[0]),
              hexOf(upload(120, 0, "Domain name:cam.example\r\nGlobal IP:\r\nTime:2024-06-04 02:00:00\r\n\r\n")));
}

TEST(MsgQue, PrioritiesAndBound)
{
    Utils::TMsgQue<int> queue(5, 3);
    EXPECT_FALSE(queue.sendMessage(1, 3));
    EXPECT_FALSE(queue.sendMessage(1, -1));
    EXPECT_TRUE(queue.sendMessage(10, 0));
    EXPECT_TRUE(queue.sendMessage(20, 1));
    EXPECT_TRUE(queue.sendMessage(11, 0));
    EXPECT_TRUE(queue.sendMessage(30, 2));
    EXPECT_TRUE(queue.sendMessage(21, 1));
    EXPECT_FALSE(queue.sendMessage(99, 2)); // full
    int v = 0;
    EXPECT_TRUE(queue.recvMessage(v, false, false)); // peek
    EXPECT_EQ(v, 30);
    std::vector<int> order;
    while (queue.recvMessage(v, false, true)) {
        order.push_back(v);
        if (order.size() == 2) {
            EXPECT_TRUE(queue.sendMessage(31, 2)); // a higher level goes first
            EXPECT_TRUE(queue.sendMessage(12, 0));
        }
    }
    EXPECT_EQ(order, (std::vector<int>{30, 20, 31, 21, 10, 11, 12}));
    EXPECT_FALSE(queue.recvMessage(v, 10u, true));
}

TEST(MsgQue, TheAlarmQueueHolds1024)
{
    Utils::TMsgQue<CAlarmCenter::MSG> queue(1024, 1);
    CAlarmCenter::MSG msg;
    for (int i = 0; i < 1024; ++i) {
        ASSERT_TRUE(queue.sendMessage(msg, 0)) << i;
    }
    EXPECT_FALSE(queue.sendMessage(msg, 0));
}

} // namespace
} // namespace DVRIP
} // namespace Zolva
