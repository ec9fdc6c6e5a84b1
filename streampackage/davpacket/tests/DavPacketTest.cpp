// The expected frames below are written out byte by byte from the ZVAV layout
// (header, extension records, body, trailer); CRCs come from zlib.
#include "streampackage/davpacket/DavPacket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "infra/memory/Packet.h"
#include "infra/memory/PacketManager.h"
#include "streampackage/davpacket/ZvavFormat.h"
#include "streampackage/tool/FrameDescriptor.h"
#include "streampackage/tool/PackTime.h"

namespace vl_test_DavPacketTest {
namespace {

using namespace Zolva::StreamPackage;
using Zolva::Memory::CPacket;
using Zolva::Memory::CPacketManager;

using Bytes = std::vector<uint8_t>;

// 2021-03-04 05:06:07 UTC, packed 0x54C85187.
constexpr uint32_t kFrameTime = 1614834367;

const Bytes kIFrame = {
    0x5A, 0x56, 0x41, 0x56, 0xFD, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x38, 0x00, 0x00, 0x00,
    0x87, 0x51, 0xC8, 0x54, 0x00, 0x00, 0x10, 0x82, 0x80, 0x02, 0xF0, 0x87, 0x81, 0x00, 0x02, 0x19,
    0x88, 0x9F, 0xE6, 0x73, 0xE4, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x65, 0x88, 0x84, 0x00,
    0x7A, 0x76, 0x61, 0x76, 0x38, 0x00, 0x00, 0x00};

const Bytes kPFrame = {
    0x5A, 0x56, 0x41, 0x56, 0xFC, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00,
    0x88, 0x51, 0xC8, 0x54, 0x28, 0x00, 0x08, 0x9A, 0x88, 0x50, 0x5C, 0x28, 0x31, 0x00, 0x00, 0x02,
    0x00, 0x00, 0x00, 0x01, 0x41, 0x9A, 0x02, 0x7A, 0x76, 0x61, 0x76, 0x2F, 0x00, 0x00, 0x00};

const Bytes kAudioFrame = {
    0x5A, 0x56, 0x41, 0x56, 0xF0, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00,
    0x88, 0x51, 0xC8, 0x54, 0x28, 0x00, 0x0C, 0x96, 0x83, 0x01, 0x0E, 0x02, 0x88, 0x16, 0xE0, 0x91,
    0x38, 0x00, 0x00, 0x02, 0xD5, 0xD5, 0x55, 0x55, 0xD5, 0xD5, 0x55, 0x55, 0x7A, 0x76, 0x61, 0x76,
    0x34, 0x00, 0x00, 0x00};

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

Bytes crcRecord(const Bytes& body)
{
    uint32_t c = uint32_t(::crc32(0L, body.data(), uInt(body.size())));
    return {0x88, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24), 0, 0, 2};
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

struct Frame
{
    Bytes bytes;
    const uint8_t* data;

    uint8_t typeByte() const { return bytes[4]; }
    uint8_t subByte() const { return bytes[5]; }
    uint32_t sequence() const { return le32(&bytes[8]); }
    uint32_t total() const { return le32(&bytes[12]); }
    uint32_t dateTime() const { return le32(&bytes[16]); }
    uint16_t stamp() const { return le16(&bytes[20]); }
    Bytes extension() const { return Bytes(bytes.begin() + 24, bytes.begin() + 24 + bytes[22]); }
    Bytes body() const
    {
        return Bytes(bytes.begin() + 24 + bytes[22], bytes.end() - kZvavTrailerSize);
    }
};

class DavPacketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC0", 1);
        tzset();
        writer.SetOutputCallback(&DavPacketTest::onOutput, this);
    }

    static int onOutput(SGOutputInfo* info, void* user)
    {
        auto* self = static_cast<DavPacketTest*>(user);
        EXPECT_EQ(info->offset_type, kSGOffsetAppend);
        EXPECT_EQ(info->position, 0);
        EXPECT_EQ(info->position64, 0);
        self->frames.push_back({Bytes(info->data, info->data + info->length), info->data});
        return 1;
    }

