// CAlarmCenter: pushes the device's alarms and a periodic status report to
// one outside alarm server (configuration table "AlarmServer").
//
// Alarms arrive from the event manager ("MessageEnable" handlers), are
// queued (at most 1024) and sent one by one by the worker thread
// "AlarmCenter", each as one DVRIP message 0x69 on a fresh TCP connection.
// The "UploadReport" timer sends the report (alarm type 120) once a week or
// once a day at the configured hour. Nothing is read back from the server.
//
// The process has one object (the component's); the tests make their own
// and may give it a clock. Locks: the state mutex (started flag), the table
// mutex (event-code table) and the config mutex (stored "AlarmServer"); none
// is held across a send.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <json/value.h>

#include "app/local/IEventManager.h"
#include "dvrip/src/alarm/IAlarmCenter.h"
#include "dvrip/src/core/MsgQue.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Timer.h"

namespace Zolva {
namespace DVRIP {

class CAlarmCenter : public Zolva2ProtocolCompact::IAlarmCenter {
public:
    using Clock = Infra::CTime (*)();

    // One queued alarm.
    struct MSG {
        int32_t action = 0;
        std::string code;
        int32_t index = 0;
        uint32_t lowMask = 0;  // bit n: index n (< 32) active
        uint32_t highMask = 0; // bit n: index 32·g + n of the index's group g
    };

    static CAlarmCenter* instance();

    CAlarmCenter();
    ~CAlarmCenter() override;

    void destroy() override;
    Infra::CVersion getVersion() override;
    // Builds the event-code table, attaches to the event manager and to
    // "AlarmServer" and runs the worker; true.
    bool start() override;
    // Clears the started flag and ends the worker.
    bool stop() override;

    // Event handler ("MessageEnable").
    void onAppEvent(const std::string& code, int index, int action, const Json::Value* param,
                    const Json::Value* data);
    // Observer of "AlarmServer": stores the table and restarts the report timer.
    bool onAlarmServerConfig(const Json::Value& table);
    // The report timer's tick; public so the tests can drive it.
    void onReportTimer();

    // The alarm type of an event code, or -1 for a code not uploaded.
    int alarmType(const std::string& code);
    // The 32-byte header and text body of an alarm.
    std::string buildAlarmMessage(const MSG& msg);
    // The body of the report for `moment`.
    std::string buildReportText(const Infra::CTime& moment, const std::string& globalIp);

    void setClock(Clock clock) { m_clock = clock; }
    // Connect and send time-out of one upload, in ms.
    void setNetTimeout(int ms) { m_netTimeoutMs = ms; }
    size_t queued() { return m_queue.size(); }

private:
    void fillEventTable();
    void workerLoop(Infra::CThread* thread);
    void dealMessage(const MSG& msg);
    bool getServerAddress(std::string& address, std::string& port);
    bool resolveIndexes(std::string& code, int& index, Json::Value& list);
    std::string buildAlarmText(const MSG& msg, int type);
    bool notifyAlarmServer(const std::string& address, const std::string& port, const std::string& message);
    bool isReportTime(Infra::CTime& moment);
    void uploadReport(const Infra::CTime& moment);
    std::string domainName(bool strict);
    void onConfigProc(const Json::Value& table, int& options);
    void onTimerTick(unsigned int);
    bool connectAndSend(const std::string& address, uint16_t port, const std::string& message);

    Infra::CMutex m_stateMutex;
    bool m_started;
    Utils::TMsgQue<MSG> m_queue;
    Component::TComPtr<Manager::IEventManager> m_eventManager;
    Infra::CThreadLite m_thread;
    Json::Value m_config;
    Infra::CMutex m_configMutex;
    Infra::CTimer m_timer;
    Infra::CTime m_reportTime;
    Infra::CTime m_lastCheck;
    std::map<std::string, int32_t> m_eventTable;
    Infra::CMutex m_tableMutex;

    Clock m_clock;
    int m_netTimeoutMs;
    bool m_eventAttached;
    bool m_configAttached;
    // Seconds of the last report moment sent; a moment is reported once.
    int64_t m_lastReported;
};

// Module initialiser: registers the component's factory for "Local" (once).
void initAlarmCenterFactory();

} // namespace DVRIP
} // namespace Zolva
