// Stateless helpers for MPEG-2 PES packets (ISO/IEC 13818-1): start-code
// classes, packet length, presentation time stamp and payload location.
// They read a caller's buffer that begins with the 00 00 01 prefix; they
// never allocate, copy or keep anything. Callable from any thread.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

// Filled by GetPayloadWithParse; the caller zeroes it first.
struct PESPayload {
    const uint8_t* data;
    uint32_t length;
    uint8_t headerTail; // 0x80 | low two bits of the last header-data byte
    uint8_t priority;   // PES_priority
    uint8_t skipParse;  // set by the caller: frames cut from it are not parsed
    uint8_t error;      // 1 on every error path (a packet cut short among
                        // them), never cleared here
};

class CPESParser {
public:
    // The 33-bit PTS; false without one or when the header is short.
    static bool GetPTS(const uint8_t* packet, int length, uint64_t* pts);
    // The DTS where the header carries one beside the PTS.
    static bool GetDTS(const uint8_t* packet, int length, uint64_t* dts);
    // Number of bytes the packet occupies (4 on the early failures). The
    // payload is valid whenever the result is not 4, even with the error
    // flag set.
    static int GetPayloadWithParse(const uint8_t* packet, int length, PESPayload* out);
    // PES_packet_length + 6 when that many bytes are there, else 4.
    static int getPesLength(const uint8_t* packet, int length);
    // Offset of the next start code 0x1BC..0x1FF at or after `from`, or
    // `length` when there is none.
    static int findNextStartCode(const uint8_t* packet, int length, int from);

    static bool isAudioStreamId(uint32_t startCode) { return startCode >= 0x1C0 && startCode <= 0x1DF; }
    static bool isVideoStreamId(uint32_t startCode) { return startCode >= 0x1E0 && startCode <= 0x1EF; }
    static bool isPesStartCode(uint32_t startCode) { return startCode >= 0x1BC && startCode <= 0x1FF; }
    static bool isPrivateStream1(uint32_t startCode) { return startCode == 0x1BD; }
};

} // namespace StreamParser
} // namespace Zolva
