// The Matroska writer's layout, read back by an EBML walker of the test's own:
// the fixed header area, clusters and their timecodes, block flags and cue
// points, the track list, and what it refuses or mends (frames beyond its
// buffer, track lists beyond their area, ADTS lengths beyond the frame, audio
// without a rate, a full cue table).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "streampackage/mkvpacket/MkvPacket.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "streampackage/tool/Package.h"

namespace vl_test_MkvPacketTest {

using namespace Zolva::StreamPackage;
using namespace WriterTest;

namespace {

constexpr size_t S = 59;

struct Element {
    uint32_t id = 0;
    size_t offset = 0;  // of the ID
    size_t data = 0;    // of the content
    uint64_t size = 0;
    size_t sizeLength = 0;
    size_t end() const { return data + size_t(size); }
};

// A variable-length integer; `keepMarker` for IDs.
uint64_t vint(const Bytes& b, size_t at, size_t& length, bool keepMarker)
{
    const uint8_t first = b.at(at);
    length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1)))) {
        ++length;
    }
    EXPECT_LE(length, 8u) << "bad vint at " << at;
    uint64_t v = keepMarker ? first : first & (0xFF >> length);
    for (size_t i = 1; i < length; ++i) {
        v = v << 8 | b.at(at + i);
    }
    return v;
}

std::vector<Element> children(const Bytes& b, size_t begin, size_t end)
{
    std::vector<Element> out;
    size_t p = begin;
    while (p < end) {
        Element e;
        size_t n = 0;
        e.offset = p;
        e.id = uint32_t(vint(b, p, n, true));
        p += n;
        e.size = vint(b, p, e.sizeLength, false);
        p += e.sizeLength;
        e.data = p;
        out.push_back(e);
        p = e.end();
    }
    EXPECT_EQ(p, end) << "elements overrun their parent";
    return out;
}

std::vector<Element> children(const Bytes& b, const Element& parent)
{
    return children(b, parent.data, parent.end());
}

uint64_t uintOf(const Bytes& b, const Element& e)
{
    uint64_t v = 0;
    for (size_t i = 0; i < e.size; ++i) {
        v = v << 8 | b.at(e.data + i);
    }
    return v;
}

