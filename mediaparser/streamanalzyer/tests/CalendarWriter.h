// A model of a program-stream writer whose maps carry the device clock,
// for the calendar's tests: what it writes (pictures in decode order, audio
// and data packets, maps), in the order it muxes them, with the device
// clock's true time of every frame. Its habits are drawn at random from a
// seed or set by hand; feeding a CPtsCalendar with its events gives every
// frame's date, which `plainFrames` checks where no reader can doubt it.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace CalendarWriter {

using Zolva::StreamParser::SPCalendar;

constexpr int64_t kTicksPerMs = 90;
constexpr int64_t kWrap33 = int64_t(1) << 33;

// A change at a key frame (by its index among the key frames) or, for a
// clock set, at any picture (by its index in decode order).
struct Restart {
    int key = 0;
    // The PTS goes on from here by `stepMs` (back: negative), with real time
    // going on (`gapMs` 0) or a recording joined after a gap.
    int64_t stepMs = 0;
    int64_t gapMs = 0;
    bool map = true;
};
struct ClockSet {
    int picture = 0; // decode index; at a key frame when `atKey`
    bool atKey = true;
    int key = 0;
    int64_t ms = 0;
};
// Pictures of key frames [fromKey, toKey) written `ms` off (toKey -1: to
// the end); `keyOnly`: that key frame alone (a glitch); `audioToo`: the
// audio captured meanwhile as well.
struct Shift {
    int fromKey = 0;
    int toKey = -1;
    int64_t ms = 0;
    bool keyOnly = false;
    bool audioToo = false;
};
struct Track {
    int id = 0xC0;
    int paceMs = 40;
    int64_t muxMs = 0;      // muxed this much after its time (ahead: negative)
    int untimedEvery = 0;   // every n-th packet without a PTS
    int64_t silentFrom = -1; // no audio captured from here (ms of real time) ...
    int64_t silentTo = -1;   // ... to here
};
struct Data {
    bool on = false;
    int paceMs = 1000;
    int64_t muxMs = 0;
    bool timed = true;
};

struct Habits {
    int64_t t0 = 1715769000123;   // device clock at the first picture (UTC ms)
    int fps = 25;                  // 0: slow, `frameMs` apart
    int frameMs = 40;
    int gop = 25;
    int bFrames = 0;               // between references
    bool noDts = false;            // the headers carry no DTS
    int pictures = 500;
    int64_t startPts = int64_t(3600) * 90000;
    bool pts32 = false;            // the PTS written modulo 2^32
    enum Maps { eachKey, everyFewKeys, everyFewSeconds, everyPicture, everyPictureGopTime } maps = eachKey;
    int mapEvery = 1;              // keys, or seconds
    bool wholeSeconds = false;
    std::vector<int> unmappedKeys;
    std::vector<Restart> restarts;
    std::vector<ClockSet> sets;
    std::vector<Shift> shifts;
    std::vector<Track> audio = {Track{}};
    Data data;
    std::string text;              // the habits, for a failure's report
};

Habits drawHabits(uint32_t seed);

struct Event {
    char kind = 'v';               // v picture, a audio, d data
    int id = 0xE0;
    int64_t r = 0;                 // real capture time, ms from the start
    bool key = false;
    bool timed = true;
    int64_t pts = 0;               // as written (ticks)
    int64_t dts = 0;               // pictures
    int64_t line = 0;              // the PTS as the writer counts it, before any wrap
    int64_t truth = 0;             // device clock (UTC ms)
    bool mapped = false;           // a map before it (pictures)
    SPCalendar mapDate;
    bool edge = false;             // captured before a clock set whose map is before it
    int segment = 0;
    int64_t tolLow = -2, tolHigh = 2;
};

// The writer's frames in the order muxed.
std::vector<Event> write(const Habits& h);

struct Dated {
    bool dated = false;
    SPCalendar date;
};
// Feeds the events to a calendar as the program-stream reader does: a map
// before its picture's first packet, the picture's time, whole pictures a
// picture late, packets in between; every frame's date.
std::vector<Dated> feed(const std::vector<Event>& events);

// The frames any sound reader dates right (see the definition in the .cpp).
std::vector<bool> plainFrames(const std::vector<Event>& events);

// Milliseconds of a date (UTC), and the date of milliseconds.
int64_t msOf(const SPCalendar& c);
SPCalendar dateOf(int64_t ms);

} // namespace CalendarWriter
