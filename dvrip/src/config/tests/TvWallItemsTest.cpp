// The TV-wall items of the 0xF4 protocol through a connection: combinations
// numbered across split modes, their tour, the enabled TV outputs and the
// margins, on the tables of a spy store.
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_TvWallItemsTest {

using ConfigTest::parseJson;
using ConfigTest::same;

const char* const kCombin = "Zolva.Device.VideoOut.TV.MultiCombin";
const char* const kScout = "Zolva.Device.VideoOut.TV.Scout.CfgScout";
const char* const kTv = "Zolva.Device.VideoOut.TV.CfgTv";
const char* const kAdjust = "Zolva.Device.VideoOut.TV.Cfg.Adjust";
const char* const kError = "FaultCode:Error\r\n\r\n";

// TV 0 holds "Split4" with two combinations and "Split1" with three:
// identifiers 0..2 are the "Split1" ones, 3 and 4 the "Split4" ones.
const char* const kMonitorTour = R"([
    {"Enable": true, "Interval": 10, "CombinationTour": {
        "Split4": [{"Enable": true, "Combination": [0, 1, 2, 3]}, {"Enable": false, "Combination": [4, 5]}],
        "Split1": [{"Enable": false, "Combination": [7]}, {"Enable": true, "Combination": [8]},
                   {"Enable": false, "Combination": [9]}]}},
    {"Enable": false}])";

class TvWallItemsTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("TvWallRights", [](const char*) { return true; });
        tables()["MonitorTour"] = parseJson(kMonitorTour);
        tables()["VideoOut"] = parseJson(R"([{"Margin": [1, 2, 3, 4], "Mode": "x"}, {}])");
    }

    std::string answer(const std::string& text) { return "FaultCode:OK\r\n" + text + "\r\n"; }
    Json::Value& tables() { return m_store.spy.tables; }
    // The last change becomes what the store holds.
    Json::Value keepChange(const char* table)
    {
        Json::Value changed = m_store.spy.lastChange(table);
        tables()[table] = changed;
        return changed;
    }
};

TEST_F(TvWallItemsTest, CombinationsAreNumberedAcrossModesInNameOrder)
{
    struct Case {
        int id;
        const char* body;  // null: not found
    } cases[] = {
        {0, "DisMode:1\r\nDisChn:7\r\n"},
        {2, "DisMode:1\r\nDisChn:9\r\n"},
        {3, "DisMode:4\r\nDisChn:0\r\nDisChn:1\r\nDisChn:2\r\nDisChn:3\r\n"},
        // Missing windows read 0.
        {4, "DisMode:4\r\nDisChn:4\r\nDisChn:5\r\nDisChn:0\r\nDisChn:0\r\n"},
        {5, nullptr},
        {-1, nullptr},
    };
    for (const Case& c : cases) {
        const std::string lines = "TV:0\r\nCombinID:" + std::to_string(c.id) + "\r\n";
        EXPECT_EQ(ask("GetParameterValues", kCombin, lines), c.body ? answer(lines + c.body) : kError) << c.id;
    }
    EXPECT_EQ(ask("GetParameterValues", kCombin, "TV:1\r\nCombinID:0\r\n"), kError);
    EXPECT_EQ(ask("GetParameterValues", kCombin, "TV:-1\r\nCombinID:0\r\n"), kError);

    // Byte order of the names: "Split12" before "Split2".
    tables()["MonitorTour"] = parseJson(R"([{"CombinationTour": {"Split2": [{"Combination": [5, 6]}],
                                            "Split12": [{"Combination": [1]}]}}])");
    EXPECT_EQ(ask("GetParameterValues", kCombin, "CombinID:1\r\n"),
              answer("TV:0\r\nCombinID:1\r\nDisMode:2\r\nDisChn:5\r\nDisChn:6\r\n"));
    EXPECT_NE(ask("GetParameterValues", kCombin, "CombinID:0\r\n").find("DisMode:12\r\n"), std::string::npos);
}

