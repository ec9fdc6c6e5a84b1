// A program-stream writer whose maps carry the device clock, writing real
// bytes for the reader's tests: packs, the other vendor's maps (tags 0x40
// and 0x42), synthetic H.264 or H.265 access units the frame cutter cuts,
// audio and private-data packets, and the device clock's true time of every
// frame. Its habits are drawn at random from a seed (or set by hand): where
// maps go, how pictures are split over packets, where the time stamps sit,
// audio and data tracks, a second video stream, clock sets, joined
// recordings, restarts, glitches, wraps, streams cut at the front.
//
// Times inside are 90 kHz ticks of real time (r) from the first picture;
// a frame's true time (`wall`) is ticks after `t0` (UTC ms). Doesn't read
// anything: the reader's tests judge its frames with CalendarJudge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CalendarStream {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kTicksPerMs = 90;
constexpr int64_t kWrap33 = int64_t(1) << 33;
constexpr int64_t kHourMs = 3600000;

enum class Codec { h264, h265 };

// The pictures: codec, spacing, GOP layout and access unit sizes.
struct Video {
    Codec codec = Codec::h264;
    int64_t frame = 3600;  // ticks between pictures
    int gop = 25;
    int bFrames = 0;
    // Leading B-frames before each key frame but the first, decoded after it.
    bool open = false;
    // The B-frames between two references decoded middle first.
    bool pyramid = false;
    bool tiny = false;     // access units of a few dozen bytes
    std::string name = "v25g25b0";
};

struct Audio {
    enum Kind { aac16, aac48, ulaw, alaw } kind = aac16;
    int ms = 40;            // G.711: milliseconds a frame
    int id = 0xC0;
    int perPes = 1;         // frames a packet
    int untimedEvery = 0;   // every n-th packet without a PTS
    bool neverTimed = false;
    int64_t muxMs = 0;      // muxed this much later than its time (earlier: negative)
    int64_t ptsMs = 0;      // captured this much after the time its packet's slot says
    int64_t startMs = 0;    // the track starts this late ...
    int startKey = -1;      // ... or at this key frame (a restart's)
    // Silent from key frame k1's display time + d1 ms to k2's + d2 (k2 -1:
    // to the end).
    struct Mute {
        int k1 = 0;
        int64_t d1 = 0;
        int k2 = -1;
        int64_t d2 = 0;
    };
    std::vector<Mute> mutes;
    // Frames around the jitter key frames captured 5 ms before the frame
    // before them.
    bool jitter = false;
};

struct Data {
    bool on = false;
    int everyMs = 1000;
    bool timed = true;
    int64_t muxMs = 0;
    int64_t firstMs = 0;
};

// A new recording at a key frame: the PTS starts at `pts0` (or goes `backMs`
// back from where it was: a live restart; negative: ahead), real time runs
// over `gapMs` more.
struct Restart {
    int key = 0;
    bool back = false;
    int64_t backMs = 0;
    int64_t pts0 = 0;
    int64_t gapMs = 0;
};

// The device clock set by `ms` at a key frame (or at the picture of that
// decode index).
struct ClockSet {
    int at = 0;
    int64_t ms = 0;
};

// Pictures of key frames [from, to) written `ms` off (to -1: to the end);
// `keyOnly`: key frame `from` alone (a glitch); `audioToo`: the audio
// captured meanwhile as well.
struct Shift {
    int from = 0;
    int64_t ms = 0;
    int to = -1;
    bool keyOnly = false;
    bool audioToo = false;
};

// A second video stream (0xE1) of the same codec over the same time line.
struct Second {
    bool on = false;
    int64_t frame = 3600;
    int gop = 25;
    bool maps = false;      // maps at its key frames
    int mapsEvery = 1;
    int64_t offMs = 0;      // its pictures this much after the first's
    int64_t muxMs = 0;
};

struct Habits {
    uint32_t seed = 1;
    Video video;
    int64_t t0 = 0;              // UTC ms of real time 0
    int64_t slowMs = 0;          // pictures this far apart
    // Picture spacing: with `spacingChance` a gap from `gapsMs`; or each
    // spacing uniform in [jitterLowMs, jitterHighMs].
    double spacingChance = 0;
    std::vector<int> gapsMs;
    int jitterLowMs = 0, jitterHighMs = 0;
    int pictures = 250;
    enum class Maps { idr, gops, secs, all, allgop } maps = Maps::idr;
    int mapsEvery = 1;           // gops: key frames; secs: seconds
    bool wholeSeconds = false;
    int64_t mapLeadMs = 0;       // a map in a pack of its own this much before its picture
    int innerPacks = 0;          // key frames behind maps over this many packs, each with a map
    int innerStepMs = 0;         // the inner maps' times this much apart
    int64_t startPts = int64_t(3600) * 90000;
    bool pts32 = false;
    std::vector<Audio> audio;
    Data data;
    enum class Split { none, size, nal } split = Split::none;
    int splitSize = 0;
    bool ptsAll = false;         // time stamps on every packet of a picture
    bool ptsOnSlice = false;     // on the first slice's packet (one NAL unit a packet)
    bool noDelimiter = false;
    int sei = 0;                 // a writer's SEI of this many bytes before key frames' slices
    bool seiEveryOther = false;
    int untimedPictures = 0;     // 1: no PTS but on key frames; n: on every n-th other picture
    bool noDts = false;
    int slices = 1;
    std::vector<Restart> restarts;
    bool live = false;           // one muxer over the restarts
    std::vector<ClockSet> sets;          // at key frames
    std::vector<ClockSet> setsAtPicture; // at decode indices
    std::vector<Shift> shifts;
    std::vector<int> unmappedKeys;
    std::vector<int> jitterKeys;
    int cutPictures = 0;
    int cutBytes = 0;
    bool noFirstMap = false;
    Second second;
    enum class Scr { plain, zero, wild, back, jump, fixed } scr = Scr::plain;
    int padding = 0;             // padding packets behind each picture
    std::string text;            // the habits, for a failure's report
};

// One frame as written, in stream order.
struct Frame {
    char kind = 'v';        // v picture, a audio, d data
    int id = 0xE0;
    bool timed = true;
    int64_t pts = 0;        // as written
    int64_t wall = 0;       // the device clock's true time, ticks after t0
    bool key = false;
    bool mapped = false;    // a map before it dates it
    // Captured before a clock set whose map lies before it in the stream.
    bool edge = false;
    int64_t tolLow = -2, tolHigh = 2; // ms
    int64_t offset = 0;     // of its (first) pack
};

struct Written {
    Bytes bytes;
    std::vector<Frame> frames;
    int64_t t0 = 0;
};

Written write(const Habits& h);

// A writer drawn from the seed, and its stream (with a dated map).
struct Drawn {
    Habits habits;
    Written stream;
};
Drawn drawStream(uint32_t seed);

// Milliseconds of a UTC date, and back (the C library's conversion).
int64_t utcMs(int year, int month, int day, int hour, int minute, int second, int millisecond);
void utcFields(int64_t ms, int fields[7]);

} // namespace CalendarStream
