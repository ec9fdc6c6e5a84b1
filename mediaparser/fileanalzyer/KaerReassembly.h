// Rebuilds the elementary-stream data of one stored Kaer frame. A stored
// frame is a run of sub-packets, each a 12-byte header (frame number at 0,
// marker in bit 7 of byte 9, data length at 10, little-endian) and its data;
// the frame's payload is the concatenation of the sub-packets' data (less
// the first 4 bytes of each audio sub-packet and of each video sub-packet
// with the marker set). The rebuilt payload lies behind a copy of the stored
// frame in one buffer, which the Kaer file analyzer hands out.
//
// Sub-packets must lie wholly inside the stored frame; one that does not
// ends the rebuild, and so does one of another frame number. Owns its
// buffer; one thread at a time.
#pragma once

#include <cstdint>

#include "mediaparser/streamanalzyer/SPBuffers.h"

namespace Zolva {
namespace StreamParser {

struct SP_FRAME_INFO;

class CKaerReassembly {
public:
    static constexpr int kSubHeader = 16;

    CKaerReassembly() = default;

    // Append the stored frame and its rebuilt payload to the buffer. 6 for
    // null bytes or a negative length, else 0; the record is not changed.
    int reassembleVideo(const uint8_t* frame, int length, SP_FRAME_INFO* info);
    int reassembleAudio(const uint8_t* frame, int length, SP_FRAME_INFO* info);

    // Moves the buffer into a copy in `copies`: frameptr on the copy (the
    // stored frame, storedLength bytes), bodyptr behind it (the payload).
    // False when the buffer holds less than the stored frame or the copy
    // cannot be made; the buffer is emptied either way.
    bool takeFrame(OwnedBufferList& copies, int storedLength, SP_FRAME_INFO& info);

    const SPGrowBuffer& buffer() const { return m_buffer; }

private:
    int reassemble(const uint8_t* frame, int length, bool video, uint8_t& firstPacket);

    SPGrowBuffer m_buffer;
    uint8_t m_firstVideo = 0;
    uint8_t m_firstAudio = 0;
    uint8_t m_current[kSubHeader] = {};
    uint8_t m_previous[kSubHeader] = {};
};

} // namespace StreamParser
} // namespace Zolva
