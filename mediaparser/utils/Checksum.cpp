#include "mediaparser/utils/Checksum.h"

#include <cstring>

namespace Zolva {
namespace StreamParser {

uint32_t calcWordSum32(const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p)
        return 0;
    uint32_t sum = 0;
    size_t whole = length / 4;
    for (size_t i = 0; i < whole; ++i, p += 4)
        sum += uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    uint32_t last = 0;
    for (size_t k = 0; k < length % 4; ++k)
        last |= uint32_t(p[k]) << (8 * k);
    return sum + last;
}

uint8_t calcByteSum8(const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p)
        return 0;
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum = uint8_t(sum + p[i]);
    return sum;
}

uint16_t getBitField16(const uint8_t* field, int from, int to)
{
    if (!field || from < 0 || to > 16 || from >= to)
        return 0;
    uint32_t v = uint32_t(field[0]) << 8 | field[1];
    uint32_t width = uint32_t(to - from);
    return uint16_t((v >> (16 - to)) & ((1u << width) - 1));
}

uint16_t getBitField16(uint16_t stored, int from, int to)
{
    uint8_t bytes[2];
    std::memcpy(bytes, &stored, 2);
    return getBitField16(bytes, from, to);
}

} // namespace StreamParser
} // namespace Zolva
