// The device-control compact: default tables restored by group, delayed
// reboot and shutdown, disk operations, log, NTP time, display split,
// address change by broadcast and manual snapshots.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/local/IDeviceDiscovery.h"
#include "app/local/IMagicBox.h"
#include "app/local/INetApp.h"
#include "app/local/IRemoteDeviceManager.h"
#include "app/local/ISplit.h"
#include "app/local/IStorage.h"
#include "app/local/ILog.h"
#include "dvrip/src/compact/ControlDeviceCompact.h"
#include "dvrip/src/compact/tests/DeviceCompactTestSupport.h"
#include "dvrip/src/tests/FakeEventManager.h"
#include "dvrip/src/tests/FakeRemoteDevices.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_ControlDeviceCompactTest {

using DVRIPTest::FakeSplit;
using DVRIPTest::TFake;
using DVRIPTest::TFakeArgsFactory;
using DVRIPTest::TFakeFactory;

std::string compactText(const Json::Value& v)
{
    std::string out = Utils::jsonWriteCompact(v);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Hands out `object` for every name and notes the names.
template <class I>
class TNamedFactory : public I::IFactory {
public:
    explicit TNamedFactory(I* object) : m_object(object) { this->registerFactory(I::iid()); }
    ~TNamedFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        names.push_back(name);
        return m_object;
    }
    std::vector<std::string> names;

private:
    I* m_object;
};


class DiskFactory : public TNamedFactory<Storage::IDevStorage> {
public:
    using TNamedFactory<Storage::IDevStorage>::TNamedFactory;
    using TNamedFactory<Storage::IDevStorage>::create;
    Component::IUnknown* create(int) override { return nullptr; }
};

// The recording configuration manager with defaults: a table listed in
// `defaults` (or every table, with `defaultForAll`) has one. Notes every
// table whose default was asked for; a submission of a table named in
// `restartOnSubmit` reports that it needs a restart.
class DefaultsConfigManager : public DVRIPTest::RecordingConfigManager {
public:
    bool getDefault(const char* name, Json::Value& table) override
    {
        asked.push_back(name);
        auto it = defaults.find(name);
        if (it != defaults.end()) {
            table = it->second;
            return true;
        }
        if (defaultForAll) {
            table = Json::Value(Json::objectValue);
            return true;
        }
        return false;
    }
    bool setConfig(const char* name, const Json::Value& table, int& caller, int flags) override
    {
        RecordingConfigManager::setConfig(name, table, caller, flags);
        if (restartOnSubmit.count(name) != 0)
            caller |= 2;
        return true;
    }
    std::vector<std::string> submittedNames() const
    {
        std::vector<std::string> out;
        for (const Submission& s : submissions)
            out.push_back(s.name);
        return out;
    }

    std::map<std::string, Json::Value> defaults;
    std::set<std::string> restartOnSubmit;
    bool defaultForAll = false;
    std::vector<std::string> asked;
};

class ControlDeviceFixture : public DVRIPTest::DeviceCompactFixture {
protected:
    void SetUp() override
    {
        DVRIPTest::DeviceCompactFixture::SetUp();
        m_defaultsFactory = std::make_unique<TFakeFactory<Manager::IConfigManager>>(&m_defaults);
    }

    DefaultsConfigManager m_defaults;
    std::unique_ptr<TFakeFactory<Manager::IConfigManager>> m_defaultsFactory;
    CControlDeviceCompact m_compact;
};

TEST_F(ControlDeviceFixture, RestoreVisitsTheTablesOfItsGroupInNameOrder)
{
    m_defaults.defaultForAll = true;
    const struct {
        int32_t group;
        size_t tables;
    } counts[] = {{31, 61}, {8, 0}, {11, 0}, {3, 1}, {12, 4}, {30, 0}};
    for (const auto& c : counts) {
        m_defaults.submissions.clear();
        int32_t flag = 0;
        EXPECT_TRUE(m_compact.restoreConfig(c.group, &flag)) << c.group;
        EXPECT_EQ(m_defaults.submissions.size(), c.tables) << c.group;
        for (const DVRIPTest::RecordingConfigManager::Submission& s : m_defaults.submissions) {
            // Submissions are acknowledged, never stored.
            EXPECT_EQ(s.caller, 0);
            EXPECT_EQ(s.flags, 256);
        }
    }
    m_defaults.submissions.clear();
    int32_t flag = 0;
    EXPECT_TRUE(m_compact.restoreConfig(4, &flag));
    EXPECT_EQ(m_defaults.submittedNames(),
              (std::vector<std::string>{"AccessFilter", "AlarmServer", "DDNS", "DVRIP", "Email", "Https", "IPv6",
                                        "Mobile", "NAS", "NTP", "Network", "PPPoE", "UPNP", "WLan", "Web"}));
    m_defaults.submissions.clear();
    EXPECT_TRUE(m_compact.restoreConfig(0, &flag));
    EXPECT_EQ(m_defaults.submittedNames(),
              (std::vector<std::string>{"GUISet", "General", "Holiday", "Language", "Locales", "MediaGlobal",
                                        "RemoteDeviceTimeSynchronization", "StorageGroup[0].OverWrite",
                                        "VideoStandard"}));
}

