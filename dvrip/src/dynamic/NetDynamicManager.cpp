#include "dvrip/src/dynamic/NetDynamicManager.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dvrip/src/autoreg/AutoRegisterManager.h"
#include "dvrip/src/config/DPStrParse.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/core/NetCore.h"
#include "dvrip/src/core/NetWorkService.h"
#include "dvrip/src/dynamic/CompositeHelpers.h"
#include "dvrip/src/dynamic/DyOperation.h"
#include "dvrip/src/dynamic/NetDynamicProc.h"
#include "dvrip/src/talk/TalkBackProcess.h"
#include "infra/infra3/Time.h"
#include "netframework/Sock.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr int kWaitMs = 5000;
constexpr uint32_t kRecvSize = 2048;
constexpr uint8_t kCmdKeepAlive = 0xA1;
constexpr int kIdTries = 64;

// How long a TCP link waits for its connection: as long as a connection
// waits for its login. 0: no limit.
uint64_t joinLimitMs()
{
    return static_cast<uint64_t>(getNetCoreLoginTimeout()) * 1000;
}

void copyText(char* out, size_t size, const char* text)
{
    std::memset(out, 0, size);
    if (text != nullptr)
        std::strncpy(out, text, size < 32 ? size - 1 : 31);
}

conn* loginConn(int session)
{
    if (session < 0)
        return nullptr;
    return CNetWorkService::instance()->findLoginConnBySeq(static_cast<uint32_t>(session));
}

bool attachProc(uint32_t connId, uint64_t join, NetFramework::CSock* sock)
{
    return CNetDynamicManager::instance()->AttachSubConnSock(connId, join, sock) == 1;
}

void joinFailedProc(uint32_t connId, uint64_t join)
{
    CNetDynamicManager::instance()->JoinFailed(connId, join);
}

size_t unboundLinksProc(uint32_t sequence)
{
    const int n = CNetDynamicManager::instance()->unboundLinks(static_cast<int>(sequence));
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void sessionEndProc(uint32_t sequence)
{
    CNetDynamicManager::instance()->DeleteSession(static_cast<int>(sequence));
}

bool takeRegSubConn(uint32_t& id, std::string& address, int& port)
{
    unsigned connId = 0;
    if (CNetDynamicManager::instance()->PopRegSubConn(&connId, &address, &port) != 1)
        return false;
    id = connId;
    return true;
}

void addRegSubConn(uint32_t id, const std::string& address, int port)
{
    CNetDynamicManager::instance()->PushRegSubConn(id, address, port);
}

conn* talkMainConn(int session)
{
    return loginConn(session);
}

}  // namespace

CNetDynamicManager* CNetDynamicManager::instance()
{
    // Never destroyed: links may still be served while the process ends,
    // and their media objects need services that end before statics do.
    static CNetDynamicManager* manager = new CNetDynamicManager;
    return manager;
}

CNetDynamicManager::CNetDynamicManager() : Infra::CThread("NetDynamicManager", 64, 0, 0)
{
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
        m_wake[0] = m_wake[1] = -1;
    if (!createThread())
        DVRIP_ERROR("%s,%d createThread()\n", __FILE__, __LINE__);
}

CNetDynamicManager::~CNetDynamicManager()
{
    destroyThread();
    {
        Infra::CRecursiveGuard guard(m_mapLock);
        for (auto& entry : m_dynamic) {
            entry.second.proc->closeSock();
            delete entry.second.proc;
        }
        m_dynamic.clear();
    }
    {
        Infra::CGuard guard(m_pendingLock);
        m_pending.clear();
    }
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

std::string CNetDynamicManager::GetValue(const std::string& key, const std::string& text)
{
    if (!key.empty()) {
        size_t at = text.rfind(key);
        while (at != std::string::npos) {
            const size_t end = text.find("\r\n", at + key.size());
            CDPSValueName pair;
            if (pair.parse(text.substr(at, end == std::string::npos ? std::string::npos : end - at)) == 0 &&
                pair.getName() == key)
                return pair.getValue();
            if (at == 0)
                break;
            at = text.rfind(key, at - 1);
        }
    }
    DVRIP_ERROR("%s,%d Can't find the string:%s form %s\n", __FILE__, __LINE__, key.c_str(), text.c_str());
    return std::string();
}

uint32_t CNetDynamicManager::AllocConnID()
{
    // Ids name links to other connections: they must not be guessable.
    for (int i = 0; i < kIdTries; ++i) {
        uint32_t random = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1)
            return 0;
        const uint32_t id = random % maxConnId + 1;
        if (m_dynamic.find(id) == m_dynamic.end())
            return id;
    }
    return 0;
}

