// The 0xF5 configuration service: request checks and results, the
// processor base's request check and the processor factory.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/f5compact/IF5ServiceCompact.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgAgendaProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgDevRecordGroupProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgDspEncodeCapProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgEncodeProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgEventProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgProcessorFactory.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgRecordProcessor.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgUnservedProcessors.h"
#include "dvrip/src/compact/f5compact/f5configs/ExtCfgInfoProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_F5ServiceTest {

using Zolva2ProtocolCompact::IF5ServiceCompact;

class F5ServiceTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        initCompactFactories();
        m_service = Component::getLocalInstance<IF5ServiceCompact>();
        ASSERT_TRUE(m_service);
    }

    // Runs the request text; the caller's value must come back unchanged.
    int run(const std::string& request, Json::Value& reply)
    {
        Json::Value value = parse(request);
        Json::Value before = value;
        int result = -1;
        bool ok = m_service->processRequest(value, reply, result);
        EXPECT_EQ(ok, result == 0) << request;
        EXPECT_EQ(value, before) << request;
        return result;
    }

    Component::TComPtr<IF5ServiceCompact> m_service;
};

TEST_F(F5ServiceTest, RequestsAnswerTheirResult)
{
    Json::Value record(Json::arrayValue);
    for (int i = 0; i < channels; ++i) {
        record[i]["PreRecord"] = 4 + i;
        record[i]["Redundancy"] = false;
        record[i]["Stream"] = 0;
        record[i]["TimeSection"][0][0] = "1 00:00:00-24:00:00";
    }
    ASSERT_TRUE(setTable("Record", record));

    const std::string longName(64, 'R');
    struct Case {
        std::string request;
        int result;
    } cases[] = {
        // Channel checks.
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":0}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":"1"}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":1.0}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":4294967297}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":2147483649}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":-1}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":true}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record"}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":3}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":2}})", 0},
        // The names without a channel read none.
        {R"({"Request":{"OperateType":"GetConfig","Name":"StorageNotExist","Channel":0}})", 0},
        {R"({"Request":{"OperateType":"GetConfig","Name":"StorageLowSpace","Channel":"x"}})", 0},
        {R"({"Request":{"OperateType":"GetConfig","Name":"StorageFailure"}})", 0},
        {R"({"Request":{"OperateType":"GetConfig","Name":"NetAbort","Channel":99}})", 0},
        {R"({"Request":{"OperateType":"GetConfig","Name":"IPConflict","Channel":1.5}})", 0},
        {R"({"Request":{"OperateType":"GetConfig","Name":"NAS","Channel":-4}})", 1},  // not stored
        // Operation, name and shape.
        {R"({"Request":{"OperateType":"getconfig","Name":"Record","Channel":1}})", 2},
        {R"({"Request":{"OperateType":"Delete","Name":"Record","Channel":1}})", 2},
        {R"({"Request":{"OperateType":5,"Name":"Record","Channel":1}})", 2},
        {R"({"Request":{"Name":"Record","Channel":1}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Channel":1}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":["Record"],"Channel":1}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":"record","Channel":1}})", 2},
        {R"({"Request":{"OperateType":"GetConfig","Name":")" + longName + R"(","Channel":1}})", 2},
        {R"({"Request":"GetConfig"})", 2},
        {R"({"request":{"OperateType":"GetConfig","Name":"Record","Channel":1}})", 2},
        {R"(["Request"])", 2},
        {R"({"Request":{"OperateType":"SetConfig","Name":"Record","Channel":1}})", 2},
        // Valid requests that are not served.
        {R"({"Request":{"OperateType":"GetConfig","Name":"NetAlarm","Channel":1}})", 1},
        {R"({"Request":{"OperateType":"SetConfig","Name":"Alarm","Channel":1},"Alarm":{"En":1}})", 1},
        {R"({"Request":{"OperateType":"GetConfig","Name":"SplitTour","Channel":1}})", 1},
        {R"({"Request":{"OperateType":"SetConfig","Name":"SpotMatrix","Channel":1},"SpotMatrix":{}})", 1},
        {R"({"Request":{"OperateType":"GetConfig","Name":"SystemAttr","Channel":2}})", 1},
        {R"({"Request":{"OperateType":"GetConfig","Name":"HolidaySchedule","Channel":1}})", 1},  // no locales
        {R"({"Request":{"OperateType":"GetConfig","Name":"DevRecordGroup","Channel":1}})", 1},
        {R"({"Request":{"OperateType":"GetConfig","Name":"SnapInfo","Channel":1}})", 1},       // no encoder
        {R"({"Request":{"OperateType":"SetConfig","Name":"SnapInfo","Channel":1},"SnapInfo":{}})", 1},
        {R"({"Request":{"OperateType":"SetConfig","Name":"DspEncodeCap","Channel":1},"DspEncodeCap":{}})", 1},
        {R"({"Request":{"OperateType":"SetConfig","Name":"HolidaySchedule","Channel":1},"HolidaySchedule":[]})", 1},
        {R"({"Request":{"OperateType":"GetConfig","Name":"LossDetect","Channel":1}})", 1},  // not stored
        // Writes are acknowledged.
        {R"({"Request":{"OperateType":"SetConfig","Name":"Record","Channel":1},"Record":{"Chn":1}})", 0},
        {R"({"Request":{"OperateType":"SetConfig","Name":"LossDetect","Channel":2},"LossDetect":{"En":1}})", 0},
        {R"({"Request":{"OperateType":"SetConfig","Name":"DevRecordGroup","Channel":2},"DevRecordGroup":[]})", 0},
        {R"({"Request":{"OperateType":"SetConfig","Name":"Encode","Channel":1},"Encode":{"Name":"x"}})", 0},
        {R"({"Request":{"OperateType":"GetConfig","Name":"Encode","Channel":1}})", 0},
    };
    for (const Case& c : cases) {
        Json::Value reply;
        EXPECT_EQ(run(c.request, reply), c.result) << c.request;
        Json::Value request = parse(c.request);
        bool answered = c.result == 0 && Utils::jsonPathString(request, ".Request.OperateType") == "GetConfig";
        EXPECT_EQ(reply.isNull(), !answered) << c.request;
    }
    EXPECT_EQ(getTable("Record"), record) << "a write from a peer is not stored";
}

