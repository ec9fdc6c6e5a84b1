// The program-stream writer and its four flavours, byte by byte: headers,
// maps and PES packets of hand-made frames, the clocks, the map versions and
// what each flavour refuses.
#include "streampackage/pspacket/PsPacket.h"

#include <gtest/gtest.h>

#include "streampackage/pspacket/zvps/ZvpsFormat.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "streampackage/tool/PackTime.h"

namespace vl_test_PsPacketTest {

using namespace Zolva::StreamPackage;
using namespace WriterTest;

namespace {

// One writer with its collected output.
struct Writer {
    explicit Writer(int32_t type) : ps(type) { out.attach(ps); }

    // Result of InputData; `delivered` gets what this frame delivered.
    int input(SGFrameInfo d, Bytes* delivered = nullptr)
    {
        const size_t before = out.pieces.size();
        int r = ps.InputData(&d);
        if (delivered) {
            *delivered = out.pieces.size() > before ? out.pieces.back() : Bytes();
        }
        return r;
    }

    CPsPacket ps;
    Output out;
};

std::vector<PsUnit> unitsOf(const Bytes& b, uint8_t id)
{
    std::vector<PsUnit> all = walkProgramStream(b);
    std::vector<PsUnit> some;
    for (const PsUnit& u : all) {
        if (u.id == id) {
            some.push_back(u);
        }
    }
    return some;
}

Bytes slice(const Bytes& b, size_t from, size_t n)
{
    return Bytes(b.begin() + from, b.begin() + from + n);
}

constexpr int64_t kWrap33 = int64_t(1) << 33;

}  // namespace

TEST(PsWriter, FirstKeyFrameExactBytes)
{
    Writer w(CPsPacket::kTypeStandard);
    Bytes p = h264Frame(500, false);
    EXPECT_EQ(w.input(videoFrame(p, 4, 1, 0)), 5);  // no key frame yet
    EXPECT_TRUE(w.out.pieces.empty());

    Bytes key = h264Frame(1000);  // 9-byte SPS, 8-byte PPS, 1000-byte slice
    Bytes got;
    ASSERT_EQ(w.input(videoFrame(key, 4, 0, 0), &got), 0);
    // PTS 90000, DTS 86400, SCR = 86400 - 1017 * 90000 / 307500 = 86103.
    const Bytes head = {
        0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x16, 0x82, 0xBC, 0x01, 0x00, 0x60, 0x1B, 0xF8,  // pack
        0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0xA1, 0x9A, 0xC9, 0x04, 0x21, 0xFF, 0xE0, 0xE0,
        0xE6, 0xC0, 0xC0, 0x20,  // system header
        0x00, 0x00, 0x01, 0xBC, 0x00, 0x0E, 0xE0, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x1B, 0xE0,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // map, version 0, zero CRC field
        0x00, 0x00, 0x01, 0xE0, 0x00, 0x16, 0x80, 0xC0, 0x0A, 0x31, 0x00, 0x05, 0xBF, 0x21,
        0x11, 0x00, 0x05, 0xA3, 0x01,  // PES with PTS and DTS, then the SPS
    };
    ASSERT_EQ(got.size(), 14 + 18 + 20 + (19 + 9) + (9 + 8) + (9 + 1000));
    EXPECT_EQ(slice(got, 0, head.size()), head);
    EXPECT_EQ(slice(got, head.size(), 9), slice(key, 0, 9));
    const Bytes pps = {0x00, 0x00, 0x01, 0xE0, 0x00, 0x0B, 0x80, 0x00, 0x00};
    EXPECT_EQ(slice(got, head.size() + 9, 9), pps);
    const Bytes slicePes = {0x00, 0x00, 0x01, 0xE0, 0x03, 0xEB, 0x80, 0x00, 0x00};
    EXPECT_EQ(slice(got, head.size() + 26, 9), slicePes);

    // A non-key frame: pack header and PES only, delivered behind the first.
    Bytes next = h264Frame(300, false);
    ASSERT_EQ(w.input(videoFrame(next, 4, 1, 40), &got), 0);
    std::vector<PsUnit> units = walkProgramStream(got);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].id, 0xBA);
    EXPECT_EQ(units[1].pts, 90000 + 3600);
    EXPECT_EQ(units[1].dts, 90000);
    EXPECT_EQ(w.out.positions, (std::vector<int64_t>{0, int64_t(w.out.pieces[0].size())}));
}

