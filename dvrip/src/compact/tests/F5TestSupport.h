// Fixtures of the 0xF5 service and processor tests: a device of two
// channels, a configuration manager that answers tables set by the test and
// records every submission, and fakes of the alarm, video-detection and
// encoder components this device lacks.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoDetect.h"
#include "app/local/IEncode.h"
#include "app/local/IAlarm.h"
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
        return refused.count(name) == 0;
    }

    // The submitted table of that name; null when there was none.
    Json::Value submitted(const std::string& name) const
    {
        for (const Submission& s : submissions) {
            if (s.name == name)
                return s.table;
        }
        return Json::Value();
    }

    std::map<std::string, Json::Value> tables;
    std::vector<Submission> submissions;
    std::set<std::string> refused;  // submissions answered false
};

// Answers `caps` for every query and notes what it was asked.
class FakeEncode : public TFake<Media::IEncode> {
public:
    struct Query {
        int channel;
        int stream;
        Json::Value configs;
    };
    bool getConfigCaps(int channel, int stream, const Json::Value& configs, Json::Value& out) override
    {
        queries.push_back({channel, stream, configs});
        out = caps;
        return true;
    }
    Json::Value caps;
    std::vector<Query> queries;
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
    // Puts an encoder component answering `caps` in place.
    FakeEncode& addEncoder(const Json::Value& caps)
    {
        m_encode.caps = caps;
        if (!m_encodeFactory)
            m_encodeFactory = std::make_unique<TFakeFactory<Media::IEncode>>(&m_encode);
        return m_encode;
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
    FakeEncode m_encode;
    std::unique_ptr<TFakeFactory<Media::IEncode>> m_encodeFactory;
    std::unique_ptr<TFakeFactory<Manager::IConfigManager>> m_configFactory;
    std::unique_ptr<TFakeFactory<Comm::IAlarm>> m_alarmFactory;
};

}  // namespace DVRIPTest
}  // namespace Zolva
