// Fixtures of the vendor stream tests: H.264 access units made by ffmpeg,
// cut into NAL units independently of the readers under test, and small
// little-endian writers for the vendor layouts built around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace VendorFixtures {

using Bytes = std::vector<uint8_t>;

// One NAL unit without its start code.
struct Nal {
    Bytes bytes;
    int type() const { return bytes.empty() ? -1 : bytes[0] & 0x1F; }
};

struct AccessUnit {
    Bytes bytes; // as ffmpeg wrote it, start codes included
    std::vector<Nal> nals;
};

// `frames` pictures of testsrc2 at 64x48, encoded by libx264 without B
// frames and SEI; empty when ffmpeg fails.
std::vector<AccessUnit> h264AccessUnits(int frames);

// `frames` VOPs of testsrc2 at 64x48 by ffmpeg's MPEG-4 part 2 encoder (the
// first with the stream headers in front), I every sixth; empty when ffmpeg
// fails.
std::vector<Bytes> mpeg4Frames(int frames);

inline void putLE16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void putLE32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void putBE16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void putBE32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline Bytes text(const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); }

// The units in start-code form (00 00 00 01 before each).
Bytes annexB(const std::vector<Nal>& nals);

// The frames a reader (taken over) delivers when the data arrives cut at
// `cuts` (ascending positions), optionally followed by the end of input.
std::vector<ReaderTest::Frame> runPieces(Zolva::StreamParser::IStreamAnalzyer* reader, const Bytes& data,
                                         const std::vector<size_t>& cuts, bool flush);

// A Star block: the "FGGF" header with `baseTime` and the entry count
// (`count` when not 0), the index (64x48 pictures) and the entries' data.
struct StarEntry {
    Bytes data;
    uint32_t offset;
    const char* tag;
    uint16_t kind;
    uint32_t size = 0xFFFFFFFFu; // the data's size unless set
};
Bytes starBlock(uint32_t baseTime, const std::vector<StarEntry>& entries, int16_t count = 0);
// Inner formats of Star frames around an H.264 picture: a program stream
// (pack header, map, one video packet), a ZVAV frame of the system's own
// writer, and Liyuan units (the unit's picture parameter set behind its
// 16-bit length; `set` gets that set in start-code form).
Bytes starProgramStream(const Bytes& picture, uint64_t pts);
Bytes starZvavFrame(const Bytes& picture);
Bytes starLiyuanUnits(const AccessUnit& unit, Bytes* set);

} // namespace VendorFixtures
