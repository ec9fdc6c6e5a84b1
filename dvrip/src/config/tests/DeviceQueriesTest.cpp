#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "app/local/IDevVideoEnc.h"
#include "app/local/IDevVideoIn.h"
#include "app/local/IStorage.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/config/DVRIPConfigManager.h"
#include "dvrip/src/config/DeviceQueries.h"
#include "dvrip/src/config/tests/EveryKindSpec.h"
#include "dvrip/src/config/tests/ConverterTestSupport.h"
#include "dvrip/src/config/tests/SpyConfigManager.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DeviceQueriesTest {

using ConfigTest::converter;
using ConfigTest::parseJson;

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;



// --- disk information ---------------------------------------------------------

class FakeStorage : public TFake<Storage::IStorage> {
public:
    bool getDeviceNames(Json::Value& out) override
    {
        out = names;
        return answer;
    }
    Json::Value names;
    bool answer = true;
};

class FakeDisk : public TFake<Storage::IDevStorage> {
public:
    FakeDisk(const std::string& text, bool answer) : info(parseJson(text)), answer(answer) {}
    bool getDeviceInfo(Json::Value& out) override
    {
        out = info;
        return answer;
    }
    Json::Value info;
    bool answer;
};

// Hands out the disk of a name; other names have no component.
class FakeDiskFactory : public Storage::IDevStorage::IFactory {
public:
    FakeDiskFactory() { registerFactory(Storage::IDevStorage::iid()); }
    ~FakeDiskFactory() override { unregisterFactory(Storage::IDevStorage::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const std::string& name) override
    {
        auto it = disks.find(name);
        return it == disks.end() ? nullptr : it->second.get();
    }
    Component::IUnknown* create(int) override { return nullptr; }
    std::map<std::string, std::unique_ptr<FakeDisk>> disks;
};

class DiskInfo : public ::testing::Test {
protected:
    ConfigTest::CFrameworkUp m_framework;
    FakeStorage m_storage;
    std::unique_ptr<TFakeFactory<Storage::IStorage>> m_storageFactory =
        std::make_unique<TFakeFactory<Storage::IStorage>>(&m_storage);
    FakeDiskFactory m_disks;

    void disk(const std::string& name, const std::string& info, bool answer = true)
    {
        m_disks.disks[name] = std::make_unique<FakeDisk>(info, answer);
    }
};

TEST_F(DiskInfo, TheFirstDeviceWithTheNumberWins)
{
    m_storage.names = parseJson(R"(["real", 2, "none", "refuses", "text", "first", "second", "flag"])");
    disk("real", R"({"Name":"real","PhysicNo":2.0})");
    disk("refuses", R"({"Name":"refuses","PhysicNo":2})", false);
    disk("text", R"({"Name":"text","PhysicNo":"2"})");
    disk("first", R"({"Name":"first","PhysicNo":2,"Partitions":[{"Name":"p0"}]})");
    disk("second", R"({"Name":"second","PhysicNo":2})");
    disk("flag", R"({"Name":"flag","PhysicNo":true})");

    Json::Value out;
    ASSERT_TRUE(converter().getDeviceInfo(2, out));
    EXPECT_EQ(Utils::jsonWriteCompact(out), "{\"Name\":\"first\",\"Partitions\":[{\"Name\":\"p0\"}],\"PhysicNo\":2}\n");
    ASSERT_TRUE(converter().getDeviceInfo(1, out));
    EXPECT_EQ(out["Name"].asString(), "flag");

    out = "untouched";
    EXPECT_FALSE(converter().getDeviceInfo(3, out));
    EXPECT_EQ(out.asString(), "untouched");
}

TEST_F(DiskInfo, ABrokenListFindsNothing)
{
    disk("sda", R"({"Name":"sda","PhysicNo":0})");
    Json::Value out;
    for (const char* names : {"null", R"({"sda":1})", R"("sda")"}) {
        m_storage.names = parseJson(names);
        EXPECT_FALSE(converter().getDeviceInfo(0, out)) << names;
    }
    m_storage.names = parseJson(R"(["sda"])");
    m_storage.answer = false;
    EXPECT_FALSE(converter().getDeviceInfo(0, out));
    m_storage.answer = true;
    EXPECT_TRUE(converter().getDeviceInfo(0, out));
    m_storageFactory.reset();
    EXPECT_FALSE(converter().getDeviceInfo(0, out));
}

// --- storage-group hold time ---------------------------------------------------

TEST(StorageGroupHoldTime, TheShortestIntegralHoldTime)
{
    ConfigTest::CSpyStore store;
    struct Case {
        const char* groups;
        bool found;
        int32_t hold;
    } cases[] = {
        {R"([{"FileHoldTime":30},{"FileHoldTime":7},{"FileHoldTime":15}])", true, 7},
        // A group without a hold time is skipped, the first one too.
        {R"([{},{"FileHoldTime":30},{"FileHoldTime":9}])", true, 9},
        {R"([{"FileHoldTime":2.5},{"FileHoldTime":9}])", true, 9},
        {R"([{"FileHoldTime":"3"},{"FileHoldTime":true},{"FileHoldTime":5}])", true, 1},
        {R"([{"FileHoldTime":-1},{"FileHoldTime":5}])", true, 5},
        {R"([{"FileHoldTime":-1}])", true, -1},
        {R"([7, {"FileHoldTime":null}])", false, 0},
        {"[]", false, 0},
        {"null", false, 0},
    };
    for (const Case& c : cases) {
        store.spy.tables["StorageGroup"] = parseJson(c.groups);
        int32_t hold = 99;
        EXPECT_EQ(converter().getShortestStorageGroupFileHoldTime(hold), c.found) << c.groups;
        EXPECT_EQ(hold, c.hold) << c.groups;
    }

    int32_t hold = 99;
    store.spy.tables["StorageGroup"] = parseJson(R"({"FileHoldTime":1})");
    EXPECT_FALSE(converter().getShortestStorageGroupFileHoldTime(hold));
    store.spy.refused.insert("StorageGroup");
    EXPECT_FALSE(converter().getShortestStorageGroupFileHoldTime(hold));
    EXPECT_EQ(hold, 99);
}

TEST(StorageGroupHoldTime, NoConfigurationManager)
{
    ConfigTest::CFrameworkUp framework;
    int32_t hold = 99;
    EXPECT_FALSE(converter().getShortestStorageGroupFileHoldTime(hold));
    EXPECT_EQ(hold, 99);
}

// --- sync-chip information -----------------------------------------------------

class FakeEncoder : public TFake<Media::IDevVideoEnc> {
public:
    bool getChipsLadenBitrate(unsigned int& bitrate) override
    {
        if (!answer)
            return Media::IDevVideoEnc::getChipsLadenBitrate(bitrate);
        bitrate = capacity;
        return true;
    }
    unsigned int capacity = 0;
    bool answer = true;
};

// Encoders for the channels below `channels`.
class FakeEncoderFactory : public Media::IDevVideoEnc::IFactory {
public:
    explicit FakeEncoderFactory(FakeEncoder* encoder) : m_encoder(encoder)
    {
        registerFactory(Media::IDevVideoEnc::iid());
    }
    ~FakeEncoderFactory() override { unregisterFactory(Media::IDevVideoEnc::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int channel, int, int) override { return channel < channels ? m_encoder : nullptr; }
    int channels = 1000;

private:
    FakeEncoder* m_encoder;
};

class FakeVideoIn : public TFake<Media::IDevVideoIn> {
public:
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return true;
    }
    Json::Value caps;
};

using FakeVideoInFactory = DVRIPTest::TFakeCountedFactory<Media::IDevVideoIn>;

class SyncChip : public ::testing::Test {
protected:
    void SetUp() override { CDVRIPMagicBox::instance()->setCountsForTest(4, 0); }

