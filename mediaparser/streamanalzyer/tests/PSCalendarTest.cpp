// The program-stream reader's dates under the other vendor's maps: ffmpeg's
// H.264, with B-frames and without, one access unit per PES packet with its
// PTS and DTS, and in front of each IDR a pack whose map dates it. A frame
// between two maps is dated by its PTS distance from the IDR: a B-frame,
// decoded after a later picture, lies before that picture, and a PTS past
// the 33-bit wrap lies after the ones before it.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/CalendarWriter.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/streamanalzyer/tests/TimedAccessUnits.h"
#include "tests/support/MediaTools.h"

namespace vl_test_PSCalendarTest {

using namespace Zolva::StreamParser;
using namespace PsBuilder;
using namespace TimedAccessUnits;
using ReaderTest::Driver;

namespace {

// The stream descriptor (tag 0x40, company mark "HK") for a UTC time, to
// the millisecond.
Bytes hikTime(int64_t ms)
{
    const time_t seconds = time_t(ms / 1000);
    const int milli = int(ms % 1000);
    struct tm t {};
    gmtime_r(&seconds, &t);
    const int month = t.tm_mon + 1;
    const int day = t.tm_mday;
    return {0x40, 10, 'H', 'K', 0, 0, uint8_t(t.tm_year - 100), uint8_t(month << 4 | day >> 1),
            uint8_t((day & 1) << 7 | t.tm_hour << 2 | t.tm_min >> 4), uint8_t((t.tm_min & 0xF) << 4 | t.tm_sec >> 2),
            uint8_t((t.tm_sec & 3) << 6 | milli >> 5), uint8_t((milli & 31) << 3 | 5)};
}

// The video descriptor (tag 0x42): size and frame interval in 90 kHz ticks.
Bytes hikVideo(uint16_t width, uint16_t height, uint32_t interval)
{
    return {0x42, 14, 0, 0, 0, 0, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height),
            0x80, 0, 0, uint8_t(interval >> 15), uint8_t(interval >> 7), uint8_t(interval << 1)};
}

// A map dated `ms` (undated: -1).
Bytes hikMap(int64_t ms)
{
    return streamMap(ms < 0 ? Bytes() : hikTime(ms), {{0x1B, 0xE0, hikVideo(320, 240, 3600)}});
}

// Which packs carry a map: each IDR's; every one; the first IDR's alone;
// the first IDR's and the ones of the pictures behind the later IDRs (not
// theirs); each IDR's, without a time.
enum class Maps { eachIdr, everyUnit, firstIdr, behindIdr, eachIdrUndated };

// The date of the map in front of unit k.
using MapTimes = std::function<int64_t(size_t k)>;

// A pack per access unit, dated by `mapMs`.
Bytes hikStream(const std::vector<AccessUnit>& units, const MapTimes& mapMs, Maps maps = Maps::eachIdr)
{
    Bytes out;
    for (size_t k = 0; k < units.size(); ++k) {
        const AccessUnit& u = units[k];
        append(out, packHeader(u.dts));
        const bool behindIdr = k > 0 && units[k - 1].idr;
        const bool mapped = maps == Maps::behindIdr ? behindIdr : u.idr && maps != Maps::firstIdr;
        if (k == 0 || maps == Maps::everyUnit || mapped)
            append(out, hikMap(maps == Maps::eachIdrUndated ? -1 : mapMs(k)));
        append(out, pesWithDts(0xE0, u.pts, u.dts, u.bytes));
    }
    return out;
}

// The map in front of a picture dated `firstIdrMs` plus the picture's PTS
// distance from the first IDR.
Bytes hikStream(const std::vector<AccessUnit>& units, int64_t firstIdrMs, Maps maps = Maps::eachIdr)
{
    return hikStream(
        units, [&](size_t k) { return firstIdrMs + (units[k].since - units[0].since) / 90; }, maps);
}

// Where the pack after `from` begins.
size_t findPack(const Bytes& d, size_t from)
{
    for (size_t i = from; i + 4 <= d.size(); ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0xBA)
            return i;
    }
    return d.size();
}

// The program-stream reader's video frames.
std::vector<SP_FRAME_INFO> videoOf(const Bytes& stream, size_t piece)
{
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
    driver.feedAll(stream, piece);
    driver.flush();
    std::vector<SP_FRAME_INFO> video;
    for (const ReaderTest::Frame* f : ContainerCheck::framesOfType(driver, 1))
        video.push_back(f->info);
    return video;
}

} // namespace

TEST(PSCalendar, FramesBetweenMapsAreDatedByTheirPts)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    expectDatesFollowPtsInEveryCase([](const std::vector<AccessUnit>& units, int64_t start) {
        return hikStream(units, start);
    }, videoOf, utcMs(2024, 5, 15, 10, 30, 0));
}

// The map's millisecond is ten bits: each IDR shows its map's time to the
// millisecond over the whole range (bit 8 set or not), and the pictures of
// its GOP follow it. GOPs of a second whose maps fall at 100, 300, 600, 900,
// 511 and 999 ms; and every picture an IDR, its map by a true clock from
// 7 ms on, 40 ms a picture.
TEST(PSCalendar, MapsDateTheirIdrsToTheMillisecond)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const int64_t uneven[] = {100, 1300, 2600, 3900, 4511, 5999};
    const struct {
        int gop;
        std::function<int64_t(const AccessUnit& u, size_t idr)> mapMs;
    } cases[] = {
        {25, [&](const AccessUnit&, size_t idr) { return start + uneven[idr]; }},
        {1, [&](const AccessUnit& u, size_t) { return start + 7 + u.since / 90; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gop);
        const std::vector<AccessUnit> units = rebased(h264Units(0, c.gop), uint64_t(3600) * 90000);
        ASSERT_EQ(units.size(), 150u);
        std::vector<int64_t> idrMs;
        std::vector<size_t> idrOf(units.size());
        for (size_t k = 0; k < units.size(); ++k) {
            if (units[k].idr) {
                ASSERT_LT(idrMs.size(), c.gop == 1 ? units.size() : std::size(uneven));
                idrMs.push_back(c.mapMs(units[k], idrMs.size()));
            }
            idrOf[k] = idrMs.size() - 1;
        }
        const Bytes stream = hikStream(units, [&](size_t k) { return idrMs[idrOf[k]]; });
        for (size_t piece : {stream.size(), size_t(2048)}) {
            SCOPED_TRACE(piece);
            const std::vector<SP_FRAME_INFO> frames = videoOf(stream, piece);
            std::vector<const SP_FRAME_INFO*> video;
            for (const SP_FRAME_INFO& f : frames)
                video.push_back(&f);
            expectDatesFollowIdrs(video, units, idrMs);
        }
    }
}

