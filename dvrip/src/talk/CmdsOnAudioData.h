// CmdsOnAudioData: talk on a logged-in main connection. Command 0x1D
// carries the client's audio to the device (start, data, stop), command
// 0xC0 starts and stops the device's audio towards the client; both reach
// the audio devices through the talkback compact of the connection's
// login, found by the first 0x1D. Client audio waits in a ring of 16
// packets that the thread "StaticTalkProcess" hands to the compact's
// decoder; device audio arrives on the compact's thread and leaves as 0x1D
// messages on the connection's general media link.
//
// One per connection, made on its first 0x1D or 0xC0 and deleted with it;
// requests run on the DVRIP service thread. The destructor stops the
// device audio and waits for a delivery in progress, so the compact never
// calls a handler that is gone.
#pragma once

#include <cstdint>

#include "dvrip/src/core/CommandOperation.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Thread.h"
#include "infra/utils/CircularQueue.h"

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace Zolva2ProtocolCompact {
class ITalkBackCompact;
}

namespace DVRIP {

class CmdsOnAudioData : public CCommandOperation, private Infra::CThread {
public:
    // Codes of the talk reply (0xC0, byte 8).
    enum ReplyCode : uint8_t {
        replyUnsupported = 0,  // also: no talkback compact
        replyStarted = 1,
        replyStartFailed = 2,
        replyNoRight = 4,
    };
    static constexpr size_t audioQueueSize = 16;

    explicit CmdsOnAudioData(conn* c);
    ~CmdsOnAudioData() override;

    int OnOpStCheckAuthority() override;
    int OnOpStOnCommand() override;

    bool startPlayAudio(uint8_t format);
    bool stopPlayAudio();
    // Queues a copy; the oldest queued packet gives way to a 17th.
    bool pushPlayAudio(const uint8_t* data, uint32_t length);
    // Device audio from the compact's thread.
    void onDeviceAudio(int value, Memory::CPacket& packet);

private:
    void threadProc() override;
    void OnPlayAudio();
    void onAudioEncCtrl();
    void sendTalkReply(uint8_t code);
    Component::TComPtr<Zolva2ProtocolCompact::ITalkBackCompact> compact();
    // Stops the talk thread and waits for it.
    void endTalkThread();
    void releaseCompact();

    Infra::CMutex m_queueLock;
    Utils::CircularQueue m_queue;
    // Guards the pointer only; never held while the compact is called.
    Infra::CMutex m_compactLock;
    Component::TComPtr<Zolva2ProtocolCompact::ITalkBackCompact> m_compact;
    Infra::CMutex m_playLock;
    bool m_playing;
};

COperation* makeOnAudioData(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
