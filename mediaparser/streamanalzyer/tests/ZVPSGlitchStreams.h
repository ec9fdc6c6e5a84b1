// Writes ZVPS streams whose PTS glitches back (or ahead) over a frame or
// two around a key frame, with the true capture time of every frame, for
// the reader's tests and for listings of the frames different builds date
// (vl_zvpsglitch). Pictures come at a steady rate in GOPs behind a map with
// the device clock's second, with or without B-frames; audio frames at a
// steady pace, muxed at their capture time or before or after it, their
// own maps written by one of the writers' habits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZVPSGlitch {

using Bytes = std::vector<uint8_t>;

// Where writers put the audio entry: in every map with the video entry (the
// time of the last audio frame, as our writer gives it), in the audio pack
// of every `audioEvery`-th audio frame, both (our writer's habit), or in
// the first map only.
enum class AudioEntry { kEveryMap, kEveryNth, kEveryMapAndNth, kFirstMapOnly };

// Which frames the glitch puts out: the pictures right before a key frame
// in the stream, or the key frame's picture (and the pictures after it)
// with the audio frames beside it.
enum class GlitchAt { kBeforeKey, kKeyAndAudio };

struct Case {
    int fps = 25;
    int gop = 25;           // pictures from a key frame to the next
    int bFrames = 0;        // between two anchors
    bool openGop = false;   // leading B-frames behind each key frame
    int audioTicks = 5760;  // 90 kHz ticks of an audio frame (AAC at 16 kHz: 64 ms)
    AudioEntry audioEntry = AudioEntry::kEveryMap;
    int audioEvery = 25;
    int audioMuxMs = 0;     // audio muxed this long after its capture time (< 0: before)
    GlitchAt at = GlitchAt::kBeforeKey;
    int pictures = 2;       // pictures glitched
    int audio = 2;          // audio frames glitched beside the key frame (kKeyAndAudio)
    int64_t glitchMs = -2000;
    int glitchKey = 5;      // the key frame it lies at
    int seconds = 16;
};

struct Frame {
    bool video = false;
    int64_t trueMs = 0;     // ms since 1970 (UTC), the device clock at capture
    bool glitched = false;
    // In the stream after the last glitched frame.
    bool after = false;
};

struct Stream {
    Bytes bytes;
    std::vector<Frame> frames; // in stream order, one per pack
};

Stream write(const Case& c, int64_t startMs);
std::string describe(const Case& c);

// The packed time of a map entry (year from 2000, month, day, hour, minute,
// second), of the UTC second of `ms`; ZVES descriptors as written.
uint32_t packTime(int year, int month, int day, int hour, int minute, int second);
uint32_t packedUtc(int64_t ms);
Bytes zvesVideo(uint16_t code, uint32_t width, uint32_t height, uint16_t num, uint16_t den, uint32_t packed);
Bytes zvesAudio(uint16_t code, uint32_t rate, uint32_t bits, uint32_t channels, uint32_t packed);

} // namespace ZVPSGlitch
