// The record-file query (0xA5) and the log query (0xA2) with a finder,
// storage, work directories and logs of the test's own: the conditions
// they are asked with and the records they answer, byte for byte.
#include <map>
#include <memory>
#include <string>

#include "app/local/ILog.h"
#include "dvrip/src/core/PackedTime.h"
#include "dvrip/src/compact/ILogCompact.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/query/tests/QueryFakes.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"
#include "dvrip/src/record/RecordFiles.h"
#include "dvrip/src/record/tests/RecordFakes.h"
#include "infra/infra3/SystemTime.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_RecordQueryTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;
using RecordTest::FakeDirs;
using RecordTest::FakeFinder;
using RecordTest::FakeFinderFactory;
using RecordTest::FakeWorkDirFactory;

Json::Value json(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

std::string compact(const Json::Value& v)
{
    std::string text = Utils::jsonWriteCompact(v);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

Bytes recordRequest(std::initializer_list<std::pair<int, uint8_t>> bytes, const std::string& extension = "")
{
    // 2017-03-05 14:07:09 unless the test says otherwise.
    Bytes m = CoreTest::message(0xA5, extension, {{9, 0xE1}, {10, 0x07}, {11, 3}, {12, 5}, {13, 14}, {14, 7}, {15, 9}});
    for (auto& b : bytes)
        m[static_cast<size_t>(b.first)] = b.second;
    return m;
}

std::string endTime(int year, int month, int day, int hour, int minute, int second)
{
    return std::string{static_cast<char>(year & 0xFF), static_cast<char>(year >> 8), static_cast<char>(month),
                       static_cast<char>(day),         static_cast<char>(hour),       static_cast<char>(minute),
                       static_cast<char>(second)};
}

class RecordQueryTest : public QueryFixture {
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        m_finderFactory = std::make_unique<FakeFinderFactory>(&m_finder);
        m_storageFactory = std::make_unique<TFakeFactory<Storage::IStorage>>(&m_storage);
    }
    void TearDown() override
    {
        QueryFixture::TearDown();
        m_storageFactory.reset();
        m_finderFactory.reset();
    }
    FakeFinder m_finder;
    FakeDirs m_storage;
    std::unique_ptr<FakeFinderFactory> m_finderFactory;
    std::unique_ptr<TFakeFactory<Storage::IStorage>> m_storageFactory;
};

const char kTwoFiles[] = R"([
    {"FilePath": "/mnt/a/1.dav", "Length": 1025, "Types": ["dav"], "Events": ["Timing", "VideoMotion"],
     "Channel": 2, "StartTime": "2017-03-05 14:07:09", "EndTime": "2017-03-05 15:00:00",
     "Flags": ["Timing", "Marked"], "Disk": 1, "Partition": 2, "Cluster": 77},
    {"FilePath": "/mnt/a/2.jpg", "Length": 0, "Types": ["jpg"], "Events": ["AlarmLocal.x"],
     "Channel": 17, "StartTime": "2037-12-31 23:59:59", "EndTime": "2037-12-31 23:59:59",
     "Disk": 3, "Partition": 0, "Cluster": 4294967295}
])";

