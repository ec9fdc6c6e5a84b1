// Start-code helpers of the writers that store H.264 and H.265 in
// length-prefixed form (MP4, MKV, FLV), need their parameter sets, or cut a
// frame at its start codes (program streams).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

// Length of the start code that begins at `p`: 4 for 00 00 00 01, 3 for
// 00 00 01, 0 for none (or when it would run past `length`).
size_t startCodeAt(const uint8_t* s, size_t length, size_t p);

// Rewrites an Annex B byte stream as 4-byte big-endian length + NAL unit per
// unit. Stops before the first unit that does not fit; returns the bytes
// written, -1 for a null destination or a capacity of 0.
int annexBToLengthPrefixed(const uint8_t* src, size_t srcLength, uint8_t* dst, size_t capacity);
// Bytes that annexBToLengthPrefixed writes for the whole of `src`.
size_t lengthPrefixedSize(const uint8_t* src, size_t srcLength);

// Copies the first SPS (PPS) NAL unit, header byte first and start code
// excluded. Returns its length, 0 when there is none or it exceeds the
// capacity, -1 for a null destination or a capacity of 0.
int findH264Sps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity);
int findH264Pps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity);
// The same for the H.265 VPS, SPS and PPS (two-byte NAL unit header).
int findHevcVps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity);
int findHevcSps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity);
int findHevcPps(const uint8_t* src, size_t length, uint8_t* dst, size_t capacity);

}  // namespace StreamPackage
}  // namespace Zolva
