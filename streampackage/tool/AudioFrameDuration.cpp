#include "streampackage/tool/AudioFrameDuration.h"

#include "streampackage/tool/FrameDescriptor.h"

namespace Zolva {
namespace StreamPackage {

namespace {

enum : int { kMpegVersion25 = 0, kMpegVersionReserved = 1, kMpegVersion2 = 2, kMpegVersion1 = 3 };
enum : int { kLayerBitsIII = 1, kLayerBitsII = 2, kLayerBitsI = 3 };

}  // namespace

int GetMpegAudioSamplesPerFrame(int versionBits, int layerBits)
{
    if (versionBits == kMpegVersion1) {
        switch (layerBits) {
        case kLayerBitsI: return 384;
        case kLayerBitsII: return 1152;
        case kLayerBitsIII: return 1152;
        default: return 0;
        }
    }
    if (versionBits == kMpegVersion2 || versionBits == kMpegVersion25) {
        switch (layerBits) {
        case kLayerBitsI: return 384;
        case kLayerBitsII: return 1152;
        case kLayerBitsIII: return 576;
        default: return 0;
        }
    }
    return 0;
}

int GetMpegAudioBitrate(int versionBits, int layer, int index)
{
    static const int kMpeg1LayerII[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    static const int kMpeg2LayerII[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    if (layer != 2 || index < 1 || index > 14) {
        return 0;
    }
    if (versionBits == kMpegVersion1) {
        return kMpeg1LayerII[index];
    }
    if (versionBits == kMpegVersion2) {
        return kMpeg2LayerII[index];
    }
    return 0;
}

uint32_t CountAdtsFrames(const uint8_t* data, size_t length)
{
    if (!data) {
        return 0;
    }
    uint32_t frames = 0;
    size_t p = 0;
    while (p < length) {
        if (p + 6 <= length && data[p] == 0xFF && data[p + 1] == 0xF1) {
            size_t frameLength = size_t(data[p + 3] & 3) << 11 | size_t(data[p + 4]) << 3 | data[p + 5] >> 5;
            // A zero length would hold the walk in place: such a header is
            // no frame.
            if (frameLength > 0) {
                p += frameLength;
                ++frames;
                continue;
            }
        }
        ++p;
    }
    return frames;
}

uint32_t CountMpegAudioFrames(const uint8_t* data, size_t length, uint32_t sampleRate,
                              int* versionBits, int* layerBits)
{
    int version = kMpegVersionReserved;
    int layer = 0;
    uint32_t frames = 0;
    if (data && sampleRate != 0) {
        size_t p = 0;
        while (p + 3 <= length) {
            const uint8_t* h = data + p;
            if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) {
                ++p;
                continue;
            }
            // The reserved version keeps the one of the previous header.
            const int bits = (h[1] >> 3) & 3;
            if (bits != kMpegVersionReserved) {
                version = bits;
            }
            if (version != kMpegVersion1 && version != kMpegVersion2) {
                ++p;
                continue;
            }
            layer = (h[1] >> 1) & 3;
            const int kbps = layer == kLayerBitsII ? GetMpegAudioBitrate(version, 2, h[2] >> 4) : 0;
            const uint64_t factor = version == kMpegVersion1 ? 144000 : 72000;
            // An absurd sample rate makes the length 0, which would not advance.
            const uint64_t frameLength = factor * uint64_t(kbps) / sampleRate;
            if (frameLength == 0) {
                ++p;
                continue;
            }
            p += frameLength;
            ++frames;
        }
    }
    if (versionBits) {
        *versionBits = version;
    }
    if (layerBits) {
        *layerBits = layer;
    }
    return frames;
}

double GetAudioFrameDuration(const SGFrameInfo* info)
{
    if (!info || info->sample_rate <= 0) {
        return 0;
    }
    const double rate = info->sample_rate;
    const uint64_t bytes = info->frame_size > 0 ? uint64_t(info->frame_size) : 0;
    const uint8_t* data = info->frame_pointer;
    const size_t length = size_t(bytes);
    // Products in 64 bits: a long frame must not wrap them.
    switch (info->encode_type) {
    case 31: {
        int version = 0;
        int layer = 0;
        const uint64_t frames = CountMpegAudioFrames(data, length, uint32_t(info->sample_rate), &version, &layer);
        return double(frames * uint64_t(GetMpegAudioSamplesPerFrame(version, layer)) * 1000) / rate;
    }
    case 26:
        return double(uint64_t(CountAdtsFrames(data, length)) * 1024000) / rate;
    case 16:
        return double(bytes * 1000) / (2 * rate);
    case 14:
    case 22:
    case 7:
        return double(bytes * 1000) / rate;
    default:
        return 0;
    }
}

}  // namespace StreamPackage
}  // namespace Zolva
