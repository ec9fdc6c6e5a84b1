// The Matroska analyzer against files of ffmpeg and mkvmerge (unlaced and
// Xiph-laced AAC, PCM, MP3, H.264 and MPEG-4): every frame lies where
// mkvinfo puts it, with its size plus the prefix the analyzer adds; video
// decodes like the file, AAC is ffmpeg's ADTS stream, H.264 holds the
// units of ffmpeg's start-code stream. Hand-built files show the walk's
// layouts (SeekHeads before, after and twice, none, unknown sizes, a zero
// byte, a Cluster above one read), how frames are assembled, and damaged
// copies end cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/mkv/MkvElements.h"
#include "mediaparser/fileanalzyer/tests/MkvBuilder.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/MediaTools.h"

namespace vl_test_MkvFileTest {
namespace {

using namespace Zolva::StreamParser;
using namespace FileTest;
using MkvBuild::be;
using MkvBuild::cat;
using MkvBuild::element;
using MkvBuild::text;

struct InfoFrame {
    bool key;
    int track;
    int size;
    int64_t position;
};

// Frames as `mkvinfo -s -P` lists them (after lacing).
std::vector<InfoFrame> mkvinfoFrames(const std::string& path)
{
    std::vector<InfoFrame> out;
    std::istringstream lines(MediaTools::runCommand("mkvinfo -s -P '" + path + "' 2>/dev/null"));
    const std::regex line(R"(^(\w) frame, track (\d+), .* size (\d+), .*position (\d+))");
    std::string l;
    std::smatch m;
    while (std::getline(lines, l))
        if (std::regex_search(l, m, line))
            out.push_back({m[1] == "I", std::stoi(m[2]), std::stoi(m[3]), std::stoll(m[4])});
    return out;
}

// NAL units of an Annex B stream, trailing zero bytes dropped.
std::vector<Bytes> nalUnits(const Bytes& s)
{
    std::vector<Bytes> out;
    size_t i = 0;
    auto startAt = [&](size_t k) { return k + 3 <= s.size() && s[k] == 0 && s[k + 1] == 0 && s[k + 2] == 1; };
    while (i < s.size() && !startAt(i))
        ++i;
    while (i < s.size()) {
        const size_t begin = i + 3;
        size_t end = begin;
        while (end < s.size() && !startAt(end))
            ++end;
        size_t last = end;
        while (last > begin && s[last - 1] == 0)
            --last;
        out.emplace_back(s.begin() + long(begin), s.begin() + long(last));
        i = end;
    }
    return out;
}

class MkvFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!MediaTools::haveTool("ffmpeg") || !MediaTools::haveTool("mkvmerge") || !MediaTools::haveTool("mkvinfo"))
            GTEST_SKIP() << "ffmpeg or mkvtoolnix not installed";
    }
    MediaTools::TempDir m_dir;
};

