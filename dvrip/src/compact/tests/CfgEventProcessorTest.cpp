// The event processor: reading one entry, pending writes submitted by
// CallBack, the motion grid reported to clients, and the video-detection
// capabilities of the channel written.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/compact/f5compact/f5configs/CfgEventProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CfgEventProcessorTest {

using DVRIPTest::RecordingConfigManager;

class CfgEventProcessorTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        recordSubmissions();
    }

    // Table2Cfg then CallBack, as the service runs a SetConfig.
    static int write(CfgEventProcessor& p, const std::string& entry, int index)
    {
        Json::Value table = parse(entry);
        int ret = p.Table2Cfg(table, index, p.getType());
        p.CallBack(ret);
        return ret;
    }
};

TEST_F(CfgEventProcessorTest, ReadingAnEntryReportsTheFixedGrid)
{
    m_config.tables["MotionDetect"] = parse(R"([{"Enable":true,"Level":2,"Row":10,"Col":12,"Region":[1]}])");
    CfgEventProcessor motion(5);
    Json::Value table;
    ASSERT_EQ(motion.Cfg2Table(table, 0, 5), 1);
    EXPECT_EQ(table["Row"], 18);
    EXPECT_EQ(table["Col"], 22);
    EXPECT_EQ(table["Level"], 2);
    EXPECT_EQ(table["Region"][0]["En"], "1" + std::string(31, '0'));

    table = Json::Value();
    EXPECT_EQ(motion.Cfg2Table(table, 1, 5), 0) << "no stored entry for channel 2";
    EXPECT_EQ(motion.Cfg2Table(table, 2, 5), 0) << "beyond the channels";
    EXPECT_EQ(motion.Cfg2Table(table, 0, 6), 0) << "another type";

    // A single-instance table is read whole, and read when not stored.
    m_config.tables["StorageLowSpace"] = parse(R"({"Enable":true,"LowerLimit":10})");
    CfgEventProcessor lowSpace(9);
    table = Json::Value();
    ASSERT_EQ(lowSpace.Cfg2Table(table, 0, 9), 1);
    EXPECT_EQ(table["En"], 1);
    EXPECT_EQ(table["LowerLimit"], 10);
    CfgEventProcessor netAbort(11);
    table = Json::Value();
    EXPECT_EQ(netAbort.Cfg2Table(table, 0, 11), 1);
    EXPECT_EQ(table["En"], 0);
    EXPECT_TRUE(m_config.submissions.empty());
}

