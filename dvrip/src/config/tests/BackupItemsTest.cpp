// Backing up recorded files: the file format of configuration type 136 and
// the backup items of the 0xF4 protocol, through a connection, with a work
// group, folders, storage devices, a finder and a backup manager of the
// test's own.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>
#include <json/writer.h>

#include "app/local/IBackup.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/LogManager.h"
#include "dvrip/src/config/BackupItems.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/record/tests/RecordFakes.h"
#include "dvrip/src/tests/FakeLog.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_BackupItemsTest {

using ConfigTest::parseJson;
using ConfigTest::same;
using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

class FakeGroup : public TFake<Storage::IWorkGroup> {
public:
    bool getDirectories(Json::Value& out) override
    {
        out = directories;
        return answer;
    }
    Json::Value directories;
    bool answer = true;
};

// The work group of the name "Backup" only.
class FakeGroupFactory : public Storage::IWorkGroup::IFactory {
public:
    explicit FakeGroupFactory(FakeGroup* group) : m_group(group) { registerFactory(Storage::IWorkGroup::iid()); }
    ~FakeGroupFactory() override { unregisterFactory(Storage::IWorkGroup::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override { return name == "Backup" ? m_group : nullptr; }

private:
    FakeGroup* m_group;
};

class FakeStorageManager : public TFake<Storage::IStorageDeviceManager> {
public:
    bool getDeviceInfos(const char* name, Json::Value& out) override
    {
        EXPECT_STREQ(name, "");
        out = devices;
        return true;
    }
    Json::Value devices{Json::arrayValue};
};

class FakeTask : public TFake<Storage::IBackupTask> {
public:
    bool setDescription(const Json::Value& d) override
    {
        description = d;
        return true;
    }
    bool getID(int32_t& out) override
    {
        out = id;
        return true;
    }
    bool stop() override
    {
        ++stops;
        state = stateAborted;
        return true;
    }
    bool getState(int32_t& out) override
    {
        if (state == -1)
            return false;
        out = state;
        return true;
    }
    bool getTotalSize(uint64_t& out) override
    {
        out = total;
        return true;
    }
    bool getDoneSize(uint64_t& out) override
    {
        out = done;
        return true;
    }
    int32_t id = 0;
    int32_t state = stateRunning;
    uint64_t total = 0, done = 0;
    int stops = 0;
    Json::Value description;
};

// Hands out the task made last; a start makes the next one.
class FakeManager : public TFake<Storage::IBackupManager> {
public:
    bool getTask(int32_t id, Component::TComPtr<Storage::IBackupTask>& out) override
    {
        auto it = tasks.find(id);
        if (it == tasks.end())
            return false;
        it->second->addRef();
        out = Component::TComPtr<Storage::IBackupTask>(it->second, nullptr);
        return true;
    }
    bool startTask(int32_t id) override
    {
        started.push_back(id);
        return startAnswer;
    }
    bool releaseTask(int32_t id) override
    {
        released.push_back(id);
        return tasks.erase(id) == 1;
    }
    std::map<int32_t, FakeTask*> tasks;
    std::vector<int32_t> started, released;
    bool startAnswer = true;
};

const char* const kStart = "Zolva.Device.Record.Backup.Control.Start";
const char* const kStop = "Zolva.Device.Record.Backup.Control.Stop";
const char* const kProgress = "Zolva.Device.Record.Backup.Control.Progress";

class BackupItemsTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("BackupRights", [](const char*) { return true; });
        m_conn->c->ulConnSequenceFlag = 11;
        m_store.spy.tables["BackupCompact"]["Format"] = "mp4";
        m_group.directories = parseJson(R"(["/mnt/usb", "/mnt/net"])");
        m_dirs.dirs["/mnt/usb"].info = parseJson(R"({"DiskMedia": "Local"})");
        m_dirs.dirs["/mnt/net"].info = parseJson(R"({"DiskMedia": "Remote"})");
        m_storage.devices = parseJson(R"([
            {"Media": "DISK", "BUS": "USB", "Partitions": [
                {"Name": "usb disk 1", "MountOn": "/mnt/usb", "Total": 8192.9, "Remain": 3072},
                {"Name": "net", "MountOn": "/mnt/net", "Total": 0, "Remain": 0}]},
            {"Media": "DISK", "BUS": "USB", "Partitions": [{"MountOn": "/mnt/usb"}, {"Name": "b", "MountOn": "/mnt/usb"}]},
            {"Media": "FLASH", "BUS": "ESATA", "Partitions": [
                {"Name": "esata", "MountOn": "/mnt/usb", "Total": 4096000, "Remain": 1024}]}])");
    }

    // Makes the manager's next task, with this id.
    FakeTask& nextTask(int32_t id)
    {
        m_tasks.push_back(std::make_unique<FakeTask>());
        FakeTask& task = *m_tasks.back();
        task.id = id;
        m_manager.tasks[id] = &task;
        m_taskFactory.reset();
        m_taskFactory = std::make_unique<TFakeFactory<Storage::IBackupTask>>(&task);
        return task;
    }

    // The request is read as the protocol's codec reads it, which wants a
    // transaction line.
    std::string start(const std::string& lines)
    {
        return ask("SetParameterValues", kStart, "TransactionID:3\r\n" + lines);
    }

    // The request of one connection on another, of its own session.
    std::string askOn(std::unique_ptr<CoreTest::PairConn>& other, const std::string& method, const char* name)
    {
        std::swap(m_conn, other);
        std::string reply = ask(method, name);
        std::swap(m_conn, other);
        return reply;
    }
    std::unique_ptr<CoreTest::PairConn> otherConnection(uint32_t session)
    {
        auto other = std::make_unique<CoreTest::PairConn>();
        other->c->loggedIn = 1;
        other->c->context = &m_session;
        other->c->ulConnSequenceFlag = session;
        RegisterCompatFilter(other->c);
        return other;
    }

    FakeGroup m_group;
    FakeGroupFactory m_groupFactory{&m_group};
    RecordTest::FakeWorkDirFactory m_dirs;
    FakeStorageManager m_storage;
    TFakeFactory<Storage::IStorageDeviceManager> m_storageFactory{&m_storage};
    RecordTest::FakeFinder m_finder;
    RecordTest::FakeFinderFactory m_finderFactory{&m_finder};
    FakeManager m_manager;
    std::unique_ptr<TFakeFactory<Storage::IBackupManager>> m_managerFactory =
        std::make_unique<TFakeFactory<Storage::IBackupManager>>(&m_manager);
    std::vector<std::unique_ptr<FakeTask>> m_tasks;
    std::unique_ptr<TFakeFactory<Storage::IBackupTask>> m_taskFactory;
};

