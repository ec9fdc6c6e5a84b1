#include "dvrip/src/f6/CmdsF6Process.h"

#include <algorithm>
#include <cstring>

#include <json/value.h>

#include "dvrip/src/core/Conn.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "dvrip/src/f6/F6AdaptorManager.h"
#include "dvrip/src/auth/SessionGate.h"
#include "dvrip/src/compact/f6compact/MediaFileTransmitService.h"
#include "dvrip/src/dynamic/NetDynamicManager.h"
#include "infra/infra3/Error.h"
#include "infra/utils/JsonRead.h"
#include "rpcframework/common/JsonText.h"
#include "rpcframework/common/RPCErrorCode.h"

namespace Zolva {
namespace DVRIP {

using F6Adaptor::CF6Server;
using F6Adaptor::detail::msg_type_t;
using namespace Utils;

namespace {

constexpr uint8_t kCommand = 0xF6;
constexpr const char* kAttachSnap = "snapManager.attachFileProc";
constexpr const char* kDetachSnap = "snapManager.detachFileProc";
constexpr const char* kNotifySnap = "client.notifySnapFile";
constexpr const char* kLocalMethods = "mediaFileReader.";

typedef F6Adaptor::TF6AdptorManager<CF6Server> Adaptors;

bool isIntegralId(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

// A "session" member as a 32-bit id; 0 when it is not one (never throws
// on a negative or huge number).
uint32_t sessionOf(const Json::Value& v)
{
    if (v.type() == Json::intValue)
        return v.asInt64() >= 0 && v.asInt64() <= UINT32_MAX ? static_cast<uint32_t>(v.asInt64()) : 0;
    if (v.type() == Json::uintValue)
        return v.asUInt64() <= UINT32_MAX ? static_cast<uint32_t>(v.asUInt64()) : 0;
    return 0;
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The snapshot-file subscriptions routed onto dynamic sub-links, by link
// id, for all handlers. Kept process-wide so that the exception callback a
// link holds never reaches a handler that is gone: a handler's records
// leave with it, and the callback then finds nothing.
class CSubLinkTransfers {
public:
    struct Info {
        const void* owner = nullptr;
        std::string method;
        uint32_t proc = 0;
        uint32_t requestId = 0;
    };

    static CSubLinkTransfers* instance()
    {
        static CSubLinkTransfers* transfers = new CSubLinkTransfers;
        return transfers;
    }

    void put(unsigned linkId, const Info& info)
    {
        Infra::CGuard guard(m_mutex);
        m_infos[linkId] = info;
    }

    // The link of `owner`'s record of `proc` and `method`.
    bool find(const void* owner, uint32_t proc, const std::string& method, unsigned& linkId, uint32_t& requestId)
    {
        Infra::CGuard guard(m_mutex);
        for (const auto& entry : m_infos) {
            if (entry.second.owner == owner && entry.second.proc == proc && entry.second.method == method) {
                linkId = entry.first;
                requestId = entry.second.requestId;
                return true;
            }
        }
        return false;
    }

    void remove(const void* owner, unsigned linkId)
    {
        Infra::CGuard guard(m_mutex);
        auto it = m_infos.find(linkId);
        if (it != m_infos.end() && it->second.owner == owner)
            m_infos.erase(it);
    }

    void removeOwner(const void* owner)
    {
        Infra::CGuard guard(m_mutex);
        for (auto it = m_infos.begin(); it != m_infos.end();) {
            if (it->second.owner == owner)
                it = m_infos.erase(it);
            else
                ++it;
        }
    }

    // The exception callback of a link: its record goes.
    void onLinkException(unsigned linkId)
    {
        Infra::CGuard guard(m_mutex);
        m_infos.erase(linkId);
    }

private:
    CSubLinkTransfers() = default;
    Infra::CMutex m_mutex;
    std::map<unsigned, Info> m_infos;
};

bool wantsReboot(const Json::Value& message)
{
    const Json::Value& options = jsonPath(message, "params.options");
    if (options.isString())
        return options.asString() == "NeedReboot";
    if (options.isArray()) {
        for (const Json::Value& option : options) {
            if (option.isString() && option.asString() == "NeedReboot")
                return true;
        }
    }
    return false;
}

}  // namespace

void fillF6ReplyHeader(const Json::Value& message, uint32_t jsonLength, uint32_t binaryLength, uint8_t header[32])
{
    std::memset(header, 0, kDvripHeaderSize);
    header[kHdrCmd] = kCommand;
    header[kHdrVer] = dvripVersionByte();
    const Json::Value& error = jsonMember(message, "error");
    header[12] = !error.isNull() && !jsonMember(error, "code").isNull() ? 1 : 0;
    header[13] = wantsReboot(message) ? 1 : 0;
    writeLE32(header + 16, jsonLength);
    writeLE32(header + 20, binaryLength);
    const Json::Value& session = jsonMember(message, "session");
    writeLE32(header + 24, sessionOf(session));
}

std::vector<std::vector<uint8_t>> buildF6ReplyPieces(const uint8_t header[32], const std::string& json,
                                                     const uint8_t* binary, uint32_t binaryLength)
{
    std::vector<std::vector<uint8_t>> pieces;
    const uint64_t total = json.size() + static_cast<uint64_t>(binaryLength);
    uint64_t at = 0;
    uint8_t index = 0;
    // Whole JSON pieces first; the last JSON bytes share a piece with the
    // start of the binary.
    while (at < total) {
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kF6ReplyPiece, total - at));
        std::vector<uint8_t> piece(kDvripHeaderSize + length);
        std::memcpy(piece.data(), header, kDvripHeaderSize);
        writeLE32(piece.data() + kHdrExtLen, length);
        piece[15] = index++;
        uint8_t* out = piece.data() + kDvripHeaderSize;
        for (uint32_t done = 0; done < length;) {
            uint64_t pos = at + done;
            uint32_t n;
            if (pos < json.size()) {
                n = static_cast<uint32_t>(std::min<uint64_t>(length - done, json.size() - pos));
                std::memcpy(out + done, json.data() + pos, n);
            } else {
                n = length - done;
                std::memcpy(out + done, binary + (pos - json.size()), n);
            }
            done += n;
        }
        at += length;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

CF6Assembler::Result CF6Assembler::feed(const uint8_t* header, const uint8_t* ext, uint32_t extLength,
                                        std::vector<uint8_t>& request)
{
    const int32_t id = static_cast<int32_t>(readLE32(header + 8));
    const uint8_t index = header[15];
    const uint32_t session = readLE32(header + 24);
    CNode* node = m_packing.find(id);
    if (node == nullptr) {
        if (index != 0) {
            DVRIP_WARN("%s,%d reqid[%d] is Invalid request package!!!\n", __FILE__, __LINE__, id);
            return dropped;
        }
        const uint64_t total = kDvripHeaderSize + 4ull * header[14] + readLE32(header + 16) + readLE32(header + 20);
        const uint64_t length = kDvripHeaderSize + static_cast<uint64_t>(extLength);
        if (length >= total) {
            // Complete in its first piece (extra bytes are ignored).
            request.assign(header, header + kDvripHeaderSize);
            request.insert(request.end(), ext, ext + extLength);
            uint32_t start, json, binary;
            return layout(request, start, json, binary) ? whole : dropped;
        }
        if (total > kMaxF6Request) {
            DVRIP_WARN("%s,%d reqid[%d] announces %llu bytes, over the limit\n", __FILE__, __LINE__, id,
                       static_cast<unsigned long long>(total));
            return dropped;
        }
        std::vector<uint8_t> first(header, header + kDvripHeaderSize);
        first.insert(first.end(), ext, ext + extLength);
        if (!m_packing.addNode(id, first.data(), static_cast<uint32_t>(first.size()), total, session))
            return dropped;
        return pending;
    }
    if (node->session() != session || !node->isNext(index) || !node->append(ext, extLength)) {
        DVRIP_WARN("%s,%d reqid[%d] is Invalid request package!!!\n", __FILE__, __LINE__, id);
        m_packing.remove(id);
        return dropped;
    }
    if (!node->isComplete())
        return pending;
    node->copyTo(request);
    m_packing.remove(id);
    uint32_t a, b, c;
    return layout(request, a, b, c) ? whole : dropped;
}

bool CF6Assembler::layout(const std::vector<uint8_t>& request, uint32_t& jsonStart, uint32_t& jsonLength,
                          uint32_t& binaryLength)
{
    if (request.size() < kDvripHeaderSize)
        return false;
    const uint8_t* h = request.data();
    const uint64_t start = kDvripHeaderSize + 4ull * h[14];
    jsonLength = readLE32(h + 16);
    binaryLength = readLE32(h + 20);
    if (start + jsonLength + binaryLength > request.size())
        return false;
    jsonStart = static_cast<uint32_t>(start);
    return true;
}

COperation* makeF6Process(conn* c)
{
    return new CmdsF6Process(c);
}

CmdsF6Process::CmdsF6Process(conn* c)
    : m_f6server(nullptr),
      m_f6session(0),
      m_attached(false),
      m_subLinkId(0),
      m_usedSubLinks(false),
      m_fileTransmit(nullptr)
{
    m_OprConn = c;
    if (c != nullptr)
        m_peer.assign(c->peerIp, strnlen(c->peerIp, 39));
}

CmdsF6Process::~CmdsF6Process()
{
    if (m_f6server != nullptr) {
        // Not under the send mutex: detach waits for a running callback,
        // which takes it.
        if (m_attached)
            m_f6server->detach(CF6Server::Receiver(&CmdsF6Process::onReply, this));
        m_f6server->Close();
        m_f6server = nullptr;
    }
    if (m_usedSubLinks)
        CSubLinkTransfers::instance()->removeOwner(this);
    delete m_fileTransmit;
}

int CmdsF6Process::OnOpStOnCommand()
{
    m_state = stateFinished;
    uint32_t extLength = 0;
    const uint8_t* ext = extension(extLength);
    std::vector<uint8_t> request;
    if (m_assembler.feed(m_pDVRIPHead, ext, extLength, request) == CF6Assembler::whole)
        processWhole(request);
    return m_state;
}

void CmdsF6Process::processWhole(const std::vector<uint8_t>& request)
{
    uint32_t jsonStart = 0, jsonLength = 0, binaryLength = 0;
    if (!CF6Assembler::layout(request, jsonStart, jsonLength, binaryLength))
        return;
    const uint8_t* h = request.data();
    const uint32_t requestId = readLE32(h + 8);
    // Only a lone word is the sub-link id; more words are skipped.
    if (h[14] == 1)
        m_subLinkId = readLE32(h + kDvripHeaderSize);
    Memory::CPacket binary;
    if (binaryLength != 0) {
        binary = Memory::CPacket(binaryLength);
        if (!binary.valid()) {
            DVRIP_WARN("%s,%d GetPacket failed.\n", __FILE__, __LINE__);
            return;
        }
        binary.putBuffer(h + jsonStart + jsonLength, binaryLength);
    }
    std::string text(reinterpret_cast<const char*>(h + jsonStart), jsonLength);
    handleRequest(text, binary, readLE32(h + 24), requestId);
}

uint32_t CmdsF6Process::allowedSession(uint32_t headerSession) const
{
    conn* c = m_OprConn;
    if (c == nullptr)
        return 0;
    if (c->loggedIn)
        return c->ulConnSequenceFlag;
    return f6SessionAllowed(c, headerSession) ? headerSession : 0;
}

bool CmdsF6Process::CheckParams(const Json::Value& request, uint32_t headerSession, Json::Value& response) const
{
    response = Json::Value(Json::objectValue);
    response["result"] = false;
    const Json::Value& id = jsonMember(request, "id");
    if (!request.isObject() || id.isNull() || id.isArray() || id.isObject()) {
        DVRIP_WARN(">>>>>>>>>CheckParams1\n");
        return false;
    }
    response["id"] = id;
    if (!jsonMember(request, "method").isString() || !request.isMember("params")) {
        DVRIP_WARN(">>>>>>>>>CheckParams2\n");
        return false;
    }
    // Only the session this connection may use, named alike in the header
    // and in the request.
    const uint32_t session = allowedSession(headerSession);
    const Json::Value& named = jsonMember(request, "session");
    return session != 0 && headerSession == session && sessionOf(named) == session;
}

CF6Server* CmdsF6Process::getF6Server(uint32_t session)
{
    if (m_f6server != nullptr)
        return m_f6session == session ? m_f6server : nullptr;
    CF6Server* server = Adaptors::instance()->remove(session);
    if (server == nullptr)
        return nullptr;
    m_f6server = server;
    m_f6session = session;
    m_attached = server->attach(CF6Server::Receiver(&CmdsF6Process::onReply, this));
    return server;
}

int CmdsF6Process::handleRequest(const std::string& text, const Memory::CPacket& binary, uint32_t headerSession,
                                 uint32_t requestId)
{
    Json::Value request;
    if (!jsonParse(text, request)) {
        DVRIP_WARN("CmdsF6Process::StrToJson parse Failed!\n");
        DVRIP_WARN("%s:%d, StrToJson is failed!\n", __FILE__, __LINE__);
        return -3;
    }
    Json::Value refusal;
    if (!CheckParams(request, headerSession, refusal)) {
        DVRIP_WARN("%s:%d, CheckParams is failed!\n", __FILE__, __LINE__);
        sendJson(refusal, nullptr, nullptr, requestId);
        return -4;
    }
    const uint32_t session = headerSession;
    const std::string method = request["method"].asString();
    if (contains(method, kLocalMethods)) {
        // Answered here and now: no id waits for a later reply.
        if (m_fileTransmit == nullptr)
            m_fileTransmit = new CMediaFileTransmit(m_OprConn);
        Json::Value reply;
        m_fileTransmit->process(requestId, session, request, reply);
        if (!reply.isNull()) {
            const bool known = isIntegralId(jsonMember(reply, "id"));
            if (!known)
                DVRIP_WARN("%s:%d,construct not find ID!\n", __FILE__, __LINE__);
            sendJson(reply, nullptr, nullptr, known ? requestId : 0);
        }
        return 0;
    }
    CF6Server* server = getF6Server(session);
    if (server == nullptr) {
        DVRIP_WARN("%s:%d, getF6Server is failed! id :%d\n", __FILE__, __LINE__, session);
        return -5;
    }
    // Checked before anything of the request takes effect. Only this
    // thread adds ids: the room stays until the id is noted below.
    const bool subscription = contains(method, "attach");
    uint32_t key = 0;
    if (F6Adaptor::detail::clientIdOf(jsonMember(request, "id"), key) && !hasRoom(subscription)) {
        refuseBusy(request, subscription, session, requestId);
        return -5;
    }
    if (m_subLinkId != 0)
        filterSubLinkTran(request, session, requestId);
    saveOfflineSnapInfo(request);
    // Replies take their id under this mutex too: none of them finds the
    // table between noting an id and settling it after f6_call.
    Infra::CGuard guard(m_sendMutex);
    PendingId pending;
    rememberId(request["id"], subscription, requestId, pending);
    F6Adaptor::detail::ended_subscription_t ended;
    if (!server->f6_call(request, binary, &ended)) {
        DVRIP_WARN("%s:%d, f6_call is failed!\n", __FILE__, __LINE__);
        forgetId(pending);
        return -5;
    }
    if (ended.ended)
        noteEnded(pending, ended.id);
    return 0;
}

void CmdsF6Process::refuseBusy(const Json::Value& request, bool subscription, uint32_t session, uint32_t requestId)
{
    DVRIP_WARN("%s:%d, %zu %s already, request %u refused\n", __FILE__, __LINE__,
               static_cast<size_t>(kMaxF6PendingIds), subscription ? "subscriptions open" : "calls wait", requestId);
    // Answered at once, under its own request id: nothing of it is kept.
    Json::Value reply(Json::objectValue);
    reply["id"] = jsonMember(request, "id");
    reply["result"] = false;
    reply["error"]["code"] = static_cast<unsigned int>(RPCFramework::RPC_ERROR_INTERNAL);
    reply["error"]["message"] = Infra::getErrorMessage(static_cast<int>(RPCFramework::RPC_ERROR_INTERNAL));
    reply["session"] = session;
    sendJson(reply, nullptr, nullptr, requestId);
}

bool CmdsF6Process::hasRoom(bool subscription)
{
    Infra::CGuard guard(m_mapMutex);
    return (subscription ? m_openSubscriptions : m_waitingCalls) < kMaxF6PendingIds;
}

void CmdsF6Process::rememberId(const Json::Value& id, bool subscription, uint32_t requestId, PendingId& pending)
{
    uint32_t key = 0;
    // Keyed as the adaptor hands the id back; an id it refuses is not kept.
    if (!F6Adaptor::detail::clientIdOf(id, key))
        return;
    Infra::CGuard guard(m_mapMutex);
    WaitingId& entry = (subscription ? m_subscriptionIds : m_callIds)[key];
    ++(subscription ? m_openSubscriptions : m_waitingCalls);
    pending.noted = true;
    pending.subscription = subscription;
    pending.key = key;
    pending.previous = entry.requestId;
    // The latest request under an id takes its replies.
    entry.requestId = requestId;
    ++entry.count;
}

void CmdsF6Process::forgetId(const PendingId& pending)
{
    if (!pending.noted)
        return;
    Infra::CGuard guard(m_mapMutex);
    WaitingIds& ids = pending.subscription ? m_subscriptionIds : m_callIds;
    auto it = ids.find(pending.key);
    if (it == ids.end())
        return;
    --(pending.subscription ? m_openSubscriptions : m_waitingCalls);
    it->second.requestId = pending.previous;
    if (--it->second.count == 0)
        ids.erase(it);
}

void CmdsF6Process::noteEnded(const PendingId& detach, uint32_t subscription)
{
    Infra::CGuard guard(m_mapMutex);
    auto it = detach.noted && !detach.subscription ? m_callIds.find(detach.key) : m_callIds.end();
    if (it != m_callIds.end()) {
        it->second.ends.push_back(subscription);
        return;
    }
    // No reply of the detach will come by: the subscription closes now.
    auto sub = m_subscriptionIds.find(subscription);
    if (sub != m_subscriptionIds.end())
        closeSubscription(sub);
}

void CmdsF6Process::closeSubscription(WaitingIds::iterator it)
{
    --m_openSubscriptions;
    if (--it->second.count == 0)
        m_subscriptionIds.erase(it);
}

size_t CmdsF6Process::waitingIds()
{
    Infra::CGuard guard(m_mapMutex);
    return m_waitingCalls + m_openSubscriptions;
}

void CmdsF6Process::saveOfflineSnapInfo(Json::Value& request)
{
    const std::string method = request["method"].asString();
    if (method != kAttachSnap && method != kDetachSnap)
        return;
    const Json::Value& clientId = jsonPath(request, "params.filter.OfflineParam.ClientID");
    if (method == kAttachSnap) {
        if (clientId.isString())
            m_clientId = clientId.asString().substr(0, 17);
        else
            DVRIP_WARN("%s:%d,saveOfflineSnapInfo is failed!info:%s\n", __FILE__, __LINE__,
                       RPCFramework::jsonLogText(request).c_str());
    }
    if (clientId.isString()) {
        if (Json::Value* ip = jsonPathToWrite(request, "params.filter.OfflineParam.ClientIP"))
            *ip = m_peer;
    }
}

void CmdsF6Process::filterSubLinkTran(const Json::Value& request, uint32_t session, uint32_t requestId)
{
    const std::string method = jsonGetString(request, "method");
    if (method != kAttachSnap && method != kDetachSnap)
        return;
    CNetDynamicManager* links = CNetDynamicManager::instance();
    // A link of another session is neither used nor changed.
    if (links->GetLinkSession(m_subLinkId) != static_cast<int>(session)) {
        DVRIP_WARN("%s:%d, sub-link %u is not of session %u\n", __FILE__, __LINE__, m_subLinkId, session);
        return;
    }
    CSubLinkTransfers* transfers = CSubLinkTransfers::instance();
    m_usedSubLinks = true;
    CSubLinkTransfers::Info info;
    info.owner = this;
    info.method = kNotifySnap;
    info.proc = jsonToUInt(jsonPath(request, "params.proc"));
    info.requestId = requestId;
    if (method == kAttachSnap) {
        transfers->put(m_subLinkId, info);
        if (links->initSubLinkTransmiter(m_subLinkId) > 0) {
            links->attachSubLinkexception(
                m_subLinkId, Infra::TFunction1<void, unsigned int>(&CSubLinkTransfers::onLinkException, transfers));
        } else {
            DVRIP_WARN("%s:%d, registerTranInfo is failed!\n", __FILE__, __LINE__);
        }
        return;
    }
    unsigned linkId = 0;
    uint32_t ignored = 0;
    if (transfers->find(this, info.proc, info.method, linkId, ignored))
        transfers->remove(this, linkId);
}

uint32_t CmdsF6Process::takeRequestId(const Json::Value& json, msg_type_t kind)
{
    const Json::Value& id = jsonMember(json, "id");
    uint32_t key = 0;
    if (!isIntegralId(id) || !F6Adaptor::detail::clientIdOf(id, key))
        return 0;
    // An attach's own reply may have ended it (refused, timed out, naming
    // no subscription): the adaptor says so once for each such attach.
    const bool dropped = kind == F6Adaptor::detail::msg_attach && !jsonHasMember(json, "method") &&
                         m_f6server != nullptr && m_f6server->takeDroppedAttach(key);
    Infra::CGuard guard(m_mapMutex);
    uint32_t requestId = 0;
    bool found = false;
    if (kind == F6Adaptor::detail::msg_attach) {
        auto it = m_subscriptionIds.find(key);
        if (it != m_subscriptionIds.end()) {
            requestId = it->second.requestId;
            found = true;
            if (dropped)
                closeSubscription(it);
        }
    } else {
        // Detach replies too: a detach goes out as a call of its own.
        auto it = m_callIds.find(key);
        if (it != m_callIds.end()) {
            requestId = it->second.requestId;
            found = true;
            --m_waitingCalls;
            std::vector<uint32_t>& ends = it->second.ends;
            // Every detach reply stands for one ended subscription (which
            // one, when several detaches share the id, does not matter).
            std::vector<uint32_t> closing;
            if (kind == F6Adaptor::detail::msg_detach && !ends.empty()) {
                closing.push_back(ends.back());
                ends.pop_back();
            }
            if (--it->second.count == 0) {
                closing.insert(closing.end(), ends.begin(), ends.end());
                m_callIds.erase(it);
            }
            for (uint32_t subscription : closing) {
                auto sub = m_subscriptionIds.find(subscription);
                if (sub != m_subscriptionIds.end())
                    closeSubscription(sub);
            }
        }
    }
    if (!found)
        DVRIP_WARN("%s:%d,construct not find ID!\n", __FILE__, __LINE__);
    return requestId;
}

int CmdsF6Process::sendPieces(const std::vector<std::vector<uint8_t>>& pieces, int* queued)
{
    for (const std::vector<uint8_t>& piece : pieces) {
        if (SendRaw(0, piece.data(), static_cast<uint32_t>(piece.size())) < 0)
            return -1;
    }
    if (queued != nullptr && m_OprConn != nullptr)
        *queued = static_cast<int>(m_OprConn->ctrlQ.bytes);
    return 0;
}

int CmdsF6Process::SendMessage(const Json::Value& json, const Memory::CPacket* binary, int* queued, msg_type_t kind)
{
    // Taken under the send mutex: a request being passed on holds it until
    // its id is settled (see handleRequest).
    Infra::CGuard guard(m_sendMutex);
    return sendJson(json, binary, queued, takeRequestId(json, kind));
}

int CmdsF6Process::sendJson(const Json::Value& json, const Memory::CPacket* binary, int* queued, uint32_t requestId)
{
    Infra::CGuard guard(m_sendMutex);
    const std::string text = jsonWriteCompact(json);
    const uint32_t binaryLength = binary != nullptr ? static_cast<uint32_t>(binary->size()) : 0;
    uint8_t header[kDvripHeaderSize];
    fillF6ReplyHeader(json, static_cast<uint32_t>(text.size()), binaryLength, header);
    writeLE32(header + 8, requestId);
    return sendPieces(buildF6ReplyPieces(header, text, binary != nullptr ? binary->getBuffer() : nullptr, binaryLength),
                      queued);
}

void CmdsF6Process::onReply(const Json::Value& json, Memory::CPacket* binary, msg_type_t kind)
{
    const std::string method = jsonGetString(json, "method");
    if (m_usedSubLinks && method == kNotifySnap) {
        Infra::CGuard guard(m_sendMutex);
        unsigned linkId = 0;
        uint32_t requestId = 0;
        uint32_t callback = jsonToUInt(jsonMember(json, "callback"));
        if (callback == 0)
            callback = jsonToUInt(jsonPath(json, "params.proc"));
        if (!CSubLinkTransfers::instance()->find(this, callback, method, linkId, requestId)) {
            DVRIP_WARN("%s:%d, getSubLinkID is failed!\n", __FILE__, __LINE__);
            return;
        }
        uint8_t header[kDvripHeaderSize] = {};
        header[kHdrCmd] = kCommand;
        header[kHdrVer] = dvripVersionByte();
        writeLE32(header + 8, requestId);
        writeLE32(header + 16, static_cast<uint32_t>(jsonWriteCompact(json).size()));
        writeLE32(header + 20, binary != nullptr ? static_cast<uint32_t>(binary->size()) : 0);
        writeLE32(header + 24, m_f6session);
        int queued = 0;
        CNetDynamicManager::instance()->subLinkTransmit(linkId, header, json, binary, &queued);
        return;
    }
    SendMessage(json, binary, nullptr, kind);
}

}  // namespace DVRIP
}  // namespace Zolva
