// The ZVPS reader of the file analyzer: our "zvps" writer's stream of
// ffmpeg's H.264 and AAC comes back one frame per pack with the ZVES
// descriptors' parameters and dates moved on by the time stamps; ffmpeg's
// H.264 with B-frames and across the PTS wrap dated by its PTS; hand-built
// packs for the key flag, the rate, padding, the clock's carry into the next
// month, steps of a third of a millisecond and packets that claim more than
// their pack holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/streamanalzyer/tests/TimedAccessUnits.h"
#include "mediaparser/streamanalzyer/tests/ZVPSGlitchStreams.h"
#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/MediaTools.h"

namespace vl_test_ZVPSStreamTest {

using namespace Zolva::StreamParser;
using namespace PsBuilder;
using ReaderTest::Driver;

namespace {

using ZVPSGlitch::packedUtc;
using ZVPSGlitch::packTime;
using ZVPSGlitch::zvesAudio;
using ZVPSGlitch::zvesVideo;

Bytes cat_(const Bytes& a, const Bytes& b, const Bytes& c, const Bytes& d)
{
    Bytes out = a;
    append(out, b);
    append(out, c);
    append(out, d);
    return out;
}

std::vector<ReaderTest::Frame> readPacks(const Bytes& stream, size_t piece)
{
    Driver d(new CZVPSStream());
    d.feedAll(stream, piece);
    d.flush();
    return d.sink.frames;
}

// The stream read whole and in pieces of 7 bytes: each frame of its kind
// (picture or audio) in the order written, the checked ones dated within
// the second before their true time (maps carry whole seconds).
void expectFramesInTheirSecond(const Bytes& stream, const std::vector<int64_t>& truth,
                               const std::vector<bool>& video, const std::vector<bool>& checked)
{
    for (size_t piece : {stream.size(), size_t(7)}) {
        SCOPED_TRACE(piece);
        const auto frames = readPacks(stream, piece);
        ASSERT_EQ(frames.size(), truth.size());
        size_t wrong = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            ASSERT_EQ(frames[k].info.frametype, video[k] ? 1 : 2);
            const int64_t late = TimedAccessUnits::calendarMs(frames[k].info) - truth[k];
            if (checked[k] && (late <= -1000 || late > 0) && wrong++ < 4)
                ADD_FAILURE() << (video[k] ? "picture" : "audio") << " " << k << " is " << late << " ms off";
        }
    }
}

// Milliseconds of a record's date and time.
int64_t msOf(const SP_FRAME_INFO& i)
{
    return calendarToTime(frameCalendar(i)) * 1000 + i.millisecond;
}

// A pack per access unit; an IDR's pack carries a map whose video
// descriptor is dated `firstIdrMs` plus the IDR's PTS distance from the
// first one (UTC, whole seconds).
Bytes zvpsStream(const std::vector<TimedAccessUnits::AccessUnit>& units, int64_t firstIdrMs)
{
    Bytes out;
    for (const TimedAccessUnits::AccessUnit& u : units) {
        const Bytes frame = TimedAccessUnits::pesWithDts(0xE0, u.pts, u.dts, u.bytes);
        if (!u.idr) {
            append(out, pack({frame}));
            continue;
        }
        const uint32_t packed = packedUtc(firstIdrMs + (u.since - units[0].since) / 90);
        append(out, pack({streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 320, 240, 25, 1, packed)}}), frame}));
    }
    return out;
}

} // namespace

TEST(ZVPSStream, OurWriterReadBackPackByPack)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const auto video = WriterTest::h264Frames(dir.path(), 51);
    const auto audio = WriterTest::aacFrames(dir.path(), 2.0);
    const Bytes stream = WriterTest::packStream("zvps", video, audio);
    // Which packs carry a stream map: the writer puts one with every key
    // frame and repeats it on a non-key frame when its packed time moves on
    // (and on the first one).
    std::vector<bool> mapped;
    for (const auto& u : WriterTest::walkProgramStream(stream)) {
        if (u.id == 0xBA)
            mapped.push_back(false);
        else if (u.id == 0xBC && !mapped.empty())
            mapped.back() = true;
    }
    ASSERT_EQ(mapped.size(), video.size() + audio.size());
    for (size_t piece : {stream.size(), size_t(1000)}) {
        SCOPED_TRACE(piece);
        const auto frames = readPacks(stream, piece);
        ASSERT_EQ(frames.size(), mapped.size());
        size_t v = 0, a = 0;
        int64_t firstMs = 0;
        for (size_t k = 0; k < frames.size(); ++k) {
            const auto& i = frames[k].info;
            EXPECT_EQ(i.streamtype, 31);
            if (i.frametype == 1) {
                ASSERT_LT(v, video.size());
                EXPECT_TRUE(frames[k].body == video[v].bytes) << v;
                EXPECT_EQ(mapEncodeType(1, i.encodetype), video[v].map.at("encodetype"));
                EXPECT_EQ(i.width, 320);
                EXPECT_EQ(i.height, 240);
                EXPECT_EQ(i.rate, 25);
                EXPECT_EQ(i.deinterlace, 2);
                EXPECT_EQ(i.frameseq, int(v + 1));
                // The picture behind a map counts as a key frame.
                EXPECT_EQ(i.framesubtype, mapped[k] ? 0 : 1) << v;
                if (video[v].map.at("framesubtype") == 0) {
                    EXPECT_TRUE(mapped[k]) << v;
                }
                // The maps of the audio and of the next pictures repeat
                // the packed second: the dates go on 40 ms a picture.
                if (v == 0)
                    firstMs = msOf(i);
                EXPECT_EQ(i.millisecond, 40 * v % 1000) << v;
                EXPECT_EQ(msOf(i) - firstMs, int64_t(40 * v)) << v;
                EXPECT_EQ(i.timestamp - frames[0].info.timestamp, int32_t(40 * v));
                ++v;
            } else {
                ASSERT_EQ(i.frametype, 2);
                ASSERT_LT(a, audio.size());
                EXPECT_TRUE(frames[k].body == audio[a].bytes) << a;
                EXPECT_EQ(mapEncodeType(2, i.encodetype), audio[a].map.at("encodetype"));
                EXPECT_EQ(i.samplespersec, audio[a].map.at("samplespersec"));
                EXPECT_EQ(i.bitspersample, audio[a].map.at("bitspersample"));
                EXPECT_EQ(i.channels, audio[a].map.at("channels"));
                ++a;
            }
        }
        EXPECT_EQ(v, video.size());
        EXPECT_EQ(a, audio.size());
    }
}

// The key frame behind each map shows the map's time; every other picture
// its key frame's time moved by its own PTS distance from it, back for a
// B-frame, on by the true step past the wrap.
TEST(ZVPSStream, PicturesAreDatedByTheirPtsFromTheKeyFrame)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    using namespace TimedAccessUnits;
    const auto video = [](const Bytes& stream, size_t piece) {
        std::vector<SP_FRAME_INFO> out;
        for (const auto& f : readPacks(stream, piece)) {
            if (f.info.frametype == 1)
                out.push_back(f.info);
        }
        return out;
    };
    expectDatesFollowPtsInEveryCase(zvpsStream, video, utcMs(2024, 5, 15, 10, 30, 0));
}