    SGFrameInfo video(Bytes& body, int32_t subType, int32_t encodeType = 2)
    {
        SGFrameInfo d{};
        d.struct_size = kSGFrameInfoSize;
        d.frame_pointer = body.data();
        d.frame_size = int32_t(body.size());
        d.frame_type = 1;
        d.frame_sub_type = subType;
        d.encode_type = encodeType;
        d.width = 1920;
        d.height = 1080;
        d.frame_rate = 25;
        d.frame_time = kFrameTime;
        return d;
    }

    SGFrameInfo audio(Bytes& body, int32_t encodeType = 14)
    {
        SGFrameInfo d{};
        d.frame_pointer = body.data();
        d.frame_size = int32_t(body.size());
        d.frame_type = 2;
        d.encode_type = encodeType;
        d.sample_rate = 8000;
        d.channels = 1;
        d.bits_per_sample = 16;
        d.frame_time = kFrameTime + 1;
        return d;
    }

    // Writes an I frame so that later video frames are accepted.
    void key()
    {
        Bytes body = {0, 0, 0, 1, 0x65};
        SGFrameInfo d = video(body, 0);
        ASSERT_EQ(writer.InputData(&d), kSGOk);
    }

    CDavPacket writer;
    std::vector<Frame> frames;
};

TEST_F(DavPacketTest, GoldenVideoAndAudioFrames)
{
    Bytes iBody = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0};
    SGFrameInfo i = video(iBody, 0);
    ASSERT_EQ(writer.InputData(&i), kSGOk);

    Bytes pBody = {0, 0, 0, 1, 0x41, 0x9A, 2};
    SGFrameInfo p = video(pBody, 1);
    p.frame_time = kFrameTime + 1;
    ASSERT_EQ(writer.InputData(&p), kSGOk);

    Bytes aBody = {0xD5, 0xD5, 0x55, 0x55, 0xD5, 0xD5, 0x55, 0x55};
    SGFrameInfo a = audio(aBody);
    ASSERT_EQ(writer.InputData(&a), kSGOk);

    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].bytes, kIFrame);
    EXPECT_EQ(frames[1].bytes, kPFrame);
    EXPECT_EQ(frames[2].bytes, kAudioFrame);
}

TEST_F(DavPacketTest, PacketModeWritesTheSameFrameIntoThePacket)
{
    CPacketManager::config(CPacketManager::policySystem);
    Bytes iBody = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0};
    SGFrameInfo i = video(iBody, 0);
    CPacket packet(iBody.size() + kZvavOverhead + kZvavMaxExtension);
    ASSERT_NE(packet.getBuffer(), nullptr);
    ASSERT_EQ(writer.InputData(&i, &packet), kSGOk);
    ASSERT_EQ(packet.size(), kIFrame.size());
    EXPECT_EQ(Bytes(packet.getBuffer(), packet.getBuffer() + packet.size()), kIFrame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data, packet.getBuffer());

    // A data frame is accepted, writes nothing and leaves the packet empty.
    SGFrameInfo x{};
    x.frame_type = 3;
    EXPECT_EQ(writer.InputData(&x, &packet), kSGOk);
    EXPECT_EQ(packet.size(), 0u);
    EXPECT_EQ(frames.size(), 1u);

    CPacket empty;
    EXPECT_EQ(writer.InputData(&i, &empty), kSGNullArg);
    EXPECT_EQ(writer.InputData(&i, nullptr), kSGNullArg);
}

