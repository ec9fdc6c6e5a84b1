// The VOB reader against ffmpeg's DVD streams (MPEG-2 video with B frames,
// MP2 audio) in pieces of random sizes: the pictures are ffprobe's, the last
// one included, the audio packets are ffmpeg's audio copy stamped with their
// PTS. Packs of another size are skipped without holding the window, and
// hand-built packs show the labels, the stamps and the search for a pack's
// end across inputs.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "tests/support/MediaTools.h"

namespace vl_test_VOBStreamTest {

using namespace Zolva::StreamParser;
using namespace ContainerCheck;
using ReaderTest::Driver;

namespace {

// PTS of every MPEG audio PES packet of a DVD stream, one per pack.
std::vector<int64_t> audioPts(const Bytes& d)
{
    std::vector<int64_t> out;
    for (size_t pack = 0; pack + 2048 <= d.size(); pack += 2048) {
        for (size_t i = pack + 14; i + 14 <= pack + 2048;) {
            const size_t length = size_t(d[i + 4]) << 8 | d[i + 5];
            if (d[i + 3] == 0xC0) {
                const uint8_t* p = &d[i + 9];
                out.push_back((d[i + 7] & 0x80) ? int64_t((p[0] >> 1) & 7) << 30 | int64_t(p[1]) << 22 |
                                                      int64_t(p[2] >> 1) << 15 | int64_t(p[3]) << 7 | (p[4] >> 1)
                                                : -1);
            }
            i += 6 + length;
        }
    }
    return out;
}

// A DVD pack: header, the packets, a padding packet up to 2048 bytes.
Bytes dvdPack(const std::vector<Bytes>& packets, size_t packSize = 2048)
{
    Bytes b = PsBuilder::packHeader(0);
    for (const Bytes& p : packets)
        PsBuilder::append(b, p);
    const size_t padding = packSize - b.size() - 6;
    PsBuilder::append(b, {0, 0, 1, 0xBE, uint8_t(padding >> 8), uint8_t(padding)});
    b.resize(packSize, 0xFF);
    return b;
}

// MPEG-2 pictures: a sequence header in front of an I picture, then P
// pictures; each picture start code is followed by its coding type.
Bytes pictures(int count)
{
    Bytes out = {0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13, 0xFF, 0xFF, 0xE0, 0x18};
    for (int k = 0; k < count; ++k) {
        PsBuilder::append(out, {0, 0, 1, 0x00, 0x00, uint8_t(k == 0 ? 0x08 : 0x10), 0xFF, 0xF8});
        PsBuilder::append(out, {0, 0, 1, 0x01});
        out.resize(out.size() + 300, uint8_t(0x11 + k));
    }
    return out;
}

std::vector<ReaderTest::Frame> readVob(const Bytes& data, size_t piece)
{
    Driver d(CStreamAnalyzer::createStreamAnalyzer(28));
    d.feedAll(data, piece);
    d.flush();
    return d.sink.frames;
}

} // namespace

TEST(VOBStreamFfmpeg, PicturesAndAudioOfADvdStreamInRandomPieces)
{
    if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::string path = dir.file("o.vob");
    ASSERT_TRUE(makeStream("-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 6 "
                           "-c:v mpeg2video -g 12 -bf 2 -c:a mp2 -f vob",
                           path));
    const Bytes data = MediaTools::readFile(path);
    const Bytes mp2 = ffmpegBytes("-i '" + path + "' -map 0:a -c copy -f mp2");
    const std::vector<int64_t> pts = audioPts(data);
    ASSERT_FALSE(mp2.empty());
    std::mt19937 rng(28);
    for (int round = 0; round < 2; ++round) {
        Driver driver(CStreamAnalyzer::createStreamAnalyzer(28));
        feedPieces(driver, data, 0, rng);
        driver.flush();
        const auto video = framesOfType(driver, 1);
        expectVideoLikeFfprobe(video, path, false, "mpeg2video");
        for (size_t k = 0; k < video.size(); ++k) {
            EXPECT_EQ(video[k]->info.streamtype, 28);
            EXPECT_EQ(video[k]->info.encodetype, 9);
            EXPECT_EQ(video[k]->info.deinterlace, 2);
            EXPECT_EQ(video[k]->info.rate, 25);
        }
        const auto audio = framesOfType(driver, 2);
        EXPECT_TRUE(joinedBodies(audio) == mp2);
        ASSERT_EQ(audio.size(), pts.size());
        for (size_t k = 0; k < audio.size(); ++k) {
            EXPECT_EQ(audio[k]->info.timestamp, pts[k] < 0 ? 0 : pts[k] / 90) << k;
            EXPECT_EQ(audio[k]->info.frameseq, int(k + 1));
            EXPECT_EQ(audio[k]->info.samplespersec, 16000);
            EXPECT_EQ(audio[k]->info.channels, 1);
            EXPECT_EQ(audio[k]->info.encodetype, 31);
        }
    }
}

TEST(VOBStreamFfmpeg, PacksOfAnotherSizeAreSkippedAndTheWalkGoesOn)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::string big = dir.file("big.vob");
    const std::string dvd = dir.file("dvd.vob");
    const std::string input = "-f lavfi -i testsrc2=size=352x288:rate=25 -f lavfi -i sine=sample_rate=48000 -t 2 "
                              "-c:v mpeg2video -c:a mp2 ";
    ASSERT_TRUE(makeStream(input + "-packetsize 4096 -f vob", big));
    ASSERT_TRUE(makeStream(input + "-f vob", dvd));
    const Bytes bigData = MediaTools::readFile(big);
    Bytes data = bigData;
    PsBuilder::append(data, MediaTools::readFile(dvd));

