// The calendar of a program stream's frames, fed the events the reader
// gives it (maps, the pictures' packets and their kinds, whole pictures a
// picture late, audio and data packets) for small scenarios with a known
// device clock: a writer at 25 pictures a second, a key frame every second
// with a map before it, a stream of audio packets muxed a little apart, and
// events in its time stamps and clock. Every frame's date is checked
// against the clock when it was captured.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/psstream/PtsCalendar.h"

namespace vl_test_PtsCalendarTest {

using namespace Zolva::StreamParser;

namespace {

constexpr int64_t kT0 = 1715769000000; // 2024-05-15 10:30:00 UTC
constexpr int64_t kHour = 3600000;
constexpr int64_t kWrapMs = (int64_t(1) << 33) / 90;

SPCalendar dateOf(int64_t ms)
{
    const time_t seconds = time_t(ms / 1000);
    struct tm t {};
    gmtime_r(&seconds, &t);
    return SPCalendar{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int32_t(ms % 1000)};
}

int64_t msOf(const SPCalendar& c)
{
    struct tm t {};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    return int64_t(timegm(&t)) * 1000 + c.millisecond;
}

// What the writer does over real time r (ms from the start): the PTS it
// writes for a frame captured at r (ms, before the wrap), and the device
// clock then.
struct Writer {
    // `kind`: 'v' picture, 'a' audio, 'd' data.
    std::function<int64_t(int64_t r, char kind, bool key)> pts = [](int64_t r, char, bool) { return kHour + r; };
    std::function<int64_t(int64_t r)> clock = [](int64_t r) { return kT0 + r; };
    // Maps: before key frames (with their own time), before every picture
    // with its own time, or before every picture with its key frame's.
    enum { keys, everyPicture, gopTime } maps = keys;
    int audioPace = 40;         // ms between audio packets (0: none)
    int64_t silentFrom = -1;    // no audio captured from here (ms) ...
    int64_t silentTo = -1;      // ... to here
    int audioLate = 0;          // muxed this much behind its time (ahead: negative)
    int audioStamp = 0;         // stamped this much after the pictures captured with it
    int untimedEvery = 0;       // every n-th audio packet has no PTS
    bool timedEvery = false;    // ... or only every n-th has one
    int64_t checkFrom = 0;      // frames captured before this (ms) go unchecked
    int dataPace = 0;           // ms between data packets (0: none)
    int64_t blankFrom = -1;     // no pictures captured from here (ms) ...
    int64_t blankTo = -1;       // ... to here; the first after is a key frame
    bool firstPacketTells = true; // the key frame's first packet shows its slice
    int pictures = 200;
};

struct Frame {
    char kind; // 'v' picture, 'a' audio, 'd' data
    int64_t mux;
    int64_t r;
    bool key = false;
};

// Feeds the writer's stream to a calendar and answers the frames whose
// date is off their clock by more than `slack` ms (those it leaves undated,
// before the first map, aside).
std::vector<std::string> wrongFrames(const Writer& w, int64_t slack = 1)
{
    std::vector<Frame> frames;
    bool afterBlank = false;
    for (int k = 0; k < w.pictures; ++k) {
        const int64_t r = int64_t(k) * 40;
        if (r >= w.blankFrom && r < w.blankTo) {
            afterBlank = true;
            continue;
        }
        frames.push_back(Frame{'v', r, r, k % 25 == 0 || afterBlank});
        afterBlank = false;
    }
    const int64_t end = int64_t(w.pictures) * 40;
    for (int64_t r = 0; w.audioPace > 0 && r < end; r += w.audioPace) {
        if (r < w.silentFrom || r >= w.silentTo)
            frames.push_back(Frame{'a', r + w.audioLate, r});
    }
    for (int64_t r = 10; w.dataPace > 0 && r < end; r += w.dataPace)
        frames.push_back(Frame{'d', r, r});
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.mux < b.mux; });

