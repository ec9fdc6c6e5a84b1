// The ATM items of the 0xF4 protocol through a connection: the overlay's
// sources and protocols, its settings both ways, and the card types of the
// locale.
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "app/local/ILocales.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AtmItemsTest {

Json::Value parse(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
    return v;
}

class FakeLocales : public DVRIPTest::TFake<Manager::ILocales> {
public:
    std::string translate(const std::string& text) override
    {
        return texts.isMember(text) ? texts[text].asString() : text;
    }
    Json::Value texts{Json::objectValue};
};

const char* const kGeneral = "Zolva.Device.ATM.Overlap.General";
const char* const kConfig = "Zolva.Device.ATM.Overlap.Config";
const char* const kCards = "Zolva.Device.ATM.General";

class AtmItemsTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("AtmRights", [](const char*) { return true; });
        m_store.spy.tables["ATM"] = parse(R"({
            "DataSource": "COM", "DataAbility": ["COM", "UDP"], "ProtocolName": "ATM", "ProtocolAbility": [],
            "RecordChannels": [1, 4], "PreviewBlend": true, "EncodeBlend": true, "DisplayPostion": "LeftTop"})");
    }

    // A change whose lines follow the TransactionID, Method and
    // ParameterName lines; the table it stored (null when none).
    Json::Value changeWith(const std::string& lines, std::string* reply = nullptr)
    {
        m_store.spy.changes.clear();
        std::string text = exchange("TransactionID:1\r\nMethod:SetParameterValues\r\nParameterName:" +
                                    std::string(kConfig) + "\r\n" + lines);
        if (reply != nullptr)
            *reply = text.substr(text.find("FaultCode:"));
        return m_store.spy.lastChange("ATM");
    }
};

TEST_F(AtmItemsTest, Queries)
{
    EXPECT_EQ(ask("GetParameterValues", kGeneral),
              "FaultCode:OK\r\nDataSource:COM\r\nDataSource:COM\r\nDataSource:UDP\r\nProtocol:ATM\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", kConfig),
              "FaultCode:OK\r\nDataSource:COM\r\nProtocol:ATM\r\nChannel:1\r\nChannel:4\r\nMode:Preview\r\n"
              "Mode:Encode\r\nLocation:LeftTop\r\n\r\n");
    m_store.spy.tables["ATM"]["DataAbility"] = Json::Value(Json::arrayValue);
    m_store.spy.tables["ATM"]["EncodeBlend"] = false;
    m_store.spy.tables["ATM"]["RecordChannels"] = Json::Value(Json::arrayValue);
    EXPECT_EQ(ask("GetParameterValues", kGeneral), "FaultCode:OK\r\nDataSource:COM\r\nProtocol:ATM\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", kConfig),
              "FaultCode:OK\r\nDataSource:COM\r\nProtocol:ATM\r\nMode:Preview\r\nLocation:LeftTop\r\n\r\n");

    // The answer fits its area: whole lines, at most 511 characters.
    for (int i = 0; i < 60; ++i)
        m_store.spy.tables["ATM"]["ProtocolAbility"].append("Protocol-" + std::to_string(i));
    const std::string reply = ask("GetParameterValues", kGeneral);
    const std::string items = reply.substr(std::string("FaultCode:OK\r\n").size());
    EXPECT_LE(items.size() - 2, 511u);
    EXPECT_EQ(items.substr(items.size() - 4), "\r\n\r\n");

    // A table that cannot be read.
    m_store.spy.refused.insert("ATM");
    EXPECT_EQ(ask("GetParameterValues", kConfig), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", kGeneral), "FaultCode:Error\r\n\r\n");
}

TEST_F(AtmItemsTest, ChangeReadsItsLineWindow)
{
    std::string reply;
    Json::Value atm = changeWith("DataSource:UDP\r\nProtocol:NDC\r\nChannel:4\r\nChannel:3\r\nChannel:3\r\n"
                                 "Location:Right:Bottom\r\nMode:Other\r\nOther:1\r\nChannel:9\r\n\r\n",
                                 &reply);
    EXPECT_EQ(reply, "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(atm["DataSource"], "UDP");
    EXPECT_EQ(atm["ProtocolName"], "NDC");
    EXPECT_EQ(atm["RecordChannels"], parse("[1, 4, 3, 9]"));  // each channel once
    EXPECT_EQ(atm["DisplayPostion"], "Right");
    EXPECT_EQ(m_store.spy.changes[0].callerWord, 0);

    // The line after the last line end is not read; no line switches an
    // overlay off.
    m_store.spy.tables["ATM"]["PreviewBlend"] = false;
    atm = changeWith("Mode:Preview\r\nChannel:7");
    EXPECT_EQ(atm["PreviewBlend"], true);
    EXPECT_EQ(atm["EncodeBlend"], true);
    EXPECT_EQ(atm["RecordChannels"], parse("[1, 4]"));

    // Only the three heading lines: stored as it was.
    EXPECT_EQ(changeWith(""), m_store.spy.tables["ATM"]);

    // Channels that are not a list are not replaced.
    m_store.spy.tables["ATM"]["RecordChannels"] = "1,4";
    EXPECT_TRUE(changeWith("Channel:2\r\n\r\n", &reply).isNull());
    EXPECT_EQ(reply, "FaultCode:Error\r\n\r\n");
    m_store.spy.refused.insert("ATM");
    EXPECT_TRUE(changeWith("Channel:2\r\n\r\n", &reply).isNull());
    EXPECT_EQ(reply, "FaultCode:Error\r\n\r\n");
}

TEST_F(AtmItemsTest, CardTypesFromTheLocale)
{
    EXPECT_EQ(ask("GetParameterValues", kCards), "FaultCode:Error\r\n\r\n");  // no locale component
    FakeLocales locales;
    DVRIPTest::TFakeFactory<Manager::ILocales> factory(&locales);
    locales.texts["atm_card_str.transaction_types"] = "Deposit|Withdraw||Transfer|";
    locales.texts["atm_card_str.error_types"] = "|Jam";
    EXPECT_EQ(ask("GetParameterValues", kCards),
              "FaultCode:OK\r\nSupportTradeType:Deposit\r\nSupportTradeType:Withdraw\r\nSupportTradeType:Transfer\r\n"
              "SupportExceptionType:Jam\r\n\r\n");
    locales.texts["atm_card_str.transaction_types"] = "";
    locales.texts["atm_card_str.error_types"] = "";
    EXPECT_EQ(ask("GetParameterValues", kCards), "FaultCode:OK\r\n\r\n");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
