// The RTP writer's packets read back byte by byte: FU-A and H.265
// fragmentation within the maximum length, marker and sequence, the clocks,
// the AAC AU header, JPEG headers, refusals, prefixes and the options of
// the packager front end.
#include <gtest/gtest.h>

#include "infra/infra3/Error.h"
#include "infra/memory/Packet.h"
#include "infra/memory/PacketManager.h"
#include "streampackage/StreamPackageImpl.h"
#include "streampackage/rtppacket/RtpPacket.h"
#include "streampackage/tests/WriterTestSupport.h"

namespace vl_test_RtpPacketTest {

using namespace WriterTest;
using Zolva::StreamPackage::CRtpPacket;

namespace {

struct Rtp {
    Bytes prefix;
    bool marker = false;
    int payloadType = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    Bytes payload;
};

// One delivery: `prefixLength` bytes, the 2-byte length when `lengthSlot`,
// then the RTP packet (no extension).
Rtp parsePacket(const Bytes& piece, size_t prefixLength, bool lengthSlot)
{
    Rtp r;
    r.prefix.assign(piece.begin(), piece.begin() + std::ptrdiff_t(prefixLength));
    size_t at = prefixLength;
    if (lengthSlot) {
        EXPECT_EQ(size_t(piece.at(at) << 8 | piece.at(at + 1)), piece.size() - at - 2);
        at += 2;
    }
    EXPECT_EQ(piece.at(at) & 0xC0, 0x80);
    r.marker = piece.at(at + 1) & 0x80;
    r.payloadType = piece.at(at + 1) & 0x7F;
    r.sequence = uint16_t(piece.at(at + 2) << 8 | piece.at(at + 3));
    r.timestamp = uint32_t(piece.at(at + 4)) << 24 | uint32_t(piece.at(at + 5)) << 16 | piece.at(at + 6) << 8 |
                  piece.at(at + 7);
    const size_t header = 12 + ((piece.at(at) & 0x10) ? 4 + 4 * size_t(piece.at(at + 14) << 8 | piece.at(at + 15)) : 0);
    r.payload.assign(piece.begin() + std::ptrdiff_t(at + header), piece.end());
    return r;
}

std::vector<Rtp> packetsOf(const Output& out, size_t prefix = 0, bool slot = true)
{
    std::vector<Rtp> v;
    for (const Bytes& piece : out.pieces)
        v.push_back(parsePacket(piece, prefix, slot));
    return v;
}

// The NAL units rebuilt from single-unit and FU-A packets, as a receiver
// would; a fragment outside a start..end run fails the test.
std::vector<Bytes> rebuildH264(const std::vector<Rtp>& packets)
{
    std::vector<Bytes> units;
    bool open = false;
    for (const Rtp& p : packets) {
        if ((p.payload[0] & 0x1F) != 28) {
            EXPECT_FALSE(open);
            units.push_back(p.payload);
            continue;
        }
        const uint8_t fu = p.payload[1];
        if (fu & 0x80) {
            EXPECT_FALSE(open);
            units.push_back({uint8_t((p.payload[0] & 0xE0) | (fu & 0x1F))});
            open = true;
        }
        EXPECT_TRUE(open);
        units.back().insert(units.back().end(), p.payload.begin() + 2, p.payload.end());
        if (fu & 0x40)
            open = false;
    }
    EXPECT_FALSE(open);
    return units;
}

TEST(RtpPacket, H264UnitsFitOrGoAsFuAWhateverTheFrameKind)
{
    // A key frame (SPS, PPS, 3000-byte slice) and a B frame whose slice does
    // not fit either: both are fragmented, the receiver rebuilds every unit.
    for (int subType : {0, 2}) {
        SCOPED_TRACE(subType);
        CRtpPacket writer;
        Output out;
        out.attach(writer);
        writer.SetOption("rtp_payload_type", 96);
        Bytes frame = h264Frame(3000);
        SGFrameInfo info = videoFrame(frame, 2, subType, 0);
        ASSERT_EQ(writer.InputData(&info), 0);
        const std::vector<Rtp> packets = packetsOf(out);
        ASSERT_EQ(packets.size(), 2u + 4u);
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_LE(out.pieces[i].size(), 1000u);
            EXPECT_EQ(packets[i].sequence, i + 1);
            EXPECT_EQ(packets[i].marker, i + 1 == packets.size());
            EXPECT_EQ(packets[i].payloadType, 96);
        }
        const std::vector<Bytes> units = rebuildH264(packets);
        ASSERT_EQ(units.size(), 3u);
        EXPECT_EQ(units[0], Bytes(frame.begin() + 4, frame.begin() + 9));
        EXPECT_EQ(units[1], Bytes(frame.begin() + 13, frame.begin() + 17));
        EXPECT_EQ(units[2], Bytes(frame.begin() + 20, frame.end()));
    }
}

TEST(RtpPacket, H265FragmentsStayWithinTheRoomAndEndWithTheMarker)
{
    // VPS behind a 4-byte start code, a slice of 2500 bytes behind a 3-byte one.
    Bytes frame = {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0, 0, 1, 0x26, 0x01};
    frame.resize(frame.size() + 2498, 0x77);
    CRtpPacket writer;
    Output out;
    out.attach(writer);
    SGFrameInfo info = videoFrame(frame, 12, 0, 0);
    ASSERT_EQ(writer.InputData(&info), 0);
    const std::vector<Rtp> packets = packetsOf(out, 0, false);
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0].payload, Bytes({0x40, 0x01, 0x0C, 0x01}));
    Bytes slice = {0x26, 0x01};
    for (size_t i = 1; i < packets.size(); ++i) {
        EXPECT_LE(out.pieces[i].size(), 1000u);
        const Bytes& p = packets[i].payload;
        EXPECT_EQ(p[0], (0x26 & 0x81) | 0x62);
        EXPECT_EQ(p[2] & 0x3F, 19);
        EXPECT_EQ(bool(p[2] & 0x80), i == 1);
        EXPECT_EQ(bool(p[2] & 0x40), i == 3);
        EXPECT_EQ(packets[i].marker, i == 3);
        slice.insert(slice.end(), p.begin() + 3, p.end());
    }
    EXPECT_EQ(slice, Bytes(frame.begin() + 11, frame.end()));
}

