// Components of the test's own for the alarm-state, PTZ-protocol, event and
// peripheral queries: alarm outputs, a localiser, remote devices (the
// shared fake), a configuration that holds the tables the test puts in it,
// and a device discovery whose procs the test calls (detaching waits for a
// call in progress).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "app/local/IDeviceDiscovery.h"
#include "app/local/ILocales.h"
#include "dvrip/src/tests/FakeAlarm.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FakeRemoteDevices.h"

namespace Zolva {
namespace DVRIP {
namespace QueryTest {

using DVRIPTest::TFake;

class FakeOutputAlarm : public DVRIPTest::CFakeAlarm {
public:
    using CFakeAlarm::CFakeAlarm;
    bool getOutState(uint32_t& mask) override
    {
        mask = outState;
        return true;
    }
    bool getExAlarmCaps(Json::Value& out) override
    {
        out = exCaps;
        return true;
    }
    uint32_t outState = 0;
    Json::Value exCaps;
};

class FakeLocales : public TFake<Manager::ILocales> {
public:
    bool getParsedString(const char* key, std::string& out) override
    {
        auto it = texts.find(key);
        if (it == texts.end())
            return false;
        out = it->second;
        return true;
    }
    std::map<std::string, std::string> texts;
};

using DVRIPTest::FakeRemoteDevices;

class FakeConfig : public TFake<Manager::IConfigManager> {
public:
    bool getConfig(const char* name, Json::Value& out) override
    {
        out = tables.isMember(name) ? tables[name] : Json::Value();
        return true;
    }
    Json::Value tables{Json::objectValue};
};

class FakeDiscovery : public TFake<NetApp::IDeviceDiscovery> {
public:
    bool attach(const Proc& proc) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_procs.push_back(proc);
        return true;
    }
    bool detach(const Proc& proc) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (size_t i = 0; i < m_procs.size(); ++i) {
            if (m_procs[i] == proc) {
                m_procs.erase(m_procs.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    }
    bool start(int type) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        calls.push_back("start " + std::to_string(type));
        return true;
    }
    bool stop() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        calls.push_back("stop");
        return true;
    }
    void found(const Json::Value& list)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (Proc& proc : m_procs)
            proc(list);
    }
    size_t procs()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_procs.size();
    }
    std::vector<std::string> calls;

private:
    std::mutex m_lock;
    std::vector<Proc> m_procs;
};

}  // namespace QueryTest
}  // namespace DVRIP
}  // namespace Zolva
