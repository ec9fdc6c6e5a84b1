// Fixtures of the 0xF5 service and processor tests: a device of two
// channels, a configuration manager that answers tables set by the test and
// records every submission, and fakes of the alarm and video-detection
// components this device lacks.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoDetect.h"
#include "dvrip/src/IAlarm.h"
#include "dvrip/src/tests/DeviceFixture.h"
#include "dvrip/src/tests/FakeAlarm.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "infra/utils/JsonRead.h"

namespace Zolva {
namespace DVRIPTest {

class RecordingConfigManager : public TFake<Manager::IConfigManager> {
public:
    struct Submission {
        std::string name;
        Json::Value table;
        int caller;
        int flags;
    };

    bool getConfig(const char* name, Json::Value& table) override
    {
        auto it = tables.find(name);
        table = it == tables.end() ? Json::Value() : it->second;
        return true;
    }
    bool setConfig(const char* name, const Json::Value& table, int& caller, int flags) override
    {
        submissions.push_back({name, table, caller, flags});
        return true;
    }

    std::map<std::string, Json::Value> tables;
    std::vector<Submission> submissions;
};

// Answers `caps` for every channel and keeps the channels it was made for.
class FakeVideoDetect : public TFake<Media::IDevVideoDetect> {
public:
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return true;
    }
    Json::Value caps;
};

class FakeVideoDetectFactory : public Media::IDevVideoDetect::IFactory {
public:
    explicit FakeVideoDetectFactory(FakeVideoDetect* object) : m_object(object)
    {
        registerFactory(Media::IDevVideoDetect::iid());
    }
    ~FakeVideoDetectFactory() override { unregisterFactory(Media::IDevVideoDetect::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(int channel) override
    {
        channels.push_back(channel);
        return m_object;
    }
    std::vector<int> channels;

private:
    FakeVideoDetect* m_object;
};

class F5Fixture : public DeviceFixture {
protected:
    static constexpr int channels = 2;

    void SetUp() override
    {
        writeProductDefinition(channels, 0);
        DeviceFixture::SetUp();
    }

    // Puts the recording configuration manager in place of the device's.
    RecordingConfigManager& recordSubmissions()
    {
        m_configFactory = std::make_unique<TFakeFactory<Manager::IConfigManager>>(&m_config);
        return m_config;
    }
    void addAlarmInputs(int n)
    {
        m_alarm.inputs = n;
        m_alarmFactory = std::make_unique<TFakeFactory<Comm::IAlarm>>(&m_alarm);
    }

    // Compact JSON text, where an unsigned 1 and a signed 1 read the same.
    static std::string text(const Json::Value& v) { return Utils::jsonWriteCompact(v); }

    RecordingConfigManager m_config;
    CFakeAlarm m_alarm;
    std::unique_ptr<TFakeFactory<Manager::IConfigManager>> m_configFactory;
    std::unique_ptr<TFakeFactory<Comm::IAlarm>> m_alarmFactory;
};

}  // namespace DVRIPTest
}  // namespace Zolva
