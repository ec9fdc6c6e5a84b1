// Zolva2ProtocolCompact::ITalkBackCompact
// ("Zolva2ProtocolCompact::ITalkBackCompact"): two-way audio of one talk:
// the audio encoder (device to client) and decoder (client to device) of a
// channel, found by a key of channel, kind and the login's client id.
// Entries a compact leaves alone set the last error 0x10030010 and answer
// false.
#pragma once

#include <cstdint>

#include "app/local/IDevAudioEnc.h"
#include "dvrip/src/compact/CompactFactory.h"

namespace Zolva {
namespace Zolva2ProtocolCompact {

struct TalkBackCompactKey {
    int32_t channel;  // 0 or more
    int32_t kind;     // 0, or 1 for the devices of channel + 1
    int32_t id;       // the requesting login's client id
    bool operator==(const TalkBackCompactKey&) const = default;
};

class ITalkBackCompact : public Component::IUnknown {
public:
    // Receives each encoded audio packet.
    typedef Media::IDevAudioEnc::Proc Proc;

    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(TalkBackCompactKey key) = 0;
    };

    static const char* iid() { return "Zolva2ProtocolCompact::ITalkBackCompact"; }

    // True when both audio devices are held.
    virtual bool init() { return compactNotImplemented(); }
    // format: the DVRIP audio format code (1 PCM, 2 G.711A, 3 AMR, 4 G.711Mu,
    // 8 AAC, any other G.711A).
    virtual bool setAudioInFormat(int32_t /*format*/) { return compactNotImplemented(); }
    virtual bool startAudioEnc(Proc /*proc*/) { return compactNotImplemented(); }
    virtual bool stopAudioEnc(Proc /*proc*/) { return compactNotImplemented(); }
    virtual bool startAudioDec() { return compactNotImplemented(); }
    virtual bool stopAudioDec() { return compactNotImplemented(); }
    virtual bool putAudioData(const uint8_t* /*data*/, int32_t /*length*/) { return compactNotImplemented(); }
    virtual bool attachAudioDecProc(Proc /*proc*/) { return compactNotImplemented(); }
    virtual bool detachAudioDecProc(Proc /*proc*/) { return compactNotImplemented(); }
    VL_COMPACT_RESERVED_10_TO_32
};

}  // namespace Zolva2ProtocolCompact
}  // namespace Zolva
