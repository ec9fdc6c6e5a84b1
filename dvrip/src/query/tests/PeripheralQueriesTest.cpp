// The alarm-state (0x82) and PTZ-protocol (0xCD) queries and the network
// and peripheral sub-types of 0xA4 (18, 27, 35, 36, 37): this device's
// answers without the components, and what they report with components of
// the test's own.
#include "app/local/IPtz.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/compact/tests/FakePtz.h"
#include "dvrip/src/query/tests/PeripheralFakes.h"
#include "dvrip/src/query/tests/QueryFakes.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"
#include "dvrip/src/tests/FakeEventManager.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_PeripheralQueriesTest {

using CoreTest::message;
using DVRIPTest::TFakeFactory;

class PeripheralQueriesTest : public QueryFixture {
protected:
    // The answer of a request followed by a probe whose own answer is
    // known: what the request itself answered.
    Bytes answerOf(const Bytes& request)
    {
        Bytes both = exchange({request, message(0xA4, "", {{8, 12}})});
        Bytes probe = header({{0, 0xB4}, {8, 12}, {16, 2}});
        EXPECT_GE(both.size(), probe.size());
        if (both.size() < probe.size())
            return both;
        EXPECT_EQ(Bytes(both.end() - static_cast<long>(probe.size()), both.end()), probe);
        return Bytes(both.begin(), both.end() - static_cast<long>(probe.size()));
    }
    static Bytes field(const std::string& text)
    {
        Bytes f(20, 0);
        std::copy(text.begin(), text.end(), f.begin());
        return f;
    }
};

TEST_F(PeripheralQueriesTest, AlarmStateInThisDevice)
{
    CDVRIPMagicBox::instance()->setCountsForTest(0, 4);
    Bytes all = header({{0, 0x82}, {8, 1}, {9, 255}, {20, 4}, {21, 4}}, 8);
    all.resize(all.size() + 8, 0);
    EXPECT_EQ(answerOf(message(0x82, "", {{8, 1}, {9, 255}})), all);
    EXPECT_EQ(answerOf(message(0x82, "", {{8, 1}, {9, 2}})), header({{0, 0x82}, {8, 1}, {9, 2}, {20, 1}, {21, 1}}));
    // A channel past the count, another form, and the alarm form without
    // an alarm component: no reply, and nothing left for the next one.
    EXPECT_TRUE(answerOf(message(0x82, "", {{8, 1}, {9, 4}})).empty());
    EXPECT_TRUE(answerOf(message(0x82, "", {{8, 2}})).empty());
    EXPECT_TRUE(answerOf(message(0x82, "", {{8, 0}})).empty());

    CDVRIPMagicBox::instance()->setCountsForTest(40, 0);
    Bytes reply = answerOf(message(0x82, "", {{8, 1}, {9, 255}}));
    ASSERT_EQ(reply.size(), 32u + 64);
    EXPECT_EQ(readLE32(reply.data() + 4), 64u);
    EXPECT_EQ(reply[20], 32);
}

TEST_F(PeripheralQueriesTest, AlarmStatesAndVideoLossFromTheComponents)
{
    CDVRIPMagicBox::instance()->setCountsForTest(0, 4);
    FakeOutputAlarm alarm(2, 1);
    alarm.outState = 1;
    TFakeFactory<Comm::IAlarm> alarms(&alarm);
    DVRIPTest::FakeEventManager events;
    events.indexes["AlarmLocal"] = {Json::Value(1)};
    events.indexes["VideoLoss"] = {Json::Value(1), Json::Value(3), Json::Value(40)};
    TFakeFactory<Manager::IEventManager> eventFactory(&events);

    EXPECT_EQ(answerOf(message(0x82, "", {{8, 0}})), concat(header({{0, 0x82}}, 7), {0, 2, 1, 0, 1, 1, 0}));
    EXPECT_EQ(answerOf(message(0x82, "", {{8, 1}, {9, 255}})),
              concat(header({{0, 0x82}, {8, 1}, {9, 255}, {20, 4}, {21, 4}}, 8), {0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(answerOf(message(0x82, "", {{8, 1}, {9, 3}})),
              header({{0, 0x82}, {8, 1}, {9, 3}, {20, 1}, {21, 1}, {22, 1}}));
}

TEST_F(PeripheralQueriesTest, PtzProtocolsInThisDevice)
{
    CDVRIPMagicBox::instance()->setCountsForTest(0, 4);
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 0}})), header({{0, 0xE4}}));
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 1}})), concat(header({{0, 0xE4}, {8, 1}, {9, 1}}, 20), Bytes(20, 0)));
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 2}, {9, 3}})),
              concat(header({{0, 0xE4}, {8, 2}, {9, 3}}, 56), Bytes(56, 0)));
    EXPECT_TRUE(answerOf(message(0xCD, "", {{8, 3}})).empty());
}