// A map dates the picture behind it to the second, and its clock runs on by
// the time stamps: every picture shows its true time or up to a second
// before (the second's rest that the map leaves out), audio likewise or up
// to a step after. When the PTS started again (a looped source), the first
// frame of each kind after the next map (until which nothing tells the
// clock of the jump) takes the map's time, even when the map
// repeats the second before; past the 32-bit writers' wrap the clocks run
// on; a clock set back takes the new time. Maps that repeat a stuck time
// (a device whose clock stands), or an audio time a gap in the audio left
// behind (the time of the last audio frame, as our writer gives it), leave
// the clocks running; so do B-frames and a glitch in the PTS that step back
// more than a second (below), on the pictures and the audio beside them
// alike. A map in an audio pack dates the frame behind it, the first after
// a gap in the audio too: the gap adds nothing to its time.
TEST(ZVPSStream, ClocksFollowTheirMapsThroughRestartsWrapsAndSets)
{
    using TimedAccessUnits::calendarMs;
    const int64_t start = TimedAccessUnits::utcMs(2024, 5, 15, 10, 0, 0, 500);
    const uint64_t wrap33 = uint64_t(1) << 33, wrap32 = uint64_t(1) << 32;
    const struct {
        const char* name;
        uint64_t firstPts, wrap;
        int restartAt;    // the PTS starts again at this picture (-1: never)
        int loop;         // and then every this many pictures (0: once)
        int setAt;        // the device's clock set back an hour from this picture
        bool stuck;       // every map carries the first one's time
        std::vector<std::pair<int, int>> audioGaps; // no audio from a picture, for so many
        int zeroAt;       // this picture's PTS is 0 once (-1: none)
        int mapEvery;     // a key frame behind a map every this many pictures
        int glitchAt = -1;          // from this picture the PTS is off by
        int64_t glitchTicks = 0;    // so much (90 kHz)
        int glitches = 0;           // for so many pictures
        bool audioGlitches = false; // and the audio frames beside them
        bool audioMaps = false;     // a map in the audio pack of every 25th audio frame, and after a gap
    } cases[] = {
        {"steady", 900000, wrap33, -1, 0, -1, false, {}, -1, 5},
        {"the PTS starting again within a second", 900000, wrap33, 250, 0, -1, false, {}, -1, 5},
        {"the PTS starting again in mid-GOP", 900000, wrap33, 252, 0, -1, false, {}, -1, 5},
        {"past 2^32, written modulo 2^32", wrap32 - 90000, wrap32, -1, 0, -1, false, {}, -1, 5},
        {"the clock set back an hour", 900000, wrap33, -1, 0, 250, false, {}, -1, 5},
        {"a stuck clock", 900000, wrap33, -1, 0, -1, true, {}, -1, 5},
        {"a stuck clock, the PTS looping every 3 s", 900000, wrap33, 75, 75, -1, true, {}, -1, 5},
        {"a gap in the audio", 900000, wrap33, -1, 0, -1, false, {{100, 100}}, -1, 5},
        // 0 reads as a short step on from 15 h, over the 33-bit wrap.
        {"the PTS starting again, then 0 once", uint64_t(54000) * 90000, wrap33, 250, 0, -1, false, {}, 252, 5},
        // Back to the time a loop began at the end of the next: no glitch.
        {"the PTS looping every 1.6 s, a map at each start", 900000, wrap33, 40, 40, -1, false, {}, -1, 40},
        // The first audio frame after the gap lies nearer the time before
        // the step (2.96 s back) than the one audio frame on from it; the
        // pictures, which started again with the audio, tell the new start.
        {"the PTS starting again, then a 2.8 s gap in the audio", 900000, wrap33, 75, 0, -1, false, {{76, 70}}, -1, 5},
        {"the PTS starting again, then a 4 s gap in the audio", 900000, wrap33, 75, 0, -1, false, {{76, 100}}, -1, 5},
        {"a gap in the audio, the PTS starting again, a 4 s gap", 900000, wrap33, 75, 0, -1, false, {{20, 10}, {76, 100}}, -1, 5},
        // The key frame's map repeats the second (00:01.300).
        {"a 10 s glitch on a key frame and the audio beside it", 900000, wrap33, -1, 0, -1, false, {}, -1, 5,
         20, -900000, 1, true},
        {"an hour's glitch on a key frame and the audio beside it", 900000, wrap33, -1, 0, -1, false, {}, -1, 5,
         20, -324000000, 1, true},
        // The first of them behind a map with a new second (00:01.100).
        {"a 10 s glitch on three pictures from a key frame", 900000, wrap33, -1, 0, -1, false, {}, -1, 5, 15,
         -900000, 3, false},
        // A key frame's PTS alone 10 s ahead, behind a map with a new
        // second: the frames after it step back to where they were.
        {"a 10 s glitch ahead on a key frame behind a map with a new second", 900000, wrap33, -1, 0, -1, false, {},
         -1, 5, 15, 900000, 1, false},
        {"the same, and the audio behind the map beside it", 900000, wrap33, -1, 0, -1, false, {}, -1, 5, 15,
         900000, 1, true},
        {"gaps in the audio, maps in audio packs", 900000, wrap33, -1, 0, -1, false, {{20, 50}, {100, 88}, {200, 63}},
         -1, 5, -1, 0, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 300 pictures 40 ms apart, a key frame behind a map at intervals,
        // each picture followed by an audio frame 10 ms after it.
        Bytes stream;
        std::vector<int64_t> truth;
        std::vector<bool> video;
        std::vector<bool> unknowable; // between a restart and the next map
        int64_t audioMapMs = start;
        int audioFrames = 0;
        bool afterGap = false;
        for (int i = 0; i < 300; ++i) {
            const int64_t ms = start + 40 * i - (c.setAt >= 0 && i >= c.setAt ? 3600000 : 0);
            int step = c.restartAt >= 0 && i >= c.restartAt ? i - c.restartAt : i;
            if (c.loop > 0 && i >= c.restartAt)
                step %= c.loop;
            const bool glitch = i >= c.glitchAt && i < c.glitchAt + c.glitches;
            const uint64_t clean = (c.firstPts + 3600 * uint64_t(step)) % c.wrap;
            const uint64_t pts = i == c.zeroAt ? 0 : glitch ? (clean + c.wrap + uint64_t(c.glitchTicks)) % c.wrap : clean;
            bool audio = true;
            for (const auto& gap : c.audioGaps)
                audio = audio && (i < gap.first || i >= gap.first + gap.second);
            afterGap = afterGap || !audio;
            Bytes picture = timedPes(0xE0, pts, {uint8_t(i)});
            if (i % c.mapEvery == 0) {
                const int64_t mapMs = c.stuck ? start : ms;
                picture = cat_(streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, packedUtc(mapMs))},
                                              {0x0F, 0xC0,
                                               zvesAudio(26, 48000, 16, 1,
                                                         packedUtc(c.audioGaps.empty() ? mapMs : audioMapMs))}}),
                               picture, Bytes(), Bytes());
            }
            append(stream, pack({picture}));
            // A stuck clock's maps tell nothing: its time runs by the PTS.
            truth.push_back(c.stuck ? start + 40 * step : ms);
            video.push_back(true);
            unknowable.push_back((c.restartAt >= 0 && i >= c.restartAt && i < (c.restartAt + c.mapEvery - 1) / c.mapEvery * c.mapEvery) ||
                                 i == c.zeroAt || glitch);
            if (audio) {
                const bool audioGlitch = glitch && c.audioGlitches;
                const Bytes frame = timedPes(0xC0, ((glitch && !audioGlitch ? clean : pts) + 900) % c.wrap, {uint8_t(i)});
                if (c.audioMaps && (afterGap || audioFrames % 25 == 0))
                    append(stream, pack({cat_(streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, packedUtc(ms))},
                                                             {0x0F, 0xC0, zvesAudio(26, 48000, 16, 1, packedUtc(ms + 10))}}),
                                              frame, Bytes(), Bytes())}));
                else
                    append(stream, pack({frame}));
                afterGap = false;
                ++audioFrames;
                truth.push_back(truth.back() + 10);
                video.push_back(false);
                unknowable.push_back(unknowable.back() && (!glitch || audioGlitch));
                audioMapMs = ms + 10;
            }
        }
        for (size_t piece : {stream.size(), size_t(1000)}) {
            SCOPED_TRACE(piece);
            const auto frames = readPacks(stream, piece);
            ASSERT_EQ(frames.size(), truth.size());
            size_t wrong = 0;
            for (size_t k = 0; k < frames.size(); ++k) {
                const SP_FRAME_INFO& f = frames[k].info;
                ASSERT_EQ(f.frametype, video[k] ? 1 : 2);
                const int64_t late = calendarMs(f) - truth[k];
                if (!unknowable[k] && (late <= -1000 || late > (video[k] ? 0 : 40)) && wrong++ < 4)
                    ADD_FAILURE() << (video[k] ? "picture" : "audio") << " at " << k << " is " << late << " ms off";
            }
        }
    }
}

