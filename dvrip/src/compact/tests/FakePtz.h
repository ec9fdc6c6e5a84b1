// A PTZ head for the tests: answers the capabilities, protocols and status
// the test sets, notes every command it is given as "start Up 5 0 0 0",
// and hands a status to its attached procs (detaching waits for a call in
// progress, as a head's own thread would).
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

    bool getProtocolList(Json::Value& out) override
    {
        out = protocols;
        return true;
    }
    bool getCurrentProtocolCaps(Json::Value& out) override
    {
        out = protocolCaps;
        return true;
    }
    bool getStatus(Json::Value& out) override
    {
        out = status;
        return true;
    }
    bool attachStatusProc(const StatusProc& proc) override
    {
        std::lock_guard<std::mutex> guard(m_procLock);
        m_procs.push_back(proc);
        return true;
    }
    bool detachStatusProc(const StatusProc& proc) override
    {
        std::lock_guard<std::mutex> guard(m_procLock);
        for (size_t i = 0; i < m_procs.size(); ++i) {
            if (m_procs[i] == proc) {
                m_procs.erase(m_procs.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    }
    // Calls every attached proc with the channel and the status.
    void fireStatus(int channel, const Json::Value& value)
    {
        std::lock_guard<std::mutex> guard(m_procLock);
        for (StatusProc& proc : m_procs)
            proc(channel, value);
    }
    size_t statusProcs()
    {
        std::lock_guard<std::mutex> guard(m_procLock);
        return m_procs.size();
    }

    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

    Json::Value caps;
    Json::Value protocols;
    Json::Value protocolCaps;
    Json::Value status;

private:
    std::mutex m_procLock;
    std::vector<StatusProc> m_procs;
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
