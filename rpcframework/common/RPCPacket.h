// Framing of JSON-RPC messages on TCP: every message (JSON text plus an
// optional binary part) travels in fragments of a 32-byte "ZVIP" header and
// at most 32768 payload bytes.
//
// CRPCSplitPacket cuts queued messages into fragments; CRPCRebuiltPacket
// puts received bytes back together into messages. Neither locks nor does
// any input or output: each belongs to one connection stream, which calls it
// under its own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "infra/memory/Packet.h"

namespace Json {
class Value;
}

namespace Zolva {
namespace RPCFramework {

// Field offsets of the 32-byte header; every field is a little-endian
// 32-bit word except the magic, which is the four characters "ZVIP".
enum ZVIPHeaderField : uint32_t {
    ZVIP_OFF_HEADER_LEN = 0,
    ZVIP_OFF_MAGIC = 4,
    ZVIP_OFF_SESSION = 8,
    ZVIP_OFF_REQUEST_ID = 12,
    ZVIP_OFF_PAYLOAD_LEN = 16,
    ZVIP_OFF_FRAGMENT = 20,
    ZVIP_OFF_JSON_LEN = 24,
    ZVIP_OFF_BINARY_LEN = 28,
};

constexpr uint32_t ZVIP_HEADER_SIZE = 32;
constexpr uint32_t ZVIP_MAX_PAYLOAD = 32768;
constexpr uint32_t ZVIP_MAX_FRAGMENT = ZVIP_HEADER_SIZE + ZVIP_MAX_PAYLOAD;
constexpr uint32_t ZVIP_MAX_JSON_LEN = 536870912;
constexpr uint32_t ZVIP_MAX_BINARY_LEN = 536870912;
constexpr uint32_t ZVIP_RECV_BUF_SIZE = 65536;
constexpr int ZVIP_MAX_PENDING = 10;

// The header as values; read and written field by field.
struct ZVIPHeader {
    uint32_t headerLength = ZVIP_HEADER_SIZE;
    uint32_t sessionId = 0;
    uint32_t requestId = 0;
    uint32_t payloadLength = 0;
    uint32_t fragmentIndex = 0;
    uint32_t jsonLength = 0;
    uint32_t binaryLength = 0;

    void write(uint8_t* out) const;
    // Reads every field; the magic is not checked here.
    void read(const uint8_t* in);
    static bool hasMagic(const uint8_t* in);
};

class CRPCSplitPacket {
public:
    CRPCSplitPacket();
    ~CRPCSplitPacket();
    CRPCSplitPacket(const CRPCSplitPacket&) = delete;
    CRPCSplitPacket& operator=(const CRPCSplitPacket&) = delete;

    // Queues a new message header: 0, -2 when the maximum of pending
    // messages is reached, -1 when the newest message has no text yet.
    int Put(int session, int id);
    // Writes the message's compact JSON text (ending in "\n") as its body.
    int Put(const Json::Value& message);
    // A copy of the text becomes the newest message's body: 0, or -1 for a
    // null or empty text, an empty queue or a message that has a body.
    int Put(const char* text, size_t length);
    // The packet (shared) becomes the newest message's binary part: 0, or -1
    // for an empty packet, an empty queue or a message that has one.
    int Put(const Memory::CPacket& packet);
    // Takes the newest message out again while none of it has been cut into
    // fragments (a send whose later steps were refused); 0 or -1.
    int DropLast();

    void SetMaxPacketNum(int max);
    // Builds the next fragment; the fragment buffer, or null when nothing is
    // queued or building fails.
    const uint8_t* GetNextPacket();
    // The current fragment (to send it again); builds a first one when no
    // fragment was built yet.
    const uint8_t* GetPacket();
    uint32_t GetPacketLen() const { return m_packetLen; }
    size_t PendingCount() const { return m_dataList.size(); }
    void clear();

private:
    struct DataNode;
    int init();
    int buildSplitPacket();

    int m_maxPacketNum = ZVIP_MAX_PENDING;
    uint8_t* m_splitPktBuf = nullptr;
    uint32_t m_packetLen = 0;
    std::list<DataNode*> m_dataList;
};

class CRPCRebuiltPacket {
public:
    CRPCRebuiltPacket();
    ~CRPCRebuiltPacket();
    CRPCRebuiltPacket(const CRPCRebuiltPacket&) = delete;
    CRPCRebuiltPacket& operator=(const CRPCRebuiltPacket&) = delete;

    // The receive buffer (allocated on first call; null when it cannot be).
    uint8_t* GetBuffer();
    uint32_t GetBufferLen() const { return ZVIP_RECV_BUF_SIZE; }
    // Consumes the first `length` bytes of the receive buffer: 1 when all
    // were taken, 0 on a bad magic, -1 on any other malformed input. After
    // 0 or -1 the connection is to be closed.
    int SetValidDataLen(uint32_t length);
    // The same for bytes held elsewhere.
    int Consume(const uint8_t* bytes, size_t length);
    // Hands out the oldest complete message: its text (owned by the caller,
    // freed with delete[], ending in a 0 byte), its length and binary part.
    // 0, or -1 when the oldest message is not complete.
    int GetMessage(char*& text, uint32_t& length, Memory::CPacket& binary);
    int GetMessage(char*& text, Memory::CPacket& binary);
    // True when the oldest queued message is complete.
    bool is_full_node() const;
    // Discards everything received, the message in progress included.
    void Reset();
    // Messages whose JSON text and binary part together announce more than
    // `bytes` are malformed input (0: only the per-part caps hold). Applies
    // to messages that start after the call.
    void SetMessageLimit(uint64_t bytes) { m_messageLimit = bytes; }
    // True while part of a message (or of a fragment header) has arrived
    // and the rest has not.
    bool InProgress() const { return m_headerCount != 0 || m_current != nullptr; }

private:
    struct DataNode;
    int consumeHeader(const uint8_t*& in, size_t& left);
    int startFragment();
    int consumePayload(const uint8_t*& in, size_t& left);

    uint8_t* m_recvBuf = nullptr;
    uint64_t m_messageLimit = 0;
    // Bytes of the current fragment header received (0..32).
    uint32_t m_headerCount = 0;
    uint8_t m_header[ZVIP_HEADER_SIZE] = {};
    // Payload bytes of the current fragment still to come.
    uint32_t m_payloadLeft = 0;
    // The message in progress, also the last node of m_dataList; null
    // between messages.
    DataNode* m_current = nullptr;
    std::list<DataNode*> m_dataList;
};

// 0 when the bytes begin a message of this protocol, -2 when fewer than 32
// bytes are given, -1 otherwise.
int portReuseFilterRPCRequest(const char* bytes, int length);

} // namespace RPCFramework
} // namespace Zolva
