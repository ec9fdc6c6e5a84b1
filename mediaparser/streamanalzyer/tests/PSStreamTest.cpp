// The program-stream reader with our own writers ("ps", "zvps", "gdps") and
// with hand-built packs: the writer's frames come back byte for byte, the
// ZVES and the other vendor's descriptors give their fields, the options
// work, a reset forgets the stream before, and the payload extractor stays
// inside its buffer.
#include <gtest/gtest.h>

#include "infra/infra3/PrintLog.h"
#include "mediaparser/streamanalzyer/SPBuffers.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/streamanalzyer/tests/TimedAccessUnits.h"
#include "mediaparser/tests/SvacWriter.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_PSStreamTest {

using namespace Zolva::StreamParser;
using namespace PsBuilder;
using ContainerCheck::framesOfType;
using ContainerCheck::joinedBodies;
using ReaderTest::Driver;

namespace {

bool haveFfmpeg()
{
    return MediaTools::haveTool("ffmpeg") && MediaTools::haveTool("ffprobe");
}

std::vector<Bytes> bodies(const std::vector<const ReaderTest::Frame*>& frames)
{
    std::vector<Bytes> out;
    for (const ReaderTest::Frame* f : frames)
        out.push_back(f->body);
    return out;
}

std::vector<Bytes> bytesOf(const std::vector<WriterTest::MediaFrame>& frames)
{
    std::vector<Bytes> out;
    for (const WriterTest::MediaFrame& f : frames)
        out.push_back(f.bytes);
    return out;
}

// Reads a whole stream in pieces of 1000 bytes and flushes.
std::unique_ptr<Driver> readAll(const Bytes& stream, CPSStream* reader = nullptr)
{
    auto driver = std::make_unique<Driver>(reader ? reader : new CPSStream());
    driver->feedAll(stream, 1000);
    driver->flush();
    return driver;
}

Bytes zvesAudio(uint16_t code, uint32_t rate, uint16_t bits, uint16_t channels)
{
    const uint32_t bias = 0x1234;
    const uint32_t r = rate + bias;
    return {'Z', 'V', 'E', 'S', 0, 1, uint8_t(code >> 8), uint8_t(code), uint8_t(r >> 24), uint8_t(r >> 16),
            uint8_t(r >> 8), uint8_t(r), uint8_t((bits + bias) >> 8), uint8_t(bits + bias),
            uint8_t((channels + bias) >> 8), uint8_t(channels + bias), 0, 0, 0, 0};
}

// The other vendor's stream descriptor for a date and time.
Bytes hikTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    Bytes d = {0x40, 10, 'H', 'K', 0, 0, uint8_t(year - 2000), 0, 0, 0, 0, 0};
    d[7] = uint8_t(month << 4 | day >> 1);
    d[8] = uint8_t((day & 1) << 7 | hour << 2 | minute >> 4);
    d[9] = uint8_t((minute & 0xF) << 4 | second >> 2);
    d[10] = uint8_t((second & 3) << 6 | ms >> 5);
    d[11] = uint8_t((ms & 0x1F) << 3 | 5);
    return d;
}

Bytes hikVideo(uint16_t width, uint16_t height, uint32_t interval)
{
    return {0x42, 14, 0, 0, 0, 0, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height),
            0x80, 0, 0, uint8_t(interval >> 15), uint8_t(interval >> 7), uint8_t(interval << 1)};
}

Bytes hikAudio(uint32_t rate, uint32_t bitRate)
{
    return {0x43, 9, 0, 0, 1, uint8_t(rate >> 14), uint8_t(rate >> 6), uint8_t(rate << 2),
            uint8_t(bitRate >> 14), uint8_t(bitRate >> 6), uint8_t(bitRate << 2)};
}

Bytes audioPes(uint64_t pts, const Bytes& payload)
{
    return timedPes(0xC0, pts, payload);
}

Bytes videoPes(uint64_t pts, const Bytes& payload)
{
    return timedPes(0xE0, pts, payload);
}

} // namespace