const Element* find(const std::vector<Element>& list, uint32_t id)
{
    for (const Element& e : list) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

struct Block {
    uint64_t track;
    int64_t time;  // cluster timecode + relative
    bool key;
    size_t offset;  // of the block element
    Bytes payload;
    size_t cluster;  // index in Parsed::clusters
};

struct Parsed {
    std::vector<Element> segment;     // children of the segment
    std::vector<Element> clusters;
    std::vector<uint64_t> clusterTimecodes;
    std::vector<size_t> timecodeSizes;
    std::vector<Block> blocks;
    std::vector<Element> trackEntries;
    uint64_t segmentSize = 0;
};

Parsed parse(const Bytes& b)
{
    Parsed p;
    const std::vector<Element> top = children(b, 0, b.size());
    EXPECT_EQ(top.size(), 2u);
    if (top.size() != 2) {
        return p;
    }
    EXPECT_EQ(top[0].id, 0x1A45DFA3u);
    EXPECT_EQ(top[1].id, 0x18538067u);
    EXPECT_EQ(top[1].data, S);
    p.segmentSize = top[1].size;
    p.segment = children(b, top[1]);
    for (const Element& e : p.segment) {
        if (e.id == 0x1654AE6B) {
            p.trackEntries = children(b, e);
        }
        if (e.id != 0x1F43B675) {
            continue;
        }
        p.clusters.push_back(e);
        const std::vector<Element> content = children(b, e);
        EXPECT_FALSE(content.empty());
        EXPECT_EQ(content[0].id, 0xE7u);
        const uint64_t timecode = uintOf(b, content[0]);
        p.clusterTimecodes.push_back(timecode);
        p.timecodeSizes.push_back(size_t(content[0].size));
        for (size_t k = 1; k < content.size(); ++k) {
            const Element& s = content[k];
            EXPECT_EQ(s.id, 0xA3u);
            size_t n = 0;
            Block block;
            block.track = vint(b, s.data, n, false);
            block.time = int64_t(timecode) + int16_t(b.at(s.data + n) << 8 | b.at(s.data + n + 1));
            block.key = b.at(s.data + n + 2) & 0x80;
            block.offset = s.offset;
            block.payload.assign(b.begin() + std::ptrdiff_t(s.data + n + 3), b.begin() + std::ptrdiff_t(s.end()));
            block.cluster = p.clusters.size() - 1;
            p.blocks.push_back(block);
        }
    }
    return p;
}

struct Writer {
    Writer()
    {
        out.attach(mkv);
        mkv.Init();
        EXPECT_EQ(mkv.PackageBegin(nullptr, nullptr), kSGOk);
    }
    int video(Bytes data, int32_t subType, int32_t rate = 25, int32_t encodeType = 4)
    {
        SGFrameInfo d = videoFrame(data, encodeType, subType, 0, rate);
        return mkv.InputData(&d);
    }
    int audio(Bytes data, int32_t sampleRate = 48000)
    {
        SGFrameInfo d = audioFrame(data, 26, sampleRate, 0);
        return mkv.InputData(&d);
    }
    const Bytes& finish()
    {
        EXPECT_EQ(mkv.PackageEnd(nullptr, nullptr), kSGOk);
        return out.file;
    }
    CMkvPacket mkv;
    Output out;
};

// ADTS frame: AAC LC, mono, the frequency index given, `length` bytes, and
// the length the header announces.
Bytes adts(size_t length, size_t announced, uint8_t frequency = 3)
{
    Bytes f(length, 0x33);
    const uint8_t header[7] = {0xFF, 0xF1, uint8_t(0x40 | frequency << 2), uint8_t(0x40 | announced >> 11),
                               uint8_t(announced >> 3), uint8_t((announced & 7) << 5 | 0x1F), 0xFC};
    std::memcpy(f.data(), header, std::min(length, sizeof(header)));
    return f;
}

}  // namespace

TEST(MkvPacket, FileWithoutFrames)
{
    Writer w;
    const Bytes& f = w.finish();
    ASSERT_EQ(f.size(), S + 1000 + 12);
    EXPECT_EQ(Bytes(f.begin() + 31, f.begin() + 39), (Bytes{'m', 'a', 't', 'r', 'o', 's', 'k', 'a'}));
    const Parsed p = parse(f);
    EXPECT_EQ(p.segmentSize, 1012u);
    ASSERT_EQ(p.segment.size(), 6u);
    const uint32_t ids[] = {0x114D9B74, 0xEC, 0x1549A966, 0x1654AE6B, 0xEC, 0x1C53BB6B};
    const size_t offsets[] = {S, S + 56, S + 500, S + 562, S + 574, S + 1000};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(p.segment[k].id, ids[k]) << k;
        EXPECT_EQ(p.segment[k].offset, offsets[k]) << k;
    }
    EXPECT_EQ(p.segment[2].end() - p.segment[2].offset, 62u);
    EXPECT_EQ(p.segment[3].size, 0u);                               // no track entries
    EXPECT_EQ(p.segment[4].end() - p.segment[4].offset, 426u);      // the Void to the first cluster
    EXPECT_EQ(p.segment[5].size, 0u);                               // no cue points

    // The seek head names Info, Tracks and Cues at their places from S.
    std::map<uint64_t, uint64_t> seeks;
    for (const Element& seek : children(f, p.segment[0])) {
        const std::vector<Element> c = children(f, seek);
        seeks[uintOf(f, c.at(0))] = uintOf(f, c.at(1));
    }
    EXPECT_EQ(seeks, (std::map<uint64_t, uint64_t>{{0x1549A966, 500}, {0x1654AE6B, 562}, {0x1C53BB6B, 1000}}));
    const std::vector<Element> info = children(f, p.segment[2]);
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(uintOf(f, info[0]), 1000000u);
    EXPECT_EQ(info[1].size, 8u);  // DateUTC
    EXPECT_EQ(std::string(f.begin() + std::ptrdiff_t(info[2].data), f.begin() + std::ptrdiff_t(info[2].end())),
              "Lavf55.33.100");
}