int CNetDynamicManager::AddConnection(int protocol, unsigned* connId, int* port, const char* address,
                                      const int* sessionId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    if (protocol >= 3)
        return 0;
    const int session = sessionId != nullptr ? *sessionId : 0;
    // A client that keeps asking for links without binding them would
    // otherwise pile up records (and their processors) until it logs out.
    if (sessionLinks(session) >= maxSessionLinks) {
        DVRIP_WARN("%s,%d session %d already holds %d links\n", __FILE__, __LINE__, session, maxSessionLinks);
        return 0;
    }
    const uint32_t id = AllocConnID();
    if (id == 0) {
        DVRIP_ERROR("%s,%d no connection id\n", __FILE__, __LINE__);
        return 0;
    }
    auto* proc = new CNetDynamicProc;
    int linkPort = 0;
    proc->init(protocol, &linkPort);
    proc->setConnId(id);
    proc->setSession(session);
    if (connId != nullptr)
        *connId = id;
    if (port != nullptr)
        *port = linkPort & 0xFFFF;
    DVRIP_TRACE("CNetDynamicManager::AddConnection-----iConnID = %d\n", static_cast<int>(id));
    tagNetDynamicInfo info;
    info.sessionId = session;
    info.connId = id;
    copyText(info.address, sizeof info.address, address);
    info.port = static_cast<uint16_t>(linkPort);
    info.registered = 0;
    info.proc = proc;
    info.createdMs = Infra::CTime::getCurrentMilliSecond();
    m_dynamic[id] = info;
    const uint64_t limit = joinLimitMs();
    // The thread drops it if nobody joins it in time: it looks again by
    // then.
    if (protocol == CNetDynamicProc::protoMulticast ||
        (protocol == CNetDynamicProc::protoTcp && limit > 0 && info.createdMs + limit < m_waitUntilMs))
        wake();
    return 1;
}

int CNetDynamicManager::RegisterSubConn(int sessionId, unsigned connId, NetFramework::CSock* sock, int keepSocket,
                                        uint64_t* join)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_WARN("%s,%d not find iConnID %d!!!\n", __FILE__, __LINE__, static_cast<int>(connId));
        return 0;
    }
    // Late: the link is as good as gone (the thread drops it).
    if (unjoinedPast(it->second, Infra::CTime::getCurrentMilliSecond(), joinLimitMs())) {
        DVRIP_WARN("%s,%d iConnID %d was not joined in time\n", __FILE__, __LINE__, static_cast<int>(connId));
        wake();
        return 0;
    }
    const int handle = sock != nullptr ? sock->GetHandle() : -1;
    DVRIP_TRACE("%s,%d register sub-link, session id = %d,connection id = %d, sock fd = %d\n", __FILE__, __LINE__,
                sessionId, static_cast<int>(connId), handle);
    conn* main = loginConn(sessionId);
    if (main == nullptr) {
        DVRIP_WARN("%s,%d not find iSessionID %d!!!\n", __FILE__, __LINE__, sessionId);
        return 0;
    }
    tagNetDynamicInfo& info = it->second;
    if (info.sessionId != sessionId) {
        DVRIP_ERROR("%s,%d register sub link session id %d != major link session id %d!!!\n", __FILE__, __LINE__,
                    info.sessionId, sessionId);
        return 0;
    }
    if (!GetConnMaxNum(sessionId)) {
        DVRIP_TRACE("%s,%d is over max subconn number!, register sub link error!!\n", __FILE__, __LINE__);
        connRequestClose(main);
        return 0;
    }
    if (info.proc->sockHandle() >= 0) {
        DVRIP_ERROR("%s:%d, iConnID:%d is repeat!\n", __FILE__, __LINE__, static_cast<int>(connId));
        return 0;
    }
    // A connected socket must come from where the session logged in, as the
    // static sub-connections do; the datagram socket of a UDP link is the
    // server's own.
    if (sock == nullptr || !sock->IsValid()) {
        DVRIP_WARN("%s,%d no socket for iConnID %d\n", __FILE__, __LINE__, static_cast<int>(connId));
        return 0;
    }
    if (sock->GetType() != NetFramework::CSock::SOCK_KIND_DGRAM) {
        char peer[128] = {};
        NetCorePeerAddress(handle, peer, sizeof peer);
        if (std::strncmp(peer, main->peerIp, sizeof peer) != 0) {
            DVRIP_WARN("%s,%d sub link of %s is not the client %s\n", __FILE__, __LINE__, peer, main->peerIp);
            return 0;
        }
    }
    if (keepSocket == 0) {
        info.proc->attachSock(sock);
        wake();
    } else {
        // Its socket comes once its connection is ready (after a TLS
        // handshake); until then other connections may join too, and the
        // first socket that comes takes the link.
        if (join == nullptr) {
            DVRIP_ERROR("%s,%d no mark for the join of iConnID %d\n", __FILE__, __LINE__, static_cast<int>(connId));
            return 0;
        }
        *join = ++m_lastJoin;
        info.joins.push_back(*join);
    }
    info.registered = 1;
    return 1;
}

