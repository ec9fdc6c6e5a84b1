// The SIP account items of the 0xF4 protocol through a connection: the
// table "SIP" as lines both ways, the masked password, and the fixed
// registration state.
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_SipItemsTest {

using ConfigTest::parseJson;
using ConfigTest::same;

const char* const kCfg = "Zolva.Device.StreamMedia.SIP.Cfg";
const char* const kState = "Zolva.Device.StreamMedia.SIP.State";

const char* const kStored = R"({"UnregisterOnReboot": true, "AccoutName": "cam", "SIPServer": "10.0.0.2",
    "OutboundProxy": "10.0.0.3", "UserID": "1001", "AuthID": "a1", "AuthPassword": "pw", "STUNServer": "",
    "RegExpiration": 3600, "LocalSIPPort": 5060, "LocalRTPPort": 4294967295})";

class SipItemsTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("SipRights", [](const char*) { return true; });
        m_store.spy.tables["SIP"] = parseJson(kStored);
    }

    // The "SIP" table that a change with these lines writes; null when it
    // writes none.
    Json::Value changed(const std::string& lines, const char* fault = "OK")
    {
        m_store.spy.changes.clear();
        EXPECT_EQ(ask("SetParameterValues", kCfg, lines), std::string("FaultCode:") + fault + "\r\n\r\n") << lines;
        return m_store.spy.lastChange("SIP");
    }
};

TEST_F(SipItemsTest, QueryAnswersTheTableInItsOrder)
{
    EXPECT_EQ(ask("GetParameterValues", kCfg),
              "FaultCode:OK\r\nUnregisterOnReboot:1\r\nAccoutName:cam\r\nSIPServer:10.0.0.2\r\nProxy:10.0.0.3\r\n"
              "UserID:1001\r\nAuthID:a1\r\nAuthPassword:******\r\nSTUNServer:\r\nRegExpiration:3600\r\n"
              "LocalSIPPort:5060\r\nLocalRTPPort:-1\r\n\r\n");
    // Missing members are empty, false or 0.
    m_store.spy.tables["SIP"] = Json::Value(Json::objectValue);
    EXPECT_EQ(ask("GetParameterValues", kCfg),
              "FaultCode:OK\r\nUnregisterOnReboot:0\r\nAccoutName:\r\nSIPServer:\r\nProxy:\r\nUserID:\r\nAuthID:\r\n"
              "AuthPassword:\r\nSTUNServer:\r\nRegExpiration:0\r\nLocalSIPPort:0\r\nLocalRTPPort:0\r\n\r\n");
    // A table the store refuses: no lines, and no success either.
    m_store.spy.refused.insert("SIP");
    EXPECT_EQ(ask("GetParameterValues", kCfg), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(changed("Proxy:1.2.3.4\r\n", "Error"), Json::Value());
}

TEST_F(SipItemsTest, ChangeWritesTheMembersOfItsLines)
{
    struct Case {
        const char* lines;
        const char* member;
        const char* value;  // as JSON
    } cases[] = {
        {"Proxy:192.168.1.9\r\n", "OutboundProxy", R"("192.168.1.9")"},
        // A value is cut at its first ':'.
        {"SIPServer:10.1.1.1:5070\r\n", "SIPServer", R"("10.1.1.1")"},
        {"LocalSIPPort:abc\r\n", "LocalSIPPort", "0"},
        {"RegExpiration:-20\r\n", "RegExpiration", "-20"},
        // Only "0" is false.
        {"UnregisterOnReboot:false\r\n", "UnregisterOnReboot", "true"},
        {"UnregisterOnReboot:0\r\n", "UnregisterOnReboot", "false"},
        // The last line of a key wins; keys are compared whole.
        {"UserID:1\r\nUserID:2\r\n", "UserID", R"("2")"},
        {"UserIDs:9\r\nXUserID:8\r\n", "UserID", R"("1001")"},
        // The password: the mask keeps it, anything else replaces it.
        {"AuthPassword:******\r\n", "AuthPassword", R"("pw")"},
        {"AuthPassword:new\r\n", "AuthPassword", R"("new")"},
        // Lines after the first empty one are not read.
        {"\r\nAccoutName:late\r\n", "AccoutName", R"("cam")"},
    };
    for (const Case& c : cases) {
        Json::Value sip = changed(c.lines);
        ASSERT_TRUE(sip.isObject()) << c.lines;
        EXPECT_TRUE(same(sip[c.member], parseJson(c.value))) << c.lines << sip[c.member];
        // The other members stay.
        Json::Value rest = parseJson(kStored);
        rest[c.member] = sip[c.member];
        EXPECT_TRUE(same(sip, rest)) << c.lines;
    }
    // Every change reaches the store with the DVRIP caller word and flags.
    EXPECT_EQ(m_store.spy.changes.at(0).callerWord, 0);
    EXPECT_EQ(m_store.spy.changes.at(0).option, 0x100);
}

TEST_F(SipItemsTest, StateIsOnlineWhateverTheTableHolds)
{
    m_store.spy.refused.insert("SIP");
    EXPECT_EQ(exchange("TransactionID:7\r\nMethod:GetParameterValues\r\nParameterName:" + std::string(kState) +
                       "\r\n\r\n"),
              "TransactionID:7\r\nMethod:GetParameterValuesResponse\r\nParameterName:" + std::string(kState) +
                  "\r\nFaultCode:OK\r\nRegisteredState:online\r\n\r\n");
    // Only a query is served.
    EXPECT_EQ(ask("SetParameterValues", kState), "FaultCode:Error\r\n\r\n");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
