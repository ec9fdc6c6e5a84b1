// The FLV analyzer against ffmpeg's FLV files (H.264 with AAC or A-law,
// Sorenson H.263 with MP3): every frame is ffprobe's packet at its tag's
// start, with the prefix the reader adds (parameter sets on AVC key frames,
// ADTS headers on AAC, the audio header byte on other audio); frames read
// back as indexed, video decodes like the file, AAC is ffmpeg's ADTS
// stream. A hand-built file shows how frames are rebuilt from the last
// parameter sets and audio configuration, and damaged copies end cleanly.
#include <gtest/gtest.h>

#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/MediaTools.h"

namespace vl_test_FlvFileTest {
namespace {

using namespace Zolva::StreamParser;
using namespace FileTest;

struct Variant {
    const char* name;
    const char* codecs;
    const char* rawFormat;
    int32_t videoType;
    int32_t audioType;
    int audioPrefix;
};

// Frames that ffprobe lists: not the AVC sequence header or end tag.
bool isPacket(const IndexedFrame& f)
{
    return !(f.info.frametype == 1 && f.info.encodetype == 0);
}

class FlvFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("ffprobe"))
            GTEST_SKIP() << "ffmpeg not installed";
    }
    MediaTools::TempDir m_dir;
};

Bytes tag(int type, uint32_t timestamp, const Bytes& data)
{
    Bytes t{uint8_t(type)};
    putBE(t, data.size(), 3);
    putBE(t, timestamp & 0xFFFFFF, 3);
    t.push_back(uint8_t(timestamp >> 24));
    putBE(t, 0, 3);
    t.insert(t.end(), data.begin(), data.end());
    putBE(t, data.size() + 11, 4);
    return t;
}

