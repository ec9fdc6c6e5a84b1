#include "dvrip/src/talk/CmdsOnAudioData.h"

#include <cstring>

#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/SendQueue.h"
#include "dvrip/src/compact/ITalkBackCompact.h"
#include "dvrip/src/talk/TalkMessage.h"
#include "infra/component/ChannelComponent.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIP {

using Zolva2ProtocolCompact::ITalkBackCompact;
using Zolva2ProtocolCompact::TalkBackCompactKey;

namespace {

constexpr uint8_t kCmdTalkReply = 0xC0;

enum SubCommand : uint8_t { subAudio = 2, subStop = 3 };

}  // namespace

COperation* makeOnAudioData(conn* c)
{
    return new CmdsOnAudioData(c);
}

CmdsOnAudioData::CmdsOnAudioData(conn* c)
    : Infra::CThread("StaticTalkProcess", priorDefault), m_queue(audioQueueSize), m_playing(false)
{
    m_OprConn = c;
}

CmdsOnAudioData::~CmdsOnAudioData()
{
    stopPlayAudio();
    endTalkThread();
    // Device audio may run without a playback (0xC0 alone): it stops here,
    // and the stop waits for a delivery that is under way.
    if (Component::TComPtr<ITalkBackCompact> talk = compact())
        talk->stopAudioEnc(ITalkBackCompact::Proc(&CmdsOnAudioData::onDeviceAudio, this));
    releaseCompact();
}

int CmdsOnAudioData::OnOpStCheckAuthority()
{
    m_state = stateAllowed;
    if (requestAllowed())
        return m_state;
    logRefused();
    sendTalkReply(replyNoRight);
    m_state = stateFinished;
    return m_state;
}

int CmdsOnAudioData::OnOpStOnCommand()
{
    m_state = stateFinished;
    switch (m_pDVRIPHead[kHdrCmd]) {
    case 0x1D:
        OnPlayAudio();
        break;
    case kCmdTalkReply:
        onAudioEncCtrl();
        break;
    default:
        break;
    }
    return m_state;
}

Component::TComPtr<ITalkBackCompact> CmdsOnAudioData::compact()
{
    Infra::CGuard guard(m_compactLock);
    return m_compact;
}

void CmdsOnAudioData::releaseCompact()
{
    Component::TComPtr<ITalkBackCompact> released;
    {
        Infra::CGuard guard(m_compactLock);
        released = m_compact;
        m_compact = Component::TComPtr<ITalkBackCompact>();
    }
}

void CmdsOnAudioData::OnPlayAudio()
{
    const uint8_t sub = m_pDVRIPHead[8];
    if (!compact()) {
        const Component::ComSelChannelInfo selection = loginSelection();
        const TalkBackCompactKey key{m_pDVRIPHead[12], 0, selection.clientId};
        Component::TComPtr<ITalkBackCompact> found = Component::getComponentInstance<ITalkBackCompact>(key, selection);
        if (!found) {
            DVRIP_ERROR("%s:%d,getComponentInstance ITalkBackCompact is failed!\n", __FILE__, __LINE__);
            sendTalkReply(replyUnsupported);
            return;
        }
        Infra::CGuard guard(m_compactLock);
        m_compact = found;
    }
    uint32_t length = 0;
    const uint8_t* audio = extension(length);
    switch (sub) {
    case subAudio:
        if (hdrExtLen(m_pDVRIPHead) != 0) {
            pushPlayAudio(audio, length);
            return;
        }
        if (startPlayAudio(m_pDVRIPHead[13])) {
            sendTalkReply(replyStarted);
        } else {
            DVRIP_ERROR("%s:%d, startPlayAudio is failed!\n", __FILE__, __LINE__);
            sendTalkReply(replyStartFailed);
        }
        return;
    case subStop:
        if (!stopPlayAudio())
            DVRIP_WARN("%s:%d, stopPlayAudio is failed!\n", __FILE__, __LINE__);
        return;
    default:
        sendTalkReply(replyUnsupported);
        DVRIP_WARN("%s:%d,OnPlayAudio not support this code:%d\n", __FILE__, __LINE__, sub);
        return;
    }
}

bool CmdsOnAudioData::pushPlayAudio(const uint8_t* data, uint32_t length)
{
    Memory::CPacket packet(length);
    if (!packet.valid() || packet.size() != length) {
        DVRIP_ERROR("%s(%d)--\n", __FILE__, __LINE__);
        return false;
    }
    std::memcpy(packet.getBuffer(), data, length);
    Infra::CGuard guard(m_queueLock);
    if (m_queue.full())
        m_queue.pop();
    return m_queue.push(packet);
}

