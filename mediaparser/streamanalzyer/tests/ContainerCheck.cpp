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

void expectVideoLikeFfprobe(const std::vector<const ReaderTest::Frame*>& video, const std::string& path,
                            bool codedSize, const std::string& rawFormat, int videoIndex)
{
    MediaTools::TempDir dir;
    const std::string raw = dir.file("video." + rawFormat);
    ASSERT_TRUE(makeStream("-i '" + path + "' -map 0:v:" + std::to_string(videoIndex) + " -c copy -f " + rawFormat, raw));
    const std::vector<MediaTools::ProbeFrame> probed = MediaTools::probeFrames(raw);
    const MediaTools::ProbeStream stream = MediaTools::probeStream(raw);
    ASSERT_FALSE(probed.empty());
    ASSERT_EQ(video.size(), probed.size());
    for (size_t k = 0; k < video.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const auto& f = video[k]->info;
        EXPECT_EQ(f.framesubtype, subTypeOf(probed[k].type));
        EXPECT_EQ(f.framesubtype == 0, probed[k].key);
        EXPECT_EQ(f.width, codedSize ? stream.codedWidth : probed[k].width);
        EXPECT_EQ(f.height, codedSize ? stream.codedHeight : probed[k].height);
    }
    EXPECT_TRUE(joinedBodies(video) == MediaTools::readFile(raw));
}

} // namespace ContainerCheck
