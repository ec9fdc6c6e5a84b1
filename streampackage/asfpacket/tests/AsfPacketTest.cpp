// The ASF writer's layout on hand-made frames, read back by a walker of the
// test's own (GUIDs made here from their text): the header objects and their
// sizes, data packets, the simple index, the broadcast header of the stream
// use, MPEG-4 codec data, and the frames it drops or refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <string>

#include "streampackage/asfpacket/AsfPacket.h"
#include "streampackage/tests/WriterTestSupport.h"

namespace vl_test_AsfPacketTest {

using namespace Zolva::StreamPackage;
using namespace WriterTest;

namespace {

// The 16 bytes of a GUID as ASF stores it: the first three groups of the
// text little-endian, the rest in order.
Bytes guid(const std::string& text)
{
    Bytes raw;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '-') {
            raw.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
            ++i;
        }
    }
    return {raw[3], raw[2], raw[1], raw[0], raw[5], raw[4], raw[7], raw[6], raw[8], raw[9],
            raw[10], raw[11], raw[12], raw[13], raw[14], raw[15]};
}

const std::map<Bytes, std::string>& objectNames()
{
    static const std::map<Bytes, std::string> names = {
        {guid("75B22630-668E-11CF-A6D9-00AA0062CE6C"), "header"},
        {guid("8CABDCA1-A947-11CF-8EE4-00C00C205365"), "file"},
        {guid("5FBF03B5-A92E-11CF-8EE3-00C00C205365"), "extension"},
        {guid("7C4346A9-EFE0-4BFC-B229-393EDE415C85"), "language"},
        {guid("14E6A5CB-C672-4332-8399-A96952065B5A"), "extended stream"},
        {guid("1806D474-CADF-4509-A4BA-9AABCB96AAE8"), "padding"},
        {guid("B7DC0791-A9B7-11CF-8EE6-00C00C205365"), "stream"},
        {guid("75B22636-668E-11CF-A6D9-00AA0062CE6C"), "data"},
        {guid("33000890-E5B1-11CF-89F4-00A0C90349CB"), "index"},
    };
    return names;
}

const Bytes kFileId = guid("DF608C92-71EA-43FE-8104-2251D394F39D");

struct Object {
    std::string name;
    size_t offset = 0;
    uint64_t size = 0;
};

Object objectAt(const Bytes& b, size_t at)
{
    Object o;
    o.offset = at;
    const Bytes id(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 16));
    const auto found = objectNames().find(id);
    o.name = found == objectNames().end() ? "?" : found->second;
    o.size = le64(b, at + 16);
    return o;
}

std::vector<Object> objects(const Bytes& b, size_t begin, size_t end)
{
    std::vector<Object> out;
    size_t p = begin;
    while (p + 24 <= end) {
        out.push_back(objectAt(b, p));
        if (out.back().size < 24) {
            ADD_FAILURE() << "object of size " << out.back().size << " at " << p;
            break;
        }
        p += size_t(out.back().size);
    }
    EXPECT_EQ(p, end) << "objects overrun their parent";
    return out;
}

// The header's objects, those of its extension after them, by name; a name
// met twice (the stream properties) gets its number behind it.
struct Header {
    std::map<std::string, Object> by;
    std::vector<std::string> order;
    uint32_t count = 0;
};

Header header(const Bytes& f)
{
    Header h;
    const Object top = objectAt(f, 0);
    EXPECT_EQ(top.name, "header");
    EXPECT_EQ(top.size, 768u);
    h.count = le32(f, 24);
    EXPECT_EQ(f.at(28), 1);
    EXPECT_EQ(f.at(29), 2);
    std::vector<Object> all = objects(f, 30, 768);
    for (const Object& o : objects(f, 30, 768)) {
        if (o.name == "extension") {
            EXPECT_EQ(le16(f, o.offset + 40), 6);
            EXPECT_EQ(le32(f, o.offset + 42), o.size - 46);
            const std::vector<Object> inner = objects(f, o.offset + 46, o.offset + size_t(o.size));
            all.insert(all.end(), inner.begin(), inner.end());
        }
    }
    for (const Object& o : all) {
        std::string name = o.name;
        for (int k = 2; h.by.count(name); ++k) {
            name = o.name + std::to_string(k);
        }
        h.by[name] = o;
        h.order.push_back(name);
    }
    return h;
}

