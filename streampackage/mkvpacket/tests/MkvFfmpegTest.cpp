// Matroska files of ffmpeg-made video and audio, judged by mkvtoolnix,
// ffprobe, ffmpeg and mediainfo: 70 s of H.264 with B frames and AAC (cluster
// times past 65.5 s, key flags only where they belong), audio long past the
// last video frame, video that falls tens of seconds behind the audio
// (packet times kept, cluster times that never go back), sliced pictures
// with 3-byte start codes, MPEG-4 part 2, and a file without frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "infra/component/Component.h"
#include "streampackage/IStreamPackage.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_MkvFfmpegTest {

using namespace WriterTest;
using namespace Zolva;

namespace {

bool haveTools()
{
    for (const char* tool : {"ffmpeg", "ffprobe", "mediainfo", "mkvinfo", "mkvmerge", "mkvextract"}) {
        if (!MediaTools::haveTool(tool)) {
            return false;
        }
    }
    return true;
}

std::string run(const std::string& command, int* rc)
{
    return MediaTools::runCommand(command + " 2>&1", rc);
}

// Lines of a tool's output that are not plain information.
void expectClean(const std::string& tool, const std::string& path)
{
    int rc = -1;
    const std::string out = run(tool + " '" + path + "'", &rc);
    EXPECT_EQ(rc, 0) << tool << ": " << out;
    for (const char* bad : {"Error", "error", "Warning", "warning"}) {
        EXPECT_EQ(out.find(bad), std::string::npos) << tool << ": " << out;
    }
}

std::string inputMd5(const std::string& dir, const std::vector<MediaFrame>& video)
{
    writeFile(dir + "/given.h264", joined(video));
    return decodedMd5(dir + "/given.h264", "h264");
}

struct Packet {
    int stream;
    int64_t pts;
    bool key;
};

std::vector<Packet> packets(const std::string& path)
{
    const Json::Value root = MediaTools::parseJson(MediaTools::runCommand(
        "ffprobe -v error -show_packets -show_entries packet=stream_index,pts,flags -of json '" + path + "'"));
    std::vector<Packet> out;
    for (const Json::Value& p : root["packets"]) {
        out.push_back({p["stream_index"].asInt(), p.isMember("pts") ? p["pts"].asInt64() : -1,
                       p["flags"].asString().find('K') != std::string::npos});
    }
    return out;
}

// Cluster times as mkvinfo reads them, in milliseconds.
std::vector<int64_t> clusterTimes(const std::string& path)
{
    int rc = -1;
    std::istringstream lines(run("mkvinfo -v '" + path + "'", &rc));
    EXPECT_EQ(rc, 0);
    std::vector<int64_t> clusters;
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("Cluster timestamp: ");
        if (at == std::string::npos) {
            continue;
        }
        int h = 0;
        int m = 0;
        int s = 0;
        long nanos = 0;
        EXPECT_EQ(std::sscanf(line.c_str() + at, "Cluster timestamp: %d:%d:%d.%ld", &h, &m, &s, &nanos), 4) << line;
        clusters.push_back((int64_t(h) * 3600 + m * 60 + s) * 1000 + nanos / 1000000);
    }
    return clusters;
}

Json::Value identify(const std::string& path)
{
    return MediaTools::parseJson(MediaTools::runCommand("mkvmerge -J '" + path + "'"));
}

}  // namespace

