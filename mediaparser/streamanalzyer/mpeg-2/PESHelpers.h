// Small PES packet helpers shared by the readers that meet PES packets:
// payload bounds, the frame rate from successive time stamps, and the
// header record of the TS channels. They read only the bytes they are
// given; nothing is kept. Callable from any thread.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

struct PESRange {
    const uint8_t* data = nullptr;
    int32_t length = 0;
};

// Written by parsePESHeader.
struct PESHeaderInfo {
    uint32_t startCode = 0;     // the packet's first four bytes as they lie in memory
    uint32_t totalLength = 0;   // 6 + PES_packet_length; 0 for an unbounded packet
    int32_t payloadLength = 0;  // PES_packet_length - PES_header_data_length - 3 (not below 0)
    uint32_t headerLength = 0;  // 9 + PES_header_data_length
    uint32_t pts = 0;           // low 32 bits of the PTS; 0 without one
    uint32_t reserved = 0;
    // The whole 33-bit PTS: frame times come from it, so that they keep
    // rising when a stream's clock passes 2^32 (about 13.25 hours).
    uint64_t fullPts = 0;
};

// The 33-bit time of a PES header's five-byte time field at `t`; each of its
// three parts (bits 32-22, 21-7 and 6-0) counts only when the marker bit in
// its first byte is set. The stream readers take their PES times by this
// rule, wherever the field lies (CPESParser::GetPTS keeps its own reading,
// which ignores the marker bits).
uint64_t readPESTimeField(const uint8_t* t);
// The PTS at bytes 9 to 13 of a PES header whose flags announce one.
uint64_t readPESPts(const uint8_t* pes);

// Milliseconds of a 90 kHz time.
inline int32_t pesTimeMs(uint64_t pts90k)
{
    return int32_t(pts90k / 90);
}

// The payload of the packet at `pes`, of which `available` bytes are there:
// behind the header, up to the packet's end or the end of what is there.
// Answers 6 + PES_packet_length (0 when not even 6 bytes are there). A
// payload above 64 KiB, or one that the header leaves no room for, is empty.
int getPESPayload(const uint8_t* pes, int available, PESRange& out);

// Frame rate from the distance of this packet's PTS to the last one, which
// it replaces: -1 without a PTS (also when the header does not hold it), on
// the first PTS and for an equal one; 0 when time went backwards; else
// 90000 / distance.
int getPTSFrameRate(const uint8_t* pes, int length, uint32_t& lastPts);

// 0; 16 for null data or record; 6 for fewer than 12 bytes or no 00 00 01.
int parsePESHeader(const uint8_t* data, int length, PESHeaderInfo* record);

} // namespace StreamParser
} // namespace Zolva