TEST_F(MkvFileTest, FramesLieWhereMkvinfoPutsThem)
{
    const std::string sources = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 4 ";
    const std::string h264 = "-c:v libx264 -g 25 -bf 0 ";
    const std::string a = m_dir.file("a.mkv");
    ASSERT_TRUE(ffmpeg(sources + h264 + "-c:a aac", a));
    const struct {
        const char* name;
        const char* make; // ffmpeg arguments, or mkvmerge options over a.mkv
        bool merge;
        int32_t videoType;
        int32_t audioType;
        const char* rawVideo;
    } kVariants[] = {
        {"ffmpeg aac", nullptr, false, 4, 26, "h264"},
        {"mkvmerge laced", "", true, 4, 26, "h264"},
        {"mkvmerge unlaced", "--disable-lacing", true, 4, 26, "h264"},
        {"pcm", "-c:v libx264 -g 25 -bf 0 -c:a pcm_s16le", false, 4, 7, "h264"},
        {"mp3", "-c:v libx264 -g 25 -bf 0 -c:a libmp3lame", false, 4, 33, "h264"},
        {"mpeg4", "-c:v mpeg4 -g 25 -c:a aac", false, 1, 26, "m4v"},
    };
    for (const auto& v : kVariants) {
        SCOPED_TRACE(v.name);
        std::string path = a;
        if (v.merge) {
            path = m_dir.file("m.mkv");
            int rc = -1;
            MediaTools::runCommand(std::string("mkvmerge -q --compression -1:none ") + v.make + " -o '" + path + "' '" +
                                       a + "'",
                                   &rc);
            ASSERT_EQ(rc, 0);
        } else if (v.make) {
            path = m_dir.file("v.mkv");
            ASSERT_TRUE(ffmpeg(sources + v.make, path));
        }
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(19));
        ASSERT_TRUE(analyzer);
        IndexRecorder rec;
        ASSERT_EQ(indexFile(*analyzer, path, rec), 0);
        std::vector<InfoFrame> want = mkvinfoFrames(path);
        ASSERT_EQ(rec.frames.size(), want.size());
        ASSERT_GT(want.size(), 100u);
        // mkvinfo places frames of BlockGroups a few bytes late; ffprobe
        // gives each block's data start, which unlaced frames follow by 4.
        const std::vector<MediaTools::StreamPacket> packets = MediaTools::probeAllPackets(path);
        ASSERT_EQ(packets.size(), want.size());
        for (size_t n = 0; n < want.size(); ++n) {
            EXPECT_EQ(packets[n].size, want[n].size) << n;
            const bool laced = (n > 0 && packets[n - 1].pos == packets[n].pos) ||
                               (n + 1 < packets.size() && packets[n + 1].pos == packets[n].pos);
            if (laced)
                EXPECT_GT(want[n].position, packets[n].pos + 4) << n;
            else
                want[n].position = packets[n].pos + 4;
        }

        Bytes video;
        Bytes audio;
        int prefix = -1;
        uint32_t counts[2] = {0, 0};
        uint32_t keys = 0;
        for (size_t n = 0; n < want.size(); ++n) {
            SCOPED_TRACE(n);
            const IndexedFrame& f = rec.frames[n];
            const InfoFrame& w = want[n];
            EXPECT_EQ(f.entry.frameOffset, w.position);
            EXPECT_EQ(f.entry.bodyOffset, w.position);
            EXPECT_EQ(f.info.streamtype, 19);
            EXPECT_EQ(f.info.frametype, w.track);
            EXPECT_EQ(f.info.timestamp, 0);
            EXPECT_TRUE(f.bytes == f.body);
            ++counts[w.track - 1];
            EXPECT_EQ(f.info.frameseq, int32_t(counts[w.track - 1]));
            if (w.track == 1) {
                EXPECT_EQ(f.info.encodetype, v.videoType);
                EXPECT_EQ(f.info.framesubtype == 0, w.key);
                EXPECT_EQ(f.info.width, 320);
                EXPECT_EQ(f.info.height, 240);
                int extra = 0;
                if (w.key) {
                    ++keys;
                    if (prefix < 0)
                        prefix = f.info.framedatalen - w.size;
                    extra = prefix;
                }
                EXPECT_EQ(f.info.framedatalen, w.size + extra);
                video.insert(video.end(), f.bytes.begin(), f.bytes.end());
            } else {
                EXPECT_EQ(f.info.encodetype, v.audioType);
                EXPECT_EQ(f.info.samplespersec, 48000);
                EXPECT_EQ(f.info.framedatalen, w.size + (v.audioType == 26 ? 7 : 0));
                audio.insert(audio.end(), f.bytes.begin(), f.bytes.end());
            }
        }
        EXPECT_GT(prefix, 0);
        EXPECT_EQ(rec.infoCalls, 1);
        EXPECT_EQ(rec.info.videocount, counts[0]);
        EXPECT_EQ(rec.info.audiocount, counts[1]);
        EXPECT_EQ(rec.info.framecount, counts[0] + counts[1]);
        EXPECT_EQ(rec.info.keyframecount, keys);
        EXPECT_EQ(rec.info.fileduration, counts[0] / 25);
        int32_t mask = 0;
        ASSERT_EQ(analyzer->countByType(1, &mask), 0);
        EXPECT_EQ(uint32_t(mask), keys);

        // Read back as indexed, in another order than the index.
        for (size_t n = want.size(); n-- > 0;) {
            IndexedFrame back;
            ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0) << n;
            EXPECT_TRUE(back.bytes == rec.frames[n].bytes) << n;
            EXPECT_EQ(back.info.framesubtype, rec.frames[n].info.framesubtype) << n;
        }
        IndexedFrame none;
        EXPECT_EQ(readBack(*analyzer, int32_t(want.size()), none), 17);

        const std::string raw = m_dir.file(std::string("v.") + v.rawVideo);
        ASSERT_TRUE(writeBytes(raw, video));
        const std::string md5 = decodedVideoMd5(path);
        EXPECT_FALSE(md5.empty());
        EXPECT_EQ(decodedVideoMd5(raw, std::string("-f ") + v.rawVideo), md5);
        if (v.videoType == 4) {
            // The same units as ffmpeg's start-code stream (which puts the
            // parameter sets elsewhere in a key frame).
            const std::string annexb = m_dir.file("ref.h264");
            ASSERT_TRUE(ffmpeg("-i '" + path + "' -map 0:v -c copy -bsf:v h264_mp4toannexb -f h264", annexb));
            std::vector<Bytes> ours = nalUnits(video);
            std::vector<Bytes> theirs = nalUnits(MediaTools::readFile(annexb));
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            EXPECT_TRUE(ours == theirs);
        }
        if (v.audioType == 26) {
            const std::string adts = m_dir.file("a.aac");
            ASSERT_TRUE(ffmpeg("-i '" + path + "' -vn -c copy -f adts", adts));
            EXPECT_TRUE(audio == MediaTools::readFile(adts));
        }
    }
}