// A data packet's fields.
struct Packet {
    uint16_t padding;
    uint32_t sendTime;
    uint8_t stream;
    uint8_t object;
    uint32_t offset;
    uint32_t objectSize;
    uint32_t presentation;
};

Packet packetAt(const Bytes& b, size_t at)
{
    EXPECT_EQ(b.at(at), 0x82);
    EXPECT_EQ(le16(b, at + 1), 0);
    EXPECT_EQ(b.at(at + 3), 0x90);
    EXPECT_EQ(b.at(at + 4), 0x5D);
    EXPECT_EQ(le16(b, at + 11), 0);  // duration
    EXPECT_EQ(b.at(at + 19), 8);
    return {le16(b, at + 5), le32(b, at + 7), b.at(at + 13), b.at(at + 14), le32(b, at + 15), le32(b, at + 20),
            le32(b, at + 24)};
}

size_t packetOffset(size_t p)
{
    return 818 + 2076 * p;
}

struct Writer {
    explicit Writer(int32_t type = CAsfPacket::kTypeFile) : asf(type)
    {
        out.attach(asf);
        asf.Init();
        asf.PackageBegin(nullptr, nullptr);
    }
    int video(Bytes data, int32_t subType, uint32_t timestamp = 0, int32_t encodeType = 2, int32_t rate = 25)
    {
        frames.push_back(std::move(data));
        SGFrameInfo d = videoFrame(frames.back(), encodeType, subType, timestamp, rate);
        return asf.InputData(&d);
    }
    int audio(Bytes data, uint32_t timestamp, int32_t encodeType = 26, uint8_t channel = 0)
    {
        frames.push_back(std::move(data));
        SGFrameInfo d = audioFrame(frames.back(), encodeType, 48000, timestamp);
        d.ma_cur_channel = channel;
        return asf.InputData(&d);
    }
    const Bytes& finish()
    {
        EXPECT_EQ(asf.PackageEnd(nullptr, nullptr), kSGOk);
        return out.file;
    }
    CAsfPacket asf;
    Output out;
    std::vector<Bytes> frames;
};

Bytes pattern(size_t n, uint8_t seed = 1)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) {
        b[i] = uint8_t(seed + i * 7);
    }
    return b;
}

}  // namespace

