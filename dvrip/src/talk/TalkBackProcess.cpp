#include "dvrip/src/talk/TalkBackProcess.h"

#include <arpa/inet.h>
#include <poll.h>

#include <cerrno>
#include <cstring>

#include "dvrip/src/live/BandLimitManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/UserHelper.h"
#include "dvrip/src/compact/ITalkBackCompact.h"
#include "dvrip/src/talk/TalkMessage.h"
#include "infra/component/ChannelComponent.h"
#include "infra/infra3/Ticks.h"
#include "infra/memory/Packet.h"
#include "netframework/Sock.h"
#include "nettransmit/Frame.h"
#include "nettransmit/Session.h"

namespace Zolva {
namespace DVRIP {

using Zolva2ProtocolCompact::ITalkBackCompact;
using Zolva2ProtocolCompact::TalkBackCompactKey;

namespace {

std::atomic<bool> g_talking{false};
std::atomic<CTalkBackProcess::MainConnFinder> g_finder{nullptr};
std::atomic<int> g_silentWaits{60};

constexpr uint8_t kKeepAlive = 0xA1;
constexpr uint8_t kKeepAliveReply = 0xB1;
// What the talk tells the bandwidth limit about itself.
constexpr int32_t kTalkStreamType = 5;
constexpr uint32_t kReadSize = 8192;
constexpr int kWaitMs = 50;

}  // namespace

void CTalkBackProcess::setMainConnFinder(MainConnFinder finder)
{
    g_finder.store(finder);
}

void CTalkBackProcess::setSilentWaits(int waits)
{
    g_silentWaits.store(waits);
}

int getTalkState(int state, int)
{
    if (state == 1)
        return g_talking.load() ? 1 : 0;
    if (state != 0)
        DVRIP_WARN("%s(%d)--\n", __FILE__, __LINE__);
    return 0;
}

CTalkBackProcess::CTalkBackProcess(int channel, NetFramework::CSock* link, int audioFormat, int talkMode, int type,
                                   int session)
    : Infra::CThread("TalkBackProcess", priorDefault),
      m_channel(channel),
      m_link(link),
      m_audioFormat(audioFormat),
      m_session(nullptr),
      m_closing(false),
      m_timeouts(0),
      m_running(false),
      m_linkStatus(0),
      m_type(type),
      m_hasMainConn(false),
      m_clientAddress(0)
{
    int loginId = -1;
    uint32_t sequence = 0;
    MainConnFinder finder = g_finder.load();
    if (conn* main = finder != nullptr ? finder(session) : nullptr) {
        m_hasMainConn = true;
        sequence = main->ulConnSequenceFlag;
        const SesionInfo_t* session = static_cast<const SesionInfo_t*>(main->context);
        if (session == nullptr || session->user == nullptr || !session->user->getSessionID(loginId))
            loginId = -1;
        in_addr address{};
        if (::inet_pton(AF_INET, main->peerIp, &address) == 1)
            m_clientAddress = address.s_addr;
    }
    m_compact = Component::getComponentInstance<ITalkBackCompact>(TalkBackCompactKey{channel, talkMode, loginId},
                                                                  Component::ComSelChannelInfo(-1, nullptr, loginId));
    NetTransmit::ClientInfo info;
    info.channel = channel;
    info.streamType = 0;
    info.socketCount = 1;
    info.transMode = 8;
    info.userId = static_cast<int32_t>(sequence);
    NetFramework::CSock* sockets[1] = {link};
    m_session = new NetTransmit::CSession(sockets, &m_linkStatus, info, nullptr);
    m_session->setControlFlags(16);
    m_session->setPolicy(0);
}

CTalkBackProcess::~CTalkBackProcess()
{
    stopTalk();
    endThread();
    delete m_session;
    m_session = nullptr;
    g_talking.store(false);
    m_compact = Component::TComPtr<ITalkBackCompact>();
}

bool CTalkBackProcess::startTalk()
{
    if (m_running || !m_compact || m_session == nullptr)
        return false;
    if (!m_compact->init()) {
        DVRIP_ERROR("%s:%d,prepare is failed!\n", __FILE__, __LINE__);
        return false;
    }
    if (!m_compact->setAudioInFormat(m_audioFormat)) {
        DVRIP_ERROR("%s:%d,setAudioInFormat is failed!\n", __FILE__, __LINE__);
        return false;
    }
    if (m_type == 0 && !m_compact->startAudioEnc(ITalkBackCompact::Proc(&CTalkBackProcess::onLinkAudio, this))) {
        DVRIP_ERROR("%s:%d,ITalkBackCompact startAudioEnc is failed!\n", __FILE__, __LINE__);
        return false;
    }
    if (!m_compact->startAudioDec()) {
        DVRIP_ERROR("%s:%d,ITalkBackCompact startAudioDec is failed!\n", __FILE__, __LINE__);
        return false;
    }
    if (!m_hasMainConn) {
        DVRIP_ERROR("%s,%d major conn is null\n", __FILE__, __LINE__);
        return false;
    }
    Function::IBandLimit::SenderInfo sender;
    sender.channel = m_channel;
    sender.streamType = kTalkStreamType;
    sender.usage = Function::IBandLimit::usageTalk;
    sender.address = m_clientAddress;
    // Without a bandwidth-limit component the session keeps its default.
    CBandLimitManager::instance()->start(m_session, sender,
                                         Function::IBandLimit::Proc(&CTalkBackProcess::onBandLimit, this));
    if (m_session->start(0, 0) < 0) {
        DVRIP_ERROR("%s:%d,CSession start is failed!\n", __FILE__, __LINE__);
        return false;
    }
    m_closing.store(false);
    m_timeouts = 0;
    m_running = true;
    g_talking.store(true);
    if (!createThread()) {
        m_running = false;
        g_talking.store(false);
        return false;
    }
    return true;
}

bool CTalkBackProcess::stopTalk()
{
    endThread();
    Infra::CGuard guard(m_stopLock);
    if (m_compact) {
        m_compact->stopAudioDec();
        if (m_type == 0)
            m_compact->stopAudioEnc(ITalkBackCompact::Proc(&CTalkBackProcess::onLinkAudio, this));
    }
    if (m_session != nullptr) {
        CBandLimitManager::instance()->stop(Function::IBandLimit::Proc(&CTalkBackProcess::onBandLimit, this));
        m_session->stop();
    }
    m_running = false;
    g_talking.store(false);
    return true;
}

bool CTalkBackProcess::isTalkHealthy()
{
    // The session writes the status word from its worker.
    return !m_closing.load() && (__atomic_load_n(&m_linkStatus, __ATOMIC_RELAXED) & 1u) == 0;
}

void CTalkBackProcess::endThread()
{
    destroyThread();
    // The talk thread ends its own talk: it cannot wait for itself.
    if (Infra::CThread::getCurrentThreadID() == getThreadID())
        return;
    while (!isThreadOver())
        Infra::CThread::sleep(1);
}

void CTalkBackProcess::threadProc()
{
    uint8_t buffer[kReadSize];
    while (looping()) {
        if (m_closing.load()) {
            stopTalk();
            g_talking.store(false);
            break;
        }
        if (m_link == nullptr || !m_link->IsValid()) {
            m_closing.store(true);
            continue;
        }
        int n = recvLink(buffer, sizeof buffer);
        if (n > 0)
            m_linkBuffer.feed(buffer, static_cast<size_t>(n), *this);
        else
            Infra::CThread::sleep(5);
    }
}

int CTalkBackProcess::recvLink(uint8_t* buffer, uint32_t size)
{
    const int fd = m_link != nullptr ? m_link->GetHandle() : -1;
    if (fd < 0) {
        m_closing.store(true);
        return -1;
    }
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, kWaitMs);
    if (ready < 0 && errno != EINTR) {
        DVRIP_ERROR("%s,%d recv_all error\n", __FILE__, __LINE__);
        m_closing.store(true);
        return -1;
    }
    if (ready <= 0) {
        if (++m_timeouts >= g_silentWaits.load()) {
            DVRIP_WARN("%s:%d recv_all timeout\n", __FILE__, __LINE__);
            m_timeouts = 0;
            m_closing.store(true);
            return -1;
        }
        return 0;
    }
    m_timeouts = 0;
    const int n = sockRecv(m_link, buffer, size);
    if (n >= 0)
        return n;
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        return 0;
    // A peer's close and any other failure end the talk alike: the socket
    // would stay readable and fail again on every pass.
    DVRIP_ERROR("%s,%d recv_all error\n", __FILE__, __LINE__);
    m_closing.store(true);
    return -1;
}

void CTalkBackProcess::onLinkMessage(const uint8_t* message, uint32_t length)
{
    const uint8_t* payload = message + kDvripHeaderSize;
    uint32_t payloadLength = length - static_cast<uint32_t>(kDvripHeaderSize);
    if (message[kHdrCmd] == kKeepAlive) {
        if (m_type == 1) {
            uint8_t reply[kDvripHeaderSize] = {};
            reply[kHdrCmd] = kKeepAliveReply;
            m_session->putExtraData(reply, sizeof reply);
            return;
        }
        payload = message;
        payloadLength = static_cast<uint32_t>(kDvripHeaderSize);
    }
    if (m_compact && !m_compact->putAudioData(payload, static_cast<int32_t>(payloadLength)))
        DVRIP_WARN("%s:%d,m_TalkBackCompactptr->pushAudioDataToDec is failed!\n", __FILE__, __LINE__);
}

void CTalkBackProcess::onLinkAudio(int value, Memory::CPacket& packet)
{
    Memory::CPacket message = makeTalkAudioMessage(value, packet);
    if (!message.valid())
        return;
    NetTransmit::CFrame frame(message);
    frame.setLevel(1);
    frame.setTimeStamp(Infra::getCurrentMilliSecond());
    m_session->putFrame(frame, 1);
}

void CTalkBackProcess::onBandLimit(int value)
{
    m_session->setBandwidth(value);
}

}  // namespace DVRIP
}  // namespace Zolva