// Writers differ in where the audio entry goes: in every map with the
// video entry (our writer's, carrying the last audio frame's time), in the
// audio pack of every audio frame, of every 10th, 25th, 100th or 250th, or
// in the first map only; the video entry comes at every key frame. Where a
// key frame's map tells of a clock set or of the PTS starting again (the
// pictures' clock as it ran into the map, or the audio's own, lies a second
// or more from its time), the audio goes on from the pictures' setting by
// its PTS distance from the key frame, whatever its own maps said before,
// until an audio map of its own after it moves the audio's clock. 25
// pictures a second, a key frame behind a map every second, an audio frame
// every 64 ms; every frame is checked against the device clock when it was
// captured, the stream read whole and in pieces of 7 bytes.
TEST(ZVPSStream, AudioFollowsThePicturesWhereItsOwnMapIsOlder)
{
    enum AudioEntry { kEveryMap, kEveryAudioFrame, kEvery10, kEvery25, kEvery100, kEvery250, kFirstMapOnly };
    const uint64_t wrap32 = uint64_t(1) << 32;
    const struct {
        const char* name;
        AudioEntry audioEntry;
        std::vector<std::pair<int, int64_t>> sets; // the device clock moved (ms) from this key frame on
        int restartAt = -1;                        // the PTS starts again at this key frame
        uint64_t restartPts = 0;                   // from this time (90 kHz)
        int audioLate = 0;                         // ms the audio is muxed behind its pictures
        int glitchAt = -1;                         // this key frame's PTS, and its audio's, 10 s ahead once
        bool secondMaps = false;                   // maps on pictures whose second moves on too
        bool checkPictures = true;
        uint64_t firstPts = 900000;                // the PTS of the first picture,
        uint64_t wrap = uint64_t(1) << 33;         // written modulo this
        int lostBefore = 0;                        // ms of frames lost before the restart,
        int audioLostAfter = 0;                    // and of audio after it
        bool audioInKeyMaps = false;               // the audio entry in the pictures' maps too
    } cases[] = {
        {"every map, steady", kEveryMap, {}},
        {"every audio frame, clock sets and the PTS back to 0", kEveryAudioFrame, {{5, 2000}, {12, -11000}}, 20, 0},
        {"every 10th audio frame, clock sets", kEvery10, {{5, 2000}, {12, -11000}, {18, -3600000}}},
        {"every 100th audio frame, clock sets", kEvery100, {{5, 2000}, {12, -11000}, {18, 3600000}}},
        {"every 100th audio frame, the PTS back an hour", kEvery100, {}, 10, 900000},
        {"first map only, clock sets", kFirstMapOnly, {{3, 2000}, {7, -11000}, {11, -3600000}, {15, 1500}}},
        {"first map only, the PTS back to 0", kFirstMapOnly, {}, 10, 0},
        // Audio from before the restart comes behind the key frame.
        {"first map only, the PTS back 3 s, the audio 300 ms behind", kFirstMapOnly, {}, 10, 900000 + 7 * 90000,
         300},
        // The pictures after the key frame step back from it: its setting
        // was a glitch's, and the audio goes on from the setting before.
        {"first map only, 10 s ahead once on a key frame and its audio 50 ms behind", kFirstMapOnly, {}, -1, 0, 50, 8},
        // The maps on the pictures whose second moves on keep the pictures'
        // clock within a few milliseconds of the second: set back 0.7 s, the
        // key frame's map repeats the second, and the pictures run 0.7 s
        // ahead until the next. The audio's own clock lies in that second.
        {"first map only, set back 0.7 s within the pictures' second", kFirstMapOnly, {{4, 700}, {9, -700}}, -1, 0, 0,
         -1, true, false},
        // Corrections of 1.5-2 s the pictures followed, the audio entry
        // with every audio frame, in every map (our writer's, the last audio
        // frame's time), or in the first map only.
        {"every audio frame, corrections of 1.5-2 s", kEveryAudioFrame, {{6, 1500}, {13, -2000}, {20, -1700}}},
        {"every map, corrections of 1.5-2 s", kEveryMap, {{6, 1700}, {13, -1900}, {20, 1500}}, -1, 0, 150},
        {"first map only, corrections of 1.5-2 s", kFirstMapOnly, {{6, 2000}, {13, -1500}, {20, 1700}}, -1, 0, 0, -1,
         true},
        // Our writer's habit: the audio entry in every map with the last
        // audio frame's time, and a map of its own every 25th audio frame;
        // here every 25th or 250th: up to 16 s old.
        {"every 25th audio frame and every map, the PTS back to 0", kEvery25, {}, 10, 0, 120, -1, false, true, 900000,
         uint64_t(1) << 33, 0, 0, true},
        {"every 250th audio frame and every map, the PTS back an hour", kEvery250, {}, 10, 900000, 250, -1, false,
         true, 900000, uint64_t(1) << 33, 0, 0, true},
        {"every 250th audio frame and every map, the clock set an hour on", kEvery250, {{8, 3600000}, {22, 11000}}, -1,
         0, 60, -1, false, true, 900000, uint64_t(1) << 33, 0, 0, true},
        // The writer's 32-bit clock goes round 5 s in (and the PTS starts
        // again right after).
        {"every 250th audio frame and every map, past the 32-bit wrap, 1.5 s on", kEvery250, {{12, 1500}}, -1, 0, 200,
         -1, false, true, wrap32 - 5 * 90000, wrap32, 0, 0, true},
        {"every 25th audio frame, the PTS back to 0 past the 32-bit wrap", kEvery25, {}, 12, 0, 0, -1, false, true,
         wrap32 - 5 * 90000, wrap32},
        // Frames lost around the restart: the audio entry of the key frame's
        // map carries the time of the last audio frame, 0.6 s and more
        // before it.
        {"every map, the PTS back to 0, frames lost around it", kEveryMap, {}, 10, 0, 80, -1, false, true, 900000,
         uint64_t(1) << 33, 600, 300},
        {"every 100th audio frame and every map, the PTS back an hour, frames lost around it", kEvery100, {}, 10,
         900000, 250, -1, false, true, 900000, uint64_t(1) << 33, 300, 500, true},
        {"first map only, the PTS back to 0, frames lost around it", kFirstMapOnly, {}, 10, 0, 150, -1, false, true,
         900000, uint64_t(1) << 33, 2000, 400},
    };
    const int64_t start = TimedAccessUnits::utcMs(2024, 5, 15, 10, 0, 0, 123);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto truthAt = [&](int64_t r) {
            int64_t t = start + r;
            for (const auto& set : c.sets)
                t += r >= 1000 * set.first ? set.second : 0;
            return t;
        };
        const auto ptsAt = [&](int64_t r) {
            const bool restarted = c.restartAt >= 0 && r >= 1000 * c.restartAt;
            return (restarted ? c.restartPts + uint64_t(r - 1000 * c.restartAt) * 90 : c.firstPts + uint64_t(r) * 90) %
                   c.wrap;
        };
        const auto lost = [&](int64_t r, bool video) {
            return c.restartAt >= 0 && r >= 1000 * c.restartAt - c.lostBefore &&
                   r < 1000 * c.restartAt + (video ? 0 : c.audioLostAfter);
        };
        // Frames by capture time (ms since the first picture), muxed at that
        // time (the audio `audioLate` after), pictures first.
        struct Frame {
            int64_t mux;
            bool video;
            int64_t r;
        };
        std::vector<Frame> order;
        for (int64_t r = 0; r < 30000; r += 40) {
            if (!lost(r, true))
                order.push_back({r, true, r});
        }
        for (int64_t r = 0; r + 64 <= 30000; r += 64) {
            if (!lost(r, false))
                order.push_back({r + c.audioLate, false, r});
        }
        std::stable_sort(order.begin(), order.end(), [](const Frame& a, const Frame& b) {
            return a.mux < b.mux || (a.mux == b.mux && a.video && !b.video);
        });
        Bytes stream;
        std::vector<int64_t> truth;
        std::vector<bool> video, checked;
        bool firstMap = true;
        uint32_t lastVideoTime = 0, lastAudioTime = 0;
        bool audioSeen = false;
        int audioFrames = 0;
        for (const Frame& f : order) {
            const int64_t t = truthAt(f.r);
            const bool key = f.video && f.r % 1000 == 0;
            const bool glitch = c.glitchAt >= 0 && f.r >= 1000 * c.glitchAt && f.r < 1000 * c.glitchAt + (f.video ? 40 : 64);
            const uint64_t pts = (ptsAt(f.r) + (glitch ? 900000 : 0)) % c.wrap;
            std::vector<MapEntry> entries;
            if (f.video && (key || (c.secondMaps && packedUtc(t) != lastVideoTime))) {
                lastVideoTime = packedUtc(t);
                entries.push_back({0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, lastVideoTime)});
                // Our writer's audio entry carries the last audio frame's time.
                if (c.audioEntry == kEveryMap || c.audioInKeyMaps || (c.audioEntry == kFirstMapOnly && firstMap))
                    entries.push_back({0x0F, 0xC0, zvesAudio(26, 16000, 16, 1, audioSeen ? lastAudioTime : lastVideoTime)});
            }
            if (!f.video) {
                lastAudioTime = packedUtc(t);
                audioSeen = true;
                const int every[] = {0, 1, 10, 25, 100, 250, 0};
                if (every[c.audioEntry] && audioFrames % every[c.audioEntry] == 0)
                    entries.push_back({0x0F, 0xC0, zvesAudio(26, 16000, 16, 1, lastAudioTime)});
                ++audioFrames;
            }
            const Bytes frame = timedPes(f.video ? 0xE0 : 0xC0, pts, {uint8_t(f.r)});
            append(stream, entries.empty() ? pack({frame}) : pack({streamMap({}, entries), frame}));
            firstMap = firstMap && entries.empty();
            truth.push_back(t);
            video.push_back(f.video);
            // A glitched key frame's map tells nothing of the pictures
            // behind it in its second.
            const bool glitchedSecond = c.glitchAt >= 0 && f.r >= 1000 * c.glitchAt && f.r < 1000 * (c.glitchAt + 1);
            checked.push_back(!glitch && (!f.video || (c.checkPictures && !glitchedSecond)));
        }
        expectFramesInTheirSecond(stream, truth, video, checked);
    }
}

