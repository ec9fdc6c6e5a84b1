// The RTP reader fed hand-made packets one per call: refusals, FU-A and
// STAP-A reassembly, frames that only close with a picture, loss detection
// with the discard flag, padding, invalid payloads, the frame cap, AAC and
// 16-bit PCM audio with their time stamps, and JPEG sizes.
#include <gtest/gtest.h>

#include <random>

#include "mediaparser/streamanalzyer/rtpstream/RTPMediaContainer.h"
#include "mediaparser/streamanalzyer/rtpstream/RTPStream.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_RTPStreamTest {

using namespace Zolva::StreamParser;
using Bytes = std::vector<uint8_t>;

namespace {

struct Packet {
    int payloadType = 96;
    uint16_t sequence = 1;
    uint32_t timestamp = 0;
    bool marker = false;
    Bytes payload;
    uint8_t padding = 0;
};

Bytes build(const Packet& p)
{
    Bytes b = {uint8_t(0x80 | (p.padding ? 0x20 : 0)), uint8_t((p.marker ? 0x80 : 0) | p.payloadType),
               uint8_t(p.sequence >> 8), uint8_t(p.sequence), uint8_t(p.timestamp >> 24), uint8_t(p.timestamp >> 16),
               uint8_t(p.timestamp >> 8), uint8_t(p.timestamp), 0, 0, 0x12, 0x34};
    b.insert(b.end(), p.payload.begin(), p.payload.end());
    if (p.padding) {
        b.insert(b.end(), p.padding - 1, 0xEE);
        b.push_back(p.padding);
    }
    return b;
}

// A reader set up for H.264 on 96 (and audio when asked).
class RtpReader {
public:
    explicit RtpReader(int videoEncode = 2)
        : m_reader(new CRTPStream), m_driver(m_reader)
    {
        m_reader->SetOption("rtp_encode_type", videoEncode);
        m_reader->SetOption("rtp_payload_type", 96);
    }
    CRTPStream& reader() { return *m_reader; }
    int send(Packet p)
    {
        if (p.sequence == 1)
            p.sequence = m_next;
        m_next = uint16_t(p.sequence + 1);
        const Bytes b = build(p);
        return m_driver.feed(b.data(), b.size());
    }
    int feed(const Bytes& b) { return m_driver.feed(b.data(), b.size()); }
    const std::vector<ReaderTest::Frame>& frames() { return m_driver.sink.frames; }

private:
    CRTPStream* m_reader;
    ReaderTest::Driver m_driver;
    uint16_t m_next = 100;
};

const Bytes kSps = {0x67, 0x42, 0x00, 0x1E, 0x95, 0xA0, 0x50, 0x7C, 0x84};
const Bytes kPps = {0x68, 0xCE, 0x38, 0x80};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x00, 0x33, 0xFF};

