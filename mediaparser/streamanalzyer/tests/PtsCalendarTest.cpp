// The calendar of a program stream's frames, fed what the reader gives it
// (maps, the pictures' times as read, whole pictures a picture late, audio
// and data packets) by a model writer whose device clock is known: writers'
// habits set by hand, and drawn at random from seeds, where every frame no
// reader can doubt must come out right.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/psstream/PtsCalendar.h"
#include "mediaparser/streamanalzyer/tests/CalendarWriter.h"

namespace vl_test_PtsCalendarTest {

using namespace Zolva::StreamParser;
using namespace CalendarWriter;

namespace {

constexpr int64_t kHour = 3600000;

// The frames dated wrong (`all`: every frame with a PTS of its own that no
// clock set it was captured before dates otherwise; else the plain ones),
// and any frame after the first map left without a date.
std::vector<std::string> wrongFrames(const std::vector<Event>& ev, const std::vector<Dated>& dated, bool all)
{
    const std::vector<bool> plain = plainFrames(ev);
    std::vector<std::string> wrong;
    bool mapped = false;
    for (size_t k = 0; k < ev.size(); ++k) {
        const Event& e = ev[k];
        mapped = mapped || e.mapped;
        std::ostringstream what;
        what << "#" << k << " " << e.kind << " at " << e.r << " ms" << (e.timed ? "" : " (no PTS)");
        // Before any map nothing dates a frame.
        if (!mapped)
            continue;
        if (!dated[k].dated || !hasMonth(dated[k].date)) {
            wrong.push_back(what.str() + " undated");
            continue;
        }
        const bool checked = all ? e.timed && !e.edge : plain[k];
        if (!checked)
            continue;
        const int64_t off = msOf(dated[k].date) - e.truth;
        if (off < e.tolLow || off > e.tolHigh) {
            what << " off by " << off << " ms";
            wrong.push_back(what.str());
        }
    }
    return wrong;
}

std::string firstOf(const std::vector<std::string>& wrong)
{
    std::string s = std::to_string(wrong.size()) + " wrong:";
    for (size_t k = 0; k < wrong.size() && k < 4; ++k)
        s += " " + wrong[k] + ";";
    return s;
}

Habits steady()
{
    Habits h;
    h.pictures = 500;
    return h;
}

} // namespace

// Writers' habits, each dating every frame with a PTS of its own (but what
// was captured before a clock set and muxed behind its map, which may take
// either clock): clock sets at key frames and at other pictures behind maps
// of their own, the PTS starting again with and without a map (a run no map
// dated goes on from the one before by the pictures' progress), the
// pictures alone starting again, a key frame's PTS glitched, stretches run
// ahead, audio that goes silent across a restart, muxed ahead or behind,
// both wraps, maps seldom or in whole seconds.
TEST(PtsCalendar, FramesAreDatedByTheirClock)
{
    // `plainOnly`: until a map tells, no reader can tell a step on of the
    // PTS from a gap in the pictures; the frames no reader can doubt.
    struct Row {
        const char* name;
        void (*set)(Habits&);
        bool plainOnly = false;
    };
    const Row rows[] = {
        {"steady", [](Habits&) {}},
        {"the clock set an hour on at a key frame, audio muxed 300 ms behind",
         [](Habits& h) {
             h.sets = {ClockSet{0, true, 5, kHour}};
             h.audio[0].muxMs = 300;
         }},
        {"maps before every picture in whole seconds, the clock set at pictures that are no key frames",
         [](Habits& h) {
             h.maps = Habits::everyPicture;
             h.wholeSeconds = true;
             h.sets = {ClockSet{110, false, 0, 1500}, ClockSet{240, false, 0, -1800}, ClockSet{380, false, 0, 1100}};
             h.data.on = true;
         }},
        {"maps before every picture with the GOP's time", [](Habits& h) { h.maps = Habits::everyPictureGopTime; }},
        {"the PTS back 10 s at a key frame without a map, maps every 4 key frames",
         [](Habits& h) {
             h.maps = Habits::everyFewKeys;
             h.mapEvery = 4;
             h.restarts = {Restart{12, -10000, 0, false}};
             h.unmappedKeys = {12};
             h.pictures = 1000;
         }},
        {"the PTS 30 s on at a key frame without a map, maps every 5 s",
         [](Habits& h) {
             h.maps = Habits::everyFewSeconds;
             h.mapEvery = 5;
             h.restarts = {Restart{7, 30000, 0, false}};
             h.unmappedKeys = {7};
             h.pictures = 1000;
         },
         true},
        {"a restart 3 s back without a map, the next key frame 2 s back again, a clock set later",
         [](Habits& h) {
             h.maps = Habits::everyFewKeys;
             h.mapEvery = 3;
             h.restarts = {Restart{6, -3000, 0, false}, Restart{9, -2000, 0, true}};
             h.unmappedKeys = {6};
             h.sets = {ClockSet{0, true, 15, -kHour}};
             h.pictures = 600;
         }},
        {"a key frame's PTS 1 s ahead with the audio silent across it",
         [](Habits& h) {
             h.shifts = {Shift{8, 9, 1000, true, false}};
             h.audio[0].silentFrom = 7500;
             h.audio[0].silentTo = 9400;
         }},
        {"the PTS 3.4 s on at a dated key frame with the audio silent across it",
         [](Habits& h) {
             h.restarts = {Restart{8, 3400, 0, true}};
             h.audio[0].silentFrom = 7500;
             h.audio[0].silentTo = 8400;
         }},
        {"audio silent before a restart 1.5 s back until after it",
         [](Habits& h) {
             h.restarts = {Restart{10, -1500, 0, true}};
             h.audio[0].silentFrom = 9500;
             h.audio[0].silentTo = 10400;
             h.audio[0].muxMs = 300;
         }},
        {"the pictures alone 500 ms back while the audio's PTS goes on",
         [](Habits& h) {
             h.shifts = {Shift{8, -1, -500, false, false}};
             h.data.on = true;
             h.data.paceMs = 500;
         }},
        {"the PTS back an hour twice, to just below the wrap, audio muxed 400 ms ahead",
         [](Habits& h) {
             h.startPts = 1000 * 90;
             h.restarts = {Restart{4, -kHour, 0, true}, Restart{10, -kHour, 0, true}};
             h.audio[0].muxMs = -400;
             h.data.on = true;
         }},
        {"the PTS back 2 s, audio every 20 ms muxed 100 ms ahead",
         [](Habits& h) {
             h.restarts = {Restart{6, -2000, 0, true}};
             h.audio[0].paceMs = 20;
             h.audio[0].muxMs = -100;
         }},
        {"one key frame's PTS 10 s back", [](Habits& h) { h.shifts = {Shift{6, 7, -10000, true, false}}; }},
        {"two GOPs' pictures and audio 1.5 s ahead, data at its own pace",
         [](Habits& h) {
             h.shifts = {Shift{6, 8, 1500, false, true}};
             h.data.on = true;
             h.data.paceMs = 250;
         }},
        {"every third audio packet without a PTS, a restart 5 s back",
         [](Habits& h) {
             h.audio[0].untimedEvery = 3;
             h.restarts = {Restart{8, -5000, 0, true}};
         }},
        {"a recording joined after an hour's gap, B-frames",
         [](Habits& h) {
             h.bFrames = 2;
             h.restarts = {Restart{8, 123456, kHour, true}};
         }},
        {"across the 33-bit wrap, maps every 4 key frames (the wrap is no whole millisecond)",
         [](Habits& h) {
             h.maps = Habits::everyFewKeys;
             h.mapEvery = 4;
             h.startPts = kWrap33 - 5 * 90000 - 1234;
             h.data.on = true;
             h.data.paceMs = 250;
         }},
        {"across the 32-bit writers' wrap, audio muxed 700 ms behind",
         [](Habits& h) {
             h.pts32 = true;
             h.startPts = (int64_t(1) << 32) - 8 * 90000;
             h.audio[0].muxMs = 700;
         }},
        {"B-frames, no DTS in the headers, a restart 3 s back without a map, maps every 2 key frames",
         [](Habits& h) {
             h.bFrames = 3;
             h.noDts = true;
             h.maps = Habits::everyFewKeys;
             h.mapEvery = 2;
             h.pictures = 1500;
             h.restarts = {Restart{9, -3000, 0, false}};
         }},
        {"2 pictures a second, B-frames, a clock set 1.5 s back",
         [](Habits& h) {
             h.fps = 2;
             h.frameMs = 500;
             h.gop = 4;
             h.bFrames = 1;
             h.pictures = 80;
             h.sets = {ClockSet{0, true, 8, -1500}};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Habits h = steady();
        row.set(h);
        const std::vector<Event> ev = write(h);
        const std::vector<std::string> wrong = wrongFrames(ev, feed(ev), !row.plainOnly);
        EXPECT_TRUE(wrong.empty()) << firstOf(wrong);
    }
}

// Writers drawn at random from seeds combine the habits: every frame that
// no reader can doubt comes out right, whatever the rest of the stream does,
// and no frame after the first map is left undated.
TEST(PtsCalendar, FramesNoReaderCanDoubtAreDatedRightWhateverTheWriter)
{
    constexpr uint32_t kSeeds = 2000;
    size_t plainSeen = 0;
    const char* only = getenv("CAL_SEED");
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        if (only && seed != uint32_t(atoi(only)))
            continue;
        if (only) {
            const Habits h = drawHabits(seed);
            const std::vector<Event> ev = write(h);
            const std::vector<Dated> d = feed(ev);
            const std::vector<bool> plain = plainFrames(ev);
            for (size_t k = 0; k < ev.size(); ++k)
                fprintf(stderr, "EV #%zu %c %x r=%lld key=%d map=%d timed=%d pts=%lld truth=%lld got=%lld %s%s\n", k,
                        ev[k].kind, ev[k].id, (long long)ev[k].r, ev[k].key, ev[k].mapped, ev[k].timed,
                        (long long)ev[k].pts, (long long)ev[k].truth, (long long)(msOf(d[k].date) - ev[k].truth),
                        plain[k] ? "plain" : "", ev[k].edge ? " edge" : "");
        }
        const Habits h = drawHabits(seed);
        const std::vector<Event> ev = write(h);
        const std::vector<bool> plain = plainFrames(ev);
        plainSeen += size_t(std::count(plain.begin(), plain.end(), true));
        const std::vector<std::string> wrong = wrongFrames(ev, feed(ev), false);
        if (!wrong.empty())
            ADD_FAILURE() << "seed " << seed << " (" << h.text << "): " << firstOf(wrong);
    }
    // The writers leave most frames beyond doubt.
    EXPECT_GT(plainSeen, size_t(kSeeds) * 300);
}

// The end of input stops the waiting of the packets queued then, and of no
// packet queued after it: the next dated map's packets wait for its picture
// again (a file analyzer reads on after its end when asked for another
// range).
TEST(PtsCalendar, TheEndOfInputStopsOnlyTheWaitingOfThePacketsQueuedThen)
{
    const int64_t t0 = msOf(SPCalendar{2024, 5, 15, 10, 30, 0, 0});
    const int64_t pts = 3600 * 90000;
    const auto picture = [&](CPtsCalendar& cal, int64_t ms, bool key) {
        cal.videoRead(pts + 90 * ms, pts + 90 * ms);
        return cal.picture(CPtsCalendar::Picture{key, true, pts + 90 * ms, true, ms}, {});
    };
    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a packet queued at the end" : "nothing queued at the end");
        CPtsCalendar cal;
        CPtsCalendar::Dated d;
        cal.mapRead(dateOf(t0), 0);
        picture(cal, 0, true);
        if (queued) {
            cal.mapRead(dateOf(t0 + 1000 + 7), 1000);
            cal.packet(0xC0, true, pts + 90 * 1010, 10, {});
        }
        cal.endOfInput();
        while (cal.nextDated(d))
            EXPECT_EQ(msOf(d.date), t0 + 1010);
        picture(cal, 1000, queued);
        cal.mapRead(dateOf(t0 + 2000 + 7), 2000);
        const uint64_t ticket = cal.packet(0xC0, true, pts + 90 * 2010, 10, {});
        EXPECT_FALSE(cal.nextDated(d));
        picture(cal, 2000, true);
        ASSERT_TRUE(cal.nextDated(d));
        EXPECT_EQ(d.ticket, ticket);
        EXPECT_EQ(msOf(d.date), t0 + 2010 + 7);
    }
}

// A frame past the 33-bit wrap is dated from a key frame before it by the
// ticks between them: 2^33 ticks are no whole number of milliseconds, so
// the distance is not taken in milliseconds of each side.
TEST(PtsCalendar, FramesPastTheWrapAreDatedToTheTick)
{
    const int64_t t0 = msOf(SPCalendar{2024, 12, 31, 23, 59, 59, 500});
    const int64_t key = kWrap33 - 45000; // half a second before the wrap
    for (int64_t after : {int64_t(45), int64_t(90), int64_t(44955), int64_t(45000), int64_t(135045), int64_t(900000)}) {
        SCOPED_TRACE(after);
        CPtsCalendar cal;
        cal.mapRead(dateOf(t0), 0);
        cal.videoRead(key, key);
        cal.picture(CPtsCalendar::Picture{true, true, key, true, 0}, {});
        // A picture and an audio packet `after` ticks past the wrap.
        const int64_t past = after;
        cal.videoRead(past, past);
        const SPCalendar picture = cal.picture(CPtsCalendar::Picture{false, true, past, true, 1000}, {});
        cal.packet(0xC0, true, past, 10, {});
        CPtsCalendar::Dated d;
        ASSERT_TRUE(cal.nextDated(d));
        // 45000 + after ticks on, to the nearest millisecond.
        const int64_t want = t0 + (45000 + after + 45) / 90;
        EXPECT_EQ(msOf(picture), want);
        EXPECT_EQ(msOf(d.date), want);
    }
}

// Packets wait for a map's picture no longer than 3 s of their own time
// where no picture comes, and never more than the cap of them at once: a
// map, no picture after it, and audio packets, few and many.
TEST(PtsCalendar, PacketsBehindAMapWhosePictureNeverComesWaitBoundedly)
{
    const int64_t t0 = msOf(SPCalendar{2024, 5, 15, 10, 30, 0, 0});
    const int64_t pts = 3600 * 90000;
    {
        CPtsCalendar cal;
        cal.mapRead(dateOf(t0), 0);
        CPtsCalendar::Dated d;
        int out = 0;
        for (int k = 0; k < 200; ++k) {
            cal.packet(0xC0, true, pts + k * 40 * 90, 10, {});
            while (cal.nextDated(d))
                ++out;
            // 40 ms apart: after 3 s of them the first goes out.
            if (k < 75) {
                EXPECT_EQ(out, 0) << k;
            }
        }
        EXPECT_GT(out, 100);
    }
    {
        // Audio that had times, then none: its packets' pace counts.
        CPtsCalendar cal;
        cal.mapRead(dateOf(t0), 0);
        CPtsCalendar::Dated d;
        int out = 0;
        for (int k = 0; k < 300; ++k) {
            const bool timed = k < 5;
            cal.packet(0xC0, timed, timed ? pts + k * 40 * 90 : 0, 10, {});
            while (cal.nextDated(d))
                ++out;
            if (k < 75) {
                EXPECT_EQ(out, 0) << k;
            }
        }
        EXPECT_GT(out, 200);
    }
    for (int every : {1, 2, 4}) {
        // 20 ms packets, a PTS on every few: 3 s of them are 150.
        SCOPED_TRACE(every);
        CPtsCalendar cal;
        cal.mapRead(dateOf(t0), 0);
        CPtsCalendar::Dated d;
        int firstOut = -1;
        for (int k = 0; k < 400 && firstOut < 0; ++k) {
            const bool timed = k % every == 0;
            cal.packet(0xC0, timed, timed ? pts + k * 20 * 90 : 0, 10, {});
            if (cal.nextDated(d))
                firstOut = k;
        }
        EXPECT_GE(firstOut, 148);
        EXPECT_LE(firstOut, 156);
    }
    {
        // One-byte packets without a time: the cap lets them out.
        CPtsCalendar cal;
        cal.mapRead(dateOf(t0), 0);
        CPtsCalendar::Dated d;
        size_t waiting = 0;
        size_t most = 0;
        for (int k = 0; k < 3 * int(CPtsCalendar::kMaxQueued); ++k) {
            cal.packet(0xBD, false, 0, 1, {});
            ++waiting;
            while (cal.nextDated(d))
                --waiting;
            most = std::max(most, waiting);
        }
        EXPECT_LE(most, CPtsCalendar::kMaxQueued + 1);
        cal.endOfInput();
        while (cal.nextDated(d))
            --waiting;
        EXPECT_EQ(waiting, 0u);
    }
}

} // namespace vl_test_PtsCalendarTest