// 25 fps, a key frame every 50 frames, B frames between, AAC after the first
// frame: one-second clusters, block times 40 ms apart, key flags only on key
// frames and audio, a cue point per key frame.
TEST(MkvPacket, ClustersBlocksAndCues)
{
    Writer w;
    EXPECT_EQ(w.audio(adts(20, 20)), kSGOk);  // before the video track: dropped
    EXPECT_EQ(w.video(h264Frame(30, false), 1), kSGOk);  // before the first key frame: dropped
    const int frames = 120;
    for (int k = 0; k < frames; ++k) {
        const int sub = k % 50 == 0 ? 0 : (k % 3 == 2 ? 2 : 1);
        ASSERT_EQ(w.video(h264Frame(20 + k, sub == 0), sub), kSGOk);
        if (k % 2 == 0) {
            ASSERT_EQ(w.audio(adts(30, 30)), kSGOk);
        }
    }
    const Bytes& f = w.finish();
    const Parsed p = parse(f);
    ASSERT_EQ(p.clusters.size(), 5u);
    EXPECT_EQ(p.clusters[0].offset, S + 1000);
    for (size_t c = 0; c < p.clusters.size(); ++c) {
        EXPECT_EQ(p.clusterTimecodes[c], 1000 * c);
        EXPECT_EQ(p.timecodeSizes[c], 4u);
    }
    EXPECT_EQ(p.segmentSize, f.size() - S);

    int video = 0;
    int audio = 0;
    for (const Block& b : p.blocks) {
        if (b.track == 1) {
            const bool key = video % 50 == 0;
            EXPECT_EQ(b.time, 40 * video) << video;
            EXPECT_EQ(b.key, key) << video;
            // Lengths in place of start codes, and only the slice's bytes behind.
            const size_t expectSize = (key ? 4 + 5 + 4 + 4 : 0) + 4 + 20 + video - 3;
            EXPECT_EQ(b.payload.size(), expectSize) << video;
            ++video;
        } else {
            EXPECT_EQ(b.track, 2u);
            EXPECT_TRUE(b.key);
            EXPECT_EQ(b.time, audio * 1024 * 1000 / 48000) << audio;
            EXPECT_EQ(b.payload.size(), 23u);
            ++audio;
        }
    }
    EXPECT_EQ(video, frames);
    EXPECT_EQ(audio, frames / 2);

    // One cue point per key frame: every second cluster, first in it.
    const Element* cues = find(p.segment, 0x1C53BB6B);
    ASSERT_NE(cues, nullptr);
    const std::vector<Element> points = children(f, *cues);
    ASSERT_EQ(points.size(), 3u);
    for (size_t k = 0; k < points.size(); ++k) {
        const std::vector<Element> c = children(f, points[k]);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(uintOf(f, c[0]), 2000 * k);
        const std::vector<Element> position = children(f, c[1]);
        ASSERT_EQ(position.size(), 3u);
        EXPECT_EQ(uintOf(f, position[0]), 1u);
        EXPECT_EQ(uintOf(f, position[1]) + S, p.clusters[2 * k].offset);
        EXPECT_EQ(uintOf(f, position[2]), 6u);  // behind the 4-byte Timecode
        EXPECT_EQ(p.clusters[2 * k].data + 6, p.blocks[0].offset - p.clusters[0].data + p.clusters[2 * k].data);
    }

    // The track list: AVC with 11 + SPS + PPS bytes of configuration.
    ASSERT_EQ(p.trackEntries.size(), 2u);
    const std::vector<Element> v = children(f, p.trackEntries[0]);
    const Element* codec = find(v, 0x86);
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(codec->size, 16u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[codec->data])), "V_MPEG4/ISO/AVC");
    EXPECT_EQ(uintOf(f, *find(v, 0x23E383)), 40000000u);
    const Element* avc = find(v, 0x63A2);
    ASSERT_NE(avc, nullptr);
    EXPECT_EQ(avc->size, 11u + 5 + 4);
    EXPECT_EQ(Bytes(f.begin() + std::ptrdiff_t(avc->data), f.begin() + std::ptrdiff_t(avc->data + 6)),
              (Bytes{1, 0x42, 0x00, 0x1E, 0xFF, 0xE1}));
    const std::vector<Element> a = children(f, p.trackEntries[1]);
    const Element* asc = find(a, 0x63A2);
    ASSERT_NE(asc, nullptr);
    EXPECT_EQ(Bytes(f.begin() + std::ptrdiff_t(asc->data), f.begin() + std::ptrdiff_t(asc->end())),
              (Bytes{0x11, 0x88}));
}

