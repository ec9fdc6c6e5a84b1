// The FLV writer on hand-made frames, its tags read back by a walker and an
// AMF0 reader of the test's own: the opening of the stream at the first key
// frame, time stamps of video, AAC and PCM, the header flags of both uses,
// the end of a file, and the frames it drops or refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "streampackage/flvpacket/FlvPacket.h"
#include "streampackage/tests/WriterTestSupport.h"

namespace vl_test_FlvPacketTest {

using namespace Zolva::StreamPackage;
using namespace WriterTest;

namespace {

uint32_t be(const Bytes& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v = v << 8 | b.at(at + size_t(i));
    }
    return v;
}

struct Tag {
    uint8_t type = 0;
    uint32_t timestamp = 0;
    Bytes data;
};

// The tags from `at` to the end, each checked against its previous tag size.
std::vector<Tag> tags(const Bytes& b, size_t at)
{
    std::vector<Tag> out;
    while (at < b.size()) {
        if (at + 15 > b.size()) {
            ADD_FAILURE() << "tag cut at " << at;
            break;
        }
        Tag t;
        t.type = b[at];
        const uint32_t size = be(b, at + 1, 3);
        t.timestamp = be(b, at + 4, 3) | uint32_t(b[at + 7]) << 24;
        EXPECT_EQ(be(b, at + 8, 3), 0u);
        if (at + 15 + size > b.size()) {
            ADD_FAILURE() << "tag data overruns at " << at;
            break;
        }
        t.data.assign(b.begin() + std::ptrdiff_t(at + 11), b.begin() + std::ptrdiff_t(at + 11 + size));
        EXPECT_EQ(be(b, at + 11 + size, 4), 11 + size) << "previous tag size at " << at;
        out.push_back(t);
        at += 15 + size;
    }
    return out;
}

// The onMetaData properties: numbers, and the stereo flag as 0 or 1.
std::map<std::string, double> metaData(const Tag& t)
{
    std::map<std::string, double> values;
    const Bytes& d = t.data;
    EXPECT_EQ(t.type, 18);
    EXPECT_EQ(d.size(), 268u);
    EXPECT_EQ(std::string(d.begin() + 3, d.begin() + 13), "onMetaData");
    EXPECT_EQ(d.at(13), 0x08);
    const uint32_t count = be(d, 14, 4);
    size_t p = 18;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t n = be(d, p, 2);
        const std::string name(d.begin() + std::ptrdiff_t(p + 2), d.begin() + std::ptrdiff_t(p + 2 + n));
        p += 2 + n;
        if (d.at(p) == 0x00) {
            uint64_t bits = 0;
            for (size_t k = 0; k < 8; ++k) {
                bits = bits << 8 | d.at(p + 1 + k);
            }
            double v;
            std::memcpy(&v, &bits, 8);
            values[name] = v;
            p += 9;
        } else {
            EXPECT_EQ(d.at(p), 0x01) << name;
            values[name] = d.at(p + 1);
            p += 2;
        }
    }
    EXPECT_EQ(be(d, p, 3), 9u);
    EXPECT_EQ(p + 3, d.size());
    return values;
}

struct Writer {
    explicit Writer(int32_t type = CFlvPacket::kTypeFile) : flv(type)
    {
        out.attach(flv);
        flv.Init();
        flv.PackageBegin(nullptr, nullptr);
    }
    int video(Bytes data, int32_t subType, int32_t rate = 25, int32_t encodeType = 2)
    {
        frames.push_back(std::move(data));
        SGFrameInfo d = videoFrame(frames.back(), encodeType, subType, 0, rate);
        return flv.InputData(&d);
    }
    int audio(Bytes data, int32_t encodeType = 26, int32_t rate = 48000, int32_t bits = 16, int32_t channels = 1,
              uint8_t channel = 0)
    {
        frames.push_back(std::move(data));
        SGFrameInfo d = audioFrame(frames.back(), encodeType, rate, 0);
        d.bits_per_sample = bits;
        d.channels = channels;
        d.ma_cur_channel = channel;
        return flv.InputData(&d);
    }
    CFlvPacket flv;
    Output out;
    std::vector<Bytes> frames;
};

const Bytes kSps = {0x67, 0x42, 0x00, 0x1E, 0x95};
const Bytes kPps = {0x68, 0xCE, 0x38, 0x80};

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

}  // namespace