TEST(MkvFfmpeg, SeventySecondsOfH264WithBFramesAndAac)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg, mediainfo or mkvtoolnix not installed";
    }
    MediaTools::TempDir dir;
    VideoInput input;
    input.frames = 1751;
    input.bframes = 2;
    const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
    ASSERT_EQ(video.size(), 1750u);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 70.0);
    size_t bFrames = 0;
    for (const MediaFrame& f : video) {
        bFrames += f.map.at("framesubtype") == 3;
    }
    ASSERT_GT(bFrames, 100u) << "the input has no B frames to flag wrongly";
    const std::string md5 = inputMd5(dir.path(), video);
    ASSERT_FALSE(md5.empty());

    const std::string path = dir.file("long.mkv");
    const Bytes placed = packFile("MKV", video, audio, path);
    EXPECT_EQ(MediaTools::readFile(path), placed);
    expectClean("mkvinfo -v", path);

    const Json::Value id = identify(path);
    EXPECT_TRUE(id["errors"].empty()) << id["errors"];
    EXPECT_TRUE(id["warnings"].empty()) << id["warnings"];
    const Json::Value& tracks = id["tracks"];
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0]["properties"]["codec_id"].asString(), "V_MPEG4/ISO/AVC");
    EXPECT_EQ(tracks[0]["properties"]["pixel_dimensions"].asString(), "320x240");
    EXPECT_EQ(tracks[0]["properties"]["default_duration"].asInt64(), 40000000);
    EXPECT_EQ(tracks[1]["properties"]["codec_id"].asString(), "A_AAC");
    EXPECT_EQ(tracks[1]["properties"]["codec_private_data"].asString(), "1188");
    EXPECT_EQ(tracks[1]["properties"]["audio_sampling_frequency"].asInt(), 48000);

    int rc = -1;
    run("mkvextract '" + path + "' tracks 0:'" + dir.file("v.h264") + "'", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(decodedMd5(dir.file("v.h264"), "h264"), md5);
    EXPECT_EQ(decodedMd5(path), md5);
    // Blocks carry their decode-order times (the descriptor has no other):
    // ffmpeg decodes every picture, and only notes that the reordered
    // pictures' times do not increase.
    std::istringstream complaints(run("ffmpeg -nostdin -v error -xerror -i '" + path + "' -f null -", &rc));
    EXPECT_EQ(rc, 0);
    for (std::string line; std::getline(complaints, line);) {
        EXPECT_NE(line.find("non monotonically increasing dts to muxer"), std::string::npos) << line;
    }

    // Times keep increasing past 65.5 s; K on key frames and audio only.
    const std::vector<Packet> all = packets(path);
    size_t v = 0;
    size_t a = 0;
    int64_t last = -1;
    for (const Packet& p : all) {
        if (p.stream == 0) {
            ASSERT_LT(v, video.size());
            EXPECT_GT(p.pts, last) << v;
            last = p.pts;
            EXPECT_EQ(p.key, video[v].map.at("framesubtype") == 1) << v;
            ++v;
        } else {
            EXPECT_TRUE(p.key) << a;
            ++a;
        }
    }
    EXPECT_EQ(v, video.size());
    EXPECT_EQ(a, audio.size());
    EXPECT_EQ(last, 40 * int64_t(video.size() - 1));
    EXPECT_GT(last, 65536);

    const Json::Value info =
        MediaTools::parseJson(MediaTools::runCommand("mediainfo --Output=JSON '" + path + "'"))["media"]["track"];
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0]["Format"].asString(), "Matroska");
    EXPECT_EQ(info[1]["Format"].asString(), "AVC");
    EXPECT_EQ(info[2]["Format"].asString(), "AAC");
}

// One second of video and 42 s of AAC: mkvinfo reads the audio blocks with
// times that keep rising to the end, not stuck 32.7 s past their cluster.
TEST(MkvFfmpeg, AudioFortySecondsBehindTheLastVideoFrame)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg, mediainfo or mkvtoolnix not installed";
    }
    MediaTools::TempDir dir;
    const std::vector<MediaFrame> video = h264Frames(dir.path(), 26);
    ASSERT_EQ(video.size(), 25u);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 42.0);
    const std::string path = dir.file("tail.mkv");
    packFile("MKV", video, audio, path);
    expectClean("mkvinfo -v", path);

    int rc = -1;
    std::istringstream blocks(run("mkvinfo -v '" + path + "'", &rc));
    ASSERT_EQ(rc, 0);
    std::vector<int64_t> times;  // milliseconds
    for (std::string line; std::getline(blocks, line);) {
        const size_t at = line.find("timestamp ");
        if (line.find("track number 2,") == std::string::npos || at == std::string::npos) {
            continue;
        }
        int h = 0;
        int m = 0;
        int s = 0;
        long nanos = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "timestamp %d:%d:%d.%ld", &h, &m, &s, &nanos), 4) << line;
        times.push_back((int64_t(h) * 3600 + m * 60 + s) * 1000 + nanos / 1000000);
    }
    ASSERT_EQ(times.size(), audio.size());
    for (size_t k = 1; k < times.size(); ++k) {
        ASSERT_GT(times[k], times[k - 1]) << k;
    }
    EXPECT_GE(times.back(), 41000);
    const std::vector<int64_t> probed = packetTimes(path, "a:0");
    ASSERT_EQ(probed.size(), audio.size());
    EXPECT_EQ(probed.back(), times.back());
}

