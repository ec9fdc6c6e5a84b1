// Stream-type detection: the containers ffmpeg writes, hand-made signatures
// of the other formats, the start-code statistics of raw elementary streams,
// and what is kept between scans.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamTypeDetector.h"
#include "tests/support/MediaTools.h"

namespace vl_test_StreamTypeDetectorTest {

using namespace Zolva::StreamParser;
using namespace MediaTools;
using Bytes = std::vector<uint8_t>;

namespace {

// Feeds pieces the way the analyzer does until the detector decides;
// answers the type (0 when the data ran out first).
int detect(const Bytes& data, size_t piece, StreamTypeDetector* keep = nullptr)
{
    StreamTypeDetector local;
    StreamTypeDetector& det = keep ? *keep : local;
    CLogicData probe;
    probe.init();
    for (size_t off = 0; off < data.size(); off += piece) {
        probe.setInput(data.data() + off, int(std::min(piece, data.size() - off)));
        if (int r = det.detect(&probe))
            return r;
    }
    return 0;
}

Bytes text(const char* s)
{
    return Bytes(s, s + strlen(s));
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(StreamTypeDetector, ContainersMadeByFfmpeg)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    struct Case {
        const char* format;
        const char* codecs;
        int type;
    } cases[] = {
        {"mpegts", "-c:v mpeg2video -c:a mp2", 12},
        {"mpeg", "-c:v mpeg2video -c:a mp2", 7},
        {"flv", "-c:v flv1 -c:a mp3", 18},
        {"avi", "-c:v mpeg4 -c:a pcm_s16le", 14},
        {"asf", "-c:v msmpeg4v3 -c:a wmav2", 9},
        {"mp4", "-c:v libx264 -c:a aac", 15},
        {"matroska", "-c:v libx264 -c:a aac", 19},
        {"wav", "-vn -c:a pcm_s16le", 17},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string out = dir.file(std::string("clip.") + c.format);
        int rc = 0;
        runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i "
                        "sine=frequency=440:sample_rate=44100 -t 2 -pix_fmt yuv420p ") +
                c.codecs + " -threads 1 -f " + c.format + " '" + out + "' 2>&1",
            &rc);
        ASSERT_EQ(rc, 0);
        const Bytes data = readFile(out);
        ASSERT_GT(data.size(), 4096u);
        for (size_t piece : {size_t(188), size_t(1000), size_t(65536)})
            EXPECT_EQ(detect(data, piece), c.type) << "pieces of " << piece;
    }
}

TEST(StreamTypeDetector, RawElementaryStreamsByStatistics)
{
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    struct Case {
        const char* codec;
        int type;
    } cases[] = {
        {"-c:v libx264 -bf 0 -f h264", 22},
        {"-c:v libx265 -x265-params log-level=none -f hevc", 23},
        {"-c:v mpeg2video -f mpeg2video", 25},
        {"-c:v mpeg2video -s 720x576 -f mpeg2video", 25},
        {"-c:v mpeg4 -f m4v", 21},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codec);
        const std::string out = dir.file("clip.es");
        int rc = 0;
        runCommand(std::string("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 30 "
                        "-pix_fmt yuv420p ") + c.codec + " -threads 1 '" + out + "' 2>&1",
            &rc);
        ASSERT_EQ(rc, 0);
        const Bytes data = readFile(out);
        EXPECT_EQ(detect(data, 700), c.type);
        EXPECT_EQ(detect(data, 5000), c.type);
        EXPECT_EQ(detect(data, data.size()), c.type);
    }
}

TEST(StreamTypeDetector, EncoderH264DecidesOnceEnoughSlicesAreSeen)
{
    // SPS, PPS, SEI and IDR, then one slice per P frame, 1000 bytes each.
    auto unit = [](uint8_t header) {
        Bytes u = {0, 0, 0, 1, header};
        u.resize(1000, 0x55);
        return u;
    };
    Bytes key = join({unit(0x67), unit(0x68), unit(0x06), unit(0x65)});
    StreamTypeDetector det;
    CLogicData probe;
    probe.init();
    // 4000 bytes: not enough to judge by statistics.
    probe.setInput(key.data(), int(key.size()));
    EXPECT_EQ(det.detect(&probe), 0);
    EXPECT_FALSE(det.enoughData());
    int decidedAt = 0;
    for (int p = 1; p <= 6 && !decidedAt; ++p) {
        Bytes slice = unit(0x41);
        probe.setInput(slice.data(), int(slice.size()));
        if (det.detect(&probe) == 22)
            decidedAt = p;
    }
    EXPECT_EQ(decidedAt, 4);
}

