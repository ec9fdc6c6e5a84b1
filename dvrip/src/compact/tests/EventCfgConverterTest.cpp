// Event entries between their stored and F5 forms: round trips per event
// table, the motion grid, channel lists and PTZ links, and stored numbers
// that must neither index nor grow anything.
#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/compact/f5compact/f5configs/EventCfgConverter.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_EventCfgConverterTest {

class EventCfgConverterTest : public DVRIPTest::F5Fixture {
protected:
    // A stored event handler in the form the device writes it.
    static Json::Value storedHandler()
    {
        return parse(R"({
            "TimeSection":[["1 00:00:00-24:00:00"]],"RecordEnable":true,"RecordLatch":10,"RecordChannels":[1],
            "AlarmOutEnable":false,"AlarmOutLatch":10,"AlarmOutChannels":[],"PtzLinkEnable":true,
            "PtzLink":[["Preset",3,0,0,1]],"SnapshotEnable":false,"SnapshotPeriod":2,"SnapshotTimes":1,
            "SnapshotChannels":[0,1],"TipEnable":false,"MailEnable":true,"MessageEnable":true,"BeepEnable":false,
            "VoiceEnable":false,"LogEnable":true,"MMSEnable":false,"Dejitter":5,"Delay":0,"VideoTitleEnable":true,
            "MonitorTour":[{"Enable":false,"Split":"Split1","Channels":[0]},
                           {"Enable":true,"Split":"Split1","Channels":[]}]})");
    }

    CEventCfgConverter m_converter;
};

TEST_F(EventCfgConverterTest, EntriesRoundTripPerTable)
{
    struct Case {
        const char* name;
        const char* stored;  // without "EventHandler"
    } cases[] = {
        {"Alarm", R"({"Enable":true,"Name":"door","SensorType":"NC"})"},
        {"NetAlarm", R"({"Enable":false,"Name":"net","SensorType":"NO"})"},
        {"LossDetect", R"({"Enable":true})"},
        {"BlindDetect", R"({"Enable":true,"Level":4})"},
        // Columns 0 and 1, 2; the window holds them mirrored within 22 columns.
        {"MotionDetect", R"({"Enable":true,"Level":3,"Row":18,"Col":22,"Region":[3,4],
                             "MotionDetectWindow":[{"Region":[3145728,524288]}]})"},
        {"StorageLowSpace", R"({"Enable":true,"LowerLimit":15})"},
        {"StorageNotExist", R"({"Enable":false})"},
        {"StorageFailure", R"({"Enable":true})"},
        {"NetAbort", R"({"Enable":true})"},
        {"IPConflict", R"({"Enable":false})"},
    };
    for (const Case& c : cases) {
        Json::Value stored = parse(c.stored);
        stored["EventHandler"] = storedHandler();
        Json::Value f5;
        m_converter.eventCfg2Table(c.name, f5, stored);
        EXPECT_EQ(f5["En"], stored["Enable"].asBool() ? 1 : 0) << c.name;
        Json::Value back;
        m_converter.table2EventCfg(back, c.name, f5);
        EXPECT_EQ(text(back), text(stored)) << c.name << "\n" << text(f5);
    }
}

