#include "rpcframework/common/RPCPacket.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <json/value.h>

#include "infra/utils/JsonRead.h"
#include "rpcframework/common/RPCLog.h"

namespace Zolva {
namespace RPCFramework {

namespace {

const uint8_t kMagic[4] = {'Z', 'V', 'I', 'P'};

void putLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t getLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

void ZVIPHeader::write(uint8_t* out) const
{
    putLE32(out + ZVIP_OFF_HEADER_LEN, headerLength);
    std::memcpy(out + ZVIP_OFF_MAGIC, kMagic, 4);
    putLE32(out + ZVIP_OFF_SESSION, sessionId);
    putLE32(out + ZVIP_OFF_REQUEST_ID, requestId);
    putLE32(out + ZVIP_OFF_PAYLOAD_LEN, payloadLength);
    putLE32(out + ZVIP_OFF_FRAGMENT, fragmentIndex);
    putLE32(out + ZVIP_OFF_JSON_LEN, jsonLength);
    putLE32(out + ZVIP_OFF_BINARY_LEN, binaryLength);
}

void ZVIPHeader::read(const uint8_t* in)
{
    headerLength = getLE32(in + ZVIP_OFF_HEADER_LEN);
    sessionId = getLE32(in + ZVIP_OFF_SESSION);
    requestId = getLE32(in + ZVIP_OFF_REQUEST_ID);
    payloadLength = getLE32(in + ZVIP_OFF_PAYLOAD_LEN);
    fragmentIndex = getLE32(in + ZVIP_OFF_FRAGMENT);
    jsonLength = getLE32(in + ZVIP_OFF_JSON_LEN);
    binaryLength = getLE32(in + ZVIP_OFF_BINARY_LEN);
}

bool ZVIPHeader::hasMagic(const uint8_t* in)
{
    return std::memcmp(in + ZVIP_OFF_MAGIC, kMagic, 4) == 0;
}

// ---------------------------------------------------------------- splitter

// One queued message. In the stored header, payloadLength counts the
// message bytes already cut into fragments and fragmentIndex the fragments
// already built.
struct CRPCSplitPacket::DataNode {
    ZVIPHeader header;
    char* text = nullptr;
    uint32_t textLength = 0;
    Memory::CPacket binary;