// A PTS glitch over a frame or two around a key frame: the two pictures
// before it, or its picture (and the one after) with the audio frames
// captured beside it, 1.5-3 s back or 2 s ahead. Until the pictures' step
// back has its verdict, nothing anchored at a frame of it holds: neither
// the pictures' setting dated at a glitched key frame (a glitched picture
// steps on from it, a returning one by the glitch), nor an audio map's time
// anchored at a glitched audio frame; the pictures coming back to their run
// undo both. Ahead, the pictures that step back to the clock before the
// map, agreeing with its second, show the frames behind it ran ahead. The
// device clock's second begins 600 ms before the first picture, so the
// audio on a glitch 2 s back would come 1.4 s late. Every frame but the
// glitch's lies in its second, the audio after it in particular, the
// stream read whole and in pieces of 7 bytes.
TEST(ZVPSStream, NothingAnchoredAtAGlitchAroundAKeyFrameMovesTheFramesAfterIt)
{
    using ZVPSGlitch::AudioEntry;
    using ZVPSGlitch::GlitchAt;
    const struct {
        const char* name;
        ZVPSGlitch::Case glitch;
    } cases[] = {
        {"a key frame and the audio beside it 2 s back, audio in every map, muxed 150 ms behind",
         {.audioMuxMs = 150, .at = GlitchAt::kKeyAndAudio, .pictures = 1}},
        {"the same muxed with the pictures: the key frame's map sets the audio at a glitched frame",
         {.at = GlitchAt::kKeyAndAudio, .pictures = 1}},
        {"a key frame, the picture after it and the audio beside them 2 s back, 10 pictures a second",
         {.fps = 10, .gop = 10, .audioTicks = 1920, .audioMuxMs = 150, .at = GlitchAt::kKeyAndAudio}},
        {"an audio map of every 25th audio frame on a glitched one",
         {.audioTicks = 3600, .audioEntry = AudioEntry::kEveryNth, .at = GlitchAt::kKeyAndAudio, .pictures = 1}},
        {"closed GOPs with B-frames, audio in every map and every 25th frame, 3 s back",
         {.fps = 30, .gop = 30, .bFrames = 2, .audioTicks = 3600, .audioEntry = AudioEntry::kEveryMapAndNth,
          .at = GlitchAt::kKeyAndAudio, .pictures = 1, .glitchMs = -3000}},
        {"open GOPs, audio in the first map only, muxed 500 ms behind, 1.5 s back",
         {.gop = 50, .bFrames = 2, .openGop = true, .audioEntry = AudioEntry::kFirstMapOnly, .audioMuxMs = 500,
          .at = GlitchAt::kKeyAndAudio, .glitchMs = -1500}},
        {"the two pictures before a key frame 2 s back, audio every 10th frame",
         {.audioEntry = AudioEntry::kEveryNth, .audioEvery = 10}},
        {"a key frame and the picture after it 2 s ahead, audio muxed 300 ms early",
         {.gop = 50, .audioMuxMs = -300, .at = GlitchAt::kKeyAndAudio, .audio = 0, .glitchMs = 2000}},
    };
    const int64_t start = TimedAccessUnits::utcMs(2024, 5, 15, 10, 0, 0, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZVPSGlitch::Stream stream = ZVPSGlitch::write(c.glitch, start);
        std::vector<int64_t> truth;
        std::vector<bool> video, checked;
        size_t audioAfter = 0;
        for (const ZVPSGlitch::Frame& f : stream.frames) {
            truth.push_back(f.trueMs);
            video.push_back(f.video);
            checked.push_back(!f.glitched);
            audioAfter += f.after && !f.video;
        }
        ASSERT_GT(audioAfter, 50u);
        expectFramesInTheirSecond(stream.bytes, truth, video, checked);
    }
}