    CPtsCalendar cal;
    std::vector<std::string> wrong;
    std::deque<std::string> names;
    std::deque<int64_t> packetTruth;
    // A frame before the first map is not dated.
    const auto check = [&](const std::string& name, const SPCalendar& got, int64_t truth) {
        if (got.month == 0 || truth < kT0 + w.checkFrom)
            return;
        const int64_t off = msOf(got) - truth;
        if (off < -slack || off > slack)
            wrong.push_back(name + " off by " + std::to_string(off));
    };
    const auto drain = [&] {
        SPCalendar d;
        while (cal.nextDated(d)) {
            check(names.front(), d, packetTruth.front());
            names.pop_front();
            packetTruth.pop_front();
        }
    };
    const auto wrapped = [](int64_t t) { return ((t % kWrapMs) + kWrapMs) % kWrapMs; };
    bool havePicture = false;
    Frame last{};
    int64_t lastTime = 0;
    int64_t gopDate = 0;
    int audio = 0;
    for (const Frame& f : frames) {
        const int64_t stamp = f.kind == 'a' ? w.audioStamp : 0;
        const int64_t time = wrapped(w.pts(f.r, f.kind, f.key) + stamp);
        if (f.kind == 'v') {
            if (f.key)
                gopDate = w.clock(f.r);
            if (f.key || w.maps != Writer::keys)
                cal.mapRead(dateOf(w.maps == Writer::gopTime ? gopDate : w.clock(f.r)));
            cal.videoPacket(true, time);
            // The key frame's slice in the next packet of its picture.
            if (cal.judging() && !(f.key && !w.firstPacketTells))
                cal.judged(true, f.key);
            drain();
            // The picture before goes out once this one has begun.
            if (havePicture)
                check("picture at " + std::to_string(last.r), cal.picture(last.key, &lastTime, true, {}),
                      w.clock(last.r));
            cal.cutterFed();
            if (cal.judging()) {
                cal.judged(false, false);
                cal.videoPacket(true, time);
                cal.judged(true, f.key);
                cal.cutterFed();
                drain();
            }
            havePicture = true;
            last = f;
            lastTime = time;
            drain();
            continue;
        }
        const bool timed =
            f.kind == 'd' || w.untimedEvery == 0 || ((++audio % w.untimedEvery != 0) != w.timedEvery);
        cal.packet(f.kind == 'a' ? 0xC0 : 0xBD, timed, timed ? time : 0, {});
        names.push_back(std::string(1, f.kind) + " at " + std::to_string(f.r));
        packetTruth.push_back(w.clock(f.r + stamp));
        drain();
    }
    check("picture at " + std::to_string(last.r), cal.picture(last.key, &lastTime, true, {}), w.clock(last.r));
    cal.stopWaiting();
    drain();
    if (!names.empty())
        wrong.push_back(std::to_string(names.size()) + " packets never dated");
    return wrong;
}

} // namespace