int CNetDynamicManager::AttachSubConnSock(unsigned connId, uint64_t join, NetFramework::CSock* sock)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_WARN("%s,%d cannot find iConnID %d!!!\n", __FILE__, __LINE__, static_cast<int>(connId));
        return 0;
    }
    // Only a join of this link under way brings a socket (its registration
    // checked its session and peer): a link that ended while the join was
    // under way, and drew its id again, is not the one it joined.
    std::vector<uint64_t>& joins = it->second.joins;
    auto mine = std::find(joins.begin(), joins.end(), join);
    if (join == 0 || mine == joins.end()) {
        DVRIP_WARN("%s,%d iConnID %d has no such join\n", __FILE__, __LINE__, static_cast<int>(connId));
        return 0;
    }
    joins.erase(mine);
    // Another join's socket came first.
    if (it->second.proc->sockHandle() >= 0) {
        DVRIP_WARN("%s,%d iConnID %d holds a socket already\n", __FILE__, __LINE__, static_cast<int>(connId));
        return 0;
    }
    it->second.proc->attachSock(sock);
    DVRIP_DEBUG("tracepoint: %s, %d.\n", __FILE__, __LINE__);
    wake();
    return 1;
}

int CNetDynamicManager::JoinFailed(unsigned connId, uint64_t join)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end() || join == 0)
        return 0;
    tagNetDynamicInfo& info = it->second;
    auto mine = std::find(info.joins.begin(), info.joins.end(), join);
    if (mine == info.joins.end())
        return 0;
    info.joins.erase(mine);
    // Another join may still bring its socket, or one came already.
    if (!info.joins.empty() || info.proc->sockHandle() >= 0)
        return 1;
    DVRIP_WARN("%s,%d the only join of iConnID %d ended before the link took its socket\n", __FILE__, __LINE__,
               static_cast<int>(connId));
    // Waits again for a connection, as one nobody joined, until the login
    // time-out since it was asked for; when that has passed, its client had
    // its time.
    info.registered = 0;
    const uint64_t limit = joinLimitMs();
    if (unjoinedPast(info, Infra::CTime::getCurrentMilliSecond(), limit)) {
        DVRIP_WARN("%s,%d iConnID %d not joined within %llu ms, dropped\n", __FILE__, __LINE__,
                   static_cast<int>(connId), static_cast<unsigned long long>(limit));
        deleteLocked(it);
    } else if (limit > 0 && info.createdMs + limit < m_waitUntilMs) {
        // The thread drops it if nobody joins it in time: it looks again
        // by then.
        wake();
    }
    return 1;
}