// Where the pictures' first map comes after the audio's own, or their maps
// have no month while the audio's has one, they tell the audio nothing: it
// goes on by its own map, 64 ms a frame.
TEST(ZVPSStream, AudioKeepsItsOwnClockWhereThePicturesTellItNothing)
{
    const uint32_t second = packTime(2024, 5, 15, 10, 0, 0);
    const uint32_t noMonth = second & ~(uint32_t(0xF) << 22);
    for (bool undatedPictures : {false, true}) {
        SCOPED_TRACE(undatedPictures ? "the pictures' maps without a month" : "the pictures' first map later");
        Bytes stream;
        // Audio from 10 s with its own map; pictures from 10.3 s, a key
        // frame behind a video map every second.
        const uint64_t audioStart = 900000, pictureStart = 927000;
        std::vector<std::pair<int64_t, bool>> order; // time (ms from 10 s), video
        for (int64_t r = 0; r < 3000; r += 64)
            order.push_back({r, false});
        for (int64_t r = 300; r < 3000; r += 40)
            order.push_back({r, true});
        std::stable_sort(order.begin(), order.end());
        bool firstAudio = true;
        for (const auto& [r, video] : order) {
            std::vector<MapEntry> entries;
            if (video && (r - 300) % 1000 == 0)
                entries.push_back({0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, undatedPictures ? noMonth : second)});
            if (!video && firstAudio)
                entries.push_back({0x0F, 0xC0, zvesAudio(26, 16000, 16, 1, second)});
            firstAudio = firstAudio && video;
            const uint64_t pts = video ? pictureStart + uint64_t(r - 300) * 90 : audioStart + uint64_t(r) * 90;
            const Bytes frame = timedPes(video ? 0xE0 : 0xC0, pts, {uint8_t(r)});
            append(stream, entries.empty() ? pack({frame}) : pack({streamMap({}, entries), frame}));
        }
        for (size_t piece : {stream.size(), size_t(7)}) {
            SCOPED_TRACE(piece);
            int64_t expected = TimedAccessUnits::utcMs(2024, 5, 15, 10, 0, 0);
            for (const auto& f : readPacks(stream, piece)) {
                if (f.info.frametype != 2)
                    continue;
                EXPECT_EQ(f.info.month, 5);
                EXPECT_EQ(TimedAccessUnits::calendarMs(f.info), expected);
                expected += 64;
            }
        }
    }
}

// A stuck clock runs by the PTS through what is no PTS starting again: at 2
// pictures a second, three B-frames behind each P-frame step back 1.5 s;
// one picture's PTS is 10 s ahead or 0, in mid-GOP or on the key frame
// behind a map (which, stepping back, shows the map's time: only a picture
// after it, coming back before the next map, tells a glitch from a
// restart; at a picture every 2 s, or behind B-frames, it comes back
// seconds past the time before the glitch).
TEST(ZVPSStream, BFramesAndGlitchesAreNoRestart)
{
    const uint32_t stuck = packTime(2024, 5, 15, 10, 30, 0);
    const int64_t t0 = TimedAccessUnits::utcMs(2024, 5, 15, 10, 30, 0);
    const uint64_t p0 = 900000;
    // Display numbers in decode order: I0 P4 B1 B2 B3 P8 B5 B6 B7 P12 B9
    // B10 B11 P13 P14 P15, then I16 (behind a map) and the same again.
    std::vector<int> reordered;
    for (int gop = 0; gop < 4; ++gop) {
        for (int n : {0, 4, 1, 2, 3, 8, 5, 6, 7, 12, 9, 10, 11, 13, 14, 15})
            reordered.push_back(16 * gop + n);
    }
    std::vector<int> straight(100);
    for (int n = 0; n < 100; ++n)
        straight[size_t(n)] = n;
    const struct {
        const char* name;
        const std::vector<int>& order;
        int fpsNum, fpsDen, mapEvery;
        int glitchAt;       // from this picture the PTS is `glitchPts` (-1: none)
        int glitches;       // for this many pictures
        int64_t glitchPts;
        int lost;           // pictures lost right after the glitch
    } cases[] = {
        {"B-frames", reordered, 2, 1, 16, -1, 0, 0, 0},
        {"the PTS 0 once on a B-frame", reordered, 2, 1, 16, 20, 1, 0, 0},
        {"the PTS 0 once on an I-frame behind a map", reordered, 2, 1, 16, 16, 1, 0, 0},
        {"10 s ahead once in mid-GOP", straight, 25, 1, 25, 30, 1, int64_t(p0 + 30 * 3600 + 900000), 0},
        {"10 s ahead once behind a map", straight, 25, 1, 25, 50, 1, int64_t(p0 + 50 * 3600 + 900000), 0},
        {"the PTS 0 once behind a map", straight, 25, 1, 25, 50, 1, 0, 0},
        {"the PTS 0 behind a map and on the picture after", straight, 25, 1, 25, 50, 2, 0, 0},
        {"the PTS 0 on the picture before a map and behind it", straight, 25, 1, 25, 49, 2, 0, 0},
        {"a picture every 2 s, the PTS 0 once behind a map", straight, 1, 2, 4, 8, 1, 0, 0},
        {"the PTS 0 once behind a map, then two pictures lost", straight, 25, 1, 25, 50, 1, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t step = 90000 * uint64_t(c.fpsDen) / uint64_t(c.fpsNum);
        Bytes stream;
        std::vector<size_t> kept; // the pictures not lost
        std::vector<uint64_t> pts;
        for (size_t k = 0; k < c.order.size(); ++k) {
            const int n = c.order[k];
            const bool glitch = int(k) >= c.glitchAt && int(k) < c.glitchAt + c.glitches;
            if (c.glitchAt >= 0 && int(k) >= c.glitchAt + c.glitches && int(k) < c.glitchAt + c.glitches + c.lost)
                continue;
            kept.push_back(k);
            pts.push_back(glitch ? uint64_t(c.glitchPts) : p0 + step * uint64_t(n));
            Bytes picture = timedPes(0xE0, pts.back(), {uint8_t(k)});
            if (n % c.mapEvery == 0)
                picture = cat_(streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, uint16_t(c.fpsNum), uint16_t(c.fpsDen), stuck)}}),
                               picture, Bytes(), Bytes());
            append(stream, pack({picture}));
        }
        for (size_t piece : {size_t(7), stream.size()}) {
            const auto frames = readPacks(stream, piece);
            ASSERT_EQ(frames.size(), kept.size());
            bool keyGlitched = false;
            for (size_t j = 0; j < frames.size(); ++j) {
                // A glitch ahead, or one from a key frame behind a map on,
                // tells nothing of its own pictures' time.
                const size_t k = kept[j];
                const bool glitch = int(k) >= c.glitchAt && int(k) < c.glitchAt + c.glitches;
                keyGlitched = keyGlitched || (glitch && c.order[k] % c.mapEvery == 0);
                if (glitch && (c.glitchPts != 0 || keyGlitched))
                    continue;
                EXPECT_EQ(TimedAccessUnits::calendarMs(frames[j].info) - t0, (int64_t(pts[j]) - int64_t(p0)) / 90)
                    << "picture " << k << ", pieces of " << piece;
            }
        }
    }
}

