// The talkback and mobile-message items of the 0xF4 protocol through a
// connection, with an audio encoder of the test's own.
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IDevAudioEnc.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_TalkbackItemsTest {

using ConfigTest::parseJson;

std::set<std::string> g_rights;

class FakeAudioEnc : public DVRIPTest::TFake<Media::IDevAudioEnc> {
public:
    bool getTypes(Json::Value& out) override
    {
        out = types;
        return true;
    }
    Json::Value types = parseJson(R"(["G.711A", "AMR", "PCM"])");
};

const char* const kTalkback = "Zolva.Device.Audio.Talkback.Cfg";
const char* const kMessages = "Zolva.Device.Network.Mobile.EventMessageSending.Cfg";
const char* const kSms = "Zolva.Device.Network.Mobile.SMSActivation.Cfg";
const char* const kDialIn = "Zolva.Device.Network.Mobile.DialInActivation.Cfg";

class TalkbackItemsTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        g_rights = {"NetConf", "EncodeConf"};
        openConnection("TalkbackRights", [](const char* right) { return g_rights.count(right) != 0; });
    }

    // The connection keeps its encoder reference until it goes, which must
    // be before the fake encoder goes.
    void TearDown() override { m_conn.reset(); }

    void withEncoder()
    {
        m_encoderFactory = std::make_unique<DVRIPTest::TFakeArgsFactory<Media::IDevAudioEnc, int, int>>(&m_encoder);
    }

    // The stored element 0 a change wrote; null when nothing was written.
    Json::Value storedTalkback()
    {
        Json::Value written = m_store.spy.lastChange("Talkback");
        return written.isNull() ? written : written[0];
    }

    FakeAudioEnc m_encoder;
    std::unique_ptr<DVRIPTest::TFakeArgsFactory<Media::IDevAudioEnc, int, int>> m_encoderFactory;
};

TEST_F(TalkbackItemsTest, TalkbackQueryNumbersTheStoredFormat)
{
    struct Case {
        const char* stored;
        const char* reply;
    } cases[] = {
        {R"({"Compression": "G.711A", "Mode": 0})", "FaultCode:OK\r\nCompression:2\r\nMode:0\r\n\r\n"},
        // AMR modes count from 1 on the wire.
        {R"({"Compression": "AMR", "Mode": 7})", "FaultCode:OK\r\nCompression:3\r\nMode:8\r\n\r\n"},
        {R"({"Compression": "AMR", "Mode": 0})", "FaultCode:OK\r\nCompression:3\r\nMode:1\r\n\r\n"},
        // A mode outside the AMR table has no number.
        {R"({"Compression": "AMR", "Mode": 9})", "FaultCode:Error\r\n\r\n"},
        {R"({"Compression": "Opus", "Mode": 0})", "FaultCode:Error\r\n\r\n"},
        // The mode's area holds seven characters.
        {R"({"Compression": "PCM", "Mode": 123456789})", "FaultCode:OK\r\nCompression:1\r\nMode:1234567\r\n\r\n"},
    };
    for (const Case& c : cases) {
        m_store.spy.tables["Talkback"][0] = parseJson(c.stored);
        EXPECT_EQ(ask("GetParameterValues", kTalkback), c.reply) << c.stored;
    }
    m_store.spy.refused.insert("Talkback");
    EXPECT_EQ(ask("GetParameterValues", kTalkback), "FaultCode:Error\r\n\r\n");
}

TEST_F(TalkbackItemsTest, TalkbackChangeTakesWhatTheEncoderOffers)
{
    withEncoder();
    struct Case {
        const char* lines;
        const char* fault;
        const char* stored;  // element 0 written; null: nothing written
    } cases[] = {
        {"Compression:2\r\n", "OK", R"({"Compression": "G.711A", "Mode": 2})"},
        {"Compression:3\r\nMode:8\r\n", "OK", R"({"Compression": "AMR", "Mode": 7})"},
        // The mode counts only after AMR was chosen.
        {"Mode:8\r\nCompression:3\r\n", "OK", R"({"Compression": "AMR", "Mode": 2})"},
        {"Compression:2\r\nMode:8\r\n", "OK", R"({"Compression": "G.711A", "Mode": 2})"},
        // 7 is no compression's number; the encoder does not offer G.711Mu (4).
        {"Compression:7\r\n", "Error", nullptr},
        {"Compression:4\r\n", "Error", nullptr},
        {"Compression:-1\r\n", "Error", nullptr},
        {"Compression:3\r\nMode:9\r\n", "Error", nullptr},
        {"Compression:3\r\nMode:0\r\n", "Error", nullptr},
    };
    for (const Case& c : cases) {
        m_store.spy.tables["Talkback"] = parseJson(R"([{"Compression": "PCM", "Mode": 2}])");
        m_store.spy.changes.clear();
        EXPECT_EQ(ask("SetParameterValues", kTalkback, c.lines), std::string("FaultCode:") + c.fault + "\r\n\r\n")
            << c.lines;
        EXPECT_TRUE(ConfigTest::same(storedTalkback(), c.stored ? parseJson(c.stored) : Json::Value()))
            << c.lines << storedTalkback().toStyledString();
    }
    // The connection looked the encoder up once, with the talk source first.
    ASSERT_EQ(m_encoderFactory->calls().size(), 1u);
    EXPECT_EQ(m_encoderFactory->calls()[0], std::make_tuple(0, 5));
}

