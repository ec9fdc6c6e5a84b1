// The storage sub-types of 0xA4 (disks, backup devices, storage summary,
// SMART values) and the packed record time, with storage components of the
// test's own.
#include <map>
#include <memory>

#include "dvrip/src/core/PackedTime.h"
#include "dvrip/src/query/tests/QueryFakes.h"
#include "dvrip/src/query/tests/QueryTestSupport.h"
#include "dvrip/src/record/tests/RecordFakes.h"
#include "infra/infra3/SystemTime.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {
namespace vl_test_StorageQueriesTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;
using RecordTest::FakeWorkDir;
using RecordTest::FakeWorkDirFactory;

Json::Value json(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

Infra::SystemTime at(int y, int mo, int d, int h, int mi, int s)
{
    Infra::SystemTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

TEST(PackedTime, PacksAndUnpacks)
{
    EXPECT_EQ(packDvripTime(at(2017, 3, 5, 14, 7, 9)), 0x44CAE1C9u);
    const Infra::SystemTime cases[] = {at(2000, 1, 1, 0, 0, 0), at(2063, 12, 31, 23, 59, 59),
                                       at(2038, 1, 1, 0, 0, 0), at(2017, 3, 5, 14, 7, 9)};
    for (const Infra::SystemTime& t : cases) {
        Infra::SystemTime back = unpackDvripTime(packDvripTime(t));
        EXPECT_EQ(std::make_tuple(back.year, back.month, back.day, back.hour, back.minute, back.second),
                  std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second));
    }
    // A year out of range is held at the nearer end and leaves the other
    // fields alone.
    EXPECT_EQ(packDvripTime(at(2100, 3, 5, 14, 7, 9)), packDvripTime(at(2063, 3, 5, 14, 7, 9)));
    EXPECT_EQ(packDvripTime(at(1970, 3, 5, 14, 7, 9)), packDvripTime(at(2000, 3, 5, 14, 7, 9)));
    EXPECT_EQ(packDvripTime(at(0, 0, 0, 0, 0, 0)), 0u);
}

class FakeDeviceManager : public TFake<Storage::IStorageDeviceManager> {
public:
    bool getDeviceInfos(const char*, Json::Value& out) override
    {
        out = devices;
        return true;
    }
    Json::Value devices{Json::arrayValue};
};

class FakeDisk : public TFake<Storage::IDevStorage> {
public:
    bool getDeviceInfo(Json::Value& out) override
    {
        out = info;
        return true;
    }
    bool getSmartValue(Json::Value& out) override
    {
        out = smart;
        return smartAnswer;
    }
    Json::Value info;
    Json::Value smart{Json::arrayValue};
    bool smartAnswer = true;
};

class FakeDiskFactory : public Storage::IDevStorage::IFactory {
public:
    FakeDiskFactory() { registerFactory(Storage::IDevStorage::iid()); }
    ~FakeDiskFactory() override { unregisterFactory(Storage::IDevStorage::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        return name == "sda" ? &disk : nullptr;
    }
    Component::IUnknown* create(int) override { return nullptr; }
    FakeDisk disk;
};

// The storage names its devices for the device-information lookup of
// sub-type 34.
class FakeDeviceNames : public TFake<Storage::IStorage> {
public:
    bool getDeviceNames(Json::Value& out) override
    {
        out = names;
        return true;
    }
    Json::Value names{Json::arrayValue};
};

class StorageQueriesTest : public QueryFixture {};

TEST_F(StorageQueriesTest, ThisDevicesAnswers)
{
    // The device manager lists nothing: the summary of no disks, for
    // sub-types 2 and 8 alike.
    Bytes summary(288, 0);
    summary[8] = 255;
    EXPECT_EQ(sysInfo(2), concat(header({{0, 0xB4}, {8, 2}, {18, 1}}, 288), summary));
    EXPECT_EQ(sysInfo(8), concat(header({{0, 0xB4}, {8, 8}, {18, 1}}, 288), summary));
    EXPECT_EQ(sysInfo(6), header({{0, 0xB4}, {8, 6}, {16, 2}}));
    EXPECT_EQ(sysInfo(34, {{12, 0}}), header({{0, 0xB4}, {8, 34}, {16, 2}}));
}

TEST_F(StorageQueriesTest, DiskRecords)
{
    FakeDeviceManager manager;
    TFakeFactory<Storage::IStorageDeviceManager> managerFactory(&manager);
    FakeWorkDirFactory dirs;
    FakeWorkDir& a = dirs.dirs["/mnt/a"];
    a.start = at(2017, 3, 5, 14, 7, 9);
    a.end = at(2017, 4, 1, 0, 0, 0);
    a.group = "ReadOnlyGroup";
    FakeWorkDir& b = dirs.dirs["/mnt/b"];
    b.start = at(2016, 1, 1, 0, 0, 0);
    b.end = at(2017, 3, 6, 0, 0, 0);
    b.current = true;
    b.error = true;
    manager.devices = json(R"([
        {"Name": "usb", "BUS": "USB", "Media": "DISK", "PhysicNo": 1,
         "Partitions": [{"Name": "u0", "MountOn": "/mnt/u", "Total": 1048576, "Remain": 0}]},
        {"Name": "sda", "BUS": "SATA", "Media": "DISK", "PhysicNo": 20,
         "Partitions": [{"Name": "p0", "MountOn": "/mnt/a", "Total": 3145728, "Remain": 1048576},
                        {"Name": "p1", "MountOn": "/mnt/b", "Total": 2097152, "Remain": 1048576}]},
        {"Name": "sda", "BUS": "SATA", "Media": "DISK", "PhysicNo": 3, "Partitions": [{"Name": "x"}]},
        {"Name": "mmc", "BUS": "MMC", "Media": "FLASH", "PhysicNo": 2,
         "Partitions": [{"Name": "m0", "MountOn": "/mnt/none", "Total": 1048576, "Remain": 1048576}]},
        {"Name": "raid", "BUS": "RAID", "Media": "RAID", "PhysicNo": 255}
    ])");

    Bytes data = sysInfoData(2);
    ASSERT_EQ(data.size(), 288u + 2 * 48);
    EXPECT_EQ(readLE32(&data[0]), 3u);  // sda, mmc and the raid without partitions
    EXPECT_EQ(readLE32(&data[8]), 255u);
    EXPECT_EQ(readLE32(&data[16]), 0u);                     // the USB device in front
    EXPECT_EQ(readLE32(&data[16 + 8]), 5u * 1048576 / 512);  // sda, second in the list
    EXPECT_EQ(readLE32(&data[16 + 24]), 1048576u / 512);     // mmc, fourth
    EXPECT_EQ(readLE32(&data[272]), packDvripTime(b.start));
    EXPECT_EQ(readLE32(&data[276]), packDvripTime(a.end));
    EXPECT_EQ(readLE32(&data[280]), 6u);
    EXPECT_EQ(readLE32(&data[284]), 3u);

    const uint8_t* sda = &data[288];
    EXPECT_EQ(readLE32(sda + 0), 0u);  // the last partition's group decides
    EXPECT_EQ(readLE32(sda + 4), 1u);
    EXPECT_EQ(readLE32(sda + 8), 1u);
    EXPECT_EQ(readLE32(sda + 12), packDvripTime(b.start));
    EXPECT_EQ(readLE32(sda + 16), packDvripTime(a.end));
    EXPECT_EQ(readLE32(sda + 32), 5u);
    EXPECT_EQ(readLE32(sda + 36), 2u);
    EXPECT_EQ(readLE32(sda + 40), 1u);
    EXPECT_EQ(readLE32(sda + 44), 0x140000u);
    const uint8_t* mmc = &data[288 + 48];
    EXPECT_EQ(readLE32(mmc + 4), 0u);
    EXPECT_EQ(readLE32(mmc + 12), 0u);  // no work directory: no times
    EXPECT_EQ(readLE32(mmc + 44), 2u);

    b.group = "ReadOnly";
    data = sysInfoData(2);
    ASSERT_EQ(data.size(), 288u + 2 * 48);
    EXPECT_EQ(readLE32(&data[288]), 1u);

    // Sub-type 8 without a compact is the same reply under its own number.
    EXPECT_EQ(sysInfoData(8), data);
}

TEST_F(StorageQueriesTest, CompactRecordsAreBounded)
{
    class Compact : public TFake<Zolva2ProtocolCompact::IQuerySysInfoCompact> {
    public:
        bool getBackupInfo(uint8_t* buffer, int32_t& count, uint8_t& flag) override
        {
            std::memset(buffer, 0xAB, 10 * 192);
            count = backups;
            flag = 7;
            return true;
        }
        bool getStorageInfo(uint8_t* buffer, uint32_t& length) override
        {
            std::memset(buffer, 0xCD, 64);
            length = storageLength;
            return answer;
        }
        int32_t backups = 0;
        uint32_t storageLength = 0;
        bool answer = true;
    } compact;
    TFakeFactory<Zolva2ProtocolCompact::IQuerySysInfoCompact> factory(&compact);

    compact.backups = 2;
    Bytes reply = sysInfo(6);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 32), header({{0, 0xB4}, {8, 6}, {9, 7}}, 384));
    EXPECT_EQ(reply.size(), 32u + 384);
    for (int32_t count : {11, 100000, -5}) {
        compact.backups = count;
        reply = sysInfo(6);
        EXPECT_EQ(reply.size(), 32u + (count > 0 ? 1920 : 0)) << count;
        EXPECT_EQ(readLE32(&reply[4]), reply.size() - 32) << count;
    }

    compact.storageLength = 40;
    EXPECT_EQ(sysInfoData(8), Bytes(40, 0xCD));
    compact.storageLength = 5000;
    EXPECT_EQ(sysInfoData(8), Bytes(64, 0xCD));
    compact.answer = false;
    EXPECT_EQ(sysInfo(8), header({{0, 0xB4}, {8, 8}, {16, 2}}));
}