int CNetDynamicManager::SetConnOperation(unsigned connId, int code, const std::string& request, std::string* fault)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_TRACE("CNetDynamicManager::SetConnOperation>>>>>DynamicMap not find iConnID %d!!!\n",
                    static_cast<int>(connId));
        return 1;
    }
    const bool done = it->second.proc->doOperation(code, request, fault);
    // A talk reads its own socket: the thread stops watching it.
    wake();
    return done ? 0 : 1;
}

int CNetDynamicManager::SetSessionOperation(int sessionId, int code, const std::string& request)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    for (auto& entry : m_dynamic) {
        if (entry.second.sessionId == sessionId && entry.second.proc != nullptr) {
            std::string fault;
            entry.second.proc->doOperation(code, request, &fault);
        }
    }
    return 1;
}

void CNetDynamicManager::deleteLocked(std::map<uint32_t, tagNetDynamicInfo>::iterator it)
{
    const uint32_t id = it->first;
    CNetDynamicProc* proc = it->second.proc;
    m_dynamic.erase(it);
    delete proc;
    {
        // Its outbound registration would only find no link.
        Infra::CGuard guard(m_pendingLock);
        m_pending.erase(id);
    }
    wake();
}

int CNetDynamicManager::DeleteConnection(unsigned connId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_WARN("%s:%s:%d DeleteConnection::DynamicMap not find iConnID %d!!!\n", __FILE__, __func__, __LINE__,
                   static_cast<int>(connId));
        return 0;
    }
    DVRIP_TRACE("CNetDynamicManager::DeleteConnection----iConnectionID = %d\n", static_cast<int>(connId));
    deleteLocked(it);
    return 1;
}

int CNetDynamicManager::DeleteSession(int sessionId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    DVRIP_TRACE("CNetDynamicManager::DeleteSession----iSessionID = %d\n", sessionId);
    for (auto it = m_dynamic.begin(); it != m_dynamic.end();) {
        auto current = it++;
        if (current->second.sessionId == sessionId) {
            DVRIP_TRACE("CNetDynamicManager::DeleteSession----iSessionID = %d, iConnID = %d\n", sessionId,
                        static_cast<int>(current->first));
            deleteLocked(current);
        }
    }
    return 1;
}

int CNetDynamicManager::sessionLinks(int sessionId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    int count = 0;
    for (const auto& entry : m_dynamic) {
        if (entry.second.sessionId == sessionId)
            ++count;
    }
    return count;
}

int CNetDynamicManager::unboundLinks(int sessionId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    const uint64_t now = Infra::CTime::getCurrentMilliSecond();
    const uint64_t limit = joinLimitMs();
    int count = 0;
    for (const auto& entry : m_dynamic) {
        const tagNetDynamicInfo& info = entry.second;
        if (info.sessionId == sessionId && info.registered == 0 &&
            info.proc->protocol() == CNetDynamicProc::protoTcp && !unjoinedPast(info, now, limit))
            ++count;
    }
    return count;
}

bool CNetDynamicManager::unjoinedPast(const tagNetDynamicInfo& info, uint64_t nowMs, uint64_t limitMs)
{
    return limitMs > 0 && info.registered == 0 && info.proc->protocol() == CNetDynamicProc::protoTcp &&
           nowMs >= info.createdMs + limitMs;
}

int CNetDynamicManager::dropUnjoined(int waitMs)
{
    const uint64_t limit = joinLimitMs();
    Infra::CRecursiveGuard guard(m_mapLock);
    const uint64_t now = Infra::CTime::getCurrentMilliSecond();
    for (auto it = m_dynamic.begin(); it != m_dynamic.end() && limit > 0;) {
        auto current = it++;
        const tagNetDynamicInfo& info = current->second;
        if (unjoinedPast(info, now, limit)) {
            DVRIP_WARN("%s,%d iConnID %d not joined within %llu ms, dropped\n", __FILE__, __LINE__,
                       static_cast<int>(current->first), static_cast<unsigned long long>(limit));
            deleteLocked(current);
        } else if (info.registered == 0 && info.proc->protocol() == CNetDynamicProc::protoTcp &&
                   info.createdMs + limit - now < static_cast<uint64_t>(waitMs)) {
            waitMs = static_cast<int>(info.createdMs + limit - now);
        }
    }
    m_waitUntilMs = now + static_cast<uint64_t>(waitMs);
    return waitMs;
}

