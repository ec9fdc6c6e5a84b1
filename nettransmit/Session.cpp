#include "nettransmit/Session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "infra/infra3/Assert.h"
#include "infra/infra3/Mutex.h"
#include "infra/infra3/PrintLog.h"
#include "infra/infra3/Timer.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NaaClock.h"
#include "netautoadaptor/streamchannel/StreamChannel.h"
#include "netframework/Sock.h"
#include "netframework/SockStream.h"
#include "netframework/SslStream.h"
#include "nettransmit/Frame.h"
#include "nettransmit/MediaPacketHeader.h"

namespace Zolva {
namespace NetTransmit {

using Infra::CGuard;
using Infra::printLevelError;
using Infra::printLevelInfo;
using Memory::TSharedPtr;
using NetAutoAdaptor::ChannelInfo;
using NetAutoAdaptor::CStreamChannel;
using NetAutoAdaptor::INAAPolicy;
using NetAutoAdaptor::NAAConfig;
using NetAutoAdaptor::UserInfo;
using NetFramework::CSock;

#define NT_PRINT(level, format, ...) \
    ZOLVA_PRINT((level), "NetTransmit", "Unknown", format __VA_OPT__(, ) __VA_ARGS__)

namespace {

const int kMaxSockets = 4;
const int kExtraCapacity = 1024;
const int kProbeBuffer = 16384;
const uint64_t kProbeStallUs = 10000000;
const int kProbeWaitMs = 100;
const char kVersion[] = "";

}  // namespace

struct CSession::Internal {
    TSharedPtr<INAAPolicy> policy;
    TSharedPtr<CStreamChannel> channel;
    ChannelInfo channelInfo;
    NAAConfig privateConfig;
    ClientInfo client;
    CFrame accumulator;
    CSock* sockets[kMaxSockets] = {};
    CMediaPacketHeader* headers[kMaxSockets] = {};
    uint16_t sequence[kMaxSockets] = {};
    int bytesLeft[kMaxSockets] = {};
    uint16_t nextSequence = 0;
    int current = 0;
    INAAPolicy::FramePtr lastFrame;
    uint8_t* extra = nullptr;
    int extraLength = 0;
    uint32_t* status = nullptr;
    int socketKind = 6;
    std::atomic<bool> started{false};
    bool sendOk = true;
    Infra::CMutex frameMutex;
    Infra::CMutex extraMutex;
    Infra::CTimer* probeTimer = nullptr;
    uint8_t* probeBuffer = nullptr;
    std::atomic<bool> probeOwner{false};
    FrameSource frameSource;

    void setBroken()
    {
        if (status != nullptr)
            __atomic_fetch_or(status, 1u, __ATOMIC_RELAXED);
    }
    bool broken() const
    {
        return status != nullptr && (__atomic_load_n(status, __ATOMIC_RELAXED) & 1u) != 0;
    }