const Bytes kSpsA{0x67, 0x42, 0x00, 0x1E, 0xAA};
const Bytes kPpsA{0x68, 0xAA};
const Bytes kSpsB{0x67, 0x42, 0x00, 0x1E, 0xBB, 0xBB};
const Bytes kPpsB{0x68, 0xBB};
const Bytes kSei{0x06, 0x05, 0x01, 0x11};
const Bytes kIdr{0x65, 0x88, 0x84, 0x21};
const Bytes kSlice{0x41, 0x9A, 0x02};

Bytes lengthPrefixed(const std::vector<Bytes>& units)
{
    Bytes out;
    putLengthPrefixed(out, units);
    return out;
}

Bytes blockData(int track, uint8_t flags, const Bytes& payload)
{
    Bytes b{uint8_t(0x80 | track), 0, 0, flags};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

Bytes simpleBlock(int track, bool key, const Bytes& payload)
{
    return element(MkvId::SimpleBlock, blockData(track, key ? 0x80 : 0, payload));
}

Bytes blockGroup(int track, const Bytes& payload)
{
    return element(MkvId::BlockGroup, element(MkvId::Block, blockData(track, 0, payload)));
}

Bytes tracks(const Bytes& aacConfig, const Bytes& frequency, size_t avccKept = SIZE_MAX)
{
    Bytes avcc{1, 0x42, 0x00, 0x1E, 0xFF, 0xE1};
    putBE(avcc, kSpsA.size(), 2);
    avcc.insert(avcc.end(), kSpsA.begin(), kSpsA.end());
    avcc.push_back(1);
    putBE(avcc, kPpsA.size(), 2);
    avcc.insert(avcc.end(), kPpsA.begin(), kPpsA.end());
    avcc.resize(std::min(avcc.size(), avccKept));
    return element(
        MkvId::Tracks,
        cat({element(MkvId::TrackEntry,
                     cat({element(MkvId::TrackNumber, {1}), element(MkvId::CodecID, text("V_MPEG4/ISO/AVC")),
                          element(MkvId::CodecPrivate, avcc),
                          element(MkvId::Video, cat({element(MkvId::PixelWidth, be(64, 1)),
                                                     element(MkvId::PixelHeight, be(48, 1))}))})),
             element(MkvId::TrackEntry,
                     cat({element(MkvId::TrackNumber, {2}), element(MkvId::CodecID, text("A_AAC")),
                          element(MkvId::CodecPrivate, aacConfig),
                          element(MkvId::Audio, cat({element(MkvId::Channels, {2}),
                                                     element(MkvId::SamplingFrequency, frequency)}))}))}));
}

Bytes seekHead(uint32_t id, size_t position)
{
    return element(MkvId::SeekHead, element(MkvId::Seek, cat({element(MkvId::SeekID, be(id, 4)),
                                                               element(MkvId::SeekPosition, be(position, 4))})));
}

const Bytes kEbmlHeader = element(MkvId::Ebml, element(0x4282, text("matroska")));
const Bytes kInfo = element(0x1549A966, element(0x2AD7B1, be(1000000, 3)));

Bytes file(const Bytes& children)
{
    return cat({kEbmlHeader, element(MkvId::Segment, children)});
}

TEST_F(MkvFileTest, FramesAreAssembledFromTheirBlocks)
{
    Bytes aac(200);
    for (size_t i = 0; i < aac.size(); ++i)
        aac[i] = uint8_t(i);
    Bytes cutUnit = lengthPrefixed({kSlice});
    cutUnit.insert(cutUnit.end(), {0, 0, 9}); // a length in the last three bytes
    const Bytes cluster = element(
        MkvId::Cluster,
        cat({element(0xE7, {0}),
             simpleBlock(1, true, lengthPrefixed({kSpsA, kPpsA, kIdr})),  // 0: begins with the track's sets
             simpleBlock(1, false, lengthPrefixed({kSlice})),             // 1
             blockGroup(1, lengthPrefixed({kSei, kIdr})),                 // 2: key by its first slice
             blockGroup(1, lengthPrefixed({kSei, kSlice})),               // 3
             simpleBlock(1, true, lengthPrefixed({kSei, kSpsB, kPpsB, kIdr})), // 4: other sets, not first
             simpleBlock(1, false, cutUnit),                              // 5
             simpleBlock(2, true, aac),                                   // 6
             simpleBlock(3, true, Bytes{1, 2, 3})}));                     // 7: no such track
    struct Want {
        int32_t type;
        int32_t subtype;
        Bytes bytes;
    };
    Bytes adts{0xFF, 0xF1, 0x50, 0x80, 0x19, 0xFF, 0xFC};
    adts.insert(adts.end(), aac.begin(), aac.end());
    Bytes cutOut = startCodes({kSlice});
    cutOut.insert(cutOut.end(), {0, 0, 9});
    const Want kWant[] = {
        {1, 0, startCodes({kSpsA, kPpsA, kIdr})},
        {1, 1, startCodes({kSlice})},
        {1, 0, startCodes({kSpsA, kPpsA, kSei, kIdr})},
        {1, 1, startCodes({kSei, kSlice})},
        {1, 0, startCodes({kSpsA, kPpsA, kSei, kSpsB, kPpsB, kIdr})},
        {1, 1, cutOut},
        {2, 0, adts},
        {0, 0, Bytes{1, 2, 3}},
    };
    // AAC LC 44.1 kHz stereo; the frequency stored as a 4-byte float.
    const Bytes bytes = file(cat({kInfo, tracks({0x12, 0x10}, MkvBuild::floatBE(44100.0f)), cluster}));
    const std::string path = m_dir.file("hand.mkv");
    ASSERT_TRUE(writeBytes(path, bytes));
    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(19));
    IndexRecorder rec;
    ASSERT_EQ(indexFile(*analyzer, path, rec), 0);
    ASSERT_EQ(rec.frames.size(), 8u);
    for (size_t n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        const Want& w = kWant[n];
        for (const IndexedFrame* f : {&rec.frames[n]}) {
            EXPECT_EQ(f->info.frametype, w.type);
            EXPECT_EQ(f->info.framesubtype, w.subtype);
            EXPECT_EQ(f->bytes, w.bytes);
            EXPECT_EQ(f->info.framedatalen, int32_t(w.bytes.size()));
        }
        IndexedFrame back;
        ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0);
        EXPECT_EQ(back.bytes, w.bytes);
        EXPECT_EQ(back.info.framesubtype, w.subtype);
    }
    EXPECT_EQ(rec.frames[6].info.samplespersec, 44100);
    EXPECT_EQ(rec.frames[6].info.channels, 2);
    EXPECT_EQ(rec.frames[6].info.bitspersample, 16);
    EXPECT_EQ(rec.frames[0].info.width, 64);
    EXPECT_EQ(rec.info.keyframecount, 3u);
    EXPECT_EQ(rec.info.videocount, 6u);
    EXPECT_EQ(rec.info.audiocount, 1u);

    // A configuration too short for what its codec reads gives nothing:
    // no ADTS header, no parameter sets.
    const Bytes shortFile = file(cat({tracks({0x12}, MkvBuild::doubleBE(8000.0), 10), cluster}));
    ASSERT_TRUE(writeBytes(path, shortFile));
    std::unique_ptr<IFileAnalzyer> second(createFileAnalyzer(19));
    IndexRecorder rec2;
    ASSERT_EQ(indexFile(*second, path, rec2), 0);
    ASSERT_EQ(rec2.frames.size(), 8u);
    EXPECT_EQ(rec2.frames[6].bytes, aac);
    EXPECT_EQ(rec2.frames[2].bytes, startCodes({kSei, kIdr}));
    EXPECT_EQ(rec2.frames[2].info.framesubtype, 0);
}

