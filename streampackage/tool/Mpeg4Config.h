// Where the configuration headers of an MPEG-4 Part 2 key frame lie: the
// decoder configuration that the MP4 and ASF writers keep beside the
// pictures instead of in front of them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

struct Mpeg4ConfigSpan
{
    bool started = false;   // a configuration start code was met
    bool complete = false;  // and a VOP start code behind it
    size_t begin = 0;       // first byte of the first configuration start code
    size_t end = 0;         // first byte of the VOP start code
};

// From the first video object (00, 01), video object layer (20), visual
// object sequence (B0), user data (B2), group of VOPs (B3) or visual object
// (B5) start code up to the next VOP start code (B6).
Mpeg4ConfigSpan findMpeg4Config(const uint8_t* data, size_t size);

}  // namespace StreamPackage
}  // namespace Zolva
