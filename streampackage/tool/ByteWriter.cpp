#include "streampackage/tool/ByteWriter.h"

#include <cstring>

namespace Zolva {
namespace StreamPackage {

namespace {

int putBE(uint8_t* dst, uint64_t v, int bytes)
{
    if (!dst) {
        return 0;
    }
    for (int i = 0; i < bytes; ++i) {
        dst[i] = uint8_t(v >> (8 * (bytes - 1 - i)));
    }
    return bytes;
}

int putLE(uint8_t* dst, uint64_t v, int bytes)
{
    if (!dst) {
        return 0;
    }
    for (int i = 0; i < bytes; ++i) {
        dst[i] = uint8_t(v >> (8 * i));
    }
    return bytes;
}

}  // namespace

int writeBE16(uint8_t* dst, uint16_t v) { return putBE(dst, v, 2); }
int writeBE24(uint8_t* dst, uint32_t v) { return putBE(dst, v, 3); }
int writeBE32(uint8_t* dst, uint32_t v) { return putBE(dst, v, 4); }
int writeBE64(uint8_t* dst, uint64_t v) { return putBE(dst, v, 8); }

int writeBEDouble(uint8_t* dst, double v)
{
    uint64_t bits = 0;
    static_assert(sizeof(bits) == sizeof(v));
    std::memcpy(&bits, &v, sizeof(bits));
    return putBE(dst, bits, 8);
}

int writeDescriptorLength(uint8_t* dst, uint32_t n)
{
    if (!dst) {
        return 0;
    }
    int bytes = n < 128 ? 1 : n <= 16383 ? 2 : n <= 2097151 ? 3 : 4;
    for (int i = 0; i < bytes; ++i) {
        uint8_t group = uint8_t((n >> (7 * (bytes - 1 - i))) & 0x7F);
        dst[i] = i + 1 < bytes ? uint8_t(group | 0x80) : group;
    }
    return bytes;
}

int writeLE8(uint8_t* dst, uint8_t v) { return putLE(dst, v, 1); }
int writeLE16(uint8_t* dst, uint16_t v) { return putLE(dst, v, 2); }
int writeLE32(uint8_t* dst, uint32_t v) { return putLE(dst, v, 4); }
int writeLE64(uint8_t* dst, uint64_t v) { return putLE(dst, v, 8); }

int writeCopy16(uint8_t* dst, const uint8_t* src)
{
    if (!dst || !src) {
        return 0;
    }
    std::memcpy(dst, src, 16);
    return 16;
}

}  // namespace StreamPackage
}  // namespace Zolva
