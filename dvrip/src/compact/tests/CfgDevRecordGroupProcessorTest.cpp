// The "DevRecordGroup" processor: every channel's camera, name, storage
// group and recording state, each channel from its own sources only.
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/local/ILogicDeviceManager.h"
#include "app/local/IRecordManager.h"
#include "dvrip/src/compact/f5compact/f5configs/CfgDevRecordGroupProcessor.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CfgDevRecordGroupProcessorTest {

using DVRIPTest::TFake;
using DVRIPTest::TFakeFactory;

class FakeLogicDevices : public TFake<DeviceManager::ILogicDeviceManager> {
public:
    bool getChannel(int channel, Json::Value& out) override
    {
        if (!Utils::jsonHasMember(cameras, std::to_string(channel)))
            return false;
        out = cameras[std::to_string(channel)];
        return true;
    }
    Json::Value cameras;  // by channel number as text
};

class FakeRecorder : public TFake<Record::IRecordManager> {
public:
    bool getState(int channel, bool& out) override
    {
        out = recording.count(channel) != 0;
        return true;
    }
    std::set<int> recording;
};

class CfgDevRecordGroupProcessorTest : public DVRIPTest::F5Fixture {
protected:
    void SetUp() override
    {
        F5Fixture::SetUp();
        DVRIPTest::RecordingConfigManager& config = recordSubmissions();
        config.tables["StorageGroup"] = parse(R"([{"GroupName":"g0"}])");
        config.tables["VideoIn"] = parse(R"([{"Address":"a0"},{"Name":"b"}])");
        m_devices.cameras = parse(R"({"0":{"Name":"cam0","DeviceInfo":{"Address":"cam-a.local"}},
                                      "1":{"Name":"cam1","Type":"Local"}})");
        m_recorder.recording = {0};
        // After the device's own components, so that these take their place.
        m_devicesFactory = std::make_unique<TFakeFactory<DeviceManager::ILogicDeviceManager>>(&m_devices);
        m_recorderFactory = std::make_unique<TFakeFactory<Record::IRecordManager>>(&m_recorder);
    }

    CfgDevRecordGroupProcessor m_processor{22};
    FakeLogicDevices m_devices;
    FakeRecorder m_recorder;
    std::unique_ptr<TFakeFactory<DeviceManager::ILogicDeviceManager>> m_devicesFactory;
    std::unique_ptr<TFakeFactory<Record::IRecordManager>> m_recorderFactory;
};

TEST_F(CfgDevRecordGroupProcessorTest, EveryChannelFromItsOwnSources)
{
    Json::Value table;
    ASSERT_EQ(m_processor.Cfg2Table(table, 1, 22), 1);
    // Channel 1 has no address, name or storage group of its own, and
    // shows none of channel 0's.
    EXPECT_EQ(text(table), text(parse(R"([
        {"DevRecord":{"DevName":"cam0","DevIP":"cam-a.local","ChanID":"0","ChanName":"a0",
                      "StoragePosition":"g0","Status":1}},
        {"DevRecord":{"DevName":"cam1","ChanID":"1","Status":2}}])")));

    // A channel without a usable camera entry keeps what the request had.
    m_devices.cameras = parse(R"({"1":{"Name":5}})");
    table = parse(R"(["kept"])");
    ASSERT_EQ(m_processor.Cfg2Table(table, 0, 22), 1);
    EXPECT_EQ(text(table), text(parse(R"(["kept"])")));

    Json::Value write = table;
    EXPECT_EQ(m_processor.Table2Cfg(write, 0, 22), 1);
    EXPECT_TRUE(m_config.submissions.empty());
}

TEST_F(CfgDevRecordGroupProcessorTest, MissingSourcesFailTheRead)
{
    struct Case {
        const char* table;
        const char* value;  // null: not stored
    } cases[] = {
        {"StorageGroup", nullptr},
        {"StorageGroup", R"({"GroupName":"g0"})"},
        {"VideoIn", nullptr},
        {"VideoIn", R"([{}])"},  // shorter than the channels
    };
    const std::map<std::string, Json::Value> stored = m_config.tables;
    for (const Case& c : cases) {
        m_config.tables = stored;
        if (c.value == nullptr)
            m_config.tables.erase(c.table);
        else
            m_config.tables[c.table] = parse(c.value);
        Json::Value table;
        EXPECT_EQ(m_processor.Cfg2Table(table, 0, 22), 0) << c.table << " " << (c.value ? c.value : "");
        EXPECT_TRUE(table.isNull());
    }
    m_config.tables = stored;
    m_recorderFactory.reset();
    Json::Value table;
    EXPECT_EQ(m_processor.Cfg2Table(table, 0, 22), 0) << "no record manager";
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
