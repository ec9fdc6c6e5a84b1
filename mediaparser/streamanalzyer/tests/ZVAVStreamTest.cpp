// The ZVAV and ZLAV readers on hand-built frames: waiting for data, header,
// trailer and body checks, lost-frame notices, key-frame carry-over, the
// extension records, decryption, watermarks, body prefixes, and frames
// whose inner lengths do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/streamanalzyer/zvavstream/ZLAVStream.h"
#include "infra/utils/Crc32.h"
#include "mediaparser/utils/Checksum.h"
#include "mediaparser/utils/SPAes.h"
#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ZVAVStreamTest {

using namespace Zolva::StreamParser;
using ReaderTest::Driver;
using ReaderTest::Frame;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr int64_t kReal = INT64_MIN;

struct FrameFields {
    uint8_t type = 0xFD;
    uint8_t sub = 0;
    uint32_t seq = 1;
    Bytes ext;
    Bytes body = Bytes(40, 0x11);
    const char* head = "ZVAV";
    const char* tail = "zvav";
    int64_t total = kReal;
    int64_t tailTotal = kReal; // kReal: the header's length
    bool badSum = false;
    uint32_t dateTime = 0x54C85187; // 2021-03-04 05:06:07
};

void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

Bytes frame(const FrameFields& s)
{
    const uint32_t real = uint32_t(24 + s.ext.size() + s.body.size() + 8);
    const uint32_t total = s.total == kReal ? real : uint32_t(s.total);
    Bytes b(24, 0);
    memcpy(b.data(), s.head, 4);
    b[4] = s.type;
    b[5] = s.sub;
    b[6] = 1;
    put32(b, 8, s.seq);
    put32(b, 12, total);
    put32(b, 16, s.dateTime);
    b[20] = 0x34;
    b[21] = 0x12;
    b[22] = uint8_t(s.ext.size());
    uint8_t sum = 0;
    for (int i = 0; i < 23; ++i)
        sum = uint8_t(sum + b[size_t(i)]);
    b[23] = uint8_t(s.badSum ? sum + 1 : sum);
    b.insert(b.end(), s.ext.begin(), s.ext.end());
    b.insert(b.end(), s.body.begin(), s.body.end());
    b.insert(b.end(), s.tail, s.tail + 4);
    b.resize(b.size() + 4);
    put32(b, b.size() - 4, s.tailTotal == kReal ? total : uint32_t(s.tailTotal));
    return b;
}

FrameFields mk(uint8_t type, uint8_t sub, uint32_t seq, Bytes ext = {}, Bytes body = Bytes(40, 0x11))
{
    FrameFields s;
    s.type = type;
    s.sub = sub;
    s.seq = seq;
    s.ext = std::move(ext);
    s.body = std::move(body);
    return s;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Frame> read(const Bytes& stream, bool zlav = false, size_t piece = 0, CZVAVStream** keep = nullptr)
{
    CZVAVStream* reader = zlav ? new CZLAVStream() : new CZVAVStream();
    Driver d(reader);
    if (keep)
        *keep = reader;
    d.feedAll(stream, piece ? piece : stream.size());
    return d.sink.frames;
}

Bytes crcRecord(const Bytes& body, int32_t delta = 0)
{
    uint32_t c = Zolva::Utils::crc32(body.data(), body.size()) + uint32_t(delta);
    return {0x88, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24), 0, 0, 2};
}

// A follower that lets the frame before it out of the 48-byte wait.
const Bytes kNext = frame(mk(0xF1, 0, 99));

} // namespace

