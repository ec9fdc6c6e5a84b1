#include "streampackage/tool/Checksum.h"

namespace Zolva {
namespace StreamPackage {

uint32_t crc32Mpeg2(const uint8_t* bytes, size_t n)
{
    if (!bytes) {
        return 0;
    }
    // Bit by bit: the tables are a few hundred bytes per PAT or PMT.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= uint32_t(bytes[i]) << 24;
        for (int k = 0; k < 8; ++k) {
            c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
    }
    return c;
}

uint32_t wordSum32(const uint8_t* bytes, size_t n)
{
    if (!bytes) {
        return 0;
    }
    uint32_t sum = 0;
    size_t whole = n / 4 * 4;
    for (size_t i = 0; i < whole; i += 4) {
        sum += uint32_t(bytes[i]) | (uint32_t(bytes[i + 1]) << 8) |
               (uint32_t(bytes[i + 2]) << 16) | (uint32_t(bytes[i + 3]) << 24);
    }
    uint32_t tail = 0;
    for (size_t i = whole; i < n; ++i) {
        tail |= uint32_t(bytes[i]) << (8 * (i - whole));
    }
    return sum + tail;
}

uint8_t byteSum8(const uint8_t* bytes, size_t n)
{
    if (!bytes) {
        return 0;
    }
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum = uint8_t(sum + bytes[i]);
    }
    return sum;
}

uint8_t byteXor8(const uint8_t* bytes, size_t n)
{
    if (!bytes || n < 2) {
        return 0;
    }
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) {
        x ^= bytes[i];
    }
    return x;
}

uint32_t byteSwap32(uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace StreamPackage
}  // namespace Zolva
