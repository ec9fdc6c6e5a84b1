// CSnapCaptureHelper: the picture feeds of one DVRIP connection. A monitor
// request with header byte 28 = 10 starts or stops the feed of a channel;
// every picture goes out on the main connection in pieces of at most 32768
// bytes behind 0xBC headers and is closed by an end header. A feed without
// the continuous flag stops by itself after its first picture.
//
// Requests run on the DVRIP network-service thread, pictures arrive on the
// stream source's delivery thread. A feed is never stopped from inside its
// own picture callback (the source's stop may wait for the delivery
// thread): the auto-stop hands the channel to the helper's own thread
// "SnapAutoStop", which stops it. Doesn't own the connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "infra/infra3/Mutex.h"
#include "infra/infra3/Semaphore.h"

namespace Zolva {
namespace Infra {
class CThread;
class CThreadLite;
}  // namespace Infra
namespace Stream {
class CMediaFrame;
}

namespace DVRIP {

struct conn;
class CSnapAdapter;

class CSnapCaptureHelper {
public:
    static constexpr int maxChannels = 1024;
    static constexpr uint32_t maxPiece = 32768;
    static constexpr uint32_t requestLength = 40;
    // Header byte 28 of a snapshot request and of every snapshot message.
    static constexpr uint8_t snapMark = 10;

    explicit CSnapCaptureHelper(conn* c);
    ~CSnapCaptureHelper();
    CSnapCaptureHelper(const CSnapCaptureHelper&) = delete;
    CSnapCaptureHelper& operator=(const CSnapCaptureHelper&) = delete;

    // The request (header and extension, `length` bytes); always 2.
    int onSnapRequest(const uint8_t* message, size_t length);
    bool startSnap(int channel);
    bool stopSnap(int channel);
    CSnapAdapter* getSnapAdapter(int channel);
    // Picture callback, on the source's delivery thread.
    void OnSnap(int channel, int streamType, Stream::CMediaFrame& packet);
    // The error header (code 1 no right, 2 bad request); always 2.
    int sendSnapReply(uint8_t channelByte, uint8_t code);

    bool isStarted(int channel) const;
    int16_t serialOf(int channel) const;

private:
    void requestAutoStop(int channel);
    void autoStopProc(Infra::CThread* thread);
    bool sendMessage(const uint8_t* header, const uint8_t* piece, uint32_t pieceLength,
                     const Stream::CMediaFrame* owner);

    conn* m_conn;
    std::atomic<int32_t> m_started[maxChannels];
    std::atomic<int32_t> m_serial[maxChannels];
    std::atomic<int32_t> m_continuous[maxChannels];
    CSnapAdapter* m_adapters[maxChannels];
    // Channels whose feed ended on its own and waits to be stopped.
    std::atomic<uint8_t> m_pendingStop[maxChannels];
    // Serialises the start and stop of feeds between the request thread and
    // the auto-stop thread. Never held by the picture callback.
    Infra::CMutex m_lock;
    Infra::CSemaphore m_autoStopSignal;
    std::unique_ptr<Infra::CThreadLite> m_autoStopThread;
};

}  // namespace DVRIP
}  // namespace Zolva