TEST(ZVAVStream, FrameFieldsFromHeaderAndRecords)
{
    FrameFields s;
    s.ext = {0x80, 0x02, 44, 36, 0x81, 0x00, 0x08, 25, 0xA0, 0x00, 0xE7, 0x03};
    s.ext = join({s.ext, crcRecord(s.body)});
    const Bytes f = frame(s);
    auto frames = read(join({f, kNext}));
    ASSERT_EQ(frames.size(), 2u);
    const SP_FRAME_INFO& i = frames[0].info;
    EXPECT_EQ(i.valid, 0);
    EXPECT_EQ(i.frametype, 1);
    EXPECT_EQ(i.framesubtype, 0);
    EXPECT_EQ(i.encodetype, 4);
    EXPECT_EQ(i.mediaflag, 1);
    EXPECT_EQ(i.rate, 25);
    EXPECT_EQ(i.width, 352);
    EXPECT_EQ(i.height, 288);
    EXPECT_EQ(i.deinterlace, 0);
    EXPECT_EQ(i.streamtype, 8);
    EXPECT_EQ(i.frameseq, 1);
    EXPECT_EQ(i.timestamp, 0x1234);
    EXPECT_EQ(i.year, 2021);
    EXPECT_EQ(i.month, 3);
    EXPECT_EQ(i.day, 4);
    EXPECT_EQ(i.hour, 5);
    EXPECT_EQ(i.minute, 6);
    EXPECT_EQ(i.second, 7);
    EXPECT_EQ(i.millisecond, 999);
    EXPECT_EQ(frames[0].bytes, f);
    EXPECT_EQ(frames[0].body, s.body);
    EXPECT_EQ(i.bodyptr - i.frameptr, 24 + int(s.ext.size()));
}

TEST(ZVAVStream, WaitsForFortyEightBytesAndTheWholeFrame)
{
    FrameFields small;
    small.body = Bytes(8, 0x22); // a 40-byte frame
    const Bytes f = frame(small);
    Driver d(new CZVAVStream());
    d.feed(f.data(), f.size());
    EXPECT_TRUE(d.sink.frames.empty());
    EXPECT_EQ(d.carried(), 40);
    const Bytes big = frame(mk(0xFC, 1, 2, {}, Bytes(1000, 0x33)));
    d.feed(big.data(), 100);
    ASSERT_EQ(d.sink.frames.size(), 1u);
    EXPECT_EQ(d.sink.frames[0].bytes, f);
    d.feed(big.data() + 100, big.size() - 100);
    ASSERT_EQ(d.sink.frames.size(), 2u);
    EXPECT_EQ(d.sink.frames[1].bytes, big);
}

TEST(ZVAVStream, RejectedHeadersAndOrphanTrailers)
{
    struct Case {
        const char* name;
        FrameFields fields;
    };
    Case cases[] = {
        {"checksum", FrameFields{}},
        {"length 0", FrameFields{}},
        {"negative length", FrameFields{}},
        {"length 20 MiB", FrameFields{}},
        {"trailer magic", FrameFields{}},
        {"trailer length", FrameFields{}},
    };
    cases[0].fields.badSum = true;
    cases[1].fields.total = 0;
    cases[2].fields.total = -5;
    cases[3].fields.total = 20971520;
    cases[4].fields.tail = "zlav";
    cases[5].fields.tailTotal = 81;
    const Bytes good = frame(mk(0xFC, 0, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frames = read(join({frame(c.fields), good, kNext}));
        ASSERT_GE(frames.size(), 2u);
        EXPECT_EQ(frames[0].info.valid, 2);
        EXPECT_EQ(frames[0].info.framedatalen, 4);
        // The rejected frame's own trailer shows up as an orphan.
        const Frame& found = frames[frames.size() - 2];
        EXPECT_EQ(found.bytes, good);
        EXPECT_EQ(found.info.valid, 0);
    }

    // A stream that starts inside a frame.
    const Bytes cut(good.begin() + 30, good.end());
    auto frames = read(join({cut, good, kNext}));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].info.valid, 5);
    EXPECT_EQ(frames[0].info.framedatalen, 4);
    EXPECT_EQ(frames[0].info.frameptr, nullptr);
    EXPECT_EQ(frames[1].bytes, good);
}