TEST(PSStream, OwnWritersGiveTheirFramesBack)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const auto video = WriterTest::h264Frames(dir.path(), 51);
    const auto aac = WriterTest::aacFrames(dir.path(), 2.0);
    const auto alaw = WriterTest::alawFrames(dir.path(), 2.0);
    struct Case {
        const char* type;
        const std::vector<WriterTest::MediaFrame>& audio;
        int32_t streamType;
        int32_t audioEncode;
        int32_t sampleRate;
    } cases[] = {{"ps", aac, 7, 26, 48000},
                 {"zvps", aac, 31, 26, 48000},
                 {"gdps", alaw, 7, 14, 8000},
                 {"gaysps", alaw, 7, 14, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const Bytes stream = WriterTest::packStream(c.type, video, c.audio);
        auto driver = readAll(stream);
        const auto v = framesOfType(*driver, 1);
        const auto a = framesOfType(*driver, 2);
        EXPECT_TRUE(bodies(v) == bytesOf(video));
        EXPECT_TRUE(bodies(a) == bytesOf(c.audio));
        ASSERT_FALSE(v.empty());
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(v[0]->info.framesubtype, 0);
        EXPECT_EQ(v[0]->info.width, 320);
        EXPECT_EQ(v[1]->info.timestamp - v[0]->info.timestamp, 40);
        for (const auto* f : a) {
            EXPECT_EQ(f->info.streamtype, c.streamType);
            EXPECT_EQ(f->info.encodetype, c.audioEncode);
            EXPECT_EQ(f->info.samplespersec, c.sampleRate);
            EXPECT_EQ(f->info.channels, 1);
            EXPECT_EQ(f->info.bitspersample, 16);
        }
        EXPECT_EQ(v.back()->info.streamtype, c.streamType);
        if (c.streamType == 31) {
            // The first video frame carries the packed date of the first
            // video descriptor, found here by its tag.
            size_t at = 0;
            while (at + 24 <= stream.size() && !(std::equal(stream.begin() + at, stream.begin() + at + 4,
                                                            "ZVES") && stream[at - 3] == 0xE0))
                ++at;
            ASSERT_LT(at + 24, stream.size());
            const SPCalendar date = unpackDateTime(readLE32(&stream[at + 16]));
            EXPECT_GE(date.year, 2024);
            const SP_FRAME_INFO& f = v[0]->info;
            EXPECT_EQ(f.year, date.year);
            EXPECT_EQ(f.month, date.month);
            EXPECT_EQ(f.day, date.day);
            EXPECT_EQ(f.hour, date.hour);
            EXPECT_EQ(f.minute, date.minute);
            EXPECT_EQ(f.second, date.second);
        }
    }
}

TEST(PSStream, DropFramesBeforeTheFirstIFrame)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const auto video = WriterTest::h264Frames(dir.path(), 5);
    ASSERT_GE(video.size(), 3u);
    const Bytes a0(100, 0x11), a1(100, 0x22);
    Bytes stream = pack({audioPes(90000, a0)});
    append(stream, pack({videoPes(90000, video[0].bytes)}));
    append(stream, pack({videoPes(93600, video[1].bytes)}));
    append(stream, pack({audioPes(93600, a1)}));
    append(stream, pack({videoPes(97200, video[2].bytes)}));
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        auto* reader = new CPSStream();
        EXPECT_TRUE(reader->SetOption("drop_frames_before_i", drop));
        EXPECT_FALSE(reader->SetOption("drop_frames_before_ps_map", 1));
        auto driver = readAll(stream, reader);
        EXPECT_EQ(framesOfType(*driver, 1).size(), 3u);
        const auto audio = bodies(framesOfType(*driver, 2));
        EXPECT_TRUE(audio == (drop ? std::vector<Bytes>{a1} : std::vector<Bytes>{a0, a1}));
    }

    // Joined inside a group of pictures: one packet holds a P frame and then
    // the I frame. The I frame has no time of its own and takes the P
    // frame's, dropped or not: never 0.
    Bytes both = video[1].bytes;
    append(both, video[0].bytes);
    Bytes late = pack({videoPes(3600, both)});
    append(late, pack({videoPes(10800, video[1].bytes)}));
    for (bool drop : {false, true}) {
        SCOPED_TRACE(drop);
        auto* reader = new CPSStream();
        reader->SetOption("drop_frames_before_i", drop);
        auto driver = readAll(late, reader);
        const auto v = framesOfType(*driver, 1);
        ASSERT_EQ(v.size(), drop ? 2u : 3u);
        EXPECT_EQ(v[drop ? 0 : 1]->info.framesubtype, 0);
        for (const ReaderTest::Frame* f : v)
            EXPECT_EQ(f->info.timestamp, f == v.back() ? 120 : 40);
    }
}