TEST(FlvPacket, FirstKeyFrameOpensTheStream)
{
    Writer w;
    EXPECT_EQ(w.video(h264Frame(50, false), 1), kSGOk);
    EXPECT_EQ(w.audio(adtsFrame(100)), kSGOk);
    EXPECT_TRUE(w.out.pieces.empty());

    const Bytes key = h264Frame(100);
    ASSERT_EQ(w.video(key, 0), kSGOk);
    ASSERT_EQ(w.out.pieces.size(), 1u);
    EXPECT_EQ(w.out.positions[0], 0);
    const Bytes& b = w.out.pieces[0];
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 13), (Bytes{'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0}));
    const std::vector<Tag> t = tags(b, 13);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(be(b, 13 + 283 - 4, 4), 279u);  // the metadata tag takes 283 bytes

    std::map<std::string, double> meta = metaData(t[0]);
    EXPECT_EQ(meta.size(), 12u);
    EXPECT_EQ(meta["framerate"], 25);
    EXPECT_EQ(meta["width"], 352);
    EXPECT_EQ(meta["height"], 288);
    EXPECT_EQ(meta["videocodecid"], 7);
    EXPECT_EQ(meta["duration"], 0);
    EXPECT_EQ(meta["filesize"], 0);
    const Bytes names(t[0].data.begin() + 18, t[0].data.begin() + 18 + 10);
    EXPECT_EQ(be(names, 0, 2), 8u);  // "duration" first

    EXPECT_EQ(t[1].type, 9);
    EXPECT_EQ(t[1].timestamp, 0u);
    EXPECT_EQ(t[1].data, join({{0x17, 0, 0, 0, 0, 1, 0x42, 0x00, 0x1E, 0xFF, 0xE1, 0, 5}, kSps, {1, 0, 4}, kPps}));

    EXPECT_EQ(t[2].type, 9);
    EXPECT_EQ(t[2].timestamp, 0u);
    const Bytes slice(key.begin() + 17 + 3, key.end());
    EXPECT_EQ(t[2].data, join({{0x17, 1, 0, 0, 0, 0, 0, 0, 5}, kSps, {0, 0, 0, 4}, kPps, {0, 0, 0, 97}, slice}));
}

TEST(FlvPacket, TimestampsFlagsAndTheEndOfAFile)
{
    Writer w;
    ASSERT_EQ(w.video(h264Frame(100), 0), kSGOk);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(w.audio(adtsFrame(100)), kSGOk);
        ASSERT_EQ(w.video(h264Frame(60, false), 1), kSGOk);
    }
    ASSERT_EQ(w.out.pieces.size(), 7u);
    const std::vector<Tag> first = tags(w.out.file, 13);
    ASSERT_EQ(w.flv.PackageEnd(nullptr, nullptr), kSGOk);
    const Bytes& f = w.out.file;
    EXPECT_EQ(f.at(4), 5);  // audio was written
    const std::vector<Tag> t = tags(f, 13);
    ASSERT_EQ(t.size(), 3 + 1 + 3 + 3 + 1u);

    std::vector<uint32_t> video;
    std::vector<uint32_t> audio;
    for (size_t k = 2; k < t.size(); ++k) {
        (t[k].type == 9 ? video : audio).push_back(t[k].timestamp);
    }
    EXPECT_EQ(video, (std::vector<uint32_t>{0, 40, 80, 120, 160}));
    EXPECT_EQ(audio, (std::vector<uint32_t>{0, 0, 21, 42}));
    // The AAC sequence header comes once, before the first AAC tag.
    EXPECT_EQ(t[3].data, (Bytes{0xAF, 0, 0x11, 0x88}));
    EXPECT_EQ(t[4].data.size(), 2 + 93u);
    EXPECT_EQ(Bytes(t[4].data.begin(), t[4].data.begin() + 2), (Bytes{0xAF, 1}));
    EXPECT_EQ(t.back().data, (Bytes{0x17, 2, 0, 0, 0}));
    EXPECT_EQ(t.back().timestamp, 160u);

    std::map<std::string, double> meta = metaData(t[0]);
    EXPECT_EQ(meta["duration"], 4 / 25.0);
    EXPECT_EQ(meta["filesize"], double(f.size()));
    EXPECT_EQ(meta["audiocodecid"], 10);
    EXPECT_EQ(meta["audiosamplerate"], 48000);
    EXPECT_EQ(meta["audiosamplesize"], 16);
    EXPECT_EQ(meta["stereo"], 0);
    EXPECT_EQ(metaData(first[0])["filesize"], 0);

    // Ending again writes the same file; frames after an end replace its
    // last tag.
    const Bytes ended = f;
    ASSERT_EQ(w.flv.PackageEnd(nullptr, nullptr), kSGOk);
    EXPECT_EQ(w.out.file, ended);
    ASSERT_EQ(w.video(h264Frame(60, false), 1), kSGOk);
    ASSERT_EQ(w.flv.PackageEnd(nullptr, nullptr), kSGOk);
    const std::vector<Tag> more = tags(w.out.file, 13);
    ASSERT_EQ(more.size(), t.size() + 1);
    EXPECT_EQ(more[more.size() - 2].timestamp, 160u);
    EXPECT_EQ(more.back().timestamp, 200u);
}

