// CNetAlarm: the device's network alarm inputs, up to 256 virtual inputs
// that clients switch on and off. A one-second timer ("NetAlarmTimer")
// compares their states with each input's weekly time sections from the
// configuration table "NetAlarm" and raises "AlarmNet" start and stop events
// through the event manager; the alarm center asks which inputs are active.
//
// The process uses one object (instance), whose timer starts with it; the
// tests make their own and drive dealEvent with a clock of their choice.
// All state is under one mutex; notifications are sent without it.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>

#include <json/value.h>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Time.h"
#include "infra/infra3/Timer.h"

namespace Zolva {
namespace DVRIP {

class CNetAlarm {
public:
    enum { maxInputs = 256 };
    using Clock = Infra::CTime (*)();

    static CNetAlarm* instance();

    // Reads "NetAlarm", observes it and takes the input count of the alarm
    // component (0 without one); the timer is not started.
    CNetAlarm();
    ~CNetAlarm();
    CNetAlarm(const CNetAlarm&) = delete;
    CNetAlarm& operator=(const CNetAlarm&) = delete;

    // Every 1000 ms, first call at once. The process never stops it; the
    // tests do, before their fakes go.
    bool startTimer();
    void stopTimer();

    // Byte i of `states`: 1 switches input i on, 0 off, other values leave it.
    bool setAlarmState(const uint8_t* states, uint32_t count);
    // Appends (as JSON integers) every input that is on, enabled and inside
    // its time sections now.
    bool getActiveInputs(Json::Value& list);
    // One timer tick.
    void dealEvent();
    // Observer of "NetAlarm".
    void onNetAlarmConfig(const Json::Value& table, int& options);

    // True when `sections` (rows of "%d %d:%d:%d-%d:%d:%d" per week day, an
    // eighth row for holidays) holds an enabled section containing now.
    bool isInTimeSection(const Json::Value& sections) const;

    uint32_t inputCount() const { return m_alarmInNUM; }
    // For the tests: the input count and the clock.
    void setInputCount(uint32_t count);
    void setClock(Clock clock) { m_clock.store(clock); }

private:
    void onTimer(unsigned int);

    Infra::CTimer m_timer;
    Infra::CMutex m_mutex;
    uint32_t m_alarmInNUM;
    Json::Value m_config;
    std::bitset<maxInputs> m_inputs;
    std::bitset<maxInputs> m_outOfSchedule;
    std::bitset<maxInputs> m_previous;
    // Swapped by the tests while the timer may be ticking.
    std::atomic<Clock> m_clock;
    bool m_observing;
};

} // namespace DVRIP
} // namespace Zolva
