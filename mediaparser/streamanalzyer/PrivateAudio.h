// The device family's private audio frame, which its older streams and raw
// MPEG-4 streams interleave with the video: 00 00 01 F0, the audio encode
// type, a sample-rate index and the payload length (16-bit little-endian),
// then the payload. The long form puts eight bytes nobody reads in front of
// the payload.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

struct SP_FRAME_INFO;

constexpr uint32_t kPrivateAudioCode = 0x1F0;
constexpr int kPrivateAudioShortHeader = 8;
constexpr int kPrivateAudioLongHeader = 16;

// Sample rate of an index; indexes outside the table count as 0 (8000 Hz).
int32_t privateAudioSampleRate(int index);
// Payload length of the header at `header` (at least 8 bytes).
int privateAudioPayload(const uint8_t* header);
// Describes the whole frame at `frame` (header and payload present) as an
// audio record: type, encode type, rate, one channel, 8 bits for A-law and
// mu-law (7 and 48) and 16 otherwise, pointers and lengths. The caller adds
// stream type and sequence.
void describePrivateAudio(uint8_t* frame, int headerLength, SP_FRAME_INFO* info);

} // namespace StreamParser
} // namespace Zolva