TEST(PSStream, ChangedMapTypeIsLoggedAndUsed)
{
    WriterTest::LogCapture log(Zolva::Infra::printLevelInfo);
    // G.711 (0x90) first, then AAC (0x0F) for the same id.
    const Bytes adts = {0xFF, 0xF1, 0x60, 0x40, 0x10, 0x1F, 0xFC, 1, 2, 3};
    Bytes stream = pack({streamMap({}, {{0x90, 0xC0, {}}}), audioPes(90000, adts)});
    append(stream, pack({streamMap({}, {{0x0F, 0xC0, {}}}), audioPes(93600, adts)}));
    auto driver = readAll(stream);
    const auto audio = framesOfType(*driver, 2);
    ASSERT_EQ(audio.size(), 2u);
    EXPECT_EQ(audio[0]->info.encodetype, 14);
    EXPECT_EQ(audio[0]->info.samplespersec, 8000);
    EXPECT_EQ(audio[1]->info.encodetype, 26);
    // ADTS sampling-frequency index 8 and channel configuration 1.
    EXPECT_EQ(audio[1]->info.samplespersec, 16000);
    EXPECT_EQ(audio[1]->info.channels, 1);
    EXPECT_EQ(audio[1]->info.timestamp, 93600 / 90);
    EXPECT_TRUE(log.contains("stream type of 000001C0 changed, old value:144, new value:15"));
}

TEST(PSStream, ZvesAudioDescriptorWinsOverTheMap)
{
    WriterTest::LogCapture log;
    const Bytes stream = pack({streamMap({}, {{0x90, 0xC0, zvesAudio(22, 44100, 8, 2)}}), audioPes(0, {9, 9})});
    CPSStream* reader = new CPSStream();
    auto driver = readAll(stream, reader);
    const auto audio = framesOfType(*driver, 2);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0]->info.encodetype, 22);
    EXPECT_EQ(audio[0]->info.samplespersec, 44100);
    EXPECT_EQ(audio[0]->info.bitspersample, 8);
    EXPECT_EQ(audio[0]->info.channels, 2);
    EXPECT_EQ(audio[0]->info.streamtype, 31);
    EXPECT_EQ(reader->GetStreamType(), 31);
    EXPECT_TRUE(log.contains("EncodeType in ZVES is not same with PS MAP."));
}

TEST(PSStream, ZvesOutsideAStreamIsSkippedWhole)
{
    // A ZVES tag among the program descriptors whose bytes 4.. look like a
    // video descriptor: skipping only the tag would read that.
    Bytes zves = {'Z', 'V', 'E', 'S'};
    append(zves, hikVideo(1234, 567, 3600));
    zves.resize(20, 0);
    const Bytes stream = pack({streamMap(zves, {{0x90, 0xC0, {}}}), audioPes(0, {1})});
    CPSStream* reader = new CPSStream();
    auto driver = readAll(stream, reader);
    ASSERT_EQ(framesOfType(*driver, 2).size(), 1u);
    EXPECT_EQ(reader->GetStreamType(), 31);
    EXPECT_EQ(framesOfType(*driver, 2)[0]->info.streamtype, 31);
}

