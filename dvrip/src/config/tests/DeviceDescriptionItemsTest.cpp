// The device-description items of the 0xF4 protocol through a connection:
// video standard and output resolution, recording abilities, the vendor's
// stream-media protocol and the sub-modules.
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "app/local/IMagicBox.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/CompatFilter.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/config/CmdsConfigUpdate.h"
#include "dvrip/src/config/tests/F4TestSupport.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DeviceDescriptionItemsTest {

class FakeBox : public DVRIPTest::TFake<Manager::IMagicBox> {
public:
    bool getProductDefinition(const char* name, Json::Value& value) override
    {
        value = definitions.isMember(name) ? definitions[name] : Json::Value();
        return true;
    }
    Json::Value definitions{Json::objectValue};
};

Json::Value parse(const char* text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

class FakeDisk : public DVRIPTest::TFake<Storage::IDevStorage> {
public:
    bool getDeviceInfo(Json::Value& out) override
    {
        out = info;
        return true;
    }
    bool getBadBlock(const char* partition, uint64_t& count) override
    {
        count = bad.count(partition) ? bad[partition] : 0;
        return true;
    }
    Json::Value info;
    std::map<std::string, uint64_t> bad;
};

// The disks by name; names lists what the factory collects.
class FakeDiskFactory : public Storage::IDevStorage::IFactory {
public:
    FakeDiskFactory() { registerFactory(Storage::IDevStorage::iid()); }
    ~FakeDiskFactory() override { unregisterFactory(Storage::IDevStorage::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        auto it = disks.find(name);
        return it == disks.end() ? nullptr : &it->second;
    }
    Component::IUnknown* create(int) override { return nullptr; }
    bool getCollect(Json::Value& out) override
    {
        out = names;
        return true;
    }
    std::map<std::string, FakeDisk> disks;
    Json::Value names{Json::arrayValue};
};

class DeviceDescriptionTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        openConnection("DescRights", [](const char*) { return true; });
        m_store.spy.tables["VideoStandard"] = "PAL";
        m_store.spy.tables["VideoOut"] = parse(R"([{"Mode": {"Width": 1280, "Height": 720}}, {"Mode": {}}])");
    }

    FakeBox m_box;
    DVRIPTest::TFakeFactory<Manager::IMagicBox> m_boxFactory{&m_box};
};

const char* const kVideo = "Zolva.Device.VideoOut.General";

TEST_F(DeviceDescriptionTest, VideoStandardQuery)
{
    m_box.definitions["VideoStandards"] = parse(R"(["PAL", "NTSC", "HD"])");
    const std::string head = "FaultCode:OK\r\nSupportItem:PAL\r\nSupportItem:NTSC\r\nDefaultItem:PAL\r\n"
                             "SupportResolution:18\r\nSupportResolution:12\r\nSupportResolution:17\r\n";
    EXPECT_EQ(ask("GetParameterNames", kVideo), head + "DefaultResolution:17\r\n\r\n");
    struct Case {
        int width, height;
        const char* line;
    } cases[] = {{704, 480, "DefaultResolution:0\r\n"}, {960, 480, "DefaultResolution:28\r\n"},
                 {960, 481, ""}, {640, 0, ""}};
    for (const Case& c : cases) {
        m_store.spy.tables["VideoOut"][0]["Mode"]["Width"] = c.width;
        m_store.spy.tables["VideoOut"][0]["Mode"]["Height"] = c.height;
        EXPECT_EQ(ask("GetParameterNames", kVideo), head + c.line + "\r\n") << c.width << "x" << c.height;
    }
}

TEST_F(DeviceDescriptionTest, VideoStandardChange)
{
    struct Case {
        const char* lines;
        const char* standard;  // null: not written
        int width, height;     // 0: the outputs stay
        const char* fault;
    } cases[] = {
        {"DefaultItem:0\r\nDefaultResolution:18\r\n", "PAL", 1920, 1080, "OK"},
        {"DefaultItem:1\r\nDefaultResolution:0\r\n", "NTSC", 704, 480, "OK"},
        // No NTSC height for code 18, no row for code 40: the outputs stay.
        {"DefaultItem:1\r\nDefaultResolution:18\r\n", "NTSC", 0, 0, "Error"},
        {"DefaultItem:0\r\nDefaultResolution:40\r\n", "PAL", 0, 0, "Error"},
        // An unknown standard is not written and counts as NTSC.
        {"DefaultItem:5\r\nDefaultResolution:1\r\n", nullptr, 352, 480, "OK"},
    };
    for (const Case& c : cases) {
        m_store.spy.changes.clear();
        EXPECT_EQ(ask("SetParameterNames", kVideo, c.lines), std::string("FaultCode:") + c.fault + "\r\n\r\n")
            << c.lines;
        Json::Value standard = m_store.spy.lastChange("VideoStandard");
        EXPECT_EQ(standard.isNull() ? std::string() : standard.asString(), c.standard ? c.standard : "") << c.lines;
        Json::Value out = m_store.spy.lastChange("VideoOut");
        if (c.width == 0) {
            EXPECT_TRUE(out.isNull()) << c.lines;
            continue;
        }
        for (Json::ArrayIndex i = 0; i < 2; ++i) {
            EXPECT_EQ(out[i]["Mode"]["Width"], c.width) << c.lines;
            EXPECT_EQ(out[i]["Mode"]["Height"], c.height) << c.lines;
        }
    }
}