TEST(PsWriter, VideoFrameIsCutAtStartCodes)
{
    Writer w(CPsPacket::kTypeStandard);
    // Bytes in front of the first start code are dropped; a 150000-byte
    // slice goes into PES payloads of 61440 + 61440 + 27120.
    Bytes frame = {0xAA, 0xBB, 0xCC};
    Bytes body = h264Frame(150000);
    frame.insert(frame.end(), body.begin(), body.end());
    Bytes got;
    ASSERT_EQ(w.input(videoFrame(frame, 4, 0, 0), &got), 0);
    std::vector<PsUnit> pes = unitsOf(got, 0xE0);
    ASSERT_EQ(pes.size(), 5u);
    const size_t sizes[] = {9, 8, 61440, 61440, 27120};
    Bytes payloads;
    for (size_t i = 0; i < pes.size(); ++i) {
        EXPECT_EQ(pes[i].payload.size(), sizes[i]) << i;
        EXPECT_EQ(pes[i].pts >= 0, i == 0) << i;  // only the first carries clocks
        payloads.insert(payloads.end(), pes[i].payload.begin(), pes[i].payload.end());
    }
    EXPECT_EQ(payloads, body);

    // An H.264 frame without any start code fails; MPEG-4 is one piece.
    Bytes none(100, 0x11);
    EXPECT_EQ(w.input(videoFrame(none, 4, 0, 40)), 5);
    ASSERT_EQ(w.input(videoFrame(none, 1, 0, 80), &got), 0);
    ASSERT_EQ(unitsOf(got, 0xE0).size(), 1u);
    EXPECT_EQ(unitsOf(got, 0xE0)[0].payload, none);
}

TEST(PsWriter, Clocks)
{
    Writer w(CPsPacket::kTypeStandard);
    Bytes small = h264Frame(100);
    Bytes big = h264Frame(100000 - 17);  // a frame of 100000 bytes
    struct Step {
        const char* what;
        Bytes* data;
        uint32_t timestamp;
        uint32_t sequence;
        int64_t pts;
    } steps[] = {
        {"first frame", &small, 1000, 0, 1000 * 90 + 90000},
        {"40 ms on", &small, 1040, 0, 1040 * 90 + 90000},
        {"same time stamp, sequence + 2", &small, 1040, 2, 1040 * 90 + 90000 + 7200},
        {"same time stamp and sequence", &small, 1040, 2, 1040 * 90 + 90000 + 7200},
        {"time stamp 40 ms back", &small, 1000, 2, 1040 * 90 + 90000 + 7200 + 3600},
        {"100000-byte frame", &big, 1040, 2, 1040 * 90 + 90000 + 7200 + 3600 + 3600},
    };
    for (const Step& s : steps) {
        SGFrameInfo d = videoFrame(*s.data, 4, 0, s.timestamp);
        d.sequence = s.sequence;
        Bytes got;
        ASSERT_EQ(w.input(d, &got), 0) << s.what;
        std::vector<PsUnit> units = walkProgramStream(got);
        ASSERT_GE(units.size(), 4u) << s.what;
        const PsUnit pes = unitsOf(got, 0xE0)[0];
        EXPECT_EQ(pes.pts, s.pts) << s.what;
        EXPECT_EQ(pes.dts, s.pts - 3600) << s.what;
        EXPECT_EQ(units[0].scr, pes.dts - int64_t(s.data->size()) * 90000 / 307500) << s.what;
    }
    EXPECT_EQ(unitsOf(w.out.pieces.back(), 0xE0)[0].dts - walkProgramStream(w.out.pieces.back())[0].scr, 29268);

    // The first audio frame 200 ms away from the video clock starts with it.
    Bytes aac(200, 0x21);
    Bytes got;
    ASSERT_EQ(w.input(audioFrame(aac, 26, 48000, 1240 + 200), &got), 0);
    const int64_t videoPts = 1040 * 90 + 90000 + 7200 + 3600 + 3600;
    EXPECT_EQ(unitsOf(got, 0xC0)[0].pts, videoPts);
}