TEST(MkvPacket, FramesTheWriterMendsOrRefuses)
{
    {
        // A rate of 0 counts as 25 fps: clusters still start every 25 frames.
        Writer w;
        for (int k = 0; k < 30; ++k) {
            ASSERT_EQ(w.video(h264Frame(20, k == 0), k == 0 ? 0 : 1, 0), kSGOk);
        }
        const Parsed p = parse(w.finish());
        ASSERT_EQ(p.clusters.size(), 2u);
        EXPECT_EQ(p.blocks.back().time, 29 * 40);
        EXPECT_EQ(uintOf(w.out.file, *find(children(w.out.file, p.trackEntries.at(0)), 0x23E383)), 40000000u);
    }
    {
        Writer w;
        ASSERT_EQ(w.video(h264Frame(20), 0), kSGOk);
        // Audio without a rate takes it from the ADTS header (8 kHz here)...
        EXPECT_EQ(w.audio(adts(100, 100, 11), 0), kSGOk);
        EXPECT_EQ(w.audio(adts(100, 100, 11), 0), kSGOk);
        // ...the header's length is cut to the frame...
        EXPECT_EQ(w.audio(adts(50, 4000, 11), 0), kSGOk);
        // ...and a frame over the work buffer is refused.
        Bytes big(CMkvPacket::kWorkSize, 0x11);
        big[0] = big[1] = big[2] = 0;
        big[3] = 1;
        EXPECT_EQ(w.video(big, 1), kSGNoMemory);
        const Parsed p = parse(w.finish());
        ASSERT_EQ(p.blocks.size(), 4u);
        EXPECT_EQ(p.blocks[2].time, 128);  // 1024 samples at 8 kHz
        EXPECT_EQ(p.blocks[3].payload.size(), 43u);
        const std::vector<Element> a = children(w.out.file, p.trackEntries.at(1));
        const Element* audio = find(a, 0xE1);
        ASSERT_NE(audio, nullptr);
        uint8_t rate[8];
        for (int i = 0; i < 8; ++i) {
            rate[i] = w.out.file[children(w.out.file, *audio).at(0).data + 7 - i];
        }
        double hz = 0;
        std::memcpy(&hz, rate, 8);
        EXPECT_EQ(hz, 8000.0);
    }
    {
        // No rate anywhere: no audio track.
        Writer w;
        ASSERT_EQ(w.video(h264Frame(20), 0), kSGOk);
        EXPECT_EQ(w.audio(adts(100, 100, 15), 0), kSGOk);
        const Parsed p = parse(w.finish());
        EXPECT_EQ(p.trackEntries.size(), 1u);
        EXPECT_EQ(p.blocks.size(), 1u);
    }
    {
        // Parameter sets too large for the track area: the key frame is refused
        // and the area stays intact (the file parses).
        Writer w;
        Bytes f = {0, 0, 0, 1, 0x67, 0x42, 0, 0x1E};
        f.resize(4 + 250, 0x55);
        const Bytes pps = {0, 0, 0, 1, 0x68};
        f.insert(f.end(), pps.begin(), pps.end());
        f.resize(f.size() + 200, 0x66);
        const Bytes slice = {0, 0, 1, 0x65, 1, 2, 3};
        f.insert(f.end(), slice.begin(), slice.end());
        EXPECT_EQ(w.video(f, 0), kSGNoMemory);
        EXPECT_EQ(w.video(h264Frame(20, false), 1), kSGOk);  // still no track: dropped
        EXPECT_EQ(w.video(h264Frame(20), 0), kSGOk);         // sets that fit make it
        const Parsed p = parse(w.finish());
        EXPECT_EQ(p.trackEntries.size(), 1u);
        EXPECT_EQ(p.blocks.size(), 1u);
    }
    {
        Writer w;
        Bytes data(8, 1);
        SGFrameInfo d = videoFrame(data, 3, 0, 0);  // MJPEG: not this writer's
        EXPECT_EQ(w.mkv.InputData(&d), kSGRefused);
        d.frame_size = 0;
        EXPECT_EQ(w.mkv.InputData(&d), kSGBadFrame);
        EXPECT_EQ(w.mkv.InputData(nullptr), kSGBadFrame);
    }
}

