// How much sound an audio frame descriptor holds, for the stream writers
// that advance their audio clock by the previous frame when the next one
// carries no usable time stamp. Stateless; every walk stays inside the
// frame's bytes and always advances.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Zolva {
namespace StreamPackage {

struct SGFrameInfo;

// Milliseconds of sound in the frame, from its encode type, bytes and
// sample rate; 0 for an encode type not handled or a sample rate of 0.
double GetAudioFrameDuration(const SGFrameInfo* info);

// ADTS frames without CRC (FF F1) met by walking from header to header.
uint32_t CountAdtsFrames(const uint8_t* data, size_t length);

// MPEG audio Layer II frames of MPEG-1 or MPEG-2. `versionBits` and
// `layerBits` get the raw bits of the last header met (1 and 0 when none);
// nothing is counted for a sample rate of 0.
uint32_t CountMpegAudioFrames(const uint8_t* data, size_t length, uint32_t sampleRate,
                              int* versionBits, int* layerBits);

// Samples per frame by the raw version bits (3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5)
// and layer bits (3 Layer I, 2 Layer II, 1 Layer III); 0 for anything else.
int GetMpegAudioSamplesPerFrame(int versionBits, int layerBits);

// Layer II bit rate in kbit/s: `versionBits` 3 MPEG-1, 2 MPEG-2 (lower
// sampling frequencies); `layer` 2; index 1-14. 0 for anything else.
int GetMpegAudioBitrate(int versionBits, int layer, int index);

}  // namespace StreamPackage
}  // namespace Zolva
