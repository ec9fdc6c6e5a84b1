// What the program- and transport-stream reader tests check against ffmpeg:
// a stream made by ffmpeg, fed to a reader in pieces, gives the video frames
// ffprobe lists and the audio ffmpeg copies out, byte for byte.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace ContainerCheck {

using Bytes = std::vector<uint8_t>;

// ffmpeg's output as bytes ("" and an empty result on failure). Encoders
// run with one thread (arguments may still set a codec's own count).
Bytes ffmpegBytes(const std::string& arguments);
// Makes `path` with ffmpeg, encoders as above; false when ffmpeg fails.
bool makeStream(const std::string& arguments, const std::string& path);

int subTypeOf(char pictType);

// Pieces: a fixed size, or random sizes (1..65536) when piece is 0.
void feedPieces(ReaderTest::Driver& driver, const Bytes& data, size_t piece, std::mt19937& rng);

std::vector<const ReaderTest::Frame*> framesOfType(const ReaderTest::Driver& driver, int32_t frameType);
Bytes joinedBodies(const std::vector<const ReaderTest::Frame*>& frames);

// The video frames (in stream order) against ffmpeg's copy of video stream
// `videoIndex` in `rawFormat`: the same bytes, and ffprobe's frames of that
// copy (count, key frame and picture type, size; coded size for H.265).
void expectVideoLikeFfprobe(const std::vector<const ReaderTest::Frame*>& video, const std::string& path,
                            bool codedSize, const std::string& rawFormat, int videoIndex = 0);

// The units of a video byte run: each from the byte behind its start code
// (00 00 01) up to the next start code, without trailing zero bytes (the
// first zero of a four-byte start code belongs to no unit).
std::vector<Bytes> startCodeUnits(const Bytes& data);

// Each video frame against the packet in the same place of ffmpeg's copy
// of video stream `videoIndex` in `rawFormat`, as ffprobe lists the
// packets: the same units (start codes may differ in length).
void expectFramesArePackets(const std::vector<const ReaderTest::Frame*>& video, const std::string& path,
                            const std::string& rawFormat, int videoIndex = 0);

// Frames that two readers handed out: the same bytes, body and record
// (pointers aside).
void expectSameFrames(const std::vector<ReaderTest::Frame>& got, const std::vector<ReaderTest::Frame>& want);

} // namespace ContainerCheck