Bytes withStartCodes(std::initializer_list<Bytes> units)
{
    Bytes out;
    for (const Bytes& u : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

TEST(RTPStream, RefusesWhatIsNoPacketOfAConfiguredType)
{
    RtpReader r;
    EXPECT_EQ(r.feed(Bytes(11, 0x80)), 6);
    for (uint8_t version : {0x00, 0x40, 0xC0}) {
        Bytes b = build({96, 1, 0, true, kIdr});
        b[0] = version;
        EXPECT_EQ(r.feed(b), 6);
    }
    EXPECT_EQ(r.send({97, 1, 0, true, {1, 2, 3, 4, 5}}), 6);
    r.reader().SetOption("rtp_audio_payload_type", 97);
    EXPECT_EQ(r.send({97, 1, 0, true, {1, 2, 3, 4, 5}}), 6);  // no audio container yet
    r.reader().SetOption("rtp_audio_encode_type", 14);
    EXPECT_EQ(r.send({97, 1, 0, true, {1, 2, 3, 4, 5}}), 0);
    EXPECT_EQ(r.frames().size(), 1u);

    // A container made later starts without the settings given before it.
    CRTPStream fresh;
    fresh.SetOption("rtp_discard_flag", 1);
    fresh.SetOption("rtp_encode_type", 2);
    int64_t value = 5;
    EXPECT_TRUE(fresh.GetParam("rtp_discard_flag", &value));
    EXPECT_EQ(value, 0);
    value = 5;
    EXPECT_TRUE(fresh.GetParam("no_such_name", &value));
    EXPECT_EQ(value, 5);
}

TEST(RTPStream, H264UnitsAndFragmentsMakeOneFrame)
{
    RtpReader r;
    // SPS and PPS in a STAP-A, as common senders put them, then the IDR
    // slice in three FU-A fragments.
    Bytes stap = {0x18, 0, uint8_t(kSps.size())};
    stap.insert(stap.end(), kSps.begin(), kSps.end());
    stap.insert(stap.end(), {0, uint8_t(kPps.size())});
    stap.insert(stap.end(), kPps.begin(), kPps.end());
    EXPECT_EQ(r.send({96, 1, 9000, false, stap}), 0);
    EXPECT_EQ(r.send({96, 1, 9000, false, {0x7C, 0x85, 0x88, 0x84}}), 0);
    EXPECT_EQ(r.send({96, 1, 9000, false, {0x7C, 0x05, 0x00}}), 0);
    EXPECT_EQ(r.send({96, 1, 9000, true, {0x7C, 0x45, 0x33, 0xFF}}), 0);
    ASSERT_EQ(r.frames().size(), 1u);
    const ReaderTest::Frame& f = r.frames()[0];
    EXPECT_EQ(f.bytes, withStartCodes({kSps, kPps, kIdr}));
    EXPECT_EQ(f.info.frametype, 1);
    EXPECT_EQ(f.info.framesubtype, 0);
    EXPECT_EQ(f.info.encodetype, 4);
    EXPECT_EQ(f.info.streamtype, 20);
    EXPECT_EQ(f.info.width, 320);  // from the SPS
    EXPECT_EQ(f.info.timestamp, 0);

    // A marker packet with only an SEI delivers nothing: it opens the next
    // frame. Padding is not payload.
    EXPECT_EQ(r.send({96, 1, 12600, true, {0x06, 0x05, 0x01, 0x80}}), 0);
    EXPECT_EQ(r.frames().size(), 1u);
    EXPECT_EQ(r.send({96, 1, 12600, true, {0x41, 0x9A, 0x02}, 4}), 0);
    ASSERT_EQ(r.frames().size(), 2u);
    EXPECT_EQ(r.frames()[1].bytes, withStartCodes({{0x06, 0x05, 0x01, 0x80}, {0x41, 0x9A, 0x02}}));
    EXPECT_EQ(r.frames()[1].info.timestamp, 40);
    EXPECT_EQ(r.frames()[1].info.frameseq, 2);
}

TEST(RTPStream, InvalidPayloadsDiscardTheFrame)
{
    const Bytes cases[] = {
        {0x7C},                       // FU-A without its header
        {0x18, 0, 9, 0x67},           // STAP-A unit running past the packet
        {0x18, 0, 0},                 // STAP-A unit of no bytes
    };
    for (const Bytes& bad : cases) {
        RtpReader r;
        EXPECT_EQ(r.send({96, 1, 0, false, kIdr}), 0);
        EXPECT_EQ(r.send({96, 1, 0, false, bad}), 0);
        EXPECT_EQ(r.send({96, 1, 0, true, {0x41, 0x9A}}), 0);
        ASSERT_EQ(r.frames().size(), 1u);
        EXPECT_EQ(r.frames()[0].bytes, withStartCodes({{0x41, 0x9A}}));
        // The lost frame's slice does not make a later SEI-only packet a frame.
        r.send({96, 1, 0, false, kIdr});
        r.send({96, 1, 0, false, bad});
        r.send({96, 1, 0, true, {0x06, 0x05, 0x01, 0x80}});
        EXPECT_EQ(r.frames().size(), 1u);
    }
}

TEST(RTPStream, DiscardFlagDropsFramesWithLoss)
{
    RtpReader r;
    r.reader().SetOption("rtp_discard_flag", 1);
    r.send({96, 10, 0, false, kSps});
    r.send({96, 11, 0, false, kPps});
    r.send({96, 13, 0, true, kIdr});
    EXPECT_TRUE(r.frames().empty());
    r.send({96, 65535, 3600, true, {0x41, 0x9A}});  // a gap again: dropped
    r.send({96, 0, 7200, false, {0x41, 0x9B}});     // 65535 -> 0 is no loss
    r.send({96, 1, 7200, true, {0x01, 0x9C}});
    ASSERT_EQ(r.frames().size(), 1u);
    EXPECT_EQ(r.frames()[0].info.frameseq, 3);
}

TEST(RTPStream, FrameWithoutEndIsCappedAndDropped)
{
    RtpReader r(1);  // MPEG-4: every packet is appended until the marker
    const Bytes big(60000, 0x11);
    const int packets = CRTPMediaContainer::kMaxFrameBytes / int(big.size()) + 2;
    for (int i = 0; i < packets; ++i)
        EXPECT_EQ(r.send({96, 1, 0, false, big}), 0);
    r.send({96, 1, 0, true, big});
    EXPECT_TRUE(r.frames().empty());
    r.send({96, 1, 3600, true, {0, 0, 1, 0xB6, 0x10}});
    ASSERT_EQ(r.frames().size(), 1u);
    EXPECT_EQ(r.frames()[0].bytes, Bytes({0, 0, 1, 0xB6, 0x10}));
}

TEST(RTPStream, AacAndPcmAudio)
{
    RtpReader r;
    r.reader().SetOption("rtp_audio_encode_type", 26);
    r.reader().SetOption("rtp_audio_payload_type", 97);
    r.reader().SetOption("rtp_audio_sample", 48000);
    r.reader().SetOption("rtp_audio_channels", 2);
    Bytes payload = {0x00, 0x10, 0x06, 0x40};
    payload.resize(4 + 200, 0x21);
    // After many hours the tick difference still gives milliseconds.
    const uint32_t start = 0xF0000000u;
    r.send({97, 1, start, true, payload});
    r.send({97, 1, start + 48000u * 3600 * 20, true, payload});
    r.send({97, 1, 0, true, {0x00, 0x10, 0x06}});  // no AU header section
    ASSERT_EQ(r.frames().size(), 2u);
    const ReaderTest::Frame& f = r.frames()[0];
    EXPECT_EQ(Bytes(f.bytes.begin(), f.bytes.begin() + 7), Bytes({0xFF, 0xF1, 0x4C, 0x80, 0x19, 0xFF, 0xFC}));
    EXPECT_EQ(f.bytes.size(), 207u);
    EXPECT_EQ(f.info.frametype, 2);
    EXPECT_EQ(f.info.encodetype, 26);
    EXPECT_EQ(f.info.samplespersec, 48000);
    EXPECT_EQ(f.info.channels, 2);
    EXPECT_EQ(r.frames()[1].info.timestamp, 3600 * 20 * 1000);

    RtpReader pcm;
    pcm.reader().SetOption("rtp_audio_encode_type", 16);
    pcm.reader().SetOption("rtp_audio_payload_type", 97);
    pcm.reader().SetOption("rtp_audio_sample", 8000);
    pcm.send({97, 1, 100, false, {0x01, 0x02, 0x03}});  // odd: waits for the next
    EXPECT_TRUE(pcm.frames().empty());
    pcm.send({97, 1, 8100, false, {0x04}});
    ASSERT_EQ(pcm.frames().size(), 1u);
    EXPECT_EQ(pcm.frames()[0].bytes, Bytes({0x02, 0x01, 0x04, 0x03}));
}

TEST(RTPStream, JpegSizeFromItsSof0)
{
    RtpReader r(3);
    r.reader().SetOption("rtp_frame_rate", 25);
    const Bytes head = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x4A, 0x46};
    const Bytes sof = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03};
    r.send({96, 1, 0, true, head});  // no SOF yet: kept
    EXPECT_TRUE(r.frames().empty());
    r.send({96, 1, 0, false, sof});
    r.send({96, 1, 0, true, {0xFF, 0xD9}});
    ASSERT_EQ(r.frames().size(), 1u);
    const SP_FRAME_INFO& i = r.frames()[0].info;
    EXPECT_EQ(i.width, 640);
    EXPECT_EQ(i.height, 480);
    EXPECT_EQ(i.framesubtype, 8);
    EXPECT_EQ(i.encodetype, 3);
    EXPECT_EQ(i.rate, 25);
}

}  // namespace

