// Helpers of the media test programs (parsers and packagers): run
// ffmpeg/ffprobe, read what they write, and cut Annex B and MPEG-2 video
// streams into access units independently of the code under test.
// Built once as vl_test_media.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace MediaTools {

// Whether `name` is on the PATH. A test skips when a tool it needs is
// missing, except under CI (environment variable CI set to "true"), which
// installs them all: there a missing tool also fails the running test.
bool haveTool(const std::string& name);
std::vector<uint8_t> readFile(const std::string& path);
// ffprobe's JSON output; a null value when it does not parse.
Json::Value parseJson(const std::string& text);

using Zolva::TestSupport::runCommand;
using TempDir = Zolva::TestSupport::CTempDir;

struct ProbeFrame {
    int64_t pos = -1;
    int size = 0;    // packet bytes
    bool key = false;
    char type = '?'; // 'I', 'P', 'B'
    int width = 0;
    int height = 0;
    bool interlaced = false;
};

struct ProbeStream {
    int width = 0;
    int height = 0;
    int codedWidth = 0;  // before cropping
    int codedHeight = 0;
    int rateNum = 0;
    int rateDen = 1;
};

// Video frames in stream (decode) order, i.e. sorted by packet position.
std::vector<ProbeFrame> probeFrames(const std::string& path);
ProbeStream probeStream(const std::string& path);

struct ProbePacket {
    int64_t pos = -1;
    int size = 0;
    int64_t dtsMs = 0; // decoding time, rounded to milliseconds
    bool key = false;
};

// Packets of one stream ("v:0", "a:0", ...) in file order, as the demuxer
// reads them; `options` go in front of the input (for example "-f aac").
std::vector<ProbePacket> probePackets(const std::string& path, const std::string& stream,
                                      const std::string& options = "");

struct StreamPacket {
    int stream = -1;   // stream_index
    char kind = '?';   // 'v' video, 'a' audio, as the stream's codec_type
    int64_t pos = -1;
    int size = 0;
    int64_t dts = 0;   // in the stream's time base
    int64_t dtsMs = 0; // dts in milliseconds, rounded down
    bool key = false;
};

// Every packet of the file in demuxer order with its stream index. The
// options go in front of the input; by default edit lists are ignored, so
// the decode times are the file's own.
std::vector<StreamPacket> probeAllPackets(const std::string& path,
                                          const std::string& options = "-ignore_editlist 1");

struct Unit {
    size_t offset;
    size_t length;
};

// Access units of an H.264 (hevc false) or H.265 (hevc true) Annex B stream.
std::vector<Unit> splitAnnexB(const std::vector<uint8_t>& data, bool hevc);
// Pictures of an MPEG-2 video stream: each from the first sequence, GOP or
// picture start code before a picture up to the next such code.
std::vector<Unit> splitMpeg2(const std::vector<uint8_t>& data);
// VOPs of an MPEG-4 Part 2 video stream: the first from the start of the
// data, each further one from its VOP start code to the next.
std::vector<Unit> splitMpeg4(const std::vector<uint8_t>& data);

} // namespace MediaTools