// Audio that runs on 42 s after the last video frame: every block keeps its
// own time, each within 16 bits of its cluster's, the audio starting the
// clusters the offsets need.
TEST(MkvPacket, AudioLongAfterTheLastVideoFrame)
{
    Writer w;
    for (int k = 0; k < 25; ++k) {
        ASSERT_EQ(w.video(h264Frame(20, k == 0), k == 0 ? 0 : 1), kSGOk);
    }
    const int frames = 42 * 48000 / 1024;
    for (int n = 0; n < frames; ++n) {
        ASSERT_EQ(w.audio(adts(30, 30)), kSGOk);
    }
    const Bytes& f = w.finish();
    const Parsed p = parse(f);
    EXPECT_EQ(p.segmentSize, f.size() - S);
    ASSERT_EQ(p.clusters.size(), 2u);
    EXPECT_EQ(p.clusterTimecodes[0], 0u);
    EXPECT_GT(p.clusterTimecodes[1], 32767u);
    EXPECT_LE(p.clusterTimecodes[1], 32767u + 22);
    int video = 0;
    int audio = 0;
    for (const Block& b : p.blocks) {
        if (b.track == 1) {
            EXPECT_EQ(b.time, 40 * video++);
        } else {
            EXPECT_EQ(b.time, int64_t(audio) * 1024 * 1000 / 48000) << audio;
            ++audio;
        }
    }
    EXPECT_EQ(video, 25);
    EXPECT_EQ(audio, frames);
    const Element* cues = find(p.segment, 0x1C53BB6B);
    ASSERT_NE(cues, nullptr);
    EXPECT_EQ(children(f, *cues).size(), 1u);
}