TEST(AsfPacket, OneSmallKeyFrameMakesTheSmallestFile)
{
    const uint64_t before = (uint64_t(std::time(nullptr)) + 11644473600u) * 10000000u;
    Writer w;
    const Bytes frame = pattern(100);
    ASSERT_EQ(w.video(frame, 0), kSGOk);
    const Bytes f = w.finish();
    const uint64_t after = (uint64_t(std::time(nullptr)) + 11644473600u) * 10000000u;
    ASSERT_EQ(f.size(), 2950u);

    const Header h = header(f);
    EXPECT_EQ(h.count, 3u);
    EXPECT_EQ(h.order, (std::vector<std::string>{"file", "extension", "stream", "language", "extended stream",
                                                 "padding"}));
    EXPECT_EQ(h.by.at("extension").size, 505u);
    EXPECT_EQ(h.by.at("language").size, 39u);
    EXPECT_EQ(h.by.at("extended stream").size, 88u);
    EXPECT_EQ(h.by.at("padding").size, 332u);

    const size_t fp = h.by.at("file").offset;
    EXPECT_EQ(h.by.at("file").size, 104u);
    EXPECT_EQ(Bytes(f.begin() + fp + 24, f.begin() + fp + 40), kFileId);
    EXPECT_EQ(le64(f, fp + 40), 2950u);  // file size
    EXPECT_GE(le64(f, fp + 48), before);
    EXPECT_LE(le64(f, fp + 48), after);
    EXPECT_EQ(le64(f, fp + 56), 1u);     // packets
    EXPECT_EQ(le64(f, fp + 64), 0u);     // play duration
    EXPECT_EQ(le32(f, fp + 88), 2u);     // seekable
    EXPECT_EQ(le32(f, fp + 92), 2076u);
    EXPECT_EQ(le32(f, fp + 96), 2076u);
    EXPECT_EQ(le32(f, fp + 100), 1511712u);

    const size_t lang = h.by.at("language").offset;
    EXPECT_EQ(le16(f, lang + 24), 1);
    EXPECT_EQ(f.at(lang + 26), 12);
    const Bytes zhcn = {'z', 0, 'h', 0, '-', 0, 'c', 0, 'n', 0, 0, 0};
    EXPECT_EQ(Bytes(f.begin() + std::ptrdiff_t(lang + 27), f.begin() + std::ptrdiff_t(lang + 39)), zhcn);
    const size_t ext = h.by.at("extended stream").offset;
    EXPECT_EQ(le32(f, ext + 68), 2u);       // flags
    EXPECT_EQ(le16(f, ext + 72), 1);        // stream number
    EXPECT_EQ(le64(f, ext + 76), 400000u);  // 1/25 s

    // H.264 carries no codec data.
    const Object video = h.by.at("stream");
    EXPECT_EQ(video.size, 129u);
    EXPECT_EQ(Bytes(f.begin() + std::ptrdiff_t(video.offset + 24), f.begin() + std::ptrdiff_t(video.offset + 40)),
              guid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B"));
    EXPECT_EQ(le32(f, video.offset + 64), 51u);
    EXPECT_EQ(le16(f, video.offset + 72), 1);  // stream number
    EXPECT_EQ(le32(f, video.offset + 78), 352u);
    EXPECT_EQ(le32(f, video.offset + 82), 288u);
    EXPECT_EQ(le16(f, video.offset + 87), 40);
    EXPECT_EQ(le32(f, video.offset + 89), 40u);
    EXPECT_EQ(le16(f, video.offset + 103), 24);
    EXPECT_EQ(std::string(f.begin() + std::ptrdiff_t(video.offset + 105), f.begin() + std::ptrdiff_t(video.offset + 109)),
              "H264");

    const Object data = objectAt(f, 768);
    EXPECT_EQ(data.name, "data");
    EXPECT_EQ(data.size, 50u + 2076u);
    EXPECT_EQ(le64(f, 768 + 40), 1u);
    EXPECT_EQ(le16(f, 768 + 48), 0x0101);
    const Packet p = packetAt(f, 818);
    EXPECT_EQ(p.padding, 1948);
    EXPECT_EQ(p.stream, 0x81);
    EXPECT_EQ(p.object, 1);
    EXPECT_EQ(p.offset, 0u);
    EXPECT_EQ(p.objectSize, 100u);
    EXPECT_EQ(p.presentation, 0u);
    EXPECT_EQ(Bytes(f.begin() + 846, f.begin() + 946), frame);
    EXPECT_EQ(Bytes(f.begin() + 946, f.begin() + 2894), Bytes(1948, 0));

    const Object index = objectAt(f, 2894);
    EXPECT_EQ(index.name, "index");
    EXPECT_EQ(index.size, 56u);
    EXPECT_EQ(le64(f, 2894 + 40), 10000000u);
    EXPECT_EQ(le32(f, 2894 + 48), 41960u);
    EXPECT_EQ(le32(f, 2894 + 52), 0u);

    // Ending again writes the same file.
    EXPECT_EQ(w.finish(), f);
}

TEST(AsfPacket, LargeFrameSpreadsOverPacketsAndTheIndexFollowsTheSeconds)
{
    Writer w;
    const Bytes big = pattern(5000);
    ASSERT_EQ(w.video(big, 0), kSGOk);
    for (int k = 1; k < 60; ++k) {
        ASSERT_EQ(w.video(pattern(100, uint8_t(k)), k % 25 == 0 ? 0 : 1, uint32_t(k * 40)), kSGOk);
    }
    const Bytes& f = w.finish();
    ASSERT_EQ(f.size(), 818 + 2076 * 62 + 56 + 6 * 3);

    const uint16_t paddings[] = {0, 0, 1144};
    for (size_t i = 0; i < 3; ++i) {
        const Packet p = packetAt(f, packetOffset(i));
        EXPECT_EQ(p.padding, paddings[i]);
        EXPECT_EQ(p.offset, 2048 * i);
        EXPECT_EQ(p.objectSize, 5000u);
        EXPECT_EQ(p.stream, 0x81);
        EXPECT_EQ(p.object, 1);
        const size_t n = 2048 - paddings[i];
        EXPECT_EQ(Bytes(f.begin() + std::ptrdiff_t(packetOffset(i) + 28),
                        f.begin() + std::ptrdiff_t(packetOffset(i) + 28 + n)),
                  Bytes(big.begin() + std::ptrdiff_t(2048 * i), big.begin() + std::ptrdiff_t(2048 * i + n)));
    }
    for (size_t k = 1; k < 60; ++k) {
        const Packet p = packetAt(f, packetOffset(k + 2));
        EXPECT_EQ(p.stream, k % 25 == 0 ? 0x81 : 0x01) << k;
        EXPECT_EQ(p.object, k + 1) << k;
        EXPECT_EQ(p.presentation, 40 * k) << k;
        EXPECT_EQ(p.sendTime, 0u) << k;  // no audio: its time stays 0
    }
    const Header h = header(f);
    EXPECT_EQ(le64(f, h.by.at("file").offset + 56), 62u);
    EXPECT_EQ(le64(f, h.by.at("file").offset + 64), 59u * 40 * 10000);
    EXPECT_EQ(le64(f, 768 + 16), 50u + 2076 * 62);

    // Entries at 40 ms (the first key frame), past one second (the key frame
    // at 1000 ms) and past two seconds (the one at 2000 ms).
    const size_t index = 818 + 2076 * 62;
    ASSERT_EQ(le32(f, index + 52), 3u);
    const uint32_t packets[] = {0, 27, 52};
    for (size_t e = 0; e < 3; ++e) {
        EXPECT_EQ(le32(f, index + 56 + 6 * e), packets[e]) << e;
        EXPECT_EQ(le16(f, index + 60 + 6 * e), e == 0 ? 3 : 1) << e;
    }
}

TEST(AsfPacket, StreamUseSendsABroadcastHeaderWithTheFirstKeyFrame)
{
    Writer w(CAsfPacket::kTypeStream);
    EXPECT_EQ(w.video(pattern(300), 1), kSGOk);
    ASSERT_EQ(w.out.pieces.size(), 1u);
    EXPECT_TRUE(w.out.pieces[0].empty());
    EXPECT_EQ(w.audio(adtsFrame(200), 0), kSGOk);
    EXPECT_EQ(w.out.pieces.size(), 1u);

    ASSERT_EQ(w.video(pattern(3000), 18), kSGOk);
    ASSERT_EQ(w.out.pieces.size(), 2u);
    const Bytes first = w.out.pieces[1];
    ASSERT_EQ(first.size(), 818u + 2 * 2076);
    EXPECT_EQ(w.out.positions[1], 0);
    const Header h = header(first);
    EXPECT_EQ(h.count, 4u);
    const size_t fp = h.by.at("file").offset;
    for (size_t field = 40; field <= 72; field += 8) {
        EXPECT_EQ(le64(first, fp + field), 1u) << field;  // size, date, packets, durations
    }
    EXPECT_EQ(le64(first, fp + 80), 0u);  // preroll
    EXPECT_EQ(le32(first, fp + 88), 3u);
    // The audio declared is the default, whatever comes later.
    const Object audio = h.by.at("stream2");
    EXPECT_EQ(audio.size, 116u);
    EXPECT_EQ(Bytes(first.begin() + std::ptrdiff_t(audio.offset + 24), first.begin() + std::ptrdiff_t(audio.offset + 40)),
              guid("F8699E40-5B4D-11CF-A8FD-00805F5C442B"));
    const size_t wave = audio.offset + 78;
    EXPECT_EQ(le16(first, wave), 1);
    EXPECT_EQ(le16(first, wave + 2), 1);
    EXPECT_EQ(le32(first, wave + 4), 16000u);
    EXPECT_EQ(le32(first, wave + 8), 32000u);
    EXPECT_EQ(le16(first, wave + 12), 2);
    EXPECT_EQ(le16(first, wave + 14), 16);
    EXPECT_EQ(h.by.at("padding").size, 549u - 129 - 88 - 116);
    EXPECT_EQ(packetAt(first, 818).stream, 0x81);

    ASSERT_EQ(w.audio(adtsFrame(200), 0), kSGOk);
    ASSERT_EQ(w.out.pieces.size(), 3u);
    EXPECT_EQ(w.out.pieces[2].size(), 2076u);
    EXPECT_EQ(w.out.positions[2], int64_t(818 + 2 * 2076));
    EXPECT_EQ(packetAt(w.out.pieces[2], 0).stream, 0x82);
    EXPECT_EQ(w.asf.PackageEnd(nullptr, nullptr), kSGOk);
    EXPECT_EQ(w.out.pieces.size(), 3u);
}

TEST(AsfPacket, AudioClockAndTheAudioItDrops)
{
    Writer w;
    EXPECT_EQ(w.audio(adtsFrame(200), 900), kSGOk);  // before the video: dropped
    ASSERT_EQ(w.video(pattern(100), 0, 1000), kSGOk);
    EXPECT_EQ(w.audio(adtsFrame(6), 1100), kSGBadFrame);
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(w.audio(adtsFrame(200), 1100 + 21 * uint32_t(k)), kSGOk);
        ASSERT_EQ(w.audio(adtsFrame(200), 1100, 26, 1), kSGOk);  // a second channel: dropped
    }
    ASSERT_EQ(w.video(pattern(100), 1, 1040), kSGOk);
    ASSERT_EQ(w.audio(adtsFrame(200), 1190), kSGOk);
    const Bytes& f = w.finish();
    ASSERT_EQ(f.size(), 818 + 2076 * 7 + 56 + 6);

    // AAC at 48 kHz is 21 1/3 ms a frame: the clock keeps the thirds.
    const uint32_t presentation[] = {100, 121, 142, 164, 185};
    const size_t audioPackets[] = {1, 2, 3, 4, 6};
    for (size_t k = 0; k < 5; ++k) {
        const Packet p = packetAt(f, packetOffset(audioPackets[k]));
        EXPECT_EQ(p.stream, 0x82) << k;
        EXPECT_EQ(p.object, k + 1) << k;
        EXPECT_EQ(p.presentation, presentation[k]) << k;
        EXPECT_EQ(p.sendTime, k < 4 ? 0u : 40u) << k;  // the smaller of the two clocks
    }
    EXPECT_EQ(packetAt(f, packetOffset(5)).sendTime, 40u);

    const Header h = header(f);
    EXPECT_EQ(h.count, 4u);
    const size_t wave = h.by.at("stream2").offset + 78;
    EXPECT_EQ(le16(f, wave), 0xFF);
    EXPECT_EQ(le16(f, wave + 2), 1);
    EXPECT_EQ(le32(f, wave + 4), 48000u);
    EXPECT_EQ(le32(f, wave + 8), 96000u);
    EXPECT_EQ(le16(f, wave + 12), 768);
    EXPECT_EQ(le16(f, wave + 16), 2);
    EXPECT_EQ(f.at(wave + 18), 0x11);
    EXPECT_EQ(f.at(wave + 19), 0x88);
    const size_t spread = wave + 30;
    EXPECT_EQ(Bytes(f.begin() + std::ptrdiff_t(spread), f.begin() + std::ptrdiff_t(spread + 8)),
              (Bytes{1, 0, 8, 0, 8, 1, 0, 0}));
}

