// Plausibility checks of a vendor's private stream ("HIKPRIV"): the 48-byte
// group header and the 20-byte block header behind it. Both the stream
// reader and stream-type detection use them; detection has no file header,
// so a group that names its picture size by a table format (which needs the
// file header's TV system) does not pass there.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamParser {

// Version word of the old-style file header that moves the picture format
// from the group headers into the file header.
constexpr uint32_t kHikFormatInFileHeader = 0x20020302;

// Picture size of a group: the format word is the old file header's (at 28)
// when its version word says so, else the group's (at 20). Formats outside
// 0x1001..0x1008 are width (low half) and height (high half); the others come
// from the format table and the old header's TV system. False when the TV
// system or the table has no answer (always so without a file header).
bool pictureSizeFromFormat(const uint8_t* group, const uint8_t* oldFileHeader, int32_t* width, int32_t* height);

// True when the 48 bytes form a group header. Old-kind groups must yield a
// picture size, which is then written to width and height; new-kind groups
// leave both as they are.
bool hikGroupHeaderCheck(const uint8_t* header, int32_t* width, int32_t* height,
                         const uint8_t* oldFileHeader = nullptr);
// True when the 20 bytes form a block header whose type and payload length
// fit a group of the given picture size.
bool hikBlockHeaderCheck(const uint8_t* block, int32_t width, int32_t height);

} // namespace StreamParser
} // namespace Zolva
