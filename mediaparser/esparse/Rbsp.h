// Raw byte sequence payload of a NAL unit: the few hundred bytes of a
// parameter set or slice header that the elementary-stream parsers read,
// copied into a caller's fixed buffer without start code, header bytes and
// emulation-prevention bytes.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

// Parameter sets and slice headers are read from at most this many bytes.
constexpr int kRbspWorkBytes = 256;

// Copies at most kRbspWorkBytes bytes of a NAL unit into buf (zero-filled),
// drops everything up to and including the first start code and the
// `headerBytes` bytes behind it, and removes the 03 of every 00 00 03.
// Returns the bytes left in buf.
int prepareRbsp(const uint8_t* nal, int len, uint8_t (&buf)[kRbspWorkBytes], int headerBytes);

} // namespace StreamParser
} // namespace Zolva
