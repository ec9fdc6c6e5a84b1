// The older private streams of the device family (NEW in three variants,
// ZVPT, HB) built around ffmpeg's video: the reader of type 194 decides the
// format, passes on the audio in front of the first picture itself, and the
// reader it picks delivers ffprobe's pictures, whole or in pieces, and
// through the stream parser component with detection. The probe table, the
// header fields of the NEW frames, lengths from the data that no window can
// hold, and the HB block sequence check.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/OldStreamFixtures.h"
#include "mediaparser/streamanalzyer/zvoldstream/HBStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/NewStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVOldStream.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVPTStream.h"
#include "tests/support/MediaTools.h"

namespace vl_test_ZVOldStreamTest {

using namespace Zolva::StreamParser;
using namespace OldStreams;
using ReaderTest::Driver;

namespace {

bool haveFfmpeg()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe");
}

// The five formats around small ffmpeg streams.
std::vector<Fixture> smallFixtures(const std::string& dir)
{
    const EsStream mpeg4 = makeEs(dir, "mpeg4", "64x48", 12, 6);
    const EsStream h264 = makeEs(dir, "h264", "64x48", 12, 6);
    EXPECT_EQ(mpeg4.frames.size(), 12u);
    EXPECT_EQ(h264.frames.size(), 12u);
    return {newFixture(4, h264, true), newFixture(192, h264, true), newFixture(193, mpeg4, false),
            newFixture(4, mpeg4, false), zvptFixture(mpeg4), hbFixture(mpeg4)};
}

Driver oldReader(CZVOldStream** reader = nullptr)
{
    auto* r = new CZVOldStream();
    if (reader)
        *reader = r;
    return Driver(r);
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An H.264 key picture payload: starts with a start code as the devices'.
Bytes h264Payload(size_t n, uint8_t seed = 3)
{
    Bytes b = {0, 0, 0, 1, 0x65};
    while (b.size() < n)
        b.push_back(uint8_t(seed + b.size()));
    return b;
}

} // namespace

TEST(OldStreams, EachFormatDeliversFfprobesPictures)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    for (const Fixture& f : smallFixtures(dir.path())) {
        SCOPED_TRACE(f.name);
        for (size_t piece : {f.stream.size(), size_t(1000), size_t(7)}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            CZVOldStream* reader = nullptr;
            Driver d = oldReader(&reader);
            d.feedAll(f.stream, piece);
            EXPECT_EQ(reader->decidedType(), f.type);
            EXPECT_EQ(reader->GetStreamType(), f.innerStreamType);
            expectFixtureFrames(f, d.sink.frames);
        }
        // Detection names 194 for them; the component hands out the same.
        const auto parsed = ReaderTest::parseWithComponent("UNKNOWN", f.stream, 999);
        std::vector<Bytes> video;
        size_t audio = 0;
        for (const auto& p : parsed) {
            if (p.map.at("frametype") == kMapFrameVideo)
                video.emplace_back(p.bytes.begin() + p.map.at("headerlen"), p.bytes.end());
            audio += p.map.at("frametype") == kMapFrameAudio;
        }
        ASSERT_EQ(video.size(), f.video.size());
        for (size_t k = 0; k < video.size(); ++k)
            EXPECT_TRUE(video[k] == f.video[k].bytes) << k;
        EXPECT_EQ(audio, f.leadingAudio.size() + f.laterAudio.size());
    }
}

TEST(OldStreams, EverySplitGivesTheFramesOfOnePiece)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    for (const Fixture& f : smallFixtures(dir.path())) {
        SCOPED_TRACE(f.name);
        Driver whole = oldReader();
        whole.feedAll(f.stream, f.stream.size());
        const auto expected = describe(whole.sink.frames);
        ASSERT_FALSE(expected.empty());
        for (size_t k = 1; k < f.stream.size(); ++k) {
            Driver d = oldReader();
            d.feed(f.stream.data(), k);
            d.feed(f.stream.data() + k, f.stream.size() - k);
            ASSERT_EQ(describe(d.sink.frames), expected) << "split at " << k;
        }
        Driver bytes = oldReader();
        bytes.feedAll(f.stream, 1);
        EXPECT_EQ(describe(bytes.sink.frames), expected);
    }
}

