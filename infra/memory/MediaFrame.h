// CMediaFrame: a packet that carries one media frame. Its extension area is
// always the 128-byte frame information (MediaFrameInfo) that producers fill
// and the media senders read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "infra/memory/Packet.h"

namespace Zolva {
namespace Stream {

// Byte offsets in the 128-byte frame information. Multi-byte fields are
// little-endian. Bytes not named here are fixed by their producers and
// readers; the constructor sets only bytes 1, 2 and `dataSize`.
struct MediaFrameInfo {
    static constexpr size_t size = 128;
    static constexpr size_t mediaKind = 0;    // 'V' video, 'A' audio, 0 not set
    static constexpr size_t frameEndFlag = 2; // 1: the packet completes a frame
    static constexpr size_t frameType = 3;    // signed
    static constexpr size_t otherSubType = 16;
    static constexpr size_t videoSubType = 17;
    static constexpr size_t frameSubType = 18; // 1 or 'I' intra, 2 or 'P' predicted
    static constexpr size_t frameLevel = 22;   // level of a 'P' frame
    static constexpr size_t dataSize = 24;     // 32-bit: the size asked at creation
    static constexpr size_t captureTime = 64;  // 64-bit milliseconds
};

class CMediaFrame : public Memory::CPacket {
public:
    // An empty frame (no record).
    CMediaFrame() = default;
    // A packet of `size` data bytes with the cleared frame information;
    // empty when the memory cannot be had.
    explicit CMediaFrame(size_t size);
    ~CMediaFrame() override = default;
    CMediaFrame(const CMediaFrame&) = default;
    CMediaFrame& operator=(const CMediaFrame&) = default;

    // Byte 3 of the frame information, signed; 0 without one.
    int8_t getInfoByte3() const;
};

} // namespace Stream
} // namespace Zolva