TEST(PSStream, OtherVendorDescriptors)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const auto video = WriterTest::h264Frames(dir.path(), 4);
    // 2020-02-29 23:59:59.990 (bits 9 and 8 of the millisecond set): the
    // picture 80 ms later is on 1 March.
    const Bytes time = hikTime(2020, 2, 29, 23, 59, 59, 990);
    const Bytes map = streamMap(time, {{0x1B, 0xE0, hikVideo(704, 576, 3600)}, {0x90, 0xC0, hikAudio(8000, 64000)}});
    Bytes stream = pack({map, videoPes(90000, video[0].bytes), audioPes(90000, {1, 2, 3})});
    append(stream, pack({videoPes(93600, video[1].bytes)}));
    append(stream, pack({videoPes(97200, video[2].bytes)}));
    CPSStream* reader = new CPSStream();
    auto driver = readAll(stream, reader);
    EXPECT_EQ(reader->GetStreamType(), 145);
    const auto v = framesOfType(*driver, 1);
    const auto a = framesOfType(*driver, 2);
    ASSERT_EQ(v.size(), 3u);
    ASSERT_EQ(a.size(), 1u);
    const SP_FRAME_INFO& key = v[0]->info;
    EXPECT_EQ(key.width, 704);
    EXPECT_EQ(key.height, 576);
    EXPECT_EQ(key.rate, 25);
    EXPECT_EQ(key.streamtype, 145);
    EXPECT_EQ(std::vector<int>({key.year, key.month, key.day, key.hour, key.minute, key.second, key.millisecond}),
              std::vector<int>({2020, 2, 29, 23, 59, 59, 990}));
    const SP_FRAME_INFO& next = v[2]->info;
    EXPECT_EQ(next.timestamp - key.timestamp, 80);
    EXPECT_EQ(std::vector<int>({next.year, next.month, next.day, next.second, next.millisecond}),
              std::vector<int>({2020, 3, 1, 0, 70}));
    const SP_FRAME_INFO& sound = a[0]->info;
    EXPECT_EQ(sound.samplespersec, 8000);
    EXPECT_EQ(sound.bitspersec, 64000u);
    EXPECT_EQ(sound.bitspersample, 8);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.year, 2020);

    // Refused descriptors: a wrong company mark, a video descriptor that is
    // too short. The stream keeps its type and the picture its own size.
    WriterTest::LogCapture log;
    Bytes badTime = time;
    badTime[3] = 'X';
    Bytes shortVideo = hikVideo(704, 576, 3600);
    shortVideo[1] = 12;
    shortVideo.resize(14);
    Bytes refused = pack({streamMap(badTime, {{0x1B, 0xE0, shortVideo}}), videoPes(90000, video[0].bytes)});
    append(refused, pack({videoPes(93600, video[1].bytes)}));
    CPSStream* plain = new CPSStream();
    auto again = readAll(refused, plain);
    EXPECT_EQ(plain->GetStreamType(), 7);
    ASSERT_EQ(framesOfType(*again, 1).size(), 2u);
    EXPECT_EQ(framesOfType(*again, 1)[0]->info.width, 320);
    EXPECT_EQ(framesOfType(*again, 1)[0]->info.year, 0);
    EXPECT_TRUE(log.contains("Wrong compony mark, need:'HK', actual:'HX'."));
    EXPECT_TRUE(log.contains("Descriptor len is too small, MAYBE not HIK Video descriptor."));
}

// Frames of the device family's marked streams (stream type 0xB0: the PES
// headers say where a frame ends) carry the PTS of the packet they begin in,
// a frame of one packet as much as one over several.
TEST(PSStream, MarkedFramesCarryTheirOwnPacketsTime)
{
    auto marked = [](uint64_t pts, bool timed, uint8_t marker, const Bytes& payload) {
        Pes p;
        p.pts = pts;
        p.hasPts = timed;
        p.extraHeader = {marker};
        p.payload = payload;
        return pes(p);
    };
    // Marker bits: 1 more packets of this frame follow, 2 this one continues
    // the frame before.
    Bytes stream = pack({streamMap({}, {{0xB0, 0xE0, {}}}), marked(3600, true, 0, {1, 1, 1})});
    append(stream, pack({marked(7200, true, 1, {2, 2}), marked(0, false, 3, {2}), marked(7200, true, 2, {2, 2})}));
    append(stream, pack({marked(10800, true, 0, {3})}));
    // The clock wraps: 0 is a time like any other.
    append(stream, pack({marked(0, true, 0, {4})}));
    for (size_t piece : {size_t(1), size_t(1000)}) {
        SCOPED_TRACE(piece);
        Driver driver(new CPSStream());
        driver.feedAll(stream, piece);
        driver.flush();
        const auto v = framesOfType(driver, 1);
        ASSERT_EQ(bodies(v), std::vector<Bytes>({{1, 1, 1}, {2, 2, 2, 2, 2}, {3}, {4}}));
        EXPECT_EQ(v[0]->info.encodetype, 129);
        EXPECT_EQ(v[0]->info.timestamp, 40);
        EXPECT_EQ(v[1]->info.timestamp, 80);
        EXPECT_EQ(v[2]->info.timestamp, 120);
        EXPECT_EQ(v[3]->info.timestamp, 0);
    }
}

