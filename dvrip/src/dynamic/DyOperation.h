// CDyOperation: the operation object of one dynamic link. It runs the
// operation requests of the link (real-time stream, stream policy, talk,
// multi-picture preview, playback and download with their control,
// compressed playback, the reader value), each read by name from the
// request text, and owns the media objects they need: made by the first
// request that needs them, stopped by stop requests, deleted with the
// operation object.
//
// Owned by the link's processor; every call runs under the dynamic link
// manager's lock, on the thread of the request (or the manager's thread
// for keep-alives and the aliveness test).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Json {
class Value;
}

namespace Zolva {
namespace Infra {
struct SystemTime;
}
namespace Memory {
class CPacket;
}
namespace NetFramework {
class CSock;
}

namespace DVRIP {

struct conn;
class CVideoCaptureHelper;
class CMCastCaptureHelper;
class RecordProcess;
class CTalkBackProcess;
class CSubLinkTransmit;
class CPlaybackCompressHelper;

enum DynamicOperationCode {
    dyMonitor = 1,
    dyPlayback = 2,
    dyPlayPause = 3,
    dyPlayOffset = 4,
    dyPlayStop = 5,
    dyDownload = 6,
    dyTalk = 7,
    dyPreview = 8,
    dyPlaySpeed = 9,
    dyReaderValue = 10,
    dyPlayCompress = 11,
    dyPlayCompressControl = 12,
    dyTransmit = 13,
    dyMonitorPolicy = 14,
};

class CDyOperation {
public:
    enum LinkMode { linkTcp = 0, linkUdp = 1, linkMulticast = 2 };

    explicit CDyOperation(int creatingCode);
    ~CDyOperation();
    CDyOperation(const CDyOperation&) = delete;
    CDyOperation& operator=(const CDyOperation&) = delete;

    static std::string GetValue(const std::string& key, const std::string& text);
    // The value of the key read as a decimal integer (0 when unreadable).
    static int IntValue(const std::string& key, const std::string& text);
    // The text after the first occurrence of `key` anywhere in the text, up
    // to the next "\r\n" (blanks kept); "" when either is missing.
    static std::string Parse(const std::string& text, const std::string& key);
    // Whether the key occurs anywhere in the text (also inside longer names).
    static bool HasKey(const std::string& key, const std::string& text);
    // Six numbers separated by '&' into year .. second; unreadable numbers
    // leave their fields.
    static void parseTime(Infra::SystemTime* time, const std::string& text);

    void setSock(NetFramework::CSock* sock) { m_sock = sock; }
    void setLinkMode(int mode) { m_linkMode = mode; }
    void setPeerAddr(const sockaddr_in& address) { m_peer = address; }
    // The login session of the link: its main connection is looked up by it.
    void setSession(int session) { m_session = session; }

    // 0 on success, -1 on failure.
    int DyMonitor(const std::string& request);
    int DyMonitorPolicy(const std::string& request);
    int DyTalk(const std::string& request);
    int DyPreview(const std::string& request, std::string* fault);
    int DyPlaybackStart(const std::string& request, int download);
    int DyPlayPause(const std::string& request);
    int DyControlPlay(const std::string& request);
    int DyPlayStop(const std::string& request);
    int DyPlayCtlSpeed(const std::string& request);
    int DySetReaderValue(const std::string& request);
    int DyPlayBackCompress(const std::string& request, std::string* fault);
    int DyPlayBackCompressControl(const std::string& request);

    bool isAlive(int code);
    void keepAliveMonitor();
    void keepAliveRecord();
    void keepAliveTransmit();

    void createSubLinkTransmit();
    int transmit(const uint8_t header[32], const Json::Value& body, const Memory::CPacket* data, int* queued);

    int creatingCode() const { return m_creatingCode; }
    CVideoCaptureHelper* captureHelper() const { return m_capture.get(); }
    CMCastCaptureHelper* mcastHelper() const { return m_mcast.get(); }
    RecordProcess* recordProcess() const { return m_record.get(); }
    CTalkBackProcess* talkProcess() const { return m_talk.get(); }
    CSubLinkTransmit* transmitter() const { return m_transmit.get(); }
    int encodeFormat() const { return m_encodeFormat; }
    const sockaddr_in& peerAddr() const { return m_peer; }
    int dyChannel() const { return m_dychannel; }

private:
    conn* mainConnection() const;
    int DyPlayPauseCompress(const std::string& request);
    int DyControlPlayCompress(const std::string& request);
    int DyPlayCtlSpeedCompress(const std::string& request);

    std::unique_ptr<CVideoCaptureHelper> m_capture;
    std::unique_ptr<CMCastCaptureHelper> m_mcast;
    std::unique_ptr<RecordProcess> m_record;
    std::unique_ptr<CTalkBackProcess> m_talk;
    std::unique_ptr<CSubLinkTransmit> m_transmit;
    int m_linkMode = linkTcp;
    int m_encodeFormat = 2;
    int m_dychannel = -1;
    sockaddr_in m_peer{};
    const int m_creatingCode;
    std::unique_ptr<CPlaybackCompressHelper> m_compress;
    NetFramework::CSock* m_sock = nullptr;
    int m_session = -1;
};

}  // namespace DVRIP
}  // namespace Zolva