TEST(PsWriter, ClocksKeep33BitsNearZeroAndBeyond32)
{
    // A large first frame puts the SCR before 0: it lies just below 2^33.
    Writer w(CPsPacket::kTypeStandard);
    Bytes huge = h264Frame(400000);
    Bytes got;
    ASSERT_EQ(w.input(videoFrame(huge, 4, 0, 0), &got), 0);
    const int64_t scr = 86400 - int64_t(huge.size()) * 90000 / 307500;
    ASSERT_LT(scr, 0);
    EXPECT_EQ(walkProgramStream(got)[0].scr, scr + kWrap33);

    // Time stamps across 2^32 / 90 ms: the 90 kHz clock passes 2^32 and goes on.
    Writer late(CPsPacket::kTypeStandard);
    const uint32_t start = uint32_t((uint64_t(1) << 32) / 90) - 1000 - 40;
    int64_t last = -1;
    for (uint32_t k = 0; k < 60; ++k) {
        Bytes f = h264Frame(200, k == 0);
        ASSERT_EQ(late.input(videoFrame(f, 4, k == 0 ? 0 : 1, start + 40 * k), &got), 0);
        const int64_t pts = unitsOf(got, 0xE0)[0].pts;
        EXPECT_EQ(pts, (int64_t(start) + 40 * k) * 90 + 90000) << k;
        EXPECT_GT(pts, last);
        last = pts;
    }
    EXPECT_GT(last, int64_t(1) << 32);
}

TEST(PsWriter, FrameRateFallbackWarns)
{
    LogCapture log;
    Writer w(CPsPacket::kTypeStandard);
    Bytes f = h264Frame(100);
    Bytes got;
    ASSERT_EQ(w.input(videoFrame(f, 4, 0, 0, 0), &got), 0);
    EXPECT_TRUE(log.contains("frame_rate <= 0, set to default value: 25."));
    ASSERT_EQ(w.input(videoFrame(f, 4, 0, 40, 0), &got), 0);
    EXPECT_TRUE(log.contains("frame_rate <= 0, remain unchanged:25."));
    const PsUnit pes = unitsOf(got, 0xE0)[0];
    EXPECT_EQ(pes.pts - pes.dts, 3600);
}

TEST(PsWriter, AudioReanchorsToTheVideoClock)
{
    Writer w(CPsPacket::kTypeStandard);
    Bytes key = h264Frame(100);
    Bytes aac(100, 0x21);
    Bytes got;
    ASSERT_EQ(w.input(videoFrame(key, 4, 0, 1000)), 0);
    ASSERT_EQ(w.input(audioFrame(aac, 26, 48000, 1000), &got), 0);
    EXPECT_EQ(unitsOf(got, 0xC0)[0].pts, 180000);
    SGFrameInfo ask = audioFrame(aac, 26, 48000, 1040);
    ask.audio_reanchor = 1;
    ASSERT_EQ(w.input(ask, &got), 0);
    EXPECT_EQ(unitsOf(got, 0xC0)[0].pts, 183600);
    ASSERT_EQ(w.input(videoFrame(key, 4, 0, 5000)), 0);  // arms it
    ASSERT_EQ(w.input(audioFrame(aac, 26, 48000, 1080), &got), 0);
    EXPECT_EQ(unitsOf(got, 0xC0)[0].pts, 5000 * 90 + 90000);
    ASSERT_EQ(w.input(audioFrame(aac, 26, 48000, 1120), &got), 0);
    EXPECT_EQ(unitsOf(got, 0xC0)[0].pts, 5000 * 90 + 90000 + 3600);
}

TEST(PsWriter, MapVersions)
{
    // Standard and ZVPS flavours count modulo 4 in bits 3-4 of byte 6; the
    // map is written again only when a stream type changes.
    Writer std4(CPsPacket::kTypeStandard);
    Bytes f = h264Frame(50);
    const int32_t types[] = {4, 4, 1, 12, 9, 11, 11};
    const uint8_t versionBytes[] = {0xE0, 0xE0, 0xE8, 0xF0, 0xF8, 0xE0, 0xE0};
    for (size_t i = 0; i < std::size(types); ++i) {
        Bytes got;
        ASSERT_EQ(std4.input(videoFrame(f, types[i], 0, uint32_t(40 * i)), &got), 0) << i;
        std::vector<PsUnit> maps = unitsOf(got, 0xBC);
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(got[maps[0].offset + 6], versionBytes[i]) << i;
    }

    // The "gaysps" flavour counts modulo 32 with the version in the low bits.
    Writer gays(CPsPacket::kTypeGays);
    for (int i = 0; i < 34; ++i) {
        Bytes got;
        ASSERT_EQ(gays.input(videoFrame(f, i % 2 ? 1 : 4, 0, uint32_t(40 * i)), &got), 0) << i;
        const PsUnit map = unitsOf(got, 0xBC)[0];
        EXPECT_EQ(got[map.offset + 6], 0xE0 | (i % 32)) << i;
        EXPECT_EQ(got[map.offset + 12], i % 2 ? 0x10 : 0x1B);
    }
}

