#include "app/local/LogicDeviceManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include <gtest/gtest.h>

#include "app/local/tests/LocalDeviceFixture.h"

namespace vl_test_LogicDeviceManagerTest {
namespace {

using namespace Zolva;
using Component::TComPtr;
using DeviceManager::CLogicDeviceManager;
using DeviceManager::ILogicDeviceManager;

class LogicDeviceManagerTest : public LocalTest::LocalDeviceFixture
{
protected:
    // A device with 4 local and 2 network inputs.
    void SetUp() override
    {
        LocalDeviceFixture::SetUp();
        writeProductDefinition(4, 2);
    }

    TComPtr<ILogicDeviceManager> manager()
    {
        return Component::getLocalInstance<ILogicDeviceManager>();
    }

    // Counts the writes of one configuration table.
    struct WriteCounter
    {
        void onChange(const Json::Value&, int&) { ++writes; }
        std::atomic<int> writes {0};
    };
    void count(const char* table, WriteCounter& counter)
    {
        ASSERT_TRUE(configManager()->attachProc(table, Manager::IConfigManager::Proc(&WriteCounter::onChange, &counter)));
    }

    static Json::Value camera(const char* deviceId, int channel)
    {
        Json::Value c(Json::objectValue);
        c["DeviceID"] = deviceId;
        c["Channel"] = channel;
        return c;
    }

    static Json::Value device(const char* address, const char* protocol, int port)
    {
        Json::Value d(Json::objectValue);
        d["Address"] = address;
        d["ProtocolType"] = protocol;
        d["Port"] = port;
        d["HttpPort"] = 80;
        d["UserName"] = "admin";
        d["Password"] = "remote";
        return d;
    }

    static int state(ILogicDeviceManager& m, int channel, bool* answered = nullptr)
    {
        int s = -1;
        bool ok = m.getConnectState(channel, "Main", &s);
        if (answered) {
            *answered = ok;
        }
        return ok ? s : -100;
    }
};

TEST_F(LogicDeviceManagerTest, ConstructionWritesTheLocalInputs)
{
    loadConfig();
    TComPtr<ILogicDeviceManager> m = manager();
    ASSERT_TRUE(m);
    EXPECT_EQ(m.get(), manager().get());

    Json::Value table = getTable("RemoteChannel");
    ASSERT_TRUE(table.isArray());
    ASSERT_EQ(table.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(table[i]["DeviceID"], Json::Value("Local"));
        EXPECT_EQ(table[i]["Channel"], Json::Value(i));
    }

    ILogicDeviceManager::ChannelNumbers numbers {};
    numbers.reserved1 = 77;
    numbers.reserved6 = 77;
    EXPECT_TRUE(m->getChannelNumbers(numbers));
    EXPECT_EQ(numbers.localInputs, 4);
    EXPECT_EQ(numbers.networkInputs, 2);
    EXPECT_EQ(numbers.reserved6, 0);
    EXPECT_EQ(numbers.reserved1, 77);
}

TEST_F(LogicDeviceManagerTest, ConnectStates)
{
    loadConfig();
    TComPtr<ILogicDeviceManager> m = manager();
    ASSERT_TRUE(m);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(state(*m.get(), i), ILogicDeviceManager::connectConnected) << i;
    }
    EXPECT_EQ(state(*m.get(), 4), ILogicDeviceManager::connectFree);
    EXPECT_EQ(state(*m.get(), 5), ILogicDeviceManager::connectFree);
    bool answered = true;
    state(*m.get(), 6, &answered);
    EXPECT_FALSE(answered);
    state(*m.get(), -1, &answered);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(m->getConnectState(0, "Main", nullptr));

