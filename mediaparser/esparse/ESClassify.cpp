#include "mediaparser/esparse/ESClassify.h"

#include "mediaparser/esparse/NalScan.h"

namespace Zolva {
namespace StreamParser {

int classifyElementaryStream(const uint8_t* data, int len)
{
    if (!data || len <= 3)
        return kESUnknown;
    int found = kESUnknown;
    anyNalUnit(data, len, [&](int at) {
        const uint8_t b = data[at];
        if (b == 0xB0 || b == 0xB6)
            found = kESMPEG4;
        else if (b == 0xB8 || b == 0xB3 || b == 0xB5)
            found = kESMPEG2;
        else if ((b & 0x1F) == 7 || (b & 0x1F) == 1)
            found = kESH264;
        else if (b < 0x80 && ((b >> 1) & 0x3F) >= 32 && ((b >> 1) & 0x3F) <= 34)
            found = kESH265;
        return found != kESUnknown;
    });
    return found;
}

} // namespace StreamParser
} // namespace Zolva