TEST_F(ControlDeviceFixture, RestartFlagRules)
{
    struct Case {
        const char* what;
        int32_t group;
        const char* table;
        const char* current;
        const char* defaults;
        int32_t flagBefore;
        const char* restartOnSubmit;
        int32_t flagAfter;
    } cases[] = {
        {"video standard changes", 0, "VideoStandard", R"("PAL")", R"("NTSC")", 0, "", 1},
        {"video standard stays", 0, "VideoStandard", R"("PAL")", R"("PAL")", 0, "", 0},
        {"no default: no restart", 0, "General", R"({})", R"({})", 0, "", 0},
        {"DVRIP port changes", 4, "DVRIP", R"({"TCPPort":37778,"UDPPort":1})", R"({"TCPPort":37777,"UDPPort":1})",
         0, "", 1},
        {"DVRIP other member changes", 4, "DVRIP", R"({"TCPPort":37777,"UDPPort":1})",
         R"({"TCPPort":37777,"UDPPort":2})", 0, "", 0},
        {"web port changes", 4, "Web", R"({"Port":8080})", R"({"Port":80})", 0, "", 1},
        {"https port changes", 4, "Https", R"({"Port":444})", R"({"Port":443})", 0, "", 1},
        {"an observer asks for a restart", 4, "NTP", R"({})", R"({"Enable":true})", 0, "NTP", 1},
        {"flag already set", 0, "VideoStandard", R"("PAL")", R"("PAL")", 1, "", 1},
    };
    for (const Case& c : cases) {
        m_defaults.defaults.clear();
        m_defaults.tables.clear();
        m_defaults.restartOnSubmit.clear();
        m_defaults.submissions.clear();
        // "General" alone has no default: its row is skipped whole.
        if (std::strcmp(c.table, "General") != 0)
            m_defaults.defaults[c.table] = parse(c.defaults);
        m_defaults.tables[c.table] = parse(c.current);
        if (*c.restartOnSubmit != '\0')
            m_defaults.restartOnSubmit.insert(c.restartOnSubmit);
        int32_t flag = c.flagBefore;
        EXPECT_TRUE(m_compact.restoreConfig(c.group, &flag)) << c.what;
        EXPECT_EQ(flag, c.flagAfter) << c.what;
        const bool restored = std::strcmp(c.table, "General") != 0;
        ASSERT_EQ(m_defaults.submissions.size(), restored ? 1u : 0u) << c.what;
        if (restored) {
            EXPECT_EQ(text(m_defaults.submissions[0].table), text(parse(c.defaults))) << c.what;
        }
    }
}

TEST_F(ControlDeviceFixture, RestoreWithoutConfigurationManagerFails)
{
    TFakeFactory<Manager::IConfigManager> none(nullptr);
    int32_t flag = 0;
    EXPECT_FALSE(m_compact.restoreConfig(31, &flag));
    EXPECT_EQ(flag, 0);
}

// The device's own configuration manager keeps no defaults: nothing is
// restored and no restart is asked for.
class RealConfigControl : public DVRIPTest::DeviceFixture {};