namespace vl_test_PtsCalendarTest {

// A writer that repeats the map in every pack, with the same date or with
// the time each pack was written: a key frame over more packs than maps are
// kept still takes the map read before it, here a clock set an hour on, and
// the maps inside its packs date no picture.
TEST(PtsCalendar, AKeyFrameOverManyPacksKeepsItsMapWhereTheMapRepeatsInEach)
{
    const int64_t t0 = msOf(SPCalendar{2024, 5, 15, 10, 30, 0, 0});
    const int64_t pts = 3600 * 90000;
    const int64_t hour = 3600 * 1000;
    for (int64_t apart : {0, 1}) {
        SCOPED_TRACE(apart);
        CPtsCalendar cal;
        int64_t at = 0;
        CPtsCalendar::Picture last;
        bool pending = false;
        std::vector<int64_t> dates;
        for (int k = 0; k < 30; ++k) {
            const bool key = k % 10 == 0;
            const int64_t date = t0 + (k >= 20 ? hour : 0) + 40 * k;
            if (key)
                cal.mapRead(dateOf(date), at);
            cal.videoRead(pts + 3600 * k, pts + 3600 * k);
            if (pending)
                dates.push_back(msOf(cal.picture(last, {})));
            const int64_t bytes = key ? 2048 * 13 : 2048;
            last = CPtsCalendar::Picture{key, true, pts + 3600 * k, true, at, bytes};
            pending = true;
            // A key frame fills a dozen packs, each behind a map.
            for (int pack = 1; key && pack <= 12; ++pack)
                cal.mapRead(dateOf(date + apart * pack), at + 2048 * pack);
            at += bytes;
        }
        dates.push_back(msOf(cal.picture(last, {})));
        ASSERT_EQ(dates.size(), 30u);
        for (int k = 0; k < 30; ++k)
            EXPECT_EQ(dates[size_t(k)], t0 + (k >= 20 ? hour : 0) + 40 * k) << "picture " << k;
    }
}

} // namespace vl_test_PtsCalendarTest