TEST(RtpPacket, RefusesWhatCannotBePackedSafely)
{
    struct Case {
        const char* name;
        int encode;
        int frameType;
        size_t size;
        uint32_t max;
        int result;
    } cases[] = {
        {"no payload room", 2, 1, 3000, 10, 4},
        {"no payload room, MPEG-4", 1, 1, 3000, 14, 4},
        {"AAC below its ADTS header", 26, 2, 6, 1000, 3},
        {"AAC of 1500 bytes", 26, 2, 1500, 1400, 4},
        {"AAC larger than a packet", 26, 2, 800, 500, 4},
        {"MPEG audio of 1496 bytes", 31, 2, 1496, 1400, 4},
        {"odd 16-bit PCM", 16, 2, 321, 1000, 3},
        {"unknown video", 9, 1, 100, 1000, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRtpPacket writer;
        Output out;
        out.attach(writer);
        writer.SetOption("max_rtp_packet_length", c.max);
        writer.SetOption("rtp_audio_sample", 48000);
        Bytes frame = c.frameType == 1 ? h264Frame(c.size) : adtsFrame(c.size);
        frame.resize(c.size);
        SGFrameInfo info = c.frameType == 1 ? videoFrame(frame, c.encode, 0, 0) : audioFrame(frame, c.encode, 48000, 0);
        EXPECT_EQ(writer.InputData(&info), c.result);
        EXPECT_TRUE(out.pieces.empty());
    }
}

TEST(RtpPacket, CallersPacketTooSmallIsRefusedWithoutWritingPastIt)
{
    Zolva::Memory::CPacketManager::config(Zolva::Memory::CPacketManager::policySystem);
    Zolva::Memory::CPacket packet(600);
    ASSERT_TRUE(packet.getBuffer());
    CRtpPacket writer;
    Bytes frame = h264Frame(3000);
    SGFrameInfo info = videoFrame(frame, 2, 0, 0);
    EXPECT_EQ(writer.InputData(&info, &packet), 4);
    EXPECT_EQ(packet.size(), 0u);
    Bytes small = h264Frame(300);
    info = videoFrame(small, 2, 0, 0);
    EXPECT_EQ(writer.InputData(&info, &packet), 0);
    EXPECT_EQ(packet.size(), 2u + 12 + 5 + 2u + 12 + 4 + 2u + 12 + 297);
}

TEST(RtpPacket, RefusedFrameGivesBackItsSequenceNumbers)
{
    // Frames refused after some of their packets were built: in a caller's
    // packet too small for them, and larger than the writer's own buffer.
    // The next frame goes on from the last packet sent, for both counters.
    Zolva::Memory::CPacketManager::config(Zolva::Memory::CPacketManager::policySystem);
    for (bool ownBuffer : {false, true}) {
        SCOPED_TRACE(ownBuffer);
        CRtpPacket writer;
        Output out;
        out.attach(writer);
        writer.SetOption("rtp_audio_sample", 48000);
        Bytes frame = h264Frame(300);
        SGFrameInfo info = videoFrame(frame, 2, 0, 0);
        ASSERT_EQ(writer.InputData(&info), 0);
        Bytes sound = adtsFrame(200);
        info = audioFrame(sound, 26, 48000, 0);
        ASSERT_EQ(writer.InputData(&info), 0);
        const std::vector<Rtp> before = packetsOf(out);
        ASSERT_EQ(before.size(), 4u);

        Bytes big = h264Frame(ownBuffer ? CRtpPacket::kOutputSize + 1000 : 3000);
        info = videoFrame(big, 2, 1, 40);
        Zolva::Memory::CPacket small(1500);
        EXPECT_EQ(ownBuffer ? writer.InputData(&info) : writer.InputData(&info, &small), 4);
        EXPECT_EQ(out.pieces.size(), before.size());

        info = videoFrame(frame, 2, 1, 80);
        ASSERT_EQ(writer.InputData(&info), 0);
        info = audioFrame(sound, 26, 48000, 0);
        ASSERT_EQ(writer.InputData(&info), 0);
        const std::vector<Rtp> after = packetsOf(out);
        ASSERT_EQ(after.size(), before.size() + 4);
        EXPECT_EQ(after[4].sequence, uint16_t(before[2].sequence + 1));
        EXPECT_EQ(after[7].sequence, uint16_t(before[3].sequence + 1));
    }
}

TEST(RtpPacket, MaximumLengthStaysWithinTheLengthPrefix)
{
    // The 2-byte length counts up to 65535 RTP bytes, so the whole delivery
    // may take 65537; anything longer (or negative) is refused and the
    // setting stays as it was.
    struct Case {
        int64_t value;
        bool taken;
    } const cases[] = {{65537, true}, {65538, false}, {100000, false}, {int64_t(1) << 32, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Zolva::StreamPackage::CStreamPackage rtp("rtp");
        ASSERT_TRUE(rtp.setOption("max_rtp_packet_length", 1400));
        Zolva::Infra::setLastError(0);
        EXPECT_EQ(rtp.setOption("max_rtp_packet_length", c.value), c.taken);
        EXPECT_EQ(Zolva::Infra::getLastError(), c.taken ? 0u : 4u);
        int64_t value = 0;
        EXPECT_TRUE(rtp.getOption("max_rtp_packet_length", &value));
        EXPECT_EQ(value, c.taken ? c.value : 1400);
    }

    // At the largest length a 70 KB slice goes out in packets whose prefix
    // tells each one's length exactly.
    CRtpPacket writer;
    Output out;
    out.attach(writer);
    ASSERT_TRUE(writer.SetOption("max_rtp_packet_length", CRtpPacket::kMaxPacketLimit));
    Bytes frame = h264Frame(70000);
    SGFrameInfo info = videoFrame(frame, 2, 0, 0);
    ASSERT_EQ(writer.InputData(&info), 0);
    ASSERT_EQ(out.pieces.size(), 2u + 2u);
    EXPECT_EQ(out.pieces[2].size(), CRtpPacket::kMaxPacketLimit);
    EXPECT_EQ(rebuildH264(packetsOf(out)).back(), Bytes(frame.begin() + 20, frame.end()));
}

TEST(RtpPacket, AacCarriesItsAuHeaderSection)
{
    CRtpPacket writer;
    Output out;
    out.attach(writer);
    writer.SetOption("rtp_audio_sample", 48000);
    writer.SetOption("rtp_audio_payload_type", 97);
    Bytes frame = adtsFrame(300);
    SGFrameInfo info = audioFrame(frame, 26, 48000, 0);
    ASSERT_EQ(writer.InputData(&info), 0);
    const std::vector<Rtp> packets = packetsOf(out);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_TRUE(packets[0].marker);
    EXPECT_EQ(packets[0].payloadType, 97);
    ASSERT_EQ(packets[0].payload.size(), 297u);
    EXPECT_EQ(Bytes(packets[0].payload.begin(), packets[0].payload.begin() + 4), Bytes({0x00, 0x10, 0x09, 0x28}));
    EXPECT_EQ(Bytes(packets[0].payload.begin() + 4, packets[0].payload.end()), Bytes(frame.begin() + 7, frame.end()));
}

TEST(RtpPacket, VideoClockAndSequence)
{
    // 25 fps, first from the "rtp_timestamp" option: frames without time
    // stamps, frames 40 ms apart, and a 16-bit millisecond clock that wraps
    // from 65500 to 20 (56 ms forward).
    struct Case {
        std::vector<uint32_t> stamps;
        std::vector<uint32_t> ticks;
    } cases[] = {
        {{0, 0, 0, 120}, {1000, 4600, 8200, 11800}},
        {{65460, 65500, 20}, {1000, 4600, 9640}},
    };
    for (const Case& c : cases) {
        CRtpPacket writer;
        Output out;
        out.attach(writer);
        writer.SetOption("rtp_sequence_number", 65534);
        writer.SetOption("rtp_timestamp", 1000);
        for (uint32_t stamp : c.stamps) {
            Bytes frame = h264Frame(100, false);
            SGFrameInfo info = videoFrame(frame, 2, 1, stamp);
            ASSERT_EQ(writer.InputData(&info), 0);
        }
        const std::vector<Rtp> packets = packetsOf(out);
        ASSERT_EQ(packets.size(), c.ticks.size());
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i].sequence, uint16_t(65535 + i));
            EXPECT_EQ(packets[i].timestamp, c.ticks[i]);
        }
    }
}

