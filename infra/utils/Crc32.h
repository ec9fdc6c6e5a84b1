// CRC-32/ISO-HDLC (the CRC of zlib, PNG and IEEE 802.3: reflected
// 0xEDB88320, start and final complement): the check value of the media
// containers, written by the packagers and verified by the parsers.
// crc32("123456789") == 0xCBF43926; null bytes give 0. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace Utils {

uint32_t crc32(const void* data, size_t length);

} // namespace Utils
} // namespace Zolva
