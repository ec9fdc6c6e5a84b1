// Event subscription (0x68) and the pushes of subscribed events (0x69):
// the subscription table in this device, the product's event filter, the
// pushes of events raised through the event manager into the real event
// centre, PTZ status and device discovery through components of the
// test's own, the texts of the traffic and position events, and pushes
// racing connections that come and go.
#include <atomic>
#include <regex>
#include <thread>

#include "app/local/ILogicDeviceManager.h"
#include "app/local/IPtz.h"
#include "dvrip/src/alarm/AppEventCenter.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/Filter.h"
#include "dvrip/src/compact/tests/FakePtz.h"
#include "dvrip/src/query/EventTexts.h"
#include "dvrip/src/query/tests/PeripheralFakes.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"
#include "dvrip/src/tests/FakeEventManager.h"
#include "dvrip/src/tests/PrintCapture.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_EventSubscriptionTest {

using CoreTest::message;
using DVRIPTest::TFakeFactory;

const char kTimeLine[] = "Time:\\d{4}-\\d{1,2}-\\d{1,2} [ \\d]\\d:[ \\d]\\d:[ \\d]\\d\\r\\n";

std::vector<Bytes> split(const Bytes& bytes)
{
    std::vector<Bytes> out;
    size_t at = 0;
    while (at + kDvripHeaderSize <= bytes.size()) {
        size_t end = at + kDvripHeaderSize + readLE32(bytes.data() + at + 4);
        if (end > bytes.size())
            break;
        out.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
        at = end;
    }
    EXPECT_EQ(at, bytes.size()) << "a message is cut";
    return out;
}

class EventSubscriptionTest : public QueryFixture {
protected:
    void SetUp() override
    {
        QueryFixture::SetUp();
        CDVRIPMagicBox::instance()->setCountsForTest(0, 0);
    }

    std::vector<Bytes> request(int operation, int code, std::initializer_list<std::pair<int, uint8_t>> more = {})
    {
        Bytes m = message(0x68, "", more);
        m[8] = static_cast<uint8_t>(operation);
        m[12] = static_cast<uint8_t>(code);
        return split(exchange({m}));
    }
    static Bytes ack(int operation, int code, int result)
    {
        return header({{0, 0x69}, {8, static_cast<uint8_t>(operation)}, {12, static_cast<uint8_t>(code)},
                       {16, static_cast<uint8_t>(result)}});
    }
    static Bytes report(int code, const Bytes& data, int kind = 1)
    {
        return concat(header({{0, 0x69}, {8, static_cast<uint8_t>(kind)}, {12, static_cast<uint8_t>(code)}},
                             static_cast<uint32_t>(data.size())),
                      data);
    }
    static std::string textOf(const Bytes& m) { return std::string(m.begin() + kDvripHeaderSize, m.end()); }
    std::vector<Bytes> pushed() { return split(CoreTest::readSome(m_conn->peer, 100)); }

    // Events through the event manager into the real event centre.
    void useEvents()
    {
        m_events = std::make_unique<DVRIPTest::FakeEventManager>();
        m_eventFactory = std::make_unique<TFakeFactory<Manager::IEventManager>>(m_events.get());
        CAppEventCenter::instance()->start();
    }
    void raise(const char* name, int channel, int action, const Json::Value* data = nullptr)
    {
        m_events->deliver("All", name, channel, action, data);
    }

    void TearDown() override
    {
        QueryFixture::TearDown();
        m_eventFactory.reset();
    }

    std::unique_ptr<DVRIPTest::FakeEventManager> m_events;
    std::unique_ptr<TFakeFactory<Manager::IEventManager>> m_eventFactory;
};

