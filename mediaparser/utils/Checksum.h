// Checksums and header bit fields shared by the stream readers.
//
// Pure functions over caller-owned bytes; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamParser {

// Sum modulo 2^32 of the little-endian 32-bit words of the range; a trailing
// partial word contributes its 1..3 bytes as its low bytes.
uint32_t calcWordSum32(const void* data, size_t length);

// Sum of the bytes modulo 256.
uint8_t calcByteSum8(const void* data, size_t length);

// Bits [from, to) of a big-endian 16-bit header field, bit 0 being the most
// significant, shifted down. `field` points at the two bytes as they lie in
// the stream: (TS header bytes 1-2, 3, 16) gives the PID.
uint16_t getBitField16(const uint8_t* field, int from, int to);
// The same for a 16-bit value loaded from memory as it is stored (its first
// byte being the first byte of the stream).
uint16_t getBitField16(uint16_t stored, int from, int to);

} // namespace StreamParser
} // namespace Zolva