TEST_F(TvWallItemsTest, AddDeleteAndChangeCombinations)
{
    EXPECT_EQ(ask("AddObject", kCombin, "TV:0\r\nDisMode:4\r\nDisChn:9\r\nDisChn:8\r\nDisChn:7\r\nDisChn:6\r\n"),
              answer("TV:0\r\nCombinID:5\r\n"));
    keepChange("MonitorTour");
    EXPECT_EQ(ask("GetParameterValues", kCombin, "TV:0\r\nCombinID:5\r\n"),
              answer("TV:0\r\nCombinID:5\r\nDisMode:4\r\nDisChn:9\r\nDisChn:8\r\nDisChn:7\r\nDisChn:6\r\n"));
    EXPECT_FALSE(tables()["MonitorTour"][0]["CombinationTour"]["Split4"][2]["Enable"].asBool());
    // A "Split1" combination sorts first and shifts the "Split4" ones.
    EXPECT_EQ(ask("AddObject", kCombin, "TV:0\r\nDisMode:1\r\nDisChn:3\r\n"), answer("TV:0\r\nCombinID:3\r\n"));
    // The mode member is made where the TV output has none.
    EXPECT_EQ(ask("AddObject", kCombin, "TV:1\r\nDisMode:9\r\n"), answer("TV:1\r\nCombinID:0\r\n"));
    EXPECT_EQ(m_store.spy.lastChange("MonitorTour")[1]["CombinationTour"]["Split9"].size(), 1u);

    // Deleting identifier 1 of the first layout: the former 2 becomes 1.
    tables()["MonitorTour"] = parseJson(kMonitorTour);
    EXPECT_EQ(ask("DeleteObject", kCombin, "TV:0\r\nCombinID:1\r\n"), answer("TV:0\r\nCombinID:1\r\n"));
    keepChange("MonitorTour");
    EXPECT_NE(ask("GetParameterValues", kCombin, "CombinID:1\r\n").find("DisChn:9\r\n"), std::string::npos);
    EXPECT_NE(ask("GetParameterValues", kCombin, "CombinID:3\r\n").find("DisChn:4\r\n"), std::string::npos);
    EXPECT_EQ(ask("GetParameterValues", kCombin, "CombinID:4\r\n"), kError);

    // A change keeps the windows it is not given and grows with more.
    EXPECT_EQ(ask("SetParameterValues", kCombin, "CombinID:3\r\nDisMode:4\r\nDisChn:10\r\nDisChn:11\r\nDisChn:12\r\n"),
              answer("TV:0\r\nCombinID:3\r\n"));
    EXPECT_TRUE(same(keepChange("MonitorTour")[0]["CombinationTour"]["Split4"][1]["Combination"],
                     parseJson("[10, 11, 12]")));
    EXPECT_EQ(ask("SetParameterValues", kCombin, "CombinID:0\r\nDisMode:1\r\nDisChn:20\r\n"),
              answer("TV:0\r\nCombinID:0\r\n"));
    EXPECT_TRUE(same(m_store.spy.lastChange("MonitorTour")[0]["CombinationTour"]["Split1"][0]["Combination"],
                     parseJson("[20]")));
}