TEST_F(TalkbackItemsTest, TalkbackChangeWithoutEncoderOrRightStoresNothing)
{
    m_store.spy.tables["Talkback"] = parseJson(R"([{"Compression": "PCM", "Mode": 2}])");
    EXPECT_EQ(ask("SetParameterValues", kTalkback, "Compression:1\r\n"), "FaultCode:Error\r\n\r\n");
    withEncoder();
    g_rights.clear();
    uint8_t byte8 = 0;
    std::string reply = exchange("Method:SetParameterValues\r\nParameterName:" + std::string(kTalkback) +
                                     "\r\nCompression:1\r\n\r\n",
                                 &byte8);
    EXPECT_NE(reply.find("FaultCode:Error\r\n"), std::string::npos) << reply;
    EXPECT_EQ(byte8, 4);
    EXPECT_TRUE(m_store.spy.changes.empty());
    EXPECT_TRUE(m_encoderFactory->calls().empty());
}

TEST_F(TalkbackItemsTest, MobileQueriesListTheNumbers)
{
    m_store.spy.tables["Mobile"] = parseJson(R"({
        "EventMessageSending": {"Enable": true, "Type": "SMS", "Title": "Door", "Receivers": ["110", "120"]},
        "SMSActivation": {"Enable": false, "Senders": ["130"]},
        "DialInActivation": {"Enable": true, "Callers": []}})");
    EXPECT_EQ(ask("GetParameterValues", kMessages),
              "FaultCode:OK\r\nEnable:1\r\nType:1\r\nTitle:Door\r\nReceivers:110\r\nReceivers:120\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", kSms), "FaultCode:OK\r\nEnable:0\r\nSenders:130\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", kDialIn), "FaultCode:OK\r\nEnable:1\r\n\r\n");
    m_store.spy.tables["Mobile"]["EventMessageSending"]["Type"] = "Fax";
    EXPECT_NE(ask("GetParameterValues", kMessages).find("\r\nType:\r\nTitle:Door\r\n"), std::string::npos);
    m_store.spy.refused.insert("Mobile");
    EXPECT_EQ(ask("GetParameterValues", kSms), "FaultCode:Error\r\n\r\n");
}

TEST_F(TalkbackItemsTest, MobileChangesFollowTheLineOrder)
{
    struct Case {
        const char* name;
        const char* lines;
        const char* fault;
        const char* member;  // the member object written; null: nothing written
    } cases[] = {
        {kMessages, "Enable:1\r\nReceivers:a\r\nReceivers:b\r\n", "OK",
         R"({"Enable": true, "Type": "MMS", "Title": "T", "Receivers": ["a", "b"]})"},
        // Enable empties the list; the numbers keep their counted positions.
        {kMessages, "Receivers:a\r\nEnable:1\r\nReceivers:b\r\n", "OK",
         R"({"Enable": true, "Type": "MMS", "Title": "T", "Receivers": [null, "b"]})"},
        // An empty number takes no position.
        {kMessages, "Enable:0\r\nReceivers:\r\nReceivers:c\r\n", "OK",
         R"({"Enable": false, "Type": "MMS", "Title": "T", "Receivers": ["c"]})"},
        {kMessages, "Enable:yes\r\n", "OK", R"({"Enable": true, "Type": "MMS", "Title": "T", "Receivers": []})"},
        // Without Enable the numbers replace the stored ones by position.
        {kMessages, "Receivers:q\r\nType:1\r\nTitle:Fire\r\n", "OK",
         R"({"Enable": false, "Type": "SMS", "Title": "Fire", "Receivers": ["q", "y", "z"]})"},
        {kMessages, "Title:Fire\r\nType:2\r\n", "Error", nullptr},
        {kMessages, "Type:-1\r\n", "Error", nullptr},
        // Type and Title belong to the event messages only.
        {kSms, "Enable:1\r\nSenders:5\r\nType:7\r\n", "OK", R"({"Enable": true, "Senders": ["5"]})"},
        {kDialIn, "Enable:1\r\nCallers:6\r\nCallers:7\r\n", "OK", R"({"Enable": true, "Callers": ["6", "7"]})"},
    };
    for (const Case& c : cases) {
        m_store.spy.tables["Mobile"] = parseJson(R"({
            "EventMessageSending": {"Enable": false, "Type": "MMS", "Title": "T", "Receivers": ["x", "y", "z"]},
            "SMSActivation": {"Enable": false}})");
        m_store.spy.changes.clear();
        EXPECT_EQ(ask("SetParameterValues", c.name, c.lines), std::string("FaultCode:") + c.fault + "\r\n\r\n")
            << c.lines;
        Json::Value written = m_store.spy.lastChange("Mobile");
        if (c.member == nullptr) {
            EXPECT_TRUE(written.isNull()) << c.lines;
            continue;
        }
        const char* member = c.name == kMessages ? "EventMessageSending"
                             : c.name == kSms    ? "SMSActivation"
                                                 : "DialInActivation";
        EXPECT_TRUE(ConfigTest::same(written[member], parseJson(c.member))) << c.lines << written.toStyledString();
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