TEST_F(StorageQueriesTest, SmartValues)
{
    FakeDeviceNames storage;
    TFakeFactory<Storage::IStorage> storageFactory(&storage);
    FakeDiskFactory disks;
    storage.names = json(R"(["sda"])");
    disks.disk.info = json(R"({"Name": "sda", "PhysicNo": 0, "Module": "ST1000DM003-1ER162 and more than 31 chars",
                               "SerialNo": "Z4Y", "Firmware": 7, "State": "Error"})");
    std::string longName(70, 'n');
    disks.disk.smart = json(R"([
        {"ID": 5, "Current": 100, "Worst": 99, "Threshold": 36, "Name": "", "Raw": "0000000012", "Predict": -1},
        {"ID": "5", "Current": 1.5, "Worst": true, "Threshold": -2, "Raw": 12, "Predict": 2},
        {"ID": 194}
    ])");
    disks.disk.smart[1]["Name"] = longName;

    Bytes data = sysInfoData(34, {{12, 0}});
    ASSERT_EQ(data.size(), 872u);
    Bytes disk(248, 0);
    std::memcpy(&disk[0], "ST1000DM003-1ER162 and more than", 31);
    std::memcpy(&disk[32], "Z4Y", 3);
    disk[112] = 1;  // "Error"; a number "Firmware" leaves its field empty
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 248), disk);

    Bytes first(208, 0);
    first[0] = 5;
    first[1] = 100;
    first[2] = 99;
    first[3] = 36;
    std::memcpy(&first[68], "0000000", 7);
    writeLE32(&first[76], 0xFFFFFFFF);
    EXPECT_EQ(Bytes(data.begin() + 248, data.begin() + 456), first);
    Bytes second(208, 0);
    second[3] = 0xFE;
    std::memset(&second[4], 'n', 63);
    writeLE32(&second[76], 2);
    EXPECT_EQ(Bytes(data.begin() + 456, data.begin() + 664), second);
    EXPECT_EQ(data[664], 194);

    disks.disk.info["State"] = "Normal";
    EXPECT_EQ(readLE32(&sysInfoData(34, {{12, 0}})[112]), 0u);

    const Bytes refused = header({{0, 0xB4}, {8, 34}, {16, 2}});
    EXPECT_EQ(sysInfo(34, {{12, 1}}), refused);  // no disk of that number
    disks.disk.smartAnswer = false;
    EXPECT_EQ(sysInfo(34, {{12, 0}}), refused);
    disks.disk.smartAnswer = true;
    disks.disk.smart = json(R"({"ID": 5})");
    EXPECT_EQ(sysInfo(34, {{12, 0}}), refused);
    disks.disk.smart = Json::Value();
    EXPECT_EQ(sysInfoData(34, {{12, 0}}).size(), 248u);
}

}  // namespace
}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