TEST(RtpPacket, AudioClockCarriesTheFraction)
{
    // AAC at 48 kHz without time stamps: 21.333 ms a frame, stepped in whole
    // milliseconds (x 48 ticks) with the fraction carried.
    CRtpPacket writer;
    Output out;
    out.attach(writer);
    writer.SetOption("rtp_audio_sample", 48000);
    for (int i = 0; i < 31; ++i) {
        Bytes frame = adtsFrame(200);
        SGFrameInfo info = audioFrame(frame, 26, 48000, 0);
        ASSERT_EQ(writer.InputData(&info), 0);
    }
    const std::vector<Rtp> packets = packetsOf(out);
    ASSERT_EQ(packets.size(), 31u);
    for (size_t i = 1; i < packets.size(); ++i) {
        const uint32_t step = packets[i].timestamp - packets[i - 1].timestamp;
        EXPECT_TRUE(step == 21 * 48 || step == 22 * 48) << step;
    }
    const double span = (packets.back().timestamp - packets[0].timestamp) / 48.0;
    EXPECT_NEAR(span, 30 * 1024000.0 / 48000, 1.0);
}

TEST(RtpPacket, H265TakesTheLengthOnlyWithAPrefix)
{
    Bytes frame = {0, 0, 0, 1, 0x26, 0x01, 0xAA, 0xBB};
    CRtpPacket writer;
    Output out;
    out.attach(writer);
    const Bytes prefix = {0x24, 0x00};
    ASSERT_TRUE(writer.SetCustomData(prefix.data(), 2));
    SGFrameInfo info = videoFrame(frame, 12, 0, 0);
    ASSERT_EQ(writer.InputData(&info), 0);
    ASSERT_EQ(out.pieces.size(), 1u);
    const Rtp r = parsePacket(out.pieces[0], 2, true);
    EXPECT_EQ(r.prefix, prefix);
    EXPECT_EQ(r.payload, Bytes({0x26, 0x01, 0xAA, 0xBB}));
    EXPECT_TRUE(r.marker);
}