TEST(StreamTypeDetector, Signatures)
{
    Bytes ts;
    for (int k = 0; k < 11; ++k) {
        Bytes pkt(188, 0xFF);
        pkt[0] = 0x47;
        ts = join({ts, pkt});
    }
    Bytes brokenTs = ts;
    brokenTs[188 * 10] = 0x48;
    Bytes zvav = {'Z', 'V', 'A', 'V', 0xFD, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t sum = 0;
    for (int i = 0; i < 23; ++i)
        sum = uint8_t(sum + zvav[size_t(i)]);
    zvav[23] = sum;
    Bytes zlav = zvav;
    zlav[1] = 'L';
    zlav[23] = uint8_t(sum - 'V' + 'L');
    const Bytes pad(64, 0x5A);
    struct Case {
        const char* name;
        Bytes data;
        int type;
    } cases[] = {
        {"wave", join({text("RIFF"), {1, 2, 3, 4}, text("WAVE"), pad}), 17},
        {"avi", join({text("RIFF"), {1, 2, 3, 4}, text("AVI "), pad}), 14},
        {"riff of another kind", join({text("RIFF"), {1, 2, 3, 4}, text("RMID"), pad}), 0},
        {"eleven sync bytes 188 apart", ts, 12},
        {"a different byte breaks the run", brokenTs, 0},
        {"older stream start code", join({{0, 0, 1, 0xFD}, pad}), 194},
        {"MDVR without X", join({pad, text("MDVRY"), pad}), 22},
        {"MDVRX", join({pad, text("MDVRX"), pad}), 137},
        {"FGGF twice", join({text("FGGF"), pad, text("FGGF"), pad}), 146},
        {"STAR twice", join({text("STAR"), pad, text("STAR"), pad}), 0},
        {"STAR three times", join({text("STAR"), pad, text("STAR"), pad, text("STAR"), pad}), 146},
        {"DALI at the end", join({pad, text("DALI")}), 0},
        {"DALI264", join({pad, text("DALI264"), pad}), 133},
        {"ftyp and mdat", join({{0, 0, 0, 24}, text("ftyp"), pad, text("mdat"), pad}), 15},
        {"matroska only at the start", join({{0x1A, 0x45, 0xDF, 0xA3}, pad}), 19},
        {"matroska elsewhere", join({pad, {0x1A, 0x45, 0xDF, 0xA3}, pad}), 0},
        {"flv", join({text("FLV"), {1, 5}, pad}), 18},
        {"zvav header", join({pad, zvav, pad}), 8},
        {"zlav header", join({pad, zlav, pad}), 150},
        {"HKMI record of kind 2", join({text("HKMI"), {0, 0, 0, 0, 2, 0, 0, 0}, pad}), 145},
        {"HKMI H.264", join({text("HKMI"), {0, 0, 0, 0, 0, 0, 0, 1}, pad}), 22},
        {"IMKH record of kind 2", join({text("IMKH"), {0, 0, 0, 0, 2, 0, 0, 0}, pad}), 145},
        {"IMKH record of kind 1", join({text("IMKH"), {0, 0, 0, 0, 1, 0, 0, 0}, pad}), 144},
        {"4HKH at the start", join({text("4HKH"), pad}), 144},
        {"HKH4 at the start", join({text("HKH4"), pad}), 144},
        {"4HKH elsewhere", join({pad, text("4HKH"), pad}), 0},
        {"NWJK of kind 0x40", join({text("NWJK"), {8, 0, 0, 0, 0, 25, 0, 0x40}, pad}), 147},
        {"KJWN of kind 0x62", join({text("KJWN"), {8, 0, 0, 0, 0, 25, 0, 0x62}, pad}), 147},
        {"NWJK of another kind", join({text("NWJK"), {8, 0, 0, 0, 0, 25, 0, 0x41}, pad}), 0},
        {"KAER at the start", join({text("KAER"), pad}), 148},
        {"plain bytes", pad, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detect(c.data, c.data.size()), c.type);
    }
}

TEST(StreamTypeDetector, AProgramStreamNeedsTwoLinkedUnits)
{
    // Pack header (14 bytes) followed by a PES packet with 20 payload bytes.
    const Bytes pack = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8};
    Bytes pes = {0, 0, 1, 0xE0, 0, 20};
    pes.resize(26, 0x80);
    EXPECT_EQ(detect(join({pack, pes, pack}), 4096), 7);
    EXPECT_EQ(detect(join({pack, pes}), 4096), 0);
    // The end code behind the stream's last packet links it too.
    EXPECT_EQ(detect(join({pack, pes, {0, 0, 1, 0xB9}}), 4096), 7);
    EXPECT_EQ(detect(join({pack, {0, 0, 1, 0xB9}}), 4096), 0);
}

