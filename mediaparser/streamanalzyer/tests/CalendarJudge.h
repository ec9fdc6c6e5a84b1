// Which frames of a written stream no sound reader can date otherwise than
// by their true time, and whether a reader's date of them is right: the
// frames with a PTS of their own past a dated key frame, with the clock
// and the PTS gone on together since and no frame of another run near
// their PTS (plain); the frames without a PTS between two plain ones of
// their stream at most 2 s apart (bounded).
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "mediaparser/streamanalzyer/tests/CalendarStreamWriter.h"

namespace CalendarJudge {

using CalendarStream::Frame;

// What a reader gave a frame: whether it has a month, and its date as
// ticks after the stream's t0.
struct Got {
    bool dated = false;
    int64_t wall = 0;
};

// A frame f is plain when:
//  - it has a PTS of its own and is not an edge frame;
//  - K, the last key frame before it in the stream with a map before it
//    and a PTS, lies before it, f's PTS at most 60 s after K's (through the
//    33-bit wrap);
//  - f's true time is K's plus the PTS distance (within a millisecond), and
//    so is every picture's with a PTS between K and f;
//  - no frame within 300 frames of it that this rule from K does not date
//    has a PTS within 2 s of its own.
// K itself is plain.
std::vector<bool> plainFrames(const std::vector<Frame>& frames);

// A frame u without a PTS of its own (audio or data, not an edge frame)
// whose stream's frames with a PTS just before and just after it, p and n,
// are plain and at most 2 s apart: frames of one stream are written in the
// order they were captured, so u must be dated no earlier than p (within
// p's tolerance) and no later than n by more than n lies after p.
struct Bounds {
    size_t before = 0;
    size_t after = 0;
};
std::map<size_t, Bounds> boundedFrames(const std::vector<Frame>& frames, const std::vector<bool>& plain);

// The frame's date within its tolerance of its true time.
bool datedRight(const Frame& f, const Got& got);
// The bounded frame's date within its bounds.
bool withinBounds(const std::vector<Frame>& frames, size_t u, const Bounds& b, const Got& got);

} // namespace CalendarJudge