TEST_F(RealConfigControl, TheDeviceConfigurationRestoresNothing)
{
    CControlDeviceCompact compact;
    int32_t flag = 0;
    EXPECT_TRUE(compact.restoreConfig(31, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(compact.restoreConfig(0, &flag));
    EXPECT_EQ(flag, 0);
}

class CountingMagicBox : public TFake<Manager::IMagicBox> {
public:
    bool reboot() override
    {
        ++reboots;
        return true;
    }
    bool shutdown() override
    {
        ++shutdowns;
        return true;
    }
    bool restart() override
    {
        ++restarts;
        return true;
    }
    std::atomic<int> reboots{0};
    std::atomic<int> shutdowns{0};
    std::atomic<int> restarts{0};
};

TEST_F(ControlDeviceFixture, RebootThenShutdownEndsInOneShutdown)
{
    CountingMagicBox box;
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    EXPECT_TRUE(m_compact.reboot());
    EXPECT_TRUE(m_compact.shutdown());
    // Nothing happens before the reply could leave.
    EXPECT_EQ(box.shutdowns.load(), 0);
    EXPECT_TRUE(TestSupport::waitFor([&] { return box.shutdowns.load() == 1; }));
    EXPECT_EQ(box.reboots.load(), 0);
    EXPECT_TRUE(m_compact.reboot());
    EXPECT_TRUE(TestSupport::waitFor([&] { return box.reboots.load() == 1; }));
    EXPECT_EQ(box.shutdowns.load(), 1);
    EXPECT_TRUE(DVRIPTest::holdersGone(box));
}

// A disk of the device: its information, and what was asked of it.
class FakeDisk : public TFake<Storage::IDevStorage> {
public:
    bool getDeviceInfo(Json::Value& out) override
    {
        out = info;
        return true;
    }
    bool formatPartition(const char* partition, const char* fileSystem) override
    {
        calls.push_back(std::string("format ") + partition + " " + fileSystem);
        return true;
    }
    bool eject() override
    {
        calls.push_back("eject");
        return true;
    }
    Json::Value info;
    std::vector<std::string> calls;
};

class FakeStorage : public TFake<Storage::IStorage> {
public:
    bool getDeviceNames(Json::Value& out) override
    {
        out = Json::Value(Json::arrayValue);
        out.append("sda");
        return true;
    }
};

class FakeDirectory : public TFake<Storage::IWorkDirectory> {
public:
    bool setGroup(const char* group) override
    {
        groups.push_back(group);
        return true;
    }
    std::vector<std::string> groups;
};

TEST_F(ControlDeviceFixture, DiskOperations)
{
    FakeStorage storage;
    TFakeFactory<Storage::IStorage> storageFactory(&storage);
    FakeDisk disk;
    DiskFactory diskFactory(&disk);
    FakeDirectory directory;
    TNamedFactory<Storage::IWorkDirectory> directories(&directory);
    CountingMagicBox box;
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);

    const char* const twoPartitions =
        R"({"Name":"sda","PhysicNo":3,"Media":"HDD","Partitions":[
            {"Name":"sda1","FileSystem":"ext4","MountOn":"/mnt/a"},{"Name":"sda2","FileSystem":"vfat"}]})";
    struct Case {
        const char* what;
        const char* info;
        int32_t operation;
        int32_t disk;
        bool result;
        std::vector<std::string> diskCalls;
        std::vector<std::string> groups;
        int restarts;
    } cases[] = {
        {"format", twoPartitions, 0, 3, true, {"format sda1 ext4", "format sda2 vfat"}, {}, 0},
        {"format flash", R"({"Name":"sda","PhysicNo":3,"Media":"FLASH","Partitions":[{"Name":"p","FileSystem":"fat"}]})",
         0, 3, true, {"format p fat"}, {}, 1},
        {"format without file system", R"({"Name":"sda","PhysicNo":3,"Partitions":[{"Name":"p"}]})", 0, 3, false,
         {}, {}, 0},
        {"read-write group", twoPartitions, 1, 3, true, {}, {"ReadWrite"}, 0},
        {"snapshot group", twoPartitions, 5, 3, true, {}, {"Snapshot"}, 0},
        {"group without mount points", R"({"Name":"sda","PhysicNo":3,"Partitions":[{"Name":"p"}]})", 1, 3, true,
         {}, {}, 0},
        {"group without partitions", R"({"Name":"sda","PhysicNo":3})", 2, 3, true, {}, {}, 0},
        {"operation 4", twoPartitions, 4, 3, false, {}, {}, 0},
        {"operation 6", twoPartitions, 6, 3, false, {}, {}, 0},
        {"eject", twoPartitions, 7, 3, true, {"eject"}, {}, 0},
        {"unknown disk", twoPartitions, 7, 4, false, {}, {}, 0},
        {"no name", R"({"Name":5,"PhysicNo":3})", 7, 3, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        disk.info = parse(c.info);
        disk.calls.clear();
        directory.groups.clear();
        box.restarts = 0;
        EXPECT_EQ(m_compact.ctrlHdd(c.operation, c.disk, nullptr), c.result) << c.what;
        EXPECT_EQ(disk.calls, c.diskCalls) << c.what;
        EXPECT_EQ(directory.groups, c.groups) << c.what;
        EXPECT_EQ(box.restarts.load(), c.restarts) << c.what;
    }
    // The work directory is the one of the partition's mount path.
    m_compact.ctrlHdd(3, 3, nullptr);
    EXPECT_EQ(directories.names.back(), "/mnt/a");
    EXPECT_EQ(diskFactory.names.back(), "sda");
}