// The map turns the video from the device family's marked frames to MPEG-2
// and back: no frame comes out twice, and the last one before the end of
// the data comes out.
TEST(PSStream, AMapThatChangesTheVideoTypeLosesAndRepeatsNoFrame)
{
    auto marked = [](uint8_t marker, const Bytes& payload) {
        Pes p;
        p.pts = 3600;
        p.extraHeader = {marker};
        p.payload = payload;
        return pes(p);
    };
    const Bytes sequence = {0, 0, 1, 0xB3, 0x0A, 0x00, 0x78, 0x13, 0, 0, 1, 0x00, 0x00, 0x0F};
    const Bytes picture = {0, 0, 1, 0x00, 0x00, 0x57, 0x11, 0x22};
    Bytes stream = pack({streamMap({}, {{0xB0, 0xE0, {}}}), marked(0, {1, 1, 1})});
    append(stream, pack({streamMap({}, {{0x02, 0xE0, {}}}), videoPes(7200, sequence)}));
    append(stream, pack({videoPes(10800, picture)}));
    append(stream, pack({streamMap({}, {{0xB0, 0xE0, {}}}), videoPes(14400, picture)}));
    Driver driver(new CPSStream());
    driver.feedAll(stream, 1000);
    driver.flush();
    EXPECT_EQ(bodies(framesOfType(driver, 1)), std::vector<Bytes>({{1, 1, 1}, sequence, picture, picture}));
}

// An SVAC stream of pictures of several slices, field pairs, lone fields
// and units between pictures, carried in a program stream: the frames are
// the raw SVAC reader's pictures, whether the map names the codec or the
// cutter finds it, in packets that cut units anywhere or hold several, for
// every piece size; each frame that is the first to begin in a packet
// carries that packet's PTS.
TEST(PSStream, SvacFramesAreTheRawReadersPictures)
{
    using namespace SvacTest;
    SvacWriter es;
    es.sequence(352, 288, true, 1, 25);
    es.other(8);
    es.slice(2, kFrame, 0, 700);
    es.slice(2, kFrame, 40, 700);
    es.slice(2, kFrame, 80, 700);
    for (int k = 0; k < 3; ++k) {
        es.slice(0, kFrame, 0, 300);
        es.slice(0, kFrame, 30, 300);
        es.slice(0, kFrame, 60, 300);
    }
    es.other(5);
    es.slice(1, kFrame, 0, 90);
    es.sequence(720, 576, false);
    es.slice(2, kTop, 0, 400);
    es.slice(2, kTop, 20, 400);
    es.slice(0, kBottom, 0, 400);
    es.slice(0, kTop, 0, 150);
    es.slice(0, kTop, 0, 150); // the one before goes out alone
    es.slice(0, kBottom, 0, 150);
    es.slice(0, kBottom, 0, 150); // a bottom field alone
    es.slice(0, kTop, 0, 50);
    es.slice(0, kBottom, 0, 50);

    Driver raw(CStreamAnalyzer::createStreamAnalyzer(26));
    raw.feedAll(es.out, es.out.size());
    raw.flush();
    const auto& pictures = raw.sink.frames;
    ASSERT_EQ(pictures.size(), 10u);

    for (bool mapped : {true, false}) {
        for (size_t packet : {size_t(100), size_t(1000)}) {
            if (!mapped && packet > 128)
                continue; // the cutter keeps only small packets while it looks for the codec
            SCOPED_TRACE(std::string(mapped ? "mapped" : "found") + ", packets of " + std::to_string(packet));
            Bytes stream = packHeader(0);
            if (mapped)
                append(stream, streamMap({}, {{0x80, 0xE0, {}}}));
            std::vector<size_t> packetStarts;
            for (size_t at = 0; at < es.out.size(); at += packet) {
                if (packetStarts.size() % 8 == 7)
                    append(stream, packHeader(0));
                packetStarts.push_back(at);
                append(stream, videoPes(90 * (packetStarts.size()), Bytes(es.out.begin() + long(at),
                                                                           es.out.begin() + long(std::min(at + packet, es.out.size())))));
            }
            for (size_t piece : {size_t(1), size_t(2048), stream.size()}) {
                SCOPED_TRACE("pieces of " + std::to_string(piece));
                Driver driver(new CPSStream());
                driver.feedAll(stream, piece);
                driver.flush();
                const auto video = framesOfType(driver, 1);
                ASSERT_EQ(video.size(), pictures.size());
                size_t offset = 0;
                size_t lastPacket = SIZE_MAX;
                for (size_t k = 0; k < video.size(); ++k) {
                    SCOPED_TRACE("picture " + std::to_string(k));
                    EXPECT_EQ(video[k]->bytes, pictures[k].bytes);
                    EXPECT_EQ(video[k]->info.valid, pictures[k].info.valid);
                    EXPECT_EQ(video[k]->info.encodetype, 11);
                    const size_t in = offset / packet;
                    if (in != lastPacket) {
                        EXPECT_EQ(video[k]->info.timestamp, int32_t(in + 1));
                        lastPacket = in;
                    }
                    offset += video[k]->bytes.size();
                }
            }
        }
    }
}

