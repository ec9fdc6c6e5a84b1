// CTalkBackProcess: talk on a dynamic sub-link. The thread
// "TalkBackProcess" reads the link (it is the link's only reader), hands
// the client's audio messages to the talkback compact's decoder and answers
// keep-alives; the device's audio goes back through a NetTransmit session
// on the same socket. The talk ends when it is stopped, after 3 seconds
// without data, or when the link fails or is closed by the peer.
//
// Owned by the dynamic talk operation; made and started on the DVRIP
// service thread. Doesn't own the link socket. The main connection of the
// link's login session is read once, when the process is made.
//
// getTalkState answers whether a dynamic talk runs (process-wide).
#pragma once

#include <atomic>
#include <cstdint>

#include "dvrip/src/talk/TalkLinkBuffer.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/Thread.h"

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace NetFramework {
class CSock;
}
namespace NetTransmit {
class CSession;
}
namespace Zolva2ProtocolCompact {
class ITalkBackCompact;
}

namespace DVRIP {

struct conn;

class CTalkBackProcess : private Infra::CThread, private CTalkLinkBuffer::ISink {
public:
    // The logged-in main connection of a login session (the link's own
    // session, never one found by the link's socket: UDP and multicast
    // links of different logins share one socket), or null. Called on the
    // DVRIP service thread. The dynamic-link manager installs its own;
    // until then no link has one.
    typedef conn* (*MainConnFinder)(int session);
    static void setMainConnFinder(MainConnFinder finder);

    // Silent waits of 50 ms after which the talk ends: 60 (3 seconds).
    // Tests lengthen it to see other ends alone.
    static void setSilentWaits(int waits);

    // type: 0 two-way; otherwise only the client speaks, and 1 also
    // answers keep-alives. session: the login session that owns the link.
    CTalkBackProcess(int channel, NetFramework::CSock* link, int audioFormat, int talkMode, int type, int session);
    ~CTalkBackProcess() override;

    bool startTalk();
    // True; also when the talk already ended.
    bool stopTalk();
    // False once the talk ended by itself or the link stalled.
    bool isTalkHealthy();

    void onLinkAudio(int value, Memory::CPacket& packet);
    void onBandLimit(int value);

private:
    void threadProc() override;
    void onLinkMessage(const uint8_t* message, uint32_t length) override;
    // Bytes received (> 0), 0 for nothing yet, -1 when the link is done.
    int recvLink(uint8_t* buffer, uint32_t size);
    void endThread();

    const int m_channel;
    NetFramework::CSock* const m_link;
    const int m_audioFormat;
    NetTransmit::CSession* m_session;
    std::atomic<bool> m_closing;
    int m_timeouts;
    CTalkLinkBuffer m_linkBuffer;
    bool m_running;
    uint32_t m_linkStatus;
    Component::TComPtr<Zolva2ProtocolCompact::ITalkBackCompact> m_compact;
    const int m_type;
    // What the talk needs of the main connection, read when it is made.
    bool m_hasMainConn;
    uint32_t m_clientAddress;  // network order
    // Serialises the stops of the service thread and of the talk thread.
    Infra::CMutex m_stopLock;
};

// state 1: 1 while a dynamic talk runs, else 0; state 0: 0; any other
// state is logged and answers 0. The format is not used.
int getTalkState(int state, int format);

}  // namespace DVRIP
}  // namespace Zolva
