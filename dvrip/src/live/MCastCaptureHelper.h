// CMCastCaptureHelper: the real-time stream of one channel and stream type
// as datagrams to the DVRIP multicast group ("DVRIP" "MCASTAddress") on the
// port "MCASTPort" + channel, in the layout of the unicast UDP stream
// marked as multicast. Follows changes of the "DVRIP" table: a new group or
// port takes effect with the next datagram, a change of "MCASTEnable" with
// the next start.
//
// Doesn't own the socket. Start and stop run on the creator's thread, the
// frame callback on the stream source's delivery thread, the observer on
// the thread that changed the configuration.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>

#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetFramework {
class CSock;
}
namespace Stream {
class CMediaFrame;
class IStreamSource;
}  // namespace Stream

namespace DVRIP {

class CMCastCaptureHelper {
public:
    CMCastCaptureHelper(NetFramework::CSock* sock, int channel, int streamType);
    ~CMCastCaptureHelper();
    CMCastCaptureHelper(const CMCastCaptureHelper&) = delete;
    CMCastCaptureHelper& operator=(const CMCastCaptureHelper&) = delete;

    // False while multicast is disabled or without a stream source.
    bool startMcast();
    bool stopMcast();
    bool isStarted() const { return m_started.load(); }

    void OnMCASTCfg(const Json::Value& table, int& options);
    void onMcastCapture(Stream::CMediaFrame& packet);

    // The current destination (group address and port, network order).
    sockaddr_in destination();

private:
    // Stores the three values and the destination; mutex held.
    void applyLocked(uint32_t group, uint16_t port, bool enabled);

    int m_channel;
    int m_streamType;
    NetFramework::CSock* m_sock;
    std::atomic<bool> m_started{false};
    bool m_enabled = false;
    uint32_t m_group = 0;
    uint16_t m_basePort = 0;
    Component::TComPtr<Stream::IStreamSource> m_source;
    Infra::CMutex m_mutex;
    sockaddr_in m_destination{};
    bool m_observing = false;
};

}  // namespace DVRIP
}  // namespace Zolva