// One SVAC picture a packet, each with a unit behind its slices (such a
// unit goes with the next picture's bytes): every picture still carries
// its own packet's PTS, whether the map names the codec or the cutter finds
// it, for every piece size.
TEST(PSStream, SvacPicturesWithUnitsBehindTheirSlicesKeepTheirOwnTime)
{
    using namespace SvacTest;
    std::vector<Bytes> units;
    SvacWriter es;
    es.sequence(352, 288, true, 1, 25);
    es.other(8);
    for (int k = 0; k < 5; ++k) {
        es.slice(k == 0 ? 2 : 0, kFrame, 0, 300);
        es.slice(k == 0 ? 2 : 0, kFrame, 30, 300);
        es.other(10);
        units.push_back(es.out);
        es.out.clear();
    }
    for (bool mapped : {true, false}) {
        Bytes stream = packHeader(0);
        if (mapped)
            append(stream, streamMap({}, {{0x80, 0xE0, {}}}));
        for (size_t k = 0; k < units.size(); ++k)
            append(stream, pack({videoPes(3600 * (k + 1), units[k])}));
        for (size_t piece : {size_t(1), size_t(97), stream.size()}) {
            SCOPED_TRACE(std::string(mapped ? "mapped" : "found") + ", pieces of " + std::to_string(piece));
            Driver driver(new CPSStream());
            driver.feedAll(stream, piece);
            driver.flush();
            const auto video = framesOfType(driver, 1);
            ASSERT_EQ(video.size(), units.size());
            for (size_t k = 0; k < video.size(); ++k)
                EXPECT_EQ(video[k]->info.timestamp, int32_t(40 * (k + 1))) << "picture " << k;
        }
    }
}

// A writer that puts every NAL unit in a PES of its own and stamps only the
// slice's (the delimiter, parameter sets and SEI go without a PTS): each
// picture carries its slice's time, the first one too, with and without a
// map that names the codec.
TEST(PSStream, PicturesTakeTheTimeOfTheirSlicesPackets)
{
    const std::vector<TimedAccessUnits::AccessUnit> units = TimedAccessUnits::h264Units(2, 12);
    ASSERT_GE(units.size(), 30u);
    for (bool mapped : {true, false}) {
        Bytes stream = packHeader(0);
        if (mapped)
            append(stream, streamMap({}, {{0x1B, 0xE0, {}}}));
        for (size_t k = 0; k < 30; ++k) {
            const Bytes& au = units[k].bytes;
            std::vector<size_t> starts;
            for (size_t i = 0; i + 3 < au.size(); ++i) {
                if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
                    starts.push_back(i > 0 && au[i - 1] == 0 ? i - 1 : i);
                    i += 2;
                }
            }
            ASSERT_FALSE(starts.empty());
            starts[0] = 0;
            bool stamped = false;
            for (size_t n = 0; n < starts.size(); ++n) {
                Pes p;
                p.payload.assign(au.begin() + long(starts[n]),
                                 au.begin() + long(n + 1 < starts.size() ? starts[n + 1] : au.size()));
                const size_t code = p.payload.size() > 3 && p.payload[2] == 0 ? 1 : 0;
                const int type = p.payload.size() > code + 3 ? p.payload[code + 3] & 0x1F : 0;
                p.hasPts = !stamped && (type == 1 || type == 5);
                stamped = stamped || p.hasPts;
                p.pts = units[k].pts;
                append(stream, pack({pes(p)}));
            }
        }
        for (size_t piece : {size_t(97), stream.size()}) {
            SCOPED_TRACE(std::string(mapped ? "mapped" : "found") + ", pieces of " + std::to_string(piece));
            Driver driver(new CPSStream());
            driver.feedAll(stream, piece);
            driver.flush();
            const auto video = framesOfType(driver, 1);
            ASSERT_EQ(video.size(), 30u);
            for (size_t k = 0; k < video.size(); ++k)
                EXPECT_EQ(video[k]->info.timestamp, int32_t(units[k].pts / 90)) << "picture " << k;
        }
    }
}