// The video's times count its frames and the audio's its samples: video
// that pauses while the audio runs on, or that drops frames, falls behind the
// audio by the time it missed. Up to 65.5 s apart, every packet keeps the
// time its track's clock gives it and mkvinfo reads cluster times that never
// go back; further apart, the video behind takes a time within a second of
// the nearest its cluster could reach (with one warning), never earlier than
// its own, and every packet is still read. Either way a cluster holds about
// a second.
TEST(MkvFfmpeg, PacketTimesWhenTheVideoFallsBehindTheAudio)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg, mediainfo or mkvtoolnix not installed";
    }
    struct Case {
        const char* name;
        int videoFrames;      // at 25 fps, a key frame every second
        int64_t pause;        // ms the video stops after its first second
        bool dropEveryFifth;  // of the frames that arrive at 25 fps
        double audioSeconds;
        int64_t excess;       // the most a video packet may lie past its time
        size_t clusters;      // at most
    } const cases[] = {
        {"the video pauses 41 s, then both go on for 180 s", 25 + 4500, 41000, false, 222.0, 0, 4525 / 25 + 10},
        {"the video drops 20% of its frames over 250 s", 5000, 0, true, 250.0, 0, 5000 / 25 + 10},
        {"the video pauses 70 s, then both go on for 20 s", 25 + 500, 70000, false, 91.0, 70000 - 65535 + 1000,
         91 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaTools::TempDir dir;
        VideoInput input;
        input.frames = c.videoFrames + 1;
        std::vector<MediaFrame> video = videoFrames(dir.path(), input);
        ASSERT_EQ(video.size(), size_t(c.videoFrames));
        for (size_t k = 0; k < video.size(); ++k) {
            // When the frame arrives: it sets the order of the two tracks.
            const int64_t slot = c.dropEveryFifth ? int64_t(k + k / 4) : int64_t(k);
            video[k].map["timestamp"] = 40 * slot + (k >= 25 ? c.pause : 0);
        }
        const std::vector<MediaFrame> audio = aacFrames(dir.path(), c.audioSeconds);
        const std::string path = dir.file("behind.mkv");
        LogCapture log;
        packFile("MKV", video, audio, path);
        // One warning for each of the two files packFile writes.
        EXPECT_EQ(log.count("before its cluster"), c.excess > 0 ? 2u : 0u);
        expectClean("mkvinfo -v", path);

        const std::vector<int64_t> clusters = clusterTimes(path);
        ASSERT_GE(clusters.size(), video.size() / 25);
        for (size_t k = 1; k < clusters.size(); ++k) {
            ASSERT_GE(clusters[k], clusters[k - 1]) << k;
        }
        EXPECT_LE(clusters.size(), c.clusters);

        const std::vector<int64_t> sound = packetTimes(path, "a:0");
        ASSERT_EQ(sound.size(), audio.size());
        for (size_t n = 0; n < sound.size(); ++n) {
            ASSERT_EQ(sound[n], int64_t(n) * 1024 * 1000 / 48000) << n;
        }
        const std::vector<int64_t> pictures = packetTimes(path, "v:0");
        ASSERT_EQ(pictures.size(), video.size());
        size_t off = 0;
        for (size_t k = 0; k < pictures.size(); ++k) {
            const int64_t error = pictures[k] - 40 * int64_t(k);
            off += error != 0;
            ASSERT_GE(error, 0) << k;
            ASSERT_LE(error, c.excess) << k;
            if (k > 0) {
                ASSERT_GE(pictures[k], pictures[k - 1]) << k;
            }
        }
        if (c.excess > 0) {
            EXPECT_GT(off, 0u);
            EXPECT_EQ(decodedMd5(path), inputMd5(dir.path(), video));
        } else {
            EXPECT_EQ(off, 0u);
        }
    }
}

