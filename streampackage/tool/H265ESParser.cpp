#include "streampackage/tool/H265ESParser.h"

#include <cstddef>

#include "infra/utils/SPBitReader.h"
#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

namespace {

// Only the first bytes of an SPS are needed: everything up to the bit depths
// lies well inside them for any real stream.
constexpr size_t kCopySize = 256;
constexpr uint32_t kNalSps = 33;
constexpr int kMaxSubLayers = 8;

// Copies the first bytes of the NAL unit without its emulation prevention
// bytes (the 03 of every 00 00 03); returns the bytes copied.
size_t unescape(const uint8_t* in, size_t length, uint8_t* out)
{
    if (length > kCopySize) {
        length = kCopySize;
    }
    size_t n = 0;
    size_t i = 0;
    while (i < length) {
        if (i + 2 < length && in[i] == 0 && in[i + 1] == 0 && in[i + 2] == 3) {
            out[n++] = 0;
            out[n++] = 0;
            i += 3;
        } else {
            out[n++] = in[i++];
        }
    }
    return n;
}

}  // namespace

int CH265ESParser::parseSPSForHvcC(const uint8_t* sps, int32_t length, HvcCProfile& out)
{
    if (!sps || length <= 0) {
        return -1;
    }
    uint8_t copy[kCopySize];
    StreamParser::CSPBitReader bits(copy, unescape(sps, size_t(length), copy));

    bits.skipBits(1);  // forbidden_zero_bit
    if (bits.readBits(6) != kNalSps) {
        SP_LOG(kLogError, "Error NAL type, need SPS!\n");
        return -1;
    }
    bits.skipBits(6 + 3);  // nuh_layer_id, nuh_temporal_id_plus1
    bits.skipBits(4);      // sps_video_parameter_set_id
    const uint32_t subLayers = bits.readBits(3);  // sps_max_sub_layers_minus1
    bits.skipBits(1);      // sps_temporal_id_nesting_flag

    HvcCProfile p;
    p.profile = uint8_t(bits.readBits(8));
    p.compatibility = bits.readBits(32);
    for (uint16_t& word : p.constraints) {
        word = uint16_t(bits.readBits(16));
    }
    p.level = uint8_t(bits.readBits(8));

    bool profilePresent[kMaxSubLayers] = {};
    bool levelPresent[kMaxSubLayers] = {};
    for (uint32_t i = 0; i < subLayers; ++i) {
        profilePresent[i] = bits.readBit();
        levelPresent[i] = bits.readBit();
    }
    if (subLayers > 0) {
        bits.skipBits(2 * int(kMaxSubLayers - subLayers));  // reserved_zero_2bits
    }
    for (uint32_t i = 0; i < subLayers; ++i) {
        if (profilePresent[i]) {
            bits.skipBits(88);
        }
        if (levelPresent[i]) {
            bits.skipBits(8);
        }
    }

    bits.readUE();  // sps_seq_parameter_set_id
    const uint32_t chroma = bits.readUE();
    if (chroma == 3) {
        bits.skipBits(1);  // separate_colour_plane_flag
    }
    bits.readUE();  // pic_width_in_luma_samples
    bits.readUE();  // pic_height_in_luma_samples
    if (bits.readBit()) {  // conformance_window_flag
        for (int i = 0; i < 4; ++i) {
            bits.readUE();
        }
    }
    const uint32_t lumaDepth = bits.readUE();
    const uint32_t chromaDepth = bits.readUE();

    // A truncated or damaged SPS must not put what lay past it into the box,
    // nor a depth the box's three bits cannot hold.
    if (bits.overrun() || chroma > 3 || lumaDepth > 7 || chromaDepth > 7) {
        return -1;
    }
    p.chromaFormat = uint8_t(0xFC | chroma);
    p.lumaDepth = uint8_t(0xF8 | lumaDepth);
    p.chromaDepth = uint8_t(0xF8 | chromaDepth);
    out = p;
    return 0;
}

}  // namespace StreamPackage
}  // namespace Zolva
