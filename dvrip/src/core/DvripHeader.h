// The 32-byte DVRIP message header, read and written field by field
// (multi-byte fields little-endian), the process-wide protocol version, and
// tagMsgHdr, the message record in which the core hands a received message
// to the filters and in which senders hand messages to the send chain.
//
// Header bytes: 0 command, 1 flags, 2 channel high byte, 3 version byte,
// 4..7 extension length, 8..31 the parameters (dvrip_p[0] is byte 8).
#pragma once

#include <cstddef>
#include <cstdint>

#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIP {

constexpr size_t kDvripHeaderSize = 32;

// Byte offsets in the header.
enum DvripHeaderOffset : size_t {
    kHdrCmd = 0,
    kHdrFlags = 1,
    kHdrChnHi = 2,
    kHdrVer = 3,
    kHdrExtLen = 4,
    kHdrParams = 8,
};

inline uint16_t readLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t readLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void writeLE16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void writeLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// A header held as its 32 wire bytes.
struct DvripHeader {
    uint8_t bytes[kDvripHeaderSize];

    uint8_t cmd() const { return bytes[kHdrCmd]; }
    uint32_t extLen() const { return readLE32(bytes + kHdrExtLen); }
    // Parameter byte i (0..23), header byte 8 + i.
    uint8_t p(size_t i) const { return bytes[kHdrParams + i]; }
    void setExtLen(uint32_t length) { writeLE32(bytes + kHdrExtLen, length); }
};

// Header accessors on raw message bytes (at least 32 bytes).
inline uint8_t hdrCmd(const uint8_t* header)
{
    return header[kHdrCmd];
}
inline uint32_t hdrExtLen(const uint8_t* header)
{
    return readLE32(header + kHdrExtLen);
}

// The protocol version: 6 at start, 5 once the network settings chose mode
// 1 or 2; never changed back.
int getProtocolVersion();
void setProtocolVersion(int version);
// Byte 3 of replies and notifications: low nibble 8, high nibble the
// protocol version (0x68, or 0x58 in the older mode).
uint8_t dvripVersionByte();

// Commands whose records go to the media send queue.
constexpr uint32_t kCmdMediaPiece = 0xBC;
constexpr uint32_t kCmdTalkData = 0x1D;
constexpr uint32_t kCmdDownloadData = 0xBB;

struct MsgSlot;

// One message; a send chain links several through `next`.
struct tagMsgHdr {
    uint8_t* data = nullptr;
    uint32_t len = 0;
    // Bit 0 marks the header piece of a two-piece media message; carried,
    // not acted on.
    uint16_t flags = 0;
    // Owns the bytes at data when valid; empty for bytes the caller owns.
    Memory::CPacket packet;
    // The send-queue slot that holds this record's copy.
    MsgSlot* slot = nullptr;
    // Seconds since 1970 (UTC) at which the record was queued.
    uint64_t timeSec = 0;
    tagMsgHdr* next = nullptr;
    // Chooses the send queue: 0xBC, 0x1D and 0xBB the media queue, any other
    // value the control queue. 0 in received messages.
    uint32_t cmd = 0;
    uint32_t aux1 = 0;
    uint32_t aux2 = 0;
};

}  // namespace DVRIP
}  // namespace Zolva
