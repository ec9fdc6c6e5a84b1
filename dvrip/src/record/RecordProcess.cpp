#include "dvrip/src/record/RecordProcess.h"

#include <cstring>
#include <ctime>

#include <json/value.h>

#include "dvrip/src/live/BandLimitManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/record/LinkQueue.h"
#include "dvrip/src/core/LogManager.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/record/RecordFiles.h"
#include "dvrip/src/record/StreamReader.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/infra3/Thread.h"
#include "infra/infra3/Time.h"
#include "infra/memory/Packet.h"
#include "infra/utils/CircularQueue.h"
#include "nettransmit/Frame.h"
#include "nettransmit/Session.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {

namespace {

const char kWho[] = "Zolva::DVRIP::RecordProcess";
const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
constexpr int kFinalTries = 200;

struct StreamTypeRow {
    const char* name;
    int number;
};

const StreamTypeRow kStreamTypes[] = {
    {"Main", 0},
    {"Extra1", 1},
    {"Extra2", 2},
    {"Extra3", 3},
};

std::string timeText(const Infra::SystemTime& t)
{
    return Infra::CTime(t).format(kTimeFormat);
}

}  // namespace

int RecordProcess::streamTypeNumber(const std::string& name)
{
    for (const StreamTypeRow& row : kStreamTypes) {
        if (name == row.name)
            return row.number;
    }
    return -1;
}

RecordProcess::RecordProcess(conn* main, NetFramework::CSock* link, int channel)
    : m_main(main),
      m_channel(channel),
      m_client(std::make_unique<NetTransmit::ClientInfo>()),
      m_reader(std::make_unique<Storage::CStreamReader>(channel))
{
    recordLinkClient(main, channel, *m_client, m_clientAddress);
    if (link != nullptr) {
        NetFramework::CSock* sockets[1] = {link};
        m_session = std::make_unique<NetTransmit::CSession>(sockets, &m_stopFlags, *m_client, nullptr);
        m_session->setPolicy(0);
    }
    m_finder = Component::createComponentObject<Storage::IMediaFileFind>(Component::ComSelChannelInfo());
    if (!m_finder)
        DVRIP_ERROR("%s::%s:%d m_finder is NULL!\n", __FILE__, kWho, __LINE__);
}

RecordProcess::~RecordProcess()
{
    __atomic_fetch_or(&m_stopFlags, 1u, __ATOMIC_ACQ_REL);
    StopHDiskReader(m_channel);
    // The reader runs on the caller's thread only: nothing of it is left
    // running once it is stopped.
    m_reader.reset();
    if (m_finder)
        m_finder->close();
    Infra::CGuard guard(m_sessionLock);
    m_session.reset();
    Infra::CGuard queueGuard(m_queueLock);
    m_queue.reset();
}

size_t RecordProcess::queueCapacity() const
{
    Infra::CGuard guard(m_queueLock);
    return m_queue ? m_queue->capacity() : 0;
}

bool RecordProcess::setReadMode(int channel, int mode)
{
    DVRIP_TRACE("%s::%s:%d channel=%d, mode=%d\n", __FILE__, "Zolva::DVRIP::RecordProcess::setReadMode", __LINE__,
                channel, mode);
    int readerMode = 1;
    if (mode == 0) {
        m_readKind = readDownload;
        readerMode = 0;
    } else if (mode == 2) {
        m_readKind = readDownloadByTime;
        readerMode = 2;
    } else {
        m_readKind = readPlayback;
    }
    m_reader->setMode(readerMode);
    Infra::CGuard guard(m_queueLock);
    if (!m_queue)
        m_queue = std::make_unique<Utils::CircularQueue>(m_readKind == readPlayback ? playbackQueue : downloadQueue);
    return true;
}

bool RecordProcess::Locate(const Json::Value& query)
{
    if (!m_finder) {
        DVRIP_ERROR("%s::%s:%d m_finder is NULL!\n", __FILE__, "Zolva::DVRIP::RecordProcess::Locate", __LINE__);
        return false;
    }
    Json::Value found;
    if (!locateRecordFile(*m_finder.get(), query, "Zolva::DVRIP::RecordProcess::Locate", found))
        return false;
    m_curFile = found["FilePath"].isString() ? found["FilePath"].asString() : std::string();
    const Json::Value& stream = found["VideoStream"];
    m_streamType = stream.isString() ? stream.asString() : std::string("Main");
    return true;
}

