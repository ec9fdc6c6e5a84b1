// The transport stream writer packet by packet: PAT and PMT bytes, how a PES
// is cut into packets, the delimiter, the clocks and PCR, continuity
// counters, and what is refused.
#include "streampackage/tspacket/TsPacket.h"

#include <gtest/gtest.h>

#include "infra/memory/Packet.h"
#include "infra/memory/PacketManager.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "streampackage/tool/Package.h"

namespace vl_test_TsPacketTest {

using namespace Zolva::StreamPackage;
using namespace WriterTest;

namespace {

struct Writer {
    Writer()
    {
        out.attach(ts);
        EXPECT_EQ(ts.Init(), 0);
    }

    int input(SGFrameInfo d, TsWalk* walk = nullptr)
    {
        const size_t before = out.pieces.size();
        int r = ts.InputData(&d);
        if (walk) {
            *walk = walkTransportStream(out.pieces.size() > before ? out.pieces.back() : Bytes());
        }
        return r;
    }

    CTsPacket ts;
    Output out;
};

Bytes slice(const Bytes& b, size_t from, size_t n)
{
    return Bytes(b.begin() + from, b.begin() + from + n);
}

constexpr int64_t kWrap33 = int64_t(1) << 33;

}  // namespace

TEST(TsWriter, FirstKeyFrameTablesAndPes)
{
    Writer w;
    Bytes key = h264Frame(1000);
    ASSERT_EQ(w.input(videoFrame(key, 4, 0, 0)), 0);
    const Bytes& got = w.out.pieces.at(0);
    ASSERT_EQ(got.size() % 188, 0u);
    const Bytes pat = {0x47, 0x40, 0x00, 0x10, 0x00, 0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1,
                       0x00, 0x00, 0x00, 0x01, 0xE0, 0x10, 0x76, 0xF1, 0x44, 0xD1};
    EXPECT_EQ(slice(got, 0, pat.size()), pat);
    EXPECT_EQ(slice(got, pat.size(), 188 - pat.size()), Bytes(188 - pat.size(), 0xFF));
    // PMT version 0, PCR on the video PID, one entry.
    const Bytes pmt = {0x47, 0x40, 0x10, 0x10, 0x00, 0x02, 0xB0, 0x12, 0x00, 0x01, 0xC1, 0x00, 0x00,
                       0xE0, 0x12, 0xF0, 0x00, 0x1B, 0xE0, 0x12, 0xF0, 0x00, 0x3F, 0x70, 0xF2, 0xA6};
    EXPECT_EQ(slice(got, 188, pmt.size()), pmt);

    TsWalk walk = walkTransportStream(got);
    ASSERT_EQ(walk.units.size(), 3u);
    const TsUnit& pes = walk.units[2];
    EXPECT_EQ(pes.pid, 0x12);
    EXPECT_EQ(pes.pts, 0);
    EXPECT_EQ(pes.dts, 0);
    // The PCR runs 10 ms ahead of the DTS: before 0, modulo 2^33.
    EXPECT_EQ(pes.pcr, kWrap33 - 900);
    // Header, access unit delimiter (the frame starts 00 00 00 01 67), frame.
    const Bytes header = {0x00, 0x00, 0x01, 0xE0, 0x04, 0x0C, 0x84, 0xC0, 0x0A};
    EXPECT_EQ(slice(pes.data, 0, 9), header);
    EXPECT_EQ(slice(pes.data, 19, 6), (Bytes{0, 0, 0, 1, 0x09, 0xF0}));
    EXPECT_EQ(slice(pes.data, 25, key.size()), key);

    // The next frame: 40 ms on, PES only.
    Bytes p = h264Frame(100, false);
    ASSERT_EQ(w.input(videoFrame(p, 4, 1, 40), &walk), 0);
    ASSERT_EQ(walk.units.size(), 1u);
    EXPECT_EQ(walk.units[0].pts, 3600);
    EXPECT_EQ(walk.units[0].pcr, 3600 - 900);
}

TEST(TsWriter, PesIsCutIntoPackets)
{
    struct Case {
        const char* what;
        size_t frame;
        std::vector<int> adaptation;  // per packet
    } cases[] = {
        {"1014-byte PES", 1000, {7, 1, 1, 1, 1, 1 + 72}},
        {"100-byte PES", 86, {83}},
        {"176-byte PES", 162, {7}},
        {"177-byte PES", 163, {7, 1 + 181}},
    };
    for (const Case& c : cases) {
        Writer w;
        Bytes audio(c.frame, 0x21);
        ASSERT_EQ(w.input(audioFrame(audio, 26, 48000, 0)), 0) << c.what;
        const Bytes& got = w.out.pieces.at(0);
        const size_t packets = got.size() / 188 - 2;  // behind PAT and PMT
        ASSERT_EQ(packets, c.adaptation.size()) << c.what;
        for (size_t i = 0; i < packets; ++i) {
            const uint8_t* t = &got[188 * (i + 2)];
            EXPECT_EQ(t[3] >> 4, 3) << c.what;  // adaptation field and payload
            EXPECT_EQ(t[4], c.adaptation[i]) << c.what << " packet " << i;
            EXPECT_EQ(bool(t[1] & 0x40), i == 0) << c.what;
        }
        TsWalk walk = walkTransportStream(got);
        EXPECT_EQ(slice(walk.units.back().data, 14, c.frame), audio) << c.what;
    }

    // Audio only: the PMT names the audio PID as PCR PID.
    Writer w;
    Bytes audio(86, 0x21);
    ASSERT_EQ(w.input(audioFrame(audio, 26, 48000, 0)), 0);
    const Bytes& got = w.out.pieces.at(0);
    EXPECT_EQ(slice(got, 188 + 13, 7), (Bytes{0xE0, 0x13, 0xF0, 0x00, 0x0F, 0xE0, 0x13}));
}

TEST(TsWriter, AccessUnitDelimiterAndLongPes)
{
    struct Case {
        const char* what;
        int32_t encodeType;
        Bytes head;
        bool delimiter;
    } cases[] = {
        {"H.264 behind 00 00 00 01 67", 4, {0, 0, 0, 1, 0x67}, true},
        {"encode type 2", 2, {0, 0, 0, 1, 0x67}, true},
        {"starts with a delimiter", 4, {0, 0, 0, 1, 0x09}, false},
        {"3-byte start code", 4, {0, 0, 1, 0x67}, false},
        {"encode type 8", 8, {0, 0, 0, 1, 0x67}, false},
    };
    for (const Case& c : cases) {
        Writer w;
        Bytes frame = c.head;
        frame.resize(200, 0x44);
        TsWalk walk;
        ASSERT_EQ(w.input(videoFrame(frame, c.encodeType, 0, 0), &walk), 0) << c.what;
        Bytes expected = c.delimiter ? Bytes{0, 0, 0, 1, 0x09, 0xF0} : Bytes();
        expected.insert(expected.end(), frame.begin(), frame.end());
        const Bytes& pes = walk.units.back().data;
        ASSERT_GE(pes.size(), 19 + expected.size()) << c.what;
        EXPECT_EQ(slice(pes, 19, expected.size()), expected) << c.what;
        EXPECT_EQ(size_t(pes[4]) << 8 | pes[5], 13 + expected.size()) << c.what;
    }

    // Above 65535 bytes the PES says 0 (unbounded).
    Writer w;
    Bytes big = h264Frame(65541 - 19 + 1);
    TsWalk walk;
    ASSERT_EQ(w.input(videoFrame(big, 8, 0, 0), &walk), 0);
    EXPECT_EQ(walk.units.back().data[4], 0);
    EXPECT_EQ(walk.units.back().data[5], 0);
    Bytes fits = h264Frame(65541 - 19 - 17);
    ASSERT_EQ(w.input(videoFrame(fits, 8, 0, 40), &walk), 0);
    EXPECT_EQ(size_t(walk.units.back().data[4]) << 8 | walk.units.back().data[5], 0xFFFFu);
}

TEST(TsWriter, ContinuityAndTableRepetition)
{
    Writer w;
    Bytes key = h264Frame(500);
    Bytes p = h264Frame(400, false);
    Bytes aac(300, 0x21);
    size_t tables = 0;
    for (uint32_t k = 0; k < 60; ++k) {
        ASSERT_EQ(w.input(k % 25 == 0 ? videoFrame(key, 4, 0, 40 * k) : videoFrame(p, 4, 1, 40 * k)), 0);
        ASSERT_EQ(w.input(audioFrame(aac, 26, 48000, 40 * k)), 0);
    }
    TsWalk walk = walkTransportStream(w.out.bytes);
    EXPECT_EQ(walk.continuityErrors, 0);
    for (const TsUnit& u : walk.units) {
        tables += u.pid == 0;
    }
    // Before every key frame and every tenth audio frame.
    EXPECT_EQ(tables, 3u + 6u);

    // A frame that does not fit the room is not delivered and leaves no gap.
    Zolva::Memory::CPacketManager::config(Zolva::Memory::CPacketManager::policySystem);
    Zolva::Memory::CPacket small(188 * 2);
    Bytes big(1000, 0x21);
    SGFrameInfo d = audioFrame(big, 26, 48000, 2400);
    const size_t before = w.out.pieces.size();
    EXPECT_EQ(w.ts.InputData(&d, &small), 5);
    EXPECT_EQ(w.out.pieces.size(), before);
    ASSERT_EQ(w.input(audioFrame(aac, 26, 48000, 2440)), 0);
    EXPECT_EQ(walkTransportStream(w.out.bytes).continuityErrors, 0);
    // Into a packet large enough.
    Zolva::Memory::CPacket room(188 * 20);
    ASSERT_EQ(w.ts.InputData(&d, &room), 0);
    ASSERT_EQ(w.out.pieces.back().size(), 188u * 6);
    EXPECT_EQ(Bytes(room.getBuffer(), room.getBuffer() + 188 * 6), w.out.pieces.back());
}

TEST(TsWriter, Clocks)
{
    // Without time stamps the clock steps by sequence numbers; unchanged
    // ones leave it where it is, and the fraction of 90000 / 7 is carried.
    Writer w;
    Bytes key = h264Frame(100);
    Bytes p = h264Frame(100, false);
    TsWalk walk;
    SGFrameInfo d = videoFrame(key, 4, 0, 0, 7);
    ASSERT_EQ(w.input(d, &walk), 0);
    const int64_t start = walk.units.back().pts;
    d = videoFrame(p, 4, 1, 0, 7);
    ASSERT_EQ(w.input(d, &walk), 0);
    EXPECT_EQ(walk.units.back().pts, start);
    int64_t last = start;
    for (uint32_t seq = 1; seq <= 7; ++seq) {
        d.sequence = seq;
        ASSERT_EQ(w.input(d, &walk), 0);
        const int64_t step = walk.units.back().pts - last;
        EXPECT_TRUE(step == 12857 || step == 12858) << step;
        last = walk.units.back().pts;
    }
    EXPECT_NEAR(double(last - start), 90000, 1);

    // Audio 50 ms after video starts 4500 ticks after it. A time stamp that
    // steps back advances by the previous frame's duration in whole ms (21.33
    // ms: 21); a frame without one by the duration in ticks (1920).
    Writer av;
    Bytes adts(300, 0x21);
    adts[0] = 0xFF;
    adts[1] = 0xF1;
    adts[3] = 0x80 | (300 >> 11);
    adts[4] = uint8_t(300 >> 3);
    adts[5] = uint8_t((300 & 7) << 5);
    ASSERT_EQ(av.input(videoFrame(key, 4, 0, 1000), &walk), 0);
    EXPECT_EQ(walk.units.back().pts, 90000);
    ASSERT_EQ(av.input(audioFrame(adts, 26, 48000, 1050), &walk), 0);
    EXPECT_EQ(walk.units.back().pts, 90000 + 4500);
    EXPECT_EQ(walk.units.back().pcr, 90000 + 4500 - 900);
    ASSERT_EQ(av.input(audioFrame(adts, 26, 48000, 1000), &walk), 0);
    EXPECT_EQ(walk.units.back().pts, 90000 + 4500 + 1890);
    ASSERT_EQ(av.input(audioFrame(adts, 26, 48000, 0), &walk), 0);
    EXPECT_EQ(walk.units.back().pts, 90000 + 4500 + 1890 + 1920);

    // A start time given ahead of the frames places the first one; the PMT
    // announces both streams from the first table on.
    Writer given;
    SGPackageParam param{};
    param.has_video = 1;
    param.video_encode_type = 4;
    param.frame_rate = 25;
    param.has_audio = 1;
    param.audio_encode_type = 26;
    param.start_time = 5000;
    ASSERT_EQ(given.ts.PackageBegin(&param, nullptr), 0);
    ASSERT_EQ(given.input(videoFrame(key, 4, 0, 77), &walk), 0);
    EXPECT_EQ(walk.units.back().pts, 5000 * 90);
    EXPECT_EQ(walk.units[1].data[3], 0x17);  // section_length 13 + 2 x 5
}

TEST(TsWriter, ClockPasses32Bits)
{
    Writer w;
    const uint32_t start = uint32_t((uint64_t(1) << 32) / 90) - 400;
    int64_t last = -1;
    for (uint32_t k = 0; k < 20; ++k) {
        Bytes f = h264Frame(100, k == 0);
        TsWalk walk;
        ASSERT_EQ(w.input(videoFrame(f, 4, k == 0 ? 0 : 1, start + 40 * k), &walk), 0);
        const TsUnit& pes = walk.units.back();
        EXPECT_EQ(pes.pts, (int64_t(start) + 40 * k) * 90);
        EXPECT_EQ(pes.pcr, pes.dts - 900);
        EXPECT_GT(pes.pts, last);
        last = pes.pts;
    }
    EXPECT_GT(last, int64_t(1) << 32);
}

TEST(TsWriter, Refusals)
{
    {
        LogCapture log;
        Writer w;
        Bytes p = h264Frame(100, false);
        EXPECT_EQ(w.input(videoFrame(p, 4, 1, 0)), 5);
        EXPECT_TRUE(log.contains("Frame sub type(1) not support."));
        Bytes key = h264Frame(100);
        EXPECT_EQ(w.input(videoFrame(key, 4, 8, 0)), 5);  // sub type 8 is no key frame here
        EXPECT_TRUE(w.out.pieces.empty());
    }
    struct Case {
        const char* what;
        int frameType;
        int32_t encodeType;
        size_t size;
        int result;
    } cases[] = {
        {"H.265", 1, 12, 100, 0},
        {"MPEG-2", 1, 9, 100, 0},
        {"encode type 11", 1, 11, 100, 5},
        {"encode type 3", 1, 3, 100, 5},
        {"G.711", 2, 14, 320, 0},
        {"PCM", 2, 16, 320, 5},
        {"largest audio frame", 2, 26, 65527, 0},
        {"audio frame over one PES", 2, 26, 65528, 5},
        {"data frame", 3, 0, 100, 5},
    };
    for (const Case& c : cases) {
        Writer w;
        Bytes data = c.frameType == 1 ? h264Frame(c.size) : Bytes(c.size, 0x21);
        SGFrameInfo d = c.frameType == 2 ? audioFrame(data, c.encodeType, 8000, 0) : videoFrame(data, c.encodeType, 0, 0);
        d.frame_type = c.frameType;
        EXPECT_EQ(w.input(d), c.result) << c.what;
        EXPECT_EQ(w.out.pieces.size(), c.result == 0 ? 1u : 0u) << c.what;
    }

    Writer w;
    EXPECT_EQ(w.ts.InputData(nullptr), 3);
    Bytes data = h264Frame(10);
    SGFrameInfo d = videoFrame(data, 4, 0, 0);
    d.frame_size = 0;
    EXPECT_EQ(w.ts.InputData(&d), 3);

    CTsPacket other(11);
    EXPECT_EQ(other.Init(), 4);
    d = videoFrame(data, 4, 0, 0);
    EXPECT_EQ(other.InputData(&d), 5);
    const SGCapacityInfo* list = nullptr;
    int count = 0;
    EXPECT_EQ(other.GetPacketCapacityCPP(0, &list, &count), 3);
}

TEST(TsWriter, KeyFrameNotDeliveredOpensNothing)
{
    // The first key frame does not fit the caller's packet: the frames behind
    // it are still refused, as before any key frame, until one is delivered.
    Zolva::Memory::CPacketManager::config(Zolva::Memory::CPacketManager::policySystem);
    LogCapture log;
    Writer w;
    Bytes key = h264Frame(1000);
    SGFrameInfo d = videoFrame(key, 4, 0, 0);
    Zolva::Memory::CPacket small(188 * 3);
    EXPECT_EQ(w.ts.InputData(&d, &small), 5);
    Bytes p = h264Frame(100, false);
    EXPECT_EQ(w.input(videoFrame(p, 4, 1, 40)), 5);
    EXPECT_TRUE(log.contains("Frame sub type(1) not support."));
    EXPECT_TRUE(w.out.pieces.empty());
    TsWalk walk;
    ASSERT_EQ(w.input(videoFrame(key, 4, 0, 80), &walk), 0);
    ASSERT_EQ(walk.units.size(), 3u);
    EXPECT_EQ(walk.units[0].pid, 0);  // the stream opens with its tables
    EXPECT_EQ(w.input(videoFrame(p, 4, 1, 120)), 0);

    // A frame whose PES cannot fit the room is refused before it is copied,
    // with the same complaint as one that overruns it packet by packet.
    Bytes huge = h264Frame(CTsPacket::kOutputSize);
    EXPECT_EQ(w.input(videoFrame(huge, 4, 1, 160)), 5);
    EXPECT_TRUE(log.contains("cannot hold whole PES"));
    EXPECT_EQ(w.input(videoFrame(p, 4, 1, 200)), 0);
    EXPECT_EQ(walkTransportStream(w.out.bytes).continuityErrors, 0);
}

TEST(TsWriter, CapacityLists)
{
    Writer w;
    const std::vector<int32_t> expected[2][2] = {{{4, 1, 12, 9}, {14, 22, 26, 31}}, {{2, 1, 5, 6}, {28, 31, 33, 38}}};
    for (int cpp = 0; cpp < 2; ++cpp) {
        for (int kind = 0; kind < 2; ++kind) {
            const SGCapacityInfo* list = nullptr;
            int count = 0;
            ASSERT_EQ(cpp ? w.ts.GetPacketCapacityCPP(kind, &list, &count) : w.ts.GetPacketCapacityC(kind, &list, &count), 0);
            std::vector<int32_t> codes;
            for (int i = 0; i < count; ++i) {
                codes.push_back(list[i].encode_type);
            }
            EXPECT_EQ(codes, expected[cpp][kind]);
        }
    }
    const SGCapacityInfo* list = nullptr;
    int count = 0;
    EXPECT_EQ(w.ts.GetPacketCapacityC(2, &list, &count), 3);
}

} // namespace vl_test_TsPacketTest
