#include "dvrip/src/live/VideoCaptureHelper.h"

#include <arpa/inet.h>
#include <netinet/ip.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include <json/value.h>

#include "app/capture/IStreamSource.h"
#include "app/capture/MediaStreamSource.h"
#include "app/local/IConfigManager.h"
#include "app/local/IDevVideoEnc.h"
#include "dvrip/src/live/BandLimitManager.h"
#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DVRIPMagicBox.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/live/LiveFeed.h"
#include "dvrip/src/live/MediaDatagram.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/auth/AuthorityChecker.h"
#include "infra/component/Component.h"
#include "infra/infra3/Ticks.h"
#include "infra/memory/MediaFrame.h"
#include "infra/utils/JsonRead.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netframework/Sock.h"
#include "nettransmit/Frame.h"
#include "nettransmit/Session.h"

namespace Zolva {
namespace DVRIP {

namespace {

using Stream::MediaFrameInfo;

const Component::ClassID realStreamClass("Local.MediaRealStream");
const Component::ClassID preRecordStreamClass("Local.MediaPreRecordStream");

// Option of the send policy that switches smart encoding.
constexpr int kAlgorithmSmartEncode = 32;
// Operation code of live video in the rights table.
constexpr uint32_t kLiveVideoOperation = 0x11FFFFFFu;
// Session control flags.
constexpr int kControlFastSend = 16;
constexpr int kControlSvc = 8;

Component::TComPtr<Manager::IConfigManager> configManager()
{
    return Component::getLocalInstance<Manager::IConfigManager>();
}

Component::TComPtr<Media::IDevVideoEnc> videoEncoder(int channel, int streamType)
{
    return Component::getComponentInstance<Media::IDevVideoEnc>(channel, 0, streamType, Component::localClassId,
                                                                Component::emptyServerInfo);
}

void writeLE64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

CVideoCaptureHelper::CVideoCaptureHelper(conn* c, NetFramework::CSock* sock, int channel, int streamType,
                                         int preRecord)
    : m_conn(c), m_channel(channel), m_streamType(streamType), m_sock(sock), m_preRecord(preRecord)
{
    m_udpAddr.sin_family = 0;
    // The media link stays open for this helper even when the client binds
    // the channel again; the core closes it once the helper lets go.
    m_holdsSock = NetCoreHoldSubSock(m_conn, m_sock);
    setQosOption();
    readMaxSvcLevel();
}

CVideoCaptureHelper::~CVideoCaptureHelper()
{
    // Observers first, waiting for one that runs: none may reach a helper
    // that is being taken apart.
    if (m_observing) {
        Component::TComPtr<Manager::IConfigManager> config = configManager();
        if (config) {
            config->detachProc("DVRIP", Manager::IConfigManager::Proc(&CVideoCaptureHelper::onDvripCfg, this), true);
            config->detachProc("NetAutoAdaptEncode",
                               Manager::IConfigManager::Proc(&CVideoCaptureHelper::processNAACfg, this), true);
            config->detachProc("SmartEncode",
                               Manager::IConfigManager::Proc(&CVideoCaptureHelper::processSmartEncodeCfg, this),
                               true);
        }
    }
    if (m_started.load()) {
        detachSource(m_runMode == transUdp ? Stream::IStreamSource::Proc(&CVideoCaptureHelper::OnUdpCapture, this)
                                           : Stream::IStreamSource::Proc(&CVideoCaptureHelper::OnTcpCapture, this));
        m_started = false;
    }
    if (m_session != nullptr) {
        CBandLimitManager::instance()->stop(Function::IBandLimit::Proc(&CVideoCaptureHelper::onBandLimit, this));
        m_session->stop();
        delete m_session;
        m_session = nullptr;
    }
    if (m_holdsSock)
        NetCoreReleaseSubSock(m_conn, m_sock);
    m_sock = nullptr;
    m_udpSock = nullptr;
    m_conn = nullptr;
}

void CVideoCaptureHelper::setQosOption()
{
    Json::Value qos;
    CNetWorkService::instance()->getQosConfig(qos);
    if (!qos.isObject()) {
        DVRIP_WARN("%s,%d, getQosCfg is failed!\n", __FILE__, __LINE__);
        return;
    }
    if (m_sock == nullptr || !m_sock->IsValid())
        return;
    int tos = Utils::jsonGetInt(qos, "LiveVideo") << 2;
    if (::setsockopt(m_sock->GetHandle(), IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0)
        DVRIP_WARN("%s,%d IP_TOS opt set error %s in setQosOption\n", __FILE__, __LINE__, std::strerror(errno));
}

void CVideoCaptureHelper::readMaxSvcLevel()
{
    Component::TComPtr<Media::IDevVideoEnc> encoder = videoEncoder(m_channel, m_streamType);
    Json::Value caps;
    if (encoder && encoder->getCaps(caps))
        m_maxSvcLevel = Utils::jsonGetInt(caps, "MaxSVCTLevel");
}

void CVideoCaptureHelper::setIFrame()
{
    Component::TComPtr<Media::IDevVideoEnc> encoder = videoEncoder(m_channel, m_streamType);
    if (encoder)
        encoder->setIFrame();
}

uint32_t CVideoCaptureHelper::clientAddress() const
{
    in_addr address{};
    if (m_conn == nullptr || ::inet_pton(AF_INET, m_conn->peerIp, &address) != 1)
        return 0;
    return address.s_addr;
}

void CVideoCaptureHelper::setTransMode(int mode)
{
    m_transMode = mode == transUdp ? transUdp : transTcp;
}

void CVideoCaptureHelper::setUdpSocket(NetFramework::CSock* sock)
{
    Infra::CGuard guard(m_udpMutex);
    m_udpSock = sock;
}

void CVideoCaptureHelper::setUdpAddr(const sockaddr_in& address)
{
    Infra::CGuard guard(m_udpMutex);
    m_udpAddr = address;
}

Component::TComPtr<Stream::IStreamSource> CVideoCaptureHelper::getStreamSrc()
{
    if (!m_source)
        m_source = Local::getStreamSource(m_preRecord != 0 ? preRecordStreamClass : realStreamClass,
                                          Component::emptyServerInfo, m_channel, m_streamType);
    return m_source;
}

bool CVideoCaptureHelper::attachSource(const Stream::IStreamSource::Proc& proc)
{
    // Live viewers of a channel share one consumer of its source.
    if (m_preRecord == 0)
        return CLiveFeed::of(m_channel, m_streamType)->join(proc);
    Component::TComPtr<Stream::IStreamSource> source = getStreamSrc();
    return source && source->start(proc);
}

bool CVideoCaptureHelper::detachSource(const Stream::IStreamSource::Proc& proc)
{
    if (m_preRecord == 0)
        return CLiveFeed::of(m_channel, m_streamType)->leave(proc);
    Component::TComPtr<Stream::IStreamSource> source = getStreamSrc();
    return source && source->stop(proc);
}

bool CVideoCaptureHelper::startVideoCapture()
{
    if (m_channel < 0 || m_streamType < 0) {
        DVRIP_WARN("%s:%d,startVideoCapture params error\n", __FILE__, __LINE__);
        return false;
    }
    if (m_streamType == probeStreamType) {
        NetTransmit::CSession* session = getSession();
        if (session == nullptr)
            return false;
        return session->start(probeStreamType, 0) == 0;
    }
    if (m_started.load()) {
        DVRIP_INFO("%s:%d %s,ch:%d st:%d has been started!\n", __FILE__, __LINE__,
                   "Zolva::DVRIP::CVideoCaptureHelper::startVideoCapture", m_channel, m_streamType);
        return true;
    }
    if (m_preRecord != 0 && !getStreamSrc()) {
        DVRIP_WARN("%s:%d, startVideoCapture getStreamSource is failed!\n", __FILE__, __LINE__);
        return false;
    }
    bool started = false;
    if (m_transMode == transUdp) {
        m_runMode = transUdp;
        started = attachSource(Stream::IStreamSource::Proc(&CVideoCaptureHelper::OnUdpCapture, this));
    } else {
        NetTransmit::CSession* session = getSession();
        if (session == nullptr)
            return false;
        Function::IBandLimit::SenderInfo sender;
        sender.channel = m_channel;
        sender.streamType = m_streamType;
        sender.usage = Function::IBandLimit::usageLive;
        sender.address = clientAddress();
        CBandLimitManager::instance()->start(session, sender,
                                             Function::IBandLimit::Proc(&CVideoCaptureHelper::onBandLimit, this));
        if (!m_sessionStarted) {
            session->start(m_streamType, 0);
            m_sessionStarted = session->isStarted();
        }
        if (m_sessionStarted) {
            m_runMode = transTcp;
            started = attachSource(Stream::IStreamSource::Proc(&CVideoCaptureHelper::OnTcpCapture, this));
        }
    }
    m_started = started;
    if (started) {
        setIFrame();
        DVRIP_INFO("%s:%d,startVideoCapture[ch:%d,st:%d] is ok!\n", __FILE__, __LINE__, m_channel, m_streamType);
    } else {
        DVRIP_WARN("%s:%d,startVideoCapture[ch:%d,st:%d] is failed!\n", __FILE__, __LINE__, m_channel,
                   m_streamType);
    }
    return started;
}

bool CVideoCaptureHelper::stopVideoCapture()
{
    DVRIP_INFO("################stopVideoCapture m_channel:%d################\n", m_channel);
    if (m_channel < 0 || m_streamType < 0) {
        DVRIP_WARN("%s:%d,stopVideoCapture params error\n", __FILE__, __LINE__);
        return false;
    }
    if (m_streamType == probeStreamType) {
        NetTransmit::CSession* session = getSession();
        if (session == nullptr)
            return false;
        session->stop();
        return !session->isStarted();
    }
    if (!m_started.load())
        return true;
    if (m_preRecord != 0 && !getStreamSrc()) {
        DVRIP_WARN("%s:%d, stopVideoCapture getStreamSource is failed!\n", __FILE__, __LINE__);
        return false;
    }
    // The callback that runs is the one of the transport the stream was
    // started with, whatever was asked for since.
    if (m_runMode == transTcp) {
        NetTransmit::CSession* session = getSession();
        if (session == nullptr)
            return false;
        CBandLimitManager::instance()->stop(Function::IBandLimit::Proc(&CVideoCaptureHelper::onBandLimit, this));
        m_started = !detachSource(Stream::IStreamSource::Proc(&CVideoCaptureHelper::OnTcpCapture, this));
        if (!m_started.load()) {
            session->stop();
            m_sessionStarted = session->isStarted();
        }
    } else {
        m_started = !detachSource(Stream::IStreamSource::Proc(&CVideoCaptureHelper::OnUdpCapture, this));
    }
    return !m_started.load();
}

NetTransmit::CSession* CVideoCaptureHelper::getSession()
{
    Infra::CGuard guard(m_sessionMutex);
    if (m_session != nullptr)
        return m_session;
    if (m_sock == nullptr || !m_sock->IsValid()) {
        DVRIP_WARN("%s:%d, getSession is failed!\n", __FILE__, __LINE__);
        return nullptr;
    }
    // The session asserts on an uninitialised library: refuse instead.
    if (!NetTransmit::isTransmitInitialised()) {
        DVRIP_ERROR("%s:%d, the transmit library is not initialised!\n", __FILE__, __LINE__);
        return nullptr;
    }
    m_clientInfo = NetTransmit::ClientInfo();
    m_clientInfo.channel = m_channel;
    m_clientInfo.streamType = m_streamType;
    m_clientInfo.socketCount = 1;
    m_clientInfo.transMode = m_streamType == probeStreamType ? NetTransmit::transModeProbe
                                                             : NetTransmit::transModeHeaders;
    m_clientInfo.userId = m_conn != nullptr ? static_cast<int32_t>(m_conn->ulConnSequenceFlag) : 0;
    NetFramework::CSock* sockets[1] = {m_sock};
    m_session = new NetTransmit::CSession(sockets, &m_linkStatus, m_clientInfo, nullptr);

    m_session->setControlFlags(kControlFastSend);
    DVRIP_INFO("%s:%d, set session Algorithm is fastSend!\n", __FILE__, __LINE__);
    if (m_maxSvcLevel > 0) {
        m_session->setControlFlags(kControlSvc);
        DVRIP_INFO("%s:%d,sessionAlgorithm support svc!\n", __FILE__, __LINE__);
    }
    Component::TComPtr<Manager::IConfigManager> config = configManager();
    if (!config) {
        DVRIP_WARN("%s:%d, getComponentInstance IConfigManager is failed!\n", __FILE__, __LINE__);
        return m_session;
    }
    int options = 0;
    if (m_streamType != 0) {
        Json::Value naa;
        config->getConfig("NetAutoAdaptEncode", naa);
        processNAACfg(naa, options);
        config->attachProc("NetAutoAdaptEncode",
                           Manager::IConfigManager::Proc(&CVideoCaptureHelper::processNAACfg, this));
    }
    Json::Value smart;
    config->getConfig("SmartEncode", smart);
    processSmartEncodeCfg(smart, options);
    config->attachProc("SmartEncode", Manager::IConfigManager::Proc(&CVideoCaptureHelper::processSmartEncodeCfg, this));

    Json::Value dvrip;
    config->getConfig("DVRIP", dvrip);
    config->attachProc("DVRIP", Manager::IConfigManager::Proc(&CVideoCaptureHelper::onDvripCfg, this));
    m_observing = true;
    m_policyCache = streamPolicyOf(dvrip);
    m_session->setPolicy(static_cast<unsigned>(m_policyCache));
    return m_session;
}

int CVideoCaptureHelper::streamPolicyOf(const Json::Value& dvripTable)
{
    const std::string policy = Utils::jsonGetString(dvripTable, "StreamPolicy");
    if (policy == "Quality")
        return 1;
    if (policy == "Fluency")
        return 2;
    return 0;
}

void CVideoCaptureHelper::sendEndHeader()
{
    NetTransmit::CSession* session = getSession();
    if (session == nullptr)
        return;
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = 0xB1;
    session->putExtraData(header, sizeof header);
}

bool CVideoCaptureHelper::isLinkHealthy() const
{
    return (__atomic_load_n(&m_linkStatus, __ATOMIC_RELAXED) & 1u) == 0;
}

bool CVideoCaptureHelper::setAdaptPolicy(int value)
{
    NetTransmit::CSession* session = getSession();
    if (session == nullptr)
        return false;
    Memory::TSharedPtr<NetAutoAdaptor::INAAPolicy> policy = session->getPolicy();
    if (!policy) {
        DVRIP_WARN("%s:%d,getNAAPolicyPtr is failed!", __FILE__, __LINE__);
        return false;
    }
    return policy->setBufferStrategy(value) >= 0;
}

void CVideoCaptureHelper::processNAACfg(const Json::Value& table, int&)
{
    Memory::TSharedPtr<NetAutoAdaptor::INAAPolicy> policy;
    {
        Infra::CGuard guard(m_sessionMutex);
        if (m_session != nullptr)
            policy = m_session->getPolicy();
    }
    bool applied = false;
    if (table.isArray() && static_cast<int64_t>(table.size()) > m_channel && m_streamType >= 1) {
        const Json::Value& extra = Utils::jsonMember(Utils::jsonIndex(table, m_channel), "ExtraFormat");
        if (extra.isArray() && static_cast<int64_t>(extra.size()) >= m_streamType && policy) {
            NetAutoAdaptor::NAAConfig options;
            NetAutoAdaptor::CNAAManagerImp::instance()->getDefaultConfig(options);
            policy->getConfig(&options);
            const Json::Value& format = Utils::jsonIndex(extra, m_streamType - 1);
            if (Utils::jsonGetInt(format, "AdaptEnable") != 0)
                options.policy |= NetAutoAdaptor::AdjustBitrate;
            else
                options.policy &= ~static_cast<uint32_t>(NetAutoAdaptor::AdjustBitrate);
            policy->config(options);
            applied = true;
        }
    }
    if (!applied)
        DVRIP_WARN("%s:%d, processNAACfg is failed!cfg:%s\n", __FILE__, __LINE__,
                   Utils::jsonWriteCompact(table).c_str());
}

void CVideoCaptureHelper::processSmartEncodeCfg(const Json::Value& table, int&)
{
    NetTransmit::CSession* session;
    {
        Infra::CGuard guard(m_sessionMutex);
        session = m_session;
    }
    if (session == nullptr)
        return;
    const unsigned parameter = static_cast<unsigned>(m_smartEncodeParam);
    const bool enable = table.isArray() && static_cast<int64_t>(table.size()) > m_channel &&
                        Utils::jsonGetBool(Utils::jsonIndex(table, m_channel), "Enable");
    if (enable) {
        session->setAlgorithm(kAlgorithmSmartEncode, 1, &parameter, 1);
        DVRIP_INFO("%s:%d, set session Algorithm is SmartEncode!\n", __FILE__, __LINE__);
    } else {
        session->setAlgorithm(kAlgorithmSmartEncode, 0, &parameter, 1);
    }
}

void CVideoCaptureHelper::onDvripCfg(const Json::Value& table, int&)
{
    const int policy = streamPolicyOf(table);
    if (policy == m_policyCache)
        return;
    NetTransmit::CSession* session = getSession();
    if (session == nullptr)
        return;
    session->setPolicy(static_cast<unsigned>(policy));
    m_policyCache = policy;
}

void CVideoCaptureHelper::onBandLimit(int bandwidth)
{
    Infra::CGuard guard(m_sessionMutex);
    if (m_session != nullptr)
        m_session->setBandwidth(bandwidth);
}

int CVideoCaptureHelper::getFrameLevel(const uint8_t* info, size_t size) const
{
    if (info == nullptr || size < MediaFrameInfo::size) {
        DVRIP_WARN("%s:%d,getFrameLevel info is NULL.\n", __FILE__, __LINE__);
        return -1;
    }
    const uint8_t kind = info[MediaFrameInfo::mediaKind];
    if (kind == 'A')
        return -11;
    if (kind != 'V')
        return 5;
    switch (info[MediaFrameInfo::frameSubType]) {
    case 1:
    case 'I':
        return 1;
    case 2:
        return 2;
    case 'P':
        return info[MediaFrameInfo::frameLevel] + 3;
    default:
        return m_maxSvcLevel + 4;
    }
}

void CVideoCaptureHelper::OnTcpCapture(Stream::CMediaFrame& packet)
{
    if (!packet.valid() || packet.size() == 0) {
        DVRIP_WARN("Packet is not valid!!\n");
        return;
    }
    NetTransmit::CSession* session = getSession();
    if (session == nullptr)
        return;
    uint8_t* info = packet.getExtBuffer();
    const size_t infoSize = info != nullptr ? packet.getExtSize() : 0;
    const bool hasInfo = info != nullptr && infoSize >= MediaFrameInfo::size;

    // Channels beyond the local ones are checked again while they stream.
    if (hasInfo && m_channel >= CDVRIPMagicBox::instance()->getChannelCount() &&
        static_cast<int8_t>(info[MediaFrameInfo::frameType]) == 3) {
        m_rightsGranted = CAuthorityChecker::instance()->checkOperation(m_conn, kLiveVideoOperation, m_channel + 1);
        if (!m_rightsGranted.load()) {
            uint8_t refusal[kDvripHeaderSize] = {};
            refusal[kHdrCmd] = kCmdMediaPiece;
            refusal[16] = 1;
            session->putExtraData(refusal, sizeof refusal);
            DVRIP_WARN("%s:%d, checkAuthority is failed!\n", __FILE__, __LINE__);
        }
    }
    if (!m_rightsGranted.load())
        return;

    if (hasInfo && info[MediaFrameInfo::mediaKind] == 'V')
        writeLE64(info + MediaFrameInfo::captureTime, Infra::getCurrentMilliSecond());
    const int level = getFrameLevel(hasInfo ? info : nullptr, infoSize);
    if (level < 0 && level != -11)
        return;
    NetTransmit::CFrame frame(packet);
    frame.setLevel(level);
    frame.setTimeStamp(Infra::getCurrentMilliSecond());
    session->putFrame(frame, hasInfo ? info[MediaFrameInfo::frameEndFlag] : 1);
}

void CVideoCaptureHelper::OnUdpCapture(Stream::CMediaFrame& packet)
{
    if (!packet.valid()) {
        DVRIP_WARN("CVideoCaptureHelper::OnUdpCapture>>>>>invalid packet!!! \n");
        return;
    }
    sockaddr_in to;
    int fd;
    {
        Infra::CGuard guard(m_udpMutex);
        if (m_udpSock == nullptr)
            return;
        fd = m_udpSock->GetHandle();
        to = m_udpAddr;
    }
    to.sin_port = htons(to.sin_port);
    sendMediaDatagrams(fd, to, m_channel, mediaFrameSubType(packet), mediaDatagramUnicast,
                       packet.getBuffer(), packet.size());
}

}  // namespace DVRIP
}  // namespace Zolva
