// MP4, 3GP and MOV files of ffmpeg-made video and audio, judged by ffprobe,
// ffmpeg and mediainfo: streams and codec parameters, packet durations, the
// decoded pictures and sound equal to the input's, a silent decode, and the
// box layout as ffprobe's trace reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "streampackage/mp4packet/tests/Mp4Walk.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_Mp4FfmpegTest {

using namespace WriterTest;
using Mp4Walk::Box;

namespace {

bool haveTools()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe") && MediaTools::haveTool("mediainfo");
}

Json::Value probeJson(const std::string& path, const std::string& what)
{
    return MediaTools::parseJson(MediaTools::runCommand("ffprobe -v error " + what + " -of json '" + path + "'"));
}

const Json::Value& streamOf(const Json::Value& root, const std::string& type)
{
    for (const Json::Value& s : root["streams"]) {
        if (s["codec_type"].asString() == type) {
            return s;
        }
    }
    static const Json::Value none;
    return none;
}

// Durations (in the stream's time base) of the packets of one kind.
std::vector<int64_t> packetDurations(const std::string& path, const std::string& type)
{
    const Json::Value root = probeJson(path, "-show_streams -show_packets");
    const int index = streamOf(root, type)["index"].asInt();
    std::vector<int64_t> out;
    for (const Json::Value& p : root["packets"]) {
        if (p["stream_index"].asInt() == index) {
            out.push_back(p["duration"].asInt64());
        }
    }
    return out;
}

// The boxes ffprobe's reader meets: type, parent, and where the content
// starts.
struct TraceBox {
    std::string type;
    std::string parent;
    int64_t contentAt = -1;
};

std::vector<TraceBox> traceBoxes(const std::string& path)
{
    std::istringstream lines(MediaTools::runCommand("ffprobe -v trace '" + path + "' 2>&1"));
    std::vector<TraceBox> boxes;
    for (std::string line; std::getline(lines, line);) {
        const size_t t = line.find("type:'");
        const size_t p = line.find("parent:'");
        const size_t z = line.find("sz: ");
        if (t == std::string::npos || p == std::string::npos || z == std::string::npos) {
            continue;
        }
        TraceBox b;
        b.type = line.substr(t + 6, 4);
        b.parent = line.substr(p + 8, line.find('\'', p + 8) - p - 8);
        std::istringstream(line.substr(z + 4)) >> std::ws >> b.contentAt >> b.contentAt;
        boxes.push_back(b);
    }
    return boxes;
}

std::vector<const TraceBox*> traced(const std::vector<TraceBox>& boxes, const std::string& type)
{
    std::vector<const TraceBox*> out;
    for (const TraceBox& b : boxes) {
        if (b.type == type) {
            out.push_back(&b);
        }
    }
    return out;
}

// A sample entry's child box of the file's video track.
Bytes videoConfig(const std::string& path, const std::string& entryPath)
{
    const Bytes f = MediaTools::readFile(path);
    const std::vector<Box> top = Mp4Walk::walk(f);
    const Box* b = Mp4Walk::trackBox(f, top, "vide", "mdia/minf/stbl/stsd/" + entryPath);
    return b ? b->content(f) : Bytes();
}

// The decoded pictures of the frames given to the writer (the parser keeps
// the input's last one back).
std::string inputMd5(const std::string& dir, const VideoInput& input, const std::vector<MediaFrame>& video)
{
    const std::string path = dir + "/given." + videoInputFormat(input);
    writeFile(path, joined(video));
    return decodedMd5(path, videoInputFormat(input));
}

}  // namespace