TEST(PsWriter, ZvpsMap)
{
    Writer w(CPsPacket::kTypeZvps);
    const int64_t when = makeLocalTime(2024, 5, 6, 7, 8, 9);
    const uint32_t word = packDateTime(when);
    Bytes key = h264Frame(100);
    SGFrameInfo d = videoFrame(key, 4, 0, 0, 25, 1920, 1080);
    d.frame_time = uint32_t(when);
    Bytes got;
    ASSERT_EQ(w.input(d, &got), 0);
    std::vector<PsUnit> maps = unitsOf(got, 0xBC);
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_EQ(maps[0].size, 40u);  // video only
    const Bytes entry = {0x1B, 0xE0, 0x00, 0x14, 'Z', 'V', 'E', 'S', 0x00, 0x01, 0x00, 0x08, 0x19, 0xB4,
                         0x16, 0x6C, 0x00, 0xFA, 0x00, 0x0A, uint8_t(word), uint8_t(word >> 8),
                         uint8_t(word >> 16), uint8_t(word >> 24)};
    const Bytes mapHead = {0x00, 0x00, 0x01, 0xBC, 0x00, 0x22, 0xE0, 0xFF, 0x00, 0x00, 0x00, 0x18};
    EXPECT_EQ(slice(got, maps[0].offset, 12), mapHead);
    EXPECT_EQ(slice(got, maps[0].offset + 12, kZvesEntrySize), entry);
    EXPECT_EQ(slice(got, maps[0].offset + 36, 4), Bytes(4, 0));

    // Non-key frames repeat the map once per packed time: key frames leave
    // the last mapped time alone, so the first non-key frame maps again.
    Bytes p = h264Frame(100, false);
    SGFrameInfo same = videoFrame(p, 4, 1, 40, 25, 1920, 1080);
    same.frame_time = uint32_t(when);
    ASSERT_EQ(w.input(same, &got), 0);
    EXPECT_EQ(unitsOf(got, 0xBC).size(), 1u);
    ASSERT_EQ(w.input(same, &got), 0);
    EXPECT_TRUE(unitsOf(got, 0xBC).empty());
    SGFrameInfo later = same;
    later.timestamp = 80;
    later.frame_time = uint32_t(when + 1);
    ASSERT_EQ(w.input(later, &got), 0);
    EXPECT_EQ(unitsOf(got, 0xBB).size(), 1u);
    EXPECT_EQ(unitsOf(got, 0xBC).size(), 1u);
    ASSERT_EQ(w.input(later, &got), 0);
    EXPECT_TRUE(unitsOf(got, 0xBC).empty());

    // With audio the map has both entries: 64 bytes, the new version.
    Bytes aac(100, 0x21);
    SGFrameInfo a = audioFrame(aac, 26, 48000, 120);
    a.frame_time = uint32_t(when + 1);
    ASSERT_EQ(w.input(a, &got), 0);
    maps = unitsOf(got, 0xBC);
    ASSERT_EQ(maps.size(), 1u);
    ASSERT_EQ(maps[0].size, 64u);
    EXPECT_EQ(got[maps[0].offset + 6], 0xE8);
    const uint32_t aword = packDateTime(when + 1);
    const Bytes audioEntry = {0x0F, 0xC0, 0x00, 0x14, 'Z', 'V', 'E', 'S', 0x00, 0x01, 0x00, 26, 0x00, 0x00,
                              0xCD, 0xB4, 0x12, 0x44, 0x12, 0x35, uint8_t(aword), uint8_t(aword >> 8),
                              uint8_t(aword >> 16), uint8_t(aword >> 24)};
    EXPECT_EQ(slice(got, maps[0].offset + 36, kZvesEntrySize), audioEntry);
}

