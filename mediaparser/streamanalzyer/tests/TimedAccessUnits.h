// ffmpeg's H.264 access units with their PTS and DTS, for the tests that
// wrap them in program streams of their own (the other vendor's maps, ZVPS
// packs) and check the dates the readers give each frame against the PTS.
// The units come from a transport stream ffmpeg writes, one PES packet per
// access unit, walked by the writer tests' walker.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "streampackage/frameinfo/FrameInfoMap.h"

namespace TimedAccessUnits {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kPtsWrap = uint64_t(1) << 33;

struct AccessUnit {
    Bytes bytes;
    uint64_t pts = 0; // 90 kHz, as written
    uint64_t dts = 0;
    bool idr = false;
    // Ticks from the first unit's PTS to this one's as the pictures run,
    // whatever wrap the written times take.
    int64_t since = 0;
};

// ffmpeg's test picture, 320x240 at 25 fps for 6 s (150 pictures), H.264
// with an IDR every `gop` pictures and no other I picture, and `bFrames`
// B-frames; in decode order, the first an IDR. Empty (and a failure) when
// ffmpeg fails.
std::vector<AccessUnit> h264Units(int bFrames, int gop = 50);

// The units' times moved so that the first IDR's PTS is `firstPts`, PTS
// and DTS written round a clock of `wrap` ticks: the 33-bit clock, or 2^32
// for the writers that fill the field from a 32-bit value.
std::vector<AccessUnit> rebased(const std::vector<AccessUnit>& units, uint64_t firstPts, uint64_t wrap = kPtsWrap);

// A PES packet with PTS and DTS.
Bytes pesWithDts(uint8_t id, uint64_t pts, uint64_t dts, const Bytes& payload);

// Milliseconds since 1970 of a date and time read as UTC (timegm), and of a
// frame record's date fields.
int64_t utcMs(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);
int64_t calendarMs(const Zolva::StreamParser::SP_FRAME_INFO& info);

// The video frames a reader gave for `units` (same order) against the
// units' times: one frame per unit, each carrying its written PTS in
// milliseconds; a key frame exactly at each IDR, the j-th dated idrMs[j];
// every other frame dated its IDR's time plus its own signed PTS distance
// from the IDR, within 3 ms.
void expectDatesFollowIdrs(const std::vector<const Zolva::StreamParser::SP_FRAME_INFO*>& frames,
                           const std::vector<AccessUnit>& units, const std::vector<int64_t>& idrMs);
// The same with each IDR dated `firstIdrMs` plus its distance from the
// first IDR (whole seconds).
void expectDatesFollowPts(const std::vector<const Zolva::StreamParser::SP_FRAME_INFO*>& frames,
                          const std::vector<AccessUnit>& units, int64_t firstIdrMs);

// A stream of the units dated from `firstIdrMs`, and a reader's video
// frames for a stream fed in pieces of the size given.
using StreamMaker = std::function<Bytes(const std::vector<AccessUnit>& units, int64_t firstIdrMs)>;
using VideoReader =
    std::function<std::vector<Zolva::StreamParser::SP_FRAME_INFO>(const Bytes& stream, size_t piece)>;

// expectDatesFollowPts over every case: ffmpeg's units with two B-frames and
// without, their first IDR an hour in, a second before the 33-bit wrap, and
// a second before 2^32 written modulo 2^32 (the second GOP begins past the
// wrap), each stream read whole and in 2,048-byte pieces.
void expectDatesFollowPtsInEveryCase(const StreamMaker& make, const VideoReader& read, int64_t firstIdrMs);

} // namespace TimedAccessUnits