// Open GOPs at 2 pictures a second, a map with a new second at each
// I-frame; an audio frame right behind each I carries a map as our writer
// puts one before every 25th audio frame, whose video descriptor repeats
// the video's time. The leading B-frames behind it lie 1.5 s before the I:
// no restart, each picture is dated by its PTS from the I.
TEST(ZVPSStream, LeadingBFramesBehindAnAudioPacksMapAreNoRestart)
{
    const uint64_t p0 = uint64_t(3600) * 90000, step = 45000;
    std::vector<int> order = {0, 4, 1, 2, 3, 8, 5, 6, 7};
    for (int g : {12, 24}) {
        for (int d : {0, -3, -2, -1, 4, 1, 2, 3, 8, 5, 6, 7})
            order.push_back(g + d);
    }
    Bytes stream;
    std::vector<uint64_t> videoPts;
    for (int n : order) {
        const uint64_t pts = p0 + step * uint64_t(n);
        const uint32_t packed = packTime(2024, 5, 15, 10, 30, n / 2);
        const Bytes map = streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 2, 1, packed)},
                                         {0x0F, 0xC0, zvesAudio(26, 48000, 16, 1, packed)}});
        const Bytes picture = timedPes(0xE0, pts, {uint8_t(n)});
        append(stream, pack({n % 12 == 0 ? cat_(map, picture, Bytes(), Bytes()) : picture}));
        videoPts.push_back(pts);
        if (n % 12 == 0)
            append(stream, pack({cat_(map, timedPes(0xC0, pts - 45000, {0xFF, 0xF1, uint8_t(n)}), Bytes(), Bytes())}));
    }
    const int64_t t0 = TimedAccessUnits::utcMs(2024, 5, 15, 10, 30, 0);
    for (size_t piece : {size_t(7), stream.size()}) {
        size_t v = 0;
        for (const auto& f : readPacks(stream, piece)) {
            if (f.info.frametype != 1)
                continue;
            ASSERT_LT(v, order.size());
            EXPECT_EQ(TimedAccessUnits::calendarMs(f.info) - t0, int64_t(videoPts[v] - p0) / 90)
                << "picture " << v << " (display " << order[v] << "), pieces of " << piece;
            ++v;
        }
        EXPECT_EQ(v, order.size());
    }
}

// Open GOPs at 2 pictures a second: each anchor (an I behind a map every
// 2 or 4 s, P-frames between) is decoded, and muxed, 1.5 s before the three
// B-frames shown before it, so the key frames come seconds ahead of the
// audio of their time. The audio, whose own map is older (the first map's,
// or every 250th audio frame's), follows a clock set or restart the key
// frame's map told once it reaches the key frame's time, through the next
// key frames and their leading B-frames, which step back 1.5 s; a clock set
// back 1.7 s brings the B-frames back to the clock before the map (they may
// have run ahead alone), and the next anchor back to the key frame's. Every
// frame is checked against the device clock, but the B-frames captured
// before the set shown behind its key frame (no map tells which side of it
// they lie) and the frames of the seconds behind a map that repeats the
// second after a set back, the stream read whole and in pieces of 7 bytes.
TEST(ZVPSStream, AudioBehindOpenGopKeyFramesFollowsTheirSetting)
{
    const struct {
        const char* name;
        bool firstMapOnly;                          // else a map every 250th audio frame
        int keyEvery;                               // s between I-frames
        std::vector<std::pair<int, int64_t>> sets;  // the device clock moved (ms) from this I on (its index)
        int restartAt = -1;                         // the PTS starts again at 0 at this I (a closed GOP)
        int repeatAt = -1;                          // this I's map repeats the second before
    } cases[] = {
        {"first map only, the clock set 2 s on, then 1.7 s back", true, 2, {{3, 2000}, {7, -1700}}},
        {"every 250th audio frame, the clock set an hour on", false, 4, {{3, 3600000}}},
        {"first map only, the PTS back to 0", true, 4, {}, 3},
        // Set back 2 s, the I's map repeats the second of the one before: a
        // stuck clock writes that too, and the frames up to the next map
        // (the audio of those seconds, muxed behind it, too) follow the
        // clock that ran on. That map shows the set: the leading B-frames
        // behind it go by it, not by the clock it proved wrong.
        {"first map only, the clock set 2 s back, the map repeating the second", true, 2, {{3, 2000}, {7, -2000}}, -1,
         7},
    };
    const int64_t start = TimedAccessUnits::utcMs(2024, 5, 15, 10, 0, 0, 737);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t keyMs = 1000 * c.keyEvery;
        const auto truthAt = [&](int64_t r) {
            int64_t t = start + r;
            for (const auto& set : c.sets)
                t += r >= keyMs * set.first ? set.second : 0;
            return t;
        };
        const int64_t restartMs = c.restartAt >= 0 ? keyMs * c.restartAt : INT64_MAX;
        const auto ptsAt = [&](int64_t r) {
            return r >= restartMs ? uint64_t(r - restartMs) * 90 : 900000 + uint64_t(r) * 90;
        };
        // Pictures in decode order (display number n, 500 ms apart), muxed
        // at their decode time; the audio at its capture time.
        struct Frame {
            int64_t mux;
            bool video;
            int64_t r;
        };
        std::vector<Frame> order;
        std::vector<int> decode = {0};
        for (int a = 4; a < 60; a += 4) {
            for (int n : {a, a - 3, a - 2, a - 1}) {
                // The restart's I opens a closed GOP.
                if (n == a || int64_t(a) * 500 != restartMs)
                    decode.push_back(n);
            }
        }
        for (size_t j = 0; j < decode.size(); ++j)
            order.push_back({(int64_t(j) - 1) * 500, true, int64_t(decode[j]) * 500});
        for (int64_t r = 0; r + 64 <= 30000; r += 64)
            order.push_back({r, false, r});
        std::stable_sort(order.begin(), order.end(), [](const Frame& a, const Frame& b) {
            return a.mux < b.mux || (a.mux == b.mux && a.video && !b.video);
        });
        Bytes stream;
        std::vector<int64_t> truth;
        std::vector<bool> video, checked;
        bool firstMap = true;
        int audioFrames = 0;
        int64_t lastKey = -1;
        for (const Frame& f : order) {
            const int64_t t = truthAt(f.r);
            const bool key = f.video && f.r % keyMs == 0;
            std::vector<MapEntry> entries;
            if (key) {
                entries.push_back({0x1B, 0xE0, zvesVideo(8, 352, 288, 2, 1, packedUtc(t))});
                if (c.firstMapOnly && firstMap)
                    entries.push_back({0x0F, 0xC0, zvesAudio(26, 16000, 16, 1, packedUtc(t))});
                lastKey = f.r;
            }
            if (!f.video && !c.firstMapOnly && audioFrames++ % 250 == 0)
                entries.push_back({0x0F, 0xC0, zvesAudio(26, 16000, 16, 1, packedUtc(t))});
            const Bytes frame = timedPes(f.video ? 0xE0 : 0xC0, ptsAt(f.r), {uint8_t(f.r / 64)});
            append(stream, entries.empty() ? pack({frame}) : pack({streamMap({}, entries), frame}));
            firstMap = firstMap && entries.empty();
            truth.push_back(t);
            video.push_back(f.video);
            const bool repeated = c.repeatAt >= 0 && f.r >= keyMs * c.repeatAt && f.r < keyMs * (c.repeatAt + 1) &&
                                  (!f.video || lastKey < keyMs * (c.repeatAt + 1));
            checked.push_back(!repeated &&
                              (!f.video || f.r >= lastKey || truthAt(lastKey) - truthAt(f.r) == lastKey - f.r));
        }
        expectFramesInTheirSecond(stream, truth, video, checked);
    }
}