// A map in front of every picture: a picture past a minute's end within a
// GOP is dated from its IDR, not a minute on (the minute of the latest map
// with the IDR's seconds), and an IDR by its own map, not the next
// picture's, read before the IDR goes out. Without a map of its own an IDR
// is dated from the one before it, even when the next picture has one.
TEST(PSCalendar, MapsInFrontOfEveryPictureDateThemFromTheirIdr)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 59);
    const std::vector<AccessUnit> timed = rebased(h264Units(2), uint64_t(3600) * 90000);
    ASSERT_EQ(timed.size(), 150u);
    for (Maps maps : {Maps::everyUnit, Maps::firstIdr, Maps::behindIdr}) {
        SCOPED_TRACE(int(maps));
        const std::vector<SP_FRAME_INFO> frames = videoOf(hikStream(timed, start, maps), 2048);
        std::vector<const SP_FRAME_INFO*> video;
        for (const SP_FRAME_INFO& f : frames)
            video.push_back(&f);
        expectDatesFollowPts(video, timed, start);
    }

    // Maps without a time: no frame is dated.
    for (const SP_FRAME_INFO& f : videoOf(hikStream(timed, start, Maps::eachIdrUndated), 2048))
        EXPECT_EQ(std::vector<int>({f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond}),
                  std::vector<int>(7, 0));

    // Maps whose month the calendar lacks (0): every frame shows its IDR's
    // map time as it stands, the last of a GOP too (the next IDR's map is
    // read before it goes out).
    Bytes monthless = hikStream(timed, start);
    for (size_t i = 0; i + 12 <= monthless.size(); ++i) {
        if (monthless[i] == 0x40 && monthless[i + 1] == 10 && monthless[i + 2] == 'H' && monthless[i + 3] == 'K')
            monthless[i + 7] &= 0x0F;
    }
    const SP_FRAME_INFO* key = nullptr;
    for (const SP_FRAME_INFO& f : videoOf(monthless, 2048)) {
        EXPECT_EQ(f.month, 0);
        if (f.framesubtype == 0)
            key = &f;
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(std::vector<int>({f.day, f.hour, f.minute, f.second, f.millisecond}),
                  std::vector<int>({key->day, key->hour, key->minute, key->second, key->millisecond}))
            << "frame " << f.frameseq;
    }
}

// Audio and private-data packets are dated like the pictures, by the map
// of the picture nearest before them in their run of time stamps: its time
// plus their PTS distance from that picture, whether it has gone out yet or
// not. An audio packet without a PTS lies as far on from the last one of
// its kind as the ones before it came apart; a data packet without one is
// dated as that last one (unless that was from before the PTS started
// again), or with none before it at the map's time. Behind each picture but
// the first an audio packet 10 ms after its DTS, every seventh without a
// PTS, and every fifth picture a data packet 20 ms after; with the PTS past
// the 33-bit wrap or past 2^32 written modulo 2^32, the clock set an hour
// ahead (the packets captured before the IDR that sets it keep the clock
// before), the PTS starting again. A data packet between a map and its
// picture is dated by its own distance from a picture too.
TEST(PSCalendar, AudioAndDataAreDatedByTheMapBeforeThem)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const int64_t hour = 3600000;
    const std::vector<AccessUnit> original = h264Units(2);
    ASSERT_EQ(original.size(), 150u);
    const struct {
        const char* name;
        uint64_t firstPts, wrap;
        int loops;          // the PTS starts again for each, a day later
        int setAt;          // the maps of this IDR and on an hour ahead (-1: none)
        bool dataBehindMap; // a data packet between each later IDR's map and picture
    } cases[] = {
        {"past the 33-bit wrap", kPtsWrap - 90000, kPtsWrap, 1, -1, false},
        {"past 2^32, written modulo 2^32", kPtsWrap / 2 - 90000, kPtsWrap / 2, 1, -1, false},
        {"the clock set an hour ahead", uint64_t(3600) * 90000, kPtsWrap, 1, 1, false},
        {"the PTS starting again", uint64_t(3600) * 90000, kPtsWrap, 2, -1, false},
        {"data behind a map, the clock set", uint64_t(3600) * 90000, kPtsWrap, 1, 1, true},
        {"data behind a map, the clock steady", uint64_t(3600) * 90000, kPtsWrap, 1, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AccessUnit> units = rebased(original, c.firstPts, c.wrap);
        Bytes stream;
        std::vector<double> audioMs, dataMs;
        std::vector<std::vector<int64_t>> idrMs(size_t(c.loops));
        // The maps of this run of time stamps (their pictures' ticks and
        // dates), the newest one's date, and the ticks of the last audio
        // and data packets with a PTS. A packet is dated from the map of
        // the picture nearest before it (or the run's first): one captured
        // before a clock set, but muxed behind its map, keeps the clock it
        // was captured by.
        std::vector<std::pair<int64_t, int64_t>> maps;
        int64_t mapDate = 0;
        std::optional<int64_t> lastAudio, lastData;
        const auto datedByMap = [&](int64_t since) {
            auto from = maps.front();
            for (const auto& m : maps) {
                if (m.first <= since)
                    from = m;
            }
            return double(from.second) + double(since - from.first) / 90.0;
        };
        for (int loop = 0; loop < c.loops; ++loop) {
            int idr = -1;
            maps.clear();
            for (size_t k = 0; k < units.size(); ++k) {
                const AccessUnit& u = units[k];
                const int64_t dtsSince = u.since + int64_t(original[k].dts) - int64_t(original[k].pts);
                append(stream, packHeader(u.dts));
                if (u.idr) {
                    ++idr;
                    mapDate = start + loop * 86400000 + u.since / 90 + (c.setAt >= 0 && idr >= c.setAt ? hour : 0);
                    maps.emplace_back(u.since, mapDate);
                    idrMs[size_t(loop)].push_back(mapDate);
                    append(stream, hikMap(mapDate));
                    if (c.dataBehindMap && (loop > 0 || idr > 0)) {
                        // 25 ms before its picture.
                        append(stream, timedPes(0xBD, (u.pts + c.wrap - 2250) % c.wrap, {0xDA}));
                        lastData = u.since - 2250;
                        dataMs.push_back(datedByMap(*lastData));
                    }
                }
                append(stream, pesWithDts(0xE0, u.pts, u.dts, u.bytes));
                if (loop == 0 && k == 0)
                    continue;
                Pes audio;
                audio.id = 0xC0;
                audio.hasPts = k % 7 != 0;
                audio.pts = (u.dts + 900) % c.wrap;
                audio.payload = {0xFF, 0xF1, uint8_t(k)};
                append(stream, pack({pes(audio)}));
                if (audio.hasPts)
                    lastAudio = dtsSince + 900;
                // A packet without a PTS shows the time it was captured
                // at: its kind's last time on by the packets' spacing, or,
                // behind an IDR whose PTS started again, its kind's next
                // time back by it.
                audioMs.push_back(lastAudio ? datedByMap(dtsSince + 900) : double(mapDate));
                if (k % 5 == 0) {
                    Pes data;
                    data.id = 0xBD;
                    data.hasPts = loop > 0 || k > 5;
                    data.pts = (u.dts + 1800) % c.wrap;
                    data.payload = {uint8_t(k)};
                    append(stream, pack({pes(data)}));
                    if (data.hasPts)
                        lastData = dtsSince + 1800;
                    dataMs.push_back(lastData ? datedByMap(*lastData) : double(mapDate));
                }
            }
        }
        for (size_t piece : {stream.size(), size_t(2048)}) {
            SCOPED_TRACE(piece);
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
            driver.feedAll(stream, piece);
            driver.flush();
            const auto check = [](const std::vector<const ReaderTest::Frame*>& frames, const std::vector<double>& want) {
                ASSERT_EQ(frames.size(), want.size());
                for (size_t i = 0; i < frames.size(); ++i)
                    EXPECT_NEAR(double(calendarMs(frames[i]->info)), want[i], 3.0) << "frame " << i;
            };
            check(ContainerCheck::framesOfType(driver, 2), audioMs);
            check(ContainerCheck::framesOfType(driver, 3), dataMs);
            const auto video = ContainerCheck::framesOfType(driver, 1);
            ASSERT_EQ(video.size(), units.size() * size_t(c.loops));
            for (int loop = 0; loop < c.loops; ++loop) {
                std::vector<const SP_FRAME_INFO*> pictures;
                for (size_t k = 0; k < units.size(); ++k)
                    pictures.push_back(&video[size_t(loop) * units.size() + k]->info);
                expectDatesFollowIdrs(pictures, units, idrMs[size_t(loop)]);
            }
        }
    }
}