TEST_F(RecordQueryTest, SmallAndLargeRecords)
{
    m_finder.items = json(kTwoFiles);
    Bytes small1(24, 0);
    small1[0] = 0x02 | (3 << 4) | (2 << 6);
    writeLE32(&small1[4], 0x44CAE1C9);
    writeLE32(&small1[8], 0x44CAF000);  // 15:00:00
    writeLE32(&small1[12], 2);  // 1025 bytes: 2 KiB
    writeLE32(&small1[16], 77);
    small1[20] = 1;
    small1[21] = 2;
    small1[22] = 1;
    small1[23] = 1;  // stream byte 2 - 1
    Bytes small2(24, 0);
    small2[0] = 0x01 | (0 << 4) | (1 << 6);
    writeLE32(&small2[4], 0x973F7EFB);  // 2037-12-31 23:59:59
    writeLE32(&small2[8], 0x973F7EFB);
    writeLE32(&small2[16], 0xFFFFFFFF);
    small2[20] = 3;
    small2[23] = 1;
    {
        CoreTest::ChannelCount channels(16);
        Bytes reply = exchange({recordRequest({{8, 3}, {16, 1}, {17, 2}})});
        EXPECT_EQ(reply, concat(concat(header({{0, 0xB6}, {16, 1}}, 48), small1), small2));
    }
    CoreTest::ChannelCount channels(17);
    m_finder.next = 0;
    Bytes reply = exchange({recordRequest({{8, 3}, {16, 1}, {17, 0}})});
    ASSERT_EQ(reply.size(), 32u + 160);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 32), header({{0, 0xB6}, {16, 15}}, 160));
    Bytes large(80, 0);
    large[1] = 1;
    large[2] = 2;
    writeLE32(&large[4], 0x44CAE1C9);
    std::copy(small1.begin() + 8, small1.begin() + 16, large.begin() + 8);
    writeLE32(&large[20], 77);
    large[45] = 1;
    large[46] = 0;  // stream byte 0: never below 0
    writeLE32(&large[48], 3);
    large[76] = small1[0];
    EXPECT_EQ(Bytes(reply.begin() + 32, reply.begin() + 112), large);
    EXPECT_EQ(readLE32(&reply[112 + 48]), 18u);
}

TEST_F(RecordQueryTest, ConditionsByQueryType)
{
    CoreTest::ChannelCount channels(16);
    struct Case {
        uint8_t type;
        uint8_t byte25;
        const char* types;
        const char* events;
        const char* flags;
    };
    const Case cases[] = {
        {0, 0, R"(["dav"])", R"(["*"])", R"(["Timing","Event","Manual"])"},
        {1, 0, R"(["dav"])", R"(["AlarmLocal"])", R"(["Event"])"},
        {2, 0, R"(["dav"])", R"(["VideoMotion"])", R"(["Event"])"},
        {3, 0, R"(["dav"])", R"(["AlarmLocal","VideoMotion"])", R"(["Event"])"},
        {6, 0x10, R"(["jpg"])", R"(["*"])", R"(["Timing","Event","Manual"])"},
        {10, 0, R"(["dav"])", R"(["C"])", "null"},
        {18, 0, R"(["da"])", R"(["*"])", R"(["Timing","Event","Manual"])"},
    };
    for (const Case& c : cases) {
        m_finder.conditions.clear();
        Bytes reply = exchange({recordRequest({{8, 1}, {16, c.type}, {17, 1}, {25, c.byte25}},
                                              endTime(2017, 3, 6, 1, 2, 3))});
        EXPECT_EQ(reply, header({{0, 0xB6}, {16, c.type}})) << int(c.type);
        ASSERT_EQ(m_finder.conditions.size(), 1u) << int(c.type);
        const Json::Value& condition = m_finder.conditions[0];
        EXPECT_EQ(compact(condition["Types"]), c.types) << int(c.type);
        EXPECT_EQ(compact(condition["Events"]), c.events) << int(c.type);
        EXPECT_EQ(compact(condition["Flags"]), c.flags) << int(c.type);
        EXPECT_EQ(condition["Channel"].asInt(), 0);
        EXPECT_EQ(condition["StartTime"].asString(), "2017-03-05 14:07:09");
        EXPECT_EQ(condition["EndTime"].asString(), c.type == 10 ? "2038-01-01 00:00:00" : "2017-03-06 01:02:03");
        EXPECT_EQ(compact(condition["Dirs"]), R"(["/mnt/a","/mnt/b"])");
        EXPECT_EQ(condition["Redundant"].asString(), "Exclusion");
        EXPECT_EQ(condition["VideoStream"].asString(), "Main");
    }
    // No search at all.
    for (uint8_t type : {5, 7, 255}) {
        m_finder.conditions.clear();
        EXPECT_EQ(exchange({recordRequest({{16, type}})}), header({{0, 0xB6}, {16, type}})) << int(type);
        EXPECT_TRUE(m_finder.conditions.empty()) << int(type);
    }
    // An end time of 6 bytes is none; the card query asks for no file.
    m_finder.conditions.clear();
    exchange({recordRequest({{8, 255}, {16, 0}, {17, 2}}, endTime(2017, 3, 6, 1, 2, 3).substr(0, 6))});
    exchange({recordRequest({{8, 0}, {16, 4}}, "card")});
    ASSERT_EQ(m_finder.conditions.size(), 2u);
    EXPECT_EQ(m_finder.conditions[0]["EndTime"].asString(), "2038-01-01 00:00:00");
    EXPECT_EQ(m_finder.conditions[0]["Channel"].asInt(), -1);
    EXPECT_EQ(m_finder.conditions[0]["VideoStream"].asString(), "Extra1");
    EXPECT_EQ(m_finder.conditions[1]["Channel"].asInt(), -1);
    EXPECT_FALSE(m_finder.conditions[1].isMember("VideoStream"));
    EXPECT_EQ(m_finder.asked.back(), 0u);
}

