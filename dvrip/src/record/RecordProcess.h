// RecordProcess: plays back or downloads one recorded file of a channel on
// a dynamic sub-link. It finds the file, drives the channel's record
// reader, queues what the reader delivers and lets a transmit session pull
// it onto the link; a download's start and end go into the operation log.
// On this device the reader delivers nothing, so no record data is sent:
// only keep-alive headers reach the link.
//
// One per dynamic playback link, made and driven by the dynamic sub-link
// thread; the session's workers pull the queue under the queue mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/local/IStorage.h"
#include "infra/component/ComPtr.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/SystemTime.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace NetFramework {
class CSock;
}
namespace NetTransmit {
class CSession;
class CFrame;
struct ClientInfo;
}
namespace Storage {
class CStreamReader;
}
namespace Utils {
class CircularQueue;
}

namespace DVRIP {

struct conn;

class RecordProcess {
public:
    enum State { stateStopped = 0, stateStarted = 1, statePaused = 2 };
    // What the link does: play back, download, download by time.
    enum ReadKind { readPlayback = 1, readDownload = 2, readDownloadByTime = 3 };
    static constexpr size_t playbackQueue = 20;
    static constexpr size_t downloadQueue = 5;

    // link: the sub-link's socket (none: no session, nothing is sent).
    RecordProcess(conn* main, NetFramework::CSock* link, int channel);
    ~RecordProcess();
    RecordProcess(const RecordProcess&) = delete;
    RecordProcess& operator=(const RecordProcess&) = delete;

    // 0 download, 2 download by time, other: playback. The queue is made by
    // the first call and keeps its size.
    bool setReadMode(int channel, int mode);
    bool Locate(const Json::Value& query);
    // type 4: pictures; 5: synopsis videos; end: null for none.
    bool getDirectoryPaths(int channel, int disk, int partition, uint32_t cluster, const Infra::SystemTime& start,
                           const Infra::SystemTime* end, int type);
    bool StartHDiskReader(int channel, const Infra::SystemTime& start, const Infra::SystemTime* end);
    bool pauseHDiskReader(int channel);
    bool resumeHDiskReader(int channel);
    bool StopHDiskReader(int channel);
    int getState() const { return m_state; }
    bool isReaderHealthy() const { return (__atomic_load_n(&m_stopFlags, __ATOMIC_ACQUIRE) & 1) == 0; }
    bool sendKeepAlive();

    void setStartTimeRecord(const Infra::SystemTime& time) { m_startTime = time; }
    Infra::SystemTime getStartTimeRecord() const { return m_startTime; }

    bool seekOffset(uint64_t offset);
    bool seekTime(const Infra::SystemTime& time);
    bool setSpeed(double speed);
    // position 0 forward, 1 backward, 2 frame by frame; speed mode 1: the
    // speed is a divisor.
    bool setPosition(int channel, int position, int speedMode, double speed);

    int readKind() const { return m_readKind; }
    // 0 before the first setReadMode.
    size_t queueCapacity() const;
    const std::string& streamTypeName() const { return m_streamType; }
    const std::string& currentFile() const { return m_curFile; }
    Storage::CStreamReader* reader() { return m_reader.get(); }

    // The stream-type number of a record file's stream ("Main", "Extra1"..)
    // for the bandwidth limit; -1 for a name it does not know.
    static int streamTypeNumber(const std::string& name);

private:
    int OnPushFrame2NetTransmit(NetTransmit::CFrame& frame, const NetTransmit::ClientInfo& info);
    void onReaderData(const uint8_t* data, uint32_t length);
    void onBandLimit(int value);
    void appendLog(bool begin, int kind, int channel, const Infra::SystemTime& start, const Infra::SystemTime* end);
    // Offers the packet every 5 ms until the queue takes it, stopping is
    // set or `tries` run out (0: no limit).
    bool offer(const void* data, uint32_t length, int tries);

    conn* m_main;
    int m_state = stateStopped;
    std::string m_curFile;
    int m_channel;
    std::unique_ptr<Utils::CircularQueue> m_queue;
    Component::TComPtr<Storage::IMediaFileFind> m_finder;
    Infra::CMutex m_sessionLock;
    std::unique_ptr<NetTransmit::CSession> m_session;
    std::unique_ptr<NetTransmit::ClientInfo> m_client;
    uint32_t m_clientAddress = 0;
    // Bit 0: stopping (the session also sets it when the link stalls).
    uint32_t m_stopFlags = 0;
    mutable Infra::CMutex m_queueLock;
    int m_readKind = readPlayback;
    std::unique_ptr<Storage::CStreamReader> m_reader;
    std::string m_streamType = "Main";
    Infra::SystemTime m_startTime;
};

}  // namespace DVRIP
}  // namespace Zolva
