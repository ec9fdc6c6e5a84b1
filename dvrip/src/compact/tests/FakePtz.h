// A PTZ head for the tests: answers the capabilities the test sets and
// notes every command it is given as "start Up 5 0 0 0".
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "app/local/IPtz.h"
#include "dvrip/src/tests/FakeComponent.h"

namespace Zolva {
namespace DVRIPTest {

class FakePtz : public TFake<Comm::IPtz> {
public:
    bool getCaps(Json::Value& out) override
    {
        out = caps;
        return true;
    }
    bool start(const char* name, int a1, int a2, int a3, int a4) override { return note("start", name, a1, a2, a3, a4); }
    bool stop(const char* name, int a1, int a2, int a3, int a4) override { return note("stop", name, a1, a2, a3, a4); }

    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

    Json::Value caps;

private:
    bool note(const char* what, const char* name, int a1, int a2, int a3, int a4)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::string(what) + " " + name + " " + std::to_string(a1) + " " + std::to_string(a2) + " " +
                          std::to_string(a3) + " " + std::to_string(a4));
        return true;
    }
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

}  // namespace DVRIPTest
}  // namespace Zolva