TEST(OldStreams, ProbeTable)
{
    // The header word, where a start code lies behind it, and the answer.
    struct Case {
        uint8_t code;
        int distance;
        int type;
    } cases[] = {
        {0xFD, 16, 4}, {0xFD, 8, 192}, {0xFD, 20, 193}, {0xFB, 16, 4}, {0xFB, 8, 192}, {0xFB, 20, 193},
        {0xFC, 8, 4},  {0xFC, 16, 192}, {0xFC, 12, 193}, {0xFA, 8, 4},  {0xFA, 16, 192}, {0xFA, 12, 193},
        {0xFD, 12, 0}, {0xFA, 20, 0},
    };
    const Bytes audio = audioFrame(8, 30, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " at " + std::to_string(c.distance));
        Bytes header(40, 0xEE);
        header[0] = 0;
        header[1] = 0;
        header[2] = 1;
        header[3] = c.code;
        header[size_t(c.distance)] = 0;
        header[size_t(c.distance) + 1] = 0;
        header[size_t(c.distance) + 2] = 1;
        const Bytes stream = cat({audio, header});
        CZVOldStream* reader = nullptr;
        Driver d = oldReader(&reader);
        // The words behind the header arrive one by one.
        d.feedAll(stream, 1);
        EXPECT_EQ(reader->decidedType(), c.type);
        ASSERT_FALSE(d.sink.frames.empty());
        EXPECT_TRUE(d.sink.frames[0].bytes == audio);
    }

    const Bytes payload(64, 0xEE);
    struct Tagged {
        const char* name;
        Bytes stream;
        int type;
    } tagged[] = {
        {"ZVPT twice", cat({audio, zvptVideo(payload), zvptVideo(payload)}), 3},
        {"ZVPT length off the next tag", cat({audio, zvptVideo(payload, 60), zvptVideo(payload)}), 0},
        // Never waited for: no window holds it.
        {"ZVPT length beyond any window", cat({audio, zvptVideo(payload, 0xFFFFFFF0u), Bytes(100, 0xEE)}), 0},
        {"six HB blocks", {}, 5},
        {"one HB block", {}, 0},
    };
    const uint8_t blockPayload[1024] = {};
    for (int k = 0; k < 6; ++k)
        tagged[3].stream = cat({tagged[3].stream, hbBlock(blockPayload, uint32_t(k + 1), 176, 144, 25, 0)});
    tagged[4].stream = cat({audioFrame(16, 30, 1), hbBlock(blockPayload, 1, 176, 144, 25, 0), audioFrame(16, 30, 1)});
    for (const Tagged& t : tagged) {
        SCOPED_TRACE(t.name);
        CZVOldStream* reader = nullptr;
        Driver d = oldReader(&reader);
        d.feed(t.stream.data(), t.stream.size());
        EXPECT_EQ(reader->decidedType(), t.type);
        if (t.type == 0) {
            // The undecided bytes are kept for the reader still to come.
            EXPECT_GT(d.carried(), 60);
        }
    }
}

TEST(OldStreams, UndecidedBytesAreKeptUpToALimit)
{
    // MPEG-4 words that decide nothing: kept from the first one on, until
    // there are too many of them.
    Bytes vop = {0, 0, 1, 0xB6};
    vop.resize(4096, 0x11);
    CZVOldStream* reader = nullptr;
    Driver d = oldReader(&reader);
    size_t fed = 0;
    while (fed < size_t(CZVOldStream::kMaxUndecided) / 2) {
        d.feed(vop.data(), vop.size());
        fed += vop.size();
    }
    EXPECT_EQ(size_t(d.carried()), fed);
    while (fed <= size_t(CZVOldStream::kMaxUndecided) + 8192) {
        d.feed(vop.data(), vop.size());
        fed += vop.size();
    }
    EXPECT_EQ(reader->decidedType(), 0);
    EXPECT_LE(d.carried(), 2 * 4096);
    EXPECT_TRUE(d.sink.frames.empty());
}