TEST_F(EventCfgConverterTest, HandlerMembersTakeTheirF5Form)
{
    Json::Value f5;
    CEventCfgConverter::eventHandler2Table(f5, storedHandler());
    EXPECT_EQ(text(f5), text(parse(R"({
        "TimeSection":[["1 00:00:00-24:00:00"]],"RecordEn":1,"RecordLatch":10,"Record":[{"En":0},{"En":1}],
        "AlarmOutEn":0,"AlarmOutLatch":10,"PtzLinkEn":1,
        "PtzLink":[{"Type":"None","Value":0},{"Type":"Preset","Value":3}],"SnapshotEn":0,"SnapshotPeriod":2,
        "SnapshotTimes":1,"Snapshot":[{"En":1},{"En":1}],"TipEn":0,"MailEn":1,"MessageToNetEn":1,"BeepEn":0,
        "VoiceEn":0,"LogEn":1,"MMSEn":0,"EventLatch":5,"Delay":0,"OnVideoMessageEn":1,
        "TourEn":0,"Tour":[{"En":1},{"En":0}],"MatrixEn":1,"Matrix":[{"En":0},{"En":0}]})")));

    // Writing rebuilds the block: members the F5 form does not carry go.
    Json::Value stored = parse(R"({"Unknown":1,"RecordEnable":true})");
    CEventCfgConverter::table2EventHandler(stored, parse(R"({"PtzLink":[{"Type":"None","Value":1},
        {"Type":"Preset","Value":7},{"Type":"None"}],"Record":[{"En":0},{"En":true},{"En":1},"x"]})"));
    EXPECT_FALSE(stored.isMember("Unknown"));
    EXPECT_EQ(stored["RecordEnable"], false);
    EXPECT_EQ(text(stored["PtzLink"]), text(parse(R"([["Preset",7,0,0,1]])")));
    EXPECT_EQ(text(stored["RecordChannels"]), text(parse("[1,2]")));
    EXPECT_EQ(text(stored["MonitorTour"]), text(parse(R"([{"Enable":false,"Split":"Split1","Channels":[]},
                                                            {"Enable":false,"Split":"Split1","Channels":[]}])")));
}

TEST_F(EventCfgConverterTest, StoredNumbersOutsideTheCountsAreIgnored)
{
    // Two channels and no alarm outputs: nothing may index or grow a list.
    Json::Value handler = parse(R"({
        "RecordChannels":[-1,2147483648,2,1e10,"1",true,18446744073709551615],
        "AlarmOutChannels":[0,5],
        "PtzLink":[["A",1,0,0,-1],["B",2,0,0,2147483648],["C",3,0,0,2],["D",4,0,0,"1"],["E",5,0,0,1.0],
                   "row",["F",6],["G",7,0,0,0]],
        "MonitorTour":{"Enable":true}})");
    Json::Value f5;
    CEventCfgConverter::eventHandler2Table(f5, handler);
    // "1" reads as 0, true as 1.
    EXPECT_EQ(text(f5["Record"]), text(parse(R"([{"En":1},{"En":1}])")));
    EXPECT_FALSE(f5.isMember("AlarmOut"));
    EXPECT_EQ(text(f5["PtzLink"]), text(parse(R"([{"Type":"G","Value":7},{"Type":"None","Value":0}])")));
    EXPECT_EQ(f5["TourEn"], 0);
    EXPECT_EQ(f5["Tour"].size(), 2u);

    // Shapes other than lists read as empty lists.
    CEventCfgConverter::eventHandler2Table(f5, parse(R"({"RecordChannels":{"0":1},"PtzLink":"x"})"));
    EXPECT_EQ(text(f5["Record"]), text(parse(R"([{"En":0},{"En":0}])")));
    CEventCfgConverter::eventHandler2Table(f5, parse("[1,2]"));
    EXPECT_EQ(f5["RecordEn"], 0);
}

TEST_F(EventCfgConverterTest, RegionRowsAndMasks)
{
    Json::Value f5;
    CEventCfgConverter::regionMasks2Strings(f5, parse("[1,10,4294967295]"));
    ASSERT_EQ(f5.size(), 3u);
    EXPECT_EQ(f5[0]["En"], "1" + std::string(31, '0'));
    EXPECT_EQ(f5[1]["En"], "0101" + std::string(28, '0'));
    EXPECT_EQ(f5[2]["En"], std::string(32, '1'));

    struct Case {
        std::string row;
        unsigned mask;
    } cases[] = {
        {"0101", 10},
        {"1", 1},
        {"", 0},
        {"2121", 10},                            // only '1' sets a bit
        {std::string(31, '0') + "1", 1u << 31},
        {std::string(32, '0') + "1111", 0},      // beyond the 32nd character
    };
    for (const Case& c : cases) {
        Json::Value rows;
        rows[0]["En"] = c.row;
        Json::Value masks;
        CEventCfgConverter::regionStrings2Masks(masks, rows);
        ASSERT_EQ(masks.size(), 1u) << c.row;
        EXPECT_EQ(masks[0].asUInt(), c.mask) << c.row;
    }

    Json::Value region = parse("[1,2097152,6]");
    EXPECT_TRUE(CEventCfgConverter::reverseRegionBits(region, 22));
    EXPECT_EQ(text(region), text(parse("[2097152,1,1572864]")));
    EXPECT_TRUE(CEventCfgConverter::reverseRegionBits(region, 22));
    EXPECT_EQ(text(region), text(parse("[1,2097152,6]")));
    region = parse("[4294967295]");
    EXPECT_TRUE(CEventCfgConverter::reverseRegionBits(region, 32));
    EXPECT_EQ(region[0].asUInt(), 4294967295u);
    Json::Value none;
    EXPECT_FALSE(CEventCfgConverter::reverseRegionBits(none, 22));
    Json::Value object = parse(R"({"a":1})");
    EXPECT_FALSE(CEventCfgConverter::reverseRegionBits(object, 22));
    EXPECT_EQ(object, parse(R"({"a":1})"));
}