TEST_F(EventSubscriptionTest, SubscriptionTableInThisDevice)
{
    Bytes zero(4, 0);
    EXPECT_EQ(request(1, 3), std::vector<Bytes>({report(3, zero)}));
    EXPECT_EQ(request(2, 3), std::vector<Bytes>({ack(2, 3, 0), report(3, zero)}));
    // Codes without a state report, one outside the table, a refused
    // subscription and an unknown operation.
    EXPECT_EQ(request(2, 12), std::vector<Bytes>({ack(2, 12, 0), ack(2, 12, 1)}));
    EXPECT_EQ(request(1, 200), std::vector<Bytes>({ack(1, 200, 1)}));
    EXPECT_EQ(request(2, 38), std::vector<Bytes>({ack(2, 38, 1)}));
    EXPECT_EQ(request(5, 38), std::vector<Bytes>({ack(5, 38, 0)}));
    EXPECT_EQ(request(6, 1), std::vector<Bytes>({ack(6, 1, 0)}));
    EXPECT_EQ(request(5, 3), std::vector<Bytes>({ack(5, 3, 1)}));
    EXPECT_EQ(request(7, 3), std::vector<Bytes>({ack(7, 3, 1)}));
    EXPECT_EQ(request(3, 3), std::vector<Bytes>({ack(3, 3, 0)}));
    // Device discovery and PTZ status need their components.
    EXPECT_EQ(request(2, 29), std::vector<Bytes>({ack(2, 29, 1)}));
    EXPECT_EQ(request(3, 29), std::vector<Bytes>({ack(3, 29, 0)}));
    EXPECT_EQ(request(1, 23), std::vector<Bytes>({ack(1, 23, 1)}));
    // The traffic events have no data to report: operation 2 gets only its
    // acknowledgement, operation 1 nothing (the probe answers first).
    EXPECT_EQ(request(2, 26), std::vector<Bytes>({ack(2, 26, 0)}));
    Bytes probe = message(0x68, "", {{8, 1}, {12, 200}});
    EXPECT_EQ(exchange({message(0x68, "", {{8, 1}, {12, 43}}), probe}), ack(1, 200, 1));

    std::vector<Bytes> storage = request(2, 190);
    ASSERT_EQ(storage.size(), 2u);
    EXPECT_EQ(storage[0], ack(2, 190, 0));
    EXPECT_EQ(Bytes(storage[1].begin(), storage[1].begin() + 32),
              header({{0, 0x69}, {8, 1}, {12, 190}}, static_cast<uint32_t>(storage[1].size() - 32)));
    EXPECT_TRUE(std::regex_match(textOf(storage[1]), std::regex(std::string("Action:Stop\\r\\n") + kTimeLine)))
        << textOf(storage[1]);

    // Per channel: all channels (bytes 20..21 = 0) gives 32 reports, then
    // the failure; one channel its report alone.
    std::vector<Bytes> all = request(4, 1);
    ASSERT_EQ(all.size(), 33u);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(all[i], report(1, zero)) << i;
    EXPECT_EQ(all[32], ack(4, 1, 1));
    EXPECT_EQ(request(4, 38, {{20, 3}}), std::vector<Bytes>({report(38, zero)}));
}

// A refused subscription leaves nothing subscribed: its events push
// nothing and the device discovery is not started; the state report and
// the subscriptions of other codes still work.
TEST_F(EventSubscriptionTest, ProductFilterRefusesSubscriptionsOnly)
{
    useEvents();
    FakeDiscovery discovery;
    TFakeFactory<NetApp::IDeviceDiscovery> discoveries(&discovery);
    FakeBox box;
    box.items["ZV2EventFilter"]["FilterTable"].append(2);
    box.items["ZV2EventFilter"]["FilterTable"].append(29);
    TFakeFactory<Manager::IMagicBox> boxes(&box);
    EXPECT_EQ(request(2, 2), std::vector<Bytes>({ack(2, 2, 1)}));
    EXPECT_EQ(request(2, 29), std::vector<Bytes>({ack(2, 29, 1)}));
    EXPECT_TRUE(discovery.calls.empty());
    EXPECT_EQ(discovery.procs(), 0u);
    EXPECT_EQ(request(1, 2), std::vector<Bytes>({report(2, Bytes(4, 0))}));
    EXPECT_EQ(request(2, 3), std::vector<Bytes>({ack(2, 3, 0), report(3, Bytes(4, 0))}));
    raise("VideoMotion", 0, 0);
    raise("VideoLoss", 0, 0);
    EXPECT_EQ(pushed(), std::vector<Bytes>({report(3, {1, 0, 0, 0}, 2)}));

    box.items["ZV2EventFilter"]["FilterAll"] = true;
    EXPECT_EQ(request(2, 4), std::vector<Bytes>({ack(2, 4, 1)}));
    raise("VideoBlind", 0, 0);
    EXPECT_TRUE(pushed().empty());
}

