// Fixtures of the device compact tests: a device of a chosen channel count
// whose configuration manager answers tables the test sets and records
// every submission, and factories that hand the test's fakes to lookups
// with creation arguments, noting the arguments.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/local/IDevVideoIn.h"
#include "app/local/ISplit.h"
#include "dvrip/src/compact/tests/F5TestSupport.h"

namespace Zolva {
namespace DVRIPTest {

// Local video inputs as the DVRIP channel count sees them (this device has
// none of its own: every channel counts as remote).
class FakeVideoInputs : public Media::IDevVideoIn::IFactory {
public:
    explicit FakeVideoInputs(int count) : m_count(count) { registerFactory(Media::IDevVideoIn::iid()); }
    ~FakeVideoInputs() override { unregisterFactory(Media::IDevVideoIn::iid()); }
    const char* clsid() override { return "Local"; }
    bool query(int& channels) override
    {
        channels = m_count;
        return true;
    }
    Component::IUnknown* create(int) override { return nullptr; }

private:
    int m_count;
};

// A display split that notes every (mode, parameter) it is set to.
class FakeSplit : public TFake<Display::ISplit> {
public:
    bool setMode(int mode, int param) override
    {
        modes.push_back({mode, param});
        return true;
    }
    std::vector<std::pair<int, int>> modes;
};

// A device of `local` + `network` DVRIP channels whose configuration
// manager is the recording one.
class DeviceCompactFixture : public DeviceFixture {
protected:
    void SetUp() override
    {
        writeProductDefinition(m_local, m_network);
        DeviceFixture::SetUp();
        m_configFactory = std::make_unique<TFakeFactory<Manager::IConfigManager>>(&m_config);
    }
    void setChannels(int local, int network)
    {
        m_local = local;
        m_network = network;
    }

    // Compact JSON text without its line end.
    static std::string text(const Json::Value& v)
    {
        std::string out = Utils::jsonWriteCompact(v);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // The one table submitted so far ("" when none or more than one).
    std::string submitted(const char* name)
    {
        std::string out;
        int found = 0;
        for (const RecordingConfigManager::Submission& s : m_config.submissions) {
            if (s.name == name) {
                out = text(s.table);
                ++found;
            }
        }
        return found == 1 ? out : std::string();
    }

    int m_local = 2;
    int m_network = 2;
    RecordingConfigManager m_config;
    std::unique_ptr<TFakeFactory<Manager::IConfigManager>> m_configFactory;
};

}  // namespace DVRIPTest
}  // namespace Zolva