TEST_F(DavPacketTest, PacketTooSmallIsRefusedWhole)
{
    CPacketManager::config(CPacketManager::policySystem);
    key();
    frames.clear();

    CPacket packet(200);
    ASSERT_NE(packet.getBuffer(), nullptr);
    const size_t capacity = packet.capacity();
    std::vector<uint8_t> guard(packet.getBuffer(), packet.getBuffer() + capacity);

    // A P frame carries only the 8-byte check record: one byte too many.
    Bytes body(capacity - kZvavOverhead - 8 + 1, 0x41);
    SGFrameInfo p = video(body, 1);
    EXPECT_EQ(writer.InputData(&p, &packet), kSGNoMemory);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(packet.size(), 0u);
    EXPECT_EQ(Bytes(packet.getBuffer(), packet.getBuffer() + capacity), guard);

    // The refused frame did not use up a sequence number; a fitting one does.
    body.pop_back();
    p = video(body, 1);
    ASSERT_EQ(writer.InputData(&p, &packet), kSGOk);
    EXPECT_EQ(packet.size(), capacity);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].sequence(), 2u);
    EXPECT_EQ(frames[0].total(), capacity);
}

TEST_F(DavPacketTest, RefusalsAndDataFrames)
{
    Bytes body = {1, 2, 3, 4};
    SGFrameInfo p = video(body, 1);
    EXPECT_EQ(writer.InputData(&p), kSGBadFrame);  // no key frame yet
    EXPECT_TRUE(frames.empty());

    SGFrameInfo h265 = video(body, 0, 5);
    EXPECT_EQ(writer.InputData(&h265), kSGRefused);
    SGFrameInfo silent = audio(body, 0);
    EXPECT_EQ(writer.InputData(&silent), kSGRefused);
    SGFrameInfo none{};
    none.frame_pointer = body.data();
    none.frame_size = 4;
    EXPECT_EQ(writer.InputData(&none), kSGRefused);
    SGFrameInfo data{};
    data.frame_type = 3;
    EXPECT_EQ(writer.InputData(&data), kSGOk);
    EXPECT_EQ(writer.InputData(nullptr), kSGNullArg);

    SGFrameInfo emptyKey = video(body, 0);
    emptyKey.frame_size = 0;
    EXPECT_EQ(writer.InputData(&emptyKey), kSGBadFrame);
    EXPECT_TRUE(frames.empty());

    key();
    p = video(body, 1);
    EXPECT_EQ(writer.InputData(&p), kSGOk);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].sequence(), 2u);
}

TEST_F(DavPacketTest, VideoFrameTypesAndRecords)
{
    key();
    Bytes body = {9, 8, 7};
    struct Case
    {
        int32_t subType;
        int32_t encodeType;
        uint8_t typeByte;
        uint8_t subByte;
        bool describes;  // carries 0x80/0x81 from the stored key-frame info
    };
    const Case cases[] = {
        {0, 2, 0xFD, 0, true},  {18, 2, 0xFD, 1, true}, {20, 2, 0xFD, 2, true},
        {1, 2, 0xFC, 0, false}, {19, 2, 0xFC, 1, true}, {2, 2, 0xFE, 0, false},
        {21, 2, 0x00, 0, false}, {8, 2, 0x00, 0, false}, {1, 3, 0xFB, 0, true},
    };
    for (const Case& c : cases) {
        frames.clear();
        SGFrameInfo d = video(body, c.subType, c.encodeType);
        ASSERT_EQ(writer.InputData(&d), kSGOk) << c.subType;
        ASSERT_EQ(frames.size(), 1u);
        const Frame& f = frames[0];
        EXPECT_EQ(f.typeByte(), c.typeByte) << c.subType;
        EXPECT_EQ(f.subByte(), c.subByte) << c.subType;
        Bytes expected = crcRecord(body);
        if (c.describes) {
            // From the stored key frame even when this frame names codec 3.
            expected = concat({{0x80, 0x02, 0xF0, 0x87, 0x81, 0x00, 0x02, 25}, crcRecord(body)});
        }
        EXPECT_EQ(f.extension(), expected) << c.subType << "/" << c.encodeType;
        EXPECT_EQ(f.total(), body.size() + expected.size() + 32);
        EXPECT_EQ(f.body(), body);
    }
}