TEST(StreamTypeDetector, CountersKeepCountingOverCarriedBytes)
{
    // One "ftyp" in the first piece is scanned again with the second piece
    // (the probe keeps everything below 4096 bytes) and counts twice.
    StreamTypeDetector det;
    const Bytes first = join({{0, 0, 0, 24}, text("ftyp"), Bytes(100, 0x33)});
    EXPECT_EQ(detect(first, first.size(), &det), 0);
    const Bytes second(100, 0x33);
    CLogicData probe;
    probe.init();
    probe.setInput(first.data(), int(first.size()));
    EXPECT_EQ(det.detect(&probe), 15);
}

TEST(StreamTypeDetector, UndecidableDataKeepsMemoryBounded)
{
    // 00 00 01 00 over and over decides nothing.
    Bytes junk;
    for (int k = 0; k < 50000; ++k)
        junk.insert(junk.end(), {0, 0, 1, 0});
    StreamTypeDetector det;
    CLogicData probe;
    probe.init();
    for (int round = 0; round < 10; ++round) {
        probe.setInput(junk.data(), int(junk.size()));
        EXPECT_EQ(det.detect(&probe), 0);
    }
    EXPECT_TRUE(det.enoughData());
    EXPECT_LE(det.startCodeCount(), StreamTypeDetector::kMaxStartCodes);
}

namespace {

// Feeds pieces and answers the type and the piece that decided it. With
// `rescan` every scan before the enough-data flag is handed a window rebuilt
// from the start (a cleared window is never resumed), which is a scan over
// the whole window at every piece.
std::pair<int, size_t> detectPieces(const Bytes& data, size_t piece, bool rescan)
{
    StreamTypeDetector det;
    CLogicData probe;
    probe.init();
    for (size_t off = 0, n = 0; off < data.size(); off += piece, ++n) {
        const size_t len = std::min(piece, data.size() - off);
        if (rescan && !det.enoughData()) {
            probe.clear();
            probe.setInput(data.data(), int(off + len));
        } else {
            probe.setInput(data.data() + off, int(len));
        }
        if (int r = det.detect(&probe))
            return {r, n};
    }
    return {0, 0};
}

} // namespace

// Below 4096 bytes each scan starts again at position 0, and words of
// signatures count again on every scan; small pieces must still answer as
// such full scans do, piece for piece, while only the words a step takes
// are looked at again.
TEST(StreamTypeDetector, ScansOfSmallPiecesAnswerAsFullRescans)
{
    const std::vector<Bytes> words = {
        text("ftyp"), text("pu80"),     text("STAR"),       text("FGGF"),         text("LVFF"),
        text("JVSx"), text("ZVPT"),     {0x55, 0xAA, 0xAA, 0x55}, {0x57, 0x13, 0, 0}, {0x10, 0, 9, 2},
        {0, 0, 1, 0xF2}, {0, 0, 1, 0xBA}, {0, 0, 1, 0xE0}, {0x47},        {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0},
        {0, 0, 1, 0x67}, {0, 0, 1, 0x68}, {0, 0, 1, 0x65}, {0, 0, 1, 0x41}, {0, 0, 0, 1, 0xB6}};
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        // A few kinds of word per round, so that some rounds decide by a
        // counter early and others only by statistics.
        std::vector<Bytes> kinds;
        for (int k = 0; k < 1 + round % 3; ++k)
            kinds.push_back(words[rng() % words.size()]);
        Bytes data;
        while (data.size() < 4600) {
            if (rng() % 97 == 0) {
                const Bytes& w = kinds[rng() % kinds.size()];
                data.insert(data.end(), w.begin(), w.end());
            } else {
                data.push_back(uint8_t(rng() % 251));
            }
        }
        for (size_t piece : {size_t(1), size_t(7), size_t(64)})
            EXPECT_EQ(detectPieces(data, piece, false), detectPieces(data, piece, true))
                << "round " << round << ", pieces of " << piece;
    }
    // Markers whose check needs bytes behind them, at the very start.
    for (const Bytes& head : {join({text("NWJK"), {8, 0, 0, 0, 0, 25, 0, 0x40}}), join({text("IMKH"), {0, 0, 0, 0, 2, 0}}),
                              join({text("4HKH"), {0, 0}})}) {
        const Bytes data = join({head, Bytes(100, 0x11)});
        EXPECT_EQ(detectPieces(data, 3, false), detectPieces(data, 3, true));
        EXPECT_NE(detectPieces(data, 3, false).first, 0);
    }
}

} // namespace vl_test_StreamTypeDetectorTest