// The program end code behind the last packet: the picture that packet
// ends comes out, also where that packet is an untimed one (its header ends
// in two zeros) whose payload begins with 01 and a stream id, which the
// header's zeros would make the start of another stream's packet; whether
// the data ends there or another recording follows, in any piece size.
TEST(PSStream, ThePictureBeforeTheEndCodeComesOut)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    auto video = WriterTest::h264Frames(dir.path(), 6);
    ASSERT_GE(video.size(), 4u);
    video.resize(4);
    const Bytes endCode = {0, 0, 1, 0xB9};
    for (uint8_t id : {0xBC, 0xBD, 0xBE, 0xC0, 0xE0}) {
        // The last picture in two packets, the second from a byte 01 in
        // its slice on; the two bytes behind the id would be a length
        // reaching past the data.
        Bytes last = video.back().bytes;
        const size_t split = last.size() / 2;
        ASSERT_GT(split, 64u);
        last[split - 1] = 0x5A;
        last[split] = 0x01;
        last[split + 1] = id;
        last[split + 2] = 0xFF;
        last[split + 3] = 0xFF;
        Pes head, rest;
        head.pts = 3600 * video.size();
        head.payload.assign(last.begin(), last.begin() + long(split));
        rest.hasPts = false;
        rest.payload.assign(last.begin() + long(split), last.end());
        Bytes recording;
        std::vector<Bytes> pictures;
        for (size_t k = 0; k + 1 < video.size(); ++k) {
            append(recording, pack({videoPes(3600 * (k + 1), video[k].bytes)}));
            pictures.push_back(video[k].bytes);
        }
        append(recording, pack({pes(head), pes(rest)}));
        append(recording, endCode);
        pictures.push_back(last);
        for (bool joined : {false, true}) {
            Bytes stream = recording;
            std::vector<Bytes> want = pictures;
            if (joined) {
                append(stream, recording);
                want.insert(want.end(), pictures.begin(), pictures.end());
            }
            for (size_t piece : {stream.size(), size_t(2048), size_t(97)}) {
                SCOPED_TRACE("id " + std::to_string(id) + (joined ? ", another recording behind" : "") +
                             ", pieces of " + std::to_string(piece));
                Driver driver(new CPSStream());
                driver.feedAll(stream, piece);
                driver.flush();
                EXPECT_EQ(bodies(framesOfType(driver, 1)), want);
            }
        }
    }
}