// Audio is dated from the map of its key frame, whatever the writer's
// habits: a map in front of every picture with the time of its GOP (its
// IDR's) moves it no more than it moves the picture, also where each
// picture's access unit delimiter comes in a packet of its own; audio muxed
// seconds apart from the pictures around it, between a map and its picture
// (in the same pack or one of its own), is dated by its own PTS distance
// from that picture; an IDR whose packet has no PTS, or whose map has no
// month, leaves the audio and its GOP dated from the IDR before (and the
// IDR without a PTS finds no map by the time it carries). Where the clock
// is set at an IDR, the audio muxed behind its map goes with it; where the
// PTS starts again there, audio muxed behind the pictures goes on from the
// IDR before until its own time starts again, and audio muxed ahead, whose
// time started again before the map came, from the new map on (an audio
// frame a little behind the one before, early on or while the audio's time
// has not started again, or a second audio track a little behind the
// first, changes none of that, nor does the PTS going back by less than an
// audio frame); a glitch in one IDR's PTS, or in two GOPs', holds the audio
// to the IDR before only until the pictures come back (a clock set after it
// is followed), a frame a little behind or a second track too. ffmpeg's
// pictures at 25 fps, an audio frame every 40 ms; every frame the stream
// dates is dated to within 3 ms of its true time, read whole and in pieces.
TEST(PSCalendar, AudioIsDatedFromItsKeyFramesMapWhateverTheWriterDoes)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    enum class Place { ownPack, inPictures, besideMap };
    enum class Event { none, clockSet, restart, shortRestart, monthless, glitchThenSet, twoGopsBackThenSet, gopAhead,
                       streamAhead };
    enum class Split { none, delimiter };
    const struct {
        const char* name;
        int bFrames, gop;
        Maps maps;
        bool gopTime;     // maps carry their IDR's time
        Place audio;      // behind the picture before, or between the map and its picture
        int64_t aheadMs;  // audio muxed this far ahead of its time (behind: negative)
        int untimedIdr;   // this IDR's packet has no PTS (-1: none)
        Event event;      // at the third IDR (a set after a glitch: at the fifth, after two GOPs 10 s
                          // back: at the sixth; a short restart goes 60 ms back; a GOP
                          // ahead is the third GOP's pictures 10 s ahead; a stream ahead, its
                          // pictures and audio)
        Split split;      // the delimiter in a packet of its own
        int jitterAt = -1; // one audio frame 5 ms behind the one before, after this one
        int secondMs = 0;  // a second audio track this far behind the first
    } cases[] = {
        {"maps before every picture with the GOP's time", 3, 50, Maps::everyUnit, true, Place::ownPack, 0, -1,
         Event::none, Split::none},
        {"the same, delimiters in packets of their own", 2, 25, Maps::everyUnit, true, Place::inPictures, 0, -1,
         Event::none, Split::delimiter},
        {"audio 1.5 s ahead, between the map and its picture", 0, 25, Maps::eachIdr, false, Place::inPictures, 1500,
         -1, Event::none, Split::none},
        {"audio 1.5 s ahead, in packs between the map's and the picture's", 0, 25, Maps::eachIdr, false,
         Place::besideMap, 1500, -1, Event::none, Split::none},
        {"an IDR without a PTS", 2, 25, Maps::eachIdr, false, Place::ownPack, 0, 2, Event::none, Split::none},
        {"an IDR without a PTS, maps before every picture with the GOP's time", 0, 25, Maps::everyUnit, true,
         Place::inPictures, 0, 2, Event::none, Split::none},
        {"maps before every picture with its own time, GOP 7", 2, 7, Maps::everyUnit, false, Place::besideMap, -500,
         -1, Event::none, Split::none},
        {"a map without a month", 0, 25, Maps::eachIdr, false, Place::besideMap, 0, -1, Event::monthless, Split::none},
        {"the clock set an hour on, audio behind the map", 0, 25, Maps::eachIdr, false, Place::inPictures, 0, -1,
         Event::clockSet, Split::none},
        {"the PTS starting again, audio 0.5 s behind the pictures", 2, 25, Maps::eachIdr, false, Place::ownPack,
         -500, -1, Event::restart, Split::none},
        {"the PTS starting again, audio 0.5 s ahead of the pictures", 0, 25, Maps::eachIdr, false, Place::ownPack,
         500, -1, Event::restart, Split::none},
        {"a glitch in an IDR's PTS, then the clock set an hour on", 0, 25, Maps::eachIdr, false, Place::ownPack, 0,
         -1, Event::glitchThenSet, Split::none},
        {"two GOPs' PTS 10 s back, then the clock set an hour on", 0, 25, Maps::eachIdr, false, Place::ownPack, 0,
         -1, Event::twoGopsBackThenSet, Split::none},
        {"an audio frame a little behind the one before, then the PTS starting again", 2, 25, Maps::eachIdr, false,
         Place::ownPack, -500, -1, Event::restart, Split::none, 10},
        {"the PTS starting again, an audio frame a little behind the one before while its own has not", 0, 25,
         Maps::eachIdr, false, Place::ownPack, -500, -1, Event::restart, Split::none, 46},
        {"a glitch in an IDR's PTS, an audio frame a little behind the one before in its GOP", 0, 25, Maps::eachIdr,
         false, Place::ownPack, 0, -1, Event::glitchThenSet, Split::none, 55},
        {"the PTS starting again, two audio tracks 20 ms apart behind the pictures", 2, 25, Maps::eachIdr, false,
         Place::ownPack, -500, -1, Event::restart, Split::none, -1, 20},
        {"a glitch in an IDR's PTS, two audio tracks 20 ms apart", 0, 25, Maps::eachIdr, false, Place::ownPack, 0, -1,
         Event::glitchThenSet, Split::none, -1, 20},
        {"the PTS going 60 ms back, audio 0.3 s behind the pictures", 0, 25, Maps::eachIdr, false, Place::ownPack,
         -300, -1, Event::shortRestart, Split::none},
        {"a GOP's pictures 10 s ahead, two audio tracks 20 ms apart, a frame a little behind the one before", 0, 25,
         Maps::eachIdr, false, Place::ownPack, 0, -1, Event::gopAhead, Split::none, 80, 20},
        {"a GOP's pictures and audio 10 s ahead, the audio 0.5 s behind the pictures", 0, 25, Maps::eachIdr, false,
         Place::ownPack, -500, -1, Event::streamAhead, Split::none},
    };
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const uint64_t firstPts = uint64_t(3600) * 90000, againPts = 900000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AccessUnit> units = rebased(h264Units(c.bFrames, c.gop), firstPts);
        ASSERT_EQ(units.size(), 150u);
        // The media times (ticks from the first IDR) of the IDRs, where the
        // events fall.
        std::vector<int64_t> idrAt;
        for (const AccessUnit& u : units) {
            if (u.idr)
                idrAt.push_back(u.since);
        }
        const bool twoGops = c.event == Event::twoGopsBackThenSet;
        ASSERT_GE(idrAt.size(), twoGops ? 6u : c.event == Event::glitchThenSet ? 5u : 3u);
        const bool gopAhead = c.event == Event::gopAhead;
        const int64_t glitchAt = c.event == Event::glitchThenSet || twoGops || gopAhead ? idrAt[2] : -1;
        const int64_t glitchEnd = twoGops ? idrAt[4] : gopAhead ? idrAt[3] : glitchAt + 1;
        const int64_t eventAt = idrAt[twoGops ? 5 : c.event == Event::glitchThenSet ? 4 : 2];
        const bool setAt = c.event == Event::clockSet || c.event == Event::glitchThenSet || twoGops;
        const bool restart = c.event == Event::restart || c.event == Event::shortRestart;
        const auto ptsAt = [&](int64_t since) {
            if (c.event == Event::streamAhead && since >= idrAt[2] && since < idrAt[3])
                return firstPts + uint64_t(since) + 900000;
            if (c.event == Event::shortRestart && since >= eventAt)
                return firstPts + uint64_t(since) - 60 * 90;
            return restart && since >= eventAt ? againPts + uint64_t(since - eventAt) : firstPts + uint64_t(since);
        };
        Bytes stream;
        std::vector<int64_t> videoMs, audioMs;
        std::vector<bool> videoChecked, audioChecked;
        bool eventMapWritten = false;
        bool mapWritten = false;
        int64_t gopMs = 0;
        int64_t audioSince = 0; // the next audio frame's media time
        int idrs = 0;
        for (size_t k = 0; k < units.size(); ++k) {
            const AccessUnit& u = units[k];
            const int64_t dtsSince = u.since - int64_t(u.pts) + int64_t(u.dts);
            const bool set = setAt && u.since >= eventAt;
            const int64_t trueMs = start + u.since / 90 + (set ? 3600000 : 0);
            if (u.idr)
                gopMs = trueMs;
            const bool mapped = c.maps == Maps::everyUnit || u.idr;
            Bytes map;
            if (mapped) {
                map = hikMap(c.gopTime ? gopMs : trueMs);
                if (c.event == Event::monthless && u.since == eventAt)
                    map[17] &= 0x0F; // the time descriptor's month

            }
            const bool eventMap = mapped && u.since >= eventAt;
            Bytes audio;
            for (; audioSince - c.aheadMs * 90 <= dtsSince; audioSince += 3600) {
                append(audio, pack({timedPes(0xC0, ptsAt(audioSince), {0xA0, uint8_t(audioSince / 3600)})}));
                const bool behindEvent = eventMapWritten || (c.audio != Place::ownPack && eventMap);
                audioMs.push_back(start + audioSince / 90 + (setAt && behindEvent ? 3600000 : 0));
                // Audio before any map has no date; audio whose time started
                // again before the map that tells of it dates as the time
                // before: nothing tells otherwise. Where the delimiters come
                // apart, no first packet tells a key frame, and the first
                // picture of the stream has no time the cutter gives: the
                // audio is checked once the second key frame has gone out.
                // Audio behind a GOP whose pictures ran ahead is dated from
                // its map by the pictures' time: nothing tells it is off; so
                // is audio from before a stretch where the whole stream ran
                // ahead, muxed behind that stretch's first map.
                const bool dated = (mapWritten || (c.audio != Place::ownPack && mapped)) &&
                                   (c.split != Split::delimiter || (idrs >= 2 && !units[k - 1].idr)) &&
                                   !(gopAhead && audioSince > glitchAt && audioSince <= glitchEnd) &&
                                   !(c.event == Event::streamAhead && audioSince < idrAt[2] &&
                                     audioSince - c.aheadMs * 90 > idrAt[2]);
                audioChecked.push_back(dated && !(restart && audioSince >= eventAt && !behindEvent));
                if (c.secondMs) {
                    // A frame of the second track whose time has not started
                    // again where the first's has is not checked.
                    const int64_t second = audioSince - c.secondMs * 90;
                    append(audio, pack({timedPes(0xC1, ptsAt(second), {0xA2, uint8_t(audioSince / 3600)})}));
                    audioMs.push_back(start + second / 90 + (setAt && behindEvent ? 3600000 : 0));
                    audioChecked.push_back(dated && !(restart && second >= eventAt && !behindEvent) &&
                                           !(restart && (second < eventAt) != (audioSince < eventAt)));
                }
                if (audioSince == c.jitterAt * int64_t(3600)) {
                    append(audio, pack({timedPes(0xC0, ptsAt(audioSince) - 450, {0xA1, 0})}));
                    audioMs.push_back(start + (audioSince - 450) / 90 + (setAt && behindEvent ? 3600000 : 0));
                    audioChecked.push_back(dated);
                }
            }
            eventMapWritten = eventMapWritten || eventMap;
            mapWritten = mapWritten || mapped;
            const bool untimed = u.idr && idrs++ == c.untimedIdr;
            Pes picture;
            picture.hasPts = !untimed;
            picture.payload = u.bytes;
            // A glitch puts the IDR (or two GOPs) 10 s back, or a GOP 10 s
            // ahead.
            const bool glitched = u.since >= glitchAt && u.since < glitchEnd;
            const uint64_t back = glitched ? gopAhead ? 0 - uint64_t(900000) : 900000 : 0;
            const uint64_t pts = ptsAt(u.since) - back;
            Bytes unit = untimed ? pes(picture) : pesWithDts(0xE0, pts, ptsAt(dtsSince) - back, u.bytes);
            if (c.split == Split::delimiter) {
                // The delimiter (00 00 00 01 09 xx) with the time, the rest
                // in a packet without one.
                const size_t cut = 6;
                ASSERT_EQ(u.bytes[4] & 0x1F, 9);
                Pes rest;
                rest.hasPts = false;
                rest.payload.assign(u.bytes.begin() + ptrdiff_t(cut), u.bytes.end());
                unit = pesWithDts(0xE0, pts, ptsAt(dtsSince), Bytes(u.bytes.begin(), u.bytes.begin() + ptrdiff_t(cut)));
                append(unit, pes(rest));
            }
            if (c.audio == Place::ownPack) {
                append(stream, audio);
                append(stream, packHeader(u.dts));
                append(stream, map);
            } else if (c.audio == Place::besideMap && mapped) {
                append(stream, pack({map}));
                append(stream, audio);
                append(stream, packHeader(u.dts));
            } else {
                // The audio packets go into the picture's pack.
                append(stream, packHeader(u.dts));
                append(stream, map);
                for (size_t at = 0; at < audio.size();) {
                    const size_t next = findPack(audio, at + 1);
                    append(stream, Bytes(audio.begin() + ptrdiff_t(at + 14), audio.begin() + ptrdiff_t(next)));
                    at = next;
                }
            }
            append(stream, unit);
            videoMs.push_back(trueMs);
            // A map without a month dates no frame: its IDR shows it as it
            // stands. Pictures whose delimiter comes apart take their times
            // as the cutter gives them: only the audio is checked there.
            // The pictures of a GOP whose IDR's PTS is off are dated from it.
            const bool glitchedGop = c.event == Event::glitchThenSet && u.since >= glitchAt && u.since < idrAt[3];
            videoChecked.push_back(!untimed && c.split == Split::none && !glitchedGop &&
                                   !(c.event == Event::monthless && u.since == eventAt));
        }
        for (size_t piece : {stream.size(), size_t(2048)}) {
            SCOPED_TRACE(piece);
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
            driver.feedAll(stream, piece);
            driver.flush();
            const auto video = ContainerCheck::framesOfType(driver, 1);
            const auto audio = ContainerCheck::framesOfType(driver, 2);
            ASSERT_EQ(video.size(), videoMs.size());
            ASSERT_EQ(audio.size(), audioMs.size());
            int wrong = 0;
            for (size_t k = 0; k < video.size(); ++k) {
                const int64_t off = calendarMs(video[k]->info) - videoMs[k];
                if (videoChecked[k] && (off < -3 || off > 3) && wrong++ < 3)
                    ADD_FAILURE() << "picture " << k << " is " << off << " ms off";
            }
            for (size_t k = 0; k < audio.size(); ++k) {
                const int64_t off = calendarMs(audio[k]->info) - audioMs[k];
                if (audioChecked[k] && (off < -3 || off > 3) && wrong++ < 6)
                    ADD_FAILURE() << "audio frame " << k << " is " << off << " ms off";
            }
        }
    }
}

