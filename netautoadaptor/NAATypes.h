// Plain records shared by the adaptation library and its callers: the
// identity of a stream, the policy configuration, the network report of one
// statistics tick and the encoder format record.
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetAutoAdaptor {

// Identity of one stream sent to one client link ("UI[channel:stream:uid]").
struct UserInfo {
    int32_t channel = 0;
    int32_t stream = 0;
    int32_t uid = 0;
    int32_t reserved[5] = {};
};

enum PolicyBits : uint32_t {
    AdjustBitrate = 0x1,
    AdjustFramerate = 0x8,
    DropFrame = 0x100,
    AdjustEncodeMask = AdjustBitrate | AdjustFramerate,
};

// Policy configuration (64 bytes, copied whole).
struct NAAConfig {
    uint32_t policy = 0;
    int32_t maxQueueDelay = 0;  // ms, top delay threshold
    int32_t maxDataLength = 0;  // KB, queue capacity; 0: the manager decides
    int32_t threshold = 0;      // ms, bottom delay threshold
    int32_t statSlot = 0;       // ms, statistics period
    int32_t resumeSlot = 0;     // ms, least quiet time before raising the encoder
    uint8_t role = 0;           // 0: drives the encoder adjustment
    uint8_t reserved[39] = {};

    // The configuration every new policy starts from.
    static NAAConfig defaults()
    {
        NAAConfig c;
        c.policy = DropFrame;
        c.maxQueueDelay = 8000;
        c.threshold = 2000;
        c.statSlot = 2000;
        c.resumeSlot = 20000;
        return c;
    }
};
static_assert(sizeof(NAAConfig) == 64, "NAAConfig is a 64-byte record");

enum NetMethod : uint32_t {
    methodNone = 0,
    methodDecrease = 1,
    methodIncrease = 2,
    methodRestore = 3,
};

// Network report of one statistics tick.
struct NetInfo {
    uint32_t bandwidth = 0;  // kbit/s
    uint32_t delay = 0;      // ms
    uint32_t method = methodNone;
    uint32_t reserved[5] = {};
};

// Encoder format: bit rate in kbit/s and frame rate in frames per second.
struct VideoFormat {
    uint32_t bitRate = 0;
    uint32_t frameRate = 0;
    uint32_t reserved[6] = {};
};

}  // namespace NetAutoAdaptor
}  // namespace Zolva