TEST_F(F5ServiceTest, GetConfigAnswersTheTableUnderItsName)
{
    Json::Value record = parse(R"([{"PreRecord":5,"Redundancy":true,"Stream":1,"TimeSection":[["a"]]},
                                   {"PreRecord":"x","Redundancy":1,"Stream":1.0}])");
    ASSERT_TRUE(setTable("Record", record));
    Json::Value reply = parse(R"({"Kept":1})");
    EXPECT_EQ(run(R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":1},"Record":[9]})", reply), 0);
    EXPECT_EQ(text(reply),
              text(parse(R"({"Kept":1,"Record":{"Chn":1,"PreRec":5,"RedundancyEn":true,"Stream":1,
                             "TimeSection":[["a"]]}})")));

    // Members of another type stay out of the entry.
    reply = Json::Value();
    EXPECT_EQ(run(R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":2}})", reply), 0);
    EXPECT_EQ(text(reply), text(parse(R"({"Record":{"Chn":2}})")));
}

TEST_F(F5ServiceTest, EncodeNamesEveryChannel)
{
    ASSERT_TRUE(setTable("VideoIn", parse(R"([{"Name":"desk"},{"Name":"door","Other":1}])")));
    Json::Value reply;
    EXPECT_EQ(run(R"({"Request":{"OperateType":"GetConfig","Name":"Encode","Channel":2}})", reply), 0);
    EXPECT_EQ(text(reply), text(parse(R"({"Encode":[{"Chn":1,"Name":"desk"},{"Chn":2,"Name":"door"}]})")));
}

TEST_F(F5ServiceTest, AlarmInputsWidenTheChannelLimit)
{
    addAlarmInputs(4);
    ASSERT_TRUE(setTable("Alarm", parse(R"([{},{},{},{"Enable":true,"Name":"door"}])")));
    Json::Value reply;
    EXPECT_EQ(run(R"({"Request":{"OperateType":"GetConfig","Name":"Alarm","Channel":4}})", reply), 0);
    EXPECT_EQ(Utils::jsonPathInt(reply, ".Alarm.En", -1), 1);
    EXPECT_EQ(Utils::jsonPathString(reply, ".Alarm.Name"), "door");
    // Four is beyond the video channels: the record processor refuses it.
    EXPECT_EQ(run(R"({"Request":{"OperateType":"GetConfig","Name":"Record","Channel":4}})", reply), 1);
    EXPECT_EQ(run(R"({"Request":{"OperateType":"GetConfig","Name":"Alarm","Channel":5}})", reply), 2);
}