TEST_F(PeripheralQueriesTest, PtzProtocolsFromTheComponents)
{
    CDVRIPMagicBox::instance()->setCountsForTest(0, 2);
    DVRIPTest::FakePtz ptz;
    ptz.protocols = Json::Value(Json::arrayValue);
    ptz.protocols.append("PELCOD");
    ptz.protocols.append("FOURTEEN-CHARS");
    ptz.protocols.append(7);
    DVRIPTest::TFakeArgsFactory<Comm::IPtz, int> ptzFactory(&ptz);
    FakeCommPort ports;
    for (const char* name : {"Console", "TCP", "PTZ"})
        ports.protocols.append(name);
    TFakeFactory<Comm::ICommPort> portFactory(&ports);

    Bytes names = concat(concat(field("PELCOD"), field("FOURTEEN-CH")), Bytes(20, 0));
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 0}})), concat(header({{0, 0xE4}, {9, 3}}, 60), names));

    // Without a localiser the names show; with one, its texts (none for
    // "PTZ", whose code has no key).
    Bytes serial = field("Console");
    for (int k = 1; k < 22; ++k)
        serial = concat(serial, Bytes(20, 0));
    Bytes head = header({{0, 0xE4}, {8, 1}, {9, 23}, {10, 1}, {12, 0x40}}, 460);
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 1}})), concat(head, concat(serial, field("PTZ"))));
    FakeLocales locales;
    locales.texts["&comm_console"] = "Konsole";
    TFakeFactory<Manager::ILocales> localeFactory(&locales);
    serial = field("Konsole");
    for (int k = 1; k < 23; ++k)
        serial = concat(serial, Bytes(20, 0));
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 1}})), concat(head, serial));

    // Details of the protocol the heads use.
    ptz.protocolCaps["Name"] = "FOURTEEN-CHARS";
    ptz.protocolCaps["HighAuxMask"] = 0x01020304;
    ptz.protocolCaps["CamAddrMax"] = 70000;
    ptz.protocolCaps["PresetMax"] = 255;
    ptz.protocolCaps["Menu"] = true;
    ptz.protocolCaps["LowMask"] = 9;
    Bytes record(56, 0);
    record[0] = 4, record[1] = 3, record[2] = 2, record[3] = 1;
    std::string cut = "FOURTEEN-CHARS";
    std::copy(cut.begin(), cut.end(), record.begin() + 8);
    record[26] = 70000 & 0xFF, record[27] = (70000 >> 8) & 0xFF;
    record[33] = 255;
    record[50] = 1;
    record[52] = 9;
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 2}, {9, 1}})), concat(header({{0, 0xE4}, {8, 2}, {9, 1}}, 56), record));
    // Another index: the protocol in use is not that one, all zero.
    EXPECT_EQ(answerOf(message(0xCD, "", {{8, 2}, {9, 0}})),
              concat(header({{0, 0xE4}, {8, 2}}, 56), Bytes(56, 0)));
    // A list that is not an array: no reply.
    ptz.protocols = "PELCOD";
    EXPECT_TRUE(answerOf(message(0xCD, "", {{8, 0}})).empty());
}

TEST_F(PeripheralQueriesTest, PeripheralSubTypesInThisDevice)
{
    EXPECT_EQ(sysInfoData(18), Bytes(4, 0));
    EXPECT_EQ(sysInfoData(37), Bytes(256, 0));
    for (uint8_t subType : {27, 35, 36})
        EXPECT_EQ(sysInfo(subType), header({{0, 0xB4}, {8, subType}, {16, 2}})) << int(subType);
}

TEST_F(PeripheralQueriesTest, PeripheralSubTypesFromTheComponents)
{
    FakeNetApp net;
    Json::Value wired, wireless;
    wired["Type"] = "Wired";
    wireless["Type"] = "Wireless";
    net.interfaces.append(wired);
    TFakeFactory<NetApp::INetApp> netFactory(&net);
    EXPECT_EQ(sysInfoData(18), Bytes(4, 0));
    net.interfaces.append(wireless);
    EXPECT_EQ(sysInfoData(18), Bytes({1, 0, 0, 0}));

    FakeOutputAlarm alarm;
    alarm.exCaps["AlarmIn"] = 0;
    alarm.exCaps["AlarmOut"] = 2;
    alarm.exCaps["Remote"] = 4;
    TFakeFactory<Comm::IAlarm> alarms(&alarm);
    EXPECT_EQ(text(sysInfoData(27)), "0::0::2::4");
    alarm.exCaps["AlarmIn"] = 3;
    EXPECT_EQ(text(sysInfoData(27)), "1::3::2::4");

    FakeRemoteDevices devices;
    Json::Value list(Json::arrayValue), typed, untyped;
    typed["Type"] = "Private";
    untyped["Name"] = "x";
    list.append(typed);
    list.append(untyped);
    typed["Type"] = "Onvif";
    list.append(typed);
    devices.caps["SupportedProtocolList"] = list;
    TFakeFactory<DeviceManager::IRemoteDeviceManager> deviceFactory(&devices);
    EXPECT_EQ(text(sysInfoData(35)), "Private|Onvif");
    devices.caps["SupportedProtocolList"] = "Private";
    EXPECT_EQ(sysInfo(35), header({{0, 0xB4}, {8, 35}, {16, 2}}));
    devices.caps = Json::Value();
    EXPECT_EQ(sysInfo(35), header({{0, 0xB4}, {8, 35}, {16, 2}}));

    FakeConfig config;
    TFakeFactory<Manager::IConfigManager> configFactory(&config);
    Json::Value& table = config.tables["Wireless"];
    table["3G"]["3GFluxTactic"] = 2;
    table["3G"]["3GFlux"] = 100;
    table["3G"]["3GFluxUp"] = "lots";
    table["WLan"] = Json::Value(Json::objectValue);
    table["Enable"] = true;
    Bytes flow = sysInfoData(36);
    EXPECT_EQ(text(flow), "Strategy:2\nUplimit:0\nUsed:100\n");
    EXPECT_EQ(flow.size(), 30u);
    Bytes caps = sysInfoData(37);
    ASSERT_EQ(caps.size(), 256u);
    EXPECT_EQ(caps[0], 3);
    table["3G"] = 5;
    EXPECT_EQ(sysInfo(36), header({{0, 0xB4}, {8, 36}, {16, 2}}));
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
