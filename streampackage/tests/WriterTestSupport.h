// Helpers of the container-writer tests: collecting what a writer delivers,
// hand-made descriptors, walkers of program and transport streams written
// independently of the writers, a log listener, and the ffmpeg-made inputs
// (H.264 cut by the "StreamParser" component, ADTS and A-law audio split
// here) run through a "StreamPackage".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "streampackage/frameinfo/FrameInfoMap.h"
#include "streampackage/tool/FrameDescriptor.h"

namespace Zolva {
namespace StreamPackage {
class CPackage;
}
}  // namespace Zolva

namespace WriterTest {

using Bytes = std::vector<uint8_t>;
using Zolva::StreamPackage::SGFrameInfo;
using Zolva::StreamParser::FrameInfoMap;

// Every delivery of a writer, in order.
struct Output {
    Bytes bytes;                   // all deliveries joined
    std::vector<Bytes> pieces;     // one per delivery
    std::vector<int64_t> positions;
    Bytes file;  // the deliveries placed at their file offsets (offset type 0)
    bool placeFile = true;  // off for a writer a test moves gigabytes on

    void attach(Zolva::StreamPackage::CPackage& writer);
};

SGFrameInfo videoFrame(Bytes& data, int32_t encodeType, int32_t subType, uint32_t timestamp, int32_t rate = 25,
                       int32_t width = 352, int32_t height = 288);
SGFrameInfo audioFrame(Bytes& data, int32_t encodeType, int32_t sampleRate, uint32_t timestamp);

// An H.264 access unit: SPS and PPS behind 4-byte start codes, then a slice
// NAL unit behind a 3-byte one; `sliceBytes` counts the slice with its
// start code.
Bytes h264Frame(size_t sliceBytes, bool key = true);

// Little-endian numbers at `at` (bounds checked).
uint16_t le16(const Bytes& b, size_t at);
uint32_t le32(const Bytes& b, size_t at);
uint64_t le64(const Bytes& b, size_t at);

// An ADTS frame of `length` bytes: AAC LC, 48 kHz, mono.
Bytes adtsFrame(size_t length);

uint64_t readClock(const uint8_t* field);  // 5-byte PTS/DTS field

// Units of a program stream: pack headers (0xBA), system headers, maps and
// PES packets. A stream that does not parse fails the calling test.
struct PsUnit {
    uint8_t id = 0;  // the byte behind 00 00 01
    size_t offset = 0;
    size_t size = 0;
    Bytes payload;  // of a PES packet
    int64_t pts = -1;
    int64_t dts = -1;
    int64_t scr = -1;  // of a pack header
};
std::vector<PsUnit> walkProgramStream(const Bytes& stream);

// Payload units of a transport stream, one per payload_unit_start, with the
// PCR of their first packet.
struct TsUnit {
    uint16_t pid = 0;
    Bytes data;  // PES packet, or pointer field and section
    size_t packets = 0;
    int64_t pcr = -1;
    int64_t pts = -1;
    int64_t dts = -1;
    int adaptationLength = -1;  // of the first packet
};
struct TsWalk {
    std::vector<TsUnit> units;
    int continuityErrors = 0;
};
TsWalk walkTransportStream(const Bytes& stream);

// Lines printed by the log while it lives (print level set to warnings,
// or to the level given).
class LogCapture {
public:
    explicit LogCapture(int level = 3);
    ~LogCapture();
    bool contains(const std::string& text) const;
    // The lines that hold `text`.
    size_t count(const std::string& text) const;

private:
    int m_level;
};

// A frame of an ffmpeg-made input with its property map.
struct MediaFrame {
    FrameInfoMap map;
    Bytes bytes;
};

// Registers the components the tests create.
void initModules();
// ffmpeg's test picture, 320x240.
struct VideoInput {
    std::string codec = "h264";  // "mpeg4", "h265" or "mjpeg"
    int frames = 50;
    int gop = 25;
    int bframes = 0;
    std::string x264Params;  // for one, "slices=4"
    std::string codecOptions;  // more encoder options, e.g. "-huffman default"
    int rate = 25;
    std::string pixelFormat = "yuv420p";
};
// Cut by the "StreamParser" ("H264", "MPEG4" or "H265"), which keeps the
// last picture (frames - 1 come out); Motion JPEG is cut here, one picture
// per frame, all of them. Time stamps 1000 / rate ms apart from
// `firstTimestamp`.
std::vector<MediaFrame> videoFrames(const std::string& dir, const VideoInput& input, uint32_t firstTimestamp = 0);
// The file videoFrames made for `input`, and ffmpeg's name of its format.
std::string videoInputPath(const std::string& dir, const VideoInput& input);
std::string videoInputFormat(const VideoInput& input);
// The H.264 of VideoInput's defaults with `frames` pictures.
std::vector<MediaFrame> h264Frames(const std::string& dir, int frames, uint32_t firstTimestamp = 0);
// ADTS AAC at 48 kHz, one frame per descriptor.
std::vector<MediaFrame> aacFrames(const std::string& dir, double seconds, uint32_t firstTimestamp = 0);
// A-law at 8000 Hz in 320-byte (40 ms) frames.
std::vector<MediaFrame> alawFrames(const std::string& dir, double seconds, uint32_t firstTimestamp = 0);
// 16-bit PCM at 8000 Hz in 640-byte (40 ms) frames.
std::vector<MediaFrame> pcmFrames(const std::string& dir, double seconds, uint32_t firstTimestamp = 0);
// 16-bit PCM at `rate` with `channels` (interleaved) in 40 ms frames.
std::vector<MediaFrame> pcmFramesAt(const std::string& dir, double seconds, int rate, int channels,
                                    uint32_t firstTimestamp = 0);
// MPEG audio layer II at 48 kHz, stereo, 128 kbit/s: 384-byte (24 ms) frames.
std::vector<MediaFrame> mp2Frames(const std::string& dir, double seconds, uint32_t firstTimestamp = 0);
Bytes joined(const std::vector<MediaFrame>& frames);

// Runs the frames, interleaved by time stamp (video first), through a
// "StreamPackage" of `type`; every frame must be accepted.
Bytes packStream(const char* type, const std::vector<MediaFrame>& video, const std::vector<MediaFrame>& audio);
// The frames, interleaved so, through a "FilePackage" of `type` into the file
// `path`, and once more through an output procedure that places each block
// at its "fileoffset" in memory: returns what the procedure built. Frames the
// packager refuses fail the calling test.
Bytes packFile(const char* type, const std::vector<MediaFrame>& video, const std::vector<MediaFrame>& audio,
               const std::string& path);

// ffprobe's streams and packets (JSON), and ffmpeg's copy of the video
// stream as raw H.264, of a file whose format ffmpeg is told.
struct Probe {
    std::vector<std::string> codecs;  // by stream index
    std::vector<int64_t> videoPts;
    std::vector<int64_t> videoDts;
    std::vector<int64_t> audioPts;
};
Probe probe(const std::string& path, const std::string& format);
Bytes copyVideo(const std::string& path);
// Decoding times in milliseconds of the packets of one stream ("v:0",
// "a:0") as ffprobe reads them, in file order.
std::vector<int64_t> packetTimes(const std::string& path, const std::string& stream);
// "MD5=..." of the decoded pictures of a file (ffmpeg's "md5" muxer); empty
// when ffmpeg decodes nothing.
std::string decodedMd5(const std::string& path, const std::string& format = "");
// The same of the decoded sound, through the named decoder when one is given.
std::string decodedAudioMd5(const std::string& path, const std::string& decoder = "");
// The decoded sound of a file as 16-bit samples; `inputOptions` go in front
// of the input (for a raw input, its format, rate and channels).
Bytes decodedSamples(const std::string& path, const std::string& inputOptions = "");
// What ffmpeg says while it decodes the whole file, errors ending the run;
// empty for a clean file.
std::string decodeComplaints(const std::string& path);
// mediainfo's formats of the container and of each track, "General" first,
// as "type:format".
std::vector<std::string> mediainfoFormats(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);

}  // namespace WriterTest
