#include "dvrip/src/account/AccountPacking.h"

#include <cstring>

#include "dvrip/src/account/DVRIPEncrypt.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"

namespace Zolva {
namespace DVRIP {

CNode::CNode(int32_t requestId, uint32_t total, uint32_t session)
    : m_requestId(requestId), m_session(session), m_received(0), m_total(total)
{
}

bool CNode::append(const uint8_t* data, uint32_t length)
{
    if (static_cast<uint64_t>(m_data.length()) + length > m_total)
        return false;
    if (length > 0 && m_data.append(data, length) < 0)
        return false;
    ++m_received;
    return true;
}

void CNode::copyTo(std::vector<uint8_t>& out) const
{
    out.assign(m_data.data(), m_data.data() + m_data.length());
}

CPacking::~CPacking()
{
    for (CNode* node : m_nodes)
        delete node;
}

CNode* CPacking::find(int32_t requestId)
{
    for (CNode* node : m_nodes) {
        if (node->requestId() == requestId)
            return node;
    }
    return nullptr;
}

void CPacking::remove(int32_t requestId)
{
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        if ((*it)->requestId() == requestId) {
            delete *it;
            m_nodes.erase(it);
            return;
        }
    }
}

bool CPacking::addNode(int32_t requestId, const uint8_t* data, uint32_t length, uint64_t total, uint32_t session)
{
    if (total > m_maxTotal || total > UINT32_MAX)
        return false;
    CNode* node = new CNode(requestId, static_cast<uint32_t>(total), session);
    if (!node->append(data, length)) {
        delete node;
        return false;
    }
    if (m_nodes.size() > maxNodes - 1) {
        CNode* oldest = m_nodes.front();
        DVRIP_WARN("%s,%d reqid[%d] is remove from packing list!!!\n", __FILE__, __LINE__, oldest->requestId());
        delete oldest;
        m_nodes.pop_front();
    }
    m_nodes.push_back(node);
    return true;
}

bool CPacking::addPacket(int32_t requestId, int32_t index, const uint8_t* data, uint32_t length, uint32_t total,
                         std::vector<uint8_t>& out)
{
    CNode* node = find(requestId);
    if (node == nullptr) {
        if (index == 0)
            addNode(requestId, data, length, total);
        return false;
    }
    if (!node->isNext(index)) {
        DVRIP_WARN("%s:%d，checkSeq is failed!\n", __FILE__, __LINE__);
        remove(requestId);
        return false;
    }
    if (!node->append(data, length)) {
        // More bytes than the first piece announced.
        DVRIP_WARN("%s:%d, reqid[%d] passes its total length\n", __FILE__, __LINE__, requestId);
        remove(requestId);
        return false;
    }
    if (!node->isComplete())
        return false;
    node->copyTo(out);
    remove(requestId);
    return true;
}

bool parseEncodeParms(const uint8_t* data, uint32_t length, std::string& name, std::string& params,
                      uint32_t& cipherOffset)
{
    if (data == nullptr || length == 0) {
        DVRIP_WARN("%s:%d, parseEncodeParms parms is wrong!\n", __FILE__, __LINE__);
        return false;
    }
    const uint8_t* end = data + length;
    const uint8_t* crlf = nullptr;
    for (const uint8_t* p = data; p + 1 < end; ++p) {
        if (p[0] == '\r' && p[1] == '\n') {
            crlf = p;
            break;
        }
    }
    if (crlf == nullptr) {
        DVRIP_WARN("%s:%d, can't find cipher!\n", __FILE__, __LINE__);
        return false;
    }
    uint64_t n = static_cast<uint64_t>(crlf - data);
    // The parameter length and the parameters themselves must be there.
    if (n + 4 > length) {
        DVRIP_WARN("%s:%d, parseEncodeParms parms is wrong!\n", __FILE__, __LINE__);
        return false;
    }
    uint32_t p = readLE16(data + n + 2);
    if (n + 4 + p > length) {
        DVRIP_WARN("%s:%d, parseEncodeParms parms is wrong!\n", __FILE__, __LINE__);
        return false;
    }
    name.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    params.assign(reinterpret_cast<const char*>(data + n + 4), p);
    cipherOffset = static_cast<uint32_t>(n + 4 + p);
    return true;
}

AccountPayloadStatus prepareAccountPayload(CPacking& packing, const uint8_t* header, const uint8_t* ext,
                                           uint32_t extLength, std::string& cipherName, std::string& cipherParams,
                                           std::vector<uint8_t>& text)
{
    cipherName.clear();
    cipherParams.clear();
    if (!(header[9] & 0x01)) {
        text.assign(ext, ext + extLength);
        return accountPayloadReady;
    }
    uint32_t total = readLE32(header + 16);
    if (total < extLength) {
        DVRIP_WARN("%s:%d,totallen < externlen\n", __FILE__, __LINE__);
        return accountPayloadDropped;
    }
    std::vector<uint8_t> payload;
    if (total == extLength) {
        payload.assign(ext, ext + extLength);
    } else {
        if (total > kMaxAccountPayload) {
            DVRIP_WARN("%s:%d, announced total %u passes the limit\n", __FILE__, __LINE__, total);
            return accountPayloadDropped;
        }
        int32_t requestId = static_cast<int32_t>(readLE32(header + 20));
        if (!packing.addPacket(requestId, header[15], ext, extLength, total, payload))
            return accountPayloadPending;
    }
    uint32_t offset = 0;
    if (!parseEncodeParms(payload.data(), static_cast<uint32_t>(payload.size()), cipherName, cipherParams, offset)) {
        DVRIP_WARN("%s:%d,parseEncodeParms is failed!\n", __FILE__, __LINE__);
        return accountPayloadDropped;
    }
    text.clear();
    if (offset == payload.size())
        return accountPayloadReady;
    CABuffer plain;
    if (!DVRIPEncrypt::instance()->DVRIP_Decrypt(payload.data() + offset, static_cast<uint32_t>(payload.size() - offset),
                                                 cipherParams.c_str(), cipherName.c_str(), plain)) {
        DVRIP_WARN("%s:%d,DVRIP_Decrypt is failed!\n", __FILE__, __LINE__);
        return accountPayloadDropped;
    }
    text.assign(plain.data(), plain.data() + plain.length());
    return accountPayloadReady;
}

bool buildAccountTextReply(const uint8_t* replyHeader, const uint8_t* requestHeader, const std::string& text,
                           const std::string& cipherName, const std::string& cipherParams,
                           std::vector<std::vector<uint8_t>>& messages)
{
    messages.clear();
    if (cipherName.empty() || cipherParams.empty()) {
        std::vector<uint8_t> m(replyHeader, replyHeader + kDvripHeaderSize);
        m[9] = 0;
        writeLE32(m.data() + kHdrExtLen, static_cast<uint32_t>(text.size()));
        m.insert(m.end(), text.begin(), text.end());
        messages.push_back(std::move(m));
        return true;
    }
    CABuffer cipher;
    if (!DVRIPEncrypt::instance()->DVRIP_Encrypt(reinterpret_cast<const uint8_t*>(text.data()),
                                                 static_cast<uint32_t>(text.size()), cipherParams.c_str(),
                                                 cipherName.c_str(), cipher)) {
        DVRIP_WARN("%s:%d, DVRIP_Encrypt is failed!\n", __FILE__, __LINE__);
        return false;
    }
    uint32_t total = cipher.length();
    uint32_t index = 0;
    for (uint32_t at = 0; at < total || (total == 0 && index == 0); at += kAccountReplyPiece, ++index) {
        uint32_t piece = total - at < kAccountReplyPiece ? total - at : kAccountReplyPiece;
        std::vector<uint8_t> m(replyHeader, replyHeader + kDvripHeaderSize);
        m[9] = 1;
        m[15] = static_cast<uint8_t>(index);
        writeLE32(m.data() + 16, total);
        std::memcpy(m.data() + 20, requestHeader + 20, 4);
        writeLE32(m.data() + kHdrExtLen, piece);
        m.insert(m.end(), cipher.data() + at, cipher.data() + at + piece);
        messages.push_back(std::move(m));
        if (total == 0)
            break;
    }
    return true;
}

}  // namespace DVRIP
}  // namespace Zolva
