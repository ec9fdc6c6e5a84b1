#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"

#include <gtest/gtest.h>

#include <cstdio>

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

} // namespace ContainerCheck
