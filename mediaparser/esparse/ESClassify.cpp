#include "mediaparser/esparse/ESClassify.h"

namespace Zolva {
namespace StreamParser {

int classifyElementaryStream(const uint8_t* data, int len)
{
    if (!data || len <= 3)
        return kESUnknown;
    for (int i = 0; i + 4 <= len; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t b = data[i + 3];
        if (b == 0xB0 || b == 0xB6)
            return kESMPEG4;
        if (b == 0xB8 || b == 0xB3 || b == 0xB5)
            return kESMPEG2;
        if ((b & 0x1F) == 7 || (b & 0x1F) == 1)
            return kESH264;
        if (b < 0x80) {
            const int type = (b >> 1) & 0x3F;
            if (type >= 32 && type <= 34)
                return kESH265;
        }
    }
    return kESUnknown;
}

} // namespace StreamParser
} // namespace Zolva
