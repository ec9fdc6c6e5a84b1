#include "dvrip/src/record/PlaybackCompressHelper.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "app/capture/IStreamSource.h"
#include "app/capture/MediaStreamSource.h"
#include "dvrip/src/live/BandLimitManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/record/LinkQueue.h"
#include "dvrip/src/record/IVideoComposite.h"
#include "infra/component/Component.h"
#include "infra/infra3/Thread.h"
#include "infra/memory/MediaFrame.h"
#include "infra/memory/Packet.h"
#include "infra/utils/CircularQueue.h"
#include "infra/utils/JsonRead.h"
#include "nettransmit/Frame.h"
#include "nettransmit/Session.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {

namespace {

const int kSpeeds[] = {1, 2, 4, 6, 8, 9, 12, 16, 20, 25, 32};
constexpr int kUnknownSpeedIndex = 18;
constexpr size_t kMaxComposed = 1024;
const Component::ClassID fileStreamClass("Local.MediaFileStream");

}  // namespace

int playbackSpeedOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kSpeeds)) ? kSpeeds[index] : 1;
}

bool playbackIndexOfSpeed(int speed, int& index)
{
    if (speed == 36)
        speed = 32;
    for (size_t i = 0; i < std::size(kSpeeds); ++i) {
        if (kSpeeds[i] == speed) {
            index = static_cast<int>(i);
            return true;
        }
    }
    index = kUnknownSpeedIndex;
    return false;
}

std::vector<Memory::CPacket> playbackPieces(const uint8_t* data, uint32_t length)
{
    std::vector<Memory::CPacket> pieces;
    uint32_t number = 0;
    for (uint32_t at = 0; at < length; at += kPlaybackPiece, ++number) {
        const uint32_t size = std::min(kPlaybackPiece, length - at);
        Memory::CPacket packet(kDvripHeaderSize + size);
        if (!packet.valid()) {
            DVRIP_ERROR("%s:%d, no memory for a piece of %u bytes\n", __FILE__, __LINE__, size);
            pieces.clear();
            break;
        }
        uint8_t* p = packet.getBuffer();
        std::memset(p, 0, kDvripHeaderSize);
        p[0] = 0xBB;
        p[1] = 0x11;
        p[2] = 0xEE;
        writeLE32(p + 4, size);
        p[8] = 1;
        writeLE32(p + 9, number);
        std::memcpy(p + kDvripHeaderSize, data + at, size);
        pieces.push_back(packet);
    }
    return pieces;
}

std::unique_ptr<CPlaybackCompressHelper> CPlaybackCompressHelper::create(conn* main, NetFramework::CSock* link,
                                                                         int mode, const std::vector<int>& channels,
                                                                         const Json::Value& request)
{
    Component::TComPtr<Media::IVideoComposite> composite = Component::getLocalInstance<Media::IVideoComposite>();
    if (!composite) {
        DVRIP_WARN("%s:%d, no video composite: no compressed playback\n", __FILE__, __LINE__);
        return nullptr;
    }
    std::vector<int> composed(channels.begin(),
                              channels.begin() + static_cast<std::ptrdiff_t>(std::min(channels.size(), kMaxComposed)));
    if (!composite->setComposite(mode, composed)) {
        DVRIP_WARN("%s:%d, setComposite is failed!\n", __FILE__, __LINE__);
        return nullptr;
    }
    const int channel = Utils::jsonToInt(Utils::jsonMember(request, "Channel"));
    std::unique_ptr<CPlaybackCompressHelper> helper(new CPlaybackCompressHelper(main, link, channel));
    helper->m_source = Local::getStreamSource(fileStreamClass, Component::emptyServerInfo, channel, 0);
    return helper;
}

CPlaybackCompressHelper::CPlaybackCompressHelper(conn* main, NetFramework::CSock* link, int channel)
    : m_queue(std::make_unique<Utils::CircularQueue>(queueSize)),
      m_client(std::make_unique<NetTransmit::ClientInfo>()),
      m_main(main)
{
    recordLinkClient(main, channel, *m_client, m_clientAddress);
    if (link != nullptr) {
        NetFramework::CSock* sockets[1] = {link};
        m_session = std::make_unique<NetTransmit::CSession>(sockets, &m_status, *m_client, nullptr);
        m_session->setPolicy(0);
    }
}