TEST(ZVAVStream, LostVideoFramesGiveANotice)
{
    Bytes stream;
    for (uint32_t seq : {7u, 8u, 8u, 10u})
        stream = join({stream, frame(mk(0xFC, 0, seq))});
    // Multi-channel audio-style video frames: no notice for their gaps.
    for (uint32_t seq : {20u, 30u})
        stream = join({stream, frame(mk(0xFC, 0, seq, {0x96, 2, 1, 0}))});
    auto frames = read(join({stream, kNext}));
    ASSERT_EQ(frames.size(), 8u);
    const int seqs[] = {7, 8, 8, 9, 10, 20, 30, 99};
    const int valids[] = {0, 0, 0, 7, 0, 0, 0, 0};
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(frames[k].info.frameseq, seqs[k]) << k;
        EXPECT_EQ(frames[k].info.valid, valids[k]) << k;
    }
    EXPECT_EQ(frames[3].info.framedatalen, 0);
    EXPECT_TRUE(frames[3].hasEx);
    EXPECT_EQ(frames[3].info.frametype, 1);
}

TEST(ZVAVStream, PredictedFramesTakeTheKeyFramesParameters)
{
    const Bytes own = {0x80, 0x01, 10, 10, 0x81, 0x00, 0x02, 30, 0x8B, 3, 0, 0};
    const Bytes key = {0x82, 0x01, 0, 0, 0x80, 0x07, 0x38, 0x04, 0x81, 0x00, 0x08, 25, 0x8A, 0, 0x0C, 0, 0x30, 0x75, 0xE9, 0x03};
    auto frames = read(join({frame(mk(0xFC, 0, 1, own)), frame(mk(0xFD, 0, 2, key)),
                             frame(mk(0xFC, 1, 3, own)), frame(mk(0xFE, 0, 4)), kNext}));
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].info.width, 0);
    EXPECT_EQ(frames[0].info.encodetype, 0);
    EXPECT_EQ(frames[0].info.rotationangle, 0);
    EXPECT_EQ(frames[1].info.width, 1920);
    EXPECT_EQ(frames[1].info.height, 1080);
    EXPECT_EQ(frames[1].info.encodetype, 12); // the later 0x8A record wins
    EXPECT_EQ(frames[1].info.ratevalue, 30000);
    EXPECT_EQ(frames[1].info.ratedenominator, 1001);
    for (size_t k : {size_t(2), size_t(3)}) {
        EXPECT_EQ(frames[k].info.width, 1920) << k;
        EXPECT_EQ(frames[k].info.encodetype, 12) << k;
        EXPECT_EQ(frames[k].info.rate, 25) << k;
        EXPECT_EQ(frames[k].info.ratevalue, 30000) << k;
        EXPECT_EQ(frames[k].info.rotationangle, 0) << k;
    }
    EXPECT_EQ(frames[2].info.framesubtype, 19);
    EXPECT_EQ(frames[3].info.framesubtype, 2);
    // H.264 and MPEG-4 codes force "deinterlace" 2 whatever the record said.
    auto h264 = read(join({frame(mk(0xFD, 0, 1, {0x80, 0x01, 1, 1, 0x81, 0, 0x02, 25})), kNext}));
    EXPECT_EQ(h264[0].info.deinterlace, 2);
    EXPECT_EQ(h264[0].info.encodetype, 2);
}

TEST(ZVAVStream, AudioAndDataFrames)
{
    struct Case {
        Bytes ext;
        int rate, bits, channels, encode, bitrate;
    } cases[] = {
        {{0x83, 1, 14, 3}, 11025, 16, 1, 14, 0},
        {{0x83, 2, 7, 14}, 8000, 8, 2, 7, 0},
        {{0x83, 1, 10, 0}, 8000, 16, 1, 22, 0},
        {{0x8C, 8, 1, 26, 9, 10, 0, 0}, 48000, 16, 1, 26, 64000},
    };
    for (const Case& c : cases) {
        auto f = read(join({frame(mk(0xF0, 0, 1, c.ext)), kNext}));
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].info.frametype, 2);
        EXPECT_EQ(f[0].info.samplespersec, c.rate);
        EXPECT_EQ(f[0].info.bitspersample, c.bits);
        EXPECT_EQ(f[0].info.channels, c.channels);
        EXPECT_EQ(f[0].info.encodetype, c.encode);
        EXPECT_EQ(int(f[0].info.bitspersec), c.bitrate);
    }
    const struct {
        uint8_t type, sub;
        int frametype, subtype;
    } types[] = {{0xF1, 0, 3, 15}, {0xF1, 17, 3, 22}, {0xF1, 19, 3, 23}, {0xF1, 25, 3, 0},
                 {0x55, 0, 3, 256}, {0x55, 9, 3, 9}, {0xFD, 1, 1, 18}, {0xFD, 2, 1, 20},
                 {0xFB, 0, 1, 8},   {0x42, 0, 0, 0}};
    for (const auto& t : types) {
        FrameFields s = mk(t.type, t.sub, 1);
        if (t.subtype == 22)
            s.body = join({{4, 0, 7, 0}, Bytes(30, 0)}); // a 4-byte prefix
        auto f = read(join({frame(s), kNext}));
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].info.frametype, t.frametype) << int(t.type) << "/" << int(t.sub);
        EXPECT_EQ(f[0].info.framesubtype, t.subtype) << int(t.type) << "/" << int(t.sub);
    }
}