// x264's slices behind 3-byte start codes: the blocks decode to the same
// pictures and the caller's frames are left as they were.
TEST(MkvFfmpeg, SlicedPicturesAndTheCallersBytes)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg, mediainfo or mkvtoolnix not installed";
    }
    MediaTools::TempDir dir;
    VideoInput input;
    input.frames = 51;
    input.x264Params = "slices=4";
    const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
    ASSERT_EQ(video.size(), 50u);
    size_t shortCodes = 0;
    for (const MediaFrame& f : video) {
        for (size_t k = 1; k + 3 < f.bytes.size(); ++k) {
            shortCodes += f.bytes[k - 1] != 0 && f.bytes[k] == 0 && f.bytes[k + 1] == 0 && f.bytes[k + 2] == 1;
        }
    }
    ASSERT_GE(shortCodes, 3 * video.size());

    initModules();
    Component::TComPtr<StreamPackage::IFilePackage> mkv = Component::createComponentObject<StreamPackage::IFilePackage>(
        std::string("MKV"), Component::localClassId, Component::emptyServerInfo);
    ASSERT_TRUE(mkv);
    const std::string path = dir.file("sliced.mkv");
    ASSERT_TRUE(mkv->open(path.c_str()));
    for (const MediaFrame& given : video) {
        MediaFrame f = given;
        ASSERT_TRUE(mkv->inputFrame(f.bytes.data(), int32_t(f.bytes.size()), f.map));
        ASSERT_EQ(f.bytes, given.bytes);
    }
    ASSERT_TRUE(mkv->close());

    const std::string md5 = inputMd5(dir.path(), video);
    EXPECT_EQ(decodedMd5(path), md5);
    int rc = -1;
    EXPECT_EQ(run("ffmpeg -nostdin -v error -xerror -i '" + path + "' -f null -", &rc), "");
    run("mkvextract '" + path + "' tracks 0:'" + dir.file("v.h264") + "'", &rc);
    EXPECT_EQ(decodedMd5(dir.file("v.h264"), "h264"), md5);
    expectClean("mkvinfo -v", path);
}

TEST(MkvFfmpeg, Mpeg4PartTwoAndAFileWithoutFrames)
{
    if (!haveTools()) {
        GTEST_SKIP() << "ffmpeg, mediainfo or mkvtoolnix not installed";
    }
    MediaTools::TempDir dir;
    VideoInput input;
    input.codec = "mpeg4";
    const std::vector<MediaFrame> video = videoFrames(dir.path(), input);
    ASSERT_EQ(video.size(), 49u);
    const std::vector<MediaFrame> audio = aacFrames(dir.path(), 2.0);
    const std::string path = dir.file("mpeg4.mkv");
    const Bytes placed = packFile("MKV", video, audio, path);
    EXPECT_EQ(MediaTools::readFile(path), placed);
    const Json::Value id = identify(path);
    ASSERT_EQ(id["tracks"].size(), 2u);
    EXPECT_EQ(id["tracks"][0]["properties"]["codec_id"].asString(), "V_MPEG4/ISO/ASP");
    writeFile(dir.file("given.m4v"), joined(video));
    EXPECT_EQ(decodedMd5(path), decodedMd5(dir.file("given.m4v"), "m4v"));
    int rc = -1;
    EXPECT_EQ(run("ffmpeg -nostdin -v error -xerror -i '" + path + "' -f null -", &rc), "");
    expectClean("mkvinfo -v", path);

    const std::string empty = dir.file("empty.mkv");
    EXPECT_EQ(packFile("MKV", {}, {}, empty).size(), 59u + 1000 + 12);
    expectClean("mkvinfo -v", empty);
    EXPECT_TRUE(identify(empty)["errors"].empty());
}

} // namespace vl_test_MkvFfmpegTest