TEST_F(EventSubscriptionTest, PushesOfSubscribedEvents)
{
    useEvents();
    raise("VideoLoss", 32, 0);
    raise("StorageFailure", 0, 0);
    raise("StorageFailure", 2, 0);
    request(2, 3);
    request(5, 1);
    request(2, 48);
    request(2, 190);

    raise("VideoLoss", 40, 0);
    EXPECT_EQ(pushed(), std::vector<Bytes>({concat(header({{0, 0x69}, {8, 2}, {12, 3}, {13, 1}}, 4), {1, 1, 0, 0})}));
    raise("VideoLoss", 0, 0);
    EXPECT_EQ(pushed(), std::vector<Bytes>({report(3, {1, 0, 0, 0}, 2)}));

    raise("AlarmIPC", 4, 0);
    raise("AlarmIPC", 4, 1);
    EXPECT_EQ(pushed(), std::vector<Bytes>({concat(header({{0, 0x69}, {8, 5}, {12, 1}, {20, 5}}, 4), {1, 0, 0, 0}),
                                            concat(header({{0, 0x69}, {8, 5}, {12, 1}, {20, 5}}, 4), {0, 0, 0, 0})}));

    raise("HddNumberError", 0, 0);
    raise("HddNumberError", 0, 1);
    EXPECT_EQ(pushed(), std::vector<Bytes>({report(7, {5, 0, 0, 0x80}, 2), report(7, {5, 0, 0, 0}, 2)}));

    raise("StorageNotExist", 3, 0);
    raise("StorageNotExist", 3, 1);
    std::vector<Bytes> storage = pushed();
    ASSERT_EQ(storage.size(), 2u);
    EXPECT_TRUE(std::regex_match(textOf(storage[0]), std::regex(std::string("Action:Start\\r\\n") + kTimeLine)));
    EXPECT_TRUE(std::regex_match(textOf(storage[1]), std::regex(std::string("Action:Stop\\r\\n") + kTimeLine)));
    EXPECT_EQ(storage[1][8], 2);
    EXPECT_EQ(storage[1][12], 190);

    // An event nobody subscribed to sends nothing; neither does one whose
    // subscription was withdrawn.
    raise("VideoMotion", 0, 0);
    request(3, 3);
    raise("VideoLoss", 1, 0);
    EXPECT_TRUE(pushed().empty());
}

class FakeLogicDevices : public DVRIPTest::TFake<DeviceManager::ILogicDeviceManager> {
public:
    bool getChannel(int channel, Json::Value& out) override
    {
        if (channel != 2)
            return false;
        out["DeviceInfo"]["Address"] = "10.1.1.5";
        return true;
    }
};

TEST_F(EventSubscriptionTest, NetMonitorSerialAndPositionPushes)
{
    useEvents();
    FakeLogicDevices devices;
    TFakeFactory<DeviceManager::ILogicDeviceManager> deviceFactory(&devices);
    request(5, 38);
    request(2, 151);
    request(2, 155);
    Json::Value error;
    error["Error"] = 3;
    raise("NetMonitorAbort", 2, 0, &error);
    std::vector<Bytes> got = pushed();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][8], 5);
    EXPECT_EQ(got[0][12], 38);
    EXPECT_EQ(readLE16(got[0].data() + 20), 2);
    EXPECT_TRUE(std::regex_match(textOf(got[0]), std::regex(std::string("Action:Start\\r\\n") + kTimeLine +
                                                             "Channel:3\\r\\nIPAddress:10.1.1.5\\r\\nError:3\\r\\n\\r\\n")))
        << textOf(got[0]);

    Json::Value line("$GPRMC,1");
    raise("Comm", 0, 4, &line);
    Json::Value gps;
    gps["Latitude"].append(30);
    gps["Latitude"].append(30);
    gps["Latitude"].append(0);
    raise("GPS", 0, 4, &gps);
    got = pushed();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], report(151, Bytes({'$', 'G', 'P', 'R', 'M', 'C', ',', '1'}), 2));
    EXPECT_EQ(got[1][8], 2);
    EXPECT_EQ(got[1][12], 155);
    EXPECT_EQ(textOf(got[1]).substr(0, 10), "120500000,");
}

