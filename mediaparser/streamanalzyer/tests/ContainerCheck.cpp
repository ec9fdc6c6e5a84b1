#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "streampackage/frameinfo/FrameInfoMap.h"
#include "tests/support/MediaTools.h"

namespace ContainerCheck {

namespace {

// Encoders take their thread count from the cores, and x264 and the MPEG
// encoders make another stream for another count: with one thread every
// machine gets the same fixtures.
const char* const kFixedThreads = " -threads 1";

} // namespace

Bytes ffmpegBytes(const std::string& arguments)
{
    MediaTools::TempDir dir;
    const std::string out = dir.file("out.bin");
    int rc = 0;
    MediaTools::runCommand("ffmpeg -nostdin -v error -y " + arguments + kFixedThreads + " '" + out + "' 2>&1", &rc);
    return rc == 0 ? MediaTools::readFile(out) : Bytes();
}

bool makeStream(const std::string& arguments, const std::string& path)
{
    int rc = 0;
    MediaTools::runCommand("ffmpeg -nostdin -v error -y " + arguments + kFixedThreads + " '" + path + "' 2>&1", &rc);
    return rc == 0;
}

int subTypeOf(char pictType)
{
    return pictType == 'I' ? 0 : pictType == 'P' ? 1 : pictType == 'B' ? 2 : -1;
}

void feedPieces(ReaderTest::Driver& driver, const Bytes& data, size_t piece, std::mt19937& rng)
{
    std::uniform_int_distribution<size_t> size(1, 65536);
    for (size_t off = 0; off < data.size();) {
        const size_t n = std::min(piece ? piece : size(rng), data.size() - off);
        driver.feed(data.data() + off, n);
        off += n;
    }
}

std::vector<const ReaderTest::Frame*> framesOfType(const ReaderTest::Driver& driver, int32_t frameType)
{
    std::vector<const ReaderTest::Frame*> out;
    for (const ReaderTest::Frame& f : driver.sink.frames) {
        if (f.info.frametype == frameType)
            out.push_back(&f);
    }
    return out;
}

Bytes joinedBodies(const std::vector<const ReaderTest::Frame*>& frames)
{
    Bytes out;
    for (const ReaderTest::Frame* f : frames)
        out.insert(out.end(), f->body.begin(), f->body.end());
    return out;
}

namespace {

// ffmpeg's copy of one video stream of a file and ffprobe's frames of it.
struct VideoReference {
    Bytes file; // the file it was made from, to know it again
    std::string rawFormat;
    int videoIndex = -1;
    Bytes raw;
    std::vector<MediaTools::ProbeFrame> probed;
    MediaTools::ProbeStream stream;
};

// A test feeds one file in several ways (piece sizes, damage) and checks
// each outcome against the same reference: it is made once per file and
// stream, not once per check. Known by the file's bytes, not its name, as
// tests write one name over with the next case.
const VideoReference& videoReference(const std::string& path, const std::string& rawFormat, int videoIndex)
{
    static VideoReference last;
    Bytes file = MediaTools::readFile(path);
    if (last.videoIndex == videoIndex && last.rawFormat == rawFormat && last.file == file && !last.probed.empty())
        return last;
    last = VideoReference();
    MediaTools::TempDir dir;
    const std::string raw = dir.file("video." + rawFormat);
    if (!makeStream("-i '" + path + "' -map 0:v:" + std::to_string(videoIndex) + " -c copy -f " + rawFormat, raw))
        return last;
    last.probed = MediaTools::probeFrames(raw);
    last.stream = MediaTools::probeStream(raw);
    last.raw = MediaTools::readFile(raw);
    last.file = std::move(file);
    last.rawFormat = rawFormat;
    last.videoIndex = videoIndex;
    return last;
}

} // namespace

void expectVideoLikeFfprobe(const std::vector<const ReaderTest::Frame*>& video, const std::string& path,
                            bool codedSize, const std::string& rawFormat, int videoIndex)
{
    const VideoReference& ref = videoReference(path, rawFormat, videoIndex);
    const std::vector<MediaTools::ProbeFrame>& probed = ref.probed;
    ASSERT_FALSE(probed.empty()) << "ffmpeg's copy of video stream " << videoIndex << " of " << path;
    ASSERT_EQ(video.size(), probed.size());
    for (size_t k = 0; k < video.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const auto& f = video[k]->info;
        EXPECT_EQ(f.framesubtype, subTypeOf(probed[k].type));
        EXPECT_EQ(f.framesubtype == 0, probed[k].key);
        EXPECT_EQ(f.width, codedSize ? ref.stream.codedWidth : probed[k].width);
        EXPECT_EQ(f.height, codedSize ? ref.stream.codedHeight : probed[k].height);
    }
    EXPECT_TRUE(joinedBodies(video) == ref.raw);
}

std::vector<Bytes> startCodeUnits(const Bytes& d)
{
    std::vector<Bytes> units;
    size_t begin = 0;
    bool inUnit = false;
    auto close = [&](size_t end) {
        while (end > begin && d[end - 1] == 0)
            --end;
        units.emplace_back(d.begin() + long(begin), d.begin() + long(end));
    };
    for (size_t i = 0; i + 3 <= d.size(); ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        if (inUnit)
            close(i);
        begin = i + 3;
        inUnit = true;
        i += 2;
    }
    if (inUnit)
        close(d.size());
    return units;
}

void expectFramesArePackets(const std::vector<const ReaderTest::Frame*>& video, const std::string& path,
                            const std::string& rawFormat, int videoIndex)
{
    const VideoReference& ref = videoReference(path, rawFormat, videoIndex);
    MediaTools::TempDir dir;
    const std::string raw = dir.file("video." + rawFormat);
    {
        FILE* f = std::fopen(raw.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(ref.raw.data(), 1, ref.raw.size(), f);
        std::fclose(f);
    }
    const std::vector<MediaTools::ProbePacket> packets = MediaTools::probePackets(raw, "v:0");
    ASSERT_FALSE(packets.empty());
    ASSERT_EQ(video.size(), packets.size());
    for (size_t k = 0; k < video.size(); ++k) {
        const MediaTools::ProbePacket& p = packets[k];
        ASSERT_GE(p.pos, 0);
        ASSERT_LE(size_t(p.pos) + size_t(p.size), ref.raw.size());
        const Bytes packet(ref.raw.begin() + long(p.pos), ref.raw.begin() + long(p.pos + p.size));
        EXPECT_TRUE(startCodeUnits(video[k]->body) == startCodeUnits(packet))
            << "frame " << k << ": " << video[k]->body.size() << " bytes, packet " << p.size << " bytes";
    }
}

void expectSameFrames(const std::vector<ReaderTest::Frame>& got, const std::vector<ReaderTest::Frame>& want)
{
    using namespace Zolva::StreamParser;
    ASSERT_EQ(got.size(), want.size());
    // Everything a client sees of the record, the bytes aside.
    auto mapOf = [](SP_FRAME_INFO f) {
        f.frameptr = f.bodyptr = nullptr;
        FrameInfoMap map;
        FrameDataRef ref;
        fillFrameProperties(ref, &f, nullptr, nullptr, map);
        map["truncated"] = f.truncated;
        return map;
    };
    for (size_t k = 0; k < got.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_TRUE(got[k].bytes == want[k].bytes);
        EXPECT_TRUE(got[k].body == want[k].body);
        EXPECT_EQ(mapOf(got[k].info), mapOf(want[k].info));
    }
}

} // namespace ContainerCheck