class FakeNetApp : public TFake<NetApp::INetApp> {
public:
    bool getNetInfo(Json::Value&) override { return false; }
    bool adjustTimeWithNTP(const char* address, int port, int zone) override
    {
        calls.push_back(std::string(address) + ":" + std::to_string(port) + " zone " + std::to_string(zone));
        return true;
    }
    std::vector<std::string> calls;
};

TEST_F(ControlDeviceFixture, NtpTimeNeedsSignedIntegers)
{
    FakeNetApp netApp;
    auto netAppFactory = std::make_unique<TFakeFactory<NetApp::INetApp>>(&netApp);
    struct Case {
        const char* ntp;
        bool result;
    } cases[] = {
        {R"({"Address":"ntp.example","Port":123,"TimeZone":13})", true},
        {R"({"Address":"ntp.example","Port":"123","TimeZone":13})", false},
        {R"({"Address":"ntp.example","Port":123})", false},
        {R"({"Port":123,"TimeZone":13})", false},
        {"null", false},
    };
    for (const Case& c : cases) {
        m_defaults.tables["NTP"] = parse(c.ntp);
        EXPECT_EQ(m_compact.syncNTPTime(), c.result) << c.ntp;
    }
    EXPECT_EQ(netApp.calls, std::vector<std::string>{"ntp.example:123 zone 13"});
    // An unsigned port, as a component may have stored it, does not pass.
    m_defaults.tables["NTP"] = parse(R"({"Address":"ntp.example","TimeZone":13})");
    m_defaults.tables["NTP"]["Port"] = Json::UInt(123);
    EXPECT_FALSE(m_compact.syncNTPTime());
    netAppFactory.reset();
    m_defaults.tables["NTP"]["Port"] = 123;
    EXPECT_FALSE(m_compact.syncNTPTime());
    EXPECT_EQ(netApp.calls.size(), 1u);
}

class FakeLog : public TFake<Manager::ILog> {
public:
    bool addLog(const char*, const Json::Value&, int) override { return true; }
    bool clear() override
    {
        ++clears;
        return true;
    }
    int clears = 0;
};

TEST_F(ControlDeviceFixture, LogAndSplitReachTheirComponents)
{
    const int32_t modes[2] = {4, 8};
    EXPECT_FALSE(m_compact.clearLog(0));
    EXPECT_FALSE(m_compact.setSplitMode(modes));
    FakeLog log;
    TFakeFactory<Manager::ILog> logFactory(&log);
    FakeSplit split;
    TFakeArgsFactory<Display::ISplit, int> splitFactory(&split);
    EXPECT_TRUE(m_compact.clearLog(9));
    EXPECT_EQ(log.clears, 1);
    EXPECT_TRUE(m_compact.setSplitMode(modes));
    EXPECT_EQ(split.modes, (std::vector<std::pair<int, int>>{{4, 8}}));
    EXPECT_EQ(std::get<0>(splitFactory.calls().at(0)), 0);
}

using DVRIPTest::FakeRemoteDevices;

class FakeDiscovery : public TFake<NetApp::IDeviceDiscovery> {
public:
    bool setConfig(const char* mac, const char* user, const char* password, const Json::Value& config) override
    {
        calls.push_back(std::string(mac) + " " + user + " " + password + " " + compactText(config));
        return true;
    }
    std::vector<std::string> calls;
};