namespace vl_test_PtsCalendarTest {

// One picture a second, a key frame every 5 behind its map, the clock set an
// hour on at the second; 20 ms audio packets with a PTS on every few (or on
// each, with a pause of 0.9 s behind the clock set's map and the packets
// after it without). The audio behind that map waits for its picture, cut a
// second later.
TEST(PtsCalendar, AudioStampedEveryFewPacketsWaitsForTheClockSetsPicture)
{
    const int64_t t0 = msOf(SPCalendar{2024, 5, 15, 10, 30, 0, 0});
    const int64_t pts = 3600 * 90000;
    const int64_t hour = 3600 * 1000;
    for (int every : {1, 2, 4, 0}) {
        SCOPED_TRACE(every);
        const bool pause = every == 0;
        CPtsCalendar cal;
        std::vector<int64_t> truth;
        std::vector<bool> stamped;
        std::vector<std::pair<uint64_t, int64_t>> got;
        CPtsCalendar::Dated d;
        const auto drain = [&] {
            while (cal.nextDated(d))
                got.push_back({d.ticket, msOf(d.date)});
        };
        CPtsCalendar::Picture last;
        int n = 0;
        for (int f = 0; f < 12; ++f) {
            const int64_t ms = f * 1000;
            const bool key = f % 5 == 0;
            if (key)
                cal.mapRead(dateOf(t0 + ms + (f >= 5 ? hour : 0)), f * 10000);
            cal.videoRead(pts + 90 * ms, pts + 90 * ms);
            if (f > 0)
                cal.picture(last, {});
            drain();
            last = CPtsCalendar::Picture{key, true, pts + 90 * ms, true, f * 10000};
            for (int a = 0; a < 50; ++a, ++n) {
                if (pause && f == 5 && a > 0 && a < 45)
                    continue;
                const int64_t at = ms + a * 20;
                const bool timed = pause ? f != 5 || a <= 45 : n % every == 0;
                cal.packet(0xC0, timed, timed ? pts + 90 * at : 0, 10, {});
                truth.push_back(t0 + at + (at >= 5000 ? hour : 0));
                stamped.push_back(timed);
                drain();
            }
        }
        cal.picture(last, {});
        cal.endOfInput();
        drain();
        ASSERT_EQ(got.size(), truth.size());
        for (size_t k = 0; k < got.size(); ++k) {
            ASSERT_EQ(got[k].first, k + 1);
            // Audio without a PTS whose stream had its times before any
            // picture was cut shows the first map's date (a second off at
            // most here); none is dated by the other clock.
            EXPECT_NEAR(got[k].second, truth[k], stamped[k] ? 1 : hour / 2) << "packet " << k;
        }
    }
}

} // namespace vl_test_PtsCalendarTest