TEST(RtpPacket, PrefixesAndOutputAll)
{
    CRtpPacket writer;
    Output out;
    out.attach(writer);
    Bytes prefix(127, 0xAB);
    EXPECT_TRUE(writer.SetCustomData(prefix.data(), 127));
    Bytes big(200, 1);
    EXPECT_FALSE(writer.SetCustomData(big.data(), 200));
    EXPECT_FALSE(writer.SetAudioCustomData(big.data(), 5));
    Bytes frame = h264Frame(3000);
    SGFrameInfo info = videoFrame(frame, 2, 0, 0);
    ASSERT_EQ(writer.InputData(&info), 0);
    ASSERT_GT(out.pieces.size(), 3u);
    for (const Bytes& piece : out.pieces) {
        EXPECT_LE(piece.size(), 1000u);
        EXPECT_EQ(Bytes(piece.begin(), piece.begin() + 127), prefix);
    }
    EXPECT_EQ(rebuildH264(packetsOf(out, 127)).back(), Bytes(frame.begin() + 20, frame.end()));

    const size_t perPacket = out.pieces.size();
    writer.SetOption("rtp_packet_output_all_flag", 1);
    out = Output();
    out.attach(writer);
    info = videoFrame(frame, 2, 0, 40);
    ASSERT_EQ(writer.InputData(&info), 0);
    ASSERT_EQ(out.pieces.size(), 1u);
    EXPECT_GT(out.pieces[0].size(), perPacket * 127);
}

