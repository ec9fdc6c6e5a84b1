#include "mediaparser/streamanalzyer/PrivateAudio.h"

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

int32_t privateAudioSampleRate(int index)
{
    static const int32_t kRates[14] = {8000, 4000, 8000, 11025, 16000, 20000, 22050,
                                       32000, 44100, 48000, 96000, 128000, 192000, 64000};
    return index > 0 && index <= 13 ? kRates[index] : kRates[0];
}

int privateAudioPayload(const uint8_t* header)
{
    return readLE16(header + 6);
}

void describePrivateAudio(uint8_t* frame, int headerLength, SP_FRAME_INFO* info)
{
    const int payload = privateAudioPayload(frame);
    info->frametype = 2;
    info->encodetype = frame[4];
    info->samplespersec = privateAudioSampleRate(frame[5]);
    info->channels = 1;
    info->bitspersample = (info->encodetype == 7 || info->encodetype == 48) ? 8 : 16;
    info->frameptr = frame;
    info->bodyptr = frame + headerLength;
    info->framebodylen = payload;
    info->framedatalen = payload + headerLength;
}

} // namespace StreamParser
} // namespace Zolva
