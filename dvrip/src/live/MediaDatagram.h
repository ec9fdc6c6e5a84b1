// The datagram form of a live stream, shared by the unicast UDP sender and
// the multicast sender: a frame is cut from its first byte into pieces of
// at most 1000 bytes and each piece goes out as one datagram of a 40-byte
// prefix and the piece. Prefix: byte 0 the channel's low byte, bytes 1..7
// zero, then a 32-byte media header (0xBC, piece length in bytes 4..7,
// channel in byte 8, stream sub-type + 4 in byte 24, the kind in byte 26).
// Nothing is queued or retried: a failed send loses that datagram.
#pragma once

#include <cstddef>
#include <cstdint>

struct sockaddr_in;

namespace Zolva {
namespace Memory {
class CPacket;
}

namespace DVRIP {

constexpr size_t kMediaDatagramPiece = 1000;
constexpr size_t kMediaDatagramPrefix = 40;

enum MediaDatagramKind : uint8_t {
    mediaDatagramUnicast = 1,
    mediaDatagramMulticast = 2,
};

// The frame's sub-type: the video one for kind 'V', the other one for any
// other kind; 0 without frame information.
uint8_t mediaFrameSubType(const Memory::CPacket& frame);

// The 40-byte prefix of one piece.
void fillMediaDatagramPrefix(uint8_t* prefix, int channel, uint8_t subType, MediaDatagramKind kind,
                             uint32_t pieceLength);

// Sends the bytes as datagrams on the descriptor; the number of datagrams
// the system took.
int sendMediaDatagrams(int fd, const sockaddr_in& to, int channel, uint8_t subType, MediaDatagramKind kind,
                       const uint8_t* data, size_t length);

}  // namespace DVRIP
}  // namespace Zolva