TEST(FlvPacket, HeaderFlagsOfBothUses)
{
    struct Case {
        int32_t type;
        bool audio;
        uint8_t atStart, atEnd;
    } cases[] = {{CFlvPacket::kTypeFile, false, 1, 1},
                 {CFlvPacket::kTypeFile, true, 1, 5},
                 {CFlvPacket::kTypeStream, false, 5, 5},
                 {CFlvPacket::kTypeStream, true, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.audio ? " with audio" : ""));
        Writer w(c.type);
        ASSERT_EQ(w.video(h264Frame(100), 0), kSGOk);
        EXPECT_EQ(w.out.pieces[0].at(4), c.atStart);
        if (c.audio) {
            ASSERT_EQ(w.audio(Bytes(100, 0x80), 16, 11000, 8), kSGOk);
        }
        const size_t pieces = w.out.pieces.size();
        ASSERT_EQ(w.flv.PackageEnd(nullptr, nullptr), kSGOk);
        EXPECT_EQ(w.out.file.at(4), c.atEnd);
        // The stream has no end.
        EXPECT_EQ(w.out.pieces.size(), c.type == CFlvPacket::kTypeStream ? pieces : pieces + 2);
    }
}

// PCM tags keep a clock of their own, from the sound written since the
// first one; video tags never reset it.
TEST(FlvPacket, PcmKeepsItsOwnClock)
{
    Writer w;
    ASSERT_EQ(w.video(h264Frame(100), 0, 0), kSGOk);  // no rate: 25 frames a second
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(w.audio(Bytes(880, 1), 16, 22000, 16), kSGOk);  // 20 ms each
        ASSERT_EQ(w.video(h264Frame(60, false), 1, 0), kSGOk);
    }
    std::vector<uint32_t> video;
    std::vector<uint32_t> audio;
    const std::vector<Tag> t = tags(w.out.file, 13);
    for (size_t k = 2; k < t.size(); ++k) {
        (t[k].type == 9 ? video : audio).push_back(t[k].timestamp);
        if (t[k].type == 8) {
            EXPECT_EQ(t[k].data.size(), 881u);
            EXPECT_EQ(t[k].data[0], 0x3A);
        }
    }
    EXPECT_EQ(video, (std::vector<uint32_t>{0, 40, 80, 120, 160}));
    EXPECT_EQ(audio, (std::vector<uint32_t>{0, 20, 40, 60}));
    EXPECT_EQ(metaData(t[0])["framerate"], 25);
}