TEST_F(DavPacketTest, PictureRecordsByKeyFrameSize)
{
    struct Case
    {
        int32_t width, height, deinterlace, encodeType, rate;
        Bytes records;
    };
    const Case cases[] = {
        {704, 576, 1, 4, 30, {0x80, 0x01, 88, 72, 0x81, 0x00, 8, 30}},
        {2048, 1080, 0, 2, 25, {0x82, 0x02, 0, 0, 0x00, 0x08, 0x38, 0x04, 0x81, 0x00, 2, 25}},
        {1922, 1080, 2, 12, 50, {0x82, 0x00, 0, 0, 0x82, 0x07, 0x38, 0x04, 0x81, 0x00, 12, 50}},
        {640, 2048, 0, 129, 300, {0x82, 0x02, 0, 0, 0x80, 0x02, 0x00, 0x08, 0x81, 0x00, 14, 44}},
        {320, 240, 0, 35, 10, {0x80, 0x02, 40, 30, 0x81, 0x00, 13, 10}},
        {320, 240, 0, 3, 10, {0x80, 0x02, 40, 30, 0x81, 0x00, 5, 10}},
        {320, 240, 0, 1, 10, {0x80, 0x02, 40, 30, 0x81, 0x00, 1, 10}},
        {320, 240, 0, 9, 10, {0x80, 0x02, 40, 30, 0x81, 0x00, 9, 10}},
        {320, 240, 0, 11, 10, {0x80, 0x02, 40, 30, 0x81, 0x00, 11, 10}},
    };
    Bytes body = {1, 2, 3, 4, 5};
    for (const Case& c : cases) {
        frames.clear();
        SGFrameInfo d = video(body, 0, c.encodeType);
        d.width = c.width;
        d.height = c.height;
        d.deinterlace = c.deinterlace;
        d.frame_rate = c.rate;
        ASSERT_EQ(writer.InputData(&d), kSGOk);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].extension(), concat({c.records, crcRecord(body)}))
            << c.width << "x" << c.height;
    }
}

TEST_F(DavPacketTest, TimeStampsFromTheFrameCounter)
{
    Bytes body = {1, 2, 3};
    for (int n = 0; n < 3; ++n) {
        SGFrameInfo d = video(body, n == 0 ? 0 : 1);
        ASSERT_EQ(writer.InputData(&d), kSGOk);
    }
    SGFrameInfo a = audio(body);
    ASSERT_EQ(writer.InputData(&a), kSGOk);
    SGFrameInfo stamped = audio(body);
    stamped.timestamp = 0x12345;
    ASSERT_EQ(writer.InputData(&stamped), kSGOk);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].stamp(), 0);
    EXPECT_EQ(frames[1].stamp(), 40);
    EXPECT_EQ(frames[2].stamp(), 80);
    EXPECT_EQ(frames[3].stamp(), 80);  // audio takes the last video stamp
    EXPECT_EQ(frames[3].sequence(), 1u);
    EXPECT_EQ(frames[4].stamp(), 0x2345);
    EXPECT_EQ(frames[4].sequence(), 2u);

    // Wrap at 65536, and a counter far beyond 32-bit x 1000.
    frames.clear();
    SGFrameInfo d = video(body, 1);
    d.sequence = 1639;
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    d.sequence = 0;
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    d.sequence = 5000000;
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].stamp(), 65520);
    EXPECT_EQ(frames[1].stamp(), 24);
    EXPECT_EQ(frames[1].sequence(), 1640u);
    EXPECT_EQ(frames[2].stamp(), 49624);  // (4999999 x 1000 / 25) mod 65536
    EXPECT_EQ(frames[2].sequence(), 5000000u);
}