// Video times count frames and audio times count samples, so one track can
// fall tens of seconds behind the other: audio that ran on alone while the
// video paused, audio that arrives slower than it plays, audio that starts
// at an old key frame's time. The clusters only move forward, and are placed
// so that every block keeps its own time while the tracks lie no more than
// 65.5 s apart, also after the other track has ended; further apart, the
// blocks behind take the earliest time their cluster allows, within a second
// of the nearest the leading track leaves (with one warning a file). Either
// way a cluster holds about a second. One writer writes every case, each as
// a new file.
TEST(MkvPacket, ClusterTimesNeverGoBackAndBlocksKeepTheirTimes)
{
    struct Case {
        const char* name;
        int videoFrames;
        int64_t videoPause;  // ms the video stops for after its first second
        int keyEvery;        // video frames
        int audioFrames;
        double audioEvery;   // ms between audio frames as they arrive
        int64_t audioFrom;   // ms at which the first audio frame arrives
        uint64_t lateTrack;  // whose blocks fall too far behind, 0 for none
        int64_t excess;      // the most a late block may lie past its own time
        size_t clusters;     // at most: a cluster a second, and a few more
    } const cases[] = {
        {"audio runs 41 s ahead", 800, 41000, 50, 72 * 48000 / 1024, 1024.0 / 48, 0, 0, 0, 37},
        {"audio falls 44 s behind", 1500, 0, 50, 750, 80.0, 0, 0, 0, 65},
        {"audio starts 45 s into a 50 s group of pictures", 1500, 0, 1250, 700, 1024.0 / 48, 45000, 0, 0, 65},
        {"video alone, one key frame in 80 s", 2000, 0, 2000, 0, 0, 0, 0, 0, 85},
        // The blocks behind: within a second of the nearest time a cluster
        // that holds a second of the audio ahead leaves them.
        {"audio runs 70 s ahead", 600, 70000, 50, 94 * 48000 / 1024, 1024.0 / 48, 0, 1, 70000 - 65535 + 1000, 99},
        // A track that ends leaves the other its own times, and its clusters.
        {"video ends, audio runs on 120 s", 25, 0, 50, 121 * 48000 / 1024, 1024.0 / 48, 0, 0, 0, 126},
        {"audio ends after 10 s, video runs on 120 s", 130 * 25, 0, 50, 10 * 48000 / 1024, 1024.0 / 48, 0, 0, 0, 135},
    };
    LogCapture log;
    Writer w;
    size_t files = 0;
    size_t warned = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (files++) {
            w.out = Output();
            w.out.attach(w.mkv);
            ASSERT_EQ(w.mkv.PackageBegin(nullptr, nullptr), kSGOk);
        }
        int v = 0;
        int a = 0;
        while (v < c.videoFrames || a < c.audioFrames) {
            const double videoAt = v < 25 ? 40.0 * v : 40.0 * v + double(c.videoPause);
            const double audioAt = double(c.audioFrom) + a * c.audioEvery;
            if (a == c.audioFrames || (v < c.videoFrames && videoAt <= audioAt)) {
                const bool key = v % c.keyEvery == 0;
                ASSERT_EQ(w.video(h264Frame(20, key), key ? 0 : 1), kSGOk);
                ++v;
            } else {
                ASSERT_EQ(w.audio(adts(30, 30)), kSGOk);
                ++a;
            }
        }
        const Bytes& f = w.finish();
        warned += c.lateTrack != 0;
        EXPECT_EQ(log.count("before its cluster"), warned);
        const Parsed p = parse(f);
        EXPECT_EQ(p.segmentSize, f.size() - S);
        for (size_t k = 1; k < p.clusterTimecodes.size(); ++k) {
            ASSERT_GE(p.clusterTimecodes[k], p.clusterTimecodes[k - 1]) << k;
        }
        EXPECT_LE(p.clusters.size(), c.clusters);

        // Audio starts at the time of the key frame before it.
        const int64_t audioStart = c.audioFrom / (40 * c.keyEvery) * (40 * c.keyEvery);
        std::map<size_t, int64_t> keyTimes;  // by block offset
        int seen[3] = {};
        int late = 0;
        for (const Block& b : p.blocks) {
            ASSERT_TRUE(b.track == 1 || b.track == 2);
            const int n = seen[b.track]++;
            const int64_t own = b.track == 1 ? 40 * n : audioStart + int64_t(n) * 1024 * 1000 / 48000;
            if (b.time != own) {
                ASSERT_EQ(b.track, c.lateTrack) << n << " at " << b.time << " for " << own;
                EXPECT_EQ(b.time, int64_t(p.clusterTimecodes[b.cluster]) - 32768) << n;
                EXPECT_GT(b.time, own) << n;
                EXPECT_LE(b.time - own, c.excess) << n;
                ++late;
            }
            if (b.track == 1 && b.key) {
                keyTimes[b.offset] = b.time;
            }
        }
        EXPECT_EQ(seen[1], c.videoFrames);
        EXPECT_EQ(seen[2], c.audioFrames);
        EXPECT_EQ(late > 0, c.lateTrack != 0);

        // A cue point per key frame, with the time its block carries.
        const Element* cues = find(p.segment, 0x1C53BB6B);
        ASSERT_NE(cues, nullptr);
        const std::vector<Element> points = children(f, *cues);
        ASSERT_EQ(points.size(), size_t((c.videoFrames + c.keyEvery - 1) / c.keyEvery));
        for (const Element& point : points) {
            const std::vector<Element> parts = children(f, point);
            ASSERT_EQ(parts.size(), 2u);
            const std::vector<Element> position = children(f, parts[1]);
            ASSERT_EQ(position.size(), 3u);
            const size_t cluster = size_t(uintOf(f, position[1])) + S;
            const size_t block = cluster + 12 + size_t(uintOf(f, position[2]));
            ASSERT_EQ(keyTimes.count(block), 1u) << block;
            EXPECT_EQ(int64_t(uintOf(f, parts[0])), keyTimes[block]);
        }
    }
}