    Driver driver(CStreamAnalyzer::createStreamAnalyzer(28));
    for (size_t off = 0; off < bigData.size(); off += 1000) {
        driver.feed(data.data() + off, std::min<size_t>(1000, bigData.size() - off));
        // Never more than a pack and a piece held back.
        ASSERT_LT(driver.window().size(), 4096 + 1000 + 4) << off;
    }
    EXPECT_TRUE(driver.sink.frames.empty());
    driver.feedAll(Bytes(data.begin() + long(bigData.size()), data.end()), 1000);
    driver.flush();
    EXPECT_FALSE(framesOfType(driver, 1).empty());
    EXPECT_FALSE(framesOfType(driver, 2).empty());
}

TEST(VOBStream, AudioIsLabelledAndStampedAndPrivateDataIsDropped)
{
    const Bytes audio(400, 0x5A);
    Bytes data = dvdPack({PsBuilder::timedPes(0xC0, 90000, audio)});
    PsBuilder::append(data, dvdPack({PsBuilder::timedPes(0xBD, 90000, Bytes(200, 0x77))}));
    PsBuilder::append(data, dvdPack({PsBuilder::timedPes(0xC0, 180000, audio)}));
    const auto frames = readVob(data, data.size());
    ASSERT_EQ(frames.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const SP_FRAME_INFO& f = frames[k].info;
        EXPECT_EQ(f.frametype, 2);
        EXPECT_EQ(f.streamtype, 28);
        EXPECT_EQ(f.encodetype, 31);
        EXPECT_EQ(f.samplespersec, 16000);
        EXPECT_EQ(f.channels, 1);
        EXPECT_EQ(f.bitspersample, 16);
        EXPECT_EQ(f.frameseq, int(k + 1));
        EXPECT_EQ(f.timestamp, k == 0 ? 1000 : 2000);
        EXPECT_TRUE(frames[k].body == audio);
        EXPECT_EQ(frames[k].bytes.size(), 2048u);
    }
}

TEST(VOBStream, PicturesComeOutWholeWhereverTheInputIsSplit)
{
    // Pictures spread over video packs, the first of them without a PTS.
    const Bytes video = pictures(6);
    Bytes data;
    for (size_t off = 0, k = 0; off < video.size(); off += 900, ++k) {
        const Bytes part(video.begin() + long(off), video.begin() + long(std::min(video.size(), off + 900)));
        PsBuilder::Pes p;
        p.hasPts = k > 0;
        p.pts = 3600 * k;
        p.payload = part;
        PsBuilder::append(data, dvdPack({PsBuilder::pes(p)}));
    }
    const std::vector<ReaderTest::Frame> whole = readVob(data, data.size());
    ASSERT_EQ(whole.size(), 6u);
    EXPECT_EQ(whole[0].info.timestamp, 0);
    EXPECT_EQ(whole[0].info.framesubtype, 0);
    Bytes joined;
    for (const ReaderTest::Frame& f : whole) {
        EXPECT_EQ(f.info.frametype, 1);
        PsBuilder::append(joined, f.body);
    }
    EXPECT_TRUE(joined == video);
    EXPECT_GT(whole.back().info.timestamp, 0);
    // Two pieces, split at every point: a start code across the two is
    // found, and the pack-end search resumes where it stopped.
    for (size_t cut = 1; cut < data.size(); cut += cut % 2048 < 8 ? 1 : 7) {
        Driver d(CStreamAnalyzer::createStreamAnalyzer(28));
        d.feed(data.data(), cut);
        d.feed(data.data() + cut, data.size() - cut);
        d.flush();
        ASSERT_EQ(d.sink.frames.size(), whole.size()) << cut;
        for (size_t k = 0; k < whole.size(); ++k) {
            ASSERT_TRUE(d.sink.frames[k].body == whole[k].body) << cut;
            ASSERT_EQ(d.sink.frames[k].info.timestamp, whole[k].info.timestamp) << cut;
        }
    }
}

} // namespace vl_test_VOBStreamTest