TEST_F(EventCfgConverterTest, DetectCapabilitiesChooseTheGrid)
{
    struct Case {
        const char* caps;
        const char* version;
        int columns;
    } cases[] = {
        {"null", "V1.0", 22},
        {R"({"DetectVersion":["V1.0","V3.0"],"MotionColumns":16})", "V3.0", 16},
        {R"({"DetectVersion":"V3.0","MotionColumns":"16"})", "V1.0", 22},
        {R"({"MotionColumns":40})", "V1.0", 32},
        {R"({"MotionColumns":0})", "V1.0", 1},
        {R"({"MotionColumns":16.0})", "V1.0", 22},
        {R"(["V3.0"])", "V1.0", 22},
    };
    for (const Case& c : cases) {
        m_converter.setDetectCaps(parse(c.caps));
        EXPECT_EQ(m_converter.getDetectVersion(), c.version) << c.caps;
        EXPECT_EQ(m_converter.getMotionColumns(), c.columns) << c.caps;
    }

    // Version 3 reads the window, mirrored within its columns.
    m_converter.setDetectCaps(parse(R"({"DetectVersion":["V3.0"],"MotionColumns":16})"));
    Json::Value stored = parse(R"({"Region":[1],"MotionDetectWindow":[{"Region":[32768,3]}]})");
    Json::Value f5;
    m_converter.eventCfg2Table("MotionDetect", f5, stored);
    ASSERT_EQ(f5["Region"].size(), 2u);
    EXPECT_EQ(f5["Region"][0]["En"], "1" + std::string(31, '0'));
    EXPECT_EQ(f5["Region"][1]["En"], std::string(14, '0') + "11" + std::string(16, '0'));
    // Without a window it gives no rows.
    f5 = Json::Value();
    m_converter.eventCfg2Table("MotionDetect", f5, parse(R"({"Region":[1]})"));
    EXPECT_FALSE(f5.isMember("Region"));
}

TEST_F(EventCfgConverterTest, MotionWritesBothGridsAndKeepsRowsNotSent)
{
    Json::Value stored = parse(R"({"Region":[7,7,7],"MotionDetectWindow":[{"Region":[5,5,5],"Kept":1}],"Extra":2})");
    Json::Value f5 = parse(R"({"En":1,"Region":[{"En":"1"},{"En":"01"}]})");
    m_converter.table2EventCfg(stored, "MotionDetect", f5);
    EXPECT_EQ(text(stored["Region"]), text(parse("[1,2,7]")));
    EXPECT_EQ(text(stored["MotionDetectWindow"]), text(parse(R"([{"Kept":1,"Region":[2097152,1048576,5]}])")));
    EXPECT_EQ(stored["Extra"], 2);
    EXPECT_TRUE(stored["Row"].isNull());

    // An entry without rows leaves both grids as they were.
    Json::Value before = stored;
    m_converter.table2EventCfg(stored, "MotionDetect", parse(R"({"En":0})"));
    EXPECT_EQ(text(stored["Region"]), text(before["Region"]));
    EXPECT_EQ(text(stored["MotionDetectWindow"]), text(before["MotionDetectWindow"]));

    // A window of another shape is replaced by one of the rows sent.
    stored = parse(R"({"MotionDetectWindow":"w"})");
    m_converter.table2EventCfg(stored, "MotionDetect", f5);
    EXPECT_EQ(text(stored["MotionDetectWindow"]), text(parse(R"([{"Region":[2097152,1048576]}])")));
}

TEST_F(EventCfgConverterTest, MissingMembersBecomeNull)
{
    Json::Value stored = parse(R"({"Enable":true,"Name":"door","SensorType":"NC"})");
    m_converter.table2EventCfg(stored, "Alarm", parse(R"({"En":0})"));
    EXPECT_EQ(stored["Enable"], false);
    EXPECT_TRUE(stored.isMember("Name"));
    EXPECT_TRUE(stored["Name"].isNull());

    // A stored entry of another shape reads as an empty one.
    Json::Value f5 = parse("[1]");
    m_converter.eventCfg2Table("Alarm", f5, Json::Value("entry"));
    EXPECT_EQ(f5["En"], 0);
    EXPECT_TRUE(f5["Name"].isNull());
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