TEST_F(RecordQueryTest, QueryChannels)
{
    struct Case {
        int channels;
        uint8_t high;
        uint8_t low;
        uint8_t month;
        int expected;
    };
    const Case cases[] = {
        {16, 0, 255, 0, -1}, {16, 0, 3, 0, 2},      {16, 0, 0, 0, -1}, {16, 1, 2, 0, 1},
        {300, 1, 2, 0, 257}, {300, 0xFF, 0xFF, 0, -1}, {300, 1, 255, 0, 510}, {300, 1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        CoreTest::ChannelCount channels(c.channels);
        m_finder.conditions.clear();
        exchange({recordRequest({{2, c.high}, {8, c.low}, {16, 1}, {20, c.month}})});
        if (c.month == 1)
            continue;  // the month form has no finder search
        ASSERT_EQ(m_finder.conditions.size(), 1u);
        EXPECT_EQ(m_finder.conditions[0]["Channel"].asInt(), c.expected) << c.channels << " " << int(c.low);
    }
    EXPECT_EQ(CmdsDVRInfo::recordQueryChannel(recordRequest({{2, 1}, {8, 2}, {20, 1}}).data(), 300), 1);
    EXPECT_EQ(CmdsDVRInfo::recordQueryChannel(recordRequest({{8, 255}, {20, 1}}).data(), 300), -1);
}

TEST_F(RecordQueryTest, ContinuationAndFailures)
{
    CoreTest::ChannelCount channels(16);
    m_finder.items = Json::Value(Json::arrayValue);
    for (int i = 0; i < 20; ++i) {
        Json::Value item = json(R"({"FilePath": "/f", "Types": ["dav"], "StartTime": "2017-03-05 14:07:09",
                                    "EndTime": "2017-03-05 14:07:09"})");
        item["Length"] = i * 1024;
        m_finder.items.append(item);
    }
    Bytes first = exchange({recordRequest({{16, 0}})});
    EXPECT_EQ(first.size(), 32u + 16 * 24);
    int closes = m_finder.closes;
    Bytes next = exchange({recordRequest({{16, 0}, {19, 1}})});
    ASSERT_EQ(next.size(), 32u + 4 * 24);
    EXPECT_EQ(readLE32(&next[32 + 12]), 16u);
    EXPECT_EQ(m_finder.conditions.size(), 1u);  // no new search
    EXPECT_EQ(m_finder.closes, closes);
    // The running search has nothing left.
    EXPECT_EQ(exchange({recordRequest({{16, 0}, {19, 1}})}), header({{0, 0xB6}}));

    // A path of 260 characters is left out; 259 is kept.
    m_finder.items = json(R"([{"Types": ["dav"]}, {"Types": ["dav"]}])");
    m_finder.items[0]["FilePath"] = std::string(260, 'p');
    m_finder.items[1]["FilePath"] = std::string(259, 'p');
    EXPECT_EQ(exchange({recordRequest({{16, 0}})}).size(), 32u + 24);

    m_finder.findAnswer = false;
    EXPECT_EQ(exchange({recordRequest({{16, 2}})}), header({{0, 0xB6}, {16, 2}}));
    m_finder.findAnswer = true;
    m_storage.dirs = Json::Value(Json::arrayValue);
    size_t searches = m_finder.conditions.size();
    EXPECT_EQ(exchange({recordRequest({{16, 2}})}), header({{0, 0xB6}, {16, 2}}));
    EXPECT_EQ(m_finder.conditions.size(), searches);
}