TEST(ZVAVStream, ExtensionRecordsAndTheirLengths)
{
    Bytes ext = {0xC5, 12, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, // skipped as 12
                 0x86, 0xEE, 0xEE, 0xEE,                                               // skipped as 4
                 0x8B, 90, 0, 0,
                 0x92, 0, 0x34, 0x12, 0x20, 0, 0, 0,
                 0x93, 1, 2, 3, 4, 0, 0, 0,
                 0x94, 3, 1, 0,
                 0x9B, 16, 9, 4, 3, 0, 0, 0,
                 0x9C, 0x10, 0x20, 0x30, 4, 0, 0, 1, 0xDE, 0xAD, 0xBE, 0xEF,
                 0xB0, 12, 0x22, 0x11, 0, 0, 0, 3, 0xA1, 0xA2, 0xA3, 0,
                 0xB1, 5, 0xB7, 0xB8, 0xB9,
                 0xB2, 0, 2, 0,
                 0x99, 1, 2, 0x40, 0x01, 0xF0, 0x00, 0};
    const Bytes table = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 0, 0, 0, 0,
                         6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 0, 0, 0, 0, 0, 0};
    ext = join({ext, table});
    auto f = read(join({frame(mk(0xFD, 0, 10, ext)), kNext}));
    ASSERT_EQ(f.size(), 2u);
    const SP_FRAME_INFO& i = f[0].info;
    EXPECT_EQ(i.valid, 0);
    EXPECT_EQ(i.rotationangle, 90);
    EXPECT_EQ(i.tpcompanytype, 0x1234);
    EXPECT_EQ(i.tpstreamheaderlen, 0x20);
    EXPECT_EQ(i.fogflag, 1);
    EXPECT_EQ(i.fogairlightintension, 4);
    EXPECT_EQ(i.streamtype, 13);
    EXPECT_EQ(i.svcalllevels, 3);
    EXPECT_EQ(i.ratioencodeheight, 3);
    EXPECT_EQ(i.digtalsignaturesamplelen, 0x302010u);
    EXPECT_EQ(i.digtalsignaturedigestalgorithm, 1);
    EXPECT_EQ(i.digtalsignatureencryptalogrithm, 0);
    ASSERT_NE(i.digtalsignatureencdecptr, nullptr);
    EXPECT_EQ(i.extb0len, 3);
    EXPECT_EQ(i.extb0value, 0x1122);
    ASSERT_NE(i.extb0data, nullptr);
    EXPECT_EQ(i.extb1len, 3);
    EXPECT_EQ(i.refframeseq, 8);
    EXPECT_EQ(i.n_slice, 1);
    EXPECT_EQ(i.m_slice, 2);
    EXPECT_EQ(i.slicewidth, 320);
    EXPECT_EQ(i.sliceheight, 240);
    EXPECT_EQ(i.blocktablelen, 32);
    // The block table lies in the frame behind its record.
    const Bytes& bytes = f[0].bytes;
    ASSERT_LE(size_t(i.blocktableoffset) + 32, bytes.size());
    EXPECT_TRUE(std::equal(table.begin(), table.end(), bytes.begin() + i.blocktableoffset));
}