bool CmdsOnAudioData::startPlayAudio(uint8_t format)
{
    Infra::CGuard guard(m_playLock);
    if (m_playing) {
        DVRIP_INFO("%s:%d, startPlayAudio is already start!\n", __FILE__, __LINE__);
        return true;
    }
    if (!createThread()) {
        DVRIP_ERROR("%s:%d, can't createThread!\n", __FILE__, __LINE__);
        return false;
    }
    Component::TComPtr<ITalkBackCompact> talk = compact();
    if (!talk || !talk->init()) {
        DVRIP_ERROR("%s:%d, m_TalkBackCompactptr prepare is failed!\n", __FILE__, __LINE__);
        endTalkThread();
        return false;
    }
    m_playing = talk->startAudioDec();
    if (m_playing)
        talk->setAudioInFormat(format);
    else
        endTalkThread();
    return m_playing;
}

bool CmdsOnAudioData::stopPlayAudio()
{
    {
        Infra::CGuard guard(m_playLock);
        if (!m_playing)
            return false;
        m_playing = false;
    }
    endTalkThread();
    if (Component::TComPtr<ITalkBackCompact> talk = compact()) {
        talk->stopAudioDec();
        talk->stopAudioEnc(ITalkBackCompact::Proc(&CmdsOnAudioData::onDeviceAudio, this));
        releaseCompact();
    }
    Infra::CGuard guard(m_queueLock);
    m_queue.clear();
    return true;
}

void CmdsOnAudioData::endTalkThread()
{
    destroyThread();
    while (!isThreadOver())
        Infra::CThread::sleep(1);
}

void CmdsOnAudioData::threadProc()
{
    while (looping()) {
        Memory::CPacket packet;
        {
            Infra::CGuard guard(m_queueLock);
            if (!m_queue.empty()) {
                packet = m_queue.front();
                m_queue.pop();
            }
        }
        if (!packet.valid()) {
            Infra::CThread::sleep(10);
            continue;
        }
        if (Component::TComPtr<ITalkBackCompact> talk = compact())
            talk->putAudioData(packet.getBuffer(), static_cast<int32_t>(packet.size()));
    }
}

void CmdsOnAudioData::onAudioEncCtrl()
{
    m_state = stateFinished;
    const uint8_t code = m_pDVRIPHead[12];
    if (code != 0 && code != 1) {
        DVRIP_WARN("%s:%d,not support this code:%d\n", __FILE__, __LINE__, code);
        return;
    }
    Component::TComPtr<ITalkBackCompact> talk = compact();
    if (!talk) {
        DVRIP_WARN("%s:%d,m_TalkBackCompactptr is NULL!\n", __FILE__, __LINE__);
        return;
    }
    const ITalkBackCompact::Proc proc(&CmdsOnAudioData::onDeviceAudio, this);
    if (code == 1) {
        if (!talk->startAudioEnc(proc))
            DVRIP_WARN("%s:%d,startAudioEnc is failed!\n", __FILE__, __LINE__);
    } else if (!talk->stopAudioEnc(proc)) {
        DVRIP_WARN("%s:%d,stopAudioEnc is failed!\n", __FILE__, __LINE__);
    }
}

void CmdsOnAudioData::onDeviceAudio(int value, Memory::CPacket& packet)
{
    if (m_OprConn == nullptr)
        return;
    if (MediaBacklogFull()) {
        // The link does not keep up: write out what waits, drop this one.
        DvrNetFlush(m_OprConn, kCmdTalkData);
        return;
    }
    // Header and audio in one record: the queue takes a message whole or
    // not at all.
    Memory::CPacket message = makeTalkAudioMessage(value, packet);
    if (!message.valid())
        return;
    tagMsgHdr record;
    record.data = message.getBuffer();
    record.len = static_cast<uint32_t>(message.size());
    record.packet = message;
    record.cmd = kCmdTalkData;
    SendChain(&record);
}

void CmdsOnAudioData::sendTalkReply(uint8_t code)
{
    uint8_t reply[kDvripHeaderSize] = {};
    reply[kHdrCmd] = kCmdTalkReply;
    reply[8] = code;
    if (SendBackHead(0, reply) < 0)
        DVRIP_WARN("%s:%d talk reply not sent\n", __FILE__, __LINE__);
}

}  // namespace DVRIP
}  // namespace Zolva