TEST_F(F5ServiceTest, SetConfigReachesTheProcessorsSubmission)
{
    DVRIPTest::RecordingConfigManager& config = recordSubmissions();
    config.tables["BlindDetect"] = parse(R"([{"Enable":false,"Level":3},{"Enable":false,"Level":4}])");
    Json::Value reply;
    EXPECT_EQ(run(R"({"Request":{"OperateType":"SetConfig","Name":"BlindDetect","Channel":2},
                      "BlindDetect":{"En":1,"Level":6}})",
                  reply),
              0);
    EXPECT_TRUE(reply.isNull());
    ASSERT_EQ(config.submissions.size(), 1u);
    const Json::Value& stored = config.submissions[0].table;
    EXPECT_EQ(config.submissions[0].name, "BlindDetect");
    EXPECT_EQ(text(stored[0]), text(parse(R"({"Enable":false,"Level":3})")));
    EXPECT_EQ(stored[1]["Enable"], true);
    EXPECT_EQ(stored[1]["Level"], 6);
}

TEST_F(F5ServiceTest, UnusedEntriesAndVersion)
{
    Infra::CVersion v = m_service->getVersion();
    EXPECT_STREQ(v.name, "CF5Service");
    Infra::setLastError(0);
    EXPECT_FALSE(m_service->reserved8());
    EXPECT_EQ(Infra::getLastError(), 0x10030010u);
}

TEST_F(F5ServiceTest, CheckRequestAcceptsTheProcessorsTypeAndInstances)
{
    addAlarmInputs(3);
    struct Case {
        int processor;
        int type;
        int index;
        int accepted;
    } cases[] = {
        {5, 5, 0, 1}, {5, 5, 1, 1}, {5, 5, 2, 0}, {5, 5, -1, 0}, {5, 6, 0, 0},
        {11, 11, 1, 1}, {11, 11, 2, 0}, {0, 0, 1, 1},  {19, 19, 0, 1},
        {3, 3, 2, 1},   {3, 3, 3, 0},   {4, 4, 2, 1},  {4, 4, -1, 0},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCfgValueBaseProcessor> p(createCfgProcessor(c.processor));
        ASSERT_TRUE(p) << c.processor;
        EXPECT_EQ(p->CheckRequest(c.type, c.index, Json::Value()), c.accepted)
            << c.processor << " " << c.type << " " << c.index;
    }
    m_alarm.inputs = 0;
    std::unique_ptr<CCfgValueBaseProcessor> alarm(createCfgProcessor(3));
    EXPECT_EQ(alarm->CheckRequest(3, 0, Json::Value()), 0) << "no alarm inputs";
}

TEST(F5Processors, FactoryMakesTheClassOfTheType)
{
    struct Case {
        int type;
        bool made;
        bool (*isClass)(CCfgValueBaseProcessor*);
    } cases[] = {
        {-1, false, nullptr},
        {23, false, nullptr},
        {0, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgRecordProcessor*>(p) != nullptr; }},
        {3, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgEventProcessor*>(p) != nullptr; }},
        {12, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgEventProcessor*>(p) != nullptr; }},
        {1, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgAgendaProcessor*>(p) != nullptr; }},
        {2, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgEncodeProcessor*>(p) != nullptr; }},
        {13, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CExtCfgInfoProcessor*>(p) != nullptr; }},
        {17, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CExtCfgInfoProcessor*>(p) != nullptr; }},
        {18, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgSpotMatrixProcessor*>(p) != nullptr; }},
        {20, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgDspEncodeCapProcessor*>(p) != nullptr; }},
        {22, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgDevRecordGroupProcessor*>(p) != nullptr; }},
        {19, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgSplitTourProcessor*>(p) != nullptr; }},
        {21, true, [](CCfgValueBaseProcessor* p) { return dynamic_cast<CfgSystemAttrProcessor*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CCfgValueBaseProcessor> p(createCfgProcessor(c.type));
        ASSERT_EQ(p != nullptr, c.made) << c.type;
        if (p) {
            EXPECT_TRUE(c.isClass(p.get())) << c.type;
            EXPECT_EQ(p->getType(), c.type);
        }
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
