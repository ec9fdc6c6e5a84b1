#include "dvrip/src/dynamic/NetDynamicProc.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdlib>

#include <json/value.h>

#include "app/local/IConfigManager.h"
#include "dvrip/src/live/CaptureHelper.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "infra/component/Component.h"
#include "infra/utils/JsonRead.h"
#include "netframework/Sock.h"
#include "netframework/SockDgram.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr int kDefaultTcpPort = 37777;

Infra::CMutex g_mcastLock;
int g_mcastHandle = -1;

// The integer member of "DVRIP", or `fallback` when it is absent or not an
// integer of 32 bits (a larger one would make the conversion throw);
// `missing` without a configuration manager.
int dvripPort(const char* key, int fallback, int missing)
{
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config)
        return missing;
    Json::Value table;
    config->getConfig("DVRIP", table);
    if (table.isObject() && table.isMember(key) && table[key].isInt())
        return table[key].asInt();
    return fallback;
}

}  // namespace

CNetDynamicProc::CNetDynamicProc() = default;

CNetDynamicProc::~CNetDynamicProc()
{
    m_operation.reset();
    closeSock();
    ExceptionProc proc;
    {
        Infra::CGuard guard(m_signalLock);
        proc = m_exception;
        m_exception = ExceptionProc();
    }
    if (!proc.empty())
        proc(m_connId);
}

int CNetDynamicProc::init(int protocol, int* port)
{
    m_protocol = protocol;
    const int p = getPort(protocol);
    if (port != nullptr)
        *port = p;
    return 1;
}

int CNetDynamicProc::getPort(int protocol)
{
    switch (protocol) {
    case protoTcp:
        return getTcpPort();
    case protoUdp:
        return getUdpPort();
    case protoMulticast:
        return getMcastPort();
    default:
        return 0;
    }
}

int CNetDynamicProc::getUPnPOuterPort(const char* protocol)
{
    Component::TComPtr<Manager::IConfigManager> config = Component::getLocalInstance<Manager::IConfigManager>();
    if (!config)
        return 0;
    Json::Value table;
    config->getConfig("UPnP", table);
    if (!table.isObject() || !table.isMember("MapTable") || !table["MapTable"].isArray())
        return 0;
    if (!table.isMember("Enable") || !table["Enable"].isBool() || !table["Enable"].asBool())
        return 0;
    int port = 0;
    for (const Json::Value& entry : table["MapTable"]) {
        if (!entry.isObject())
            continue;
        if (Utils::jsonGetString(entry, "ServiceType") == "PrivService" && Utils::jsonGetBool(entry, "Enable") &&
            Utils::jsonGetString(entry, "Protocol") == protocol)
            port = Utils::jsonGetInt(entry, "OuterPort");
    }
    return port;
}

int CNetDynamicProc::getTcpPort()
{
    const int outer = getUPnPOuterPort("TCP");
    if (outer != 0)
        return outer;
    return dvripPort("TCPPort", kDefaultTcpPort, 0);
}

int CNetDynamicProc::getUdpPort()
{
    const int outer = getUPnPOuterPort("UDP");
    if (outer != 0)
        return outer;
    return dvripPort("UDPPort", 0, 0);
}

int CNetDynamicProc::multicastHandle()
{
    Infra::CGuard guard(g_mcastLock);
    return g_mcastHandle;
}