TEST(ZVAVStream, DecryptsWithAKey)
{
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CSPAes aes;
    ASSERT_TRUE(aes.SetKey(key, 16));
    Bytes plain(110);
    for (size_t k = 0; k < plain.size(); ++k)
        plain[k] = uint8_t(k * 7);
    // The region: 100 bytes from offset 6; 96 of them are whole blocks.
    Bytes body = plain;
    int n = 96;
    ASSERT_TRUE(aes.Encrypt(plain.data() + 6, 96, body.data() + 6, &n));
    const Bytes rec95 = {0x95, 0, 6, 0, 100, 0, 0, 0};

    CZVAVStream* reader = nullptr;
    Driver d(reader = new CZVAVStream());
    EXPECT_EQ(reader->SetEncryptKey(1, key, 15), kSPBadParam);
    EXPECT_EQ(reader->SetEncryptKey(2, key, 16), kSPBadParam);
    EXPECT_EQ(reader->SetEncryptKey(1, key, 16), kSPOk);
    Bytes stream = join({frame(mk(0xFD, 0, 1, rec95, body)), kNext});
    d.feed(stream.data(), stream.size());
    ASSERT_EQ(d.sink.frames.size(), 2u);
    EXPECT_EQ(d.sink.frames[0].body, plain);
    EXPECT_EQ(d.sink.frames[0].info.encrypttype, 1u);
    EXPECT_EQ(d.sink.frames[0].info.encryptlen, 100);

    // 0x89 makes the whole body the region.
    Bytes whole = plain;
    n = 96;
    ASSERT_TRUE(aes.Encrypt(plain.data(), 110, whole.data(), &n));
    Bytes both = {0x89, 0, 0, 0, 0x95, 0, 0, 0, 5, 0, 0, 0};
    stream = join({frame(mk(0xFD, 0, 2, both, whole)), kNext});
    d.feed(stream.data(), stream.size());
    ASSERT_EQ(d.sink.frames.size(), 4u);
    EXPECT_EQ(d.sink.frames[2].body, plain);
    EXPECT_EQ(d.sink.frames[2].info.encryptlen, 110);

    // Without a key the body stays as received.
    auto f = read(join({frame(mk(0xFD, 0, 1, rec95, body)), kNext}));
    EXPECT_EQ(f[0].body, body);
}

TEST(ZVAVStream, BodyCheckValues)
{
    const Bytes body(37, 0x5C);
    const uint32_t sum = calcWordSum32(body.data(), body.size());
    uint8_t x = 0;
    for (uint8_t b : body)
        x ^= b;
    struct Case {
        Bytes rec;
        int valid;
    } cases[] = {
        {crcRecord(body), 0},
        {crcRecord(body, 1), 4},
        {{0x88, uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24), 0, 0, 0}, 0},
        {{0x88, x, 0, 0, 0, 0, 0, 1}, 0},
        {{0x88, 1, 0, 0, 0, 0, 0, 9}, 4}, // unknown algorithm: check value 0
        {{0x88, 0, 0, 0, 0, 0, 0, 9}, 0},
    };
    for (const Case& c : cases) {
        auto f = read(join({frame(mk(0xFC, 0, 1, c.rec, body)), kNext}));
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].info.valid, c.valid) << int(c.rec[7]);
        EXPECT_EQ(f[0].body, body);
    }
}

TEST(ZVAVStream, Watermarks)
{
    const Bytes mark = {'m', 'a', 'r', 'k', '!', '?'};
    const uint32_t crc = Zolva::Utils::crc32(mark.data(), mark.size());
    auto body = [&](const char* kind, uint32_t c, uint32_t len) {
        Bytes b(kind, kind + 4);
        b.resize(12);
        put32(b, 4, c);
        put32(b, 8, len);
        return join({b, mark});
    };
    struct Case {
        const char* name;
        Bytes body;
        int valid;
        int subtype;
    } cases[] = {
        {"jpeg", body("JPEG", crc, 6), 0, 5},
        {"bmp", body("BMP ", crc, 6), 0, 6},
        {"text with bad crc", body("TEXT", crc + 1, 6), 8, 4},
        {"shorter mark", body("JPEG", crc, 5), 8, 5},
        {"mark longer than the body", body("JPEG", crc, 7), 2, 0},
        {"no room for the header", Bytes(11, 0), 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto f = read(join({frame(mk(0xFD, 6, 1, {}, c.body)), kNext}));
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].info.valid, c.valid);
        EXPECT_EQ(f[0].info.framesubtype, c.subtype);
        // Whatever the verdict, the body stays inside the frame.
        EXPECT_GE(f[0].info.bodyptr, f[0].info.frameptr);
        EXPECT_LE(f[0].info.bodyptr + f[0].info.framebodylen, f[0].info.frameptr + f[0].info.framedatalen);
        if (c.valid == 0) {
            EXPECT_EQ(f[0].body, mark);
        }
    }
}

