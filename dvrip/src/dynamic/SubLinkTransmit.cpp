#include "dvrip/src/dynamic/SubLinkTransmit.h"

#include <cstring>
#include <string>

#include <json/value.h>
#include <json/writer.h>

#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/core/DvripLog.h"
#include "infra/infra3/Ticks.h"
#include "infra/memory/Packet.h"
#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NAAPolicy.h"
#include "nettransmit/Frame.h"
#include "nettransmit/Session.h"
#include "nettransmit/Transmit.h"

namespace Zolva {
namespace DVRIP {

namespace {

constexpr size_t kJsonReserve = 65536;
constexpr int kCounterByte = 15;
constexpr int kKindSubLink = 8;

std::string compactJson(const Json::Value& body)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    std::string text;
    text.reserve(kJsonReserve);
    text = Json::writeString(builder, body);
    text += '\n';
    return text;
}

}  // namespace

CSubLinkTransmit::CSubLinkTransmit(NetFramework::CSock* link, int sessionId)
    : m_client(new NetTransmit::ClientInfo)
{
    m_client->channel = 0;
    m_client->streamType = 0;
    m_client->socketCount = 1;
    m_client->transMode = kKindSubLink;
    m_client->userId = sessionId;
    NetFramework::CSock* sockets[1] = {link};
    m_session.reset(new NetTransmit::CSession(sockets, &m_status, *m_client, nullptr));
    m_session->setControlFlags(16);
    m_session->setPolicy(0);
    if (Memory::TSharedPtr<NetAutoAdaptor::INAAPolicy> policy = m_session->getPolicy()) {
        NetAutoAdaptor::NAAConfig config;
        NetAutoAdaptor::CNAAManagerImp::instance()->getDefaultConfig(config);
        config.policy = 0;
        policy->config(config);
    }
    m_started = m_session->start(0, 0) >= 0;
}

CSubLinkTransmit::~CSubLinkTransmit()
{
    if (m_started)
        m_session->stop();
    m_session.reset();
}

int CSubLinkTransmit::putPacket(const Memory::CPacket& packet, int last, int* queued)
{
    if (!m_session)
        return -2;
    NetTransmit::CFrame frame(packet);
    frame.setLevel(1);
    frame.setTimeStamp(Infra::getCurrentMilliSecond());
    const int result = m_session->putFrame(frame, last);
    if (queued != nullptr) {
        if (Memory::TSharedPtr<NetAutoAdaptor::INAAPolicy> policy = m_session->getPolicy())
            *queued = policy->dataLength(1);
    }
    return result;
}

Memory::CPacket CSubLinkTransmit::piece(const uint8_t header[32], const uint8_t* payload, uint32_t length, int counter,
                                       bool headerOnly)
{
    const size_t size = kDvripHeaderSize + (headerOnly ? 0 : length);
    Memory::CPacket packet(size);
    if (!packet.valid() || packet.size() < size)
        return Memory::CPacket();
    uint8_t* p = packet.getBuffer();
    std::memcpy(p, header, kDvripHeaderSize);
    writeLE32(p + 4, length);
    if (counter >= 0)
        p[kCounterByte] = static_cast<uint8_t>(counter);
    if (!headerOnly && length > 0)
        std::memcpy(p + kDvripHeaderSize, payload, length);
    return packet;
}

int CSubLinkTransmit::transmit(const uint8_t header[32], const Json::Value& body, const Memory::CPacket* data,
                               int* queued)
{
    const std::string json = compactJson(body);
    const uint64_t jsonLength = json.size();
    const uint64_t dataLength = data != nullptr && data->valid() ? data->size() : 0;
    const uint64_t total = jsonLength + dataLength;
    if (total == 0)
        return 0;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(json.data());
    if (total <= maxPiece) {
        Memory::CPacket packet(kDvripHeaderSize + total);
        if (!packet.valid() || packet.size() < kDvripHeaderSize + total) {
            DVRIP_ERROR("%s:%d,create packet is failed!\n", __FILE__, __LINE__);
            return -2;
        }
        uint8_t* p = packet.getBuffer();
        std::memcpy(p, header, kDvripHeaderSize);
        writeLE32(p + 4, static_cast<uint32_t>(total));
        std::memcpy(p + kDvripHeaderSize, text, jsonLength);
        if (dataLength > 0)
            std::memcpy(p + kDvripHeaderSize + jsonLength, data->getBuffer(), dataLength);
        return putPacket(packet, 1, queued);
    }
    int counter = 0;
    uint64_t at = 0;
    for (uint64_t block = 0; block < jsonLength / maxPiece; ++block, at += maxPiece) {
        Memory::CPacket packet = piece(header, text + at, maxPiece, counter++);
        if (!packet.valid()) {
            DVRIP_ERROR("%s:%d,create packet is failed!\n", __FILE__, __LINE__);
            return -2;
        }
        if (putPacket(packet, 0, queued) == -1)
            return -1;
    }
    {
        Memory::CPacket packet = piece(header, text + at, static_cast<uint32_t>(jsonLength % maxPiece), counter++);
        if (!packet.valid()) {
            DVRIP_ERROR("%s:%d,create packet is failed!\n", __FILE__, __LINE__);
            return -2;
        }
        if (putPacket(packet, 1, queued) == -1)
            return -1;
    }
    uint64_t sent = 0;
    do {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(dataLength - sent, maxPiece));
        Memory::CPacket head = piece(header, nullptr, chunk, counter++, true);
        if (!head.valid()) {
            DVRIP_ERROR("%s:%d,packet is not enough!\n", __FILE__, __LINE__);
            return -2;
        }
        if (putPacket(head, 0, queued) == -1)
            return -1;
        Memory::CPacket body(chunk);
        if (!body.valid() && chunk > 0) {
            DVRIP_ERROR("%s:%d,create packet is failed!\n", __FILE__, __LINE__);
            return -2;
        }
        if (chunk > 0)
            std::memcpy(body.getBuffer(), data->getBuffer() + sent, chunk);
        sent += chunk;
        if (putPacket(body, sent >= dataLength ? 1 : 0, queued) == -1)
            return -1;
    } while (sent < dataLength);
    return 0;
}

void CSubLinkTransmit::keepAlive()
{
    if (!m_session)
        return;
    Memory::CPacket packet(kDvripHeaderSize);
    if (!packet.valid() || packet.size() < kDvripHeaderSize) {
        DVRIP_ERROR("%s:%d,create packet is failed!\n", __FILE__, __LINE__);
        return;
    }
    std::memset(packet.getBuffer(), 0, kDvripHeaderSize);
    packet.getBuffer()[0] = 0xB1;
    if (putPacket(packet, 1, nullptr) < 0)
        DVRIP_WARN("%s:%d,keepAlive is failed!\n", __FILE__, __LINE__);
}

}  // namespace DVRIP
}  // namespace Zolva