bool RecordProcess::getDirectoryPaths(int channel, int disk, int partition, uint32_t cluster,
                                      const Infra::SystemTime& start, const Infra::SystemTime* end, int type)
{
    Json::Value dirs;
    if (recordDirectories(dirs) != RecordDirs::found) {
        DVRIP_WARN("CmdsDVRInfo::getDirectoryPaths [no dirs and return !!!] \n");
        return false;
    }
    LocateRequest request;
    request.channel = channel;
    request.disk = disk;
    request.partition = partition;
    request.cluster = cluster;
    request.start = start;
    request.end = end != nullptr ? *end : recordSearchEnd();
    request.pictures = type == 4;
    request.synopsis = type == 5;
    return Locate(recordLocateQuery(request, dirs));
}

bool RecordProcess::StartHDiskReader(int channel, const Infra::SystemTime& start, const Infra::SystemTime* end)
{
    if (!m_reader || channel != m_channel) {
        DVRIP_WARN("-W-%d::%s(%d)\n", static_cast<int>(::time(nullptr)), __FILE__, __LINE__);
        return false;
    }
    if (end != nullptr) {
        DVRIP_INFO("RecordProcess::StartHDiskReader(%d),startTime:{%d-%d-%d %d:%d:%d},endTime:{%d-%d-%d %d:%d:%d}\n",
                   channel, start.year, start.month, start.day, start.hour, start.minute, start.second, end->year,
                   end->month, end->day, end->hour, end->minute, end->second);
    }
    if (m_state == stateStarted)
        DVRIP_INFO("%s:%d, StartHDiskReader Has been started\n", __FILE__, __LINE__);
    m_state = stateStarted;
    if (end != nullptr && !sameSecond(start, *end)) {
        if (!m_reader->setTimeLimit(start, *end))
            DVRIP_WARN("%s:%d,limit failed!\n", __FILE__, __LINE__);
        m_reader->seekTime(m_readKind == readDownloadByTime ? *end : start);
    }
    const bool started = m_reader->start(
        [this](const uint8_t* data, uint32_t length) { onReaderData(data, length); }, m_curFile);
    DVRIP_INFO("%s::%s:%d m_dyStreamReader start return %d, m_fileName=%s,m_curPlayDownMode=%d\n", __FILE__,
               "Zolva::DVRIP::RecordProcess::StartHDiskReader", __LINE__, started ? 1 : 0, m_curFile.c_str(),
               m_readKind);
    appendLog(true, m_readKind == readPlayback ? 0 : 1, channel, start, end);
    {
        Infra::CGuard guard(m_sessionLock);
        if (m_session) {
            Function::IBandLimit::SenderInfo sender;
            sender.channel = channel;
            const int type = streamTypeNumber(m_streamType);
            if (type < 0)
                DVRIP_WARN("%s:%d, unsupport stream type [%s]!\n", __FILE__, __LINE__, m_streamType.c_str());
            sender.streamType = type < 0 ? 0 : type;
            sender.usage = m_readKind == readPlayback ? 2 : 1;
            sender.address = m_clientAddress;
            CBandLimitManager::instance()->start(m_session.get(), sender,
                                                 Function::IBandLimit::Proc(&RecordProcess::onBandLimit, this));
            m_session->start(NetTransmit::CSession::FrameSource(&RecordProcess::OnPushFrame2NetTransmit, this));
        }
    }
    if (started)
        DVRIP_INFO("%s:%d, start to read file[%s], ret %d \n", __FILE__, __LINE__, m_curFile.c_str(), 1);
    return started;
}

bool RecordProcess::pauseHDiskReader(int channel)
{
    DVRIP_INFO("RecordProcess::pauseHDiskReader(%d)\n", channel);
    if (!m_reader) {
        DVRIP_WARN("-W-%d::%s(%d)\n", static_cast<int>(::time(nullptr)), __FILE__, __LINE__);
        return false;
    }
    if (m_state != stateStarted) {
        DVRIP_WARN("Has NOT been started.\n");
        return false;
    }
    if (!m_reader->pause())
        return false;
    DVRIP_INFO("!!!!!chn %d pause read disk success\n", channel);
    m_state = statePaused;
    return true;
}

bool RecordProcess::resumeHDiskReader(int channel)
{
    if (!m_reader)
        return false;
    if (m_state != statePaused) {
        DVRIP_WARN("RecordProcess::resumeHDiskReader>>>>>Has NOT been paused.\n");
        return false;
    }
    if (!m_reader->resume())
        return false;
    DVRIP_INFO("!!!!!chn %d resume read disk success\n", channel);
    m_state = stateStarted;
    return true;
}

