// CVideoCaptureHelper: the real-time stream of one channel and stream type
// to one DVRIP client. Over TCP it feeds a transmit session that writes the
// frames on the client's media socket behind 0xBC media headers; over UDP
// it cuts every frame into datagrams for the receiver the client named.
// Frames come from the channel's stream source ("StreamSource" of
// "Local.MediaRealStream") through the live feed that all viewers of the
// channel and stream type share; the helper joins it with its callback.
//
// Doesn't own the connection or the sockets. Start, stop and destruction
// run on the thread that serves the requests (the DVRIP network service);
// the frame callbacks run on the stream source's delivery thread, the
// configuration observers on the thread that changed a table, the
// bandwidth callback on the band-limit component's thread.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "infra/component/ComPtr.h"
#include "infra/infra3/Function.h"
#include "infra/infra3/Mutex.h"
#include "nettransmit/Transmit.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetFramework {
class CSock;
}
namespace NetTransmit {
class CSession;
}
namespace Stream {
class CMediaFrame;
class IStreamSource;
}  // namespace Stream

namespace DVRIP {

struct conn;

class CVideoCaptureHelper {
public:
    enum TransMode {
        transTcp = 0,
        transUdp = 1,
    };
    // Stream type of a bandwidth probe: a session without a source.
    static constexpr int probeStreamType = 255;
    // Initial policy cache: no policy applied yet.
    static constexpr int policyNone = 5;

    CVideoCaptureHelper(conn* c, NetFramework::CSock* sock, int channel, int streamType, int preRecord = 0);
    ~CVideoCaptureHelper();
    CVideoCaptureHelper(const CVideoCaptureHelper&) = delete;
    CVideoCaptureHelper& operator=(const CVideoCaptureHelper&) = delete;

    // Takes effect at the next start; a running stream keeps its transport.
    void setTransMode(int mode);
    int transMode() const { return m_transMode; }
    // The socket the UDP datagrams leave on (the server's UDP socket).
    void setUdpSocket(NetFramework::CSock* sock);
    // The UDP receiver: family, port in host order, address in network order.
    void setUdpAddr(const sockaddr_in& address);

    bool startVideoCapture();
    bool stopVideoCapture();
    bool isStarted() const { return m_started.load(); }

    // The session over the media socket, made on first need; null (and a
    // warning logged) without a usable socket.
    NetTransmit::CSession* getSession();
    // A bare 0xB1 header through the session's extra-data path.
    void sendEndHeader();
    bool isLinkHealthy() const;
    bool setAdaptPolicy(int value);

    // Frame callbacks given to the stream source.
    void OnTcpCapture(Stream::CMediaFrame& packet);
    void OnUdpCapture(Stream::CMediaFrame& packet);
    // Send level of a frame from its frame information (null: none).
    int getFrameLevel(const uint8_t* info, size_t size) const;

    // Observers of "NetAutoAdaptEncode", "SmartEncode" and "DVRIP".
    void processNAACfg(const Json::Value& table, int& options);
    void processSmartEncodeCfg(const Json::Value& table, int& options);
    void onDvripCfg(const Json::Value& table, int& options);
    // The bandwidth share from the band-limit component.
    void onBandLimit(int bandwidth);

    int channel() const { return m_channel; }
    int streamType() const { return m_streamType; }
    int maxSvcLevel() const { return m_maxSvcLevel; }
    NetFramework::CSock* mediaSocket() const { return m_sock; }

    // "Quality" 1, "Fluency" 2, anything else 0.
    static int streamPolicyOf(const Json::Value& dvripTable);

private:
    void setQosOption();
    Component::TComPtr<Stream::IStreamSource> getStreamSrc();
    // Attaches or detaches a frame callback: through the channel's shared
    // live feed, or on a pre-record source of its own.
    bool attachSource(const Infra::TFunction1<void, Stream::CMediaFrame&>& proc);
    bool detachSource(const Infra::TFunction1<void, Stream::CMediaFrame&>& proc);
    void readMaxSvcLevel();
    void setIFrame();
    uint32_t clientAddress() const;

    std::atomic<bool> m_started{false};
    conn* m_conn;
    Component::TComPtr<Stream::IStreamSource> m_source;
    int m_transMode = transTcp;
    // The transport the running stream's callback was attached with.
    int m_runMode = transTcp;
    NetTransmit::CSession* m_session = nullptr;
    NetTransmit::ClientInfo m_clientInfo;
    Infra::CMutex m_sessionMutex;
    // Bit 0 set by the session when the link stalls.
    uint32_t m_linkStatus = 0;
    int m_policyCache = policyNone;
    // The receiver and the socket of the datagrams, read by the delivery
    // thread while a request may change them.
    Infra::CMutex m_udpMutex;
    sockaddr_in m_udpAddr{};
    int m_channel;
    int m_streamType;
    bool m_sessionStarted = false;
    int m_smartEncodeParam = 2;
    int m_maxSvcLevel = 0;
    // The media socket (the session's; held from the connection while the
    // helper lives) and the socket of the datagrams.
    NetFramework::CSock* m_sock;
    bool m_holdsSock = false;
    NetFramework::CSock* m_udpSock = nullptr;
    std::atomic<bool> m_rightsGranted{true};
    int m_preRecord;
    bool m_bandLimited = false;
    bool m_observing = false;
};

}  // namespace DVRIP
}  // namespace Zolva