namespace vl_test_PtsCalendarTest {

// Where the pictures cannot be cut (a stream cut before its parameter
// sets), the maps alone date the frames: maps before every picture carrying
// their GOP's date in whole seconds date from the first picture read behind
// that date, within the second they drop; and the first picture cut at
// last, with no map of its own, is dated from the map before the bytes no
// picture came of, by its time, not as that map's own picture.
TEST(PtsCalendar, MapsDateFromTheFirstPictureReadBehindTheirDateWhereNoneIsCut)
{
    const int64_t t0 = msOf(SPCalendar{2024, 5, 15, 10, 30, 0, 0}) + 434;
    const int64_t pts = 3600 * 90000;
    {
        CPtsCalendar cal;
        std::vector<int64_t> off;
        CPtsCalendar::Dated d;
        for (int k = 0; k < 100; ++k) {
            const int64_t key = t0 + 40 * (k - k % 25);
            cal.mapRead(dateOf(key - key % 1000), 1000 * k);
            cal.videoRead(pts + 3600 * k, pts + 3600 * k);
            cal.packet(0xC0, true, pts + 3600 * k, 10, {});
            while (cal.nextDated(d))
                off.push_back(msOf(d.date) - (t0 + 40 * int64_t(off.size())));
        }
        cal.endOfInput();
        while (cal.nextDated(d))
            off.push_back(msOf(d.date) - (t0 + 40 * int64_t(off.size())));
        ASSERT_EQ(off.size(), 100u);
        for (size_t k = 0; k < off.size(); ++k) {
            EXPECT_LE(off[k], 0) << "audio " << k;
            EXPECT_GT(off[k], -1000) << "audio " << k;
        }
    }
    {
        CPtsCalendar cal;
        cal.mapRead(dateOf(t0), 0);
        for (int k = 0; k <= 50; ++k)
            cal.videoRead(pts + 3600 * k, pts + 3600 * k);
        const CPtsCalendar::Picture first{true, true, pts + 3600 * 50, true, 50000, 2000};
        EXPECT_EQ(msOf(cal.picture(first, {})), t0 + 2000);
        const CPtsCalendar::Picture next{false, true, pts + 3600 * 51, true, 52000, 500};
        cal.videoRead(pts + 3600 * 51, pts + 3600 * 51);
        EXPECT_EQ(msOf(cal.picture(next, {})), t0 + 2040);
    }
}

} // namespace vl_test_PtsCalendarTest

