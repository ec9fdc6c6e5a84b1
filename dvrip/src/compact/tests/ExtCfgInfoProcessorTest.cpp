// The extended processor: "Ptz" attributes and protocols, "NAS" with its
// channel times and masked password, "HealthMail" units, "WaterMark" and
// the snapshot sizes and rates of "SnapInfo".
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dvrip/src/compact/f5compact/f5configs/ExtCfgInfoProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"
#include "dvrip/src/compact/tests/FakePtz.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_ExtCfgInfoProcessorTest {

using DVRIPTest::FakePtz;
using DVRIPTest::TFakeArgsFactory;

class ExtCfgInfoProcessorTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        recordSubmissions();
    }

    int get(int type, Json::Value& table, int index = 0)
    {
        CExtCfgInfoProcessor processor(type);
        return processor.Cfg2Table(table, index, type);
    }
    int set(int type, Json::Value table, int index = 0)
    {
        CExtCfgInfoProcessor processor(type);
        return processor.Table2Cfg(table, index, type);
    }
};

TEST_F(ExtCfgInfoProcessorTest, PtzAttributesAndProtocolsByPosition)
{
    FakePtz ptz;
    ptz.protocols = parse(R"(["PELCOP","PELCOD"])");
    TFakeArgsFactory<Comm::IPtz, int> factory(&ptz);
    const Json::Value stored = parse(R"([
        {"Port":1,"ProtocolName":"PELCOD","Address":3,"NumberInMatrixs":2,"PTZType":1,"Chn":2,
         "Attribute":[9600,8,"None","1"]},
        {"ProtocolName":"NONE","Attribute":[9600,8,"None"],"Chn":2},
        {"Attribute":[1234,9,"Mark","3"],"Chn":2}])");
    m_config.tables["Ptz"] = stored;

    Json::Value table;
    ASSERT_EQ(get(14, table, 1), 1);
    ASSERT_EQ(factory.calls().size(), 1u);
    EXPECT_EQ(std::get<0>(factory.calls()[0]), 1) << "the head of the requested channel";
    const char* names = R"([{"name":"PELCOP"},{"name":"PELCOD"}])";
    EXPECT_EQ(text(table), text(parse(std::string(R"([
        {"Chn":2,"Port":1,"DecProName":)") + names + R"(,"ProName":1,"Address":3,
         "BaudBase":3,"DataBits":3,"Parity":0,"StopBits":0,"MartixID":2,"Type":1},
        {"Chn":2,"DecProName":)" + names + R"(},
        {"Chn":2,"DecProName":)" + names + "}]")));

    // What was read writes back unchanged.
    ASSERT_EQ(set(14, table, 1), 1);
    ASSERT_EQ(m_config.submissions.size(), 1u);
    EXPECT_EQ(m_config.submissions[0].caller, -1);
    EXPECT_EQ(text(m_config.submitted("Ptz")), text(stored));

    struct Case {
        const char* f5;
        const char* changed;  // the first stored entry afterwards
    } cases[] = {
        {R"([{"BaudBase":7,"DataBits":0,"Parity":2,"StopBits":1,"ProName":0,"DecProName":["PELCOP"]}])",
         R"({"Port":1,"ProtocolName":"PELCOP","Address":3,"NumberInMatrixs":2,"PTZType":1,"Chn":2,
             "Attribute":[115200,5,"Even","1.5"]})"},
        {R"([{"BaudBase":8,"DataBits":-1,"Parity":3,"StopBits":"1","ProName":2,
              "DecProName":[{"name":"A"},{"name":"B"}]}])", nullptr},
        {R"([{"BaudBase":1.0,"ProName":0,"DecProName":[{"name":5}]}])", nullptr},
        {R"({"BaudBase":7})", nullptr},  // not a list: the stored table goes back as it was
    };
    for (const Case& c : cases) {
        m_config.submissions.clear();
        EXPECT_EQ(set(14, parse(c.f5)), 1) << c.f5;
        Json::Value expected = stored;
        if (c.changed != nullptr)
            expected[0] = parse(c.changed);
        EXPECT_EQ(text(m_config.submitted("Ptz")), text(expected)) << c.f5;
    }

    // Extra entries are added; a refused submission fails the write.
    m_config.submissions.clear();
    m_config.refused.insert("Ptz");
    EXPECT_EQ(set(14, parse(R"([{},{},{},{"Port":9}])")), 0);
    EXPECT_EQ(m_config.submitted("Ptz")[3]["Port"], 9);
}