TEST_F(EventSubscriptionTest, TrafficEventsPushTheirTexts)
{
    useEvents();
    request(2, 26);
    request(2, 43);
    Json::Value jam;
    jam["Lane"] = 2;
    jam["CongestionLevel"] = 3;
    DVRIPTest::CPrintCapture printed;
    raise("TrafficJam", 0, 0, &jam);
    printed.stop();
    EXPECT_TRUE(pushed().empty());
    EXPECT_NE(printed.text().find("formatTrafficJamEventInfo is failed!"), std::string::npos) << printed.text();

    jam["UTC"] = 1700000000;
    raise("TrafficJam", 0, 1, &jam);
    raise("TrafficJam", 0, 0, &jam);
    std::vector<Bytes> got = pushed();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1][8], 2);
    EXPECT_EQ(got[1][12], 26);
    const char* jamText =
        "DriveWayID:2\\r\\nTime:2023-11-1[45]-\\d\\d-\\d\\d-\\d\\d\\r\\nCongestionLevel:3\\r\\nState:%d\\r\\n\\r\\n";
    for (int i = 0; i < 2; ++i) {
        char pattern[256];
        std::snprintf(pattern, sizeof pattern, jamText, 1 - i);
        EXPECT_TRUE(std::regex_match(textOf(got[static_cast<size_t>(i)]), std::regex(pattern))) << textOf(got[static_cast<size_t>(i)]);
    }
    // The stored data now reports through operation 1.
    std::vector<Bytes> state = request(1, 26);
    ASSERT_EQ(state.size(), 1u);
    EXPECT_EQ(state[0][8], 1);
    EXPECT_EQ(textOf(state[0]), textOf(got[1]));

    Json::Value car;
    car["CarInfo"]["PlateNumber"] = "ZV-123";
    raise("TrafficSuspiciousCar", 0, 0, &car);
    got = pushed();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(std::regex_match(textOf(got[0]), std::regex("PlateNumber:ZV-123\r\nTime:19(69-12-31|70-01-01) "
                                                            "\\d\\d:\\d\\d:\\d\\d\r\n\r\n")))
        << textOf(got[0]);
}

TEST_F(EventSubscriptionTest, PtzStatusReportsAndPushes)
{
    CDVRIPMagicBox::instance()->setCountsForTest(0, 1);
    DVRIPTest::FakePtz ptz;
    DVRIPTest::TFakeArgsFactory<Comm::IPtz, int> ptzFactory(&ptz);
    Json::Value status;
    status["Postion"].append(-0.5);
    status["Postion"].append(0.25);
    status["Postion"].append(0.5);
    status["MoveStatus"] = "Idle";
    status["Action"] = "Tour";
    status["ActionID"] = 64;
    status["IsEffectiveInTimeSection"] = true;
    ptz.status = status;
    const std::string text =
        "Channel:0\r\nPTZPan:2700\r\nPTZTilt:-450\r\nPTZZoom:64\r\nPTZState:Idle\r\nPTZAction:2\r\n"
        "PTZActionID:64\r\nIsEffectiveInTimeSection:1\r\n\r\n";
    Bytes data(text.begin(), text.end());
    EXPECT_EQ(request(2, 23), std::vector<Bytes>({ack(2, 23, 0), report(23, data)}));
    EXPECT_EQ(ptz.statusProcs(), 1u);

    ptz.fireStatus(0, status);
    EXPECT_EQ(pushed(), std::vector<Bytes>({report(23, data)}));
    Json::Value broken = status;
    broken["Postion"].resize(2);
    ptz.fireStatus(0, broken);
    EXPECT_TRUE(pushed().empty());
    // A status that is not a PTZ table ends the report at once.
    ptz.status = broken;
    EXPECT_EQ(request(1, 23), std::vector<Bytes>({ack(1, 23, 1)}));

    request(3, 23);
    ptz.fireStatus(0, status);
    EXPECT_TRUE(pushed().empty());
    m_conn.reset();
    EXPECT_EQ(ptz.statusProcs(), 0u);
}

