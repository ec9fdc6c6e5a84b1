// Helpers of the container and file readers for audio frames and codec
// payloads: MPEG audio and ADTS frame counting, audio frame durations, the
// ADTS header of a raw AAC frame, an MP4 box-type search and the rewrite of
// length-prefixed NAL units into start-code form. All bounded by the lengths
// given; no state.
#pragma once

#include <cstdint>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace Zolva {
namespace StreamParser {

// Samples per frame of an MPEG audio header's version bits (0 MPEG-2.5,
// 2 MPEG-2, 3 MPEG-1) and layer bits (1 III, 2 II, 3 I); 0 otherwise.
int mpegAudioSamplesPerFrame(int versionBits, int layerBits);
// Bit rate in kbit/s of version 1, 2 or 25 (MPEG-2.5), layer 1..3, index
// 1..14; only Layer II is known, everything else gives 0.
int mpegAudioBitrate(int version, int layer, int index);
// Number of MPEG audio frames from the start of data (stops at the first
// byte that is no frame header).
int countMpegAudioFrames(const uint8_t* data, int len, int sampleRate);
// Number of ADTS frames (FF F1 headers) from the start of data.
int countADTSFrames(const uint8_t* data, int len);
// Playing time of an audio frame record in milliseconds, from its encode
// type, body and sample rate; 0 when it cannot be told.
double audioFrameDuration(const SP_FRAME_INFO& info);
// Sampling rate (indexes 0..12 of ISO/IEC 14496-3; larger ones leave it
// unchanged) and channel configuration of the ADTS header at data; false
// (nothing written) for fewer than 7 bytes.
bool readADTSHeader(const uint8_t* data, int len, int32_t& sampleRate, int32_t& channels);
// 7-byte ADTS header for a raw AAC payload from a 2-byte (at least)
// AudioSpecificConfig; 0, or -1 when config is missing or too short.
int buildADTSHeader(const uint8_t* config, int configLength, int payloadLength, uint8_t out[7]);
// Offset of the size field in front of the first box type `tag` (four
// characters) in buffer, or -1. A type in the first four bytes has no size
// field in front and is not taken.
int findFourCC(const char* tag, const uint8_t* buffer, int len);
// Overwrites 4-byte big-endian NAL length prefixes with 00 00 00 01 from
// begin while they fit the data; stops at the first one that does not.
void annexBFromLengthPrefixed(uint8_t* begin, uint8_t* end);

} // namespace StreamParser
} // namespace Zolva