TEST(Mp4Ffmpeg, EveryFileTypeReadsBack)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    const VideoInput input;
    const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 2.0);
    ASSERT_GE(video.size(), 49u);
    const std::string videoMd5 = inputMd5(dir.path(), input, video);
    const std::string audioMd5 = decodedAudioMd5(dir.file("audio.aac"));
    ASSERT_FALSE(videoMd5.empty());
    ASSERT_FALSE(audioMd5.empty());
    const Json::Value given = streamOf(probeJson(videoInputPath(dir.path(), input), "-show_streams"), "video");

    struct Case {
        const char* type;
        const char* brand;
        const char* offsets;
        int64_t firstContent;  // of the media data
        bool boxPerSample;
    } const cases[] = {
        {"MP4", "isom", "stco", 48, false},   {"3GP", "isom", "stco", 48, false},
        {"MOV", "qt  ", "stco", 36, false},   {"MP464", "isom", "co64", 56, false},
        {"MOV64", "qt  ", "co64", 44, false}, {"MP4NOSEEK", "isom", "stco", 48, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string path = dir.file(std::string("out-") + c.type);
        const Bytes placed = packFile(c.type, video, audio, path);
        EXPECT_EQ(MediaTools::readFile(path), placed);

        const Json::Value root = probeJson(path, "-show_streams -show_format");
        EXPECT_EQ(root["format"]["tags"]["major_brand"].asString(), c.brand);
        const Json::Value& v = streamOf(root, "video");
        EXPECT_EQ(v["codec_name"].asString(), "h264");
        for (const char* key : {"profile", "level", "width", "height", "pix_fmt"}) {
            EXPECT_EQ(v[key], given[key]) << key;
        }
        EXPECT_EQ(v["nb_frames"].asString(), std::to_string(video.size()));
        EXPECT_EQ(streamOf(root, "audio")["codec_name"].asString(), "aac");
        EXPECT_EQ(streamOf(root, "audio")["nb_frames"].asString(), std::to_string(audio.size()));
        for (int64_t d : packetDurations(path, "video")) {
            EXPECT_EQ(d, 40);  // milliseconds: the video time base is 1/1000
        }
        EXPECT_EQ(decodeComplaints(path), "");
        EXPECT_EQ(decodedMd5(path), videoMd5);
        EXPECT_EQ(decodedAudioMd5(path), audioMd5);
        const std::vector<std::string> formats = mediainfoFormats(path);
        EXPECT_EQ(formats, (std::vector<std::string>{"General:MPEG-4", "Video:AVC", "Audio:AAC"}));

        // The layout as ffprobe's reader meets it.
        const std::vector<TraceBox> boxes = traceBoxes(path);
        EXPECT_EQ(traced(boxes, c.offsets).size(), 2u);
        EXPECT_TRUE(traced(boxes, std::string(c.offsets) == "stco" ? "co64" : "stco").empty());
        const std::vector<const TraceBox*> mdats = traced(boxes, "mdat");
        ASSERT_FALSE(mdats.empty());
        EXPECT_EQ(mdats[0]->contentAt, c.firstContent);
        if (c.boxPerSample) {
            // One media data box per sample, each chunk offset just past a header.
            const std::vector<Box> top = Mp4Walk::walk(placed);
            std::set<int64_t> offsets;
            for (const char* handler : {"vide", "soun"}) {
                for (uint64_t o : Mp4Walk::chunkOffsets(placed, top, handler)) {
                    offsets.insert(int64_t(o));
                }
            }
            std::set<int64_t> contents;
            for (const TraceBox* m : mdats) {
                contents.insert(m->contentAt);
            }
            EXPECT_EQ(mdats.size(), video.size() + audio.size());
            EXPECT_EQ(contents, offsets);
        } else {
            EXPECT_EQ(mdats.size(), 1u);
        }
    }
}

TEST(Mp4Ffmpeg, ThirtyFramesPerSecondInWholeMilliseconds)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    VideoInput input;
    input.rate = 30;
    input.frames = 31;
    const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
    ASSERT_EQ(video.size(), 30u);
    ASSERT_EQ(video[0].map.at("rate"), 30);
    const std::string path = dir.file("h264-30.mp4");
    packFile("MP4", video, {}, path);
    std::vector<int64_t> expected;
    for (int i = 0; i < 30; ++i) {
        expected.push_back(i % 3 == 2 ? 34 : 33);
    }
    EXPECT_EQ(packetDurations(path, "video"), expected);
    EXPECT_EQ(decodeComplaints(path), "");
    EXPECT_EQ(decodedMd5(path), inputMd5(dir.path(), input, video));
}

TEST(Mp4Ffmpeg, H265ConfigurationFromTheStream)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    struct Case {
        const char* pixelFormat;
        const char* profile;
        uint8_t profileIdc;
        uint8_t chroma;
        uint8_t depth;
    } const cases[] = {
        {"yuv420p", "Main", 1, 0xFD, 0xF8},
        {"yuv420p10le", "Main 10", 2, 0xFD, 0xFA},
        {"yuv444p", "Rext", 4, 0xFF, 0xF8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelFormat);
        VideoInput input;
        input.codec = "h265";
        input.frames = 20;
        input.pixelFormat = c.pixelFormat;
        const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
        ASSERT_EQ(video.size(), 19u);
        for (const char* type : {"MP4", "MOV"}) {
            const std::string path = dir.file(std::string("hevc-") + c.pixelFormat + "." + type);
            packFile(type, video, {}, path);
            const Json::Value v = streamOf(probeJson(path, "-show_streams"), "video");
            EXPECT_EQ(v["codec_name"].asString(), "hevc");
            EXPECT_EQ(v["profile"].asString(), c.profile);
            EXPECT_EQ(v["pix_fmt"].asString(), c.pixelFormat);
            EXPECT_EQ(decodeComplaints(path), "");
            EXPECT_EQ(decodedMd5(path), inputMd5(dir.path(), input, video));

            const Bytes hvcC = videoConfig(path, "hev1/hvcC");
            ASSERT_GE(hvcC.size(), 23u);
            EXPECT_EQ(hvcC[1] & 0x1F, c.profileIdc);
            EXPECT_EQ(hvcC[12], v["level"].asInt());
            EXPECT_EQ(hvcC[16], c.chroma);
            EXPECT_EQ(hvcC[17], c.depth);
            EXPECT_EQ(hvcC[18], c.depth);
            // VPS, SPS, PPS, one unit each.
            ASSERT_EQ(hvcC[22], 3);
            size_t p = 23;
            for (uint8_t type : {32, 33, 34}) {
                ASSERT_LE(p + 5, hvcC.size());
                EXPECT_EQ(hvcC[p], type);
                EXPECT_EQ(Mp4Walk::be16(&hvcC[p + 1]), 1);
                p += 5 + Mp4Walk::be16(&hvcC[p + 3]);
            }
            EXPECT_EQ(p, hvcC.size());
        }
    }
}