TEST_F(MkvFileTest, TheWalkCoversEveryLayoutAndNeverLoops)
{
    const Bytes track = tracks({0x12, 0x10}, MkvBuild::doubleBE(48000.0));
    const Bytes cluster = element(MkvId::Cluster, cat({simpleBlock(1, true, lengthPrefixed({kIdr})),
                                                       simpleBlock(2, true, Bytes(20, 7)),
                                                       simpleBlock(1, false, lengthPrefixed({kSlice}))}));
    const Bytes garbage{0x00, 0x00, 0x00, 0x00};
    // A SeekHead of fixed size in front: Tracks lies behind it and `before`.
    auto seekFirst = [&](const Bytes& before, const Bytes& rest) {
        const size_t at = seekHead(MkvId::Tracks, 0).size() + before.size();
        return cat({seekHead(MkvId::Tracks, at), before, track, rest});
    };
    Bytes unknownSegment = cat({kEbmlHeader, be(MkvId::Segment, 4), Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                kInfo, track, cluster});
    Bytes unknownCluster = file(cat({track, be(MkvId::Cluster, 4), Bytes{0xFF}, simpleBlock(2, true, Bytes(5, 1))}));
    Bytes big(3 * 1024 * 1024, 0x33);
    big[0] = 0x41;
    const Bytes bigCluster = element(MkvId::Cluster, simpleBlock(1, false, lengthPrefixed({big})));
    const Bytes whole = file(cat({kInfo, track, cluster}));
    const struct {
        const char* name;
        Bytes bytes;
        int status;
        size_t frames;
    } kCases[] = {
        {"no SeekHead", whole, 0, 3},
        // The bytes between the SeekHead and Tracks are never visited.
        {"SeekHead first", file(seekFirst(garbage, cluster)), 0, 3},
        {"SeekHead after Tracks", file(cat({kInfo, track, seekHead(MkvId::Tracks, kInfo.size()), cluster})), 0, 3},
        {"two SeekHeads", file(seekFirst(kInfo, cat({seekHead(MkvId::Tracks, 0), cluster, seekHead(MkvId::Tracks, 0)}))), 0, 3},
        {"SeekHead without Tracks", file(cat({seekHead(0x1549A966, 0), kInfo, track, cluster})), 0, 3},
        {"SeekHead to no Tracks", file(cat({seekHead(MkvId::Tracks, 1), kInfo, track, cluster})), 0, 3},
        {"Tracks twice", file(cat({track, cluster, track, cluster})), 0, 6},
        {"zero byte", file(cat({track, cluster, garbage, cluster})), 9, 3},
        {"unknown Segment size", unknownSegment, 0, 3},
        {"unknown Cluster size", unknownCluster, 9, 0},
        {"Cluster above one read", file(cat({track, bigCluster, cluster})), 0, 4},
        {"cut in the last block", Bytes(whole.begin(), whole.end() - 2), 9, 2},
        {"Segment without EBML header", element(MkvId::Segment, cat({track, cluster})), 0, 0},
        {"no header", Bytes(5000, 0x42), 8, 0},
        {"header only", kEbmlHeader, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = m_dir.file("layout.mkv");
        ASSERT_TRUE(writeBytes(path, c.bytes));
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(19));
        IndexRecorder rec;
        EXPECT_EQ(indexFile(*analyzer, path, rec), c.status);
        EXPECT_EQ(rec.frames.size(), c.frames);
        int progress = 0;
        analyzer->getProgress(&progress);
        EXPECT_EQ(progress, 100);
        for (size_t n = 0; n < rec.frames.size(); ++n) {
            IndexedFrame back;
            ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0) << n;
            EXPECT_TRUE(back.bytes == rec.frames[n].bytes) << n;
            if (rec.frames[n].info.framedatalen > 3 * 1024 * 1024) {
                EXPECT_EQ(back.bytes.back(), 0x33);
            }
        }
    }
}