// Writers the dates were not tried on before, every picture and audio
// frame against the device clock: ffmpeg's H.264 (with B-frames and
// without), audio every 40 ms muxed apart from its pictures, maps before
// the IDRs or before every picture with its own time. IDRs (some, not all)
// whose first packets carry the parameter sets and an SEI of the writer's
// own (the slice only in the third), at one of which the clock is set 2 s
// back; the whole
// stream's PTS going an hour back to just below the 33-bit wrap, twice,
// with the audio muxed 0.3 s ahead of its pictures; the clock set at a
// picture that is no key frame; audio captured before the IDR that sets
// the clock, muxed behind its map; one GOP's pictures and audio 1.5 s
// ahead, with data at its own pace that is not. (Audio muxed ahead of the
// map that tells of a change can't know of it: it is muxed behind here.)
TEST(PSCalendar, EveryFrameShowsTheClockItWasCapturedBy)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    enum class Event { clockSetAtIdr, restartsBelowWrap, clockSetMidGop, gopAhead };
    const struct {
        const char* name;
        int bFrames;
        Event event;
        int64_t stepMs;  // the clock set
        int64_t aheadMs; // audio muxed this far ahead of its time (behind: negative)
        bool everyUnit;  // maps before every picture, each with its own time
        bool sei;        // the third and fifth IDRs' first packets show no slice
        int64_t audioTicks = 3600; // between audio frames
    } cases[] = {
        {"an SEI of the writer's own ahead of the IDR's slice, the clock set 2 s back there", 2,
         Event::clockSetAtIdr, -2000, 0, false, true},
        {"the PTS an hour back to just below the wrap, twice, audio 0.3 s ahead", 0, Event::restartsBelowWrap, 0,
         300, false, false},
        // Some hundred packets wait for the pictures' step.
        {"the same, audio every 5 ms 1.5 s ahead", 0, Event::restartsBelowWrap, 0, 1500, false, false, 450},
        {"maps before every picture, the clock set 0.4 s on at a picture that is no key frame", 2,
         Event::clockSetMidGop, 400, 0, true, false},
        {"audio 0.3 s behind its pictures, the clock set an hour on at an IDR", 0, Event::clockSetAtIdr, 3600000,
         -300, false, false},
        {"a GOP's pictures and audio 1.5 s ahead, the audio 0.1 s behind them, data at its own pace", 0,
         Event::gopAhead, 0, -100, false, false},
    };
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AccessUnit> units = h264Units(c.bFrames, 25);
        ASSERT_EQ(units.size(), 150u);
        std::vector<int64_t> idrAt;
        for (const AccessUnit& u : units) {
            if (u.idr)
                idrAt.push_back(u.since);
        }
        ASSERT_GE(idrAt.size(), 5u);
        // Media ticks from the first IDR: where the clock is set, and its
        // device time.
        const int64_t setAt = c.event == Event::clockSetMidGop ? idrAt[2] + 11 * 3600 : idrAt[2];
        const auto clockMs = [&](int64_t since) {
            return start + since / 90 + (c.event != Event::restartsBelowWrap && since >= setAt ? c.stepMs : 0);
        };
        // The PTS (before the wrap) of what was captured at `since`, and
        // whether it is data.
        const auto ptsAt = [&](int64_t since, bool data) {
            int64_t pts = 30 * 90000 + since;
            if (c.event == Event::restartsBelowWrap)
                pts -= ((since >= idrAt[2] ? 1 : 0) + (since >= idrAt[4] ? 1 : 0)) * int64_t(3600) * 90000;
            if (c.event == Event::gopAhead && !data && since >= idrAt[2] && since < idrAt[3])
                pts += 1500 * 90;
            return uint64_t((pts % int64_t(kPtsWrap) + int64_t(kPtsWrap)) % int64_t(kPtsWrap));
        };
        Bytes stream;
        std::vector<int64_t> videoMs, audioMs, dataMs;
        int64_t audioSince = 0, dataSince = 0;
        for (const AccessUnit& u : units) {
            const int64_t dtsSince = u.since - int64_t(u.pts) + int64_t(u.dts);
            const auto dtsAt = [&] { return (ptsAt(u.since, false) + kPtsWrap - (u.pts - u.dts)) % kPtsWrap; };
            Bytes packets;
            for (; audioSince - c.aheadMs * 90 <= dtsSince; audioSince += c.audioTicks) {
                append(packets,
                       pack({timedPes(0xC0, ptsAt(audioSince, false), {0xA0, uint8_t(audioSince / c.audioTicks)})}));
                audioMs.push_back(clockMs(audioSince));
            }
            for (; c.event == Event::gopAhead && dataSince <= dtsSince; dataSince += 22500) {
                append(packets, pack({timedPes(0xBD, ptsAt(dataSince, true), {0xDA})}));
                dataMs.push_back(clockMs(dataSince));
            }
            append(stream, packets);
            append(stream, packHeader(u.dts));
            if (u.idr || c.everyUnit)
                append(stream, hikMap(clockMs(u.since)));
            Bytes bytes = u.bytes;
            const bool seiHere = c.sei && u.idr && (u.since == idrAt[2] || u.since == idrAt[4]);
            if (seiHere) {
                // A user-data SEI of 2 KB behind the picture parameter set.
                Bytes sei = {0, 0, 0, 1, 0x06, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE3};
                sei.resize(sei.size() + 2000, 0x55);
                sei.push_back(0x80);
                size_t at = 0;
                for (size_t i = 4; i + 4 < bytes.size(); ++i) {
                    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 5) {
                        at = bytes[i - 1] == 0 ? i - 1 : i;
                        break;
                    }
                }
                ASSERT_GT(at, 0u);
                bytes.insert(bytes.begin() + ptrdiff_t(at), sei.begin(), sei.end());
                // Packets of 1400 bytes, the time on the first.
                append(stream,
                       pesWithDts(0xE0, ptsAt(u.since, false), dtsAt(), Bytes(bytes.begin(), bytes.begin() + 1400)));
                for (size_t from = 1400; from < bytes.size(); from += 1400) {
                    Pes rest;
                    rest.hasPts = false;
                    rest.payload.assign(bytes.begin() + ptrdiff_t(from),
                                        bytes.begin() + ptrdiff_t(std::min(bytes.size(), from + 1400)));
                    append(stream, pes(rest));
                }
            } else {
                append(stream, pesWithDts(0xE0, ptsAt(u.since, false), dtsAt(), bytes));
            }
            videoMs.push_back(clockMs(u.since));
        }
        for (size_t piece : {stream.size(), size_t(2048)}) {
            SCOPED_TRACE(piece);
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
            driver.feedAll(stream, piece);
            driver.flush();
            const auto check = [](const char* what, const std::vector<const ReaderTest::Frame*>& frames,
                                  const std::vector<int64_t>& want) {
                ASSERT_EQ(frames.size(), want.size()) << what;
                int wrong = 0;
                for (size_t k = 0; k < frames.size(); ++k) {
                    // Audio muxed ahead of the first map has no date.
                    if (frames[k]->info.month == 0)
                        continue;
                    const int64_t off = calendarMs(frames[k]->info) - want[k];
                    if ((off < -3 || off > 3) && wrong++ < 3)
                        ADD_FAILURE() << what << " " << k << " is " << off << " ms off";
                }
            };
            check("picture", ContainerCheck::framesOfType(driver, 1), videoMs);
            check("audio frame", ContainerCheck::framesOfType(driver, 2), audioMs);
            check("data packet", ContainerCheck::framesOfType(driver, 3), dataMs);
        }
    }
}

