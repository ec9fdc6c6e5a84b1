#include "streampackage/tool/MpegClock.h"

#include "streampackage/tool/PackageLog.h"

namespace Zolva {
namespace StreamPackage {

int writePesTimestamp(uint8_t* dst, uint8_t prefix, int64_t clock)
{
    const uint64_t t = mpegClock33(clock);
    dst[0] = uint8_t((prefix << 4) | ((t >> 29) & 0x0E) | 1);
    dst[1] = uint8_t(t >> 22);
    dst[2] = uint8_t(((t >> 14) & 0xFE) | 1);
    dst[3] = uint8_t(t >> 7);
    dst[4] = uint8_t(((t << 1) & 0xFE) | 1);
    return 5;
}

uint32_t adoptFrameRate(uint32_t stored, int32_t given)
{
    // A negative rate is no rate: every frame period would be absurd.
    if (given > 0) {
        if (uint32_t(given) != stored && stored != 0) {
            SP_LOG(kLogInfo, "frame rate changed, old value:%d new value:%d!\n", int(stored), int(given));
        }
        return uint32_t(given);
    }
    if (stored != 0) {
        SP_LOG(kLogWarn, "frame_rate <= 0, remain unchanged:%d.\n", int(stored));
        return stored;
    }
    SP_LOG(kLogWarn, "frame_rate <= 0, set to default value: 25.\n");
    return 25;
}

uint32_t adjustTimestamp(bool video, uint32_t timestamp, uint32_t lastVideo, uint32_t lastAudio,
                         uint32_t frameRate, uint32_t previousAudioDuration)
{
    if (video) {
        if (timestamp < lastVideo && frameRate != 0) {
            return lastVideo + 1000 / frameRate;
        }
        return timestamp;
    }
    if (timestamp < lastAudio) {
        return lastAudio + previousAudioDuration / 90;
    }
    return timestamp;
}

}  // namespace StreamPackage
}  // namespace Zolva