    ConfigTest::CFrameworkUp m_framework;
    FakeEncoder m_encoder;
    std::unique_ptr<FakeEncoderFactory> m_encoders = std::make_unique<FakeEncoderFactory>(&m_encoder);
    FakeVideoIn m_input;
    std::unique_ptr<FakeVideoInFactory> m_inputs = std::make_unique<FakeVideoInFactory>(&m_input);
};

TEST_F(SyncChip, CapacityIsKeptWholeAndCapped)
{
    struct Case {
        unsigned int capacity;
        uint32_t field;
    } cases[] = {
        {100, 6400},
        {4194303, 268435392},
        {4194304, 268435456},
        {67108863, 4294967232u},
        {67108864, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        m_encoder.capacity = c.capacity;
        tagSyncChipInfo info;
        EXPECT_EQ(converter().getSyncChipChannelsInfo(info), 1);
        EXPECT_EQ(info.capacity, c.field) << c.capacity;
        EXPECT_EQ(info.filled, 1);
    }
    // An encoder that cannot tell reports none.
    m_encoder.answer = false;
    tagSyncChipInfo info;
    info.capacity = 5;
    EXPECT_EQ(converter().getSyncChipChannelsInfo(info), 1);
    EXPECT_EQ(info.capacity, 0u);
}

TEST_F(SyncChip, ChannelsWithAnEncoderAndTheSyncChipFlag)
{
    struct Case {
        int encoders;
        const char* caps;
        uint16_t channels;
        uint16_t flag;
    } cases[] = {
        {1000, R"({"SyncChipChannels":2})", 4, 1},
        {3, R"({"MaxWidth":1920})", 3, 0},
        {1, R"({"SyncChipChannels":"3"})", 1, 0},
        {1, R"({"SyncChipChannels":0})", 1, 0},
    };
    for (const Case& c : cases) {
        m_encoders->channels = c.encoders;
        m_input.caps = parseJson(c.caps);
        tagSyncChipInfo info;
        EXPECT_EQ(converter().getSyncChipChannelsInfo(info), 1) << c.caps;
        EXPECT_EQ(info.channels, c.channels) << c.caps;
        EXPECT_EQ(info.syncChip, c.flag) << c.caps;
    }

    // The wire record of capacity 4194304 on four encoders with the flag.
    m_encoders->channels = 1000;
    m_encoder.capacity = 4194304;
    m_input.caps = parseJson(R"({"SyncChipChannels":1})");
    tagSyncChipInfo info;
    ASSERT_EQ(converter().getSyncChipChannelsInfo(info), 1);
    uint8_t record[kSyncChipRecordSize + 1] = {};
    record[kSyncChipRecordSize] = 0xEE;
    packSyncChipInfo(info, record);
    EXPECT_EQ(ConfigTest::hexOf(record, sizeof record), ConfigTest::recordFixture("syncchip") + "ee");
}

TEST_F(SyncChip, AMissingComponentLeavesTheRecord)
{
    tagSyncChipInfo info;
    info.capacity = 7;
    m_inputs.reset();
    EXPECT_EQ(converter().getSyncChipChannelsInfo(info), 0);
    m_encoders->channels = 0;  // none for channel 0
    m_inputs = std::make_unique<FakeVideoInFactory>(&m_input);
    EXPECT_EQ(converter().getSyncChipChannelsInfo(info), 0);
    EXPECT_EQ(info.capacity, 7u);
    EXPECT_EQ(info.filled, 0);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