TEST(ZVAVStream, BodyPrefixes)
{
    FrameFields s21{0xF1, 18, 1, {}, join({{4, 0xA, 0xB, 0xC}, Bytes(20, 0x77)})};
    FrameFields s22{0xF1, 17, 1, {}, join({{11, 0, 1, 0, 2, 0, 0x33, 0x44, 0, 0, 5}, Bytes(20, 0x77)})};
    auto f = read(join({frame(s21), frame(s22), kNext}));
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0].info.framesubtype, 21);
    EXPECT_EQ(f[0].info.prefixbyte0, 0xA);
    EXPECT_EQ(f[0].info.prefixbyte2, 0xC);
    EXPECT_EQ(f[0].body, Bytes(20, 0x77));
    EXPECT_EQ(f[1].info.framesubtype, 22);
    EXPECT_EQ(f[1].ex.osdvalue0, 1);
    EXPECT_EQ(f[1].ex.osdvalue1, 2);
    EXPECT_EQ(f[1].ex.osddatawordsize, 0x33);
    EXPECT_EQ(f[1].ex.osdvalue5, 5);
    EXPECT_EQ(f[1].body, Bytes(20, 0x77));
}

TEST(ZVAVStream, InnerLengthsThatDoNotFitRejectTheFrame)
{
    struct Case {
        const char* name;
        FrameFields fields;
    } cases[] = {
        {"body length below zero", mk(0xFD, 0, 1, Bytes(8, 0x84), {})},
        {"signature past the area", mk(0xFD, 0, 1, {0x9C, 1, 0, 0, 200, 0, 0, 0, 1, 2})},
        {"block table past the area", mk(0xFD, 0, 1, {0x99, 2, 2, 0, 1, 0, 1, 0})},
        {"record cut by the area", mk(0xFD, 0, 1, {0x81, 0, 2, 25, 0x82, 1})},
        {"0xB0 copy past the area", mk(0xFD, 0, 1, {0xB0, 8, 0, 0, 0, 0, 0, 60})},
        {"prefix longer than the body", mk(0xF1, 18, 1, {}, {41, 1, 2, 3})},
        {"OSD prefix longer than the body", mk(0xF1, 17, 1, {}, {0xFF, 0, 1, 2})},
        {"encryption past the body", mk(0xFD, 0, 1, {0x95, 0, 30, 0, 20, 0, 0, 0})},
        {"negative encryption length", mk(0xFD, 0, 1, {0x95, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    cases[0].fields.total = 36;
    const uint8_t key[16] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CZVAVStream* reader = new CZVAVStream();
        reader->SetEncryptKey(1, key, 16);
        Driver d(reader);
        const Bytes good = frame(mk(0xFC, 0, 2));
        const Bytes stream = join({frame(c.fields), good, kNext});
        d.feed(stream.data(), stream.size());
        const auto& f = d.sink.frames;
        ASSERT_GE(f.size(), 2u);
        EXPECT_EQ(f[0].info.valid, 2);
        EXPECT_EQ(f[0].info.framedatalen, 4);
        EXPECT_EQ(f[f.size() - 2].bytes, good);
    }
}

TEST(ZVAVStream, ZlavDifferences)
{
    FrameFields s;
    s.head = "ZLAV";
    s.tail = "zlav";
    FrameFields wrongTail = s;
    wrongTail.tail = "zvav";
    FrameFields offByOne = s;
    offByOne.tailTotal = 40 + 32 + 1;
    FrameFields data17 = s;
    data17.type = 0xF1;
    data17.sub = 17;
    FrameFields b0 = s;
    b0.ext = {0xB0, 0, 0x22, 0x11, 0x8B, 7, 0, 2, 0xAA, 0xBB, 0, 0};
    FrameFields next = s;
    next.type = 0xF1;
    next.seq = 99;
    // A header whose length leaves no room for the body: no trailer test
    // catches it in this format.
    FrameFields negative = s;
    negative.ext = Bytes(8, 0x84);
    negative.body = Bytes(48, 0x11);
    negative.total = 36;
    const Bytes stream = join({frame(wrongTail), frame(s), frame(offByOne), frame(data17), frame(b0), frame(next)});
    auto f = read(stream, true);
    ASSERT_EQ(f.size(), 6u);
    {
        Zolva::TestSupport::CTempDir dir;
        FileTest::expectIndexedLikeParse(150, stream, f, dir.path());
        FileTest::survivesDamage([] { return createFileAnalyzer(150); }, stream, dir.path());
    }
    auto g = read(join({frame(negative), frame(next)}), true);
    ASSERT_GE(g.size(), 2u);
    EXPECT_EQ(g[0].info.valid, 2);
    EXPECT_EQ(g[0].info.framedatalen, 4);
    EXPECT_EQ(g.back().info.frameseq, 99);
    EXPECT_EQ(f[0].info.valid, 2);
    EXPECT_EQ(f[0].info.framedatalen, 72); // the whole claimed frame is stepped over
    EXPECT_EQ(f[1].info.valid, 0);
    EXPECT_EQ(f[1].info.streamtype, 150);
    EXPECT_EQ(f[2].info.valid, 11);
    EXPECT_EQ(f[2].body, s.body);
    EXPECT_EQ(f[3].info.framesubtype, 0);
    EXPECT_EQ(f[4].info.extb0len, 2);
    EXPECT_EQ(f[4].info.extb0value, 0x1122);
    EXPECT_EQ(f[4].info.rotationangle, 7); // the record behind it, 4 bytes on
    ASSERT_NE(f[4].info.extb0data, nullptr);
}

TEST(ZVAVStream, HeaderCheckOfDetection)
{
    FrameFields s;
    s.type = 0x80;
    s.total = 0;
    Bytes h = frame(s);
    EXPECT_TRUE(checkZVAVHeader(h.data()));
    h[23]++;
    EXPECT_FALSE(checkZVAVHeader(h.data()));
    s.type = 0x55;
    EXPECT_FALSE(checkZVAVHeader(frame(s).data()));
    s.type = 0xFD;
    s.total = 0xA00001;
    EXPECT_FALSE(checkZVAVHeader(frame(s).data()));
    EXPECT_FALSE(checkZVAVHeader(nullptr));
}

TEST(ZVAVStream, ParseFrameRecordRereadsAStoredFrame)
{
    FrameFields s{0xFC, 1, 5, {0x80, 2, 40, 30, 0x8B, 180, 0, 0}};
    Bytes f = frame(s);
    CZVAVStream reader;
    SP_FRAME_INFO i{};
    i.frameptr = f.data();
    i.framedatalen = int32_t(f.size());
    ASSERT_EQ(reader.parseFrameRecord(1, &i), kSPOk);
    EXPECT_EQ(i.frametype, 1);
    EXPECT_EQ(i.framesubtype, 19);
    EXPECT_EQ(i.width, 320);
    EXPECT_EQ(i.rotationangle, 180);
    EXPECT_EQ(i.bodyptr, f.data() + 32);
    EXPECT_EQ(i.framebodylen, 40);
    EXPECT_EQ(reader.parseFrameRecord(0, &i), kSPBadParam);
    i.framedatalen = 23;
    EXPECT_EQ(reader.parseFrameRecord(1, &i), kSPBadParam);
    f[0] = 'X';
    i.framedatalen = int32_t(f.size());
    EXPECT_EQ(reader.parseFrameRecord(1, &i), kSPBadParam);
}

} // namespace vl_test_ZVAVStreamTest