TEST_F(TvWallItemsTest, RefusedCombinationChangesStoreNothing)
{
    const struct {
        const char* method;
        const char* lines;
    } cases[] = {
        {"SetParameterValues", "TV:0\r\nCombinID:3\r\nDisMode:9\r\nDisChn:1\r\n"},  // a "Split4" one
        {"SetParameterValues", "TV:0\r\nCombinID:5\r\nDisMode:4\r\n"},
        {"SetParameterValues", "TV:-1\r\nCombinID:0\r\nDisMode:1\r\n"},
        {"AddObject", "TV:0\r\nDisMode:3\r\nDisChn:1\r\n"},  // no split of three windows
        {"AddObject", "TV:2\r\nDisMode:4\r\n"},
        // A number from the request never grows the table.
        {"AddObject", "TV:2000000000\r\nDisMode:1\r\nDisChn:1\r\n"},
        {"AddObject", "TV:-1\r\nDisMode:1\r\n"},
        {"DeleteObject", "TV:0\r\nCombinID:5\r\n"},
        {"DeleteObject", "TV:2000000000\r\nCombinID:0\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ask(c.method, kCombin, c.lines), kError) << c.method << " " << c.lines;
    tables()["MonitorTour"][0]["CombinationTour"]["Split4"] = 5;
    EXPECT_EQ(ask("AddObject", kCombin, "TV:0\r\nDisMode:4\r\n"), kError);
    m_store.spy.refused.insert("MonitorTour");
    EXPECT_EQ(ask("AddObject", kCombin, "TV:0\r\nDisMode:1\r\n"), kError);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(TvWallItemsTest, TourIntervalAndStates)
{
    EXPECT_EQ(ask("GetParameterValues", kScout, "TV:0\r\n"),
              answer("TV:0\r\nInterval:10\r\nComBinID:0\r\nComBinID:1\r\nComBinID:2\r\nComBinID:3\r\nComBinID:4\r\n"
                     "CombinState:False\r\nCombinState:True\r\nCombinState:False\r\nCombinState:True\r\n"
                     "CombinState:False\r\n"));
    // The interval is the whole table's; a TV without combinations lists none.
    EXPECT_EQ(ask("GetParameterValues", kScout, "TV:1\r\n"), answer("TV:1\r\nInterval:10\r\n"));
    EXPECT_EQ(ask("GetParameterValues", kScout, "TV:-1\r\n"), kError);

    // Three identifiers and one state: only the first changes; the interval
    // goes into element 0 and the elements keep what else they hold.
    EXPECT_EQ(ask("SetParameterValues", kScout,
                  "TV:0\r\nInterval:25\r\nComBinID:0\r\nComBinID:1\r\nComBinID:2\r\nCombinState:True\r\n"),
              answer("TV:0\r\n"));
    Json::Value expected = parseJson(kMonitorTour);
    expected[0]["Interval"] = 25;
    expected[0]["CombinationTour"]["Split1"][0]["Enable"] = true;
    EXPECT_TRUE(same(m_store.spy.lastChange("MonitorTour"), expected));
    EXPECT_EQ(ask("SetParameterValues", kScout,
                  "TV:0\r\nComBinID:4\r\nComBinID:9\r\nComBinID:0\r\nCombinState:True\r\nCombinState:True\r\n"
                  "CombinState:yes\r\n"),
              answer("TV:0\r\n"));
    expected = parseJson(kMonitorTour);
    expected[0]["Interval"] = 0;  // no Interval line
    expected[0]["CombinationTour"]["Split4"][1]["Enable"] = true;
    EXPECT_TRUE(same(keepChange("MonitorTour"), expected));

    tables()["MonitorTour"][0].removeMember("Interval");
    EXPECT_EQ(ask("GetParameterValues", kScout, "TV:1\r\n"), answer("TV:1\r\nInterval:-1\r\n"));

    m_store.spy.changes.clear();
    EXPECT_EQ(ask("SetParameterValues", kScout, "TV:2\r\nInterval:5\r\n"), kError);
    EXPECT_EQ(ask("SetParameterValues", kScout, "TV:-1\r\nInterval:5\r\n"), kError);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

TEST_F(TvWallItemsTest, TvOutputsEnabled)
{
    const std::string modes = "TvSplitMode:1\r\nTvSplitMode:4\r\nTvSplitMode:9\r\nTvSplitMode:16\r\n";
    EXPECT_EQ(ask("GetParameterValues", kTv), answer("TvNum:2\r\nTVEnable:True\r\nTVEnable:False\r\n" + modes));
    EXPECT_EQ(ask("SetParameterValues", kTv, "TVEnable:False\r\nTVEnable:True\r\n"), "FaultCode:OK\r\n\r\n");
    Json::Value expected = parseJson(kMonitorTour);
    expected[0]["Enable"] = false;
    expected[1]["Enable"] = true;
    EXPECT_TRUE(same(m_store.spy.lastChange("MonitorTour"), expected));

    // At most eight outputs are set.
    std::string many;
    for (int i = 0; i < 10; ++i)
        many += "TVEnable:True\r\n";
    EXPECT_EQ(ask("SetParameterValues", kTv, many), "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(m_store.spy.lastChange("MonitorTour").size(), 8u);

    tables()["MonitorTour"] = Json::Value();
    EXPECT_EQ(ask("GetParameterValues", kTv), answer("TvNum:0\r\n" + modes));
    m_store.spy.refused.insert("MonitorTour");
    EXPECT_EQ(ask("GetParameterValues", kTv), kError);
}

TEST_F(TvWallItemsTest, Margins)
{
    EXPECT_EQ(ask("GetParameterValues", kAdjust, "TVNo:0\r\n"),
              answer("TVNo:0\r\nLeft:1\r\nTop:2\r\nRight:3\r\nBottom:4\r\n"));
    // A query beyond the outputs reads no margins.
    EXPECT_EQ(ask("GetParameterValues", kAdjust, "TVNo:7\r\n"),
              answer("TVNo:7\r\nLeft:0\r\nTop:0\r\nRight:0\r\nBottom:0\r\n"));
    EXPECT_EQ(ask("SetParameterValues", kAdjust, "TVNo:1\r\nLeft:16\r\n"), answer("TVNo:1\r\n"));
    Json::Value expected = tables()["VideoOut"];
    expected[1]["Margin"] = parseJson("[16, 0, 0, 0]");
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoOut"), expected));

    // The four sides replace whatever the margin held; numbers are read
    // like atoi.
    tables()["VideoOut"] = parseJson(R"([{"Margin": [1, 2, 3, 4, 5, 6]}, {"Margin": "wide"}])");
    EXPECT_EQ(ask("SetParameterValues", kAdjust, "Top: \v-2x\r\nBottom:7\r\nBottom:8\r\n"), answer("TVNo:0\r\n"));
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoOut")[0]["Margin"], parseJson("[0, -2, 0, 8]")));
    EXPECT_EQ(ask("SetParameterValues", kAdjust, "TVNo:1\r\nRight:3\r\n"), answer("TVNo:1\r\n"));
    EXPECT_TRUE(same(m_store.spy.lastChange("VideoOut")[1]["Margin"], parseJson("[0, 0, 3, 0]")));

    m_store.spy.changes.clear();
    tables()["VideoOut"][1] = 4;  // an output of another kind is not replaced
    for (const char* lines : {"TVNo:1\r\nLeft:1\r\n", "TVNo:2000000000\r\nLeft:1\r\n", "TVNo:2\r\nLeft:1\r\n", "TVNo:-1\r\nLeft:1\r\n"})
        EXPECT_EQ(ask("SetParameterValues", kAdjust, lines), kError) << lines;
    EXPECT_EQ(ask("GetParameterValues", kAdjust, "TVNo:-1\r\n"), kError);
    EXPECT_TRUE(m_store.spy.changes.empty());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
