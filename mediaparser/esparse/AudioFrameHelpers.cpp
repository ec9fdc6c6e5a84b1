#include "mediaparser/esparse/AudioFrameHelpers.h"

#include <cstring>

namespace Zolva {
namespace StreamParser {

bool readADTSHeader(const uint8_t* d, int len, int32_t& sampleRate, int32_t& channels)
{
    static const int32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                       22050, 16000, 12000, 11025, 8000,  7350};
    if (!d || len < 7)
        return false;
    const int index = (d[2] >> 2) & 0xF;
    if (index < 13)
        sampleRate = kRates[index];
    channels = (d[2] & 1) << 2 | d[3] >> 6;
    return true;
}

int mpegAudioSamplesPerFrame(int versionBits, int layerBits)
{
    if (versionBits == 0 || versionBits == 2) {
        switch (layerBits) {
        case 1: return 576;
        case 2: return 1152;
        case 3: return 384;
        }
    } else if (versionBits == 3) {
        switch (layerBits) {
        case 1: return 1152;
        case 2: return 1152;
        case 3: return 384;
        }
    }
    return 0;
}

int mpegAudioBitrate(int version, int layer, int index)
{
    static const int kMpeg1Layer2[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    static const int kMpeg2Layer2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    if (layer != 2 || index < 1 || index > 14)
        return 0;
    if (version == 1)
        return kMpeg1Layer2[index];
    if (version == 2 || version == 25)
        return kMpeg2Layer2[index];
    return 0;
}

int countMpegAudioFrames(const uint8_t* data, int len, int sampleRate)
{
    if (!data || len <= 0 || sampleRate <= 0)
        return 0;
    int count = 0;
    int64_t off = 0;
    while (off + 3 <= len) {
        const uint8_t* h = data + off;
        if (h[0] != 0xFF || h[1] < 0xE0)
            break;
        int versionBits = (h[1] >> 3) & 3;
        int layerBits = (h[1] >> 1) & 3;
        int version = versionBits == 0 ? 25 : versionBits == 2 ? 2 : versionBits == 3 ? 1 : 0;
        int layer = layerBits == 1 ? 3 : layerBits == 2 ? 2 : layerBits == 3 ? 1 : 0;
        int bitrate = mpegAudioBitrate(version, layer, h[2] >> 4);
        int padding = (h[2] >> 1) & 1;
        // 1152 samples per Layer II frame in every version: 144 bytes per
        // kbit/s and kHz. (The 72 of the low-rate versions is Layer III's.)
        int64_t factor = (version == 1 || layer == 2) ? 144000 : 72000;
        int64_t length = padding + factor * bitrate / sampleRate;
        if (length == 0)
            break;
        ++count;
        off += length;
    }
    return count;
}

int countADTSFrames(const uint8_t* data, int len)
{
    if (!data || len <= 0)
        return 0;
    int count = 0;
    int64_t off = 0;
    while (off + 6 <= len) {
        const uint8_t* h = data + off;
        if (h[0] != 0xFF || h[1] != 0xF1)
            break;
        int length = (h[3] & 3) << 11 | h[4] << 3 | h[5] >> 5;
        if (length == 0)
            break;
        ++count;
        off += length;
    }
    return count;
}

double audioFrameDuration(const SP_FRAME_INFO& info)
{
    const double rate = info.samplespersec;
    if (info.samplespersec <= 0)
        return 0;
    const uint8_t* body = info.bodyptr;
    const int length = info.framebodylen > 0 ? info.framebodylen : 0;
    switch (info.encodetype) {
    case 31: { // MPEG audio
        if (!body || length < 2)
            return 0;
        int frames = countMpegAudioFrames(body, length, info.samplespersec);
        int samples = mpegAudioSamplesPerFrame((body[1] >> 3) & 3, (body[1] >> 1) & 3);
        return double(frames) * samples * 1000.0 / rate;
    }
    case 26: // AAC in ADTS
        return body ? countADTSFrames(body, length) * 1024000.0 / rate : 0;
    case 16:
        return length * 1000.0 / (rate * 2);
    case 7:
    case 14:
    case 22:
        return length * 1000.0 / rate;
    default:
        return 0;
    }
}

int buildADTSHeader(const uint8_t* config, int configLength, int payloadLength, uint8_t out[7])
{
    if (!config || configLength < 2 || !out)
        return -1;
    unsigned c = unsigned(config[0]) << 8 | config[1];
    unsigned objectType = c >> 11;
    unsigned samplingIndex = (c >> 7) & 15;
    unsigned channels = (c >> 3) & 15;
    unsigned profile = (objectType - 1) & 3;
    unsigned frameLength = unsigned(payloadLength + 7) & 0x1FFF;
    out[0] = 0xFF;
    out[1] = 0xF1; // syncword low nibble, ID 0, layer 0, protection_absent 1
    out[2] = uint8_t(profile << 6 | samplingIndex << 2 | ((channels >> 2) & 1));
    out[3] = uint8_t((channels & 3) << 6 | (frameLength >> 11));
    out[4] = uint8_t((frameLength >> 3) & 0xFF);
    out[5] = uint8_t((frameLength & 7) << 5 | 0x1F);
    out[6] = 0xFC; // buffer fullness low bits, one raw data block
    return 0;
}

int findFourCC(const char* tag, const uint8_t* buffer, int len)
{
    if (!tag || !buffer)
        return -1;
    for (int i = 4; i + 3 < len; ++i)
        if (std::memcmp(buffer + i, tag, 4) == 0)
            return i - 4;
    return -1;
}

void annexBFromLengthPrefixed(uint8_t* begin, uint8_t* end)
{
    if (!begin || !end || end <= begin)
        return;
    uint8_t* p = begin;
    while (end - p >= 4) {
        uint32_t length = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        if (length == 0 || (length & 0x80000000u) || length > uint64_t(end - p - 4))
            break;
        p[0] = 0;
        p[1] = 0;
        p[2] = 0;
        p[3] = 1;
        p += 4 + length;
    }
}

} // namespace StreamParser
} // namespace Zolva