    void configureChannel();
    int sendProc(INAAPolicy::FramePtr& frame, int budget, bool lastBlock, const UserInfo& user);
    int pull(INAAPolicy::FramePtr& frame);
    void preparePacket(int i, CFrame* frame);
    int sendFrame(CFrame* frame, int count, int i, bool headers);
    int sendData(const uint8_t* buffer, int count, int i, bool headers);
    int writeItems(int i, struct iovec* items, int count, bool withHeader);
    bool flushExtraData();
    // The raw marker frame in front of which the extra data is sent.
    static INAAPolicy::FramePtr extraMarker();
    void probeLoop(unsigned int);
    void probeRounds();
    void waitWritable();
    void releaseProbe()
    {
        if (probeOwner.exchange(false))
            releaseProbeStream();
    }
};

void CSession::Internal::configureChannel()
{
    CGuard guard(frameMutex);
    if (channel)
        channel->config(channelInfo, CStreamChannel::ConsumeProc(&Internal::sendProc, this));
}

CSession::CSession(CSock* sockets[], uint32_t* status, const ClientInfo& info,
                   NetAutoAdaptor::IEncodeConfig* encodeConfig)
{
    ZOLVA_ASSERT_MSG(isTransmitInitialised() != false, "Please Init Lib Transmit Before Construct Session!\n");
    m_internal = new Internal;
    Internal& in = *m_internal;
    UserInfo user;
    user.channel = info.channel;
    user.stream = info.streamType;
    user.uid = info.userId;
    in.policy = INAAPolicy::create(user, TSharedPtr<NetAutoAdaptor::IEncodeConfig>(encodeConfig));
    if (!in.policy)
        NT_PRINT(printLevelInfo, "channel:%d, stream type:%d, session create NAAPolicy failed\n", info.channel,
                 info.streamType);
    in.channel = CStreamChannel::create(in.policy);
    if (!in.channel)
        NT_PRINT(printLevelInfo, "CSession>>>create m_streamChnPtr failed\n");
    in.channelInfo.keyLevel = 1;
    in.client = info;
    // A link without a socket array has no socket to send on.
    in.client.socketCount = sockets == nullptr ? 0 : std::clamp(info.socketCount, 0, kMaxSockets);
    if (in.client.transMode == transModeProbe)
        in.probeTimer = new Infra::CTimer("probeTimer");
    for (int i = 0; i < in.client.socketCount; ++i) {
        in.headers[i] = new CMediaPacketHeader;
        in.headers[i]->setCommand(CMediaPacketHeader::commandMedia);
        in.headers[i]->setChannel(static_cast<uint8_t>(info.channel & 0xFF));
        in.sockets[i] = sockets[i];
    }
    NetAutoAdaptor::CNAAManagerImp::instance()->getDefaultConfig(in.privateConfig);
    in.status = status;
}

CSession::~CSession()
{
    Internal& in = *m_internal;
    stop();
    if (in.channel)
        in.channel->close();
    // The policy may outlive the session (the closed channel still holds
    // it until its worker lets go): it must not call back into it.
    if (in.policy)
        in.policy->setFrameSource(INAAPolicy::FrameSource());
    delete in.probeTimer;
    in.probeTimer = nullptr;
    for (CMediaPacketHeader*& h : in.headers) {
        delete h;
        h = nullptr;
    }
    delete[] in.extra;
    delete[] in.probeBuffer;
    delete m_internal;
}

int CSession::start(int streamType, int userId)
{
    Internal& in = *m_internal;
    NT_PRINT(printLevelInfo, "channel:%d, stream type:%d, user ID:%d, NetTransmit Version:%s Complie time:%s %s this:%p.\n",
             in.client.channel, streamType, userId, kVersion, __DATE__, __TIME__, static_cast<const void*>(this));
    if (!in.policy) {
        NT_PRINT(printLevelError,
                 "channel:%d, stream type:%d, user ID:%d, this:%p, session start failed because NAAPolicy is NULL\n",
                 in.client.channel, streamType, userId, static_cast<const void*>(this));
        return -1;
    }
    if (in.started) {
        NT_PRINT(printLevelError, "channel:%d, stream type:%d, user ID:%d, this:%p, session already started!\n",
                 in.client.channel, streamType, userId, static_cast<const void*>(this));
        return -1;
    }
    {
        CGuard guard(in.frameMutex);
        in.accumulator.reset();
    }
    in.nextSequence = 0;
    in.client.streamType = streamType;
    for (int i = 0; i < in.client.socketCount; ++i) {
        if (in.bytesLeft[i] != 0)
            continue;
        in.headers[i]->reset(false);
        in.headers[i]->setStreamType(static_cast<uint8_t>(streamType & 0xFF));
        in.headers[i]->setUserId(static_cast<uint16_t>(userId & 0xFFFF));
    }
    if (in.client.socketCount > 0 && in.sockets[0] != nullptr)
        in.socketKind = in.sockets[0]->GetType();
    in.started = true;

    if (in.client.transMode == transModeProbe) {
        if (!claimProbeStream()) {
            NT_PRINT(printLevelInfo, "Probe Stream already opened!\n");
            in.started = false;
            return -1;
        }
        in.probeOwner = true;
        if (!in.probeTimer->start(Infra::CTimer::Proc(&Internal::probeLoop, m_internal), 0, 0)) {
            NT_PRINT(printLevelInfo, "Probe Stream start failed!\n");
            in.releaseProbe();
            in.started = false;
            return -1;
        }
        return 0;
    }
    in.configureChannel();
    // Every frame comes through putFrame or putExtraData, which wake the
    // channel's worker: it need not tick while nothing waits.
    in.channel->setWakeOnArrival(true);
    in.channel->start(in.channel);
    return 0;
}

int CSession::start(const FrameSource& source)
{
    Internal& in = *m_internal;
    NT_PRINT(printLevelInfo, "channel:%d, stream type:%d, user ID:%d, NetTransmit Version:%s Complie time:%s %s this:%p.\n",
             in.client.channel, in.client.streamType, in.client.userId, kVersion, __DATE__, __TIME__,
             static_cast<const void*>(this));
    if (source.empty()) {
        NT_PRINT(printLevelError, "channel:%d, stream type:%d, user ID:%d, this:%p, proc is empty!\n",
                 in.client.channel, in.client.streamType, in.client.userId, static_cast<const void*>(this));
        return -1;
    }
    if (in.started) {
        NT_PRINT(printLevelError, "channel:%d, stream type:%d, user ID:%d, this:%p, session already started!\n",
                 in.client.channel, in.client.streamType, in.client.userId, static_cast<const void*>(this));
        return -1;
    }
    in.frameSource = source;
    in.policy->setFrameSource(INAAPolicy::FrameSource(&Internal::pull, m_internal));
    if (in.client.socketCount > 0 && in.sockets[0] != nullptr)
        in.socketKind = in.sockets[0]->GetType();
    in.configureChannel();
    in.channel->start(in.channel);
    in.started = true;
    return 0;
}

INAAPolicy::FramePtr CSession::Internal::extraMarker()
{
    Memory::CPacket packet(32);
    packet.resize(32);
    INAAPolicy::FramePtr marker(new CFrame(packet));
    marker->setLevel(NetAutoAdaptor::levelPriority);
    marker->setTimeStamp(NetAutoAdaptor::naaMilliSecond());
    static_cast<CFrame*>(marker.get())->markRawData();
    return marker;
}

int CSession::Internal::pull(INAAPolicy::FramePtr& frame)
{
    {
        // Extra data (a keep-alive) goes out also while the source is idle.
        CGuard guard(extraMutex);
        if (extraLength > 0) {
            frame = extraMarker();
            return 0;
        }
    }
    CFrame filled;
    const int result = frameSource(filled, client);
    if (result == -1)
        return -1;
    frame = INAAPolicy::FramePtr(new CFrame(filled));
    frame->setTimeStamp(NetAutoAdaptor::naaMilliSecond());
    return result;
}

int CSession::stop()
{
    Internal& in = *m_internal;
    if (!in.channel) {
        NT_PRINT(printLevelError, "stop>>>m_streamChnPtr is null,started status %d!\n", in.started ? 1 : 0);
        return -1;
    }
    if (!in.started)
        return 0;
    in.started = false;
    if (in.client.transMode == transModeProbe) {
        in.probeTimer->stopAndWait();
        in.releaseProbe();
    } else {
        in.channel->pause();
    }
    return 1;
}

int CSession::putFrame(const CFrame& piece, int lastPiece)
{
    Internal& in = *m_internal;
    CGuard guard(in.frameMutex);
    in.accumulator.appendWithPacket(piece);
    if (lastPiece != 1)
        return 0;
    if (in.accumulator.getLength() == 0) {
        in.accumulator.reset();
        return -1;
    }
    INAAPolicy::FramePtr frame(new CFrame(in.accumulator));
    if (frame->getTimeStamp() == 0)
        frame->setTimeStamp(NetAutoAdaptor::naaMilliSecond());
    const int result = in.policy->pushFrame(frame);
    in.accumulator.reset();
    if (in.channel)
        in.channel->notifyArrival();
    return result;
}

int CSession::putExtraData(const void* data, int length)
{
    Internal& in = *m_internal;
    int taken;
    {
        CGuard guard(in.extraMutex);
        if (data == nullptr || length < 0 || length > kExtraCapacity || in.extraLength >= kExtraCapacity)
            return 0;
        if (in.extra == nullptr) {
            in.extra = new (std::nothrow) uint8_t[kExtraCapacity + 1];
            if (in.extra == nullptr)
                return 0;
        }
        taken = std::min(length, kExtraCapacity - in.extraLength);
        std::memcpy(in.extra + in.extraLength, data, static_cast<size_t>(taken));
        in.extraLength += taken;
    }
    // A pulling session's policy reads only the source: the pull hands out
    // the marker itself.
    if (in.frameSource.empty()) {
        INAAPolicy::FramePtr marker = Internal::extraMarker();
        in.policy->pushFrame(marker);
    }
    if (in.channel)
        in.channel->notifyArrival();
    return taken;
}

void CSession::setPolicy(unsigned policy)
{
    Internal& in = *m_internal;
    switch (policy) {
    case 0:
    case 1:
        in.policy->setBufferStrategy(NetAutoAdaptor::strategyDefault);
        break;
    case 2:
        in.policy->setBufferStrategy(NetAutoAdaptor::strategyFluency);
        break;
    case 3:
        in.policy->setBufferStrategy(NetAutoAdaptor::strategyRealtime);
        break;
    case 4:
        // Prepared only: no encoder bridge exists to hand it to.
        NetAutoAdaptor::CNAAManagerImp::instance()->getDefaultConfig(in.privateConfig);
        in.privateConfig.policy |= NetAutoAdaptor::AdjustBitrate;
        break;
    default:
        in.policy->setBufferStrategy(NetAutoAdaptor::strategyDefault);
        NT_PRINT(printLevelError,
                 "channel:%d, stream type:%d, user ID:%d, this:%p, session set policy failed because no such policy:%d\n",
                 in.client.channel, in.client.streamType, in.client.userId, static_cast<const void*>(this), policy);
        break;
    }
}

void CSession::setBandwidth(int kbps)
{
    Internal& in = *m_internal;
    if (kbps <= 0) {
        NT_PRINT(printLevelError, "set bandwidth[%d] error!\n", kbps);
        return;
    }
    {
        CGuard guard(in.frameMutex);
        in.channelInfo.handlePolicy |= NetAutoAdaptor::HdlConstrain;
        in.channelInfo.bandwidth = kbps;
    }
    in.configureChannel();
}

int CSession::getBandwidth()
{
    Internal& in = *m_internal;
    CGuard guard(in.frameMutex);
    return in.channelInfo.bandwidth;
}

void CSession::setControlFlags(int flags)
{
    Internal& in = *m_internal;
    if ((flags & 0x10) != 0) {
        {
            CGuard guard(in.frameMutex);
            in.channelInfo.sendMode = NetAutoAdaptor::SendModeFast;
        }
        in.configureChannel();
    }
    in.policy->enableAlgorithm(flags);
}

int CSession::setAlgorithm(int algorithm, int enable, const unsigned* parameters, int parameterCount)
{
    return m_internal->policy->setAlgorithm(algorithm, enable, parameters, parameterCount);
}

TSharedPtr<INAAPolicy> CSession::getPolicy() { return m_internal->policy; }

bool CSession::isStarted() const { return m_internal->started; }

uint16_t CSession::nextSequence() const { return m_internal->nextSequence; }

void CSession::Internal::preparePacket(int i, CFrame* frame)
{
    sequence[i] = CMediaPacketHeader::nextPacketSequence(sequence[i]);
    CMediaPacketHeader* h = headers[i];
    h->reset(false);
    h->setLength(static_cast<uint32_t>(bytesLeft[i]));
    h->setSequence(sequence[i]);
    if (client.transMode != transModeProbe && frame != nullptr) {
        Memory::CPacket packet = frame->getPacket();
        const uint8_t* info = packet.getExtBuffer();
        if (info != nullptr && packet.getExtSize() > 3)
            h->setFrameType(info[3]);
    }
}

int CSession::Internal::sendProc(INAAPolicy::FramePtr& framePtr, int budget, bool, const UserInfo&)
{
    CFrame* frame = dynamic_cast<CFrame*>(framePtr.get());
    if (frame == nullptr || frame->getLength() == 0)
        return 0;
    const int length = frame->getLength();
    const int pos = frame->seek(0);
    if (pos == length || broken())
        return 0;
    if (client.socketCount <= 0) {
        setBroken();
        return 0;
    }
    const bool raw = frame->isRawData();
    const bool withHeaders = (client.transMode & transModeHeaders) != 0 && !raw;
    int cur = current;

    if (pos > 0 && bytesLeft[cur] == 0) {
        bytesLeft[cur] = budget;
        if (withHeaders) {
            frame->clampPacketLength(bytesLeft[cur], true);
            preparePacket(cur, frame);
        }
    } else if (pos == 0 && framePtr.get() != lastFrame.get()) {
        if (flushExtraData())
            return 0;
        cur = current = (current + 1) % client.socketCount;
        bytesLeft[cur] = budget;
        lastFrame = framePtr;
        if (withHeaders) {
            sequence[cur] = nextSequence;
            nextSequence = CMediaPacketHeader::sequenceAfterFrame(nextSequence, length);
            frame->clampPacketLength(bytesLeft[cur], true);
            preparePacket(cur, frame);
        }
    }

    // Never more than this call's allowance, nor more than the frame holds:
    // a write beyond the budget would go out without being accounted.
    const int count = std::min({bytesLeft[cur], budget, length - pos});
    int answer;
    if (raw)
        answer = std::max(count, 0);
    else
        answer = count > 0 ? sendFrame(frame, count, cur, withHeaders) : 0;
    if (answer > 0)
        bytesLeft[cur] -= answer;
    if (answer > 0 && pos + answer == length && frameStatEnabled())
        frameStatHook(frame);
    return answer;
}

int CSession::Internal::writeItems(int i, struct iovec* items, int count, bool withHeader)
{
    CSock* socket = sockets[i];
    if (socket == nullptr || !socket->IsValid()) {
        NT_PRINT(printLevelError, "run>>>socket is invalid -1\n");
        setBroken();
        return 0;
    }
    int result;
    if (socketKind == CSock::SOCK_KIND_STREAM) {
        NetFramework::CSockStream* stream = dynamic_cast<NetFramework::CSockStream*>(socket);
        if (stream == nullptr) {
            NT_PRINT(printLevelError, "cast<CSockStream*> failed.\n");
            return 0;
        }
        result = stream->WriteV(items, count);
    } else if (socketKind == CSock::SOCK_KIND_SSL) {
        NetFramework::CSslStream* stream = dynamic_cast<NetFramework::CSslStream*>(socket);
        if (stream == nullptr) {
            NT_PRINT(printLevelError, "cast<CSslStream*> failed.\n");
            return 0;
        }
        result = stream->WriteV(items, count);
    } else {
        NT_PRINT(printLevelError, "Unknown stream type:%d\n", socketKind);
        return 0;
    }
    if (result > 0) {
        sendOk = true;
        if (withHeader) {
            const int share = std::min(headers[i]->pendingLength(), result);
            headers[i]->advance(share);
            result -= share;
        }
        return result;
    }
    if (result == 0)
        return 0;
    setBroken();
    if (sendOk) {
        NT_PRINT(printLevelError, "channel:%d, stream type:%d, user ID:%d, this:%p, session send failed, error:%s\n",
                 client.channel, client.streamType, client.userId, static_cast<const void*>(this),
                 NetFramework::SockErrorText().c_str());
        sendOk = false;
    }
    return 0;
}

int CSession::Internal::sendFrame(CFrame* frame, int count, int i, bool withHeaders)
{
    struct iovec items[CFrame::maxGatherItems];
    int n = 0;
    bool withHeader = false;
    if (withHeaders) {
        CMediaPacketHeader* h = headers[i];
        if (h->pendingLength() > 0) {
            items[n].iov_base = const_cast<uint8_t*>(h->pendingData());
            items[n].iov_len = static_cast<size_t>(h->pendingLength());
            ++n;
            withHeader = true;
        }
        items[n].iov_base = frame->getData();
        items[n].iov_len = static_cast<size_t>(count);
        ++n;
    } else {
        n = frame->fillGather(items);
        size_t left = static_cast<size_t>(count);
        for (int k = 0; k < n; ++k) {
            if (items[k].iov_len >= left) {
                items[k].iov_len = left;
                n = k + 1;
                break;
            }
            left -= items[k].iov_len;
        }
    }
    return writeItems(i, items, n, withHeader);
}

int CSession::Internal::sendData(const uint8_t* buffer, int count, int i, bool withHeaders)
{
    struct iovec items[2];
    int n = 0;
    bool withHeader = false;
    if (withHeaders && headers[i]->pendingLength() > 0) {
        items[n].iov_base = const_cast<uint8_t*>(headers[i]->pendingData());
        items[n].iov_len = static_cast<size_t>(headers[i]->pendingLength());
        ++n;
        withHeader = true;
    }
    items[n].iov_base = const_cast<uint8_t*>(buffer);
    items[n].iov_len = static_cast<size_t>(count);
    ++n;
    return writeItems(i, items, n, withHeader);
}

bool CSession::Internal::flushExtraData()
{
    CGuard guard(extraMutex);
    if (extraLength == 0)
        return false;
    const int written = sendData(extra, extraLength, current, false);
    if (written > 0) {
        std::memmove(extra, extra + written, static_cast<size_t>(extraLength - written));
        extraLength -= written;
    }
    return true;
}

namespace {

bool isNonBlocking(int handle)
{
    const int flags = fcntl(handle, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0;
}

}  // namespace

void CSession::Internal::waitWritable()
{
    struct pollfd fds[kMaxSockets];
    int n = 0;
    for (int j = 0; j < client.socketCount; ++j) {
        if (sockets[j] != nullptr && sockets[j]->IsValid()) {
            fds[n].fd = sockets[j]->GetHandle();
            fds[n].events = POLLOUT;
            fds[n].revents = 0;
            ++n;
        }
    }
    if (n > 0)
        poll(fds, static_cast<nfds_t>(n), kProbeWaitMs);
}

// The flag of the one probe stream is held from start to the end of the
// loop, whatever way the loop ends.
void CSession::Internal::probeLoop(unsigned int)
{
    probeRounds();
    releaseProbe();
}

void CSession::Internal::probeRounds()
{
    if (probeBuffer == nullptr) {
        probeBuffer = new (std::nothrow) uint8_t[kProbeBuffer];
        if (probeBuffer == nullptr)
            return;
        std::memset(probeBuffer, 0x49, kProbeBuffer);
    }
    bool wasNonBlocking[kMaxSockets] = {};
    struct timeval oldTimeout[kMaxSockets] = {};
    for (int j = 0; j < client.socketCount; ++j) {
        CSock* s = sockets[j];
        if (s == nullptr || !s->IsValid())
            continue;
        wasNonBlocking[j] = isNonBlocking(s->GetHandle());
        socklen_t size = sizeof(oldTimeout[j]);
        getsockopt(s->GetHandle(), SOL_SOCKET, SO_SNDTIMEO, &oldTimeout[j], &size);
        s->SetBlockOpt(false);
        struct timeval timeout = {0, kProbeWaitMs * 1000};
        if (setsockopt(s->GetHandle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0) {
            NT_PRINT(printLevelError, "channel:%d, stream type:%d, user ID:%d, this:%p, set sock send timeout error!\n",
                     client.channel, client.streamType, client.userId, static_cast<const void*>(this));
            return;
        }
    }
    uint64_t lastProgress = NetAutoAdaptor::naaMicroSecond();
    const bool withHeaders = (client.transMode & transModeHeaders) != 0;
    while (!broken()) {
        bool progress = false;
        bool stalled = false;
        for (int j = 0; j < client.socketCount; ++j) {
            if (bytesLeft[j] <= 0) {
                bytesLeft[j] = kProbeBuffer;
                preparePacket(j, nullptr);
            }
            const int r = sendData(probeBuffer, bytesLeft[j], j, withHeaders);
            const uint64_t now = NetAutoAdaptor::naaMicroSecond();
            if (r > 0) {
                lastProgress = now;
                bytesLeft[j] -= r;
                progress = true;
            } else if (r < 0) {
                stalled = true;
                break;
            } else if (now - lastProgress > kProbeStallUs) {
                setBroken();
                stalled = true;
                break;
            }
        }
        if (!started)
            break;
        // A link that takes nothing is waited for, not polled in a busy loop.
        if (!progress && !stalled)
            waitWritable();
    }
    // Each socket goes back to the mode and time-out its owner gave it.
    for (int j = 0; j < client.socketCount; ++j) {
        if (sockets[j] == nullptr || !sockets[j]->IsValid())
            continue;
        setsockopt(sockets[j]->GetHandle(), SOL_SOCKET, SO_SNDTIMEO, &oldTimeout[j], sizeof(oldTimeout[j]));
        sockets[j]->SetBlockOpt(!wasNonBlocking[j]);
    }
    delete[] probeBuffer;
    probeBuffer = nullptr;
}

}  // namespace NetTransmit
}  // namespace Zolva