TEST_F(DavPacketTest, AudioRecords)
{
    struct Case
    {
        int32_t encodeType, sampleRate, channels, bitRate;
        Bytes records;
    };
    const Case cases[] = {
        {14, 8000, 1, 0, {0x83, 1, 14, 2}},
        {26, 44100, 2, 64000, {0x83, 2, 26, 8, 0x8C, 8, 2, 26, 8, 10, 0, 0}},
        {26, 96000, 2, 5300, {0x83, 2, 26, 0, 0x8C, 8, 2, 26, 0, 3, 0, 0}},
        {22, 48000, 1, 12345, {0x83, 1, 22, 9, 0x8C, 8, 1, 22, 9, 0, 0, 0}},
        {7, 4000, 1, 384000, {0x83, 1, 7, 1, 0x8C, 8, 1, 7, 1, 21, 0, 0}},
    };
    Bytes body = {0x10, 0x20, 0x30, 0x40};
    uint32_t sequence = 1;
    for (const Case& c : cases) {
        frames.clear();
        SGFrameInfo a = audio(body, c.encodeType);
        a.sample_rate = c.sampleRate;
        a.channels = c.channels;
        a.bit_rate = c.bitRate;
        ASSERT_EQ(writer.InputData(&a), kSGOk);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].typeByte(), 0xF0);
        EXPECT_EQ(frames[0].subByte(), 0);
        EXPECT_EQ(frames[0].sequence(), sequence++);
        EXPECT_EQ(frames[0].extension(), concat({c.records, crcRecord(body)})) << c.sampleRate;
    }
}

TEST_F(DavPacketTest, ExtensionAreaStaysWithin255Bytes)
{
    Bytes body = {1, 2, 3, 4};
    auto grid = [&](int n, int m, std::vector<SGBlockEntry>& table) {
        SGFrameInfo d = video(body, 0);
        table.assign(size_t(n * m), SGBlockEntry{});
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = {int16_t(i), -1, 300, 2, int32_t(0x01020304 + i), 0};
        }
        d.slice_flag = 1;
        d.n_slice = n;
        d.m_slice = m;
        d.block_table = table.data();
        d.rotation_angle = 90;
        d.tp_company_type = 0x0102;
        d.tp_stream_header_len = 40;
        d.ma_total_channels = 2;
        d.ma_cur_channel = 1;
        d.svc_all_levels = 3;
        d.svc_level_order = 2;
        return d;
    };
    const Bytes head = concat({{0x80, 0x02, 0xF0, 0x87, 0x81, 0x00, 0x02, 0x19}, crcRecord(body)});
    const Bytes tail = {0x8B, 90, 0, 0, 0x92, 0, 0x02, 0x01, 40, 0, 0, 0,
                        0x96, 2, 1, 0, 0x94, 3, 2, 0};

    // 4 x 4 blocks (264 bytes) never fit; the records after it still go in.
    std::vector<SGBlockEntry> table;
    SGFrameInfo d = grid(4, 4, table);
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    EXPECT_EQ(frames.back().extension(), concat({head, tail}));

    // 3 x 3 blocks (152 bytes) fit beside the others.
    d = grid(3, 3, table);
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    Bytes slice = {0x99, 3, 3, 0x80, 0x07, 0x38, 0x04, 0};
    for (size_t i = 0; i < 9; ++i) {
        uint8_t o = uint8_t(0x04 + i);
        Bytes e = {uint8_t(i), 0, 0xFF, 0xFF, 0x2C, 0x01, 2, 0, o, 3, 2, 1, 0, 0, 0, 0};
        slice.insert(slice.end(), e.begin(), e.end());
    }
    Bytes expected = concat({head, slice, tail});
    EXPECT_EQ(expected.size(), 16u + 152u + 20u);
    EXPECT_EQ(frames.back().extension(), expected);

    // 14 blocks reach 248 with the key-frame records; 0x8B still fits (252),
    // the 8-byte 0x92 and the 4-byte 0x96 no longer do, nor 0x94.
    d = grid(7, 2, table);
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    Bytes ext = frames.back().extension();
    ASSERT_EQ(ext.size(), 252u);
    EXPECT_EQ(frames.back().bytes[22], 252);
    EXPECT_EQ(Bytes(ext.end() - 4, ext.end()), (Bytes{0x8B, 90, 0, 0}));
    EXPECT_EQ(ext[16], 0x99);
}