// Data packets of which only the first has a PTS, behind each picture (or
// only behind every fifth) and between each later map and its picture: each
// later one is dated as that one, through every map and whether the map's
// key frame has gone out or not. When the video's PTS starts again at a
// map, that time is from before: the packets behind that map and on are
// dated as their key frame, as a kind without a time is.
TEST(PSCalendar, PacketsWithoutATimeKeepTheLastOnesDateThroughTheMaps)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const std::vector<AccessUnit> original = h264Units(0, 25);
    ASSERT_EQ(original.size(), 150u);
    const std::vector<AccessUnit> steady = rebased(original, uint64_t(3600) * 90000);
    // Ten hours in, then from 0 at the second map.
    const std::vector<AccessUnit> late = rebased(original, uint64_t(36000) * 90000);
    const std::vector<AccessUnit> again = rebased(original, 0);
    std::vector<AccessUnit> restarted(late.begin(), late.begin() + 25);
    restarted.insert(restarted.end(), again.begin(), again.begin() + 100);
    for (bool restart : {false, true}) {
        for (int every : {1, 5}) {
            SCOPED_TRACE(std::string(restart ? "the PTS starting again" : "steady") + ", behind every " +
                         std::to_string(every));
            const std::vector<AccessUnit>& units = restart ? restarted : steady;
            Bytes stream;
            std::vector<int64_t> want;
            for (size_t k = 0; k < units.size(); ++k) {
                const AccessUnit& u = units[k];
                append(stream, packHeader(u.dts));
                if (u.idr) {
                    append(stream, hikMap(start + 40 * int64_t(k)));
                    if (k > 0 && every == 1) {
                        Pes between;
                        between.id = 0xBD;
                        between.hasPts = false;
                        between.payload = {0xBE};
                        append(stream, pes(between));
                        want.push_back(restart ? start + 40 * int64_t(k) : want.back());
                    }
                }
                append(stream, pesWithDts(0xE0, u.pts, u.dts, u.bytes));
                if (k > 1 && k % size_t(every) != 2 % size_t(every))
                    continue;
                Pes data;
                data.id = 0xBD;
                data.hasPts = k == 1;
                data.pts = u.pts + 900;
                data.payload = {uint8_t(k)};
                append(stream, pack({pes(data)}));
                // The first, before any time of its kind: its map's; from
                // the one with a PTS on, that one's; past the restart's
                // picture, the restart map's.
                if (k == 0)
                    want.push_back(start);
                else if (k == 1)
                    want.push_back(start + 40 + 10);
                else if (restart && k >= 25)
                    want.push_back(start + 40 * int64_t(k / 25 * 25));
                else
                    want.push_back(want.back());
            }
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
            driver.feedAll(stream, 2048);
            driver.flush();
            const auto data = ContainerCheck::framesOfType(driver, 3);
            ASSERT_EQ(data.size(), want.size());
            for (size_t k = 0; k < data.size(); ++k)
                EXPECT_EQ(calendarMs(data[k]->info), want[k]) << "packet " << k;
        }
    }
}

