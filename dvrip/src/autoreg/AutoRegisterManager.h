// CAutoRegisterManager: auto-registration to the platform servers of
// "DVRIP"."RegisterServer"."Servers". For each server a task opens an
// outbound TCP link and hands it to the network service, which serves it
// like an accepted client; the task then announces the device (0xB4) and
// follows the platform's requests for minor links and redirects.
//
// The thread "AutoRegisterManager" polls every 20 ms. Locks: the
// configuration mutex (the stored "DVRIP" table) and the task mutex (the
// tasks, held while the network service is called); onConnClosed releases
// the first before it takes the second. The process has one object; the
// tests make their own and may give it a clock and a link host.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <json/value.h>

#include "dvrip/src/autoreg/AutoRegTask.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace DVRIP {

class IAutoRegLinkHost;

class CAutoRegisterManager : public Infra::CThread {
public:
    typedef bool (*TakeRegSubConn)(uint32_t& id, std::string& address, int& port);
    typedef void (*AddRegSubConn)(uint32_t id, const std::string& address, int port);

    static CAutoRegisterManager* instance();

    // Reads "DVRIP" and observes it.
    explicit CAutoRegisterManager(IAutoRegLinkHost* host);
    ~CAutoRegisterManager() override;

    // Starts the thread.
    bool start();
    // The registration link of the index closed (-1 and -2: no task).
    void onConnClosed(int index);
    // The platform asked for minor links (mode 0: one per channel and one
    // more; mode 1: the dynamic sub-link manager's requests).
    void setSubLinkMode(int index, int mode);
    // The platform asked the device to register at another address.
    void redirect(int index, const char* address, int port, int budget);
    // The registration link of the task logged in (protocol: 1 when it
    // speaks the newer login); other indexes are ignored.
    void setTaskLoggedIn(int index, uint8_t protocol);
    // The console command "autoreg".
    int showTaskStates(int argc, char** argv);

    // One round of the thread: configuration, name lookups, clock, tasks.
    void poll();

    // Where minor-link requests of mode 1 come from (the dynamic sub-link
    // manager installs them).
    static void setRegSubConnQueue(TakeRegSubConn take, AddRegSubConn add);
    void setClock(uint64_t (*clock)()) { m_clock = clock; }
    // For the console and the tests: (state) of the task at a position, 0
    // when there is none.
    int taskState(int index);
    size_t taskCount();

protected:
    void threadProc() override;

private:
    void onDvripConfig(const Json::Value& table, int& options);
    void pollInit();
    void regTaskqueueAdjust(const Json::Value& table);
    void tryTotransfAddr();
    void adjustTime();
    void taskPoll();
    AutoRegServer buildServer(const Json::Value& table, size_t index, const AutoRegServer* base, bool& moved);
    AutoRegContext context();

    IAutoRegLinkHost* m_host;
    uint64_t (*m_clock)();
    bool m_observing;

    Infra::CMutex m_configMutex;
    Json::Value m_config;
    bool m_changed;
    std::string m_deviceId;

    Infra::CMutex m_taskMutex;
    std::map<int, std::unique_ptr<CAutoRegTask>> m_tasks;
};

} // namespace DVRIP
} // namespace Zolva
