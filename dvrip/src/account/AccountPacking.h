// The transport layer of the account command (0xA6): reassembly of a
// payload split over several DVRIP messages (CPacking, one CNode per
// pending request), the cipher envelope of an enciphered payload, and the
// enciphered text reply sent in pieces.
//
// CPacking belongs to one connection's account handler and runs on the
// DVRIP service thread; no lock.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "dvrip/src/core/ABuffer.h"

namespace Zolva {
namespace DVRIP {

// The largest payload a split request may announce: larger totals are
// dropped before anything is allocated.
constexpr uint32_t kMaxAccountPayload = 1u << 20;
// Largest piece of an enciphered reply.
constexpr uint32_t kAccountReplyPiece = 0x8000;

class CNode {
public:
    CNode(int32_t requestId, uint32_t total, uint32_t session = 0);

    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;

    bool isNext(int32_t index) const { return index == m_received; }
    // False when the piece would pass the announced total or memory is short.
    bool append(const uint8_t* data, uint32_t length);
    bool isComplete() const { return m_data.length() == m_total; }
    void copyTo(std::vector<uint8_t>& out) const;

    int32_t requestId() const { return m_requestId; }
    int32_t received() const { return m_received; }
    uint32_t total() const { return m_total; }
    // The session the first piece named; later pieces must name the same.
    uint32_t session() const { return m_session; }

private:
    int32_t m_requestId;
    uint32_t m_session;
    int32_t m_received;
    uint32_t m_total;
    CABuffer m_data;
};

class CPacking {
public:
    enum { maxNodes = 5 };

    // `maxTotal`: the largest total a pending request may announce.
    explicit CPacking(uint64_t maxTotal = kMaxAccountPayload) : m_maxTotal(maxTotal) {}
    ~CPacking();

    CPacking(const CPacking&) = delete;
    CPacking& operator=(const CPacking&) = delete;

    // A new pending request with its first piece; the oldest pending one
    // goes when more than four are held.
    // False, with nothing allocated, when the total passes the cap.
    bool addNode(int32_t requestId, const uint8_t* data, uint32_t length, uint64_t total, uint32_t session = 0);
    // One piece. True when it completes the payload (copied to `out`, the
    // request forgotten); false while more are needed or when the piece was
    // dropped (wrong order, a first piece that is not index 0, too long).
    bool addPacket(int32_t requestId, int32_t index, const uint8_t* data, uint32_t length, uint32_t total,
                   std::vector<uint8_t>& out);
    CNode* find(int32_t requestId);
    void remove(int32_t requestId);
    size_t size() const { return m_nodes.size(); }

    uint64_t maxTotal() const { return m_maxTotal; }

private:
    uint64_t m_maxTotal;
    std::list<CNode*> m_nodes;
};

// The cipher envelope: name "\r\n", 16-bit little-endian parameter length
// P, P parameter bytes, ciphertext. False when the payload is empty, has no
// "\r\n", or is shorter than its lengths say.
bool parseEncodeParms(const uint8_t* data, uint32_t length, std::string& name, std::string& params,
                      uint32_t& cipherOffset);

enum AccountPayloadStatus {
    accountPayloadReady,    // `text` holds the request text
    accountPayloadPending,  // a piece of a split request was kept
    accountPayloadDropped,  // no reply: the client sees its time-out
};

// The first step of an account request: the message's own extension, or
// the reassembled and deciphered envelope when header byte 9 has bit 0.
// cipherName and cipherParams are cleared, then set from the envelope.
AccountPayloadStatus prepareAccountPayload(CPacking& packing, const uint8_t* header, const uint8_t* ext,
                                           uint32_t extLength, std::string& cipherName, std::string& cipherParams,
                                           std::vector<uint8_t>& text);

// The messages of a text reply built on the caller's 32-byte reply header
// (command, version and the handler's own bytes): one whole message with
// byte 9 = 0 for a plain request; for an enciphered one (name and parameters both set) the
// ciphertext in pieces of at most 32768 bytes, each with byte 9 = 1, byte
// 15 the piece index, bytes 16..19 the ciphertext length and bytes 20..23
// those of the request. False (nothing to send) when enciphering fails.
bool buildAccountTextReply(const uint8_t* replyHeader, const uint8_t* requestHeader, const std::string& text,
                           const std::string& cipherName, const std::string& cipherParams,
                           std::vector<std::vector<uint8_t>>& messages);

}  // namespace DVRIP
}  // namespace Zolva
