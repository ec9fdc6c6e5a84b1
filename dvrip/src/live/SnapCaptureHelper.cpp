#include "dvrip/src/live/SnapCaptureHelper.h"

#include <cstring>
#include <ctime>
#include <new>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/live/SnapAdapter.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "infra/infra3/Thread.h"
#include "infra/memory/MediaFrame.h"

namespace Zolva {
namespace DVRIP {

namespace {

// Extension fields of a snapshot request.
constexpr size_t kReqChannel = 0;
constexpr size_t kReqContinuous = 12;
constexpr size_t kReqSerial = 20;
constexpr size_t kReqAction = 24;

// A ZVAV frame: 24-byte header whose byte 22 is the extension length.
constexpr size_t kZvavHeader = 24;
constexpr size_t kZvavExtLenByte = 22;

// How long the auto-stop thread sleeps between looks when nothing wakes it.
constexpr unsigned kAutoStopIdleMs = 1000;

}  // namespace

CSnapCaptureHelper::CSnapCaptureHelper(conn* c) : m_conn(c), m_autoStopSignal(0)
{
    for (int i = 0; i < maxChannels; ++i) {
        m_started[i] = 0;
        m_serial[i] = 0;
        m_continuous[i] = 0;
        m_adapters[i] = nullptr;
        m_pendingStop[i] = 0;
    }
}

CSnapCaptureHelper::~CSnapCaptureHelper()
{
    if (m_autoStopThread) {
        m_autoStopThread->cancelThread();
        m_autoStopSignal.post();
        m_autoStopThread->destroyThread();
        m_autoStopThread.reset();
    }
    for (int i = 0; i < maxChannels; ++i) {
        if (m_adapters[i] == nullptr)
            continue;
        m_started[i] = 0;
        m_adapters[i]->stop(CSnapAdapter::Proc(&CSnapCaptureHelper::OnSnap, this));
        delete m_adapters[i];
        m_adapters[i] = nullptr;
    }
    m_conn = nullptr;
}

bool CSnapCaptureHelper::isStarted(int channel) const
{
    return channel >= 0 && channel < maxChannels && m_started[channel].load() != 0;
}

int16_t CSnapCaptureHelper::serialOf(int channel) const
{
    return channel >= 0 && channel < maxChannels ? static_cast<int16_t>(m_serial[channel].load()) : 0;
}

int CSnapCaptureHelper::onSnapRequest(const uint8_t* message, size_t length)
{
    if (message == nullptr || length < kDvripHeaderSize)
        return 2;
    const uint8_t channelByte = message[8];
    const uint64_t extLength = hdrExtLen(message);
    if (extLength != requestLength || length < kDvripHeaderSize + requestLength) {
        DVRIP_WARN("-W-%d::%s(%d)\n", static_cast<int>(::time(nullptr)), __FILE__, __LINE__);
        return sendSnapReply(channelByte, 2);
    }
    const uint8_t* ext = message + kDvripHeaderSize;
    const int32_t channel = static_cast<int32_t>(readLE32(ext + kReqChannel));
    const int count = CDVRIPMagicBox::instance()->getChannelCount();
    if (channel < 0 || channel > count - 1 || channel >= maxChannels) {
        DVRIP_WARN("%s:%d, ch:%d is not invalid!\n", __FILE__, __LINE__, channel);
        return sendSnapReply(channelByte, 2);
    }
    // The right is checked for the channel that is served, which is the
    // extension's; header byte 8 only names the channel in the replies.
    if (!CAuthorityChecker::instance()->check(m_conn, message, kDvripHeaderSize + requestLength, channel + 1))
        return sendSnapReply(channelByte, 1);

    m_serial[channel] = static_cast<int16_t>(readLE16(ext + kReqSerial));
    m_continuous[channel] = static_cast<int32_t>(readLE32(ext + kReqContinuous));
    const uint8_t action = ext[kReqAction];
    if (action == 0) {
        if (stopSnap(channel))
            m_serial[channel] = 0;
    } else if (action == 1) {
        startSnap(channel);
    }
    return 2;
}

int CSnapCaptureHelper::sendSnapReply(uint8_t channelByte, uint8_t code)
{
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kCmdMediaPiece;
    header[8] = channelByte;
    header[16] = code;
    header[24] = snapMark;
    sendMessage(header, nullptr, 0, nullptr);
    return 2;
}

bool CSnapCaptureHelper::startSnap(int channel)
{
    Infra::CGuard guard(m_lock);
    if (channel >= 0 && channel < maxChannels && m_started[channel].load() != 0)
        return true;
    CSnapAdapter* adapter = getSnapAdapter(channel);
    if (adapter == nullptr) {
        DVRIP_WARN("%s:%d, startSnapCapture[%d] is failed!\n", __FILE__, __LINE__, channel);
        return false;
    }
    if (!m_autoStopThread) {
        m_autoStopThread.reset(new (std::nothrow) Infra::CThreadLite(
            Infra::CThreadLite::ThreadProc(&CSnapCaptureHelper::autoStopProc, this), "SnapAutoStop"));
        if (m_autoStopThread)
            m_autoStopThread->createThread();
    }
    // Raised before the source starts: its first picture may come at once.
    // A one-picture request may already have had its picture and lowered
    // the flag while the source started: it is not raised again, or the
    // auto-stop would take the feed for a new request and leave it running.
    m_started[channel] = 1;
    const bool started = adapter->start(CSnapAdapter::Proc(&CSnapCaptureHelper::OnSnap, this));
    if (!started)
        m_started[channel] = 0;
    return started;
}

bool CSnapCaptureHelper::stopSnap(int channel)
{
    Infra::CGuard guard(m_lock);
    if (channel < 0 || channel >= maxChannels)
        return false;
    CSnapAdapter* adapter = m_adapters[channel];
    // A feed that ended on its own still holds its source until the
    // auto-stop thread gets to it: stop that too.
    if (m_started[channel].load() == 0 && (adapter == nullptr || !adapter->isStarted()))
        return true;
    adapter = getSnapAdapter(channel);
    if (adapter == nullptr) {
        DVRIP_WARN("%s:%d, startSnapCapture[%d] is failed!\n", __FILE__, __LINE__, channel);
        return false;
    }
    m_started[channel] = 0;
    const bool stopped = adapter->stop(CSnapAdapter::Proc(&CSnapCaptureHelper::OnSnap, this));
    m_started[channel] = stopped ? 0 : 1;
    return stopped;
}

CSnapAdapter* CSnapCaptureHelper::getSnapAdapter(int channel)
{
    if (channel < 0 || channel >= maxChannels) {
        DVRIP_WARN("%s:%d, getStreamSrc is failed!\n", __FILE__, __LINE__);
        return nullptr;
    }
    if (m_adapters[channel] == nullptr)
        m_adapters[channel] = new (std::nothrow) CSnapAdapter(channel);
    return m_adapters[channel];
}

bool CSnapCaptureHelper::sendMessage(const uint8_t* header, const uint8_t* piece, uint32_t pieceLength,
                                     const Stream::CMediaFrame* owner)
{
    if (m_conn == nullptr)
        return false;
    tagMsgHdr head;
    head.data = const_cast<uint8_t*>(header);
    head.len = kDvripHeaderSize;
    tagMsgHdr body;
    if (piece != nullptr && pieceLength > 0) {
        body.data = const_cast<uint8_t*>(piece);
        body.len = pieceLength;
        if (owner != nullptr)
            body.packet = *owner;
        head.next = &body;
    }
    return DvrNetSendChain(m_conn, &head) == 0;
}

void CSnapCaptureHelper::OnSnap(int channel, int, Stream::CMediaFrame& packet)
{
    if (channel < 0 || channel >= maxChannels || m_started[channel].load() == 0)
        return;
    if (!packet.valid()) {
        DVRIP_WARN("-W-%d::%s(%d)\n", static_cast<int>(::time(nullptr)), __FILE__, __LINE__);
        return;
    }
    const uint8_t* data = packet.getBuffer();
    const size_t size = packet.size();
    size_t pos = 0;
    if (size >= 4 && std::memcmp(data, "ZVAV", 4) == 0)
        pos = size >= kZvavHeader ? kZvavHeader + data[kZvavExtLenByte] : size;
    if (pos > size)
        pos = size;

    const bool wide = CDVRIPMagicBox::instance()->getChannelCount() >= 256;
    const uint8_t channelHigh = wide ? static_cast<uint8_t>(channel / 256) : 0;
    const uint8_t channelLow = static_cast<uint8_t>(channel % 256);
    uint32_t pieces = 0;
    while (pos < size) {
        const uint32_t length = static_cast<uint32_t>(size - pos < maxPiece ? size - pos : maxPiece);
        uint8_t header[kDvripHeaderSize] = {};
        header[kHdrCmd] = kCmdMediaPiece;
        header[kHdrChnHi] = channelHigh;
        writeLE32(header + kHdrExtLen, length);
        header[8] = channelLow;
        writeLE32(header + 9, pieces);
        header[24] = snapMark;
        // A piece the queue refuses is lost; the picture goes on.
        sendMessage(header, data + pos, length, &packet);
        ++pieces;
        pos += length;
    }

    const uint8_t* info = packet.getExtBuffer();
    const bool frameEnd = info == nullptr || packet.getExtSize() < Stream::MediaFrameInfo::size ||
                          info[Stream::MediaFrameInfo::frameEndFlag] == 1;
    if (!frameEnd)
        return;
    if (m_continuous[channel].load() == 0) {
        DVRIP_INFO("CVideoCaptureHelper::OnSnap>>>>>Auto Stop Snap\n");
        m_started[channel] = 0;
        requestAutoStop(channel);
    }
    uint8_t end[kDvripHeaderSize] = {};
    end[kHdrCmd] = kCmdMediaPiece;
    end[kHdrChnHi] = channelHigh;
    end[8] = channelLow;
    writeLE32(end + 9, pieces);
    end[24] = snapMark;
    writeLE16(end + 25, static_cast<uint16_t>(m_serial[channel].load()));
    end[28] = snapMark;
    sendMessage(end, nullptr, 0, nullptr);
}

void CSnapCaptureHelper::requestAutoStop(int channel)
{
    m_pendingStop[channel] = 1;
    m_autoStopSignal.post();
}

void CSnapCaptureHelper::autoStopProc(Infra::CThread* thread)
{
    while (thread->looping()) {
        m_autoStopSignal.pend(kAutoStopIdleMs);
        for (int i = 0; i < maxChannels && thread->looping(); ++i) {
            if (m_pendingStop[i].exchange(0) == 0)
                continue;
            Infra::CGuard guard(m_lock);
            // A start request after the picture keeps the feed running.
            if (m_started[i].load() != 0 || m_adapters[i] == nullptr)
                continue;
            m_adapters[i]->stop(CSnapAdapter::Proc(&CSnapCaptureHelper::OnSnap, this));
        }
    }
}

}  // namespace DVRIP
}  // namespace Zolva