TEST_F(DavPacketTest, HeaderChecksumAndDateTime)
{
    key();
    const Frame& f = frames[0];
    unsigned sum = 0;
    for (int i = 0; i < 23; ++i) {
        sum += f.bytes[i];
    }
    EXPECT_EQ(f.bytes[23], uint8_t(sum));
    EXPECT_EQ(f.dateTime(), 0x54C85187u);  // the descriptor's time, not the clock
    EXPECT_EQ(f.bytes[6], 1);
    EXPECT_EQ(f.bytes[7], 0);
    EXPECT_EQ(Bytes(f.bytes.end() - 8, f.bytes.end() - 4), (Bytes{'z', 'v', 'a', 'v'}));
    EXPECT_EQ(le32(&f.bytes[f.bytes.size() - 4]), f.total());
    EXPECT_EQ(f.total(), f.bytes.size());
}

TEST_F(DavPacketTest, OwnClockIgnoresFrameTime)
{
    int64_t before = currentTime();
    CDavPacket own;  // its clock starts now
    own.SetOutputCallback(&DavPacketTest::onOutput, this);
    SGPackageParam param{};
    EXPECT_EQ(own.PackageBegin(nullptr, nullptr), kSGNullArg);
    param.own_clock = 1;
    ASSERT_EQ(own.PackageBegin(&param, nullptr), kSGOk);
    Bytes body = {0, 0, 0, 1, 0x65};
    SGFrameInfo d = video(body, 0);
    ASSERT_EQ(own.InputData(&d), kSGOk);
    int64_t after = currentTime();
    uint32_t date = frames[0].dateTime();
    // The writer's clock, not 2021.
    EXPECT_NE(date, 0x54C85187u);
    EXPECT_TRUE(date == packDateTime(before) || date == packDateTime(after)) << std::hex << date;
}

TEST_F(DavPacketTest, EncryptedRange)
{
    // FIPS-197 C.1: key 000102...0f enciphers 00112233...ff.
    const uint8_t key[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(writer.SetEncryptKey(1, key, 16), kSGBadFrame);
    ASSERT_EQ(writer.SetEncryptKey(0, key, 16), kSGOk);

    Bytes body = {0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                  0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01, 0x02};
    SGFrameInfo d = video(body, 0);
    d.encrypt_offset = 4;
    d.encrypt_length = 100;  // cut to the body's end: 18 bytes, one whole block
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    const Bytes cipher = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                          0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    Bytes expectedBody = concat({{0xAA, 0xBB, 0xCC, 0xDD}, cipher, {0x01, 0x02}});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body(), expectedBody);
    EXPECT_EQ(body, expectedBody);  // in the caller's bytes too
    EXPECT_EQ(frames[0].extension(),
              concat({{0x80, 0x02, 0xF0, 0x87, 0x81, 0x00, 0x02, 0x19}, crcRecord(expectedBody),
                      {0x95, 0, 4, 0, 18, 0, 0, 0}}));

    // Less than a block stays plain and carries no 0x95.
    frames.clear();
    Bytes small = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    Bytes original = small;
    d = video(small, 1);
    d.encrypt_offset = 2;
    d.encrypt_length = 15;
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    EXPECT_EQ(frames[0].body(), original);
    EXPECT_EQ(frames[0].extension(), crcRecord(original));

    // A null key switches encryption off.
    frames.clear();
    ASSERT_EQ(writer.SetEncryptKey(0, nullptr, 0), kSGOk);
    d = video(small, 1);
    d.encrypt_length = 16;
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    EXPECT_EQ(frames[0].body(), original);
}

