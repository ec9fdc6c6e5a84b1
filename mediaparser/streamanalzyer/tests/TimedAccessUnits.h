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
    uint64_t pts = 0; // 90 kHz
    uint64_t dts = 0;
    bool idr = false;
};

// ffmpeg's test picture, 320x240 at 25 fps for 6 s (150 pictures), H.264
// with an IDR every 50 pictures and no other I picture, and `bFrames`
// B-frames; in decode order. Empty (and a failure) when ffmpeg fails.
std::vector<AccessUnit> h264Units(int bFrames);

// The units' times moved so that the first IDR's PTS is `firstPts`, PTS
// and DTS taken round the 33-bit clock.
std::vector<AccessUnit> rebased(const std::vector<AccessUnit>& units, uint64_t firstPts);

// A PES packet with PTS and DTS.
Bytes pesWithDts(uint8_t id, uint64_t pts, uint64_t dts, const Bytes& payload);

// 90 kHz ticks from `from` to `to` on the 33-bit clock, the shorter way
// round.
int64_t ptsDistance(uint64_t from, uint64_t to);

// Milliseconds since 1970 of a date and time read as UTC (timegm), and of a
// frame record's date fields.
int64_t utcMs(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);
int64_t calendarMs(const Zolva::StreamParser::SP_FRAME_INFO& info);

// The video frames a reader gave for `units` (same order) against the
// units' times: one frame per unit, each carrying its PTS in milliseconds;
// a key frame exactly at each IDR, dated `firstIdrMs` plus the IDR's PTS
// distance from the first IDR (whole seconds); every other frame dated its
// IDR's time plus its own signed PTS distance from the IDR, within 3 ms.
void expectDatesFollowPts(const std::vector<const Zolva::StreamParser::SP_FRAME_INFO*>& frames,
                          const std::vector<AccessUnit>& units, int64_t firstIdrMs);

// A stream of the units dated from `firstIdrMs`, and a reader's video
// frames for a stream fed in pieces of the size given.
using StreamMaker = std::function<Bytes(const std::vector<AccessUnit>& units, int64_t firstIdrMs)>;
using VideoReader =
    std::function<std::vector<Zolva::StreamParser::SP_FRAME_INFO>(const Bytes& stream, size_t piece)>;

// expectDatesFollowPts over every case: ffmpeg's units with two B-frames and
// without, their first IDR an hour in and a second before the PTS wrap (the
// second GOP begins past it), each stream read whole and in 2,048-byte
// pieces.
void expectDatesFollowPtsInEveryCase(const StreamMaker& make, const VideoReader& read, int64_t firstIdrMs);

} // namespace TimedAccessUnits