    // A bound remote channel whose device has no connection (no client class
    // serves remote devices here) reads as broken.
    ASSERT_TRUE(m->setChannel(4, camera("uuid:device00001", 3)));
    EXPECT_EQ(state(*m.get(), 4), ILogicDeviceManager::connectBroken);
}

TEST_F(LogicDeviceManagerTest, ClientStatusToConnectState)
{
    struct Case { int status; int state; } cases[] = {{0, 2}, {1, 3}, {2, 0}, {3, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CLogicDeviceManager::clientStatus2ConnectState(c.status), c.state) << c.status;
    }
}

TEST_F(LogicDeviceManagerTest, AddCameraTwiceAnswersTheSameChannel)
{
    loadConfig();
    TComPtr<ILogicDeviceManager> m = manager();
    WriteCounter writes;
    count("RemoteChannel", writes);

    Json::Value first, second;
    ASSERT_TRUE(m->addCamera(camera("uuid:device12345", 1), first));
    ASSERT_TRUE(m->addCamera(camera("uuid:device12345", 1), second));
    EXPECT_EQ(first["UniqueChannel"], Json::Value(4));
    EXPECT_EQ(second, first);
    EXPECT_EQ(writes.writes, 1);

    Json::Value third, full;
    ASSERT_TRUE(m->addCamera(camera("uuid:device12345", 2), third));
    EXPECT_EQ(third["UniqueChannel"], Json::Value(5));
    EXPECT_FALSE(m->addCamera(camera("uuid:device12345", 3), full)) << "every channel is bound";

    Json::Value noChannel(Json::objectValue), result;
    noChannel["DeviceID"] = "uuid:x";
    EXPECT_FALSE(m->addCamera(noChannel, result));
    Json::Value noDevice(Json::objectValue);
    noDevice["Channel"] = 1;
    EXPECT_FALSE(m->addCamera(noDevice, result));
}

TEST_F(LogicDeviceManagerTest, AddCameraOfANewDevice)
{
    loadConfig();
    TComPtr<ILogicDeviceManager> m = manager();
    Json::Value cam(Json::objectValue);
    cam["DeviceInfo"] = device("192.0.2.7", "Private", 37777);
    cam["Channel"] = 0;
    Json::Value result;
    ASSERT_TRUE(m->addCamera(cam, result));
    const std::string id = result["DeviceID"].asString();
    EXPECT_EQ(id.rfind("uuid:device", 0), 0u) << id;
    EXPECT_EQ(id.size(), std::string("uuid:device").size() + 5) << id;
    EXPECT_EQ(getTable("RemoteDevice")[id], device("192.0.2.7", "Private", 37777));

    cam["Channel"] = 1;
    Json::Value again;
    ASSERT_TRUE(m->addCamera(cam, again));
    EXPECT_EQ(again["DeviceID"].asString(), id) << "same address, protocol and port";
    EXPECT_EQ(again["UniqueChannel"], Json::Value(5));

    Json::Value other;
    cam["DeviceInfo"]["Port"] = 37778;
    ASSERT_TRUE(m->setChannel(5, Json::Value(Json::objectValue)));
    ASSERT_TRUE(m->addCamera(cam, other));
    EXPECT_NE(other["DeviceID"].asString(), id);
    EXPECT_EQ(getTable("RemoteDevice").size(), 2u);
}

TEST_F(LogicDeviceManagerTest, ChannelRecords)
{
    loadConfig();
    Json::Value devices(Json::objectValue);
    devices["uuid:device11111"] = device("192.0.2.9", "Private", 37777);
    ASSERT_TRUE(setTable("RemoteDevice", devices));
    TComPtr<ILogicDeviceManager> m = manager();
    ASSERT_TRUE(m->setChannel(5, camera("uuid:device11111", 2)));

    Json::Value local, remote, free;
    ASSERT_TRUE(m->getChannel(1, local));
    EXPECT_EQ(local["Type"], Json::Value("Local"));
    EXPECT_EQ(local["Enable"], Json::Value(true));
    EXPECT_EQ(local["VideoStream"], Json::Value("Main"));
    ASSERT_TRUE(m->getChannelInfo(5, remote));
    EXPECT_EQ(remote["Type"], Json::Value("Remote"));
    EXPECT_EQ(remote["Channel"], Json::Value(2));
    EXPECT_EQ(remote["DeviceInfo"]["Address"], Json::Value("192.0.2.9"));
    EXPECT_FALSE(m->getChannel(4, free));
    EXPECT_FALSE(m->getChannel(6, free));
    EXPECT_FALSE(m->getChannel(-1, free));

    Json::Value all;
    ASSERT_TRUE(m->getAllChannels(all));
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[4]["DeviceInfo"]["Address"], Json::Value("192.0.2.9"));
}

TEST_F(LogicDeviceManagerTest, SetChannelOnlyForNetworkInputs)
{
    loadConfig();
    TComPtr<ILogicDeviceManager> m = manager();
    EXPECT_FALSE(m->setChannel(0, camera("uuid:d", 1)));
    EXPECT_FALSE(m->setChannel(3, camera("uuid:d", 1)));
    EXPECT_FALSE(m->setChannel(6, camera("uuid:d", 1)));
    EXPECT_TRUE(m->setChannel(4, camera("uuid:d", 1)));
    EXPECT_FALSE(m->setChannel(5, camera("uuid:d", 1))) << "bound to channel 4 already";
}