// A reset ends one stream and begins another: whatever the first one was
// (H.265, maps and descriptors of the device family or the other vendor,
// a media header in front), the second comes out as from a new reader.
TEST(PSStream, AResetForgetsTheStreamBefore)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg not installed";
    using ContainerCheck::ffmpegBytes;
    MediaTools::TempDir dir;
    const std::string av = "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=sample_rate=48000 -t 1 ";
    const Bytes mpeg2 = ffmpegBytes(av + "-c:v mpeg2video -c:a mp2 -f vob");
    const Bytes h265 = ffmpegBytes(av + "-c:v libx265 -x265-params log-level=error -g 3 -c:a mp2 -f vob");
    const auto video = WriterTest::h264Frames(dir.path(), 6);
    const Bytes zvps = WriterTest::packStream("zvps", video, WriterTest::aacFrames(dir.path(), 0.3));
    const Bytes map = streamMap(hikTime(2021, 3, 4, 5, 6, 7, 8),
                                {{0x1B, 0xE0, hikVideo(704, 576, 3600)}, {0x90, 0xC0, hikAudio(8000, 64000)}});
    Bytes hik = pack({map, videoPes(90000, video[0].bytes), audioPes(90000, {1, 2, 3})});
    for (size_t k = 1; k < video.size(); ++k)
        append(hik, pack({videoPes(90000 + 3600 * k, video[k].bytes)}));
    // The other vendor's media header: one channel of 16 bits at 48000 Hz.
    Bytes header(40, 0);
    std::copy_n("IMKH", 4, header.begin());
    header[14] = 1;
    header[15] = 16;
    header[16] = 0x80;
    header[17] = 0xBB;
    Bytes headed = header;
    append(headed, mpeg2);
    ASSERT_FALSE(mpeg2.empty());
    ASSERT_FALSE(h265.empty());

    // Frames of one analyzer, copied as they are popped.
    auto feed = [](CStreamAnalyzer& a, const Bytes& data, size_t end, std::vector<ReaderTest::Frame>& out) {
        for (size_t at = 0; at < end; at += 1000) {
            a.input(data.data() + at, int(std::min<size_t>(1000, end - at)));
            SP_FRAME_INFO info{};
            while (a.pop(&info, nullptr) == 0) {
                ReaderTest::Frame f;
                f.info = info;
                f.bytes.assign(info.frameptr, info.frameptr + info.framedatalen);
                if (info.bodyptr && info.framebodylen > 0)
                    f.body.assign(info.bodyptr, info.bodyptr + info.framebodylen);
                out.push_back(std::move(f));
            }
        }
    };
    struct Case {
        const char* name;
        int32_t streamType;
        const Bytes& first;
        const Bytes& second;
    } cases[] = {
        {"H.265, then MPEG-2", 7, h265, mpeg2},
        {"ZVES descriptors, then none", 7, zvps, mpeg2},
        {"the other vendor's descriptors, then none", 7, hik, mpeg2},
        {"MPEG-2, then H.265", 7, mpeg2, h265},
        {"behind a media header, then without", 145, headed, mpeg2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStreamAnalyzer fresh;
        fresh.prepare(c.streamType);
        std::vector<ReaderTest::Frame> want;
        feed(fresh, c.second, c.second.size(), want);
        ASSERT_GT(want.size(), 10u);

        CStreamAnalyzer reset;
        reset.prepare(c.streamType);
        std::vector<ReaderTest::Frame> before;
        // The first stream stops in the middle of a frame.
        feed(reset, c.first, c.first.size() * 3 / 5, before);
        ASSERT_FALSE(before.empty());
        ASSERT_EQ(reset.reset(), 0);
        std::vector<ReaderTest::Frame> got;
        feed(reset, c.second, c.second.size(), got);
        ContainerCheck::expectSameFrames(got, want);
    }
}

TEST(PSStream, PayloadExtractor)
{
    const Bytes payloadA = {1, 2, 3}, payloadV = {4, 5, 6, 7};
    Bytes ps = pack({streamMap({}, {{0x0F, 0xC0, {}}}), audioPes(0, payloadA), videoPes(0, payloadV)});
    SPGrowBuffer out;
    EXPECT_EQ(extractPSPayloads(ps.data(), int(ps.size()), out), 0);
    EXPECT_EQ(Bytes(out.data(), out.data() + out.size()), (Bytes{1, 2, 3, 4, 5, 6, 7}));
    // A start code whose packet header the buffer cuts off ends the scan.
    for (size_t cut = 1; cut <= 6; ++cut) {
        Bytes b = audioPes(0, payloadA);
        append(b, {0, 0, 1, 0xE0, 0, 9, 0x80, 0, 0});
        b.resize(b.size() - 9 + cut);
        auto exact = exactCopy(b.data(), b.size());
        SPGrowBuffer o;
        EXPECT_EQ(extractPSPayloads(exact.get(), int(b.size()), o), 0);
        EXPECT_EQ(o.size(), 3);
    }
    EXPECT_EQ(extractPSPayloads(nullptr, 10, out), -1);
    EXPECT_EQ(extractPSPayloads(ps.data(), 6, out), -1);
    EXPECT_EQ(pesPacketLength(ps.data() + 14, 5), 0);
    EXPECT_TRUE(isPSStartCode(0x1BA) && isPSStartCode(0x1BB) && isPSStartCode(0x1FF));
    EXPECT_FALSE(isPSStartCode(0x1B9) || isPSStartCode(0x100) || isPSStartCode(0x2BA));
    EXPECT_TRUE(mayFollowPSPacket(0x1B9) && mayFollowPSPacket(0x1BA) && mayFollowPSPacket(0x1C0));
    EXPECT_FALSE(mayFollowPSPacket(0x1B8) || mayFollowPSPacket(0x100) || mayFollowPSPacket(0x2B9));
}

} // namespace vl_test_PSStreamTest