Bytes avcSequenceHeader(const Bytes& sps, const Bytes& pps)
{
    Bytes d{0x17, 0, 0, 0, 0, 1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
    putBE(d, sps.size(), 2);
    d.insert(d.end(), sps.begin(), sps.end());
    d.push_back(1);
    putBE(d, pps.size(), 2);
    d.insert(d.end(), pps.begin(), pps.end());
    return d;
}

Bytes avcFrame(bool key, const std::vector<Bytes>& units)
{
    Bytes d{uint8_t(key ? 0x17 : 0x27), 1, 0, 0, 0};
    putLengthPrefixed(d, units);
    return d;
}

TEST_F(FlvFileTest, FramesAreFfprobesPacketsAtTheirTags)
{
    const std::string sources = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 ";
    const Variant kVariants[] = {
        {"h264 aac", "-c:v libx264 -g 25 -bf 0 -c:a aac", "h264", 4, 26, 7},
        {"flv1 mp3", "-c:v flv1 -g 25 -c:a libmp3lame -ar 44100", nullptr, 46, 0, 1},
        {"h264 alaw", "-c:v libx264 -g 25 -bf 0 -c:a pcm_alaw -ar 8000 -ac 1", "h264", 4, 14, 1},
    };
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        const std::string path = m_dir.file("a.flv");
        ASSERT_TRUE(ffmpeg(sources + v.codecs + " -f flv", path));
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(18));
        ASSERT_TRUE(analyzer);
        IndexRecorder rec;
        ASSERT_EQ(indexFile(*analyzer, path, rec), 0);

        std::vector<MediaTools::StreamPacket> packets[2];
        for (const MediaTools::StreamPacket& p : MediaTools::probeAllPackets(path))
            if (p.kind == 'v' || p.kind == 'a')
                packets[p.kind == 'v' ? 0 : 1].push_back(p);
        std::vector<size_t> ours[2];
        for (size_t n = 0; n < rec.frames.size(); ++n)
            if (isPacket(rec.frames[n]))
                ours[rec.frames[n].info.frametype == 1 ? 0 : 1].push_back(n);
        ASSERT_EQ(ours[0].size(), packets[0].size());
        ASSERT_EQ(ours[1].size(), packets[1].size());

        Bytes video;
        Bytes audio;
        int prefix = -1;
        for (int s = 0; s < 2; ++s) {
            for (size_t k = 0; k < ours[s].size(); ++k) {
                SCOPED_TRACE((s ? "audio " : "video ") + std::to_string(k));
                const IndexedFrame& f = rec.frames[ours[s][k]];
                const MediaTools::StreamPacket& p = packets[s][k];
                EXPECT_EQ(f.entry.frameOffset, p.pos);
                EXPECT_EQ(f.entry.bodyOffset, p.pos);
                EXPECT_EQ(f.info.timestamp, p.dtsMs);
                EXPECT_EQ(f.info.streamtype, 18);
                if (s == 0) {
                    EXPECT_EQ(f.info.encodetype, v.videoType);
                    EXPECT_EQ(f.info.framesubtype == 0, p.key);
                    int extra = 0;
                    if (f.info.framesubtype == 0 && v.videoType == 4) {
                        if (prefix < 0)
                            prefix = f.info.framedatalen - p.size;
                        extra = prefix;
                    }
                    EXPECT_EQ(f.info.framedatalen, p.size + extra);
                    video.insert(video.end(), f.bytes.begin(), f.bytes.end());
                } else {
                    if (v.audioType) {
                        EXPECT_EQ(f.info.encodetype, v.audioType);
                    }
                    EXPECT_EQ(f.info.framedatalen, p.size + v.audioPrefix);
                    audio.insert(audio.end(), f.bytes.begin(), f.bytes.end());
                }
            }
        }
        if (v.videoType == 4) {
            EXPECT_GT(prefix, 0);
        }

        for (size_t n = 0; n < rec.frames.size(); ++n) {
            IndexedFrame back;
            ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0) << n;
            EXPECT_EQ(back.info.framedatalen, rec.frames[n].info.framedatalen) << n;
            EXPECT_TRUE(back.bytes == rec.frames[n].bytes) << n;
        }
        IndexedFrame none;
        EXPECT_EQ(readBack(*analyzer, int32_t(rec.frames.size()), none), 17);

        if (v.rawFormat) {
            const std::string raw = m_dir.file(std::string("v.") + v.rawFormat);
            ASSERT_TRUE(writeBytes(raw, video));
            const std::string want = decodedVideoMd5(path);
            EXPECT_FALSE(want.empty());
            EXPECT_EQ(decodedVideoMd5(raw, std::string("-f ") + v.rawFormat), want);
        } else {
            // No elementary-stream format for Sorenson H.263: the frames are
            // ffmpeg's packets as they are.
            const std::string packetData = m_dir.file("v.bin");
            int rc = -1;
            MediaTools::runCommand("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:v -c copy -f data '" +
                                       packetData + "'",
                                   &rc);
            ASSERT_EQ(rc, 0);
            EXPECT_TRUE(video == MediaTools::readFile(packetData));
        }
        if (v.audioType == 26) {
            const std::string adts = m_dir.file("a.aac");
            int rc = -1;
            MediaTools::runCommand("ffmpeg -nostdin -v error -y -i '" + path + "' -map 0:a -c copy -f adts '" + adts +
                                       "'",
                                   &rc);
            ASSERT_EQ(rc, 0);
            EXPECT_TRUE(audio == MediaTools::readFile(adts));
        }
    }
}