TEST(MkvPacket, CallerBytesStayAndEveryStartCodeBecomesALength)
{
    Writer w;
    // SPS and PPS behind 4-byte codes, two slices behind 3-byte codes.
    Bytes frame = h264Frame(12);
    const Bytes second = {0, 0, 1, 0x65, 0x88, 0x99};
    frame.insert(frame.end(), second.begin(), second.end());
    const Bytes given = frame;
    SGFrameInfo d = videoFrame(frame, 4, 0, 0);
    ASSERT_EQ(w.mkv.InputData(&d), kSGOk);
    EXPECT_EQ(frame, given);
    const Parsed p = parse(w.finish());
    ASSERT_EQ(p.blocks.size(), 1u);
    const Bytes expected = {0, 0, 0, 5, 0x67, 0x42, 0x00, 0x1E, 0x95, 0,    0,    0,    4,    0x68, 0xCE,
                            0x38, 0x80, 0, 0, 0, 9, 0x65, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A,
                            0, 0, 0, 3, 0x65, 0x88, 0x99};
    EXPECT_EQ(p.blocks[0].payload, expected);
}

TEST(MkvPacket, FullCueTableRefusesKeyFrames)
{
    CMkvPacket mkv;  // output goes nowhere
    mkv.Init();
    ASSERT_EQ(mkv.PackageBegin(nullptr, nullptr), kSGOk);
    Bytes frame = h264Frame(8);
    for (uint32_t k = 0; k < CMkvPacket::kMaxCues; ++k) {
        SGFrameInfo d = videoFrame(frame, 4, 0, 0);
        ASSERT_EQ(mkv.InputData(&d), kSGOk) << k;
    }
    SGFrameInfo key = videoFrame(frame, 4, 0, 0);
    EXPECT_EQ(mkv.InputData(&key), kSGNoMemory);
    Bytes delta = h264Frame(8, false);
    SGFrameInfo p = videoFrame(delta, 4, 1, 0);
    EXPECT_EQ(mkv.InputData(&p), kSGOk);
    EXPECT_EQ(mkv.PackageEnd(nullptr, nullptr), kSGOk);
}

