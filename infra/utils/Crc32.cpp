#include "infra/utils/Crc32.h"

#include <zlib.h>

namespace Zolva {
namespace Utils {

uint32_t crc32(const void* data, size_t length)
{
    if (data == nullptr)
        return 0;
    // zlib's word-at-a-time CRC runs several times faster than a byte table
    // on frame-sized buffers; crc32_z takes the whole size_t length.
    return static_cast<uint32_t>(::crc32_z(0L, static_cast<const Bytef*>(data), length));
}

} // namespace Utils
} // namespace Zolva