TEST(RtpPacket, JpegHeaders)
{
    // SOI, DQT with two 8-bit tables, DRI (interval 4), SOF0 of 640x480,
    // SOS, then 2500 bytes of scan data.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x84, 0x00};
    jpeg.insert(jpeg.end(), 64, 0x10);
    jpeg.push_back(0x01);
    jpeg.insert(jpeg.end(), 64, 0x11);
    const Bytes dri = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x04};
    const Bytes sof = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    const Bytes sos = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 1, 0, 2, 0x11, 3, 0x11, 0x00, 0x3F, 0x00};
    for (bool withDri : {false, true}) {
        for (bool progressive : {false, true}) {
            SCOPED_TRACE(std::to_string(withDri) + std::to_string(progressive));
            Bytes frame = jpeg;
            if (withDri)
                frame.insert(frame.end(), dri.begin(), dri.end());
            frame.insert(frame.end(), sof.begin(), sof.end());
            if (progressive)
                frame[frame.size() - sof.size() + 1] = 0xC2;
            frame.insert(frame.end(), sos.begin(), sos.end());
            const size_t scanStart = frame.size();
            for (int i = 0; i < 2500; ++i)
                frame.push_back(uint8_t(i * 7));
            CRtpPacket writer;
            Output out;
            out.attach(writer);
            SGFrameInfo info = videoFrame(frame, 3, 0, 0, 25, 352, 288);
            ASSERT_EQ(writer.InputData(&info), 0);
            const std::vector<Rtp> packets = packetsOf(out, 0, false);
            ASSERT_EQ(packets.size(), 3u);
            size_t offset = 0;
            Bytes scan;
            for (size_t i = 0; i < packets.size(); ++i) {
                const Bytes& p = packets[i].payload;
                EXPECT_LE(out.pieces[i].size(), 1000u);
                EXPECT_EQ(size_t(p[1] << 16 | p[2] << 8 | p[3]), offset);
                EXPECT_EQ(p[4], withDri ? 65 : 1);
                EXPECT_EQ(p[5], 128);
                EXPECT_EQ(p[6], progressive ? 352 / 8 : 80);
                EXPECT_EQ(p[7], progressive ? 288 / 8 : 60);
                size_t at = 8;
                if (withDri) {
                    EXPECT_EQ(Bytes(p.begin() + 8, p.begin() + 12), Bytes({0x00, 0x04, 0xFF, 0xFF}));
                    at += 4;
                }
                if (i == 0) {
                    EXPECT_EQ(Bytes(p.begin() + std::ptrdiff_t(at), p.begin() + std::ptrdiff_t(at) + 4),
                              Bytes({0, 0, 0, 128}));
                    EXPECT_EQ(p[at + 4], 0x10);
                    EXPECT_EQ(p[at + 4 + 64], 0x11);
                    at += 4 + 128;
                }
                scan.insert(scan.end(), p.begin() + std::ptrdiff_t(at), p.end());
                offset += p.size() - at;
                EXPECT_EQ(packets[i].marker, i == 2);
            }
            EXPECT_EQ(scan, Bytes(frame.begin() + std::ptrdiff_t(scanStart), frame.end()));
        }
    }
    Bytes noScan = jpeg;
    SGFrameInfo info = videoFrame(noScan, 3, 0, 0);
    CRtpPacket writer;
    EXPECT_EQ(writer.InputData(&info), 3);
}