TEST_F(MkvFileTest, FramesReadWhileIndexingAndDamagedCopies)
{
    const std::string path = m_dir.file("r.mkv");
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=160x120:rate=25 -f lavfi -i sine=sample_rate=8000 -t 2 "
                       "-c:v libx264 -g 10 -bf 0 -c:a aac",
                       path));
    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(19));
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        // Early frames, over and over, while the index grows.
        while (!done.load()) {
            int32_t count = 0;
            analyzer->countByType(-1, &count);
            for (int32_t n = 0; n < std::min(count, 8); ++n) {
                IndexedFrame f;
                if (readBack(*analyzer, n, f) == 0 && !f.bytes.empty())
                    ++reads;
            }
            std::this_thread::yield();
        }
    });
    IndexRecorder rec;
    rec.answer = [&](size_t k) {
        // Give the reader a chance at frames already indexed.
        if (k == 20)
            for (int i = 0; i < 1000 && reads.load() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    };
    EXPECT_EQ(indexFile(*analyzer, path, rec), 0);
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    for (size_t n = 0; n < 8; ++n) {
        IndexedFrame back;
        ASSERT_EQ(readBack(*analyzer, int32_t(n), back), 0);
        EXPECT_TRUE(back.bytes == rec.frames[n].bytes);
    }

    survivesDamage([] { return createFileAnalyzer(19); }, MediaTools::readFile(path), m_dir.path());
}

} // namespace
} // namespace vl_test_MkvFileTest