bool CNetDynamicManager::GetConnMaxNum(int sessionId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    const int count = sessionLinks(sessionId);
    DVRIP_TRACE("CNetDynamicManager::GetConnMaxNum-----iSession %d have subConnNum = %d\n", sessionId, count);
    return count <= maxSessionLinks;
}

int CNetDynamicManager::GetSession(int handle)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    for (const auto& entry : m_dynamic) {
        if (handle >= 0 && entry.second.proc->sockHandle() == handle)
            return entry.second.sessionId;
    }
    DVRIP_ERROR("%s,%d GetSession error!!!!\n", __FILE__, __LINE__);
    return -1;
}

int CNetDynamicManager::GetLinkSession(unsigned connId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    return it == m_dynamic.end() ? -1 : it->second.sessionId;
}

CNetDynamicProc* CNetDynamicManager::SearchProc(unsigned connId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_TRACE("CNetDynamicManager::SearchProc>>>>>DynamicMap not find connid!!!\n");
        return nullptr;
    }
    return it->second.proc;
}

size_t CNetDynamicManager::linkCount()
{
    Infra::CRecursiveGuard guard(m_mapLock);
    return m_dynamic.size();
}

void CNetDynamicManager::PushRegSubConn(unsigned connId, const std::string& address, int port)
{
    // A link deleted while its attempt was under way is not registered
    // again: nothing would take its registration away.
    Infra::CRecursiveGuard links(m_mapLock);
    if (m_dynamic.find(connId) == m_dynamic.end()) {
        DVRIP_WARN("%s,%d iConnID %d is gone, no registration\n", __FILE__, __LINE__, static_cast<int>(connId));
        return;
    }
    Infra::CGuard guard(m_pendingLock);
    tagRegSubConn entry;
    copyText(entry.address, sizeof entry.address, address.c_str());
    entry.port = port;
    m_pending[connId] = entry;
}

int CNetDynamicManager::PopRegSubConn(unsigned* connId, std::string* address, int* port)
{
    Infra::CGuard guard(m_pendingLock);
    if (m_pending.empty())
        return 0;
    auto it = m_pending.begin();
    if (connId != nullptr)
        *connId = it->first;
    if (address != nullptr)
        *address = it->second.address;
    if (port != nullptr)
        *port = it->second.port;
    m_pending.erase(it);
    return 1;
}

int CNetDynamicManager::initSubLinkTransmiter(unsigned connId)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_TRACE("CNetDynamicManager::initSubLinkTransmiter>>>>>DynamicMap not find connid!!!\n");
        return 0;
    }
    it->second.proc->initTransmit();
    return 1;
}

bool CNetDynamicManager::attachSubLinkexception(unsigned connId, const Infra::TFunction1<void, unsigned int>& proc)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_TRACE("CNetDynamicManager::attachSubLinkexception>>>>>DynamicMap not find connid!!!\n");
        return false;
    }
    return it->second.proc->attach_exception(proc);
}

int CNetDynamicManager::subLinkTransmit(unsigned connId, const uint8_t header[32], const Json::Value& body,
                                        const Memory::CPacket* data, int* queued)
{
    Infra::CRecursiveGuard guard(m_mapLock);
    auto it = m_dynamic.find(connId);
    if (it == m_dynamic.end()) {
        DVRIP_TRACE("CNetDynamicManager::subLinkTransmit>>>>>DynamicMap not find connid!!!\n");
        return -2;
    }
    return it->second.proc->transmit(header, body, data, queued);
}

int CNetDynamicManager::GetOperationChannel(int code, const std::string& request)
{
    switch (code) {
    case dyMonitor:
    case dyMonitorPolicy:
    case dyPlayback:
    case dyPlayPause:
    case dyPlayOffset:
    case dyPlayStop:
    case dyDownload:
    case dyPlaySpeed:
    case dyReaderValue: {
        const std::string value = GetValue("channel", request);
        if (value.empty())
            return -1;
        const int channel = std::atoi(value.c_str());
        return code == dyMonitor || code == dyMonitorPolicy ? channel + 1 : channel;
    }
    case dyPreview:
        return getMultiPreviewChannel(request);
    default:
        return -1;
    }
}

