// CMediaPacketHeader: the 32-byte DVRIP header (command 0xBC) in front of
// every media packet of a transmit session, and how much of it the socket
// has taken, so that a header cut by a full socket buffer is completed at
// the next write and never written twice. One per socket of a session;
// used by that session's sending thread only.
#pragma once

#include <cstdint>

namespace Zolva {
namespace NetTransmit {

class CMediaPacketHeader {
public:
    enum {
        headerSize = 32,
        commandMedia = 0xBC,
    };

    CMediaPacketHeader();

    // m_pos = 0; with `clear` the bytes are zeroed as well.
    void reset(bool clear = false);
    void setCommand(uint8_t command);
    void setChannel(uint8_t channel);
    // s + 4 for a stream type s other than 0, else 0 (one byte).
    void setStreamType(uint8_t streamType);
    void setSequence(uint16_t sequence);
    void setUserId(uint16_t userId);
    void setFrameType(uint8_t frameType);
    // Payload bytes, little-endian on every host.
    void setLength(uint32_t length);

    const uint8_t* pendingData() const { return m_buffer + m_pos; }
    int pendingLength() const { return headerSize - m_pos; }
    void advance(int length);

    const uint8_t* bytes() const { return m_buffer; }
    int position() const { return m_pos; }

    // The sequence of the next packet on a socket: one more, never 0.
    static uint16_t nextPacketSequence(uint16_t sequence);
    // The next frame's start after a frame of `length` bytes began at
    // `start`: one step per 32768 bytes, and one more when that wrapped.
    static uint16_t sequenceAfterFrame(uint16_t start, int length);

    static bool isLittleEndian();
    static uint32_t reverseBytes(uint32_t value);

private:
    uint8_t m_buffer[headerSize];
    int32_t m_pos;
};

}  // namespace NetTransmit
}  // namespace Zolva
