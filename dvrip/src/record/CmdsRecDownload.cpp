#include "dvrip/src/record/CmdsRecDownload.h"

#include <ctime>

#include <json/value.h>

#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/PackedTime.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "dvrip/src/record/RecordFiles.h"
#include "dvrip/src/record/StreamReader.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/infra3/Time.h"

namespace Zolva {
namespace DVRIP {

namespace {

const char kLocateWho[] = "Zolva::DVRIP::CmdsRecDownload::locateRecordFile";

Infra::SystemTime requestStart(const uint8_t* h)
{
    Infra::SystemTime t;
    t.year = readLE16(h + 9);
    t.month = h[11];
    t.day = h[12];
    t.hour = h[13];
    t.minute = h[14];
    t.second = h[15];
    return t;
}

}  // namespace

COperation* makeRecDownload(conn* c)
{
    return new CmdsRecDownload(c);
}

CmdsRecDownload::CmdsRecDownload(conn* c)
{
    m_OprConn = c;
    m_finder = Component::createComponentObject<Storage::IMediaFileFind>(Component::ComSelChannelInfo());
    // Without a finder every start fails on its own; the connection goes on.
    if (!m_finder)
        DVRIP_ERROR("%s:%d, m_finder is NULL!\n", __FILE__, __LINE__);
}

CmdsRecDownload::~CmdsRecDownload()
{
    for (std::unique_ptr<Storage::CStreamReader>& reader : m_readers) {
        if (reader)
            reader->stop();
        reader.reset();
    }
    m_startTimes.clear();
    if (m_finder)
        m_finder->close();
}

int CmdsRecDownload::requestChannel(const uint8_t* request, int channelCount)
{
    if (channelCount < 256)
        return request[8] - 1;
    return request[2] * 256 + request[8] - 1;
}

int CmdsRecDownload::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    const uint8_t cmd = m_pDVRIPHead[kHdrCmd];
    // The right is checked for the channel that is served.
    const int ch = requestChannel(m_pDVRIPHead, CDVRIPMagicBox::instance()->getChannelCount());
    uint32_t extLength = 0;
    extension(extLength);
    if (CAuthorityChecker::instance()->check(m_OprConn, m_pDVRIPHead, kDvripHeaderSize + extLength,
                                             ch >= 0 ? ch + 1 : 0))
        return m_state;
    logRefused();
    m_state = stateFinished;
    if (cmd == 0xCB || cmd == 0xCA || cmd == 0xC2) {
        resetReplyHead(0x64);
        m_sendHead[8] = cmd;
        m_sendHead[12] = 2;
        SendBackHead(0, m_sendHead);
    } else {
        DVRIP_WARN("%s,%d [0x%02x] requst is no ack!\n", __FILE__, __LINE__, cmd);
    }
    return m_state;
}

int CmdsRecDownload::OnOpStOnCommand()
{
    m_state = stateFinished;
    const uint8_t* h = m_pDVRIPHead;
    const int count = CDVRIPMagicBox::instance()->getChannelCount();
    const int ch = requestChannel(h, count);
    if (ch < 0 || ch > count - 1) {
        DVRIP_WARN("%s:%d, ch:%d is not valid!\n", __FILE__, __LINE__, ch);
        return m_state;
    }
    Storage::CStreamReader* reader = getStreamReader(ch);
    if (reader == nullptr) {
        DVRIP_WARN("%s:%d, getStreamReader is failed! ch:%d\n", __FILE__, __LINE__, ch);
        return m_state;
    }
    switch (h[kHdrCmd]) {
    case 0xCB:
        reader->setMode(1);
        m_transKind = 1;
        startTransfer(ch);
        break;
    case 0xC2:
        reader->setMode(0);
        m_transKind = 2;
        startTransfer(ch);
        break;
    case 0xC9:
        if (!stopTransRecordFile(ch))
            DVRIP_WARN("%s:%d, stopTransRecordFile is failed!\n", __FILE__, __LINE__);
        break;
    case 0xCA:
        if (!ctlPlayTransRecordFile(ch))
            DVRIP_WARN("%s:%d, ctlPlayTransRecordFile is failed!\n", __FILE__, __LINE__);
        break;
    case 0xCC:
        if (!(h[1] == 0 ? pauseTransRecordFile(ch) : resumeTransRecordFile(ch)))
            DVRIP_WARN("%s:%d, pauseTransRecordFile or resumeTransRecordFile is failed!\n", __FILE__, __LINE__);
        break;
    case 0xCE:
        if (!ctlSpeedTransRecordFile(ch))
            DVRIP_WARN("%s:%d, ctlSpeedTransRecordFile is failed!\n", __FILE__, __LINE__);
        break;
    default:
        DVRIP_WARN("%s(%d)--\n", __FILE__, __LINE__);
        break;
    }
    return m_state;
}

void CmdsRecDownload::startTransfer(int ch)
{
    const uint8_t* h = m_pDVRIPHead;
    LocateRequest request;
    request.channel = ch;
    request.start = requestStart(h);
    request.disk = h[16];
    request.cluster = readLE32(h + 17);
    request.pictures = h[21] == 1;
    request.partition = h[22];
    const bool hasEnd = h[27] == 1 || h[27] == 2;
    request.end = hasEnd ? unpackDvripTime(readLE32(h + 28)) : recordSearchEnd();
    const Infra::SystemTime& s = request.start;
    const Infra::SystemTime& e = request.end;
    DVRIP_INFO("locateRecordFile file %04d-%02d-%02d %02d:%02d:%02d ~ %04d-%02d-%02d %02d:%02d:%02d %s\n", s.year,
               s.month, s.day, s.hour, s.minute, s.second, e.year, e.month, e.day, e.hour, e.minute, e.second,
               request.pictures ? ".jpg" : ".dav");
    if (!locateRecordFile(request)) {
        DVRIP_WARN("%s:%d, locateRecordFile is failed!\n", __FILE__, __LINE__);
        return;
    }
    if (!startTransRecordFile(ch, request.start, hasEnd ? &request.end : nullptr))
        DVRIP_WARN("%s:%d, startTransRecordFile is failed!\n", __FILE__, __LINE__);
}

Storage::CStreamReader* CmdsRecDownload::getStreamReader(int ch)
{
    if (ch < 0 || ch >= readerCount) {
        DVRIP_WARN("%s:%d, ch is not valid!\n", __FILE__, __LINE__);
        return nullptr;
    }
    if (!m_readers[ch])
        m_readers[ch] = std::make_unique<Storage::CStreamReader>(ch);
    return m_readers[ch].get();
}

bool CmdsRecDownload::locateRecordFile(const LocateRequest& request)
{
    Json::Value dirs;
    switch (recordDirectories(dirs)) {
    case RecordDirs::noStorage:
        DVRIP_WARN("%s:%d, get IStorage Component is failed!\n", __FILE__, __LINE__);
        return false;
    case RecordDirs::none:
        DVRIP_WARN("%s:%d,getDirectoryPaths is failed!\n", __FILE__, __LINE__);
        return false;
    case RecordDirs::found:
        break;
    }
    if (!m_finder) {
        DVRIP_ERROR("%s::%s:%d m_finder is NULL!\n", __FILE__, kLocateWho, __LINE__);
        return false;
    }
    Json::Value found;
    if (!DVRIP::locateRecordFile(*m_finder.get(), recordLocateQuery(request, dirs), kLocateWho, found))
        return false;
    m_curFile = found["FilePath"].isString() ? found["FilePath"].asString() : std::string();
    return true;
}

bool CmdsRecDownload::startTransRecordFile(int ch, const Infra::SystemTime& start, const Infra::SystemTime* end)
{
    Storage::CStreamReader* reader = getStreamReader(ch);
    if (reader == nullptr)
        return false;
    if (m_states[ch] == readerStarted)
        DVRIP_INFO("%s:%d,ch:%d, has been started!\n", __FILE__, __LINE__, ch);
    if (end != nullptr && !sameSecond(start, *end)) {
        if (!reader->setTimeLimit(start, *end))
            DVRIP_WARN("%s:%d,limit failed!\n", __FILE__, __LINE__);
        reader->seekTime(start);
    }
    m_startTimes[ch] = start;
    // The reader delivers nothing on this device, so nothing is sent.
    if (!reader->start(Storage::CStreamReader::DataProc(), m_curFile))
        return false;
    m_states[ch] = readerStarted;
    return true;
}

bool CmdsRecDownload::stopTransRecordFile(int ch)
{
    Storage::CStreamReader* reader = getStreamReader(ch);
    if (reader == nullptr)
        return false;
    if (m_states[ch] == readerStopped)
        DVRIP_INFO("%s:%d,ch:%d, has been stoped!\n", __FILE__, __LINE__, ch);
    if (!reader->stop())
        return false;
    m_states[ch] = readerStopped;
    return true;
}

bool CmdsRecDownload::pauseTransRecordFile(int ch)
{
    Storage::CStreamReader* reader = getStreamReader(ch);
    if (reader == nullptr)
        return false;
    if (m_states[ch] == readerPaused)
        DVRIP_INFO("%s:%d,ch:%d, has been pauseed!\n", __FILE__, __LINE__, ch);
    if (m_states[ch] != readerStarted)
        return true;
    if (!reader->pause())
        return false;
    m_states[ch] = readerPaused;
    return true;
}

bool CmdsRecDownload::resumeTransRecordFile(int ch)
{
    Storage::CStreamReader* reader = getStreamReader(ch);
    if (reader == nullptr)
        return false;
    if (m_states[ch] == readerStarted)
        DVRIP_INFO("%s:%d,ch:%d, has been resumed!\n", __FILE__, __LINE__, ch);
    if (m_states[ch] != readerPaused)
        return true;
    if (!reader->resume())
        return false;
    m_states[ch] = readerStarted;
    return true;
}

bool CmdsRecDownload::ctlPlayTransRecordFile(int ch)
{
    Storage::CStreamReader* reader = getStreamReader(ch);
    if (reader == nullptr || m_states[ch] == readerStopped) {
        DVRIP_WARN("-W-%d::%s(%d)\n", static_cast<int>(::time(nullptr)), __FILE__, __LINE__);
        return false;
    }
    const uint32_t position = readLE32(m_pDVRIPHead + 9);
    if (position == 0xFFFFFFFFu) {
        const uint32_t offset = (readLE32(m_pDVRIPHead + 16) << 10) & 0x7FFFFFFFu;
        return reader->seekOffset(offset);
    }
    Infra::SystemTime start = m_startTimes.count(ch) != 0 ? m_startTimes[ch] : Infra::SystemTime();
    Infra::CTime at = Infra::CTime(start) + static_cast<int64_t>(position & 0x7FFFFFFFu);
    return reader->seekTime(at);
}

bool CmdsRecDownload::ctlSpeedTransRecordFile(int ch)
{
    Storage::CStreamReader* reader = getStreamReader(ch);
    if (reader == nullptr)
        return false;
    const uint8_t* h = m_pDVRIPHead;
    int direction = 0;
    switch (h[11]) {
    case 0:
        direction = 1;
        break;
    case 1:
        direction = 0;
        break;
    case 2:
        direction = 2;
        break;
    default:
        DVRIP_WARN(">>>>>>>>>>>>>>>>position is error!\n");
        return false;
    }
    float speed = h[10];
    if (h[10] == 0) {
        speed = h[14];
        if (h[13] == 1) {
            // A divisor of 0 is no speed.
            if (h[14] == 0) {
                DVRIP_WARN("%s:%d, speed divisor is 0!\n", __FILE__, __LINE__);
                return false;
            }
            speed = 1.0f / speed;
        }
        if (h[12] == 1)
            speed = -speed;
    }
    reader->setDirection(direction);
    reader->setSpeed(speed);
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