TEST_F(RecordQueryTest, TrimmedVideoNeedsTheMediaFile)
{
    CoreTest::ChannelCount channels(16);
    m_finder.items = json(R"([
        {"FilePath": "/inside", "Length": 4096, "Types": ["dav"], "StartTime": "2017-03-05 14:10:00",
         "EndTime": "2017-03-05 14:20:00"},
        {"FilePath": "/across", "Length": 4096, "Types": ["dav"], "StartTime": "2017-03-05 14:00:00",
         "EndTime": "2017-03-05 14:20:00"}
    ])");
    // Without a media-file component the file across the start is left out.
    Bytes reply = exchange({recordRequest({{16, 6}}, endTime(2017, 3, 5, 15, 0, 0))});
    ASSERT_EQ(reply.size(), 32u + 24);
    EXPECT_EQ(readLE32(&reply[32 + 12]), 4u);

    class File : public TFake<Storage::IMediaFile> {
    public:
        bool open(const char* path) override
        {
            opened = path;
            return true;
        }
        bool close() override { return true; }
        bool seekByTime(const Infra::SystemTime&) override { return true; }
        bool getPosition(uint32_t& position) override
        {
            position = 1024;
            return true;
        }
        std::string opened;
    } file;
    TFakeFactory<Storage::IMediaFile> fileFactory(&file);
    m_finder.next = 0;
    reply = exchange({recordRequest({{16, 6}}, endTime(2017, 3, 5, 15, 0, 0))});
    ASSERT_EQ(reply.size(), 32u + 48);
    EXPECT_EQ(file.opened, "/across");
    EXPECT_EQ(readLE32(&reply[56 + 4]), 0x44CAE1C9u);  // the query's start
    EXPECT_EQ(readLE32(&reply[56 + 12]), 3u);          // 4096 - 1024 bytes
}

TEST_F(RecordQueryTest, MonthForm)
{
    CoreTest::ChannelCount channels(16);
    FakeWorkDirFactory dirs;
    dirs.dirs["/mnt/a"].mask = (1u << 1) | (1u << 5);
    dirs.dirs["/mnt/b"].mask = (1u << 31) | 1u;
    m_storage.dirs = json(R"(["/mnt/a", "/mnt/gone", "/mnt/b"])");
    Bytes request = CoreTest::message(0xA5, "", {{8, 4}, {9, 0xE1}, {10, 0x07}, {11, 3}, {16, 9}, {20, 1}});
    Bytes days(96, 0);
    days[0] = days[4] = days[30] = 1;
    EXPECT_EQ(exchange({request}), concat(header({{0, 0xB6}, {16, 9}}, 96), days));
    EXPECT_EQ(compact(dirs.dirs["/mnt/a"].asked),
              R"({"Channel":3,"Events":["*"],"Month":3,"Types":["dav"],"Year":2017})");

    // Without storage the month form is not answered.
    m_storageFactory.reset();
    EXPECT_TRUE(exchange({request}).empty());
}