TEST_F(DeviceDescriptionTest, VideoStandardChangeKeepsOutputsOfAnotherKind)
{
    m_store.spy.tables["VideoOut"] = parse(R"([{"Mode": 5}, "x", {"Mode": {"Width": 1}}])");
    EXPECT_EQ(ask("SetParameterNames", kVideo, "DefaultItem:0\r\nDefaultResolution:18\r\n"), "FaultCode:OK\r\n\r\n");
    EXPECT_EQ(m_store.spy.lastChange("VideoOut"),
              parse(R"([{"Mode": 5}, "x", {"Mode": {"Width": 1920, "Height": 1080}}])"));
}

TEST_F(DeviceDescriptionTest, RecordGeneralStreamMediaAndSubModules)
{
    const std::string record = "IsAlarmRecord:1\r\nIsMoveDetectRecord:1\r\nIsLocalStore:";
    EXPECT_EQ(ask("GetParameterValues", "Zolva.Device.Record.General"),
              "FaultCode:OK\r\nIsGeneralRecord:0\r\n" + record +
                  "0\r\nIsRemoteStore:0\r\nIsRedunancyStore:0\r\nIsLocalurgentStore:0\r\n\r\n");
    m_box.definitions["IsGeneralRecord"] = true;
    m_box.definitions["IsLocalStore"] = true;
    EXPECT_EQ(ask("GetParameterValues", "Zolva.Device.Record.General"),
              "FaultCode:OK\r\nIsGeneralRecord:1\r\n" + record +
                  "1\r\nIsRemoteStore:0\r\nIsRedunancyStore:0\r\nIsLocalurgentStore:0\r\n\r\n");

    EXPECT_EQ(ask("GetParameterNames", "Zolva.Device.StreamMedia.Info"), "FaultCode:Error\r\n\r\n");
    m_box.definitions["Vendor"] = "KVR";
    EXPECT_EQ(ask("GetParameterNames", "Zolva.Device.StreamMedia.Info"), "FaultCode:OK\r\nProtocolType:SIP\r\n\r\n");
    EXPECT_EQ(ask("GetParameterValues", "Zolva.Device.StreamMedia.Info"), "FaultCode:Error\r\n\r\n");

    const char* const modules = "Zolva.Device.SysInfo.Query.SubModules";
    EXPECT_EQ(ask("GetParameterNames", modules), "FaultCode:OK\r\n SubModuleNum:0\r\n\r\n");
    m_store.spy.tables["SubModules"] =
        parse(R"([{"ModuleName": "DSP", "HardWareVersion": "1.0", "SoftwareVersion": "2.3"}])");
    EXPECT_EQ(ask("GetParameterNames", modules),
              "FaultCode:OK\r\n SubModuleNum:1\r\nModuleName:DSP\r\nHardWareVersion:1.0\r\nSoftwareVersion:2.3\r\n\r\n");
    m_store.spy.refused.insert("SubModules");
    EXPECT_EQ(ask("GetParameterNames", modules), "FaultCode:Error\r\n\r\n");
}

TEST_F(DeviceDescriptionTest, DiskDamageLevels)
{
    const char* const name = "Zolva.Device.IDEInfo.Query.ExtInfo";
    FakeDiskFactory factory;
    EXPECT_EQ(ask("GetParameterValues", name), "FaultCode:Error\r\n\r\n");
    const uint64_t mega2 = uint64_t(1) << 21;
    struct Disk {
        const char* name;
        const char* info;
        std::map<std::string, uint64_t> bad;
    } disks[] = {
        {"sda", R"({"PhysicNo": 0, "Volume": "PhysicalVolume", "Partitions": [{"Name": "sda1"}]})", {}},
        {"sdb", R"({"PhysicNo": 1, "Volume": "RaidVolume", "Partitions": [{"Name": "sdb1"}, {"Name": "sdb2"}]})",
         {{"sdb1", mega2}, {"sdb2", mega2}}},
        {"sdc", R"({"PhysicNo": 2, "Volume": "iSCSI", "Partitions": [{"Name": "sdc1"}]})", {{"sdc1", 5 * mega2}}},
        // The sum is kept in 32 bits: 2^32 bad blocks read as none.
        {"sdd", R"({"PhysicNo": 3, "Partitions": [{"Name": "sdd1"}]})", {{"sdd1", uint64_t(1) << 32}}},
    };
    for (const Disk& d : disks) {
        factory.disks[d.name].info = parse(d.info);
        factory.disks[d.name].bad = d.bad;
        factory.names.append(d.name);
    }
    EXPECT_EQ(ask("GetParameterValues", name), "FaultCode:OK\r\nDiskDamageLevel:1:0&&20:1&&27:3&&4:0\r\n\r\n\r\n");
    // A listed device without a component ends the answer as a failure.
    factory.names.append("sdz");
    EXPECT_EQ(ask("GetParameterValues", name), "FaultCode:Error\r\nDiskDamageLevel:1:0&&20:1&&27:3&&4:0\r\n");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
