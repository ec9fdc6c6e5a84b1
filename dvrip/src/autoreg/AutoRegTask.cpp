#include "dvrip/src/autoreg/AutoRegTask.h"

#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dvrip/src/autoreg/AutoRegLinkHost.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"

namespace Zolva {
namespace DVRIP {
namespace {

const uint8_t kRegisterCommand = 0xB4;
const size_t kDeviceIdField = 64;

void copyText(char (&field)[64], const std::string& text)
{
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size() < 63 ? text.size() : 63);
}

// Socket options of a served registration link; failures are only logged.
void tuneSocket(int fd)
{
    const int sendBuffer = 32768;
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) != 0) {
        DVRIP_WARN("%s:%d, createLink is failed!\n", __FILE__, __LINE__);
    }
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) {
        DVRIP_WARN("%s:%d,createLink is failed!\n", __FILE__, __LINE__);
    }
    if (::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0) {
        DVRIP_WARN("%s:%d,createLink is failed!\n", __FILE__, __LINE__);
    }
    // The core's keep-alive timing: 60 s idle, then probes every 5 s.
    const int idle = 60;
    const int interval = 5;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
}

} // namespace

void AutoRegServer::setAddress(const std::string& text)
{
    copyText(address, text);
}

void AutoRegServer::setDeviceId(const std::string& text)
{
    copyText(deviceId, text);
}

CAutoRegTask::CAutoRegTask(int index)
    : m_state(registerMajor),
      m_index(index),
      m_regSubLinks(0),
      m_regMode(0),
      m_dynamicConnId(0),
      m_connPending(false),
      m_budget(initialBudget),
      m_redirect(0),
      m_nextSubSeq(1),
      m_lastRegister(0),
      m_lastDetect(0)
{
}

CAutoRegTask::~CAutoRegTask()
{
    m_connCreater.close();
}

const char* CAutoRegTask::stateName(int state)
{
    switch (state) {
    case registerMajor:
        return "register major link";
    case registerMinor:
        return "register minor link";
    case detectPlatform:
        return "detect platform";
    case justWait:
        return "just wait";
    case configRestore:
        return "config restore";
    case disconnect:
        return "disconnect";
    case deleteTask:
        return "delete";
    default:
        return "unknown";
    }
}

void CAutoRegTask::setState(int state)
{
    m_state = state;
    if (state == registerMajor) {
        m_regSubLinks = 0;
        m_lastDetect = 0;
    }
}

void CAutoRegTask::setServer(const AutoRegServer& server)
{
    m_server = server;
    m_resolved = TcpAddress();
}

void CAutoRegTask::adjustTime(uint64_t now)
{
    if (now < m_lastRegister || now < m_lastDetect) {
        m_lastRegister = now;
        m_lastDetect = now;
    }
}

bool CAutoRegTask::poll(const AutoRegContext& context)
{
    DVRIP_WARN("%s:%d, taskState = %d!\n", __FILE__, __LINE__, m_state);
    switch (m_state) {
    case registerMajor:
        DVRIP_WARN("%s:%d, heer!\n", __FILE__, __LINE__);
        registerLink(context);
        break;
    case registerMinor:
        DVRIP_WARN("%s:%d, heer!\n", __FILE__, __LINE__);
        registerSubLink(context);
        break;
    case detectPlatform:
        DVRIP_WARN("%s:%d, heer!\n", __FILE__, __LINE__);
        detect(context);
        break;
    case justWait:
        break;
    case configRestore:
        DVRIP_WARN("%s:%d, heer!\n", __FILE__, __LINE__);
        setState(closeLinks(context) ? justWait : registerMajor);
        break;
    case disconnect:
        DVRIP_WARN("%s:%d, heer!\n", __FILE__, __LINE__);
        closeLinks(context);
        setState(justWait);
        break;
    case deleteTask:
        closeLinks(context);
        return false;
    default:
        break;
    }
    return true;
}

bool CAutoRegTask::closeLinks(const AutoRegContext& context)
{
    m_connCreater.close();
    m_connPending = false;
    return context.host != nullptr && context.host->closeAutoRegConn(m_index);
}

void CAutoRegTask::registerLink(const AutoRegContext& context)
{
    const uint64_t now = context.clock();
    if (now - m_lastRegister < registerGapMs) {
        DVRIP_ERROR("%s:%d, registerLink11111 false!\n", __FILE__, __LINE__);
        return;
    }
    m_lastRegister = now;
    if (!m_server.enable) {
        DVRIP_ERROR("%s:%d, registerLink22222 false!\n", __FILE__, __LINE__);
        return;
    }
    const int fd = createLink(m_resolved);
    if (fd < 0) {
        return;
    }
    if (context.host != nullptr && context.host->registreAutoRegConn(m_index, 0, fd, m_server.address)) {
        setState(detectPlatform);
    } else {
        ::close(fd);
    }
}