TEST_F(EventSubscriptionTest, DeviceDiscoveryWhileSubscribed)
{
    FakeDiscovery discovery;
    TFakeFactory<NetApp::IDeviceDiscovery> discoveries(&discovery);
    EXPECT_EQ(request(2, 29), std::vector<Bytes>({ack(2, 29, 0), ack(2, 29, 1)}));
    EXPECT_EQ(discovery.calls, std::vector<std::string>({"start 1"}));

    Json::Value list(Json::arrayValue), device;
    device["MachineName"] = "cam";
    device["Manufacturer"] = "Zolva";
    device["Mac"] = "00:11:22:33:44:55";
    device["Port"] = 37777;
    device["DeviceType"] = "IPC";
    device["IPv6Address"]["IPAddress"] = "fe80::1";
    device["IPv4Address"]["SubnetMask"] = "255.255.255.0";
    device["DefaultGateway"] = "10.0.0.1";
    list.append(device);
    list.append(Json::Value());
    discovery.found(list);
    std::string text = "cam::Zolva::00:11:22:33:44:55::fe80::1::37777::IPC::::255.255.255.0::10.0.0.1&&" +
                       std::string("::::::::::::::::");
    EXPECT_EQ(pushed(), std::vector<Bytes>({report(29, Bytes(text.begin(), text.end()))}));
    discovery.found(Json::Value());
    EXPECT_EQ(pushed(), std::vector<Bytes>({report(29, Bytes())}));
    discovery.found(Json::Value("x"));
    EXPECT_TRUE(pushed().empty());

    EXPECT_EQ(request(3, 29), std::vector<Bytes>({ack(3, 29, 0)}));
    EXPECT_EQ(discovery.calls, std::vector<std::string>({"start 1", "stop"}));
    EXPECT_EQ(discovery.procs(), 0u);
    // Closing the connection stops a discovery still running.
    request(2, 29);
    m_conn.reset();
    EXPECT_EQ(discovery.procs(), 0u);
    EXPECT_EQ(discovery.calls.back(), "stop");
}

TEST(EventTexts, PositionAndNetMonitor)
{
    Json::Value gps;
    gps["Latitude"].append(30);
    gps["Latitude"].append(30);
    gps["Latitude"].append(0);
    gps["Longitude"].append(-120);
    gps["Longitude"].append(0);
    gps["Longitude"].append(1800.0);
    gps["Speed"] = 100;
    gps["Altitude"] = 1e300;  // held at the end of the range, not converted out of it
    for (int v : {2024, 3, 5, 7, 8, 9})
        gps["Time"].append(v);
    gps["SatelliteCount"] = 7;
    EXPECT_EQ(Query::positionText(gps), "120500000,60500000,53,2147483647,0,20240305070809,0,0,7,0,");
    EXPECT_EQ(Query::positionText(Json::Value()), "90000000,180000000,0,0,0,00000000000000,0,0,0,0,");
    Json::Value far;
    far["Latitude"].append(2147483647);
    EXPECT_EQ(Query::positionText(far).substr(0, 11), "2147483647,");

    Json::Value error;
    error["Error"] = 5;
    EXPECT_TRUE(std::regex_match(Query::netMonitorText(1, 2, &error),
                                 std::regex(std::string("Action:Stop\r\n") + kTimeLine +
                                            "Channel:3\r\nIPAddress:\r\nError:5\r\n\r\n")));
    EXPECT_TRUE(std::regex_match(Query::netMonitorText(0, 0, nullptr),
                                 std::regex(std::string("Action:Start\r\n") + kTimeLine +
                                            "Channel:1\r\nIPAddress:\r\n\r\n")));
}

// Events fired without pause while connections subscribe and go: every
// push lands on a live connection, and none follows a connection's end.
TEST_F(EventSubscriptionTest, PushesRaceConnectionsThatComeAndGo)
{
    useEvents();
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> fired{0};
    std::thread source([&] {
        for (int i = 0; !stop.load(); ++i) {
            raise("VideoLoss", i % 40, i % 2);
            raise("AlarmIPC", i % 3, i % 2);
            fired.fetch_add(1);
            ::usleep(100);
        }
    });
    auto waitEvents = [&fired](uint64_t n) {
        uint64_t mark = fired.load();
        while (fired.load() < mark + n)
            ::usleep(1000);
    };
    Bytes subscribe = concat(message(0x68, "", {{8, 2}, {12, 3}}), message(0x68, "", {{8, 5}, {12, 1}}));
    for (int round = 0; round < 20; ++round) {
        CoreTest::PairConn pair;
        pair.c->loggedIn = 1;
        pair.c->context = &m_session;
        RegisterCompatFilter(pair.c);
        CoreTest::writeAll(pair.peer, subscribe);
        CoreTest::waitBytes(pair.c->sock->GetHandle(), static_cast<int>(subscribe.size()));
        NetCoreIoProcess(pair.c);
        waitEvents(20);
        DvrNetUnRegisterAllFilters(pair.c);
        Bytes before = CoreTest::readSome(pair.peer, 20);
        EXPECT_GE(before.size(), 2 * kDvripHeaderSize + 4) << round;
        waitEvents(20);
        EXPECT_TRUE(CoreTest::readSome(pair.peer, 20).empty()) << round;
    }
    stop = true;
    source.join();
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
