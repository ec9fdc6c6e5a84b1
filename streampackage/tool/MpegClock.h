// Clock pieces that the MPEG-2 program-stream and transport-stream writers
// share: the 33-bit 90 kHz clock, the 5-byte PES time stamp field, and the
// rules by which a descriptor's frame rate and time stamps are taken.
//
// The writers keep their clocks in 64 bits and write them modulo 2^33: a
// reader sees a time stamp that only wraps where the standard's clock wraps
// (after about 26.5 hours), and a clock set a little before 0 is read as
// lying just before it.
#pragma once

#include <cstdint>

namespace Zolva {
namespace StreamPackage {

constexpr uint64_t kMpegClockMask = (uint64_t(1) << 33) - 1;

// The value of a clock as its 33-bit field carries it.
inline uint64_t mpegClock33(int64_t clock)
{
    return uint64_t(clock) & kMpegClockMask;
}

// PTS/DTS field of ISO/IEC 13818-1: 4-bit `prefix`, the 33 clock bits and
// three marker bits in 5 bytes. Returns 5.
int writePesTimestamp(uint8_t* dst, uint8_t prefix, int64_t clock);

// The frame rate a writer keeps after a descriptor that gives `given`
// frames per second: a new positive rate replaces the stored one (noted when
// one was stored), 0 or less keeps the stored one, or sets 25 when there is none.
// Both fallbacks warn.
uint32_t adoptFrameRate(uint32_t stored, int32_t given);

// The time stamp a writer advances its clock to. A time stamp that steps
// back is taken as one frame after the last one instead: a video frame
// period (1000 / `frameRate` ms; only while a rate is stored) or the
// previous audio frame's duration (`previousAudioDuration`, 90 kHz units).
uint32_t adjustTimestamp(bool video, uint32_t timestamp, uint32_t lastVideo, uint32_t lastAudio,
                         uint32_t frameRate, uint32_t previousAudioDuration);

}  // namespace StreamPackage
}  // namespace Zolva