// At 30 pictures a second a step is 1500 ticks of the 45 kHz clock, 33 1/3
// ms: the thirds add up, and thirty steps are a whole second (into the new
// year here).
TEST(ZVPSStream, ThirdsOfAMillisecondAddUp)
{
    const Bytes map =
        streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 30, 1, packTime(2019, 12, 31, 23, 59, 59))}});
    const uint64_t t0 = 900000;
    Bytes stream = pack({map, timedPes(0xE0, t0, {0})});
    for (int k = 1; k <= 30; ++k)
        append(stream, pack({timedPes(0xE0, t0 + 3000 * uint64_t(k), {uint8_t(k)})}));
    const auto frames = readPacks(stream, stream.size());
    ASSERT_EQ(frames.size(), 31u);
    const int64_t key = TimedAccessUnits::utcMs(2019, 12, 31, 23, 59, 59);
    for (int k = 0; k <= 30; ++k)
        EXPECT_EQ(TimedAccessUnits::calendarMs(frames[size_t(k)].info) - key, 1000 * k / 30) << k;
    const auto& last = frames[30].info;
    EXPECT_EQ(std::vector<int>({last.year, last.month, last.day, last.hour, last.minute, last.second,
                                last.millisecond}),
              std::vector<int>({2020, 1, 1, 0, 0, 0, 0}));
}

TEST(ZVPSStream, DescriptorsKeyFlagAndClock)
{
    const Bytes map = streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 1280, 720, 25, 1, packTime(2018, 3, 2, 10, 0, 0))},
                                     {0x0F, 0xC0, zvesAudio(26, 48000, 16, 1, packTime(2018, 3, 2, 10, 0, 0))}});
    const Bytes stream = cat_(pack({map, timedPes(0xE0, 90000, {1, 2, 3})}), pack({timedPes(0xE0, 93600, {4, 5})}),
                              pack({pes(Pes{0xBE, false, false, 0, {}, Bytes(40, 0xFF)})}),
                              cat_(pack({timedPes(0xC0, 95000, {6, 7, 8, 9})}), pack({timedPes(0xC0, 96800, {10})}),
                                   Bytes(), Bytes()));
    const auto frames = readPacks(stream, 5);
    ASSERT_EQ(frames.size(), 5u);
    const auto& key = frames[0].info;
    EXPECT_EQ(key.frametype, 1);
    EXPECT_EQ(key.framesubtype, 0);
    EXPECT_EQ(key.width, 1280);
    EXPECT_EQ(key.height, 720);
    EXPECT_EQ(key.rate, 25);
    EXPECT_EQ(key.timestamp, 1000);
    EXPECT_EQ(std::vector<int>({key.year, key.month, key.day, key.hour, key.minute, key.second, key.millisecond}),
              std::vector<int>({2018, 3, 2, 10, 0, 0, 0}));
    EXPECT_TRUE(frames[0].body == Bytes({1, 2, 3}));
    const auto& p = frames[1].info;
    EXPECT_EQ(p.framesubtype, 1);
    EXPECT_EQ(p.width, 1280);
    EXPECT_EQ(std::vector<int>({p.hour, p.minute, p.second, p.millisecond}), std::vector<int>({10, 0, 0, 40}));
    // Padding alone is still a pack.
    EXPECT_EQ(frames[2].info.frametype, 0);
    EXPECT_EQ(frames[2].info.framedatalen, 0);
    const auto& a = frames[3].info;
    EXPECT_EQ(a.frametype, 2);
    EXPECT_EQ(a.encodetype, 26);
    EXPECT_EQ(a.samplespersec, 48000);
    EXPECT_EQ(a.bitspersample, 16);
    EXPECT_EQ(a.channels, 1);
    EXPECT_EQ(a.timestamp, 95000 / 90);
    EXPECT_TRUE(frames[3].body == Bytes({6, 7, 8, 9}));
    // The first audio frame has no earlier one to step from: it shows the
    // map's time (not that time plus its whole PTS); the next steps on.
    EXPECT_EQ(std::vector<int>({a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond}),
              std::vector<int>({2018, 3, 2, 10, 0, 0, 0}));
    const auto& next = frames[4].info;
    EXPECT_EQ(std::vector<int>({next.hour, next.minute, next.second, next.millisecond}),
              std::vector<int>({10, 0, 0, 20}));
}

// After the analyzer's reset another stream begins: its map sets the clocks
// even with the time the last one gave, and its first pictures and audio
// take no step from the times of the stream before.
TEST(ZVPSStream, AResetStartsTheClocksOver)
{
    const uint32_t time = packTime(2018, 3, 2, 10, 0, 0);
    const Bytes map = streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, time)},
                                     {0x0F, 0xC0, zvesAudio(26, 48000, 16, 1, time)}});
    Driver d(new CZVPSStream());
    const auto stream = [&](uint64_t pts) {
        return cat_(pack({map, timedPes(0xE0, pts, {1})}), pack({timedPes(0xC0, pts + 900, {2})}),
                    pack({timedPes(0xE0, pts + 3600, {3})}), pack({timedPes(0xC0, pts + 2700, {4})}));
    };
    d.feedAll(stream(90000), 7);
    d.flush();
    d.window().clear();
    d.feedAll(stream(9000000), 7);
    d.flush();
    // A third stream without a map: undated, as a new reader would read it.
    d.window().clear();
    d.feedAll(cat_(pack({timedPes(0xE0, 180000, {5})}), pack({timedPes(0xC0, 180900, {6})}), Bytes(), Bytes()), 7);
    d.flush();
    ASSERT_EQ(d.sink.frames.size(), 10u);
    for (size_t i = 8; i < 10; ++i) {
        const SP_FRAME_INFO& f = d.sink.frames[i].info;
        EXPECT_EQ(std::vector<int>({f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond}),
                  std::vector<int>(7, 0))
            << "frame " << i;
    }
    for (size_t half : {0u, 4u}) {
        SCOPED_TRACE(half);
        const std::vector<int> wantMs = {0, 0, 40, 20};
        for (size_t i = 0; i < 4; ++i) {
            const SP_FRAME_INFO& f = d.sink.frames[half + i].info;
            EXPECT_EQ(std::vector<int>({f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond}),
                      std::vector<int>({2018, 3, 2, 10, 0, 0, wantMs[i]}))
                << "frame " << i;
        }
    }
}

