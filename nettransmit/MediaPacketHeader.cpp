#include "nettransmit/MediaPacketHeader.h"

#include <cstring>

#include "infra/infra3/Assert.h"

namespace Zolva {
namespace NetTransmit {

namespace {
// Offsets in the DVRIP header.
const int kCommand = 0;
const int kExtLength = 4;
const int kChannel = 8;
const int kSequence = 14;
const int kStreamType = 24;
const int kFrameType = 29;
const int kUserId = 30;
}  // namespace

CMediaPacketHeader::CMediaPacketHeader() : m_pos(0) { std::memset(m_buffer, 0, sizeof(m_buffer)); }

void CMediaPacketHeader::reset(bool clear)
{
    m_pos = 0;
    if (clear)
        std::memset(m_buffer, 0, sizeof(m_buffer));
}

void CMediaPacketHeader::setCommand(uint8_t command) { m_buffer[kCommand] = command; }
void CMediaPacketHeader::setChannel(uint8_t channel) { m_buffer[kChannel] = channel; }

void CMediaPacketHeader::setStreamType(uint8_t streamType)
{
    m_buffer[kStreamType] = streamType != 0 ? static_cast<uint8_t>(streamType + 4) : 0;
}

// The sequence and the user id go out in the host's order, which is
// little-endian on every host this program runs on.
void CMediaPacketHeader::setSequence(uint16_t sequence) { std::memcpy(m_buffer + kSequence, &sequence, 2); }
void CMediaPacketHeader::setUserId(uint16_t userId) { std::memcpy(m_buffer + kUserId, &userId, 2); }
void CMediaPacketHeader::setFrameType(uint8_t frameType) { m_buffer[kFrameType] = frameType; }

void CMediaPacketHeader::setLength(uint32_t length)
{
    if (!isLittleEndian())
        length = reverseBytes(length);
    std::memcpy(m_buffer + kExtLength, &length, 4);
}

void CMediaPacketHeader::advance(int length)
{
    ZOLVA_ASSERT(m_pos + length <= (int)sizeof(m_buffer));
    m_pos += length;
}

uint16_t CMediaPacketHeader::nextPacketSequence(uint16_t sequence)
{
    sequence = static_cast<uint16_t>(sequence + 1);
    return sequence != 0 ? sequence : 1;
}

uint16_t CMediaPacketHeader::sequenceAfterFrame(uint16_t start, int length)
{
    const uint32_t packets = (static_cast<uint32_t>(length > 0 ? length : 0) + 32767u) / 32768u;
    uint16_t next = static_cast<uint16_t>(start + packets);
    if (start > next)
        next = static_cast<uint16_t>(next + 1);
    return next;
}

bool CMediaPacketHeader::isLittleEndian()
{
    static const bool little = [] {
        const uint16_t probe = 1;
        uint8_t first;
        std::memcpy(&first, &probe, 1);
        return first == 1;
    }();
    return little;
}

uint32_t CMediaPacketHeader::reverseBytes(uint32_t value)
{
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

}  // namespace NetTransmit
}  // namespace Zolva
