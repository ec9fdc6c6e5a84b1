#include "dvrip/src/dynamic/DyOperation.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "dvrip/src/live/CaptureHelper.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/live/MCastCaptureHelper.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/live/VideoCaptureHelper.h"
#include "dvrip/src/dynamic/CompositeHelpers.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "dvrip/src/dynamic/SubLinkTransmit.h"
#include "dvrip/src/record/PlaybackCompressHelper.h"
#include "dvrip/src/record/RecordProcess.h"
#include "dvrip/src/talk/TalkBackProcess.h"
#include "infra/infra3/SystemTime.h"
#include "netframework/Sock.h"
#include "netframework/SockDgram.h"

namespace Zolva {
namespace DVRIP {

namespace {

// An optional key reads 0 without the "Can't find" line of an absent one.
int optionalIntOf(const std::string& key, const std::string& text)
{
    return CDyOperation::HasKey(key, text) ? CDyOperation::IntValue(key, text) : 0;
}

bool channelInRange(int channel)
{
    return channel >= 0 && channel < CDVRIPMagicBox::instance()->getChannelCount();
}

}  // namespace

CDyOperation::CDyOperation(int creatingCode) : m_creatingCode(creatingCode) {}

CDyOperation::~CDyOperation()
{
    m_mcast.reset();
    m_capture.reset();
    m_record.reset();
    m_talk.reset();
    m_transmit.reset();
    m_compress.reset();
    m_sock = nullptr;
}

std::string CDyOperation::GetValue(const std::string& key, const std::string& text)
{
    return CNetDynamicManager::GetValue(key, text);
}

int CDyOperation::IntValue(const std::string& key, const std::string& text)
{
    return std::atoi(GetValue(key, text).c_str());
}

std::string CDyOperation::Parse(const std::string& text, const std::string& key)
{
    const size_t at = key.empty() ? std::string::npos : text.find(key);
    if (at == std::string::npos) {
        DVRIP_TRACE("CDyOperation::Parse>>>find b_pos error !!!\n");
        return std::string();
    }
    const size_t begin = at + key.size();
    const size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) {
        DVRIP_TRACE("CDyOperation::Parse>>>find a_pos error !!!\n");
        return std::string();
    }
    return text.substr(begin, end - begin);
}

bool CDyOperation::HasKey(const std::string& key, const std::string& text)
{
    return text.find(key) != std::string::npos;
}

void CDyOperation::parseTime(Infra::SystemTime* time, const std::string& text)
{
    int* fields[] = {&time->year, &time->month, &time->day, &time->hour, &time->minute, &time->second};
    size_t at = 0;
    for (int* field : fields) {
        if (at > text.size())
            break;
        size_t end = text.find('&', at);
        if (end == std::string::npos)
            end = text.size();
        int value = 0;
        char rest = 0;
        const std::string item = text.substr(at, end - at);
        if (std::sscanf(item.c_str(), " %d %c", &value, &rest) == 1)
            *field = value;
        at = end + 1;
    }
}

conn* CDyOperation::mainConnection() const
{
    if (m_session < 0)
        return nullptr;
    return CNetWorkService::instance()->findLoginConnBySeq(static_cast<uint32_t>(m_session));
}

int CDyOperation::DyMonitor(const std::string& request)
{
    const int channel = IntValue("channel", request);
    const int state = IntValue("state", request);
    const int stream = IntValue("stream", request);
    const int fetch = optionalIntOf("fetch", request);
    if (m_linkMode == linkMulticast) {
        if (!m_mcast) {
            if (!isServableStream(channel, stream)) {
                DVRIP_WARN("%s:%d, ch:%d st:%d cannot be served\n", __FILE__, __LINE__, channel, stream);
                return -1;
            }
            m_mcast.reset(new CMCastCaptureHelper(m_sock, channel, stream));
        }
        if (state == 1)
            return m_mcast->startMcast() ? 0 : -1;
        if (state == 0)
            return m_mcast->stopMcast() ? 0 : -1;
        return -1;
    }
    if (state == 1) {
        if (!m_capture) {
            if (!isServableStream(channel, stream)) {
                DVRIP_WARN("%s:%d, ch:%d st:%d cannot be served\n", __FILE__, __LINE__, channel, stream);
                return -1;
            }
            conn* main = mainConnection();
            if (main == nullptr) {
                DVRIP_TRACE("GetConnBySession failed , session = %d\n", m_session);
                return -1;
            }
            m_capture.reset(new CVideoCaptureHelper(main, m_linkMode == linkUdp ? nullptr : m_sock, channel, stream,
                                                    fetch));
        }
        m_capture->setTransMode(m_linkMode);
        if (m_linkMode == linkUdp) {
            m_capture->setUdpSocket(m_sock);
            m_capture->setUdpAddr(m_peer);
        }
        return m_capture->startVideoCapture() ? 0 : -1;
    }
    if (state == 0)
        return m_capture && m_capture->stopVideoCapture() ? 0 : -1;
    return -1;
}

int CDyOperation::DyMonitorPolicy(const std::string& request)
{
    if (!m_capture)
        return -1;
    return m_capture->setAdaptPolicy(IntValue("policy", request)) ? 0 : -1;
}

int CDyOperation::DyTalk(const std::string& request)
{
    m_dychannel = IntValue("Channel", request);
    m_encodeFormat = IntValue("EncodeFormat", request);
    const int state = IntValue("State", request);
    const int talkMode = optionalIntOf("TalkMode", request);
    const int type = optionalIntOf("Type", request);
    if (m_dychannel < 0) {
        DVRIP_TRACE("-W-%ld::%s(%d)\n", static_cast<long>(std::time(nullptr)), __FILE__, __LINE__);
        return -1;
    }
    if (state == 1) {
        if (!m_talk) {
            if (!channelInRange(m_dychannel)) {
                DVRIP_WARN("%s:%d, talk channel %d is not on this device\n", __FILE__, __LINE__, m_dychannel);
                return -1;
            }
            m_talk.reset(new CTalkBackProcess(m_dychannel, m_sock, m_encodeFormat, talkMode, type, m_session));
        }
        return m_talk->startTalk() ? 0 : -1;
    }
    if (state == 0)
        return m_talk && m_talk->stopTalk() ? 0 : -1;
    return -1;
}

int CDyOperation::DyPreview(const std::string& request, std::string* fault)
{
    const int split = IntValue("SplitType", request);
    const int preview = getMultiPreviewChannel(request);
    if (preview == -1) {
        DVRIP_ERROR("CDyOperation::DyPreview error multiPreviewChannel :%d\n", preview);
        return -1;
    }
    bool done = false;
    if (m_linkMode == linkMulticast) {
        if (!m_mcast)
            m_mcast.reset(new CMCastCaptureHelper(m_sock, preview, 0));
        if (split < 1) {
            DVRIP_TRACE("%s::%s:%d Stop Multi-Preview!\n", __FILE__, __func__, __LINE__);
            done = m_mcast->stopMcast();
        } else {
            DVRIP_TRACE("%s::%s:%d Start Multi-Preview!\n", __FILE__, __func__, __LINE__);
            done = m_mcast->startMcast();
        }
    } else if (split < 1) {
        DVRIP_TRACE("%s::%s:%d Stop Multi-Preview!\n", __FILE__, __func__, __LINE__);
        if (!m_capture)
            return -1;
        done = m_capture->stopVideoCapture();
    } else {
        DVRIP_TRACE("%s::%s:%d Start Multi-Preview!\n", __FILE__, __func__, __LINE__);
        if (!m_capture) {
            conn* main = mainConnection();
            if (main == nullptr) {
                DVRIP_TRACE("GetConnBySession failed , session = %d\n", m_session);
                return -1;
            }
            m_capture.reset(new CVideoCaptureHelper(main, m_linkMode == linkUdp ? nullptr : m_sock, preview, 0, 0));
        }
        m_capture->setTransMode(m_linkMode);
        if (m_linkMode == linkUdp) {
            m_capture->setUdpSocket(m_sock);
            m_capture->setUdpAddr(m_peer);
        }
        done = m_capture->startVideoCapture();
    }
    if (done)
        return 0;
    if (const char* word = lastCompositeErrorName()) {
        if (fault != nullptr)
            *fault = word;
    }
    return -1;
}

bool CDyOperation::isAlive(int code)
{
    switch (code) {
    case dyMonitor:
        return !m_capture || m_capture->isLinkHealthy();
    case dyTalk:
        return !m_talk || m_talk->isTalkHealthy();
    case dyPlayback:
    case dyPlayPause:
    case dyPlayOffset:
    case dyPlayStop:
    case dyDownload:
    case dyPlaySpeed:
    case dyReaderValue:
        return !m_record || m_record->isReaderHealthy();
    default:
        return true;
    }
}

void CDyOperation::keepAliveMonitor()
{
    if (m_capture)
        m_capture->sendEndHeader();
}

void CDyOperation::keepAliveTransmit()
{
    if (m_transmit)
        m_transmit->keepAlive();
}

void CDyOperation::createSubLinkTransmit()
{
    if (!m_transmit)
        m_transmit.reset(new CSubLinkTransmit(m_sock, m_session));
}

int CDyOperation::transmit(const uint8_t header[32], const Json::Value& body, const Memory::CPacket* data, int* queued)
{
    if (!m_transmit)
        return -2;
    return m_transmit->transmit(header, body, data, queued);
}

}  // namespace DVRIP
}  // namespace Zolva