TEST(RtpPacket, FrontEndOptions)
{
    Zolva::StreamPackage::CStreamPackage rtp("rtp");
    int64_t value = -1;
    EXPECT_TRUE(rtp.getOption("max_rtp_packet_length", &value));
    EXPECT_EQ(value, 1000);
    EXPECT_TRUE(rtp.setOption("max_rtp_packet_length", 1400));
    EXPECT_TRUE(rtp.setOption("rtp_ssrc", 0x12345678));
    EXPECT_TRUE(rtp.setOption("rtp_sequence_number", 0x10005));
    EXPECT_TRUE(rtp.getOption("max_rtp_packet_length", &value));
    EXPECT_EQ(value, 1400);
    EXPECT_TRUE(rtp.getOption("rtp_ssrc", &value));
    EXPECT_EQ(value, 0x12345678);
    EXPECT_TRUE(rtp.getOption("rtp_sequence_number", &value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(rtp.setOption("max_rtp_packet_length", 0));
    EXPECT_TRUE(rtp.getOption("max_rtp_packet_length", &value));
    EXPECT_EQ(value, 1000);
    value = 77;
    EXPECT_TRUE(rtp.getOption("unknown", &value));
    EXPECT_EQ(value, 77);
    Bytes data(200, 1);
    EXPECT_TRUE(rtp.setOptionData("rtp_custom_data", data.data(), 127));
    EXPECT_FALSE(rtp.setOptionData("rtp_custom_data", data.data(), 200));
    EXPECT_TRUE(rtp.setOptionData("rtp_extension_data", data.data(), 6));
    Zolva::Memory::TSharedPtr<Zolva::StreamPackage::IStreamPackageData> ext;
    EXPECT_TRUE(rtp.getOptionData("rtp_extension_data", ext));
    ASSERT_TRUE(ext.get());
    EXPECT_EQ(ext->getLength(), 6);

    Zolva::StreamPackage::CStreamPackage dav("dav");
    value = 5;
    EXPECT_TRUE(dav.setOption("max_rtp_packet_length", 10));
    EXPECT_TRUE(dav.getOption("max_rtp_packet_length", &value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(dav.setOptionData("rtp_custom_data", data.data(), 200));
    Zolva::StreamPackage::CStreamPackage none("Rtp");
    EXPECT_FALSE(none.setOption("max_rtp_packet_length", 10));
}

}  // namespace

} // namespace vl_test_RtpPacketTest