TEST_F(BackupItemsTest, FormatRecordBothWays)
{
    auto query = [&] { return sendMessage(CoreTest::message(0xA3, "", {{16, 136}})); };
    std::vector<uint8_t> reply = query();
    ASSERT_EQ(reply.size(), 32u + 512u);
    EXPECT_EQ(reply[19], 0);
    EXPECT_EQ(reply[32], 3);
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 33, reply.end()), std::vector<uint8_t>(511, 0));
    m_store.spy.tables["BackupCompact"]["Format"] = "mkv";
    reply = query();
    ASSERT_EQ(reply.size(), 32u);
    EXPECT_EQ(reply[19], 2);

    struct Case {
        size_t size;
        uint8_t format;
        const char* stored;  // null: nothing
    } cases[] = {{512, 2, "avi"}, {512, 0, "dav"}, {512, 9, nullptr}, {511, 1, nullptr}, {513, 1, nullptr}};
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        std::string record(c.size, '\x55');
        record[0] = static_cast<char>(c.format);
        reply = sendMessage(CoreTest::message(0xC1, record, {{16, 136}}));
        ASSERT_EQ(reply.size(), 32u);
        EXPECT_EQ(reply[8], c.stored ? 0 : 1) << c.size << " " << int(c.format);
        Json::Value table = m_store.spy.lastChange("BackupCompact");
        EXPECT_EQ(table.isNull() ? std::string() : table["Format"].asString(), c.stored ? c.stored : "");
    }
}