TEST(NewStream, KeyFrameHeaderFields)
{
    struct Case {
        int variant;
        bool h264;
        uint8_t mediaFlag, rateByte, width8, height8;
        int year;
        int32_t encode, rate, width, height, interlace, reportedYear;
    } cases[] = {
        {4, true, 0, 0x19, 88, 72, 2009, 4, 25, 704, 576, 0, 2009},
        {4, true, 0, 0x39, 88, 72, 2009, 4, 25, 704, 576, 1, 2009},
        {4, true, 0, 0x19, 80, 72, 2009, 4, 25, 640, 576, 2, 2009},
        {192, true, 0, 0x19, 44, 60, 2009, 4, 25, 352, 480, 0, 2009},
        {4, true, 2, 0x19, 80, 72, 2009, 4, 25, 640, 576, 1, 2009},
        {4, false, 2, 0x0F, 80, 72, 2009, 1, 15, 640, 576, 2, 2009},
        {4, true, 0, 0x19, 88, 72, 2051, 4, 25, 704, 576, 0, 2009},
        {192, true, 0, 0x19, 88, 72, 2030, 4, 25, 704, 576, 0, 2014},
        {193, true, 0, 0x19, 88, 72, 2051, 4, 25, 704, 576, 0, 2051},
        {193, true, 0, 0x19, 88, 72, 2030, 4, 25, 704, 576, 0, 2030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.year) + " " + std::to_string(c.rateByte));
        NewKey key{c.mediaFlag, c.rateByte, c.width8, c.height8, packTime(c.year, 11, 30, 23, 59, 58)};
        Driver d(new CNewStream(c.variant));
        const Bytes stream = cat({newVideo(c.variant, true, c.h264, h264Payload(30), key), audioFrame(8, 4, 0)});
        d.feed(stream.data(), stream.size());
        ASSERT_EQ(d.sink.frames.size(), 1u);
        const auto& i = d.sink.frames[0].info;
        EXPECT_EQ(i.frametype, 1);
        EXPECT_EQ(i.framesubtype, 0);
        EXPECT_EQ(i.streamtype, 4);
        EXPECT_EQ(i.encodetype, c.encode);
        EXPECT_EQ(i.rate, c.rate);
        EXPECT_EQ(i.width, c.width);
        EXPECT_EQ(i.height, c.height);
        EXPECT_EQ(i.deinterlace, c.interlace);
        EXPECT_EQ(i.mediaflag, c.mediaFlag);
        EXPECT_EQ(i.year, c.reportedYear);
        EXPECT_EQ(i.month, 11);
        EXPECT_EQ(i.day, 30);
        EXPECT_EQ(i.second, 58);
        EXPECT_EQ(i.framebodylen, 30);
        EXPECT_EQ(i.bodyptr - i.frameptr, c.variant == 193 ? 20 : 16);
    }
}

TEST(NewStream, PicturesWaitForAKeyFrameAndTakeItsParameters)
{
    NewKey key{0, 25, 22, 18, packTime(2018, 3, 2, 10, 0, 0)};
    const Bytes stream = cat({newVideo(4, false, true, h264Payload(20, 1)), audioFrame(8, 10, 0),
                              newVideo(4, false, true, h264Payload(20, 2)), newVideo(4, true, true, h264Payload(40), key),
                              newVideo(4, false, true, h264Payload(20, 4)), audioFrame(8, 10, 0),
                              Bytes{0, 0, 1, 0xF1, 4}, Bytes(20, 0x33), audioFrame(8, 10, 0)});
    for (size_t piece : {stream.size(), size_t(1)}) {
        SCOPED_TRACE(piece);
        Driver d(new CNewStream(4));
        d.feedAll(stream, piece);
        const auto video = ofType(d.sink.frames, 1);
        ASSERT_EQ(video.size(), 2u);
        EXPECT_EQ(video[0]->info.framesubtype, 0);
        EXPECT_EQ(video[0]->info.frameseq, 1);
        const auto& p = video[1]->info;
        EXPECT_EQ(p.framesubtype, 1);
        EXPECT_EQ(p.frameseq, 2);
        EXPECT_EQ(p.width, 176);
        EXPECT_EQ(p.height, 144);
        EXPECT_EQ(p.rate, 25);
        EXPECT_EQ(p.encodetype, 4);
        EXPECT_EQ(p.year, 2018);
        EXPECT_EQ(p.hour, 10);
        EXPECT_TRUE(video[1]->body == h264Payload(20, 4));
        const auto audio = ofType(d.sink.frames, 2);
        ASSERT_EQ(audio.size(), 2u);
        EXPECT_EQ(audio[1]->info.frameseq, 2);
        EXPECT_EQ(audio[1]->info.year, 2018);
        // A data frame runs to the next header; its header length by byte 4.
        const auto data = ofType(d.sink.frames, 3);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0]->info.framedatalen, 25);
        EXPECT_EQ(data[0]->info.framebodylen, 25 - 17);
        EXPECT_EQ(data[0]->info.frameseq, 1);
    }
}