TEST(PsWriter, GdpsLayoutAndFixedClocks)
{
    Writer w(CPsPacket::kTypeGd);
    Bytes mpeg4(1000, 0x33);
    Bytes got;
    ASSERT_EQ(w.input(videoFrame(mpeg4, 1, 0, 5000), &got), 0);
    // 16-byte pack header with SCR 0, the fixed map, one padded PES.
    ASSERT_EQ(got.size(), 16u + 36u + 1016u);
    const Bytes pack = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x00, 0x60, 0x1B, 0xFA, 0xFF, 0xFF};
    EXPECT_EQ(slice(got, 0, 16), pack);
    const Bytes map = {0x00, 0x00, 0x01, 0xBC, 0x00, 0x1E, 0xE1, 0xFF, 0x00, 0x00, 0x00, 0x18,
                       0x10, 0xE0, 0x00, 0x0C, 0x2A, 0x0A, 0x7F, 0xFF, 0x00, 0x00, 0x07, 0x08,
                       0x1F, 0xFE, 0x2C, 0x24, 0x90, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(slice(got, 16, 36), map);
    // PES_packet_length 1010, PTS 3600 only, 2 stuffing bytes.
    const Bytes pes = {0x00, 0x00, 0x01, 0xE0, 0x03, 0xF2, 0x80, 0x80, 0x07, 0x21, 0x00, 0x01, 0x1C, 0x21, 0xFF, 0xFF};
    EXPECT_EQ(slice(got, 52, 16), pes);

    struct Step {
        bool video;
        int64_t pts;
        int64_t scr;
    } steps[] = {{true, 7200, 3600}, {false, 3240, 0}, {false, 6480, 3240}, {true, 10800, 7200}};
    Bytes g711(321, 0xD5);
    for (const Step& s : steps) {
        SGFrameInfo d = s.video ? videoFrame(mpeg4, 1, 1, 0) : audioFrame(g711, 14, 8000, 99999);
        ASSERT_EQ(w.input(d, &got), 0);
        std::vector<PsUnit> units = walkProgramStream(got);
        EXPECT_EQ(units[0].scr, s.scr);
        EXPECT_EQ(units.back().pts, s.pts);
        for (const PsUnit& u : units) {
            EXPECT_EQ(u.size % 4, 0u);
        }
    }

    // Only 4-byte start codes cut: the slice behind 00 00 01 stays with the PPS.
    Writer h264(CPsPacket::kTypeGd);
    Bytes audio(100, 0xD5);
    ASSERT_EQ(h264.input(audioFrame(audio, 22, 8000, 0), &got), 0);
    EXPECT_EQ(got[walkProgramStream(got)[1].offset + 12], 0x1B);  // before any video
    Bytes frame = h264Frame(301);
    ASSERT_EQ(h264.input(videoFrame(frame, 4, 0, 0), &got), 0);
    std::vector<PsUnit> pes2 = unitsOf(got, 0xE0);
    ASSERT_EQ(pes2.size(), 2u);
    EXPECT_EQ(pes2[1].payload.size(), 8u + 301u);
    Bytes threeOnly = {0, 0, 1, 0x65, 1, 2, 3};
    EXPECT_EQ(h264.input(videoFrame(threeOnly, 4, 0, 40)), 5);
}