TEST(AsfPacket, AudioFormatsOfTheStreamProperties)
{
    struct Case {
        int32_t encodeType;
        uint16_t tag;
        int32_t bits;
        int32_t channels;
        uint16_t blockAlign;
    } cases[] = {{14, 6, 8, 2, 2}, {22, 7, 8, 1, 1}, {16, 1, 16, 2, 4}, {10, 7, 4, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encodeType);
        Writer w;
        ASSERT_EQ(w.video(pattern(100), 0), kSGOk);
        Bytes sound(320, 0x55);
        SGFrameInfo d = audioFrame(sound, c.encodeType, 8000, 0);
        d.bits_per_sample = c.bits;
        d.channels = c.channels;
        ASSERT_EQ(w.asf.InputData(&d), kSGOk);
        const Bytes& f = w.finish();
        const size_t wave = header(f).by.at("stream2").offset + 78;
        EXPECT_EQ(le16(f, wave), c.tag);
        EXPECT_EQ(le16(f, wave + 2), c.channels);
        EXPECT_EQ(le32(f, wave + 8), uint32_t(8000 * c.bits * c.channels / 8));
        EXPECT_EQ(le16(f, wave + 12), c.blockAlign);
    }
}

// Configurations of the first key frame fill at most the 20 bytes the stream
// properties hold, those of later ones the 64 of the writer's copy.
TEST(AsfPacket, Mpeg4ConfigurationBecomesCodecDataWithinItsStore)
{
    auto keyFrame = [](size_t configLength) {
        Bytes f = {0x7F, 0x7E, 0, 0, 1, 0x00, 0, 0, 1, 0x20};
        while (f.size() < 2 + configLength) {
            f.push_back(uint8_t(0x40 + f.size()));
        }
        const Bytes vop = {0, 0, 1, 0xB6, 0x10, 0x20, 0x30};
        f.insert(f.end(), vop.begin(), vop.end());
        return f;
    };
    Writer w;
    EXPECT_EQ(w.video(keyFrame(21), 0, 0, 1), kSGNoMemory);
    EXPECT_TRUE(w.out.pieces.empty());
    const Bytes first = keyFrame(20);
    ASSERT_EQ(w.video(first, 0, 0, 1), kSGOk);
    EXPECT_EQ(w.video(keyFrame(65), 0, 40, 1), kSGNoMemory);
    ASSERT_EQ(w.video(keyFrame(64), 0, 40, 1), kSGOk);
    ASSERT_EQ(w.video(Bytes{0, 0, 1, 0xB6, 0x50}, 1, 80, 1), kSGOk);
    const Bytes& f = w.finish();
    ASSERT_EQ(f.size(), 818u + 3 * 2076 + 56 + 6 * 1);

    const Object video = header(f).by.at("stream");
    EXPECT_EQ(video.size, 149u);
    EXPECT_EQ(le32(f, video.offset + 64), 71u);
    EXPECT_EQ(le16(f, video.offset + 87), 60);
    EXPECT_EQ(le32(f, video.offset + 89), 60u);
    EXPECT_EQ(std::string(f.begin() + std::ptrdiff_t(video.offset + 105), f.begin() + std::ptrdiff_t(video.offset + 109)),
              "M4S2");
    EXPECT_EQ(Bytes(f.begin() + std::ptrdiff_t(video.offset + 129), f.begin() + std::ptrdiff_t(video.offset + 149)),
              Bytes(first.begin() + 2, first.begin() + 22));
    // Key frames lose what came before their picture; other frames stay whole.
    const size_t lengths[] = {7, 7, 5};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(packetAt(f, packetOffset(k)).objectSize, lengths[k]) << k;
        EXPECT_EQ(f.at(packetOffset(k) + 28 + 3), 0xB6) << k;
    }
}