CPlaybackCompressHelper::~CPlaybackCompressHelper()
{
    __atomic_fetch_or(&m_status, 1u, __ATOMIC_ACQ_REL);
    // A stop that fails leaves nothing running that could reach this
    // helper: the source and the session are released below all the same.
    if (!stop())
        DVRIP_WARN("%s:%d, CPlaybackCompressHelper::stop is failed!\n", __FILE__, __LINE__);
    if (m_source)
        m_source->stop(Stream::IStreamSource::Proc(&CPlaybackCompressHelper::onDataPush, this));
    if (m_session)
        m_session->stop();
    m_session.reset();
    Infra::CGuard guard(m_queueLock);
    m_queue.reset();
}

bool CPlaybackCompressHelper::start()
{
    if (!m_source) {
        DVRIP_WARN("%s:%d, CPlaybackCompressHelper::start is failed!\n", __FILE__, __LINE__);
        return false;
    }
    if ((__atomic_load_n(&m_status, __ATOMIC_ACQUIRE) & 1) != 0) {
        DVRIP_WARN("CPlaybackCompressHelper::m_sessionFlag(%x)\n", m_status);
        return false;
    }
    if (m_started)
        return true;
    m_started = m_source->start(Stream::IStreamSource::Proc(&CPlaybackCompressHelper::onDataPush, this));
    if (!m_started) {
        DVRIP_WARN("CPlaybackCompressHelper::m_isStarted(%d)\n", 0);
        return false;
    }
    if (m_session) {
        Function::IBandLimit::SenderInfo sender;
        sender.channel = m_client->channel;
        sender.usage = 2;
        sender.address = m_clientAddress;
        CBandLimitManager::instance()->start(m_session.get(), sender,
                                             Function::IBandLimit::Proc(&CPlaybackCompressHelper::onBandLimit, this));
        m_session->start(NetTransmit::CSession::FrameSource(&CPlaybackCompressHelper::OnDataPop, this));
    }
    return true;
}

bool CPlaybackCompressHelper::stop()
{
    if (!m_started)
        return true;
    CBandLimitManager::instance()->stop(Function::IBandLimit::Proc(&CPlaybackCompressHelper::onBandLimit, this));
    const bool sourceStopped =
        m_source && m_source->stop(Stream::IStreamSource::Proc(&CPlaybackCompressHelper::onDataPush, this));
    DVRIP_INFO("CPlaybackCompressHelper::stop ret1(%d)\n", sourceStopped ? 1 : 0);
    const bool sessionStopped = !m_session || m_session->stop() >= 0;
    DVRIP_INFO("CPlaybackCompressHelper::stop ret2(%d)\n", sessionStopped ? 1 : 0);
    {
        Infra::CGuard guard(m_queueLock);
        if (m_queue)
            m_queue->clear();
    }
    if (sourceStopped && sessionStopped)
        m_started = false;
    return !m_started;
}

bool CPlaybackCompressHelper::playKeepAlive()
{
    if (!m_session || !m_started)
        return false;
    DVRIP_TRACE("CPlaybackCompressHelper::playKeepAlive>>>> %p\n", static_cast<void*>(this));
    uint8_t head[kDvripHeaderSize] = {};
    head[0] = 0xB1;
    m_session->putExtraData(head, sizeof head);
    return true;
}

void CPlaybackCompressHelper::onBandLimit(int value)
{
    if (m_session)
        m_session->setBandwidth(value);
}

bool CPlaybackCompressHelper::offer(const Memory::CPacket& packet)
{
    for (;;) {
        {
            Infra::CGuard guard(m_queueLock);
            if (m_queue && m_queue->push(packet))
                return true;
        }
        if ((__atomic_load_n(&m_status, __ATOMIC_ACQUIRE) & 1) != 0)
            return false;
        Infra::CThread::sleep(5);
    }
}

void CPlaybackCompressHelper::onDataPush(Stream::CMediaFrame& frame)
{
    if (!frame.valid() || frame.size() == 0) {
        Memory::CPacket end(kDvripHeaderSize);
        if (end.valid())
            std::memset(end.getBuffer(), 0, kDvripHeaderSize);
        offer(end);
        DVRIP_INFO("CPlaybackCompressHelper::onDataPush frame is empty\n");
        return;
    }
    for (const Memory::CPacket& piece : playbackPieces(frame.getBuffer(), static_cast<uint32_t>(frame.size()))) {
        if (!offer(piece))
            return;
    }
}

int CPlaybackCompressHelper::OnDataPop(NetTransmit::CFrame& frame, const NetTransmit::ClientInfo& info)
{
    return pullLinkQueue(m_queueLock, m_queue.get(), *m_client, info, frame);
}

}  // namespace DVRIP
}  // namespace Zolva