TEST_F(DavPacketTest, CapacityLists)
{
    struct Case
    {
        bool mapCodes;
        int kind;
        std::vector<int32_t> types;
    };
    const Case cases[] = {
        {false, 0, {4, 1, 12, 3, 9, 35}},
        {false, 1, {14, 22, 26, 31, 7}},
        {true, 0, {2, 1, 5, 3, 6, 7}},
        {true, 1, {28, 31, 33, 38, 21}},
    };
    for (const Case& c : cases) {
        const SGCapacityInfo* list = nullptr;
        int count = 0;
        int r = c.mapCodes ? writer.GetPacketCapacityCPP(c.kind, &list, &count)
                           : writer.GetPacketCapacityC(c.kind, &list, &count);
        ASSERT_EQ(r, kSGOk);
        std::vector<int32_t> types;
        for (int i = 0; i < count; ++i) {
            types.push_back(list[i].encode_type);
            EXPECT_EQ(list[i].sample_rate, 0);
        }
        EXPECT_EQ(types, c.types);
    }
    const SGCapacityInfo* list = nullptr;
    int count = 0;
    EXPECT_EQ(writer.GetPacketCapacityC(2, &list, &count), kSGBadFrame);
    EXPECT_EQ(writer.GetPacketCapacityCPP(0, nullptr, &count), kSGBadFrame);
}

TEST_F(DavPacketTest, SupportFilter)
{
    struct Case
    {
        int32_t frameType, encodeType;
        bool supported;
    };
    const Case cases[] = {
        {1, 1, true},   {1, 2, true},  {1, 3, true},   {1, 4, true},  {1, 9, true},
        {1, 11, true},  {1, 12, true}, {1, 35, true},  {1, 129, true}, {1, 0, false},
        {1, 5, false},  {1, 8, false}, {2, 0, false},  {2, 99, true}, {3, 0, true},
        {0, 2, false},  {4, 2, false},
    };
    for (const Case& c : cases) {
        SGFrameInfo d{};
        d.frame_type = c.frameType;
        d.encode_type = c.encodeType;
        EXPECT_EQ(writer.IsSupported(&d), c.supported) << c.frameType << "/" << c.encodeType;
    }
    EXPECT_FALSE(writer.IsSupported(nullptr));
}

// The live path: a parser's frame record becomes a property map, the map a
// descriptor, the descriptor a ZVAV frame.
TEST_F(DavPacketTest, ParsedH264FrameThroughMapAndDescriptor)
{
    using namespace Zolva::StreamParser;
    Bytes unit = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x65, 0x88};
    SP_FRAME_INFO record{};
    record.frametype = 1;
    record.framesubtype = 0;
    record.encodetype = 4;  // the H.264 elementary-stream parser's code
    record.streamtype = 22;
    record.frameptr = unit.data();
    record.bodyptr = unit.data();
    record.framedatalen = int32_t(unit.size());
    record.framebodylen = int32_t(unit.size());
    record.rate = 25;
    record.width = 1280;
    record.height = 720;
    record.deinterlace = 0;
    record.year = 2021;
    record.month = 3;
    record.day = 4;
    record.hour = 5;
    record.minute = 6;
    record.second = 7;

    FrameInfoMap map;
    FrameDataRef data;
    fillFrameProperties(data, &record, nullptr, nullptr, map);
    SGFrameInfo d{};
    d.frame_pointer = data.data + map["headerlen"];
    d.frame_size = int32_t(map["framebodylen"]);
    buildFrameInfo(map, d);
    ASSERT_EQ(writer.InputData(&d), kSGOk);
    freeFrameInfo(d);

    ASSERT_EQ(frames.size(), 1u);
    const Frame& f = frames[0];
    EXPECT_EQ(f.typeByte(), 0xFD);
    EXPECT_EQ(f.dateTime(), 0x54C85187u);
    EXPECT_EQ(f.extension(), concat({{0x80, 0x02, 160, 90, 0x81, 0x00, 0x02, 25}, crcRecord(unit)}));
    EXPECT_EQ(f.body(), unit);
}

} // namespace
} // namespace vl_test_DavPacketTest
