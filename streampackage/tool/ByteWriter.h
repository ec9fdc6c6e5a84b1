// Byte writers of the container writers: each puts one value at `dst` in a
// fixed byte order and returns the number of bytes written (0, and nothing
// written, for a null destination).
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamPackage {

int writeBE16(uint8_t* dst, uint16_t v);
int writeBE24(uint8_t* dst, uint32_t v);
int writeBE32(uint8_t* dst, uint32_t v);
int writeBE64(uint8_t* dst, uint64_t v);
int writeBEDouble(uint8_t* dst, double v);  // IEEE 754, most significant byte first
// Expandable size of ISO/IEC 14496-1: 1 to 4 bytes, 7 bits each, high group first.
int writeDescriptorLength(uint8_t* dst, uint32_t n);

int writeLE8(uint8_t* dst, uint8_t v);
int writeLE16(uint8_t* dst, uint16_t v);
int writeLE32(uint8_t* dst, uint32_t v);
int writeLE64(uint8_t* dst, uint64_t v);
int writeCopy16(uint8_t* dst, const uint8_t* src);  // 16 bytes as they are

// A RIFF fourcc as the little-endian word whose bytes spell it in order.
constexpr uint32_t fourcc(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | (uint32_t(uint8_t(s[1])) << 8) | (uint32_t(uint8_t(s[2])) << 16) |
           (uint32_t(uint8_t(s[3])) << 24);
}

}  // namespace StreamPackage
}  // namespace Zolva