    ~DataNode() { delete[] text; }
};

CRPCSplitPacket::CRPCSplitPacket() = default;

CRPCSplitPacket::~CRPCSplitPacket()
{
    clear();
    delete[] m_splitPktBuf;
}

void CRPCSplitPacket::SetMaxPacketNum(int max)
{
    m_maxPacketNum = max;
}

int CRPCSplitPacket::Put(int session, int id)
{
    if (static_cast<int>(m_dataList.size()) >= m_maxPacketNum) {
        RPC_WARN("this:%p,there are too many Packet had to split!\n", static_cast<void*>(this));
        RPC_WARN("this:%p,drop_pkt failed!\n", static_cast<void*>(this));
        return -2;
    }
    if (!m_dataList.empty() && m_dataList.back()->textLength == 0) {
        RPC_WARN("this:%p,error using CRPCSplitPacket,u cannot Put session again before Put data!\n",
                 static_cast<void*>(this));
        return -1;
    }
    DataNode* node = new (std::nothrow) DataNode;
    if (node == nullptr) {
        RPC_WARN("this:%p,NEW data_node failed!\n", static_cast<void*>(this));
        return -1;
    }
    node->header.sessionId = static_cast<uint32_t>(session);
    node->header.requestId = static_cast<uint32_t>(id);
    m_dataList.push_back(node);
    return 0;
}

int CRPCSplitPacket::Put(const Json::Value& message)
{
    std::string text;
    text.reserve(1024);
    text = Utils::jsonWriteCompact(message);
    return Put(text.data(), text.size());
}

int CRPCSplitPacket::Put(const char* text, size_t length)
{
    // An empty body would go out as a fragment without payload, which no
    // receiver accepts.
    if (text == nullptr || length == 0 || length > ZVIP_MAX_JSON_LEN || m_dataList.empty() ||
        m_dataList.back()->textLength != 0) {
        RPC_WARN("this:%p,error using CRPCSplitPacket!\n", static_cast<void*>(this));
        return -1;
    }
    char* copy = new (std::nothrow) char[length + 1];
    if (copy == nullptr) {
        RPC_WARN("this:%p,error using CRPCSplitPacket!\n", static_cast<void*>(this));
        return -1;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    DataNode* node = m_dataList.back();
    node->text = copy;
    node->textLength = static_cast<uint32_t>(length);
    return 0;
}

int CRPCSplitPacket::Put(const Memory::CPacket& packet)
{
    const bool valid = packet.valid() && packet.size() > 0;
    if (!valid || m_dataList.empty() || m_dataList.back()->binary.valid() ||
        packet.size() > ZVIP_MAX_BINARY_LEN) {
        RPC_WARN("this:%p,error using CRPCSplitPacket! pkt.valid: %s, m_data_list.size: %zu, m_data_list.back(): %p\n",
                 static_cast<void*>(this), valid ? "true" : "false", m_dataList.size(),
                 m_dataList.empty() ? nullptr : static_cast<void*>(m_dataList.back()));
        return -1;
    }
    m_dataList.back()->binary = packet;
    return 0;
}

int CRPCSplitPacket::DropLast()
{
    if (m_dataList.empty())
        return -1;
    DataNode* node = m_dataList.back();
    if (node->header.fragmentIndex != 0)
        return -1;
    m_dataList.pop_back();
    delete node;
    return 0;
}

int CRPCSplitPacket::init()
{
    if (m_splitPktBuf == nullptr) {
        m_splitPktBuf = new (std::nothrow) uint8_t[ZVIP_MAX_FRAGMENT];
        if (m_splitPktBuf == nullptr)
            return -1;
        std::memset(m_splitPktBuf, 0, ZVIP_MAX_FRAGMENT);
    }
    return 0;
}

int CRPCSplitPacket::buildSplitPacket()
{
    if (m_dataList.empty() || init() != 0)
        return -1;
    DataNode* node = m_dataList.front();
    if (node->text == nullptr || node->textLength == 0) {
        RPC_WARN("this:%p,body[%p] == NULL || body->message_ptr == NULL!\n", static_cast<void*>(this),
                 static_cast<void*>(node->text));
        return -1;
    }
    ZVIPHeader& stored = node->header;
    const uint32_t jsonLength = node->textLength;
    const uint32_t binaryLength = node->binary.valid() ? static_cast<uint32_t>(node->binary.size()) : 0;
    const uint64_t total = static_cast<uint64_t>(jsonLength) + binaryLength;
    stored.jsonLength = jsonLength;
    stored.binaryLength = binaryLength;

    ZVIPHeader out = stored;
    out.payloadLength = 0;
    ++stored.fragmentIndex;

    uint8_t* payload = m_splitPktBuf + ZVIP_HEADER_SIZE;
    uint32_t room = ZVIP_MAX_PAYLOAD;
    uint64_t consumed = stored.payloadLength;
    if (consumed < jsonLength) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(jsonLength - consumed, room));
        std::memcpy(payload, node->text + consumed, n);
        consumed += n;
        out.payloadLength += n;
        room -= n;
    }
    if (room > 0 && consumed >= jsonLength && consumed < total) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(total - consumed, room));
        std::memcpy(payload + out.payloadLength, node->binary.getBuffer() + (consumed - jsonLength), n);
        consumed += n;
        out.payloadLength += n;
    }
    stored.payloadLength = static_cast<uint32_t>(consumed);
    out.write(m_splitPktBuf);
    if (consumed == total) {
        m_dataList.pop_front();
        delete node;
    }
    m_packetLen = out.payloadLength + ZVIP_HEADER_SIZE;
    return 0;
}

const uint8_t* CRPCSplitPacket::GetNextPacket()
{
    return buildSplitPacket() == 0 ? m_splitPktBuf : nullptr;
}

const uint8_t* CRPCSplitPacket::GetPacket()
{
    if (m_splitPktBuf == nullptr && buildSplitPacket() != 0)
        return nullptr;
    return m_splitPktBuf;
}

void CRPCSplitPacket::clear()
{
    for (DataNode* node : m_dataList)
        delete node;
    m_dataList.clear();
}

// ------------------------------------------------------------- reassembler

// One message being received or waiting to be taken out. Its buffers grow
// with the bytes that really arrive, never from the announced totals.
struct CRPCRebuiltPacket::DataNode {
    uint32_t jsonLength = 0;
    uint32_t binaryLength = 0;
    char* text = nullptr;
    uint32_t textCapacity = 0;
    uint32_t textLength = 0;
    std::vector<uint8_t> binaryBytes;
    Memory::CPacket binary;
    bool complete = false;

    ~DataNode() { delete[] text; }

    uint64_t received() const { return static_cast<uint64_t>(textLength) + binaryBytes.size(); }
    uint64_t total() const { return static_cast<uint64_t>(jsonLength) + binaryLength; }

