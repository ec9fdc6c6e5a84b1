// Streams of the device family's older private formats (NEW, ZVPT, HB),
// built here from the layouts of their headers around video that ffmpeg
// made and cut into frames as ffprobe lists them, so that what a reader
// delivers can be held against ffprobe's frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace OldStreams {

using Bytes = std::vector<uint8_t>;

// One picture of an elementary stream as ffprobe lists it.
struct EsFrame {
    Bytes bytes;
    bool key = false;
};

struct EsStream {
    std::vector<EsFrame> frames;
    int width = 0;
    int height = 0;
};

// testsrc2 of `size` ("WxH") at 25 fps as "mpeg4" (bit-exact) or "h264"
// (libx264 without B frames); an empty stream when ffmpeg fails.
EsStream makeEs(const std::string& dir, const std::string& codec, const std::string& size, int frames, int gop);

// A private audio frame with an 8- or 16-byte header.
Bytes audioFrame(int header, size_t payload, uint8_t seed, uint8_t encodeType = 14, uint8_t rateIndex = 1);
// The packed date-time word (year - 2000 in bits 31-26 down to second).
uint32_t packTime(int year, int month, int day, int hour, int minute, int second);

// Header fields of a NEW key frame.
struct NewKey {
    uint8_t mediaFlag = 0;
    uint8_t rateByte = 25;
    uint8_t width8 = 0;
    uint8_t height8 = 0;
    uint32_t packed = 0;
};
// A NEW video frame of `variant` (4, 192, 193); H.264 uses 0x1FC/0x1FD,
// MPEG-4 0x1FA/0x1FB. Bytes no reader looks at are 0xEE.
Bytes newVideo(int variant, bool key, bool h264, const Bytes& payload, const NewKey& head = NewKey());
Bytes zvptVideo(const Bytes& payload, uint32_t length);
inline Bytes zvptVideo(const Bytes& payload)
{
    return zvptVideo(payload, uint32_t(payload.size()));
}
// One 1040-byte HB block around 1024 payload bytes.
Bytes hbBlock(const uint8_t* payload, uint32_t number, int width, int height, int rate, uint32_t seconds);

// A whole stream and what a reader must make of it.
struct Fixture {
    std::string name;
    Bytes stream;
    int type = 0;         // the probe's answer: 3, 4, 192, 193 or 5
    int innerStreamType;  // GetStreamType of the reader it picks
    int audioHeader = 8;
    int innerAudioStreamType = 4;
    std::vector<EsFrame> video;
    int width = 0;
    int height = 0;
    std::vector<Bytes> leadingAudio; // payloads in front of the first video header
    std::vector<Bytes> laterAudio;   // payloads of the audio between the pictures
};

// Three audio frames, then the pictures with an audio frame behind every
// other one, and a last audio frame that only ends the last picture.
Fixture newFixture(int variant, const EsStream& es, bool h264);
Fixture zvptFixture(const EsStream& es);
// The MPEG-4 stream (ended by a visual object sequence start code) in
// blocks numbered from 1, an audio frame behind every third block.
Fixture hbFixture(const EsStream& es);

// Video and audio frames delivered, in order.
std::vector<const ReaderTest::Frame*> ofType(const std::vector<ReaderTest::Frame>& frames, int32_t type);
// What the fixture promises, held against what a reader delivered.
void expectFixtureFrames(const Fixture& f, const std::vector<ReaderTest::Frame>& frames);
// A line per frame with every field a reader fills and its bytes, for
// comparing two runs.
std::vector<std::string> describe(const std::vector<ReaderTest::Frame>& frames);

} // namespace OldStreams
