#include "streampackage/tool/AacConfig.h"

namespace Zolva {
namespace StreamPackage {

namespace {

const int32_t kSampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                  16000, 12000, 11025, 8000,  7350,  0,     0,     0};

}  // namespace

bool aacConfigFromAdts(const uint8_t* frame, size_t length, uint8_t config[2])
{
    if (!frame || !config || length < 4) {
        return false;
    }
    const uint8_t objectType = uint8_t((frame[2] >> 6) + 1);
    const uint8_t frequency = (frame[2] >> 2) & 0x0F;
    const uint8_t channels = uint8_t((frame[2] & 1) << 2 | frame[3] >> 6);
    config[0] = uint8_t(objectType << 3 | frequency >> 1);
    config[1] = uint8_t((frequency & 1) << 7 | channels << 3);
    return true;
}

uint32_t adtsFrameLength(const uint8_t* frame, size_t length)
{
    if (!frame || length < kAdtsHeaderSize) {
        return 0;
    }
    return uint32_t(frame[3] & 3) << 11 | uint32_t(frame[4]) << 3 | uint32_t(frame[5] >> 5);
}

int32_t adtsSampleRate(const uint8_t* frame, size_t length)
{
    if (!frame || length < 3) {
        return 0;
    }
    return kSampleRates[(frame[2] >> 2) & 0x0F];
}

bool makeAacConfig(int32_t sampleRate, int32_t channels, uint8_t config[2])
{
    if (!config || sampleRate <= 0) {
        return false;
    }
    // The listed rates are the first 13 entries; the rest are reserved.
    for (uint8_t index = 0; index < 13; ++index) {
        if (kSampleRates[index] == sampleRate) {
            config[0] = uint8_t(0x10 | index >> 1);
            config[1] = uint8_t((index & 1) << 7 | (channels & 0x0F) << 3);
            return true;
        }
    }
    return false;
}

}  // namespace StreamPackage
}  // namespace Zolva