TEST_F(ExtCfgInfoProcessorTest, PtzReadFailures)
{
    m_config.tables["Ptz"] = parse("[{}]");
    Json::Value table;
    EXPECT_EQ(get(14, table), 0) << "no PTZ head";
    FakePtz ptz;
    TFakeArgsFactory<Comm::IPtz, int> factory(&ptz);
    EXPECT_EQ(get(14, table), 0) << "no protocol list";
    ptz.protocols = parse("[]");
    EXPECT_EQ(get(14, table), 1);
    m_config.tables.erase("Ptz");
    EXPECT_EQ(get(14, table), 0) << "not stored";
}

TEST_F(ExtCfgInfoProcessorTest, NasServerChannelTimesAndMaskedPassword)
{
    m_config.tables["NAS"] = parse(R"([{"Protocol":"SMB","Address":"nas.local","Port":21,"UserName":"u",
                                       "Password":"secret","Directory":"/rec"}])");
    m_config.tables["RemoteStorageLimit"] = parse(R"([{"FileLength":64,"Interval":5,"Channels":[
        [["1 00:00:00-24:00:00","0 01:00:00-02:00:00"],["1 x"],["7 00:00:00-24:00:00-and-later","x"]],"y"]}])");
    Json::Value table;
    ASSERT_EQ(get(16, table, 1), 1);
    EXPECT_EQ(text(table), text(parse(R"({"Protocol":1,"Address":"nas.local","Port":21,"UserName":"u",
        "Password":"******","Directory":"/rec","FileLen":64,"Interval":5,"ChnTime":[[
        {"En0":1,"Time0":"00:00:00-24:00:00","En1":0,"Time1":"01:00:00-02:00:00"},null,
        {"En0":7,"Time0":"00:00:00-24:00:00","En1":0,"Time1":""}]]})")));

    // The mask keeps the stored password; a new one replaces it.
    ASSERT_EQ(set(16, table), 1);
    ASSERT_EQ(m_config.submissions.size(), 2u);
    EXPECT_EQ(m_config.submissions[0].name, "NAS");
    EXPECT_EQ(m_config.submissions[0].caller, -1);
    EXPECT_EQ(text(m_config.submitted("NAS")), text(m_config.tables["NAS"]));

    m_config.submissions.clear();
    Json::Value write = parse(R"({"Protocol":0,"Password":"new","FileLen":128,
        "ChnTime":[[{"En0":true,"Time0":"00:00:00-12:00:00-and-more","En1":1,"Time1":"x"}]]})");
    ASSERT_EQ(set(16, write), 1);
    Json::Value nas = m_config.tables["NAS"];
    nas[0]["Protocol"] = "FTP";
    nas[0]["Password"] = "new";
    EXPECT_EQ(text(m_config.submitted("NAS")), text(nas));
    Json::Value limit = m_config.tables["RemoteStorageLimit"];
    limit[0]["FileLength"] = 128;
    limit[0]["Channels"][0][0][0] = "1 00:00:00-12:00:00-and";  // cut to 23 characters
    EXPECT_EQ(text(m_config.submitted("RemoteStorageLimit")), text(limit));

    // Both submissions must succeed.
    for (const char* name : {"NAS", "RemoteStorageLimit"}) {
        m_config.submissions.clear();
        m_config.refused = {name};
        EXPECT_EQ(set(16, write), 0) << name;
        EXPECT_EQ(m_config.submissions.size(), 2u) << name;
    }
    m_config.refused.clear();
    m_config.tables["NAS"] = parse(R"({"Protocol":"ftp"})");
    EXPECT_EQ(set(16, write), 0) << "a stored server that is not a list";
    EXPECT_EQ(get(16, table), 0);
    m_config.tables.erase("RemoteStorageLimit");
    EXPECT_EQ(get(16, table), 0);
}