TEST(RecordFileMatch, ByClusterAndRange)
{
    const Json::Value condition = json(R"([{"Cluster": 7, "Disk": 1, "StartTime": "2017-03-05 14:00:00",
                                             "EndTime": "2017-03-05 15:00:00"}])");
    struct Case {
        const char* item;
        const char* condition;  // null: the one above
        bool matched;
    };
    const Case cases[] = {
        {R"({"Types": ["dav"], "Cluster": 7, "StartTime": "2017-03-05 14:10:00"})", nullptr, true},
        {R"({"Types": ["dav"], "Cluster": 8, "StartTime": "2017-03-05 14:10:00"})", nullptr, false},
        {R"({"Types": ["dav"], "Cluster": 7, "StartTime": "2017-03-05 15:00:00"})", nullptr, false},
        {R"({"Types": ["jpg"], "Cluster": 7, "StartTime": "2017-03-05 15:00:00"})", nullptr, true},
        {R"({"Types": ["jpg"], "Cluster": 6})", nullptr, false},
        {R"({"Types": ["dav"], "Cluster": 7, "StartTime": "2017-03-05 14:10:00"})",
         R"([{"Cluster": 7, "Disk": 1, "StartTime": "2017-03-05 14:00:00", "EndTime": "2017-03-05 14:00:00"}])", false},
        {R"({"Types": ["jpg"], "Cluster": 7})", R"([{"Cluster": 7, "StartTime": "a", "EndTime": "b"}])", false},
        {R"({"Types": ["jpg"], "Cluster": 7})", R"([{"Cluster": "7", "Disk": 1, "StartTime": "a", "EndTime": "b"}])",
         false},
        {R"({"Types": ["jpg"], "Cluster": 7})", R"([])", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRecordFileMatched(json(c.item), c.condition ? json(c.condition) : condition), c.matched)
            << c.item << " " << (c.condition ? c.condition : "");
    }
}

// --- the log query ---------------------------------------------------------------

class FakeLog : public TFake<Manager::ILog> {
public:
    bool startFind(const Json::Value& condition, int& token) override
    {
        this->condition = condition;
        token = 5;
        return true;
    }
    bool doSeekFind(int token, int offset, int count, int& found, Json::Value& out) override
    {
        asked = {token, offset, count};
        out = items;
        found = static_cast<int>(items.size());
        return true;
    }
    bool stopFind(int token) override
    {
        stopped = token;
        return true;
    }
    Json::Value condition;
    Json::Value items{Json::arrayValue};
    std::vector<int> asked;
    int stopped = -100;
};

class FakeLogCompact : public TFake<Zolva2ProtocolCompact::ILogCompact> {
public:
    bool startFind(const Zolva2ProtocolCompact::LogSearch& s, int32_t& token) override
    {
        search = s;
        token = 9;
        return true;
    }
    bool doFind(int32_t, int32_t count, Json::Value& out) override
    {
        asked = count;
        out = items;
        return true;
    }
    bool stopFind(int32_t token) override
    {
        stopped = token;
        return true;
    }
    Zolva2ProtocolCompact::LogSearch search{};
    Json::Value items{Json::arrayValue};
    int32_t asked = -100;
    int32_t stopped = -100;
};

const char kLogText[] =
    "Type:0\r\nUsername:admin\r\nStartTime:2017/1/5/8/3/9\r\nEndTime:2017/2/1/0/0/0\r\n"
    "StRecordNum:10\r\nEdRecordNum:30\r\n";

class LogQueryTest : public QueryFixture {};

TEST_F(LogQueryTest, ThisDevicesAnswers)
{
    EXPECT_EQ(exchange({CoreTest::message(0xA2, "", {{9, 1}, {16, 7}})}), header({{0, 0xB2}, {16, 7}, {17, 2}}));
    EXPECT_TRUE(exchange({CoreTest::message(0xA2, "", {{9, 3}})}).empty());
    EXPECT_TRUE(exchange({CoreTest::message(0xA2, kLogText, {{9, 2}})}).empty());
    EXPECT_TRUE(exchange({CoreTest::message(0xA2, "", {{9, 2}})}).empty());
    // The link is still served.
    EXPECT_EQ(exchange({CoreTest::message(0xA2, "", {{9, 1}})}), header({{0, 0xB2}, {17, 2}}));
}