// A remote channel that leaves a logic channel (replaced or freed) can be
// bound again.
TEST_F(LogicDeviceManagerTest, RebindingRemoteChannels)
{
    loadConfig();
    TComPtr<ILogicDeviceManager> m = manager();
    ASSERT_TRUE(m->setChannel(4, camera("uuid:d", 1)));
    ASSERT_TRUE(m->setChannel(4, camera("uuid:d", 2)));
    EXPECT_TRUE(m->setChannel(5, camera("uuid:d", 1))) << "replaced binding still blocks";

    ASSERT_TRUE(m->setChannel(5, Json::Value(Json::objectValue)));
    EXPECT_TRUE(m->setChannel(5, camera("uuid:d", 1))) << "freed binding still blocks";

    Json::Value result;
    ASSERT_TRUE(m->setChannel(4, Json::Value(Json::objectValue)));
    ASSERT_TRUE(m->addCamera(camera("uuid:d", 2), result));
    EXPECT_EQ(result["UniqueChannel"], Json::Value(4));

    // The stored table rebuilds the same bindings.
    ASSERT_TRUE(m->reload());
    Json::Value again;
    ASSERT_TRUE(m->addCamera(camera("uuid:d", 2), again));
    EXPECT_EQ(again["UniqueChannel"], Json::Value(4));
    EXPECT_FALSE(m->setChannel(4, camera("uuid:d", 1)));
}

TEST_F(LogicDeviceManagerTest, FreeingTheLastChannelOfADeviceForgetsIt)
{
    loadConfig();
    Json::Value devices(Json::objectValue);
    devices["uuid:deviceA"] = device("192.0.2.1", "Private", 37777);
    devices["uuid:deviceB"] = device("192.0.2.2", "Onvif", 80);
    ASSERT_TRUE(setTable("RemoteDevice", devices));
    TComPtr<ILogicDeviceManager> m = manager();
    ASSERT_TRUE(m->setChannel(4, camera("uuid:deviceA", 0)));
    ASSERT_TRUE(m->setChannel(5, camera("uuid:deviceA", 1)));

    ASSERT_TRUE(m->setChannel(4, Json::Value(Json::objectValue)));
    EXPECT_TRUE(getTable("RemoteDevice").isMember("uuid:deviceA")) << "channel 5 still uses it";
    EXPECT_TRUE(getTable("RemoteChannel")[4].isNull());

    ASSERT_TRUE(m->setChannel(5, camera("uuid:deviceB", 0)));
    EXPECT_FALSE(getTable("RemoteDevice").isMember("uuid:deviceA"));
    EXPECT_TRUE(getTable("RemoteDevice").isMember("uuid:deviceB"));
}

TEST_F(LogicDeviceManagerTest, WrongTypedTablesDoNotThrow)
{
    LocalTest::writeFile(m_dir.file("config1"),
                         "{\"RemoteChannel\":[5,\"x\",{\"DeviceID\":7},null,{\"DeviceID\":\"uuid:q\",\"Channel\":\"1\"}],"
                         "\"RemoteDevice\":[1,2]}\n");
    loadConfig();
    TComPtr<ILogicDeviceManager> m = manager();
    ASSERT_TRUE(m);
    Json::Value all, result;
    EXPECT_TRUE(m->getAllChannels(all));
    EXPECT_EQ(state(*m.get(), 4), ILogicDeviceManager::connectBroken);
    Json::Value cam(Json::objectValue);
    cam["DeviceInfo"] = device("192.0.2.3", "Private", 1);
    cam["Channel"] = 0;
    EXPECT_TRUE(m->addCamera(cam, result));
    EXPECT_TRUE(getTable("RemoteDevice").isObject());

    ASSERT_TRUE(setTable("RemoteChannel", Json::Value("not a table")));
    EXPECT_TRUE(m->reload());
    EXPECT_FALSE(m->getAllChannels(all));
    EXPECT_TRUE(all.isNull());
}

TEST_F(LogicDeviceManagerTest, ConnectStateSubscribers)
{
    loadConfig();
    struct Subscriber
    {
        void onState(int, const char*, int) {}
    } s;
    TComPtr<ILogicDeviceManager> m = manager();
    ILogicDeviceManager::ConnectStateProc proc(&Subscriber::onState, &s);
    EXPECT_TRUE(m->attachConnectState(proc));
    EXPECT_FALSE(m->attachConnectState(proc));
    EXPECT_TRUE(m->detachConnectState(proc));
    EXPECT_FALSE(m->detachConnectState(proc));
}

TEST_F(LogicDeviceManagerTest, DeviceIdsAreUnique)
{
    const std::string id = CLogicDeviceManager::newDeviceId();
    EXPECT_EQ(id.rfind("uuid:device", 0), 0u);
    EXPECT_EQ(id.size(), 16u);

    // Every id of the form taken: a new one is still found, without waiting.
    std::vector<std::string> all;
    for (int v = 0; v < 60000; ++v) {
        char text[32];
        std::snprintf(text, sizeof text, "uuid:device%02d%03d", v / 1000, v % 1000);
        all.push_back(text);
    }
    const std::string unique = CLogicDeviceManager::uniqueDeviceId(all);
    EXPECT_EQ(std::find(all.begin(), all.end(), unique), all.end()) << unique;
    all.erase(all.begin() + 12345);
    EXPECT_EQ(CLogicDeviceManager::uniqueDeviceId(all), "uuid:device12345");
}

} // namespace
} // namespace vl_test_LogicDeviceManagerTest
