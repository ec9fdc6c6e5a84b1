// The two plausibility checks of a vendor's private stream ("HIKPRIV") that
// stream-type detection needs: a 48-byte group header and the 20-byte block
// header that follows it. The stream reader itself is not part of this
// library yet; these checks read only the bytes they are given.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

// True when the 48 bytes form a group header; width and height then hold
// the picture size it announces (0 when the group does not carry one).
bool hikGroupHeaderCheck(const uint8_t* header, int32_t* width, int32_t* height);
// True when the 20 bytes form a block header whose type and payload length
// fit a group of the given picture size.
bool hikBlockHeaderCheck(const uint8_t* block, int32_t width, int32_t height);

} // namespace StreamParser
} // namespace Zolva