    bool appendText(const uint8_t* bytes, uint32_t n)
    {
        const uint64_t need = static_cast<uint64_t>(textLength) + n + 1;
        if (need > textCapacity) {
            uint64_t cap = std::max<uint64_t>(textCapacity * 2ull, std::min<uint64_t>(jsonLength, ZVIP_RECV_BUF_SIZE) + 1);
            cap = std::min<uint64_t>(std::max(cap, need), static_cast<uint64_t>(jsonLength) + 1);
            char* grown = new (std::nothrow) char[cap];
            if (grown == nullptr)
                return false;
            if (text != nullptr)
                std::memcpy(grown, text, textLength);
            delete[] text;
            text = grown;
            textCapacity = static_cast<uint32_t>(cap);
        }
        std::memcpy(text + textLength, bytes, n);
        textLength += n;
        text[textLength] = '\0';
        return true;
    }

    bool appendBinary(const uint8_t* bytes, uint32_t n)
    {
        try {
            binaryBytes.insert(binaryBytes.end(), bytes, bytes + n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
};

CRPCRebuiltPacket::CRPCRebuiltPacket() = default;

CRPCRebuiltPacket::~CRPCRebuiltPacket()
{
    Reset();
    delete[] m_recvBuf;
}

uint8_t* CRPCRebuiltPacket::GetBuffer()
{
    if (m_recvBuf == nullptr) {
        m_recvBuf = new (std::nothrow) uint8_t[ZVIP_RECV_BUF_SIZE];
        if (m_recvBuf != nullptr)
            std::memset(m_recvBuf, 0, ZVIP_RECV_BUF_SIZE);
    }
    return m_recvBuf;
}

int CRPCRebuiltPacket::SetValidDataLen(uint32_t length)
{
    if (length > ZVIP_RECV_BUF_SIZE || (length > 0 && m_recvBuf == nullptr))
        return -1;
    return Consume(m_recvBuf, length);
}

int CRPCRebuiltPacket::Consume(const uint8_t* bytes, size_t length)
{
    const uint8_t* in = bytes;
    size_t left = length;
    while (left > 0) {
        if (m_headerCount < ZVIP_HEADER_SIZE) {
            const int r = consumeHeader(in, left);
            if (r <= 0)
                return r;
            continue;
        }
        if (consumePayload(in, left) < 0)
            return -1;
    }
    return 1;
}

int CRPCRebuiltPacket::consumeHeader(const uint8_t*& in, size_t& left)
{
    const size_t n = std::min<size_t>(ZVIP_HEADER_SIZE - m_headerCount, left);
    std::memcpy(m_header + m_headerCount, in, n);
    m_headerCount += static_cast<uint32_t>(n);
    in += n;
    left -= n;
    if (m_headerCount < ZVIP_HEADER_SIZE)
        return 1;
    return startFragment();
}

// A complete fragment header: checks it against the message it belongs to.
// Anything a well-formed sender never produces ends the connection, since
// the receiver could not tell where the next message starts.
int CRPCRebuiltPacket::startFragment()
{
    if (!ZVIPHeader::hasMagic(m_header)) {
        RPC_WARN("this:%p,magic error,%c %c %c %c\n", static_cast<void*>(this), m_header[4], m_header[5],
                 m_header[6], m_header[7]);
        return 0;
    }
    ZVIPHeader h;
    h.read(m_header);
    if (m_current == nullptr) {
        if (h.fragmentIndex != 0) {
            RPC_WARN("this:%p,error: message starts with fragment %u\n", static_cast<void*>(this), h.fragmentIndex);
            return -1;
        }
        if (h.jsonLength > ZVIP_MAX_JSON_LEN || h.binaryLength > ZVIP_MAX_BINARY_LEN) {
            RPC_WARN("this:%p,error: packet too large, body:%u pkt:%u\n", static_cast<void*>(this), h.jsonLength,
                     h.binaryLength);
            return -1;
        }
        if (h.jsonLength == 0) {
            RPC_WARN("this:%p,error: message without JSON text\n", static_cast<void*>(this));
            return -1;
        }
        if (m_messageLimit != 0 && uint64_t{h.jsonLength} + h.binaryLength > m_messageLimit) {
            RPC_WARN("this:%p,error: message of %llu bytes over the limit %llu\n", static_cast<void*>(this),
                     static_cast<unsigned long long>(uint64_t{h.jsonLength} + h.binaryLength),
                     static_cast<unsigned long long>(m_messageLimit));
            return -1;
        }
        DataNode* node = new (std::nothrow) DataNode;
        if (node == nullptr) {
            RPC_ERROR("this:%p,rpc_assert: new buf error!\n", static_cast<void*>(this));
            return -1;
        }
        node->jsonLength = h.jsonLength;
        node->binaryLength = h.binaryLength;
        m_dataList.push_back(node);
        m_current = node;
    } else if (h.fragmentIndex == 0 || h.jsonLength != m_current->jsonLength ||
               h.binaryLength != m_current->binaryLength) {
        RPC_WARN("this:%p,error: fragment %u does not continue the message (json %u/%u, binary %u/%u)\n",
                 static_cast<void*>(this), h.fragmentIndex, h.jsonLength, m_current->jsonLength, h.binaryLength,
                 m_current->binaryLength);
        return -1;
    }
    const uint64_t remaining = m_current->total() - m_current->received();
    if (h.payloadLength == 0 || h.payloadLength > remaining) {
        RPC_WARN("this:%p,error: fragment payload %u, message has %llu bytes left\n", static_cast<void*>(this),
                 h.payloadLength, static_cast<unsigned long long>(remaining));
        return -1;
    }
    m_payloadLeft = h.payloadLength;
    return 1;
}

int CRPCRebuiltPacket::consumePayload(const uint8_t*& in, size_t& left)
{
    DataNode* node = m_current;
    uint32_t take = static_cast<uint32_t>(std::min<size_t>(m_payloadLeft, left));
    while (take > 0) {
        if (node->textLength < node->jsonLength) {
            const uint32_t n = std::min(node->jsonLength - node->textLength, take);
            if (!node->appendText(in, n)) {
                RPC_ERROR("this:%p,rpc_assert: new buf error!\n", static_cast<void*>(this));
                return -1;
            }
            in += n;
            left -= n;
            take -= n;
            m_payloadLeft -= n;
        } else {
            // startFragment bounded the payload by what the message still
            // lacks, so the rest fits the binary part.
            if (!node->appendBinary(in, take)) {
                RPC_ERROR("this:%p,rpc_assert: Memory::CPacket construction error! header->extLength: %u\n",
                          static_cast<void*>(this), node->binaryLength);
                return -1;
            }
            in += take;
            left -= take;
            m_payloadLeft -= take;
            take = 0;
        }
    }
    if (m_payloadLeft == 0)
        m_headerCount = 0;
    if (node->received() == node->total()) {
        if (node->binaryLength > 0) {
            Memory::CPacket packet(node->binaryLength, 32);
            if (!packet.valid() || !packet.resize(0) ||
                packet.putBuffer(node->binaryBytes.data(), node->binaryLength) != node->binaryLength) {
                RPC_ERROR("this:%p,rpc_assert: Memory::CPacket construction error! header->extLength: %u\n",
                          static_cast<void*>(this), node->binaryLength);
                return -1;
            }
            node->binary = packet;
            std::vector<uint8_t>().swap(node->binaryBytes);
        }
        node->complete = true;
        m_current = nullptr;
    }
    return 0;
}

bool CRPCRebuiltPacket::is_full_node() const
{
    return !m_dataList.empty() && m_dataList.front()->complete;
}

int CRPCRebuiltPacket::GetMessage(char*& text, uint32_t& length, Memory::CPacket& binary)
{
    if (!is_full_node())
        return -1;
    DataNode* node = m_dataList.front();
    m_dataList.pop_front();
    text = node->text;
    length = node->textLength;
    binary = node->binary;
    node->text = nullptr;
    delete node;
    return 0;
}

int CRPCRebuiltPacket::GetMessage(char*& text, Memory::CPacket& binary)
{
    uint32_t length = 0;
    return GetMessage(text, length, binary);
}

void CRPCRebuiltPacket::Reset()
{
    for (DataNode* node : m_dataList)
        delete node;
    m_dataList.clear();
    m_current = nullptr;
    m_headerCount = 0;
    m_payloadLeft = 0;
}

int portReuseFilterRPCRequest(const char* bytes, int length)
{
    if (bytes == nullptr || length <= 0) {
        RPC_WARN("invalid parameter,len=%d\n", length);
        return -1;
    }
    if (length < static_cast<int>(ZVIP_HEADER_SIZE)) {
        RPC_WARN("buf is not enough,len=%d < header[%d].\n", length, static_cast<int>(ZVIP_HEADER_SIZE));
        return -2;
    }
    return ZVIPHeader::hasMagic(reinterpret_cast<const uint8_t*>(bytes)) ? 0 : -1;
}

} // namespace RPCFramework
} // namespace Zolva