TEST(PsWriter, Refusals)
{
    struct Case {
        const char* what;
        int32_t type;
        int frameType;
        int32_t encodeType;
        int32_t sampleRate;
        size_t size;
        int result;
    } cases[] = {
        {"ps: H.264", CPsPacket::kTypeStandard, 1, 4, 0, 100, 0},
        {"ps: encode type 129", CPsPacket::kTypeStandard, 1, 129, 0, 100, 5},
        {"ps: G.711", CPsPacket::kTypeStandard, 2, 14, 8000, 100, 5},
        {"ps: MPEG audio", CPsPacket::kTypeStandard, 2, 31, 48000, 100, 0},
        {"ps: largest audio frame", CPsPacket::kTypeStandard, 2, 26, 48000, 65527, 0},
        {"ps: audio frame over one PES", CPsPacket::kTypeStandard, 2, 26, 48000, 65528, 5},
        {"zvps: encode type 129", CPsPacket::kTypeZvps, 1, 129, 0, 100, 0},
        {"zvps: encode type 3", CPsPacket::kTypeZvps, 1, 3, 0, 100, 0},
        {"zvps: G.711", CPsPacket::kTypeZvps, 2, 22, 8000, 100, 5},
        {"gaysps: H.265 accepted, then fails", CPsPacket::kTypeGays, 1, 12, 0, 100, 5},
        {"gaysps: MPEG-2", CPsPacket::kTypeGays, 1, 9, 0, 100, 5},
        {"gaysps: G.711 at 8000", CPsPacket::kTypeGays, 2, 14, 8000, 100, 0},
        {"gaysps: G.711 at 16000", CPsPacket::kTypeGays, 2, 14, 16000, 100, 5},
        {"gaysps: encode type 8 audio", CPsPacket::kTypeGays, 2, 8, 8000, 100, 0},
        {"gaysps: AAC", CPsPacket::kTypeGays, 2, 26, 8000, 100, 5},
        {"gdps: H.265", CPsPacket::kTypeGd, 1, 12, 0, 100, 5},
        {"gdps: encode type 8", CPsPacket::kTypeGd, 1, 8, 0, 100, 5},
        {"gdps: largest audio frame", CPsPacket::kTypeGd, 2, 14, 8000, 65526, 0},
        {"gdps: audio frame over one PES", CPsPacket::kTypeGd, 2, 14, 8000, 65527, 5},
        {"no flavour", 99, 1, 4, 0, 100, 5},
        {"data frame", CPsPacket::kTypeStandard, 3, 0, 0, 100, 5},
    };
    for (const Case& c : cases) {
        Writer w(c.type);
        Bytes data = c.frameType == 1 ? h264Frame(c.size) : Bytes(c.size, 0x21);
        SGFrameInfo d = c.frameType == 2 ? audioFrame(data, c.encodeType, c.sampleRate, 0)
                                         : videoFrame(data, c.encodeType, 0, 0);
        d.frame_type = c.frameType;
        EXPECT_EQ(w.input(d), c.result) << c.what;
        EXPECT_EQ(w.out.pieces.size(), c.result == 0 ? 1u : 0u) << c.what;
    }

    Writer w(CPsPacket::kTypeStandard);
    Bytes data = h264Frame(10);
    EXPECT_EQ(w.ps.InputData(nullptr), 3);
    SGFrameInfo d = videoFrame(data, 4, 0, 0);
    d.frame_pointer = nullptr;
    EXPECT_EQ(w.ps.InputData(&d), 3);
    d = videoFrame(data, 4, 0, 0);
    d.frame_size = 0;
    EXPECT_EQ(w.ps.InputData(&d), 3);
    d = videoFrame(data, 4, 0, 0);
    EXPECT_EQ(w.ps.InputData(&d), 0);
    d = videoFrame(data, 4, 21, 40);  // a sub type that is no picture kind
    EXPECT_EQ(w.ps.InputData(&d), 5);
}

TEST(PsWriter, CapacityLists)
{
    struct Case {
        int32_t type;
        std::vector<int32_t> video, audio;
    } cases[] = {
        {CPsPacket::kTypeStandard, {2, 1, 5, 6}, {33, 38}},
        {CPsPacket::kTypeZvps, {2, 1, 5, 3, 6}, {33, 38}},
        {CPsPacket::kTypeGays, {2, 1, 5}, {28, 32, 22}},
        {CPsPacket::kTypeGd, {2, 1}, {28, 31}},
    };
    for (const Case& c : cases) {
        CPsPacket ps(c.type);
        for (int kind = 0; kind < 2; ++kind) {
            const SGCapacityInfo* list = nullptr;
            int count = 0;
            ASSERT_EQ(ps.GetPacketCapacityCPP(kind, &list, &count), 0);
            std::vector<int32_t> codes;
            for (int i = 0; i < count; ++i) {
                codes.push_back(list[i].encode_type);
                if (c.type == CPsPacket::kTypeGays && kind == 1) {
                    EXPECT_EQ(list[i].sample_rate, 8000);
                    EXPECT_EQ(list[i].channels, 1);
                }
            }
            EXPECT_EQ(codes, kind == 0 ? c.video : c.audio) << c.type;
        }
        const SGCapacityInfo* list = nullptr;
        int count = 0;
        EXPECT_EQ(ps.GetPacketCapacityC(2, &list, &count), 3);
        EXPECT_EQ(ps.GetPacketCapacityC(0, nullptr, &count), 3);
    }
    CPsPacket none(99);
    const SGCapacityInfo* list = nullptr;
    int count = 0;
    EXPECT_EQ(none.GetPacketCapacityCPP(0, &list, &count), 3);
}

} // namespace vl_test_PsPacketTest