TEST(Mp4Ffmpeg, Mpeg4VisualConfigurationIsItsHeaders)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    VideoInput input;
    input.codec = "mpeg4";
    const std::vector<MediaFrame> given = videoFrames(dir.path(), input);
    ASSERT_GE(given.size(), 49u);
    const std::string md5 = inputMd5(dir.path(), input, given);
    const uint8_t vop[] = {0, 0, 1, 0xB6};
    auto vopAt = [&](const Bytes& frame) {
        return size_t(std::search(frame.begin(), frame.end(), std::begin(vop), std::end(vop)) - frame.begin());
    };

    // ffmpeg's headers, then the same with 150 bytes of user data before
    // each I frame's VOP: a configuration over 127 bytes.
    for (size_t userData : {size_t(0), size_t(150)}) {
        SCOPED_TRACE(userData);
        std::vector<MediaFrame> video = given;
        Bytes config;  // the headers of the last I frame rule
        for (MediaFrame& f : video) {
            if (f.map.at("framesubtype") != 1) {
                continue;
            }
            Bytes u = {0, 0, 1, 0xB2};
            u.resize(userData ? 4 + userData : 0, 'v');
            f.bytes.insert(f.bytes.begin() + std::ptrdiff_t(vopAt(f.bytes)), u.begin(), u.end());
            config.assign(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(vopAt(f.bytes)));
        }
        ASSERT_GT(config.size(), userData + 20);
        for (const char* type : {"MP4", "MOV"}) {
            const std::string path = dir.file("mpeg4-" + std::to_string(userData) + "." + type);
            packFile(type, video, mp2Frames(dir.path(), 2.0), path);
            const Bytes esds = videoConfig(path, "mp4v/esds");
            // The decoder specific info closes the decoder configuration,
            // behind its tag and a length of seven bits per byte.
            ASSERT_GE(esds.size(), config.size() + 11);
            const size_t at = esds.size() - 6 - config.size();
            EXPECT_EQ(Bytes(esds.begin() + std::ptrdiff_t(at), esds.end() - 6), config);
            const uint32_t d = uint32_t(config.size());
            EXPECT_EQ(Bytes(esds.begin() + std::ptrdiff_t(at) - 5, esds.begin() + std::ptrdiff_t(at)),
                      (Bytes{5, uint8_t(0x80 | d >> 21), uint8_t(0x80 | (d >> 14 & 0x7F)),
                             uint8_t(0x80 | (d >> 7 & 0x7F)), uint8_t(d & 0x7F)}));
            const Json::Value root = probeJson(path, "-show_streams");
            EXPECT_EQ(streamOf(root, "video")["extradata_size"].asUInt(), config.size());
            EXPECT_EQ(decodeComplaints(path), "");
            EXPECT_EQ(decodedMd5(path), md5);
        }
    }
}

TEST(Mp4Ffmpeg, MotionJpegWithMpegAudio)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg or mediainfo not installed";
    }
    MediaTools::TempDir dir;
    VideoInput input;
    input.codec = "mjpeg";
    input.frames = 30;
    const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
    ASSERT_EQ(video.size(), 30u);
    const std::vector<MediaFrame> audio = mp2Frames(dir.path(), 1.2);
    // The MPEG audio decoder, whatever layer ffprobe first names.
    const std::string audioMd5 = decodedAudioMd5(dir.file("audio.mp2"), "mp2float");
    ASSERT_FALSE(audioMd5.empty());
    for (const char* type : {"MP4", "MOV", "MP4NOSEEK"}) {
        SCOPED_TRACE(type);
        const std::string path = dir.file(std::string("mjpeg.") + type);
        packFile(type, video, audio, path);
        const Json::Value root = probeJson(path, "-show_streams");
        EXPECT_EQ(streamOf(root, "video")["codec_name"].asString(), "mjpeg");
        EXPECT_EQ(streamOf(root, "video")["nb_frames"].asString(), "30");
        EXPECT_EQ(streamOf(root, "audio")["sample_rate"].asString(), "48000");
        EXPECT_EQ(streamOf(root, "audio")["channels"].asInt(), 2);
        EXPECT_EQ(decodeComplaints(path), "");
        EXPECT_EQ(decodedMd5(path), inputMd5(dir.path(), input, video));
        EXPECT_EQ(decodedAudioMd5(path, "mp2float"), audioMd5);
        for (int64_t d : packetDurations(path, "audio")) {
            EXPECT_EQ(d, 1152);
        }
    }
}

} // namespace vl_test_Mp4FfmpegTest