TEST_F(BackupItemsTest, DeviceListNamesPartitionsOnLocalBackupFolders)
{
    const char* const name = "Zolva.Device.Record.Backup.General";
    EXPECT_EQ(ask("GetParameterValues", name), "FaultCode:OK\r\nDeviceName[0]:usbdisk1\r\nDeviceName[1]:esata\r\n\r\n");
    // No local folder among the devices' mounts, a list that holds no
    // names, a folder without its component, no work group.
    m_dirs.dirs["/mnt/usb"].info["DiskMedia"] = "Remote";
    m_dirs.dirs["/mnt/net"].info["DiskMedia"] = "Local";
    m_storage.devices[0]["Partitions"].resize(1);
    EXPECT_EQ(ask("GetParameterValues", name), "FaultCode:Error\r\n\r\n");
    m_group.directories = parseJson(R"([1])");
    EXPECT_EQ(ask("GetParameterValues", name), "FaultCode:Error\r\n\r\n");
    m_group.directories = parseJson(R"(["/mnt/usb", "/mnt/gone"])");
    EXPECT_EQ(ask("GetParameterValues", name), "FaultCode:Error\r\n\r\n");
}

TEST_F(BackupItemsTest, DeviceInformation)
{
    const char* const name = "Zolva.Device.Record.Backup.Device";
    struct Case {
        const char* device;
        const char* answer;
    } cases[] = {
        // Matched without its blanks; capability and remain in KiB.
        {"usbdisk1", "OK\r\ntype:1\r\nbus:0\r\ncapability:8\r\nremain:3\r\ndirectory:/mnt/usb\r\n"},
        // "ESATA" is reported as bus 3.
        {"esata", "OK\r\ntype:1\r\nbus:3\r\ncapability:4000\r\nremain:1\r\ndirectory:/mnt/usb\r\n"},
        {"usb disk 1", "Error\r\n"},
        {"b", "Error\r\n"},  // its device has no named first partition
        {"none", "Error\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ask("GetParameterValues", name, std::string("DeviceName:") + c.device + "\r\n"),
                  std::string("FaultCode:") + c.answer + "\r\n")
            << c.device;
    // A device whose media is not in the table is passed over; a bus outside
    // the table is reported as 0.
    m_storage.devices[0]["Media"] = "TAPE";
    m_storage.devices[2]["BUS"] = "SCSI";
    m_storage.devices[2]["Partitions"][0]["Name"] = "usbdisk1";
    EXPECT_EQ(ask("GetParameterValues", name, "DeviceName:usbdisk1\r\n"),
              "FaultCode:OK\r\ntype:1\r\nbus:0\r\ncapability:4000\r\nremain:1\r\ndirectory:/mnt/usb\r\n\r\n");
}

TEST_F(BackupItemsTest, SearchConditionsOfAStartRequest)
{
    struct Case {
        const char* lines;
        const char* conditions;
    } cases[] = {
        {"Record.Channel:2\r\nRecord.StreamType:1\r\nRecord.Alarm:0\r\nRecord.StartTime:2020-1-2-3-4-5\r\n"
         "Record.EndTime:2020-1-2-13-0-0\r\nRecord.Type:1\r\nRecord.DriveNo:3\r\nRecord.Cluster:77\r\n"
         "Record.Hint:4\r\n",
         R"([{"Channel": 2, "VideoStream": "Extra1", "Flags": ["Timing"], "Events": ["*"],
              "StartTime": "2020-01-02 03:04:05", "EndTime": "2020-01-02 13:00:00", "Types": ["dav"],
              "Disk": 3, "Cluster": 77, "Partition": 4}])"},
        {"Record.Channel:0\r\nRecord.Alarm:1\r\nRecord.Type:2\r\nRecord.Channel:1\r\nRecord.Alarm:2\r\n"
         "Record.Channel:2\r\nRecord.Alarm:3\r\nRecord.Channel:3\r\nRecord.Alarm:5\r\nRecord.Channel:4\r\n"
         "Record.Alarm:9\r\nRecord.StreamType:4\r\nRecord.Type:3\r\n",
         R"([{"Channel": 0, "Flags": ["Event"], "Events": ["AlarmLocal"], "Types": ["jpg"]},
             {"Channel": 1, "Flags": ["Event"], "Events": ["VideoMotion"]},
             {"Channel": 2, "Flags": ["Card"], "Events": null},
             {"Channel": 3, "Flags": ["Event"], "Events": ["VideoAnalyse"]},
             {"Channel": 4, "Flags": ["Event"], "Events": ["*"]}])"},
        // Lines before the first channel address no condition.
        {"Record.Alarm:1\r\nRecord.Hint:3\r\nRecord.Channel:5\r\nRecord.Type:1\r\n",
         R"([{"Channel": 5, "Types": ["dav"]}])"},
        {"Record.Alarm:1\r\n", "[]"},
    };
    for (const Case& c : cases) {
        Json::Value conditions;
        std::string device;
        Config::parseBackupConditions("TransactionID:1\r\nMethod:SetParameterValues\r\nParameterName:" +
                                          std::string(kStart) + "\r\nDeviceName: usb disk 1\r\n" + c.lines + "\r\n",
                                      conditions, device);
        EXPECT_TRUE(same(conditions, parseJson(c.conditions))) << c.lines << conditions;
        EXPECT_EQ(device, "usbdisk1");
    }
}