// Between each later map and its picture a data packet with its PTS (50 ms
// before the picture), then one without, dated as the last of its kind:
// where the PTS starts again at the second map (10 h -> 0) or the clock is
// set an hour on there, the two carry one time and show one date.
TEST(PSCalendar, APacketWithoutATimeBehindAMapIsDatedAsTheOneBeforeIt)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const std::vector<AccessUnit> original = h264Units(0, 25);
    ASSERT_EQ(original.size(), 150u);
    const std::vector<AccessUnit> late = rebased(original, uint64_t(36000) * 90000);
    const std::vector<AccessUnit> again = rebased(original, 0);
    for (bool restart : {true, false}) {
        SCOPED_TRACE(restart ? "the PTS starting again" : "the clock set an hour on");
        std::vector<AccessUnit> units(late.begin(), late.begin() + 25);
        if (restart)
            units.insert(units.end(), again.begin(), again.begin() + 75);
        else
            units.insert(units.end(), late.begin() + 25, late.begin() + 100);
        Bytes stream;
        for (size_t k = 0; k < units.size(); ++k) {
            const AccessUnit& u = units[k];
            append(stream, packHeader(u.dts));
            if (u.idr) {
                append(stream, hikMap(start + 40 * int64_t(k) + (!restart && k >= 25 ? 3600000 : 0)));
                if (k > 0) {
                    append(stream, timedPes(0xBD, u.pts - 4500, {uint8_t(0x80 | k)}));
                    Pes untimed;
                    untimed.id = 0xBD;
                    untimed.hasPts = false;
                    untimed.payload = {uint8_t(0xC0 | k)};
                    append(stream, pes(untimed));
                }
            }
            append(stream, pesWithDts(0xE0, u.pts, u.dts, u.bytes));
        }
        Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
        driver.feedAll(stream, 2048);
        driver.flush();
        const auto data = ContainerCheck::framesOfType(driver, 3);
        ASSERT_EQ(data.size(), 6u);
        for (size_t k = 0; k + 1 < data.size(); k += 2)
            EXPECT_EQ(calendarMs(data[k + 1]->info), calendarMs(data[k]->info)) << "packets " << k << ", " << k + 1;
    }
}

// A stream whose PTS starts again without a reset (a looped source), a day
// later, with a map before its first IDR alone: its IDRs without a map are
// dated from the IDR before them, not by the maps of the pictures that had
// their times before. An IDR whose packet has no PTS, the first picture of
// a stream, shows its map's time (not that of PTS 0).
TEST(PSCalendar, RepeatedAndMissingTimesTakeNoOtherPicturesMap)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const int64_t dayLater = start + 86400000;
    const std::vector<AccessUnit> units = rebased(h264Units(2), uint64_t(3600) * 90000);
    ASSERT_EQ(units.size(), 150u);
    Bytes twice = hikStream(units, start);
    append(twice, hikStream(units, dayLater, Maps::firstIdr));
    const std::vector<SP_FRAME_INFO> frames = videoOf(twice, 2048);
    ASSERT_EQ(frames.size(), 300u);
    std::vector<const SP_FRAME_INFO*> again;
    for (size_t k = 150; k < frames.size(); ++k)
        again.push_back(&frames[k]);
    expectDatesFollowPts(again, units, dayLater);

    // The first IDR's packet without its PTS.
    Bytes untimed = hikStream(units, start);
    const size_t at = findPack(untimed, 1) - units[0].bytes.size() - 19;
    ASSERT_EQ(untimed[at + 3], 0xE0);
    Pes first;
    first.hasPts = false;
    first.payload = units[0].bytes;
    const Bytes replaced = pes(first);
    untimed.erase(untimed.begin() + ptrdiff_t(at), untimed.begin() + ptrdiff_t(at + 19 + units[0].bytes.size()));
    untimed.insert(untimed.begin() + ptrdiff_t(at), replaced.begin(), replaced.end());
    const std::vector<SP_FRAME_INFO> dated = videoOf(untimed, 2048);
    ASSERT_EQ(dated.size(), 150u);
    EXPECT_EQ(calendarMs(dated[0]), start);
}