int CNetDynamicManager::DeleteDeadConnection()
{
    Infra::CRecursiveGuard guard(m_mapLock);
    for (auto it = m_dynamic.begin(); it != m_dynamic.end(); ++it) {
        if (!it->second.proc->isAlive()) {
            DVRIP_WARN("DeleteConnection type:%d\n", it->second.proc->currentCode());
            DeleteConnection(it->first);
            return 0;
        }
    }
    return 1;
}

void CNetDynamicManager::wake()
{
    if (m_wake[1] >= 0) {
        const char byte = 1;
        ssize_t n = ::write(m_wake[1], &byte, 1);
        (void)n;
    }
}

void CNetDynamicManager::threadProc()
{
    struct Watched {
        uint32_t connId;
        int handle;
        size_t slot;
    };
    std::vector<pollfd> fds;
    std::vector<Watched> watched;
    uint8_t buffer[kRecvSize];
    while (looping()) {
        if (DeleteDeadConnection() == 0)
            continue;
        const int waitMs = dropUnjoined(kWaitMs);
        fds.clear();
        watched.clear();
        fds.push_back(pollfd{m_wake[0], POLLIN, 0});
        {
            Infra::CRecursiveGuard guard(m_mapLock);
            for (const auto& entry : m_dynamic) {
                CNetDynamicProc* proc = entry.second.proc;
                const int handle = proc->sockHandle();
                if (proc->currentCode() == dyTalk || handle < 0)
                    continue;
                size_t slot = 1;
                while (slot < fds.size() && fds[slot].fd != handle)
                    ++slot;
                if (slot == fds.size())
                    fds.push_back(pollfd{handle, POLLIN | POLLPRI, 0});
                watched.push_back(Watched{entry.first, handle, slot});
            }
        }
        const int ready = ::poll(fds.data(), fds.size(), waitMs);
        if (ready <= 0)
            continue;
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        Infra::CRecursiveGuard guard(m_mapLock);
        for (const Watched& w : watched) {
            const short events = fds[w.slot].revents;
            if (events == 0)
                continue;
            auto it = m_dynamic.find(w.connId);
            // Gone, or its socket changed, while the thread waited.
            if (it == m_dynamic.end() || it->second.proc->sockHandle() != w.handle ||
                it->second.proc->currentCode() == dyTalk)
                continue;
            CNetDynamicProc* proc = it->second.proc;
            if ((events & POLLIN) == 0) {
                DVRIP_INFO("CNetDynamicManager client close,readremote,socket = %d\n", w.handle);
                DeleteConnection(w.connId);
                continue;
            }
            std::memset(buffer, 0, sizeof buffer);
            const int n = sockRecv(proc->getSock(), buffer, sizeof buffer);
            if (n > 0) {
                if (buffer[0] == kCmdKeepAlive)
                    proc->onKeepAlive();
            } else if (n < 0) {
                const int error = errno;
                // The server's datagram socket stays whatever one datagram
                // did (an oversize one reads as a failure).
                if (error == EAGAIN || error == 10035 || error == EINTR ||
                    proc->protocol() == CNetDynamicProc::protoUdp)
                    continue;
                DVRIP_ERROR("%s,%d readremote: %s, connid = %d, sock = %d, n = %d\n", __FILE__, __LINE__,
                            std::strerror(error), static_cast<int>(w.connId), w.handle, n);
                DeleteConnection(w.connId);
            }
        }
    }
}

void initDynamicLinks()
{
    setNetCoreDynamicAttachProc(&attachProc);
    setNetCoreDynamicJoinFailedProc(&joinFailedProc);
    setNetCoreUnboundLinksProc(&unboundLinksProc);
    addNetCoreSessionEndProc(&sessionEndProc);
    CAutoRegisterManager::setRegSubConnQueue(&takeRegSubConn, &addRegSubConn);
    CTalkBackProcess::setMainConnFinder(&talkMainConn);
}

}  // namespace DVRIP
}  // namespace Zolva