// A key frame's map dates the frames of its run of time stamps from it by
// their PTS distance; a frame is dated from the dated picture nearest before
// it, so what was captured before a clock set keeps the clock before, also
// where it is muxed behind the map that sets it, and a picture behind a map
// of its own whose date the key frame's does not give tells a clock set
// there. Runs: the PTS starting again (whole, or the pictures alone), a
// glitch in one key frame's PTS, a GOP whose pictures ran ahead; the audio
// and data in them whether they stepped with the pictures or not, muxed
// behind them or ahead.
TEST(PtsCalendar, FramesAreDatedByTheirClock)
{
    const auto at = [](int64_t from, int64_t step) {
        return [from, step](int64_t r) { return kT0 + r + (r >= from ? step : 0); };
    };
    const auto restartAt = [](int64_t from, int64_t back, bool packetsToo = true) {
        return [from, back, packetsToo](int64_t r, char kind, bool) {
            return kHour + r - (r >= from && (kind == 'v' || packetsToo) ? back : 0);
        };
    };
    struct Row {
        const char* name;
        std::function<void(Writer&)> set;
    };
    const Row rows[] = {
        {"steady", [](Writer&) {}},
        {"the clock set an hour on at a key frame, audio muxed 300 ms behind",
         [&](Writer& w) {
             w.clock = at(2000, kHour);
             w.audioLate = 300;
         }},
        {"the clock set 2 s back at a key frame whose first packet shows no slice",
         [&](Writer& w) {
             w.clock = at(3000, -2000);
             w.firstPacketTells = false;
             w.dataPace = 500;
         }},
        {"maps before every picture, the clock set at a picture that is no key frame",
         [&](Writer& w) {
             w.maps = Writer::everyPicture;
             w.clock = at(2200, 400);
         }},
        {"maps before every picture with the GOP's time", [](Writer& w) { w.maps = Writer::gopTime; }},
        {"the PTS back an hour at a key frame, audio muxed 300 ms behind",
         [&](Writer& w) {
             w.pts = restartAt(2000, kHour);
             w.audioLate = 300;
         }},
        {"the PTS back an hour to just below the wrap, twice, audio muxed 300 ms ahead",
         [&](Writer& w) {
             w.pts = [](int64_t r, char, bool) { return 1000 + r - (r >= 2000 ? kHour : 0) - (r >= 5000 ? kHour : 0); };
             w.audioLate = -300;
             w.dataPace = 1000;
         }},
        {"the PTS back 500 ms, audio every 20 ms muxed 100 ms behind",
         [&](Writer& w) {
             w.pts = restartAt(3000, 500);
             w.audioPace = 20;
             w.audioLate = 100;
         }},
        {"the pictures' PTS alone back an hour", [&](Writer& w) { w.pts = restartAt(3000, kHour, false); }},
        {"the PTS back 9 s while the audio is silent for 2 s",
         [&](Writer& w) {
             w.pts = restartAt(4000, 9000);
             w.silentFrom = 3000;
             w.silentTo = 5000;
         }},
        {"the PTS back 9 s while the audio, stamped 20 ms below the pictures, is silent for 2 s",
         [&](Writer& w) {
             w.pts = restartAt(4000, 9000);
             w.audioStamp = -20;
             w.silentFrom = 2000;
             w.silentTo = 4000;
         }},
        {"the PTS back 9 s and 3.5 s more, the audio silent between and muxed 600 ms ahead",
         [&](Writer& w) {
             w.pts = [](int64_t r, char, bool) { return kHour + r - (r >= 4000 ? 9000 : 0) - (r >= 7000 ? 3500 : 0); };
             w.silentFrom = 2000;
             w.silentTo = 7000;
             w.audioLate = -600;
         }},
        {"audio every 5 s, the PTS back 9 s", [&](Writer& w) {
             w.pts = restartAt(4000, 9000);
             w.audioPace = 5000;
             w.pictures = 300;
         }},
        {"one key frame's PTS 10 s back",
         [](Writer& w) {
             w.pts = [](int64_t r, char kind, bool key) {
                 return kHour + r - (kind == 'v' && key && r == 2000 ? 10000 : 0);
             };
         }},
        {"one GOP's pictures and audio 1.5 s ahead, data at its own pace",
         [](Writer& w) {
             w.pts = [](int64_t r, char kind, bool) {
                 return kHour + r + (kind != 'd' && r >= 2000 && r < 3000 ? 1500 : 0);
             };
             w.dataPace = 250;
         }},
        {"every third audio packet without a PTS", [](Writer& w) { w.untimedEvery = 3; }},
        {"the PTS back to 0 while no pictures come for 2 s",
         [](Writer& w) {
             w.pts = [](int64_t r, char, bool) { return r >= 2000 ? r - 2000 : kHour + r; };
             w.blankFrom = 2000;
             w.blankTo = 4000;
         }},
        {"the pictures' PTS alone back an hour, every third audio packet without a PTS",
         [&](Writer& w) {
             w.pts = restartAt(3000, kHour, false);
             w.untimedEvery = 3;
         }},
        {"the PTS back an hour, audio muxed 300 ms behind, only every third audio packet with a PTS",
         [&](Writer& w) {
             w.pts = restartAt(2000, kHour);
             w.audioLate = 300;
             w.untimedEvery = 3;
             w.timedEvery = true;
             // Until its second time, nothing tells how far apart they come.
             w.checkFrom = 200;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Writer w;
        row.set(w);
        const std::vector<std::string> wrong = wrongFrames(w);
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front() << (wrong.size() > 1 ? ", then " + wrong[1] : std::string()) << (wrong.size() > 2 ? ", " + wrong[2] : std::string());
    }
}

// The end of input stops the waiting of the packets queued then, and of no
// packet queued after it: the next dated map's packets wait for its picture
// again (a file analyzer reads on after its end when asked for another
// range).
TEST(PtsCalendar, TheEndOfInputStopsOnlyTheWaitingOfThePacketsQueuedThen)
{
    for (bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a packet queued at the end" : "nothing queued at the end");
        CPtsCalendar cal;
        SPCalendar d;
        cal.mapRead(dateOf(kT0));
        cal.videoPacket(true, kHour);
        cal.judged(true, true);
        if (queued) {
            cal.mapRead(dateOf(kT0 + 1000));
            cal.packet(0xC0, true, kHour + 1010, {});
        }
        cal.stopWaiting();
        while (cal.nextDated(d)) {
        }
        EXPECT_EQ(cal.queued(), 0u);
        cal.mapRead(dateOf(kT0 + 2000));
        cal.packet(0xC0, true, kHour + 2010, {});
        EXPECT_FALSE(cal.nextDated(d));
        cal.videoPacket(true, kHour + 2000);
        cal.judged(true, true);
        ASSERT_TRUE(cal.nextDated(d));
        EXPECT_EQ(msOf(d), kT0 + 2010);
    }
}

// A key frame whose bytes never told its kind before the next picture
// began (an SEI of the writer's own in many packets): the packets behind its
// map wait for its cut frame, which dates them by the clock its map sets.
TEST(PtsCalendar, PacketsWaitForAKeyFrameOnlyItsCutFrameTells)
{
    CPtsCalendar cal;
    SPCalendar d;
    cal.mapRead(dateOf(kT0));
    cal.videoPacket(true, kHour);
    cal.judged(true, true);
    cal.cutterFed();
    // The clock set an hour on at the next key frame, whose first packet
    // brings the picture before it out of the cutter.
    const int64_t key = kHour + 1000;
    cal.mapRead(dateOf(kT0 + kHour + 1000));
    cal.videoPacket(true, key);
    cal.judged(false, false);
    cal.picture(true, &kHour, true, {});
    cal.cutterFed();
    cal.packet(0xC0, true, key + 10, {});
    const int64_t next = key + 40;
    cal.videoPacket(true, next);
    EXPECT_FALSE(cal.nextDated(d));
    EXPECT_EQ(msOf(cal.picture(true, &key, true, {})), kT0 + kHour + 1000);
    cal.cutterFed();
    ASSERT_TRUE(cal.nextDated(d));
    EXPECT_EQ(msOf(d), kT0 + kHour + 1010);

    // A picture whose cut frame never comes (dropped before the first key
    // frame, or of a codec without a cutter): the packets wait no longer
    // than the picture after the next.
    cal.mapRead(dateOf(kT0 + kHour + 2000));
    const int64_t lost = kHour + 2000;
    cal.videoPacket(true, lost);
    cal.judged(false, false);
    cal.cutterFed();
    cal.packet(0xC0, true, lost + 10, {});
    cal.videoPacket(true, lost + 40);
    cal.cutterFed();
    EXPECT_FALSE(cal.nextDated(d));
    cal.videoPacket(true, lost + 80);
    EXPECT_TRUE(cal.nextDated(d));
}

} // namespace vl_test_PtsCalendarTest
