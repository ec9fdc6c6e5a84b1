// CPlaybackCompressHelper: plays back a composition of several channels on
// a dynamic sub-link: the file stream source's packets are cut into pieces
// of at most 32768 bytes behind 32-byte headers, queued, and pulled onto
// the link by a transmit session. It needs the video composite; a device
// without one (this one) gets no helper: its creator fails.
//
// One per compressed playback link, made and driven by the dynamic
// sub-link thread; the source's thread fills the queue, the session's
// workers empty it, both under the queue mutex.
//
// Also the playback speed table of the dynamic playback operations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace Memory {
class CPacket;
}
namespace NetFramework {
class CSock;
}
namespace NetTransmit {
class CSession;
class CFrame;
struct ClientInfo;
}
namespace Stream {
class IStreamSource;
class CMediaFrame;
}
namespace Utils {
class CircularQueue;
}

namespace DVRIP {

struct conn;

// The speed of a playback speed index (1 for an index not in the table).
int playbackSpeedOfIndex(int index);
// The index of a playback speed; false, and index 18, for a speed not in
// the table (36 is taken as 32).
bool playbackIndexOfSpeed(int speed, int& index);

// The pieces of one source packet: each 32 + at most 32768 bytes, with
// header bytes 0..2 = BB 11 EE, 4..7 the piece length, 8 = 1 and 9..12 the
// piece number from 0.
constexpr uint32_t kPlaybackPiece = 32768;
std::vector<Memory::CPacket> playbackPieces(const uint8_t* data, uint32_t length);

class CPlaybackCompressHelper {
public:
    static constexpr size_t queueSize = 3;

    // Null without a video composite component, or when one cannot be
    // set up for the channels.
    static std::unique_ptr<CPlaybackCompressHelper> create(conn* main, NetFramework::CSock* link, int mode,
                                                           const std::vector<int>& channels,
                                                           const Json::Value& request);
    ~CPlaybackCompressHelper();
    CPlaybackCompressHelper(const CPlaybackCompressHelper&) = delete;
    CPlaybackCompressHelper& operator=(const CPlaybackCompressHelper&) = delete;

    bool start();
    bool stop();
    bool isStarted() const { return m_started; }
    bool playKeepAlive();
    void onBandLimit(int value);

private:
    CPlaybackCompressHelper(conn* main, NetFramework::CSock* link, int channel);
    void onDataPush(Stream::CMediaFrame& frame);
    int OnDataPop(NetTransmit::CFrame& frame, const NetTransmit::ClientInfo& info);
    // Offers the packet every 5 ms until the queue takes it or stopping is
    // set.
    bool offer(const Memory::CPacket& packet);

    Component::TComPtr<Stream::IStreamSource> m_source;
    bool m_started = false;
    std::unique_ptr<NetTransmit::CSession> m_session;
    // Bit 0: stopping (the session also sets it when the link stalls).
    uint32_t m_status = 0;
    std::unique_ptr<Utils::CircularQueue> m_queue;
    Infra::CMutex m_queueLock;
    std::unique_ptr<NetTransmit::ClientInfo> m_client;
    conn* m_main;
    uint32_t m_clientAddress = 0;
};

}  // namespace DVRIP
}  // namespace Zolva