TEST(FlvPacket, SoundFlagsAndTheAudioItTakes)
{
    struct Case {
        int32_t encodeType, rate, bits, channels;
        int result;
        uint8_t flags;
    } cases[] = {
        {16, 5500, 8, 1, kSGOk, 0x30},       {16, 11000, 16, 2, kSGOk, 0x37},  {7, 22000, 8, 2, kSGOk, 0x39},
        {16, 44000, 16, 1, kSGOk, 0x3E},     {26, 48000, 8, 2, kSGOk, 0xAD},   {26, 0, 16, 1, kSGOk, 0xAF},
        {7, 8000, 16, 1, kSGRefused, 0},     {16, 44100, 16, 1, kSGRefused, 0}, {16, 11000, 24, 1, kSGRefused, 0},
        {16, 11000, 16, 3, kSGRefused, 0},   {14, 8000, 8, 1, kSGRefused, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.encodeType) + " at " + std::to_string(c.rate));
        Writer w;
        ASSERT_EQ(w.video(h264Frame(100), 0), kSGOk);
        EXPECT_EQ(w.audio(c.encodeType == 26 ? adtsFrame(50) : Bytes(50, 1), c.encodeType, c.rate, c.bits, c.channels),
                  c.result);
        const std::vector<Tag> t = tags(w.out.file, 13);
        if (c.result != kSGOk) {
            EXPECT_EQ(t.size(), 3u);
            continue;
        }
        ASSERT_GE(t.size(), 4u);
        EXPECT_EQ(t.back().data.at(0), c.flags);
        std::map<std::string, double> meta;
        w.flv.PackageEnd(nullptr, nullptr);
        meta = metaData(tags(w.out.file, 13)[0]);
        EXPECT_EQ(meta["stereo"], c.channels == 2 ? 1 : 0);
        EXPECT_EQ(meta["audiocodecid"], c.encodeType == 26 ? 10 : 3);
    }
}

TEST(FlvPacket, SecondChannelAndRefusedFrames)
{
    Writer w;
    ASSERT_EQ(w.video(h264Frame(100), 0), kSGOk);
    ASSERT_EQ(w.audio(adtsFrame(100), 26, 48000, 16, 1, 2), kSGOk);
    const size_t pieces = w.out.pieces.size();
    EXPECT_EQ(w.audio(adtsFrame(100), 26, 48000, 16, 1, 3), kSGOk);
    EXPECT_EQ(w.audio(adtsFrame(6)), kSGBadFrame);
    EXPECT_EQ(w.flv.InputData(nullptr), kSGBadFrame);
    EXPECT_EQ(w.video(Bytes(), 0), kSGBadFrame);
    EXPECT_EQ(w.video(h264Frame(100), 0, 25, 1), kSGRefused);
    // Tags of a frame that do not fit the 2 MiB work buffer: a slice of n
    // bytes (its start code among them) converts to n + 1, and the tag adds
    // 20 bytes.
    const size_t fits = CFlvPacket::kWorkSize - 21;
    EXPECT_EQ(w.video(h264Frame(fits + 1, false), 1), kSGNoMemory);
    EXPECT_EQ(w.audio(Bytes(CFlvPacket::kWorkSize - 15, 1), 16, 11000, 8), kSGNoMemory);
    EXPECT_EQ(w.out.pieces.size(), pieces);
    ASSERT_EQ(w.video(h264Frame(fits, false), 1), kSGOk);
    EXPECT_EQ(w.out.pieces.back().size(), CFlvPacket::kWorkSize);
    ASSERT_EQ(w.audio(Bytes(CFlvPacket::kWorkSize - 16, 1), 16, 11000, 8), kSGOk);
    EXPECT_EQ(w.out.pieces.back().size(), CFlvPacket::kWorkSize);

    // The first key frame also carries the header, the metadata and the
    // sequence header (336 bytes with this frame's parameter sets).
    Writer fresh;
    EXPECT_EQ(fresh.video(h264Frame(fits - 17 - 336 + 1), 0), kSGNoMemory);
    EXPECT_TRUE(fresh.out.pieces.empty());
    ASSERT_EQ(fresh.video(h264Frame(fits - 17 - 336), 0), kSGOk);
    EXPECT_EQ(fresh.out.pieces.back().size(), CFlvPacket::kWorkSize);
}

TEST(FlvPacket, BeginStartsANewFile)
{
    Writer w;
    ASSERT_EQ(w.video(h264Frame(100), 0), kSGOk);
    ASSERT_EQ(w.audio(adtsFrame(100)), kSGOk);
    ASSERT_EQ(w.flv.PackageEnd(nullptr, nullptr), kSGOk);
    const Bytes once = w.out.file;
    w.out = Output();
    w.out.attach(w.flv);
    w.flv.PackageBegin(nullptr, nullptr);
    ASSERT_EQ(w.video(h264Frame(100), 0), kSGOk);
    ASSERT_EQ(w.audio(adtsFrame(100)), kSGOk);
    EXPECT_EQ(w.out.positions.front(), 0);
    ASSERT_EQ(w.flv.PackageEnd(nullptr, nullptr), kSGOk);
    EXPECT_EQ(w.out.file, once);
}

} // namespace vl_test_FlvPacketTest