TEST(AsfPacket, FramesPastTheWorkBufferAreRefused)
{
    // 1010 packets fit the 2 MiB buffer, but not beside the 818 header bytes.
    const size_t fits = 1010 * 2048;
    Writer w;
    EXPECT_EQ(w.video(Bytes(fits, 1), 0), kSGNoMemory);
    EXPECT_TRUE(w.out.pieces.empty());
    ASSERT_EQ(w.video(Bytes(fits - 2048, 1), 0), kSGOk);
    ASSERT_EQ(w.video(Bytes(fits, 2), 1, 40), kSGOk);
    EXPECT_EQ(w.video(Bytes(fits + 1, 3), 1, 80), kSGNoMemory);
    EXPECT_EQ(w.audio(Bytes(fits + 1, 3), 80, 16), kSGNoMemory);
    EXPECT_EQ(w.out.pieces.size(), 2u);
    EXPECT_EQ(w.finish().size(), 818u + 2076 * 2019 + 56 + 6);
}

TEST(AsfPacket, RefusedFramesAndANewBeginning)
{
    Writer w;
    EXPECT_EQ(w.asf.InputData(nullptr), kSGBadFrame);
    Bytes empty;
    SGFrameInfo d = videoFrame(empty, 2, 0, 0);
    EXPECT_EQ(w.asf.InputData(&d), kSGBadFrame);
    EXPECT_EQ(w.video(pattern(10), 0, 0, 12), kSGRefused);
    EXPECT_EQ(w.audio(pattern(10), 0, 7), kSGRefused);
    Bytes data = pattern(10);
    d = videoFrame(data, 2, 0, 0);
    d.frame_type = 3;
    EXPECT_EQ(w.asf.InputData(&d), kSGRefused);
    // Nothing came: the end writes nothing.
    w.finish();
    EXPECT_TRUE(w.out.pieces.empty());

    ASSERT_EQ(w.video(pattern(100), 0), kSGOk);
    const Bytes once = w.finish();
    // A second file through the same writer starts at its own beginning.
    w.asf.Reset();
    w.out = Output();
    w.out.attach(w.asf);
    w.asf.PackageBegin(nullptr, nullptr);
    ASSERT_EQ(w.video(pattern(100), 0), kSGOk);
    EXPECT_EQ(w.out.positions.front(), 0);
    const Bytes again = w.finish();
    ASSERT_EQ(again.size(), once.size());
    const size_t date = header(again).by.at("file").offset + 48;
    EXPECT_EQ(Bytes(again.begin() + std::ptrdiff_t(date + 8), again.end()),
              Bytes(once.begin() + std::ptrdiff_t(date + 8), once.end()));
}

} // namespace vl_test_AsfPacketTest