TEST_F(LogQueryTest, DeviceLog)
{
    FakeLog log;
    TFakeFactory<Manager::ILog> factory(&log);
    log.items = json(R"([{"Type": "Reboot", "Time": "2017-01-05 08:03:09", "User": "admin", "Detail": {}},
                         {"Type": "SetTime", "Time": "2017-01-05 08:04:00", "User": "admin", "Detail": {}}])");
    Bytes reply = exchange({CoreTest::message(0xA2, kLogText, {{9, 2}, {16, 4}})});
    EXPECT_EQ(compact(log.condition), R"({"EndTime":"2017-02-01 00:00:00","Order":"Descent","StartNo":10,)"
                                      R"("StartTime":"2017-01-05 08:03:09","Translate":false,"Users":"admin"})");
    EXPECT_EQ(log.asked, (std::vector<int>{5, 0, 20}));
    EXPECT_EQ(log.stopped, 5);
    std::string text;
    int count = 2;
    CDVRIPConfigManager::instance()->parseLogItem(log.items, text, count);
    Bytes expected = header({{0, 0xB2}, {12, 1}, {16, 4}}, static_cast<uint32_t>(text.size()));
    writeLE32(&expected[8], static_cast<uint32_t>(count));
    EXPECT_EQ(reply, concat(expected, Bytes(text.begin(), text.end())));

    // A type narrows the condition; counts out of order or huge are held.
    struct Case {
        const char* range;
        int wanted;
    };
    const Case cases[] = {{"StRecordNum:30\r\nEdRecordNum:10\r\n", 0},
                          {"StRecordNum:0\r\nEdRecordNum:99999999999\r\n", 1024},
                          {"StRecordNum:-5\r\nEdRecordNum:3\r\n", 8},
                          {"", 0}};
    log.items = Json::Value(Json::arrayValue);
    for (const Case& c : cases) {
        reply = exchange({CoreTest::message(0xA2, std::string("Type:1\r\n") + c.range, {{9, 2}})});
        EXPECT_EQ(reply, header({{0, 0xB2}, {12, 1}})) << c.range;
        ASSERT_EQ(log.asked.size(), 3u);
        EXPECT_EQ(log.asked[2], c.wanted) << c.range;
        EXPECT_TRUE(log.condition["Types"].isArray());
        EXPECT_FALSE(log.condition.isMember("Users"));
    }
    // A type without names stops the parse there.
    exchange({CoreTest::message(0xA2, "Type:999\r\nStRecordNum:1\r\nEdRecordNum:3\r\n", {{9, 2}})});
    EXPECT_FALSE(log.condition.isMember("Types"));
    EXPECT_FALSE(log.condition.isMember("Order"));
    EXPECT_EQ(log.asked[2], 0);
}

TEST_F(LogQueryTest, CompactComesFirst)
{
    FakeLog log;
    TFakeFactory<Manager::ILog> logFactory(&log);
    FakeLogCompact logCompact;
    TFakeFactory<Zolva2ProtocolCompact::ILogCompact> factory(&logCompact);
    std::string longUser(100, 'u');
    Bytes reply = exchange({CoreTest::message(
        0xA2, "Type:1\r\nUsername:" + longUser + "\r\nStRecordNum:10\r\nEdRecordNum:30\r\n", {{9, 2}})});
    EXPECT_EQ(reply, header({{0, 0xB2}, {12, 1}}));
    EXPECT_TRUE(log.condition.isNull());
    EXPECT_EQ(logCompact.asked, 20);
    EXPECT_EQ(logCompact.stopped, 9);
    EXPECT_EQ(logCompact.search.type, 1);
    EXPECT_EQ(logCompact.search.firstRecord, 10);
    EXPECT_EQ(std::string(logCompact.search.user), std::string(63, 'u'));
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
