// Check values of the container writers (the CRC-32 of the frames is
// Utils::crc32). Null bytes give 0 throughout.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

// CRC-32/MPEG-2 of the PSI sections of ISO/IEC 13818-1: polynomial
// 0x04C11DB7 taken most significant bit first, start 0xFFFFFFFF, no final
// complement.
uint32_t crc32Mpeg2(const uint8_t* bytes, size_t n);
// Wrap-around sum of the little-endian 32-bit words; a 1-3 byte tail counts
// as a little-endian number.
uint32_t wordSum32(const uint8_t* bytes, size_t n);
uint8_t byteSum8(const uint8_t* bytes, size_t n);
// XOR of all bytes; 0 for fewer than two.
uint8_t byteXor8(const uint8_t* bytes, size_t n);
uint32_t byteSwap32(uint32_t v);

}  // namespace StreamPackage
}  // namespace Zolva
