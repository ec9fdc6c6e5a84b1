// The "Record" processor: one channel's entry read, an entry merged into
// the channel its "Chn" names, and stored tables of another shape.
#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/compact/f5compact/f5configs/CfgRecordProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CfgRecordProcessorTest {

class CfgRecordProcessorTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        recordSubmissions().tables["Record"] = parse(R"([
            {"PreRecord":4,"Redundancy":false,"Stream":0,"TimeSection":[["1 00:00:00-24:00:00"]],"Other":7},
            {"PreRecord":"5","Redundancy":1,"Stream":1.0,"TimeSection":"t"}])");
    }

    CfgRecordProcessor m_processor{0};
};

TEST_F(CfgRecordProcessorTest, ReadingTakesMembersOfTheirTypeOnly)
{
    Json::Value table = parse(R"({"Old":1})");
    ASSERT_EQ(m_processor.Cfg2Table(table, 0, 0), 1);
    EXPECT_EQ(text(table), text(parse(R"({"Chn":1,"PreRec":4,"RedundancyEn":false,"Stream":0,
                                          "TimeSection":[["1 00:00:00-24:00:00"]]})")));
    ASSERT_EQ(m_processor.Cfg2Table(table, 1, 0), 1);
    EXPECT_EQ(text(table), text(parse(R"({"Chn":2,"TimeSection":"t"})")));

    EXPECT_EQ(m_processor.Cfg2Table(table, 2, 0), 0) << "beyond the channels";
    EXPECT_EQ(m_processor.Cfg2Table(table, 0, 1), 0) << "another type";
    EXPECT_TRUE(m_config.submissions.empty());
}

TEST_F(CfgRecordProcessorTest, WritingChangesTheChannelNamedByChn)
{
    const Json::Value stored = m_config.tables["Record"];
    struct Case {
        const char* entry;
        int element;  // -1: nothing changes
    } cases[] = {
        {R"({"Chn":2,"PreRec":9,"RedundancyEn":true,"Stream":1,"TimeSection":[]})", 1},
        {R"({"Chn":1,"PreRec":9,"RedundancyEn":true,"Stream":1,"TimeSection":[]})", 0},
        {R"({"Chn":0,"PreRec":9})", -1},
        {R"({"Chn":3,"PreRec":9})", -1},
        {R"({"Chn":"2","PreRec":9})", -1},
        {R"({"Chn":2.0,"PreRec":9})", -1},
        {R"({"PreRec":9})", -1},
        {R"("Chn")", -1},
    };
    for (const Case& c : cases) {
        m_config.submissions.clear();
        Json::Value entry = parse(c.entry);
        // The request came on channel 1; the entry decides.
        EXPECT_EQ(m_processor.Table2Cfg(entry, 0, 0), 1) << c.entry;
        ASSERT_EQ(m_config.submissions.size(), 1u) << c.entry;
        const DVRIPTest::RecordingConfigManager::Submission& s = m_config.submissions[0];
        EXPECT_EQ(s.name, "Record");
        EXPECT_EQ(s.caller, 0);
        EXPECT_EQ(s.flags, 0x100);
        Json::Value expected = stored;
        if (c.element >= 0) {
            Json::Value& e = expected[c.element];
            e["PreRecord"] = 9;
            e["Redundancy"] = true;
            e["Stream"] = 1;
            e["TimeSection"] = Json::Value(Json::arrayValue);
        }
        EXPECT_EQ(text(s.table), text(expected)) << c.entry;
    }

    // Members of another type leave the stored ones.
    m_config.submissions.clear();
    Json::Value entry = parse(R"({"Chn":1,"PreRec":"9","RedundancyEn":1,"Stream":true})");
    EXPECT_EQ(m_processor.Table2Cfg(entry, 1, 0), 1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    EXPECT_EQ(text(m_config.submissions[0].table), text(stored));
}

TEST_F(CfgRecordProcessorTest, StoredTablesOfAnotherShapeFail)
{
    struct Case {
        const char* stored;
        int index;
        int read;
        int written;  // writing with "Chn" index + 1
    } cases[] = {
        {R"([{"PreRecord":1}])", 0, 0, 1},   // shorter than the channels: read refused, write grows it
        {R"({"0":{},"1":{}})", 0, 0, 0},     // an object for the array
        {R"([{"PreRecord":1},"x"])", 1, 0, 0},  // a text for the entry
        {R"([{"PreRecord":1},"x"])", 0, 1, 1},
        {R"("Record")", 0, 0, 0},
        {R"(null)", 0, 0, 0},                // not stored
    };
    for (const Case& c : cases) {
        m_config.tables["Record"] = parse(c.stored);
        m_config.submissions.clear();
        Json::Value table;
        EXPECT_EQ(m_processor.Cfg2Table(table, c.index, 0), c.read) << c.stored;
        Json::Value entry;
        entry["Chn"] = c.index + 1;
        entry["PreRec"] = 2;
        EXPECT_EQ(m_processor.Table2Cfg(entry, c.index, 0), c.written) << c.stored;
        EXPECT_EQ(m_config.submissions.size(), c.written ? 1u : 0u) << c.stored;
    }
    // The short table is written to at the entry's channel.
    m_config.tables["Record"] = parse(R"([{"PreRecord":1}])");
    m_config.submissions.clear();
    Json::Value entry = parse(R"({"Chn":2,"PreRec":2})");
    EXPECT_EQ(m_processor.Table2Cfg(entry, 0, 0), 1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    EXPECT_EQ(text(m_config.submissions[0].table), text(parse(R"([{"PreRecord":1},{"PreRecord":2}])")));
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
