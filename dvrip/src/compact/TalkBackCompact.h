// CTalkBackCompact: the audio devices of one talk: the channel's audio
// encoder (Media::IDevAudioEnc), whose packets go to the one proc the talk
// attached, and an audio decoder (Media::IDevAudioDec) that plays what the
// client sends.
//
// One object per key while it is referenced; the last release deletes it.
// Calls come from the DVRIP service thread (start, stop, format), the
// talk's receive thread (putAudioData) and the encoder's thread (packets);
// a mutex guards the devices and the started flags, and is not held while
// a packet is delivered.
#pragma once

#include "dvrip/src/compact/ITalkBackCompact.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Signal.h"

namespace Zolva {
namespace Media {
class IDevAudioDec;
}

namespace DVRIP {

class CTalkBackCompact : public Zolva2ProtocolCompact::ITalkBackCompact {
public:
    explicit CTalkBackCompact(const Zolva2ProtocolCompact::TalkBackCompactKey& key);
    ~CTalkBackCompact() override;

    void destroy() override { delete this; }
    Infra::CVersion getVersion() override;
    Zolva2ProtocolCompact::TalkBackCompactKey key() const { return {m_channel, m_kind, m_id}; }

    bool init() override;
    bool setAudioInFormat(int32_t format) override;
    // False when another proc is attached: this one would get nothing.
    bool startAudioEnc(Proc proc) override;
    // Returns after a call of the proc running on another thread has left.
    bool stopAudioEnc(Proc proc) override;
    bool startAudioDec() override;
    bool stopAudioDec() override;
    bool putAudioData(const uint8_t* data, int32_t length) override;

    // The encoder's packets.
    void onAudioEncData(int value, Memory::CPacket& packet);

private:
    const int32_t m_channel;
    const int32_t m_kind;
    const int32_t m_id;
    Infra::CMutex m_mutex;
    Component::TComPtr<Media::IDevAudioEnc> m_encoder;
    Component::TComPtr<Media::IDevAudioDec> m_decoder;
    Infra::TSignal2<int, Memory::CPacket&> m_signal;
    bool m_encoderStarted;
    bool m_decoderStarted;
};

// Constructs the factory once (registered as
// "Zolva2ProtocolCompact::ITalkBackCompact" for "Local"); keys with a
// negative channel or a kind other than 0 and 1 get no compact.
void initTalkBackCompactFactory();

}  // namespace DVRIP
}  // namespace Zolva
