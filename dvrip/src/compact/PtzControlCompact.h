// CPtzControlCompact: the PTZ control of one channel (0x12). Translates a
// DVRIP opcode into a PTZ command and turns the protocol's press-and-hold
// style (a client repeats a command while a button is held and goes quiet
// when it is released) into start and stop calls: a repeated command is
// re-sent by the start timer ("PtzStartTimer") every 80 ms (120 ms for
// zoom), and the stop timer ("PtzStopTimer") stops it "Internal" ms (a PTZ
// capability) after the last repetition.
//
// One compact per channel for the process's life (its destroy does
// nothing). Requests come from the DVRIP service thread, the timer
// procedures from timer threads; one mutex guards the command records and
// the started flag and is never held while the stop procedure waits for
// the start timer.
#pragma once

#include <memory>

#include "dvrip/src/compact/IPtzControlCompact.h"
#include "dvrip/src/compact/PtzTimer.h"
#include "dvrip/src/compact/PtzTransform.h"
#include "infra/infra3/Mutex.h"

namespace Zolva {
namespace DVRIP {

// One request as the 0x12 handler builds it.
struct PtzControlRequest {
    uint8_t stop;    // 1: stop request
    uint8_t opcode;
    int32_t param1;
    int32_t param2;
    int32_t param3;
};

class CPtzControlCompact : public Zolva2ProtocolCompact::IPtzControlCompact {
public:
    // The timers come from makePtzTimer.
    explicit CPtzControlCompact(int channel);
    ~CPtzControlCompact() override;

    void destroy() override {}
    Infra::CVersion getVersion() override;

    // record: little-endian 32-bit words stop flag, opcode, param1..param3.
    bool ptzControl(const uint8_t* record) override;
    bool control(const PtzControlRequest& request);

    // Timer procedures; the parameter is the channel.
    void onStartTimer(unsigned int channel);
    void onStopTimer(unsigned int channel);

    int channel() const { return m_channel; }

private:
    bool setMatrix(const PtzControlRequest& request, unsigned int ptzType);

    Infra::CMutex m_mutex;
    int32_t m_started;
    const int32_t m_channel;
    PtzCommand m_current;
    PtzCommand m_lastStarted;
    std::unique_ptr<IPtzTimer> m_startTimer;
    std::unique_ptr<IPtzTimer> m_stopTimer;
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::IPtzControlCompact" for "Local"); it makes a
// compact only for a channel of the device.
void initPtzControlCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