TEST(OldFrameStreams, LengthsNoWindowHoldsEndAtTheNextHeader)
{
    // A 24-bit NEW length and a 32-bit ZVPT length far beyond the data: the
    // frame is cut at the next header at once, and the frames behind it come
    // out as they are.
    NewKey key{0, 25, 22, 18, 0};
    Bytes bad = newVideo(4, true, true, h264Payload(100), key);
    bad[12] = bad[13] = bad[14] = 0xFF;
    const Bytes good = newVideo(4, false, true, h264Payload(50));
    struct Case {
        const char* name;
        int kind;
        Bytes stream;
        int header;
    } cases[] = {
        {"NEW", 0, cat({bad, good, audioFrame(8, 4, 0)}), 16},
        {"ZVPT", 1, cat({zvptVideo(h264Payload(100), 0xFFFFFFF8u), zvptVideo(h264Payload(50)), audioFrame(8, 4, 0)}),
         8},
    };
    for (Case& c : cases) {
        // The end is searched over several pieces too.
        for (size_t piece : {c.stream.size(), size_t(1), size_t(9)}) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
            Driver d(c.kind == 0 ? static_cast<IStreamAnalzyer*>(new CNewStream(4)) : new CZVPTStream());
            d.feedAll(c.stream, piece);
            const auto video = ofType(d.sink.frames, 1);
            ASSERT_EQ(video.size(), 2u);
            EXPECT_EQ(video[0]->info.valid, 2);
            EXPECT_EQ(video[0]->info.framedatalen, c.header + 100);
            EXPECT_EQ(video[0]->info.framebodylen, video[0]->info.framedatalen);
            EXPECT_TRUE(video[0]->bytes == Bytes(c.stream.begin(), c.stream.begin() + c.header + 100));
            EXPECT_EQ(video[1]->info.valid, 0);
            EXPECT_EQ(video[1]->info.framebodylen, 50);
        }
    }
}

TEST(ZVPTStream, KeyPicturesDescribedFromTheirHeaders)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const EsStream es = makeEs(dir.path(), "mpeg4", "176x144", 8, 4);
    ASSERT_EQ(es.frames.size(), 8u);
    Bytes stream;
    for (const EsFrame& f : es.frames)
        stream = cat({stream, zvptVideo(f.bytes)});
    stream = cat({stream, audioFrame(8, 4, 0)});
    Driver d(new CZVPTStream());
    d.feed(stream.data(), stream.size());
    const auto video = ofType(d.sink.frames, 1);
    ASSERT_EQ(video.size(), 8u);
    for (size_t k = 0; k < video.size(); ++k) {
        const auto& i = video[k]->info;
        EXPECT_EQ(i.framesubtype, es.frames[k].key ? 0 : 1) << k;
        EXPECT_EQ(i.width, 176);
        EXPECT_EQ(i.height, 144);
        EXPECT_EQ(i.rate, 25);
        EXPECT_EQ(i.encodetype, 1);
        EXPECT_EQ(i.deinterlace, 2);
        EXPECT_EQ(i.frameseq, int(k + 1));
    }
}

TEST(HBStream, SequenceBreakDropsUntilTheNextKeyFrame)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const EsStream es = makeEs(dir.path(), "mpeg4", "96x64", 30, 10);
    ASSERT_EQ(es.frames.size(), 30u);
    Bytes mpeg4;
    std::vector<size_t> starts;
    for (const EsFrame& f : es.frames) {
        starts.push_back(mpeg4.size());
        mpeg4.insert(mpeg4.end(), f.bytes.begin(), f.bytes.end());
    }
    starts.push_back(mpeg4.size());
    mpeg4.insert(mpeg4.end(), {0, 0, 1, 0xB0});
    mpeg4.resize((mpeg4.size() + 1023) / 1024 * 1024, 0);
    // The numbers jump from `jump` + 1 to `jump` + 3 (as 7, 8, 10) three
    // blocks before the second key frame.
    const size_t secondKey = 10;
    ASSERT_TRUE(es.frames[secondKey].key);
    const size_t jump = starts[secondKey] / 1024 - 3;
    ASSERT_GT(jump, 2u);
    Bytes stream;
    for (size_t b = 0; b * 1024 < mpeg4.size(); ++b)
        stream = cat({stream, hbBlock(mpeg4.data() + b * 1024, uint32_t(b < jump ? b + 1 : b + 2), 96, 64, 25, 0)});
    stream = cat({stream, audioFrame(16, 4, 0)});

    auto* hb = new CHBStream();
    ASSERT_EQ(hb->Init(), 0);
    Driver d(hb);
    d.feedAll(stream, 3000);
    // Before the jump: the pictures whose successor begins in the blocks
    // fed; blocks jump and jump + 1 are lost; then from the key frame on.
    std::vector<size_t> expected;
    for (size_t k = 0; k < es.frames.size(); ++k) {
        if (starts[k + 1] + 4 <= jump * 1024 || k >= secondKey)
            expected.push_back(k);
    }
    const auto video = ofType(d.sink.frames, 1);
    ASSERT_EQ(video.size(), expected.size());
    EXPECT_GT(expected.size(), 22u);
    EXPECT_LT(expected.size(), 28u);
    for (size_t n = 0; n < video.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(video[n]->body == es.frames[expected[n]].bytes);
        EXPECT_EQ(video[n]->info.streamtype, 5);
        EXPECT_EQ(video[n]->info.rate, 25);
        EXPECT_EQ(video[n]->info.width, 96);
    }
}

} // namespace vl_test_ZVOldStreamTest