TEST_F(FlvFileTest, FramesAreRebuiltFromTheLastParameterSetsAndConfiguration)
{
    const Bytes spsA{0x67, 0x42, 0x00, 0x1E, 0xAA};
    const Bytes ppsA{0x68, 0xAA};
    const Bytes spsB{0x67, 0x42, 0x00, 0x1E, 0xBB, 0xBB, 0xBB};
    const Bytes ppsB{0x68, 0xBB, 0xBB};
    const Bytes idr{0x65, 0x88, 0x84, 0x00, 0x33};
    const Bytes sei(300, 0x06);
    Bytes file{'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
    std::vector<size_t> starts;
    auto add = [&](const Bytes& t) {
        starts.push_back(file.size());
        file.insert(file.end(), t.begin(), t.end());
    };
    add(tag(9, 0, avcSequenceHeader(spsA, ppsA)));
    add(tag(9, 0, avcFrame(true, {idr})));                    // 1: no sets of its own
    add(tag(9, 40, avcFrame(true, {spsB, ppsB, idr})));       // 2: its own
    add(tag(9, 80, avcFrame(true, {sei, spsB, idr})));        // 3: its SPS starts too late
    add(tag(9, 120, avcSequenceHeader(spsB, ppsB)));
    add(tag(9, 160, avcFrame(true, {idr})));                  // 5
    add(tag(8, 0, {0xAF, 0, 0x12, 0x10}));                    // AAC LC, 44.1 kHz, stereo
    Bytes aac{0xAF, 1};
    aac.resize(100, 0x5A);
    add(tag(8, 23, aac));                                     // 7
    Bytes mp3{0x2F};
    mp3.resize(50, 0x11);
    add(tag(8, 46, mp3));                                     // 8
    add(tag(9, 0x1000000 + 5, avcFrame(false, {Bytes{0x41, 0x9A, 0x01}}))); // 9
    // Sorenson H.263 last: the reader keeps one video codec's state.
    Bytes h263{0x22};
    h263.resize(40, 0x22);
    add(tag(9, 200, h263)); // 10
    const std::string path = m_dir.file("hand.flv");
    ASSERT_TRUE(writeBytes(path, file));

    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(18));
    IndexRecorder rec;
    ASSERT_EQ(indexFile(*analyzer, path, rec), 0);
    ASSERT_EQ(rec.frames.size(), 10u);
    // While indexing, frame 1 had the first sequence header's sets.
    EXPECT_TRUE(rec.frames[1].bytes == startCodes({spsA, ppsA, idr}));

    // The AAC sequence header is read, not indexed.
    struct Want {
        size_t index;
        size_t tag;
        Bytes bytes;
    };
    Bytes adts{0xFF, 0xF1, 0x50, 0x80, 0x0D, 0x3F, 0xFC};
    adts.insert(adts.end(), aac.begin() + 2, aac.end());
    const Want kWant[] = {
        {1, 1, startCodes({spsB, ppsB, idr})},
        {2, 2, startCodes({spsB, ppsB, idr})},
        {3, 3, startCodes({spsB, ppsB, sei, spsB, idr})},
        {5, 5, startCodes({spsB, ppsB, idr})},
        {6, 7, adts},
        {7, 8, mp3},
        {8, 9, startCodes({Bytes{0x41, 0x9A, 0x01}})},
        {9, 10, Bytes(h263.begin() + 1, h263.end())},
    };
    for (const Want& w : kWant) {
        SCOPED_TRACE(w.index);
        IndexedFrame back;
        ASSERT_EQ(readBack(*analyzer, int32_t(w.index), back), 0);
        EXPECT_EQ(back.entry.frameOffset, int64_t(starts[w.tag]));
        EXPECT_EQ(back.bytes, w.bytes);
        EXPECT_EQ(back.info.framedatalen, int32_t(w.bytes.size()));
    }
    EXPECT_EQ(rec.frames[8].info.timestamp, 0x1000005);

    // A file cut inside a tag: the rebuild ends at the bytes that are there.
    Bytes cut(file.begin(), file.begin() + long(starts[3] + 16 + 4 + 100));
    ASSERT_TRUE(writeBytes(path, cut));
    IndexedFrame back;
    ASSERT_EQ(readBack(*analyzer, 3, back), 0);
    EXPECT_TRUE(back.bytes == startCodes({spsB, ppsB}));
    cut.resize(starts[5] - 2);
    ASSERT_TRUE(writeBytes(path, cut));
    EXPECT_EQ(readBack(*analyzer, 6, back), kSPReadFailed);
}

TEST_F(FlvFileTest, DamagedCopiesEndCleanly)
{
    const std::string path = m_dir.file("d.flv");
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=sample_rate=8000 -t 1 "
                       "-c:v libx264 -g 10 -bf 0 -c:a aac -f flv",
                       path));
    survivesDamage([] { return createFileAnalyzer(18); }, MediaTools::readFile(path), m_dir.path());
}

} // namespace
} // namespace vl_test_FlvFileTest
