// Tells from the start codes of a buffer which video coding an elementary
// stream carries, for containers that do not say.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

enum ESClass : int {
    kESUnknown = -1,
    kESMPEG4 = 0,
    kESH264 = 1,
    kESH265 = 2,
    kESMPEG2 = 3,
};

// The first start code that names a coding decides; -1 for null data, 3
// bytes or less, or no such start code.
int classifyElementaryStream(const uint8_t* data, int len);

} // namespace StreamParser
} // namespace Zolva
