// CH265ESParser: what the MP4 writer's hvcC box needs of an H.265 stream,
// read from its sequence parameter set (profile_tier_level, chroma format and
// bit depths). Stateless; the parser library has its own, fuller reader.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamPackage {

// The hvcC fields an SPS decides, with the values the box writes until one is
// read. The last three carry their reserved high bits.
struct HvcCProfile
{
    uint8_t profile = 0;            // general_profile_space, general_tier_flag, general_profile_idc
    uint32_t compatibility = 0;     // general_profile_compatibility_flags
    uint16_t constraints[3] = {};   // general_constraint_indicator_flags, 48 bits
    uint8_t level = 0;              // general_level_idc
    uint8_t chromaFormat = 0xFD;    // 0xFC | chroma_format_idc
    uint8_t lumaDepth = 0xF8;       // 0xF8 | bit_depth_luma_minus8
    uint8_t chromaDepth = 0xF8;     // 0xF8 | bit_depth_chroma_minus8
};

class CH265ESParser
{
public:
    // `sps` starts at the NAL unit header (no start code). 0 and `out` filled,
    // or -1 and `out` untouched: no bytes, not an SPS, or an SPS that ends
    // before the bit depths or holds values the box cannot carry (a chroma
    // format above 3, a depth above 15 bits).
    static int parseSPSForHvcC(const uint8_t* sps, int32_t length, HvcCProfile& out);
};

}  // namespace StreamPackage
}  // namespace Zolva