TEST_F(ExtCfgInfoProcessorTest, HealthMailMinutesAndWaterMark)
{
    m_config.tables["Email"] = parse(R"({"HealthReport":{"Enable":true,"Interval":3599},"Other":1})");
    Json::Value table;
    ASSERT_EQ(get(17, table), 1);
    EXPECT_EQ(text(table), text(parse(R"({"En":true,"Interval":59})")));

    struct Case {
        const char* f5;
        int result;
        const char* report;  // the submitted "HealthReport"; null: nothing submitted
    } cases[] = {
        {R"({"En":false,"Interval":60})", 1, R"({"Enable":false,"Interval":3600})"},
        {R"({"Interval":-35791394})", 1, R"({"Enable":true,"Interval":-2147483640})"},
        {R"({"En":1,"Interval":"60"})", 1, R"({"Enable":true,"Interval":3599})"},
        {R"({"En":false,"Interval":35791395})", 0, nullptr},  // 2147483700 seconds
        {R"({"Interval":-2147483648})", 0, nullptr},
    };
    for (const Case& c : cases) {
        m_config.submissions.clear();
        EXPECT_EQ(set(17, parse(c.f5)), c.result) << c.f5;
        if (c.report == nullptr) {
            EXPECT_TRUE(m_config.submissions.empty()) << c.f5;
            continue;
        }
        EXPECT_EQ(text(m_config.submitted("Email")["HealthReport"]), text(parse(c.report))) << c.f5;
        EXPECT_EQ(m_config.submitted("Email")["Other"], 1);
    }
    m_config.tables["Email"] = parse(R"({"Other":1})");
    EXPECT_EQ(get(17, table), 0) << "no health report";

    m_config.tables["VideoWaterMark"] = parse(R"([{"Enable":false,"String":"a"},{"Enable":true,"String":"b"}])");
    table = Json::Value();
    ASSERT_EQ(get(15, table, 1), 1);
    EXPECT_EQ(text(table), text(parse(R"([{"Chn":2,"En":true,"String":"b"}])")));
    m_config.submissions.clear();
    ASSERT_EQ(set(15, parse(R"([{"En":false,"String":7}])"), 1), 1);
    EXPECT_EQ(text(m_config.submitted("VideoWaterMark")),
              text(parse(R"([{"Enable":false,"String":"a"},{"Enable":false,"String":"b"}])")));
    EXPECT_EQ(set(15, parse(R"({"En":false})"), 1), 0);
}

TEST_F(ExtCfgInfoProcessorTest, SnapshotSizesAndRates)
{
    struct Case {
        const char* video;
        int result;
        const char* fps;
    } cases[] = {
        {R"({"FPSMax":25})", 1, "-25:-24:-23:-22:-21:-20:-19:-18:-17:-16:-15:-14:-13:-12:-11:-10:-9:-8:-7:-6:-5:-4:-3:-2:-1"},
        {R"({"FPSMax":2})", 1, "-2:-1"},
        {R"({"FPSMax":1})", 1, "0"},
        {R"({"FPSMax":0})", 1, ""},
        {R"({"FPSMax":2.5})", 0, nullptr},
        {R"({"FPSMax":-1})", 0, nullptr},
        {R"({"FPSMax":4294967295})", 0, nullptr},
        {R"({})", 0, nullptr},
    };
    for (const Case& c : cases) {
        Json::Value table;
        EXPECT_EQ(CExtCfgInfoProcessor::processFPSRange(parse(c.video), table), c.result) << c.video;
        EXPECT_EQ(table["FPS"], c.fps != nullptr ? Json::Value(c.fps) : Json::Value()) << c.video;
    }

    m_config.tables["Encode"] = parse(R"([{},{"MainFormat":[]}])");
    addEncoder(parse(R"([{"MainFormat":[{"Video":{"ResolutionTypes":["D1","nope","720P","QVGA"],"FPSMax":1}}]}])"));
    Json::Value table;
    ASSERT_EQ(get(13, table, 1), 1);
    EXPECT_EQ(text(table), text(parse(R"({"Chn":2,"Size":"0:17:6","FPS":"0","Mode":"0:1","Format":"1",
                                          "Quality":"1:2:3:4:5:6"})")));
    EXPECT_EQ(text(m_encode.queries[0].configs), text(parse(R"([{"MainFormat":[]}])")));
    EXPECT_EQ(set(13, table, 1), 0) << "read-only";

    addEncoder(parse(R"([{"ExtraFormat":[]}])"));
    EXPECT_EQ(get(13, table, 1), 0) << "no main stream";
    m_config.tables["Encode"] = parse(R"([{}])");
    EXPECT_EQ(get(13, table, 1), 0) << "no entry for the channel";
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