// The device family's marked frames (stream type 0xB0): a frame behind a
// map is the key frame; the ones between maps are dated by their PTS.
TEST(PSCalendar, MarkedFramesBetweenMapsAreDatedByTheirPts)
{
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const uint64_t first = uint64_t(3600) * 90000;
    Bytes stream;
    for (int k = 0; k < 60; ++k) {
        Bytes packets;
        if (k % 25 == 0)
            packets = streamMap(hikTime(start + k * 40), {{0xB0, 0xE0, hikVideo(320, 240, 3600)}});
        Pes frame;
        frame.pts = first + uint64_t(k) * 3600;
        frame.extraHeader = {0};
        frame.payload = {uint8_t(k), 1, 2};
        append(packets, pes(frame));
        append(stream, pack({packets}));
    }
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
    driver.feedAll(stream, 1000);
    driver.flush();
    const auto video = ContainerCheck::framesOfType(driver, 1);
    ASSERT_EQ(video.size(), 60u);
    for (size_t k = 0; k < video.size(); ++k) {
        EXPECT_EQ(video[k]->info.encodetype, 129);
        EXPECT_EQ(video[k]->info.framesubtype == 0, k % 25 == 0) << "frame " << k;
        EXPECT_EQ(calendarMs(video[k]->info), start + int64_t(k) * 40) << "frame " << k;
    }
}

// Audio behind a dated map waits for the map's picture, and none is lost
// when it does not come: the next map, the end of the input, or too many
// packets waiting send it out as it stands, in the order read. A reset
// forgets it with the rest of the stream before, as it does the picture the
// cutter holds. The device family's marked frames, one per pack; audio
// 20 ms after each picture, fed in 5-byte pieces.
TEST(PSCalendar, AudioBehindAMapWaitsForItsPictureAndIsNotLost)
{
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const uint64_t first = uint64_t(3600) * 90000;
    const auto map = [&](int k) { return streamMap(hikTime(start + k * 40), {{0xB0, 0xE0, hikVideo(320, 240, 3600)}}); };
    const auto picture = [&](int k) {
        Pes frame;
        frame.pts = first + uint64_t(k) * 3600;
        frame.extraHeader = {0};
        frame.payload = {uint8_t(k), 1, 2};
        return pes(frame);
    };
    const auto audio = [&](int k, int n) { return timedPes(0xC0, first + uint64_t(k) * 3600 + 1800, {0xA0, uint8_t(n)}); };
    // Picture 0 behind its map; then a map whose picture never comes, with
    // 100 audio packets behind it, then picture 2's map with audio behind,
    // and the input ends.
    Bytes stream = pack({map(0), picture(0), audio(0, 0)});
    for (int n = 1; n <= 100; ++n)
        append(stream, pack({n == 1 ? map(1) : Bytes(), audio(1, n)}));
    append(stream, pack({map(2), audio(2, 101)}));
    const auto bodies = [](const Driver& d) {
        std::vector<int> out;
        for (const ReaderTest::Frame& f : d.sink.frames) {
            if (f.info.frametype == 2)
                out.push_back(f.body.at(1));
        }
        return out;
    };
    std::vector<int> all(102);
    for (int n = 0; n < 102; ++n)
        all[size_t(n)] = n;
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
    driver.feedAll(stream, 5);
    driver.flush();
    EXPECT_EQ(bodies(driver), all);
    for (const ReaderTest::Frame& f : driver.sink.frames) {
        if (f.info.frametype == 2 && f.body.at(1) <= 100) {
            EXPECT_EQ(calendarMs(f.info), start + (f.body.at(1) == 0 ? 20 : 60)) << int(f.body.at(1));
        }
    }

    // A reset while audio waits: the next stream's frames alone follow.
    Driver reset(CStreamAnalyzer::createStreamAnalyzer(7));
    reset.feedAll(pack({map(0), picture(0), audio(0, 0), map(1), audio(1, 1)}), 5);
    reset.window().clear();
    reset.sink.frames.clear();
    const Bytes next = pack({map(0), picture(0), audio(0, 7)});
    reset.feedAll(next, 5);
    reset.flush();
    EXPECT_EQ(bodies(reset), std::vector<int>({7}));
}

namespace {

// The model writer's frames as a program stream: ffmpeg's pictures (one
// PES each, or with `slices`, one per NAL unit with the time stamps on the
// slice's), the other vendor's maps, audio and data packets.
Bytes writtenStream(const std::vector<CalendarWriter::Event>& events, const std::vector<AccessUnit>& units, bool slices)
{
    Bytes out;
    size_t picture = 0;
    for (const CalendarWriter::Event& e : events) {
        if (e.kind != 'v') {
            Pes p;
            p.id = uint8_t(e.id);
            p.hasPts = e.timed;
            p.pts = uint64_t(e.pts);
            p.payload = {0xFF, 0xF1, uint8_t(e.r)};
            append(out, pack({pes(p)}));
            continue;
        }
        const AccessUnit& u = units[picture++ % units.size()];
        EXPECT_EQ(u.idr, e.key) << "picture " << picture;
        append(out, packHeader(uint64_t(e.dts)));
        if (e.mapped)
            append(out, hikMap(CalendarWriter::msOf(e.mapDate)));
        if (!slices) {
            append(out, pesWithDts(0xE0, uint64_t(e.pts), uint64_t(e.dts), u.bytes));
            continue;
        }
        // The delimiter, the parameter sets and SEI in packets without a
        // time, the slice's with them.
        std::vector<size_t> at;
        for (size_t i = 0; i + 3 < u.bytes.size(); ++i) {
            if (u.bytes[i] == 0 && u.bytes[i + 1] == 0 && u.bytes[i + 2] == 1)
                at.push_back(i > 0 && u.bytes[i - 1] == 0 ? i - 1 : i);
        }
        at.push_back(u.bytes.size());
        bool stamped = false;
        for (size_t k = 0; k + 1 < at.size(); ++k) {
            const Bytes nal(u.bytes.begin() + ptrdiff_t(at[k]), u.bytes.begin() + ptrdiff_t(at[k + 1]));
            size_t h = 0;
            while (h < nal.size() && nal[h] == 0)
                ++h;
            const int type = h + 1 < nal.size() ? nal[h + 1] & 0x1F : 0;
            if (!stamped && type >= 1 && type <= 5) {
                append(out, pesWithDts(0xE0, uint64_t(e.pts), uint64_t(e.dts), nal));
                stamped = true;
            } else {
                Pes p;
                p.hasPts = false;
                p.payload = nal;
                append(out, pes(p));
            }
        }
    }
    return out;
}

} // namespace

