// What the file writers take from an ADTS header (ISO/IEC 13818-7): the
// two-byte AudioSpecificConfig that AVI, Matroska, ASF and FLV carry instead
// of the per-frame header, the frame length and the sampling rate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

constexpr size_t kAdtsHeaderSize = 7;

// AudioSpecificConfig of the header at `frame`: object type = profile + 1,
// then the sampling frequency index and the channel configuration. False
// (nothing written) when fewer than 4 bytes are given.
bool aacConfigFromAdts(const uint8_t* frame, size_t length, uint8_t config[2]);

// The 13-bit frame length of the header (header included); 0 when fewer than
// 7 bytes are given.
uint32_t adtsFrameLength(const uint8_t* frame, size_t length);

// Sampling rate in Hz of the header's frequency index; 0 for the reserved
// indexes or when fewer than 3 bytes are given.
int32_t adtsSampleRate(const uint8_t* frame, size_t length);

// AudioSpecificConfig of AAC LC at `sampleRate` with `channels` (the low four
// bits): false (nothing written) for a rate without a frequency index, 0
// among them.
bool makeAacConfig(int32_t sampleRate, int32_t channels, uint8_t config[2]);

}  // namespace StreamPackage
}  // namespace Zolva