bool RecordProcess::StopHDiskReader(int channel)
{
    if (channel != m_channel || !m_reader)
        return false;
    if (m_state == statePaused)
        resumeHDiskReader(channel);
    if (m_state == stateStarted) {
        m_state = stateStopped;
        m_reader->stop();
        if (m_readKind == readDownload || m_readKind == readDownloadByTime)
            appendLog(false, 1, channel, Infra::SystemTime(), nullptr);
    }
    {
        Infra::CGuard guard(m_sessionLock);
        if (m_session) {
            // An empty packet tells the session the file has ended.
            offer(nullptr, 0, kFinalTries);
            CBandLimitManager::instance()->stop(Function::IBandLimit::Proc(&RecordProcess::onBandLimit, this));
            m_session->stop();
        }
    }
    Infra::CGuard guard(m_queueLock);
    if (m_queue)
        m_queue->clear();
    return true;
}

bool RecordProcess::sendKeepAlive()
{
    Infra::CGuard guard(m_sessionLock);
    if (!m_session || m_state == stateStarted)
        return false;
    uint8_t head[32] = {};
    head[0] = 0xB1;
    m_session->putExtraData(head, sizeof head);
    return true;
}

bool RecordProcess::seekOffset(uint64_t offset)
{
    return m_reader && m_reader->seekOffset(offset);
}

bool RecordProcess::seekTime(const Infra::SystemTime& time)
{
    return m_reader && m_reader->seekTime(time);
}

bool RecordProcess::setSpeed(double speed)
{
    return m_reader && m_reader->setSpeed(static_cast<float>(speed));
}

bool RecordProcess::setPosition(int channel, int position, int speedMode, double speed)
{
    (void)channel;
    if (!m_reader)
        return false;
    int direction = 0;
    switch (position) {
    case 0:
        direction = Storage::CStreamReader::directionForward;
        break;
    case 1:
        direction = Storage::CStreamReader::directionBackward;
        break;
    case 2:
        direction = Storage::CStreamReader::directionFrames;
        break;
    default:
        DVRIP_WARN(">>>>>>>>>>>>>>>>position is error!\n");
        return false;
    }
    if (speedMode == 1) {
        // A divisor of 0 is no speed.
        if (speed == 0) {
            DVRIP_WARN("%s:%d, speed divisor is 0!\n", __FILE__, __LINE__);
            return false;
        }
        speed = 1.0 / speed;
    }
    m_reader->setDirection(direction);
    return m_reader->setSpeed(static_cast<float>(speed));
}

int RecordProcess::OnPushFrame2NetTransmit(NetTransmit::CFrame& frame, const NetTransmit::ClientInfo& info)
{
    return pullLinkQueue(m_queueLock, m_queue.get(), *m_client, info, frame);
}

bool RecordProcess::offer(const void* data, uint32_t length, int tries)
{
    Memory::CPacket packet(length);
    if (!packet.valid())
        return false;
    if (length != 0)
        std::memcpy(packet.getBuffer(), data, length);
    for (int i = 0; tries == 0 || i < tries; ++i) {
        {
            Infra::CGuard guard(m_queueLock);
            if (!m_queue)
                return false;
            if (m_queue->push(packet))
                return true;
        }
        if (!isReaderHealthy())
            return false;
        Infra::CThread::sleep(5);
    }
    return false;
}

void RecordProcess::onReaderData(const uint8_t* data, uint32_t length)
{
    offer(data, length, 0);
}

void RecordProcess::onBandLimit(int value)
{
    Infra::CGuard guard(m_sessionLock);
    if (m_session)
        m_session->setBandwidth(value);
}

void RecordProcess::appendLog(bool begin, int kind, int channel, const Infra::SystemTime& start,
                              const Infra::SystemTime* end)
{
    if (m_main == nullptr) {
        DVRIP_WARN("%s:%d, appendLog is failed!\n", __FILE__, __LINE__);
        return;
    }
    CLogManager::LogInfo task;
    task.type = kind;
    task.start = begin;
    task.data["FileName"] = m_curFile;
    std::string user;
    const SesionInfo_t* session = static_cast<const SesionInfo_t*>(m_main->context);
    if (session != nullptr && session->user != nullptr)
        session->user->getUserName(user);
    task.data["User"] = user;
    task.data["IP"] = m_main->peerIp;
    task.data["StreamType"] = m_streamType;
    task.data["Channel"] = channel + 1;
    if (begin) {
        task.data["StartTime"] = timeText(start);
        if (end != nullptr)
            task.data["EndTime"] = timeText(*end);
    }
    if (kind == 1)
        task.data["EventType"] = begin ? "Start" : "End";
    CLogManager::instance()->addTask(task);
}

}  // namespace DVRIP
}  // namespace Zolva