// The writers' habits behind the reader's faults, as streams the reader
// cuts itself, whole and in pieces: every frame with a PTS of its own is
// dated by the clock it was captured by (those captured before a clock set
// but muxed behind its map may take either). A restart at a key frame
// without a map where maps come every few GOPs; a restart without a map and
// the next key frame's PTS back again; audio silent across a key frame whose
// PTS ran ahead, or across a restart; clock sets at pictures that are no key
// frames behind maps of whole seconds; the pictures alone going back; the
// PTS on the slice's packet; the 33-bit wrap, to the millisecond; and the
// last picture a key frame whose map sets the clock, the packets behind it
// dated by it at the end of input.
TEST(PSCalendar, WritersHabitsComeOutDatedByTheirClock)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    using namespace CalendarWriter;
    const std::vector<AccessUnit> units = h264Units(0, 25);
    ASSERT_EQ(units.size(), 150u);
    constexpr int64_t kHour = 3600000;
    struct Row {
        const char* name;
        void (*set)(Habits&);
        bool slices = false;
    };
    const Row rows[] = {
        {"the PTS back 10 s at a key frame without a map, maps every 4 key frames",
         [](Habits& h) {
             h.maps = Habits::everyFewKeys;
             h.mapEvery = 4;
             h.restarts = {Restart{12, -10000, 0, false}};
             h.unmappedKeys = {12};
             h.pictures = 750;
         }},
        {"a restart 3 s back without a map, the next key frame 2 s back again",
         [](Habits& h) {
             h.maps = Habits::everyFewKeys;
             h.mapEvery = 3;
             h.restarts = {Restart{6, -3000, 0, false}, Restart{9, -2000, 0, true}};
             h.unmappedKeys = {6};
             h.sets = {ClockSet{0, true, 15, -kHour}};
         }},
        {"audio silent across a key frame whose PTS ran 1 s ahead",
         [](Habits& h) {
             h.shifts = {Shift{8, 9, 1000, true, false}};
             h.audio[0].silentFrom = 7500;
             h.audio[0].silentTo = 9400;
         }},
        {"audio silent before a restart 1.5 s back until after it",
         [](Habits& h) {
             h.restarts = {Restart{10, -1500, 0, true}};
             h.audio[0].silentFrom = 9500;
             h.audio[0].silentTo = 10400;
             h.audio[0].muxMs = 300;
         }},
        {"maps before every picture in whole seconds, the clock set at pictures that are no key frames",
         [](Habits& h) {
             h.maps = Habits::everyPicture;
             h.wholeSeconds = true;
             h.sets = {ClockSet{110, false, 0, 1500}, ClockSet{240, false, 0, -1800}};
         }},
        {"the pictures alone 500 ms back while the audio's PTS goes on",
         [](Habits& h) { h.shifts = {Shift{8, -1, -500, false, false}}; }},
        {"the PTS on the slice's packet, the clock set an hour on", [](Habits& h) { h.sets = {ClockSet{0, true, 6, kHour}}; },
         true},
        {"across the 33-bit wrap, maps every 4 key frames",
         [](Habits& h) {
             h.maps = Habits::everyFewKeys;
             h.mapEvery = 4;
             h.startPts = kWrap33 - 5 * 90000 - 1234;
         }},
        {"the last picture a key frame whose map sets the clock an hour on, audio every 10 ms",
         [](Habits& h) {
             h.pictures = 12 * 25 + 1;
             h.sets = {ClockSet{0, true, 12, kHour}};
             h.audio[0].paceMs = 10;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Habits h;
        h.pictures = 500;
        row.set(h);
        const std::vector<Event> ev = write(h);
        const Bytes stream = writtenStream(ev, units, row.slices);
        for (size_t piece : {stream.size(), size_t(2048)}) {
            SCOPED_TRACE(piece);
            Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
            driver.feedAll(stream, piece);
            driver.flush();
            // The frames of each kind in the order written.
            size_t wrong = 0;
            for (const auto& kind : {std::make_pair('v', 1), std::make_pair('a', 2)}) {
                const auto frames = ContainerCheck::framesOfType(driver, kind.second);
                std::vector<const Event*> written;
                for (const Event& e : ev) {
                    if (e.kind == kind.first)
                        written.push_back(&e);
                }
                ASSERT_EQ(frames.size(), written.size());
                for (size_t k = 0; k < frames.size(); ++k) {
                    const Event& e = *written[k];
                    if (!e.timed || e.edge)
                        continue;
                    const int64_t off = calendarMs(frames[k]->info) - e.truth;
                    if ((off < e.tolLow || off > e.tolHigh) && wrong++ < 4)
                        ADD_FAILURE() << kind.first << " " << k << " at " << e.r << " ms is " << off << " ms off";
                }
            }
        }
    }
}

} // namespace vl_test_PSCalendarTest

namespace vl_test_PSCalendarTest {

// A dated map changes nothing of the pictures the stream's parser cuts:
// H.265 in four slices a picture, 320x240 in blocks of 64 and then
// 1920x1080 in blocks of 16 from a new IDR whose map is dated, comes out as
// it does where that map has no time (the parser reads the last small
// picture's slice addresses by its own size).
TEST(PSCalendar, ADatedMapLeavesThePicturesAsTheyAre)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const auto clip = [](const char* size, int frames, const char* ctu) {
        return ContainerCheck::ffmpegBytes(std::string("-f lavfi -i testsrc2=size=") + size + ":rate=25 -frames:v " +
                                           std::to_string(frames) +
                                           " -threads 1 -pix_fmt yuv420p -c:v libx265 -x265-params "
                                           "log-level=none:slices=4:aud=1:bframes=0:keyint=25:ctu=" +
                                           ctu + " -f hevc");
    };
    // The access units, each from its delimiter on.
    std::vector<Bytes> units;
    for (const Bytes& es : {clip("320x240", 6, "64"), clip("1920x1080", 1, "16")}) {
        ASSERT_FALSE(es.empty());
        std::vector<size_t> at;
        for (size_t i = 0; i + 4 < es.size(); ++i) {
            if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 0 && es[i + 3] == 1 && es[i + 4] == 0x46)
                at.push_back(i);
        }
        at.push_back(es.size());
        for (size_t k = 0; k + 1 < at.size(); ++k)
            units.emplace_back(es.begin() + ptrdiff_t(at[k]), es.begin() + ptrdiff_t(at[k + 1]));
    }
    ASSERT_EQ(units.size(), 7u);
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const std::vector<int> kinds = {0, 1, 1, 1, 1, 1, 0};
    for (bool dated : {false, true}) {
        SCOPED_TRACE(dated ? "the second map dated" : "the second map without a time");
        Bytes stream;
        for (size_t k = 0; k < units.size(); ++k) {
            Bytes map;
            if (k == 0 || k == 6)
                map = streamMap(k == 0 || dated ? hikTime(start + int64_t(k) * 40) : Bytes(),
                                {{0x24, 0xE0, hikVideo(320, 240, 3600)}});
            append(stream, pack({map, timedPes(0xE0, uint64_t(3600) * 90000 + k * 3600, units[k])}));
        }
        std::vector<int> got;
        for (const SP_FRAME_INFO& f : videoOf(stream, 2048))
            got.push_back(f.framesubtype);
        EXPECT_EQ(got, kinds);
    }
}

} // namespace vl_test_PSCalendarTest
