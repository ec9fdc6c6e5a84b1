#include "streampackage/tool/AudioFormatTag.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// Indexed by descriptor encode type 0..30.
const uint16_t kFormatTags[31] = {
    0,      0, 0,    0,    0,    0,    0, 0, 0x44, 0, 0x07, 0x40, 0, 0x02, 0x06, 0x4201,
    0x01,   0, 0,    0,    0,    0,    0x07, 0x14, 0, 0, 0xFF, 0, 0, 0, 0,
};

}  // namespace

uint16_t audioFormatTag(int32_t encodeType)
{
    if (encodeType < 0 || encodeType > 30) {
        return 0;
    }
    return kFormatTags[encodeType];
}

}  // namespace StreamPackage
}  // namespace Zolva
