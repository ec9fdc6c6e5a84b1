// CmdsF6Process: the handler of command 0xF6, JSON-RPC calls carried in
// DVRIP messages. Reassembles requests split over several messages, lets
// through only the JSON-RPC session the connection may use, and passes the
// request to the login's companion JSON-RPC client (CF6Server), or answers
// "mediaFileReader." methods locally. Replies and notifications come back
// on the client's threads and go out as 0xF6 pieces of at most 32768
// bytes; snapshot-file notifications may go to a dynamic sub-link of the
// same session instead.
//
// One per connection. Requests run on the DVRIP service thread; the reply
// callback runs on the JSON-RPC client's threads, serialised with passing
// a request on by the send mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dvrip/src/account/AccountPacking.h"
#include "dvrip/src/core/CommandOperation.h"
#include "dvrip/src/f6/F6AdaptorServer.h"
#include "infra/infra3/Mutex.h"
#include "infra/memory/Packet.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace DVRIP {

class CMediaFileTransmit;

// Largest reassembled request (header, words, JSON and binary together).
constexpr uint64_t kMaxF6Request = 64ull << 20;
// Largest data of one reply piece.
constexpr uint32_t kF6ReplyPiece = 32768;
// Most calls waiting for their reply (and, apart, most open subscriptions)
// of one connection; a request beyond them is refused, never passed on.
constexpr size_t kMaxF6PendingIds = 4096;

// The reply header template of a JSON message: bytes 12 (error code), 13
// ("NeedReboot"), 16..19 (JSON length), 20..23 (binary length) and 24..27
// ("session"); command and version byte set, the rest 0.
void fillF6ReplyHeader(const Json::Value& message, uint32_t jsonLength, uint32_t binaryLength, uint8_t header[32]);

// The messages (header and data) of one reply: the JSON text, then the
// binary, cut in pieces of at most 32768 bytes; bytes 4..7 and 15 of each
// header set. Empty when both are empty.
std::vector<std::vector<uint8_t>> buildF6ReplyPieces(const uint8_t header[32], const std::string& json,
                                                     const uint8_t* binary, uint32_t binaryLength);

// Reassembly of 0xF6 requests on the packing list of one connection.
class CF6Assembler {
public:
    enum Result { pending, dropped, whole };

    CF6Assembler() : m_packing(kMaxF6Request) {}

    // One received piece (its header and the extension bytes actually
    // received). `whole` gets the request when it is complete: header,
    // words, JSON and binary, all within its bytes.
    Result feed(const uint8_t* header, const uint8_t* ext, uint32_t extLength, std::vector<uint8_t>& request);
    size_t pendingCount() const { return m_packing.size(); }

    // Checks a whole request's lengths; gives the JSON text's and the
    // binary's offsets.
    static bool layout(const std::vector<uint8_t>& request, uint32_t& jsonStart, uint32_t& jsonLength,
                       uint32_t& binaryLength);

private:
    CPacking m_packing;
};

class CmdsF6Process : public CCommandOperation {
public:
    explicit CmdsF6Process(conn* c);
    ~CmdsF6Process() override;

    int OnOpStOnCommand() override;

    // 0 sent, -1 a piece refused, -2 no packet memory.
    int SendMessage(const Json::Value& json, const Memory::CPacket* binary, int* queued,
                    F6Adaptor::detail::msg_type_t kind);

    // For tests.
    size_t pendingCount() const { return m_assembler.pendingCount(); }
    uint32_t subLinkId() const { return m_subLinkId; }
    // Calls waiting for their reply plus open subscriptions.
    size_t waitingIds();

private:
    // The requests under one JSON "id": the DVRIP request id of the latest,
    // and how many calls under it still wait for their reply (or how many
    // subscriptions under it are open).
    struct WaitingId {
        uint32_t requestId = 0;
        uint32_t count = 0;
        // Calls only: the subscriptions (by "id") that detaches under this
        // id ended. Each closes with a detach reply, so that a notification
        // already on its way still finds its request id.
        std::vector<uint32_t> ends;
    };
    typedef std::map<uint32_t, WaitingId> WaitingIds;

    // What noting one request's id changed, to undo it when the request
    // is not passed on after all.
    struct PendingId {
        bool noted = false;
        bool subscription = false;
        uint32_t key = 0;
        uint32_t previous = 0;
    };
    bool hasRoom(bool subscription);
    void rememberId(const Json::Value& id, bool subscription, uint32_t requestId, PendingId& pending);
    void forgetId(const PendingId& pending);
    // The detach noted as `detach` ended the subscription of that "id".
    void noteEnded(const PendingId& detach, uint32_t subscription);
    // One fewer open subscription under the entry's "id" (map mutex held).
    void closeSubscription(WaitingIds::iterator it);
    void refuseBusy(const Json::Value& request, bool subscription, uint32_t session, uint32_t requestId);

    void processWhole(const std::vector<uint8_t>& request);
    int handleRequest(const std::string& text, const Memory::CPacket& binary, uint32_t headerSession,
                      uint32_t requestId);
    // The JSON-RPC session this connection may use with a request whose
    // header names `headerSession`; 0 when none.
    uint32_t allowedSession(uint32_t headerSession) const;
    bool CheckParams(const Json::Value& request, uint32_t headerSession, Json::Value& response) const;
    F6Adaptor::CF6Server* getF6Server(uint32_t session);
    void filterSubLinkTran(const Json::Value& request, uint32_t session, uint32_t requestId);
    void saveOfflineSnapInfo(Json::Value& request);
    void onReply(const Json::Value& json, Memory::CPacket* binary, F6Adaptor::detail::msg_type_t kind);
    uint32_t takeRequestId(const Json::Value& json, F6Adaptor::detail::msg_type_t kind);
    int sendJson(const Json::Value& json, const Memory::CPacket* binary, int* queued, uint32_t requestId);
    int sendPieces(const std::vector<std::vector<uint8_t>>& pieces, int* queued);

    CF6Assembler m_assembler;
    F6Adaptor::CF6Server* m_f6server;
    uint32_t m_f6session;
    bool m_attached;
    Infra::CMutex m_sendMutex;
    Infra::CMutex m_mapMutex;
    // By JSON "id" as every reply carries it (the adaptor's client id).
    // Entries stand only for calls still to be answered and subscriptions
    // still open; totals of their counts, each capped by kMaxF6PendingIds.
    WaitingIds m_callIds;
    WaitingIds m_subscriptionIds;
    size_t m_waitingCalls = 0;
    size_t m_openSubscriptions = 0;
    uint32_t m_subLinkId;
    // Read by the reply callback on the client's threads.
    std::atomic<bool> m_usedSubLinks;
    std::string m_peer;
    std::string m_clientId;
    CMediaFileTransmit* m_fileTransmit;
};

COperation* makeF6Process(conn* c);

}  // namespace DVRIP
}  // namespace Zolva