// Pictures before any map, a B-frame before the one decoded ahead of it:
// the undated clock goes back no further than where it starts (no day -1),
// and the pictures after it keep their distance from the first.
TEST(ZVPSStream, AnUndatedClockStaysAtItsStart)
{
    const Bytes stream = cat_(pack({timedPes(0xE0, 90000, {1})}), pack({timedPes(0xE0, 86400, {2})}),
                              pack({timedPes(0xE0, 93600, {3})}), Bytes());
    const auto frames = readPacks(stream, stream.size());
    ASSERT_EQ(frames.size(), 3u);
    const int wantMs[] = {0, 0, 40};
    for (size_t k = 0; k < frames.size(); ++k) {
        const SP_FRAME_INFO& i = frames[k].info;
        EXPECT_EQ(std::vector<int>({i.year, i.month, i.day, i.hour, i.minute, i.second, i.millisecond}),
                  std::vector<int>({0, 0, 0, 0, 0, 0, wantMs[k]}))
            << "frame " << k;
    }
}

// A PES time stamp is read in three parts, each counted only when the marker
// bit in its first byte is set (bits 32-22, 21-7 and 6-0); the reader keeps
// the time at 45 kHz.
TEST(ZVPSStream, TimeStampPartsCountOnlyBehindTheirMarkerBits)
{
    const Bytes map = streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, packTime(2018, 3, 2, 10, 0, 0))}});
    const uint64_t pts = 0x1234567FF;
    const struct {
        int markerByte; // PES byte whose marker bit is cleared, 0 for none
        uint64_t counted;
    } cases[] = {
        {0, pts},
        {9, pts & ~(uint64_t(0x7) << 30 | uint64_t(0xFF) << 22)},
        {11, pts & ~(uint64_t(0x7F) << 15 | uint64_t(0xFF) << 7)},
        {13, pts & ~uint64_t(0x7F)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markerByte);
        Bytes unit = timedPes(0xE0, pts, {1, 2, 3});
        if (c.markerByte)
            unit[size_t(c.markerByte)] &= 0xFE;
        const auto frames = readPacks(pack({map, unit}), 7);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].info.timestamp, int32_t(uint32_t(c.counted >> 1) / 45));
    }
}

TEST(ZVPSStream, AudioBeforeTheFirstPictureAndAZeroRateDenominator)
{
    const Bytes map = streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 704, 576, 30, 0, packTime(2018, 3, 2, 10, 0, 0))}});
    const Bytes stream = cat_(pack({map}), pack({timedPes(0xC0, 1000, {1})}), pack({timedPes(0xE0, 3600, {2})}),
                              Bytes());
    const auto frames = readPacks(stream, stream.size());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].info.frametype, 0);
    EXPECT_EQ(frames[2].info.frametype, 1);
    EXPECT_EQ(frames[2].info.framesubtype, 1);
    // The first picture, though no key frame, shows the map's time.
    EXPECT_EQ(std::vector<int>({frames[2].info.hour, frames[2].info.second, frames[2].info.millisecond}),
              std::vector<int>({10, 0, 0}));

    // The same picture straight behind the map: a key frame at rate 25.
    const auto direct = readPacks(cat_(pack({map}), pack({timedPes(0xE0, 3600, {2})}), Bytes(), Bytes()), 7);
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(direct[1].info.framesubtype, 0);
    EXPECT_EQ(direct[1].info.rate, 25);
    EXPECT_EQ(direct[1].info.width, 704);
}

TEST(ZVPSStream, ClockCarriesIntoTheNextMonth)
{
    // 28 February of a common year, 23:59:59; the pictures 990 and 20 ms on.
    const Bytes map = streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, packTime(2019, 2, 28, 23, 59, 59))}});
    const uint64_t t0 = 900000;
    const Bytes stream = cat_(pack({map, timedPes(0xE0, t0, {1})}), pack({timedPes(0xE0, t0 + 990 * 90, {2})}),
                              pack({timedPes(0xE0, t0 + 1010 * 90, {3})}), Bytes());
    const auto frames = readPacks(stream, stream.size());
    ASSERT_EQ(frames.size(), 3u);
    const auto& a = frames[1].info;
    EXPECT_EQ(std::vector<int>({a.month, a.day, a.hour, a.minute, a.second, a.millisecond}),
              std::vector<int>({2, 28, 23, 59, 59, 990}));
    const auto& b = frames[2].info;
    EXPECT_EQ(std::vector<int>({b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond}),
              std::vector<int>({2019, 3, 1, 0, 0, 0, 10}));
}

// A map set to a day its month lacks (30 February): past that day's
// midnight the clock carries into the next month, and a B-frame over the
// midnight lies just before the picture decoded ahead of it, not two days.
TEST(ZVPSStream, AClockOnADayItsMonthLacksKeepsItsFramesInOrder)
{
    const Bytes map = streamMap({}, {{0x1B, 0xE0, zvesVideo(8, 352, 288, 25, 1, packTime(2023, 2, 30, 23, 59, 59))}});
    const uint64_t t0 = 900000;
    const Bytes stream = cat_(pack({map, timedPes(0xE0, t0, {1})}), pack({timedPes(0xE0, t0 + 1000 * 90, {2})}),
                              pack({timedPes(0xE0, t0 + 960 * 90, {3})}), pack({timedPes(0xE0, t0 + 1040 * 90, {4})}));
    for (size_t piece : {size_t(7), stream.size()}) {
        const auto frames = readPacks(stream, piece);
        ASSERT_EQ(frames.size(), 4u);
        const std::vector<int> want[] = {
            {2, 30, 23, 59, 59, 0}, {3, 1, 0, 0, 0, 0}, {2, 30, 23, 59, 59, 960}, {3, 1, 0, 0, 0, 40}};
        for (size_t k = 0; k < frames.size(); ++k) {
            const SP_FRAME_INFO& i = frames[k].info;
            EXPECT_EQ(std::vector<int>({i.month, i.day, i.hour, i.minute, i.second, i.millisecond}), want[k])
                << "frame " << k << ", pieces of " << piece;
        }
    }
}

TEST(ZVPSStream, PacketsAreReadOnlyInsideTheirPack)
{
    // A packet whose length runs into the next pack, and one whose header
    // data length is longer than the packet: the walk of the pack ends
    // there, and the next pack is read whole.
    Bytes longPacket = timedPes(0xE0, 9000, Bytes(10, 0xAA));
    longPacket[4] = 0x10;
    Bytes longHeader = timedPes(0xE0, 9000, Bytes(10, 0xCC));
    longHeader[8] = 200;
    const Bytes stream = cat_(pack({timedPes(0xE0, 3600, {1, 1}), longPacket}), pack({timedPes(0xE0, 7200, {2, 2})}),
                              pack({longHeader}), pack({timedPes(0xE0, 10800, {3, 3})}));
    for (size_t piece : {stream.size(), size_t(1)}) {
        const auto frames = readPacks(stream, piece);
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_TRUE(frames[0].body == Bytes({1, 1}));
        EXPECT_TRUE(frames[1].body == Bytes({2, 2}));
        EXPECT_TRUE(frames[2].body.empty());
        EXPECT_EQ(frames[2].info.frametype, 0);
        EXPECT_TRUE(frames[3].body == Bytes({3, 3}));
    }
}

} // namespace vl_test_ZVPSStreamTest