namespace vl_test_PtsCalendarTest {

// Runs taken back into the one they stepped on from while others begun
// after them remain: a run no map dated stepped on far, two key frames
// stepped back from it and the pictures went back to it; a key frame whose
// map has it on the first run's line takes it back. Its date is its map's.
TEST(PtsCalendar, RunsTakenBackAmongOthersLeaveTheKeyFrameItsMapsDate)
{
    constexpr int64_t frame = 3600;
    constexpr int64_t second = 90000;
    const int64_t d0 = msOf(SPCalendar{2024, 5, 1, 10, 0, 0, 0});
    CPtsCalendar cal;
    int64_t at = 0;
    const auto pic = [&](bool key, int64_t t, const int64_t* map) {
        if (map)
            cal.mapRead(dateOf(*map), at);
        cal.videoRead(t, t);
        const CPtsCalendar::Picture p{key, true, t, true, at, 100};
        at += 100;
        return msOf(cal.picture(p, {}));
    };
    const int64_t t = 10 * second;
    pic(true, t, &d0);
    for (int k = 1; k < 5; ++k)
        pic(false, t + k * frame, nullptr);
    const int64_t ta = t + 4 * frame + 100 * second;
    for (int k = 0; k < 5; ++k)
        pic(k == 0, ta + k * frame, nullptr);
    const int64_t tx = ta + 4 * frame - 50 * second;
    for (int k = 0; k < 5; ++k)
        pic(k == 0, tx + k * frame, nullptr);
    const int64_t ty = tx + 4 * frame - 50 * second;
    for (int k = 0; k < 5; ++k)
        pic(k == 0, ty + k * frame, nullptr);
    pic(false, tx + 10 * frame, nullptr);
    pic(false, tx + 11 * frame, nullptr);
    const int64_t ra = ta + 16 * frame;
    pic(false, ra, nullptr);
    pic(false, ra + frame, nullptr);
    const int64_t tk = ra + 2 * frame;
    const int64_t date = d0 + (tk - t) / 90;
    EXPECT_EQ(pic(true, tk, &date), date);
}

} // namespace vl_test_PtsCalendarTest