// The 512-byte record of the 0x60 address change.
std::vector<uint8_t> addressRecord(const std::string& ip, const std::string& mac, const std::string& type)
{
    std::vector<uint8_t> record(AddressRecordLayout::size, 0);
    std::memcpy(record.data(), ip.data(), ip.size());
    std::memcpy(record.data() + 64, "255.255.255.0", 13);
    std::memcpy(record.data() + 96, "10.0.0.1", 8);
    std::memcpy(record.data() + 128, mac.data(), mac.size());
    std::memcpy(record.data() + 192, type.data(), type.size());
    return record;
}

TEST_F(ControlDeviceFixture, AddressChangeByBroadcast)
{
    FakeDiscovery discovery;
    EXPECT_FALSE(m_compact.modifyIpByBroadcast(addressRecord("10.0.0.5", "aa:bb", "IPC").data()));
    TFakeFactory<NetApp::IDeviceDiscovery> discoveryFactory(&discovery);
    const std::string change =
        R"({"HttpPort":80,"IPv4Address":{"DefaultGateway":"10.0.0.1","IPAddress":"10.0.0.5","SubnetMask":"255.255.255.0"},"Port":5000})";

    // No remote-device manager: the built-in fall-back credentials.
    EXPECT_TRUE(m_compact.modifyIpByBroadcast(addressRecord("10.0.0.5", "aa:bb", "IPC").data()));
    // A device the manager does not know: the same, or the configured ones.
    FakeRemoteDevices devices;
    devices.all = parse(R"({"aa:bbIPC":{"UserName":"u1","Password":"p1","Port":37777,"HttpPort":"8080"}})");
    TFakeFactory<DeviceManager::IRemoteDeviceManager> devicesFactory(&devices);
    EXPECT_TRUE(m_compact.modifyIpByBroadcast(addressRecord("10.0.0.5", "cc:dd", "IPC").data()));
    m_defaults.tables["DVRIP"] = parse(R"({"DiscoveryUserName":"installer","DiscoveryPassword":"s3cret"})");
    EXPECT_TRUE(m_compact.modifyIpByBroadcast(addressRecord("10.0.0.5", "cc:dd", "IPC").data()));
    // A known device (uuid = MAC then device type): its own credentials and
    // integer ports.
    EXPECT_TRUE(m_compact.modifyIpByBroadcast(addressRecord("10.0.0.5", "aa:bb", "IPC").data()));
    ASSERT_EQ(discovery.calls.size(), 4u);
    EXPECT_EQ(discovery.calls[0], "aa:bb admin quelp " + change);
    EXPECT_EQ(discovery.calls[1], "cc:dd admin quelp " + change);
    EXPECT_EQ(discovery.calls[2], "cc:dd installer s3cret " + change);
    EXPECT_EQ(discovery.calls[3], "aa:bb u1 p1 " + std::string(R"({"HttpPort":80,"IPv4Address":{"DefaultGateway":"10.0.0.1","IPAddress":"10.0.0.5","SubnetMask":"255.255.255.0"},"Port":37777})"));

    // Texts that fill their fields whole are read within them.
    std::vector<uint8_t> full = addressRecord(std::string(64, '1'), std::string(64, 'm'), std::string(320, 't'));
    EXPECT_TRUE(m_compact.modifyIpByBroadcast(full.data()));
    ASSERT_EQ(discovery.calls.size(), 5u);
    EXPECT_EQ(discovery.calls[4].substr(0, 65), std::string(64, 'm') + " ");
    EXPECT_NE(discovery.calls[4].find("\"IPAddress\":\"" + std::string(64, '1') + "\""), std::string::npos);
}

TEST_F(ControlDeviceFixture, ManualSnapshotSendsTheSequenceNumberAsAnEvent)
{
    std::vector<uint8_t> record(128, 0);
    record[0] = 7;
    std::memset(record.data() + 4, 'S', 100);  // runs past the text's 63 characters
    EXPECT_FALSE(m_compact.trafficManualSnap(record.data()));  // the device's manager raises nothing
    DVRIPTest::FakeEventManager events;
    TFakeFactory<Manager::IEventManager> eventsFactory(&events);
    EXPECT_TRUE(m_compact.trafficManualSnap(record.data()));
    ASSERT_EQ(events.notes.size(), 1u);
    EXPECT_EQ(events.notes[0].code, "TrafficManualSnap");
    EXPECT_EQ(events.notes[0].index, 0);
    EXPECT_EQ(events.notes[0].action, 4);
    EXPECT_EQ(text(events.notes[0].data), R"({"SerialNo":")" + std::string(63, 'S') + R"("})");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
