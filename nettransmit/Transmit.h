// The transmit library's entry points: its one-time initialisation, the
// description of a client link, and the frame-statistics switch of the
// console command "fstat".
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetTransmit {

// What the caller tells a transmit session about its link.
struct ClientInfo {
    int32_t channel = 0;     // low byte goes into every media header
    int32_t streamType = 0;  // replaced by the value given to start
    int32_t socketCount = 1; // 1..4 sockets in the session's socket array
    // Bit 0: frames go out behind media headers; 32: a probe stream. The
    // media sessions use 1 (live), 4 (playback, download), 8 (dynamic
    // sub-link), 0 (talk) and 32 (stream type 255 requests).
    int32_t transMode = 0;
    int32_t userId = 0;
    int32_t reserved[9] = {};
};

enum TransMode {
    transModeHeaders = 0x1,
    transModeProbe = 32,
};

// Sizes the worker pool and the adaptor manager's frame-buffer budget and
// allows sessions to be made. threadNum: workers (0: one per processor,
// negative: that many per processor); maxBufLen: KB; slot: ms (clamped to
// 1..40). -1 when slot or maxBufLen is not positive.
int InitTransmit(int threadNum, int maxBufLen, int slot, int priority, int policy, int unused = 0);
bool isTransmitInitialised();
int getTransmitMaxBufLen();

// The console switch of "fstat": -start, -stop, -c [count], -a, -v.
int frameStatSwitch(int argc, char** argv);
bool frameStatEnabled();
int frameStatCount();
char frameStatMode();

// Called with every frame whose last byte was just written while frame
// statistics are on. Records nothing in this system.
void frameStatHook(const void* frame);

// True while a probe stream runs (at most one per process).
bool probeStreamRunning();
// Claims the probe flag; false when another probe holds it.
bool claimProbeStream();
void releaseProbeStream();

}  // namespace NetTransmit
}  // namespace Zolva