namespace vl_test_PtsCalendarTest {

// Maps pair with the first time read behind them as they are read, and a
// picture the cutter held back pairs its map again when it comes out: the
// frames read since are dated by the newest map read before them, and the
// held pictures by their own. Where no picture is ever cut, B-frames shown
// before the key frame whose date their maps repeat pair none.
TEST(PtsCalendar, PairsGoByTheOrderTheMapsWereReadWhateverTheCutterHeldBack)
{
    constexpr int64_t frame = 3600;
    const int64_t pts = 3600 * 90000;
    const int64_t d0 = msOf(SPCalendar{2024, 5, 1, 10, 0, 0, 0});
    CPtsCalendar::Dated d;
    {
        // Four pictures of a GOP cut at its key frame, each behind a map
        // with the cut key frame's date, then the next key frame's map and
        // an audio packet 285 ms on; the cutter hands the pictures out after.
        CPtsCalendar cal;
        for (int k = 0; k < 4; ++k) {
            cal.mapRead(dateOf(d0), 1000 * k);
            cal.videoRead(pts + frame * (k + 1), pts + frame * (k + 1));
        }
        const int64_t key = pts + frame * 5;
        cal.mapRead(dateOf(d0 + 200), 4000);
        cal.videoRead(key, key);
        cal.packet(0xC0, true, key + 285 * 90, 10, {});
        for (int k = 0; k < 4; ++k)
            cal.picture({false, true, pts + frame * (k + 1), true, 1000 * k, 500}, {});
        cal.endOfInput();
        ASSERT_TRUE(cal.nextDated(d));
        EXPECT_EQ(msOf(d.date), d0 + 200 + 285);
    }
    {
        // Three pictures behind maps of their own dates, then the times
        // start again 8.9 s back behind a map of the next picture: the
        // three come out by their own maps.
        CPtsCalendar cal;
        for (int k = 0; k < 3; ++k) {
            cal.mapRead(dateOf(d0 + 40 * k), 1000 * k);
            cal.videoRead(pts + frame * k, pts + frame * k);
        }
        cal.mapRead(dateOf(d0 + 120), 3000);
        cal.videoRead(pts - 8900 * 90, pts - 8900 * 90);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(msOf(cal.picture({false, true, pts + frame * k, true, 1000 * k, 500}, {})), d0 + 40 * k);
    }
    {
        // No picture is cut: an open GOP's key frame, then the two B-frames
        // shown before it, every one behind a map of the key frame's date;
        // data stamped with the key frame's time.
        CPtsCalendar cal;
        const int64_t key = pts + 3 * frame;
        for (const int64_t t : {key, key - 2 * frame, key - frame, key + 3 * frame}) {
            cal.mapRead(dateOf(d0), 0);
            cal.videoRead(t, t);
        }
        cal.packet(0xBD, true, key, 10, {});
        cal.endOfInput();
        ASSERT_TRUE(cal.nextDated(d));
        EXPECT_EQ(msOf(d.date), d0);
    }
}

} // namespace vl_test_PtsCalendarTest