// The description, as the backup task received it, compared with the
// expectation by Python's json.
void expectJson(const Json::Value& got, const std::string& want)
{
    char path[] = "/tmp/backup-descriptionXXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(path) << Utils::jsonWriteCompact(got);
    int rc = -1;
    std::string out = TestSupport::runCommand(
        "python3 -c 'import json, sys; got = json.load(open(sys.argv[1])); want = json.loads(sys.argv[2]); "
        "sys.exit(0 if got == want else print(got) or 1)' '" +
            std::string(path) + "' '" + want + "' 2>&1",
        &rc);
    ::unlink(path);
    EXPECT_EQ(rc, 0) << out;
}

TEST_F(BackupItemsTest, StartDescribesTheTaskAndLogsIt)
{
    DVRIPTest::FakeLogTypesBox box;
    box.types.append("BackUp");
    TFakeFactory<Manager::IMagicBox> boxFactory(&box);
    DVRIPTest::FakeLog log;
    TFakeFactory<Manager::ILog> logFactory(&log);
    ASSERT_TRUE(CLogManager::instance()->start());

    m_finder.items = parseJson(R"([{"FilePath": "/rec/a.dav", "Cluster": 8, "StartTime": "2020-01-02 03:00:00"},
        {"FilePath": "/rec/b.dav", "Cluster": 7, "StartTime": "2020-01-02 03:00:00", "VideoStream": "Extra1"}])");
    FakeTask& task = nextTask(41);
    const std::string block = "Record.DriveNo:1\r\nRecord.StartTime:2020-1-2-3-0-0\r\nRecord.EndTime:2020-1-2-4-0-0\r\n";
    EXPECT_EQ(start("DeviceName:usbdisk1\r\nRecord.Channel:2\r\nRecord.Cluster:7\r\n" + block +
                    "Record.Channel:0\r\nRecord.Cluster:9\r\n" + block),
              "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(m_manager.started, std::vector<int32_t>{41});
    expectJson(task.description, R"({"Source": [{"Type": "Local", "Path": "/rec/b.dav"}], "SourceMode": "Single",
        "TargetMode": "Sync", "Target": [{"Type": "Local", "Path": "/mnt/usb"}], "Format": "mp4"})");
    EXPECT_EQ(m_finder.conditions.size(), 2u);
    EXPECT_EQ(m_finder.closes, 2);

    ASSERT_TRUE(DVRIPTest::waitFor([&] { return log.count() == 1; }));
    EXPECT_EQ(log.names[0], "Data.StartBackup");
    const Json::Value& entry = log.datas[0];
    EXPECT_TRUE(same(entry["FileName"], parseJson(R"(["/rec/b.dav"])"))) << entry;
    EXPECT_TRUE(same(entry["Channel"], parseJson("[3]"))) << entry;
    EXPECT_TRUE(same(entry["StreamType"], parseJson(R"(["Extra1"])"))) << entry;
    EXPECT_EQ(entry["User"].asString(), "admin");
    EXPECT_EQ(entry["IP"].asString(), "127.0.0.1");
    EXPECT_EQ(entry["timeType"].asString().size(), 19u);
    EXPECT_TRUE(CLogManager::instance()->stop());

    // A second start while the task runs is refused.
    nextTask(42);
    EXPECT_EQ(start("DeviceName:usbdisk1\r\n"), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(m_manager.started.size(), 1u);
    // Once it ended, a start whose task the manager refuses leaves the
    // connection without a task.
    task.state = Storage::IBackupTask::stateFinished;
    m_manager.startAnswer = false;
    EXPECT_EQ(start("DeviceName:usbdisk1\r\n"), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", kProgress), "FaultCode:Error\r\n\r\n");
}

TEST_F(BackupItemsTest, OnlyTheLastStartingSessionStops)
{
    FakeTask& first = nextTask(1);
    ASSERT_EQ(start("DeviceName:usbdisk1\r\n"), "FaultCode:OK\r\n\r\n");
    // Another session starts its own task: the first one's may no longer
    // be stopped by its own connection.
    std::unique_ptr<CoreTest::PairConn> other = otherConnection(12);
    FakeTask& second = nextTask(2);
    std::swap(m_conn, other);
    ASSERT_EQ(start("DeviceName:usbdisk1\r\n"), "FaultCode:OK\r\n\r\n");
    std::swap(m_conn, other);

    EXPECT_EQ(ask("GetParameterValues", kStop), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(first.stops, 0);
    EXPECT_EQ(ask("GetParameterValues", kProgress), "FaultCode:OK\r\nRemain:0\r\nCapability:0\r\n\r\n");

    EXPECT_EQ(askOn(other, "GetParameterValues", kStop), "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(second.stops, 1);
    EXPECT_EQ(m_manager.released, std::vector<int32_t>{2});
    // The stopped task is gone from its connection.
    EXPECT_EQ(askOn(other, "GetParameterValues", kStop), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(askOn(other, "GetParameterValues", kProgress), "FaultCode:Error\r\n\r\n");
}

TEST_F(BackupItemsTest, ProgressByState)
{
    FakeTask& task = nextTask(5);
    ASSERT_EQ(start("DeviceName:usbdisk1\r\n"), "FaultCode:OK\r\n\r\n");
    struct Case {
        int32_t state;  // -1: getState fails
        uint64_t total, done;
        const char* answer;
    } cases[] = {
        {2, 4096, 1024, "OK\r\nRemain:3\r\nCapability:4\r\n"},
        {6, 4096, 0, "OK\r\nRemain:4\r\nCapability:4\r\n"},
        {3, 4096, 4096, "OK\r\nRemain:0\r\nCapability:4\r\n"},
        {4, 4096, 1024, "Error\r\nRemain:0\r\nCapability:0\r\n"},
        {5, 4096, 1024, "Error\r\nRemain:0\r\nCapability:0\r\n"},
        {-1, 4096, 1024, "Error\r\nRemain:0\r\nCapability:0\r\n"},
        {7, 4096, 1024, "Error\r\n"},
        {2, 4096, 4097, "Error\r\n"},
        // The KiB counts are the low 32 bits.
        {2, (uint64_t(1) << 42) + 2048, 0, "OK\r\nRemain:2\r\nCapability:2\r\n"},
    };
    for (const Case& c : cases) {
        task.state = c.state;
        task.total = c.total;
        task.done = c.done;
        EXPECT_EQ(ask("GetParameterValues", kProgress), std::string("FaultCode:") + c.answer + "\r\n")
            << c.state << " " << c.total << " " << c.done;
    }
}

TEST_F(BackupItemsTest, WithoutTheComponents)
{
    m_group.answer = false;
    EXPECT_EQ(ask("GetParameterValues", "Zolva.Device.Record.Backup.General"), "FaultCode:Error\r\n\r\n");
    m_managerFactory.reset();
    EXPECT_EQ(start("DeviceName:usbdisk1\r\n"), "FaultCode:Error\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", kProgress), "FaultCode:Error\r\n\r\n");
}

TEST_F(BackupItemsTest, FormattingNeedsTheDiskRight)
{
    const char* const name = "Zolva.Device.Record.Backup.FormatDevice";
    EXPECT_EQ(ask("GetParameterValues", name, "Name:usbdisk1\r\n"), "FaultCode:Error\r\n\r\n");
    openConnection("BackupNoDisk", [](const char* right) { return std::string(right) != "MHardisk"; });
    EXPECT_EQ(ask("GetParameterValues", name, "Name:usbdisk1\r\n"), "FaultCode:InValidAuthority\r\n\r\n");
    // The other backup items need no such right.
    EXPECT_EQ(ask("GetParameterValues", "Zolva.Device.Record.Backup.Device", "DeviceName:esata\r\n").substr(0, 12),
              "FaultCode:OK");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
