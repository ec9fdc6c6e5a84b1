#include "dvrip/src/live/CaptureHelper.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/Parse.h"
#include "dvrip/src/live/SnapCaptureHelper.h"
#include "dvrip/src/live/VideoCaptureAdapter.h"
#include "dvrip/src/live/VideoCaptureHelper.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "netframework/SockDgram.h"

namespace Zolva {
namespace DVRIP {

namespace {

// Header bytes of a monitor request.
constexpr size_t kActionBytes = 8;
constexpr size_t kModeByte = 26;
constexpr size_t kSnapByte = 28;

// Fields of a UDP request's extension.
constexpr size_t kUdpAddress = 0;
constexpr size_t kUdpPort = 4;
constexpr size_t kUdpChannel = 6;
constexpr size_t kUdpAction = 7;
constexpr size_t kUdpStreamType = 8;

// Item 1 of a "name:value" line, trimmed.
std::string lineValue(const std::string& line)
{
    CParse items;
    items.setSpliter(":");
    items.setTrim(true);
    if (!items.parse(line))
        return std::string();
    return items.getItem(1);
}

// A decimal value of a text line; text that is not a number reads as 0,
// and values beyond 32 bits are out of every range anyway.
long long lineNumber(const std::string& line)
{
    CParse items;
    items.setSpliter(":");
    items.setTrim(true);
    if (!items.parse(line))
        return 0;
    return items.getItemInt(1);
}

}  // namespace

CCaptureHelper::CCaptureHelper(conn* c) : m_conn(c)
{
}

CCaptureHelper::~CCaptureHelper()
{
    delete m_snap;
    m_snap = nullptr;
    delete m_adapter;
    m_adapter = nullptr;
}

bool isServableStream(int channel, int streamType)
{
    return CVideoCaptureAdapter::hasSlot(channel, streamType) &&
           channel < CDVRIPMagicBox::instance()->getChannelCount();
}

bool isSessionPeerAddress(const conn* c, const in_addr& address)
{
    in_addr peer{};
    return c != nullptr && ::inet_pton(AF_INET, c->peerIp, &peer) == 1 && peer.s_addr == address.s_addr;
}

int CCaptureHelper::filterCallback(tagFilterObject* filter, tagMsgHdr* message)
{
    if (filter == nullptr || filter->c != m_conn) {
        DVRIP_ERROR("%s:%d, obj->c == m_conn failed\n", __FILE__, __LINE__);
        return filterPass;
    }
    const uint8_t* data = message->data;
    const size_t length =
        std::min<uint64_t>(message->len, kDvripHeaderSize + static_cast<uint64_t>(hdrExtLen(data)));
    if (data[kSnapByte] == CSnapCaptureHelper::snapMark) {
        if (m_snap == nullptr)
            m_snap = new CSnapCaptureHelper(m_conn);
        return m_snap->onSnapRequest(data, length);
    }
    const uint8_t mode = data[kModeByte];
    if (mode != modePerChannel && mode != modeUdp && mode != modeText) {
        DVRIP_WARN("%s:%d, filterCallback not support!\n", __FILE__, __LINE__);
        return filterConsumed;
    }
    if (m_adapter == nullptr)
        m_adapter = new CVideoCaptureAdapter(m_conn);
    if (mode == modePerChannel)
        filterTCPMode(data, length);
    else if (mode == modeUdp)
        filterUDPMode(data, length);
    else
        filterNoChnLimit(data, length);
    return filterConsumed;
}

void CCaptureHelper::filterTCPMode(const uint8_t* message, size_t length)
{
    const size_t extLength = length - kDvripHeaderSize;
    const uint8_t* ext = message + kDvripHeaderSize;
    const int n = std::min(perChannelLimit, CDVRIPMagicBox::instance()->getChannelCount());
    for (int i = 0; i < n; ++i) {
        const int streamType = extLength >= static_cast<size_t>(i) + 1 ? static_cast<int8_t>(ext[i]) : 0;
        const uint8_t action = message[kActionBytes + static_cast<size_t>(i)];
        const bool acts = action == 0 || action == 1;
        if (!CAuthorityChecker::instance()->check(m_conn, message, length, i + 1)) {
            m_adapter->sendRefuse(i);
            continue;
        }
        if (!isServableStream(i, streamType)) {
            // A stream type outside the table has no helper to act on.
            if (acts) {
                DVRIP_WARN("%s:%d, ch:%d st:%d cannot be served\n", __FILE__, __LINE__, i, streamType);
                m_adapter->sendRefuse(i);
            }
            continue;
        }
        CVideoCaptureHelper* helper = m_adapter->getCaptureHelper(i, streamType);
        if (helper == nullptr) {
            if (acts)
                DVRIP_WARN("%s,%d filterTCPMode is failed!\n", __FILE__, __LINE__);
            continue;
        }
        helper->setTransMode(CVideoCaptureHelper::transTcp);
        if (action == 1)
            startOrRefuse(*helper, i);
        else if (action == 0)
            helper->stopVideoCapture();
    }
}

void CCaptureHelper::filterUDPMode(const uint8_t* message, size_t length)
{
    if (length - kDvripHeaderSize != udpRequestLength) {
        DVRIP_WARN("%s:%d, filterUDPMode is failed!\n", __FILE__, __LINE__);
        return;
    }
    const uint8_t* ext = message + kDvripHeaderSize;
    const int channel = ext[kUdpChannel];
    const int streamType = ext[kUdpStreamType];
    const uint8_t action = ext[kUdpAction];
    if (!CAuthorityChecker::instance()->check(m_conn, message, length, channel + 1)) {
        m_adapter->sendRefuse(channel);
        return;
    }
    if (!isServableStream(channel, streamType)) {
        DVRIP_WARN("%s:%d, ch:%d st:%d cannot be served\n", __FILE__, __LINE__, channel, streamType);
        m_adapter->sendRefuse(channel);
        return;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", ext[kUdpAddress], ext[kUdpAddress + 1], ext[kUdpAddress + 2],
                  ext[kUdpAddress + 3]);
    sockaddr_in receiver{};
    receiver.sin_family = AF_INET;
    receiver.sin_port = readLE16(ext + kUdpPort);
    ::inet_pton(AF_INET, text, &receiver.sin_addr);
    if (action == 1 && !isSessionPeerAddress(m_conn, receiver.sin_addr)) {
        DVRIP_WARN("%s:%d, udp receiver %s is not the client %s\n", __FILE__, __LINE__, text, m_conn->peerIp);
        m_adapter->sendRefuse(channel);
        return;
    }
    CVideoCaptureHelper* helper = m_adapter->getCaptureHelper(channel, streamType);
    if (helper == nullptr) {
        DVRIP_WARN("%s:%d, filterUDPMode is failed!\n", __FILE__, __LINE__);
        return;
    }
    helper->setTransMode(CVideoCaptureHelper::transUdp);
    if (action == 1) {
        helper->setUdpSocket(m_conn->dgram);
        helper->setUdpAddr(receiver);
        startOrRefuse(*helper, channel);
    } else if (action == 2) {
        helper->stopVideoCapture();
    }
}

void CCaptureHelper::filterNoChnLimit(const uint8_t* message, size_t length)
{
    const char* ext = reinterpret_cast<const char*>(message + kDvripHeaderSize);
    const size_t extLength = length - kDvripHeaderSize;
    const std::string text(ext, strnlen(ext, extLength));
    CParse lines;
    lines.setSpliter("\r\n");
    lines.parse(text);
    const long long channelValue = lineNumber(lines.getItem(0));
    const long long streamValue = lineNumber(lines.getItem(1));
    const long long action = lineNumber(lines.getItem(2));
    const std::string transport = lineValue(lines.getItem(3));
    if (transport == "multicast") {
        DVRIP_WARN("%s:%d, ################ not support ##################\n", __FILE__, __LINE__);
        return;
    }
    // Any number can be written: only a served channel reaches a table.
    if (channelValue < 0 || channelValue >= CVideoCaptureAdapter::maxChannels || streamValue < 0 ||
        streamValue >= CVideoCaptureAdapter::maxStreamTypes ||
        !isServableStream(static_cast<int>(channelValue), static_cast<int>(streamValue))) {
        DVRIP_WARN("%s:%d, ch:%lld st:%lld cannot be served\n", __FILE__, __LINE__, channelValue, streamValue);
        m_adapter->sendRefuse(static_cast<int>(channelValue));
        return;
    }
    const int channel = static_cast<int>(channelValue);
    const int streamType = static_cast<int>(streamValue);
    if (!CAuthorityChecker::instance()->check(m_conn, message, length, channel + 1)) {
        m_adapter->sendRefuse(channel);
        return;
    }
    const bool udp = transport == "udp";
    sockaddr_in receiver{};
    if (udp) {
        receiver.sin_family = AF_INET;
        receiver.sin_port = static_cast<uint16_t>(lineNumber(lines.getItem(5)) & 0xFFFF);
        const std::string address = lineValue(lines.getItem(4));
        if (::inet_pton(AF_INET, address.c_str(), &receiver.sin_addr) != 1)
            receiver.sin_addr.s_addr = 0;
        if (action == 1 && !isSessionPeerAddress(m_conn, receiver.sin_addr)) {
            DVRIP_WARN("%s:%d, udp receiver %s is not the client %s\n", __FILE__, __LINE__, address.c_str(),
                       m_conn->peerIp);
            m_adapter->sendRefuse(channel);
            return;
        }
    }
    CVideoCaptureHelper* helper = m_adapter->getCaptureHelper(channel, streamType);
    if (helper == nullptr) {
        DVRIP_WARN("%s:%d, filterNoChnLimit is failed!\n", __FILE__, __LINE__);
        return;
    }
    if (udp) {
        helper->setUdpSocket(m_conn->dgram);
        helper->setUdpAddr(receiver);
        helper->setTransMode(CVideoCaptureHelper::transUdp);
    } else {
        helper->setTransMode(CVideoCaptureHelper::transTcp);
    }
    if (action == 1)
        startOrRefuse(*helper, channel);
    else if (action == 0)
        helper->stopVideoCapture();
}

void CCaptureHelper::startOrRefuse(CVideoCaptureHelper& helper, int channel)
{
    // A viewer that cannot be served (the channel serves its limit, has no
    // stream or its stream does not start) is told so, not left waiting.
    if (!helper.startVideoCapture())
        m_adapter->sendRefuse(channel);
}

int RegisterVideoMonitorFilter(conn* c)
{
    if (c == nullptr)
        return 0;
    tagFilterObject* filter = new tagFilterObject;
    filter->name = "VideoMonitorFilter";
    filter->priority = 100;
    filter->callback = &FilterVideoMonitor;
    filter->cleanup = &VideoMonitorFilterCleanup;
    filter->data = new CCaptureHelper(c);
    DvrNetRegisterFilter(c, filter);
    if (filter->c == nullptr)
        VideoMonitorFilterCleanup(filter);  // already installed
    return 0;
}

int32_t FilterVideoMonitor(tagFilterObject* filter, tagMsgHdr* message)
{
    if (message == nullptr || message->data == nullptr || message->len < kDvripHeaderSize)
        return filterPass;
    if (message->data[kHdrCmd] != CCaptureHelper::commandMonitor)
        return filterPass;
    CCaptureHelper* helper = filter != nullptr ? static_cast<CCaptureHelper*>(filter->data) : nullptr;
    if (helper == nullptr) {
        DVRIP_ERROR("%s:%d, helper != NULL failed\n", __FILE__, __LINE__);
        return filterPass;
    }
    return helper->filterCallback(filter, message);
}

void VideoMonitorFilterCleanup(tagFilterObject* filter)
{
    if (filter == nullptr)
        return;
    delete static_cast<CCaptureHelper*>(filter->data);
    filter->data = nullptr;
    delete filter;
}

}  // namespace DVRIP
}  // namespace Zolva