TEST_F(CfgEventProcessorTest, WritesOfTwoChannelsSubmitOneTableEach)
{
    const Json::Value stored = parse(R"([{"Enable":false,"Level":1,"Kept":"a"},{"Enable":false,"Level":2}])");
    m_config.tables["BlindDetect"] = stored;
    CfgEventProcessor blind(6);
    EXPECT_EQ(write(blind, R"({"En":1,"Level":5})", 0), 1);
    EXPECT_EQ(write(blind, R"({"En":1,"Level":6})", 1), 1);
    ASSERT_EQ(m_config.submissions.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const RecordingConfigManager::Submission& s = m_config.submissions[i];
        EXPECT_EQ(s.name, "BlindDetect");
        EXPECT_EQ(s.caller, -1);
        EXPECT_EQ(s.flags, 0x100);
        EXPECT_EQ(text(s.table[1 - i]), text(stored[1 - i])) << "the other channel is unchanged";
        EXPECT_EQ(s.table[i]["Enable"], true);
        EXPECT_EQ(s.table[i]["Level"], 5 + i);
        EXPECT_TRUE(s.table[i]["EventHandler"].isObject());
    }
    EXPECT_EQ(m_config.submissions[0].table[0]["Kept"], "a");

    // Not stored at all: the entry starts a new table.
    m_config.submissions.clear();
    CfgEventProcessor loss(7);
    EXPECT_EQ(write(loss, R"({"En":1})", 1), 1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    EXPECT_TRUE(m_config.submissions[0].table[0].isNull());
    EXPECT_EQ(m_config.submissions[0].table[1]["Enable"], true);
}

TEST_F(CfgEventProcessorTest, RefusedWritesKeepNothing)
{
    m_config.tables["LossDetect"] = parse(R"([{"Enable":false},{"Enable":false}])");
    CfgEventProcessor loss(7);
    struct Case {
        const char* entry;
        int index;
        int type;
    } cases[] = {
        {R"({"En":1})", 2, 7},   // the channel count
        {R"({"En":1})", -1, 7},
        {R"({"En":1})", 0, 6},   // another type
        {R"("on")", 0, 7},       // not an entry
        {R"([{"En":1}])", 0, 7},
        {"5", 0, 7},
    };
    for (const Case& c : cases) {
        Json::Value table = parse(c.entry);
        EXPECT_EQ(loss.Table2Cfg(table, c.index, c.type), 0) << c.entry << " " << c.index;
        loss.CallBack(0);
    }
    // Each CallBack submits the table without a pending entry applied.
    for (const RecordingConfigManager::Submission& s : m_config.submissions)
        EXPECT_EQ(text(s.table), text(m_config.tables["LossDetect"]));

    // No alarm inputs: no "Alarm" entry can be written.
    CfgEventProcessor alarm(4);
    Json::Value table = parse(R"({"En":1})");
    EXPECT_EQ(alarm.Table2Cfg(table, 0, 4), 0);
}

TEST_F(CfgEventProcessorTest, SingleInstanceTablesAreRebuiltFromTheEntry)
{
    m_config.tables["StorageLowSpace"] = parse(R"({"Enable":false,"LowerLimit":5,"Other":1})");
    CfgEventProcessor lowSpace(9);
    EXPECT_EQ(write(lowSpace, R"({"En":1,"LowerLimit":20,"Extra":3})", 0), 1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    Json::Value table = m_config.submissions[0].table;
    EXPECT_EQ(table.getMemberNames(), (std::vector<std::string>{"Enable", "EventHandler", "LowerLimit"}));
    EXPECT_EQ(table["LowerLimit"], 20);

    // An empty entry submits nothing and stays pending until the next write.
    m_config.submissions.clear();
    CfgEventProcessor notExist(8);
    EXPECT_EQ(write(notExist, "{}", 0), 1);
    EXPECT_EQ(write(notExist, "null", 0), 1);
    EXPECT_TRUE(m_config.submissions.empty());
    EXPECT_EQ(write(notExist, R"({"En":1})", 0), 1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    EXPECT_EQ(m_config.submissions[0].table["Enable"], true);
}

TEST_F(CfgEventProcessorTest, StoredTablesOfAnotherShapeFail)
{
    CfgEventProcessor blind(6);
    struct Case {
        const char* stored;
        int index;
    } cases[] = {
        {R"({"0":{"Enable":true},"1":{}})", 0},  // an object for the array
        {R"([{"Enable":true},"entry"])", 1},     // a text for the entry
        {R"("BlindDetect")", 0},
    };
    for (const Case& c : cases) {
        m_config.tables["BlindDetect"] = parse(c.stored);
        m_config.submissions.clear();
        Json::Value table;
        EXPECT_EQ(blind.Cfg2Table(table, c.index, 6), 0) << c.stored;
        EXPECT_EQ(write(blind, R"({"En":1})", c.index), 1) << c.stored;
        EXPECT_TRUE(m_config.submissions.empty()) << c.stored;
    }
    // The failed write left nothing pending.
    m_config.tables["BlindDetect"] = parse("[{},{}]");
    m_config.submissions.clear();
    blind.CallBack(1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    EXPECT_EQ(text(m_config.submissions[0].table), text(parse("[{},{}]")));

    m_config.tables["NetAbort"] = parse("[1]");
    CfgEventProcessor netAbort(11);
    Json::Value table;
    EXPECT_EQ(netAbort.Cfg2Table(table, 0, 11), 0);

    // A request's starting table that cannot take members.
    table = "x";
    m_config.tables["BlindDetect"] = parse("[{},{}]");
    EXPECT_EQ(blind.Cfg2Table(table, 0, 6), 0);
    EXPECT_EQ(table, "x");
}

TEST_F(CfgEventProcessorTest, DetectionCapabilitiesOfTheChannelShapeTheWindow)
{
    DVRIPTest::FakeVideoDetect detect;
    detect.caps = parse(R"({"DetectVersion":["V3.0"],"MotionColumns":16})");
    DVRIPTest::FakeVideoDetectFactory factory(&detect);
    m_config.tables["MotionDetect"] =
        parse(R"([{"Region":[1],"MotionDetectWindow":[{"Region":[32768]}]},{"Region":[1]}])");
    CfgEventProcessor motion(5);

    Json::Value table;
    ASSERT_EQ(motion.Cfg2Table(table, 1, 5), 1);
    EXPECT_FALSE(table.isMember("Region")) << "channel 2 has no window";
    ASSERT_EQ(motion.Cfg2Table(table, 0, 5), 1);
    EXPECT_EQ(table["Region"][0]["En"], "1" + std::string(31, '0'));
    EXPECT_EQ(factory.channels, (std::vector<int>{1, 0}));

    EXPECT_EQ(write(motion, R"({"En":1,"Region":[{"En":"11"}]})", 1), 1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    const Json::Value& written = m_config.submissions[0].table[1];
    EXPECT_EQ(written["Region"][0].asUInt(), 3u);
    EXPECT_EQ(written["MotionDetectWindow"][0]["Region"][0].asUInt(), 0xC000u);
    EXPECT_EQ(factory.channels.back(), 1);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