// Two parameter sets of 255 bytes need 521 bytes of AVC configuration, more
// than the track's 512-byte field: the room is checked before a byte is
// written (the field here ends its allocation, so any byte past it trips
// the address sanitizer), and the key frame that brings them is refused.
TEST(MkvElements, AvcConfigIsCheckedBeforeItIsWritten)
{
    constexpr size_t kField = MkvTrack::kMaxPrivate;
    std::unique_ptr<uint8_t[]> field(new uint8_t[kField]());
    const Bytes sps(255, 0x67);
    const Bytes pps(255, 0x68);
    EbmlCursor tooLarge(field.get(), kField);
    EXPECT_FALSE(writeAvcConfig(tooLarge, sps.data(), sps.size(), pps.data(), pps.size()));
    EXPECT_FALSE(tooLarge.ok());
    EXPECT_EQ(tooLarge.length(), 0u);
    EXPECT_EQ(Bytes(field.get(), field.get() + kField), Bytes(kField, 0));

    EbmlCursor exact(field.get(), kField);
    const size_t ppsFits = kField - 11 - sps.size();
    ASSERT_TRUE(writeAvcConfig(exact, sps.data(), sps.size(), pps.data(), ppsFits));
    ASSERT_EQ(exact.length(), kField);
    const Bytes config(field.get(), field.get() + kField);
    EXPECT_EQ(Bytes(config.begin(), config.begin() + 8), (Bytes{1, 0x67, 0x67, 0x67, 0xFF, 0xE1, 0x00, 0xFF}));
    EXPECT_EQ(Bytes(config.begin() + 8 + 255, config.begin() + 11 + 255),
              (Bytes{1, uint8_t(ppsFits >> 8), uint8_t(ppsFits)}));
    EXPECT_EQ(config.back(), 0x68);

    Writer w;
    Bytes key = {0, 0, 0, 1};
    key.insert(key.end(), sps.begin(), sps.end());
    key.insert(key.end(), {0, 0, 0, 1});
    key.insert(key.end(), pps.begin(), pps.end());
    key.insert(key.end(), {0, 0, 1, 0x65, 1, 2, 3});
    EXPECT_EQ(w.video(key, 0), kSGNoMemory);
    ASSERT_EQ(w.video(h264Frame(20), 0), kSGOk);
    const Parsed p = parse(w.finish());
    ASSERT_EQ(p.trackEntries.size(), 1u);
    const std::vector<Element> entry = children(w.out.file, p.trackEntries[0]);
    const Element* avc = find(entry, 0x63A2);
    ASSERT_NE(avc, nullptr);
    EXPECT_EQ(avc->size, 11u + 5 + 4);
}

// Past 4 GiB the positions are written 8 bytes wide; the seek area keeps its
// 500 bytes whatever width the Cues position needs.
TEST(MkvElements, PositionsPastFourGiBAreWrittenWide)
{
    const uint64_t far = uint64_t(5) << 30;
    Bytes b(600);
    EbmlCursor seek(b.data(), b.size());
    ASSERT_TRUE(writeSeekArea(seek, 500, 562, far));
    EXPECT_EQ(seek.length(), 500u);
    b.resize(seek.length());
    const std::vector<Element> area = children(b, 0, b.size());
    ASSERT_EQ(area.size(), 2u);
    const std::vector<Element> seeks = children(b, area[0]);
    ASSERT_EQ(seeks.size(), 3u);
    const std::vector<Element> cues = children(b, seeks[2]);
    EXPECT_EQ(cues.at(1).size, 8u);
    EXPECT_EQ(uintOf(b, cues.at(1)), far);
    EXPECT_EQ(children(b, seeks[0]).at(1).size, 4u);

    struct Case {
        uint64_t time, cluster, relative;
        size_t timeSize, clusterSize, relativeSize;
    } const cases[] = {
        {2000, 1000, 6, 4, 4, 2},
        {uint64_t(1) << 33, far, 70000, 8, 8, 8},
    };
    for (const Case& c : cases) {
        Bytes p(64);
        EbmlCursor out(p.data(), p.size());
        ASSERT_TRUE(writeCuePoint(out, c.time, c.cluster, c.relative));
        p.resize(out.length());
        const std::vector<Element> point = children(p, 0, p.size());
        ASSERT_EQ(point.size(), 1u);
        const std::vector<Element> parts = children(p, point[0]);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].size, c.timeSize);
        EXPECT_EQ(uintOf(p, parts[0]), c.time);
        const std::vector<Element> position = children(p, parts[1]);
        ASSERT_EQ(position.size(), 3u);
        EXPECT_EQ(position[1].size, c.clusterSize);
        EXPECT_EQ(uintOf(p, position[1]), c.cluster);
        EXPECT_EQ(position[2].size, c.relativeSize);
        EXPECT_EQ(uintOf(p, position[2]), c.relative);
    }

    // A cursor never writes past its buffer.
    uint8_t small[10] = {};
    EbmlCursor tight(small, 9);
    EXPECT_FALSE(writeCuePoint(tight, 1, 2, 3));
    EXPECT_EQ(small[9], 0);
}

} // namespace vl_test_MkvPacketTest