namespace {

TEST(RTPStream, RandomPacketsForEveryContainer)
{
    // Headers that parse, with any flags, counts and payload: nothing may
    // read outside a packet, and every frame handed out lies in its buffer.
    std::mt19937 random(51);
    for (int encode : {1, 2, 3, 14, 16, 26, 31, 99}) {
        RtpReader r(encode);
        r.reader().SetOption("rtp_audio_encode_type", encode);
        r.reader().SetOption("rtp_audio_payload_type", 97);
        r.reader().SetOption("rtp_audio_sample", 8000);
        r.reader().SetOption("rtp_discard_flag", encode & 1);
        for (int i = 0; i < 3000; ++i) {
            Bytes b(12 + random() % 80);
            for (uint8_t& byte : b)
                byte = uint8_t(random());
            b[0] = uint8_t(0x80 | (b[0] & 0x3F));
            b[1] = uint8_t((b[1] & 0x80) | (random() % 3 == 0 ? 97 : 96));
            // Mostly in sequence, with a gap now and then.
            const uint16_t sequence = uint16_t(i + (i / 500) * 7);
            b[2] = uint8_t(sequence >> 8);
            b[3] = uint8_t(sequence);
            r.feed(b);
        }
        // Random payloads hardly hold a JPEG SOF.
        if (encode != 3) {
            EXPECT_FALSE(r.frames().empty()) << encode;
        }
        for (const ReaderTest::Frame& f : r.frames())
            EXPECT_EQ(f.bytes.size(), size_t(f.info.framedatalen));
    }
}

}  // namespace

} // namespace vl_test_RTPStreamTest