int CAutoRegTask::createLink(const TcpAddress& address)
{
    DVRIP_WARN("%s:%d, createLink!\n", __FILE__, __LINE__);
    if (!address.valid()) {
        return -1;
    }
    if (!m_connPending) {
        if (!m_connCreater.start(address)) {
            DVRIP_WARN("%s:%d,connCreater Connect is failed!\n", __FILE__, __LINE__);
            return -1;
        }
        m_connPending = true;
    }
    // Connected only once the connect has completed without an error; a
    // connect still under way is read again at the next attempt, a failed
    // one is started afresh.
    const CTcpConnector::Status status = m_connCreater.status(0);
    DVRIP_WARN("%s:%d, createLink state = %d!\n", __FILE__, __LINE__, static_cast<int>(status));
    if (status == CTcpConnector::pending) {
        return -1;
    }
    m_connPending = false;
    if (status != CTcpConnector::connected) {
        return -1;
    }
    const int fd = m_connCreater.detach();
    tuneSocket(fd);
    DVRIP_WARN("%s:%d, createLink sockfd = %d!\n", __FILE__, __LINE__, fd);
    return fd;
}

std::string CAutoRegTask::registerMessage(bool minor) const
{
    uint8_t header[kDvripHeaderSize] = {};
    header[kHdrCmd] = kRegisterCommand;
    writeLE32(header + kHdrExtLen, kDeviceIdField);
    header[8] = 7;
    if (minor) {
        header[kHdrChnHi] = static_cast<uint8_t>(m_regSubLinks >> 8);
        writeLE32(header + 24, m_dynamicConnId);
        header[28] = static_cast<uint8_t>(m_regSubLinks);
    } else {
        header[17] = 1;
    }
    std::string message(reinterpret_cast<const char*>(header), sizeof header);
    message.append(m_server.deviceId, kDeviceIdField);
    return message;
}

void CAutoRegTask::detect(const AutoRegContext& context)
{
    const uint64_t now = context.clock();
    if (now - m_lastDetect < detectPeriodMs) {
        return;
    }
    m_lastDetect = now;
    if (m_budget == 0) {
        setState(disconnect);
        return;
    }
    --m_budget;
    const std::string message = registerMessage(false);
    if (context.host != nullptr) {
        context.host->sendAutoRegConn(m_index, 0, reinterpret_cast<const uint8_t*>(message.data()), message.size());
    }
}

void CAutoRegTask::registerSubLink(const AutoRegContext& context)
{
    if (m_regMode == 0) {
        if (m_regSubLinks == static_cast<uint32_t>(context.channelCount) + 1) {
            setState(justWait);
            return;
        }
        createSubLink(context);
        return;
    }
    if (m_regMode == 1) {
        if (context.takeRegSubConn == nullptr) {
            return;
        }
        uint32_t id = 0;
        std::string address;
        int port = 0;
        while (context.takeRegSubConn(id, address, port)) {
            m_dynamicConnId = id;
            m_minorServer.setAddress(address);
            m_minorServer.port = port;
            m_minorServer.family = address.find(':') == std::string::npos ? 0 : 1;
            if (!createSubLink(context)) {
                if (context.addRegSubConn != nullptr) {
                    context.addRegSubConn(id, address, port);
                }
                return;
            }
        }
        return;
    }
    DVRIP_ERROR("%s:%d,registerSubLink not support m_regMode:%d\n", __FILE__, __LINE__, m_regMode);
}

bool CAutoRegTask::createSubLink(const AutoRegContext& context)
{
    TcpAddress address = m_resolved;
    const char* text = m_server.address;
    const bool sameServer = m_minorServer.port == m_server.port &&
                            std::memcmp(m_minorServer.address, m_server.address, sizeof m_server.address) == 0;
    if (m_regMode != 0 && !sameServer) {
        text = m_minorServer.address;
        if (!address.set(m_minorServer.address, static_cast<uint16_t>(m_minorServer.port)) ||
            address.family != m_minorServer.family) {
            return false;
        }
    }
    const int fd = createLink(address);
    if (fd < 0) {
        return false;
    }
    const int link = static_cast<int>(m_nextSubSeq);
    if (context.host == nullptr || !context.host->registreAutoRegConn(m_index, link, fd, text)) {
        DVRIP_INFO("%s:%d,g_Net.registreAutoRegConn is failed!\n", __FILE__, __LINE__);
        ::close(fd);
        return false;
    }
    ++m_regSubLinks;
    const std::string message = registerMessage(true);
    context.host->sendAutoRegConn(m_index, link, reinterpret_cast<const uint8_t*>(message.data()), message.size());
    ++m_nextSubSeq;
    DVRIP_INFO("%s:%d,createSubLink sock:%d, m_regSubLinks:%d is ok!\n", __FILE__, __LINE__, fd,
               static_cast<int>(m_regSubLinks));
    return true;
}

} // namespace DVRIP
} // namespace Zolva