int CNetDynamicProc::getMcastPort()
{
    Infra::CRecursiveGuard guard(m_lock);
    {
        Infra::CGuard mcast(g_mcastLock);
        if (g_mcastHandle < 0) {
            g_mcastHandle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (g_mcastHandle >= 0) {
                int reuse = 0;
                ::setsockopt(g_mcastHandle, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
            }
        }
        if (g_mcastHandle < 0) {
            // Without a socket the link serves nothing: its requests fail.
            DVRIP_ERROR("%s,%d multicast socket cannot be made\n", __FILE__, __LINE__);
            return 0;
        }
        auto* sock = new NetFramework::CSockDgram;
        sock->Attach(g_mcastHandle);
        m_sock = sock;
    }
    return dvripPort("MCASTPort", 0, 0);
}

void CNetDynamicProc::attachSock(NetFramework::CSock* sock)
{
    m_sock = sock;
    if (m_sock != nullptr)
        m_sock->SetBlockOpt(false);
}

NetFramework::CSock* CNetDynamicProc::getSock()
{
    Infra::CRecursiveGuard guard(m_lock);
    return m_sock;
}

int CNetDynamicProc::sockHandle()
{
    Infra::CRecursiveGuard guard(m_lock);
    return m_sock != nullptr && m_sock->IsValid() ? m_sock->GetHandle() : -1;
}

bool CNetDynamicProc::doOperation(int code, const std::string& request, std::string* fault)
{
    if (m_sock == nullptr || !m_sock->IsValid()) {
        DVRIP_ERROR("%s,%d sock is NULL or Invalid!!!\n", __FILE__, __LINE__);
        return false;
    }
    if (!m_operation)
        m_operation.reset(new CDyOperation(code));
    {
        Infra::CRecursiveGuard guard(m_lock);
        m_operation->setSock(m_sock);
        m_operation->setLinkMode(m_protocol);
        m_operation->setSession(m_session);
    }
    if (m_protocol == protoUdp) {
        Infra::CRecursiveGuard guard(m_lock);
        const std::string ip = CNetDynamicManager::GetValue("IP", request);
        const int port = std::atoi(CNetDynamicManager::GetValue("Port", request).c_str());
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = static_cast<uint16_t>(port);
        ::inet_pton(AF_INET, ip.c_str(), &peer.sin_addr);
        DVRIP_TRACE("%s,%d UDP IP:%s, Port:%d\n", __FILE__, __LINE__, ip.c_str(), port);
        // Media of a session go only to the address that logged it in.
        conn* main = m_session < 0 ? nullptr
                                   : CNetWorkService::instance()->findLoginConnBySeq(static_cast<uint32_t>(m_session));
        if (!isSessionPeerAddress(main, peer.sin_addr)) {
            DVRIP_WARN("%s,%d udp receiver %s is not the client of session %d\n", __FILE__, __LINE__, ip.c_str(),
                       m_session);
            return false;
        }
        m_operation->setPeerAddr(peer);
    }
    m_code = code;
    int result = -1;
    CDyOperation& op = *m_operation;
    switch (code) {
    case dyMonitor:
        result = op.DyMonitor(request);
        break;
    case dyPlayback:
        result = op.DyPlaybackStart(request, 0);
        break;
    case dyPlayPause:
        result = op.DyPlayPause(request);
        break;
    case dyPlayOffset:
        result = op.DyControlPlay(request);
        break;
    case dyPlayStop:
        result = op.DyPlayStop(request);
        break;
    case dyDownload:
        result = op.DyPlaybackStart(request, 1);
        break;
    case dyTalk:
        result = op.DyTalk(request);
        break;
    case dyPreview:
        result = op.DyPreview(request, fault);
        break;
    case dyPlaySpeed:
        result = op.DyPlayCtlSpeed(request);
        break;
    case dyReaderValue:
        result = op.DySetReaderValue(request);
        break;
    case dyPlayCompress:
        result = op.DyPlayBackCompress(request, fault);
        break;
    case dyPlayCompressControl:
        result = op.DyPlayBackCompressControl(request);
        break;
    case dyMonitorPolicy:
        result = op.DyMonitorPolicy(request);
        break;
    default:
        break;
    }
    return result != -1;
}

bool CNetDynamicProc::isAlive()
{
    return !m_operation || m_operation->isAlive(m_code);
}

void CNetDynamicProc::onKeepAlive()
{
    if (!m_operation)
        return;
    switch (m_code) {
    case dyMonitor:
        m_operation->keepAliveMonitor();
        break;
    // A playing link answers like the other playback links: the client
    // keeps it with the same requests.
    case dyPlayback:
    case dyPlayPause:
    case dyPlayOffset:
    case dyPlayStop:
    case dyDownload:
    case dyReaderValue:
        m_operation->keepAliveRecord();
        break;
    case dyTransmit:
        m_operation->keepAliveTransmit();
        break;
    default:
        break;
    }
}

void CNetDynamicProc::initTransmit()
{
    if (m_operation)
        return;
    m_operation.reset(new CDyOperation(dyTransmit));
    m_operation->setSock(m_sock);
    m_operation->setLinkMode(protoTcp);
    m_operation->setSession(m_session);
    m_operation->createSubLinkTransmit();
    m_code = dyTransmit;
}

int CNetDynamicProc::transmit(const uint8_t header[32], const Json::Value& body, const Memory::CPacket* data,
                              int* queued)
{
    if (!m_operation)
        return -2;
    return m_operation->transmit(header, body, data, queued);
}

bool CNetDynamicProc::attach_exception(const ExceptionProc& proc)
{
    Infra::CGuard guard(m_signalLock);
    if (m_exception.empty()) {
        m_exception = proc;
        return true;
    }
    return m_exception == proc;
}

int CNetDynamicProc::closeSock()
{
    Infra::CRecursiveGuard guard(m_lock);
    if (m_sock != nullptr) {
        DVRIP_TRACE("%s,%d close sock fd:%d, sock type = %d, protocol = %d\n", __FILE__, __LINE__, m_sock->GetHandle(),
                    m_sock->GetType(), m_protocol);
        if (m_protocol == protoMulticast)
            m_sock->Detach();
        if (m_protocol != protoUdp) {
            // The peer learns at once, even while the manager's thread still
            // waits on the descriptor.
            if (m_sock->IsValid() && m_sock->GetType() != NetFramework::CSock::SOCK_KIND_DGRAM)
                ::shutdown(m_sock->GetHandle(), SHUT_RDWR);
            m_sock->Close();
            delete m_sock;
            m_sock = nullptr;
        }
    }
    return 1;
}

}  // namespace DVRIP
}  // namespace Zolva
