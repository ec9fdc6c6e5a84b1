// Walking the NAL units of an Annex B buffer: what the H.264 and H.265
// parsers share when they only look at the unit headers.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

// Calls found(at) with the index of the header byte behind each three-byte
// start code (00 00 01) of data[0, len) until a call answers true; false
// when none does (and for null data).
template <class Found>
bool anyNalUnit(const uint8_t* data, int len, Found found)
{
    if (!data)
        return false;
    uint32_t window = 0xFFFFFFFFu;
    for (int i = 0; i + 1 < len; ++i) {
        window = (window << 8) | data[i];
        if ((window & 0xFFFFFF) == 1 && found(i + 1))
            return true;
    }
    return false;
}

} // namespace StreamParser
} // namespace Zolva
