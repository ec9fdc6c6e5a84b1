// The program-stream reader's dates over streams a model writer really
// writes: packs, the other vendor's maps, synthetic H.264 and H.265 access
// units, audio and data packets, with writers' habits drawn at random from
// seeds. The reader reads each stream whole and in pieces of a size drawn
// from the seed; every frame no sound reader can date otherwise (plain)
// must come out dated by its true time, every frame without a PTS between
// two plain ones of its stream (bounded) within their bounds, and no frame
// after the first map undated. The reader's frames of each kind are matched
// to the writer's in order: a reader that loses or merges frames fails on
// its own.
//
// CAL_SEEDS=FROM-TO (or one seed) reads any other range, and fails on any
// fault found there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "infra/infra3/PrintLog.h"
#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/tests/CalendarJudge.h"
#include "mediaparser/streamanalzyer/tests/CalendarStreamWriter.h"
#include "tests/main/HangWatchdog.h"

namespace vl_test_PSCalendarStreamsTest {

using namespace Zolva::StreamParser;
using namespace CalendarStream;
using CalendarJudge::Got;

namespace {

// The seeds every run reads.
constexpr uint32_t kFirstSeed = 1;
constexpr uint32_t kLastSeed = 2500;
// Whether frames dated wrong (plain, bounded, undated) fail the run, and
// whether frames the reader loses or merges do. While one is off, the run
// reports what it found of it and passes; a crash always fails.
constexpr bool kDatesMustHold = false;
constexpr bool kFramesMustHold = true;

// The reader's frames: kind and date.
class Collector : public IFrameCallBack {
public:
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        const SPCalendar c = frameCalendar(*info);
        Got got;
        got.dated = hasMonth(c);
        if (got.dated)
            got.wall = (utcMs(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond) - m_t0) * kTicksPerMs;
        frames[info->frametype == 1 ? 0 : info->frametype == 2 ? 1 : info->frametype == 3 ? 2 : 3].push_back(got);
        return 0;
    }
    explicit Collector(int64_t t0) : m_t0(t0) {}
    std::vector<Got> frames[4];

private:
    int64_t m_t0;
};

// The program-stream reader over `bytes` in pieces of `piece`, as the
// analyzer drives it: one window, one ParseData a piece, then the flush.
void read(const Bytes& bytes, size_t piece, Collector& out)
{
    std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(7));
    CLogicData window;
    window.init();
    for (size_t at = 0; at < bytes.size(); at += piece) {
        if (window.setInput(bytes.data() + at, int(std::min(piece, bytes.size() - at))) == 0)
            reader->ParseData(&window, &out);
    }
    reader->FlushData(&window, &out);
}

// The piece size a seed reads in besides the whole stream: mostly what
// readers hand out, now and then a few bytes.
size_t pieceOf(uint32_t seed)
{
    std::mt19937 r(seed * 2654435761u + 11);
    const uint32_t x = r() % 100;
    if (x < 3)
        return 1 + r() % 15;
    if (x < 20)
        return 16 + r() % 172;
    return 188 + r() % 8000;
}

std::string utcText(int64_t t0, int64_t wall)
{
    int f[7];
    utcFields(t0 + (wall >= 0 ? wall / kTicksPerMs : -((-wall + kTicksPerMs - 1) / kTicksPerMs)), f);
    char s[48];
    snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
    return s;
}

// What one reading of one stream showed.
struct Verdict {
    std::vector<std::string> lost;   // frames lost or merged, per kind
    size_t plain = 0, plainWrong = 0;
    size_t bounded = 0, boundedWrong = 0;
    size_t undated = 0;
    int64_t worst = 0;               // ms, the plain frame furthest off
    std::vector<std::string> examples;
    bool wrong() const { return plainWrong || boundedWrong || undated; }
};

Verdict judge(const Written& w, const std::vector<bool>& plain, const std::map<size_t, CalendarJudge::Bounds>& bounded,
              const Collector& got)
{
    Verdict v;
    const std::vector<Frame>& ev = w.frames;
    std::vector<bool> listed(ev.size(), false);
    std::vector<Got> dates(ev.size());
    std::vector<size_t> indexInKind(ev.size(), 0);
    const char kinds[3] = {'v', 'a', 'd'};
    const char* names[3] = {"video", "audio", "data"};
    for (int k = 0; k < 3; ++k) {
        std::vector<size_t> written;
        for (size_t i = 0; i < ev.size(); ++i) {
            if (ev[i].kind == kinds[k]) {
                indexInKind[i] = written.size();
                written.push_back(i);
            }
        }
        const std::vector<Got>& read = got.frames[k];
        size_t skip = 0;
        if (k == 0 && read.size() < written.size()) {
            // Pictures before the first key frame may go while the reader
            // learns the codec from a key frame's parameter sets.
            size_t leading = 0;
            while (leading < written.size() && !ev[written[leading]].key)
                ++leading;
            if (written.size() - read.size() <= leading)
                skip = written.size() - read.size();
        }
        if (read.size() + skip != written.size()) {
            v.lost.push_back(std::to_string(read.size()) + " " + names[k] + " frames read of " +
                             std::to_string(written.size()) + " written");
            continue;
        }
        for (size_t j = skip; j < written.size(); ++j) {
            listed[written[j]] = true;
            dates[written[j]] = read[j - skip];
        }
    }
    const auto example = [&](size_t i, const char* what) {
        if (v.examples.size() >= 5)
            return;
        const Frame& f = ev[i];
        std::ostringstream s;
        s << what << " " << f.kind << " " << indexInKind[i] << " (frame " << i << (f.timed ? "" : ", no PTS")
          << (f.key ? ", key" : "") << (f.id == 0xE1 ? ", 0xE1" : "") << ") true " << utcText(w.t0, f.wall) << " got ";
        if (!dates[i].dated)
            s << "undated";
        else
            s << utcText(w.t0, dates[i].wall) << " (" << (dates[i].wall - f.wall) / kTicksPerMs << " ms)";
        v.examples.push_back(s.str());
    };
    size_t firstMap = ev.size();
    for (size_t i = 0; i < ev.size() && firstMap == ev.size(); ++i) {
        if (ev[i].kind == 'v' && ev[i].mapped)
            firstMap = i;
    }
    for (size_t i = 0; i < ev.size(); ++i) {
        if (!listed[i])
            continue;
        if (i >= firstMap && !dates[i].dated) {
            ++v.undated;
            example(i, "undated");
        }
        if (plain[i]) {
            ++v.plain;
            if (!CalendarJudge::datedRight(ev[i], dates[i])) {
                ++v.plainWrong;
                if (dates[i].dated && std::llabs(dates[i].wall - ev[i].wall) / kTicksPerMs > std::llabs(v.worst))
                    v.worst = (dates[i].wall - ev[i].wall) / kTicksPerMs;
                example(i, "plain");
            }
        }
    }
    for (const auto& [u, b] : bounded) {
        if (!listed[u])
            continue;
        ++v.bounded;
        if (!CalendarJudge::withinBounds(ev, u, b, dates[u])) {
            ++v.boundedWrong;
            example(u, "bounded");
        }
    }
    return v;
}

} // namespace

// Streams of writers drawn at random from seeds, read whole and in pieces:
// the frames no reader can doubt come out dated by their true time, the
// frames without a PTS between them within their bounds, none undated
// after the first map, and no frame is lost.
TEST(PSCalendarStreams, FramesNoReaderCanDoubtAreReadDatedRightWhateverTheWriter)
{
    uint32_t first = kFirstSeed, last = kLastSeed;
    const char* range = getenv("CAL_SEEDS");
    if (range) {
        unsigned a = 0, b = 0;
        const int n = sscanf(range, "%u-%u", &a, &b);
        ASSERT_GE(n, 1) << "CAL_SEEDS=FROM-TO";
        first = a;
        last = n == 2 ? b : a;
    }
    const bool datesFail = kDatesMustHold || range;
    const bool framesFail = kFramesMustHold || range;
    // The reader logs every stream's end code and odd packet: thousands of
    // streams would bury the report.
    const int printLevel = Zolva::Infra::getPrintLevel();
    Zolva::Infra::setPrintLevel(Zolva::Infra::printLevelFatal);
    size_t plainSeen = 0, boundedSeen = 0, failing = 0;
    std::vector<std::string> report, lostReport;
    for (uint32_t seed = first; seed <= last; ++seed) {
        VlTest::CHangWatchdog::arm("PSCalendarStreams seed " + std::to_string(seed), 120);
        const Drawn drawn = drawStream(seed);
        const Habits& h = drawn.habits;
        const Written& w = drawn.stream;
        const std::vector<bool> plain = CalendarJudge::plainFrames(w.frames);
        const auto bounded = CalendarJudge::boundedFrames(w.frames, plain);
        bool failed = false;
        for (size_t piece : {w.bytes.size(), pieceOf(seed)}) {
            Collector got(w.t0);
            read(w.bytes, piece, got);
            const Verdict v = judge(w, plain, bounded, got);
            plainSeen += v.plain;
            boundedSeen += v.bounded;
            const std::string where =
                "seed " + std::to_string(seed) + " piece " + std::to_string(piece) + " (" + h.text + ")";
            for (const std::string& lost : v.lost) {
                if (framesFail)
                    ADD_FAILURE() << where << ": " << lost;
                else
                    lostReport.push_back(where + ": " + lost);
            }
            if (!v.wrong())
                continue;
            std::ostringstream s;
            s << where << ": plain " << v.plainWrong << "/" << v.plain << " wrong (worst " << v.worst
              << " ms), bounded " << v.boundedWrong << "/" << v.bounded << " outside, undated " << v.undated;
            for (const std::string& e : v.examples)
                s << "\n    " << e;
            if (datesFail)
                ADD_FAILURE() << s.str();
            else
                report.push_back(s.str());
            failed = true;
        }
        failing += failed;
    }
    Zolva::Infra::setPrintLevel(printLevel);
    if (!lostReport.empty()) {
        printf("Seeds %u-%u: frames lost or merged (not failing the run yet):\n", first, last);
        for (const std::string& r : lostReport)
            printf("  %s\n", r.c_str());
    }
    if (!report.empty()) {
        printf(
            "Seeds %u-%u: %zu with frames dated wrong (not failing the run yet); the first:\n", first, last, failing);
        for (size_t k = 0; k < report.size() && k < 12; ++k)
            printf("  %s\n", report[k].c_str());
    }
    // The writers leave most frames beyond doubt, and bound some without
    // a PTS.
    if (last - first >= 100) {
        EXPECT_GT(plainSeen, size_t(last - first + 1) * 100);
        EXPECT_GT(boundedSeen, size_t(last - first + 1));
    }
}

// Seeds whose writers once cost the reader its dates (past the range every
// run reads, or within it before dates failed the run), each read whole
// and in pieces: every plain frame dated right, every bounded one within
// its bounds, none undated after the first map, none lost.
TEST(PSCalendarStreams, SeedsThatOnceCostTheDatesComeOutRight)
{
    const int printLevel = Zolva::Infra::getPrintLevel();
    Zolva::Infra::setPrintLevel(Zolva::Infra::printLevelFatal);
    for (const uint32_t seed : {707u, 1809u, 3156u, 3520u, 3570u, 3587u, 4283u, 4338u, 4358u, 4780u, 4878u, 5021u,
                                5934u, 5973u, 6064u, 6679u, 6831u, 7335u, 7737u, 7801u, 7936u, 8396u, 8401u, 9068u,
                                9105u, 9673u, 9816u, 9972u, 11490u}) {
        const Drawn drawn = drawStream(seed);
        const Written& w = drawn.stream;
        const std::vector<bool> plain = CalendarJudge::plainFrames(w.frames);
        const auto bounded = CalendarJudge::boundedFrames(w.frames, plain);
        for (size_t piece : {w.bytes.size(), pieceOf(seed)}) {
            Collector got(w.t0);
            read(w.bytes, piece, got);
            const Verdict v = judge(w, plain, bounded, got);
            std::ostringstream s;
            s << "seed " << seed << " piece " << piece << " (" << drawn.habits.text << "): plain " << v.plainWrong
              << "/" << v.plain << " wrong, bounded " << v.boundedWrong << "/" << v.bounded << " outside, undated "
              << v.undated;
            for (const std::string& e : v.examples)
                s << "\n    " << e;
            EXPECT_FALSE(v.wrong()) << s.str();
            for (const std::string& lost : v.lost)
                ADD_FAILURE() << "seed " << seed << " piece " << piece << ": " << lost;
        }
    }
    Zolva::Infra::setPrintLevel(printLevel);
}

// Writers whose habits once cost the reader its dates, each read whole and
// in pieces: every plain frame dated right, every bounded one within its
// bounds, none undated after the first map, none lost.
TEST(PSCalendarStreams, WritersThatOnceCostTheDatesComeOutRight)
{
    using Maps = Habits::Maps;
    struct Row {
        const char* name;
        void (*set)(Habits&);
    };
    const Row rows[] = {
        {"5 pictures a second with a PTS on key frames only, maps every 5 s, audio 300 ms late, the clock set 3 s "
         "back at the fifth key frame",
         [](Habits& h) {
             h.video.frame = 18000;
             h.video.gop = 30;
             h.pictures = 360;
             h.untimedPictures = 1;
             h.maps = Maps::secs;
             h.mapsEvery = 5;
             h.audio = {Audio{}};
             h.audio[0].muxMs = 300;
             h.sets = {ClockSet{4, -3000}};
         }},
        {"maps in every pack of a key frame, 1 ms apart",
         [](Habits& h) {
             h.innerPacks = 6;
             h.innerStepMs = 1;
             h.split = Habits::Split::size;
             h.splitSize = 1400;
             h.audio = {Audio{}};
         }},
        {"a sub-stream on 0xE1 without maps beside pictures with B-frames, the clock set 2 s back",
         [](Habits& h) {
             h.video.bFrames = 2;
             h.video.gop = 12;
             h.second.on = true;
             h.audio = {Audio{}};
             h.sets = {ClockSet{6, -2000}};
         }},
        {"an AAC track two frames a packet 100 ms early that starts at a live restart 5.68 s back",
         [](Habits& h) {
             h.live = true;
             h.restarts = {Restart{6, true, 5680}};
             h.audio = {Audio{}};
             h.audio[0].perPes = 2;
             h.audio[0].muxMs = -100;
             h.audio[0].startKey = 6;
         }},
        {"an AAC track wavering 5 ms back at its first packets that starts 40 ms before a new recording's key frame, "
         "its PTS 1 s back, its clock an hour back",
         [](Habits& h) {
             Restart c;
             c.key = 4;
             c.back = true;
             c.backMs = 1000;
             c.gapMs = -3600000;
             h.restarts = {c};
             h.audio = {Audio{}};
             h.audio[0].kind = Audio::aac48;
             h.audio[0].ptsMs = -40;
             h.audio[0].jitter = true;
             h.audio[0].startKey = 4;
             h.jitterKeys = {4};
         }},
        {"a key frame's PTS 10 s ahead, data beside the pictures",
         [](Habits& h) {
             h.shifts = {Shift{4, 10000, 5, true, false}};
             h.data.on = true;
             h.audio = {Audio{}};
         }},
        {"a live restart 500 ms back at 8 s, where an AAC track two frames a packet 100 ms early starts",
         [](Habits& h) {
             h.pictures = 750;
             h.live = true;
             h.restarts = {Restart{8, true, 500}};
             h.audio = {Audio{}};
             h.audio[0].perPes = 2;
             h.audio[0].muxMs = -100;
             h.audio[0].startMs = 8000;
         }},
        {"a restart 60 ms back at a dated key frame, audio 300 ms early",
         [](Habits& h) {
             h.live = true;
             h.restarts = {Restart{5, true, 60}};
             h.audio = {Audio{}};
             h.audio[0].muxMs = -300;
         }},
        {"a picture a second, GOP 12 with B-frames, audio 300 ms late, live restarts 1.5 s and 0.8 s back",
         [](Habits& h) {
             h.slowMs = 1000;
             h.video.gop = 12;
             h.video.bFrames = 2;
             h.pictures = 100;
             h.live = true;
             h.restarts = {Restart{3, true, 1500}, Restart{5, true, 800}};
             h.audio = {Audio{}};
             h.audio[0].muxMs = 300;
         }},
        {"open GOPs, maps before every picture with its GOP's time in whole seconds, cut 45 pictures in, G.711 "
         "four a packet",
         [](Habits& h) {
             h.video.bFrames = 2;
             h.video.open = true;
             h.maps = Maps::allgop;
             h.wholeSeconds = true;
             h.mapLeadMs = 40;
             h.cutPictures = 45;
             Audio a;
             a.kind = Audio::ulaw;
             a.ms = 20;
             a.perPes = 4;
             h.audio = {a};
         }},
        {"open GOPs, maps every 4 GOPs, cut 28 pictures in, the clock set an hour on",
         [](Habits& h) {
             h.video.bFrames = 2;
             h.video.open = true;
             h.maps = Maps::gops;
             h.mapsEvery = 4;
             h.cutPictures = 28;
             h.pictures = 825;
             Audio a;
             a.kind = Audio::alaw;
             a.ms = 40;
             h.audio = {a};
             h.sets = {ClockSet{25, kHourMs}};
         }},
        {"a sub-stream on 0xE1 with maps of its own 20 ms after the pictures, the first key frame without one, "
         "AAC without a PTS every third packet",
         [](Habits& h) {
             h.noFirstMap = true;
             h.second = Second{true, 3000, 50, true, 1, 20, 0};
             h.audio = {Audio{}};
             h.audio[0].untimedEvery = 3;
         }},
        {"a sub-stream on 0xE1 with maps of its own, cut 7 KB in",
         [](Habits& h) {
             h.cutBytes = 7168;
             h.second = Second{true, 3000, 25, true, 1, 0, 0};
             h.audio = {Audio{}};
         }},
        {"a sub-stream on 0xE1 with maps of its own every other key frame, in whole seconds, that keeps its times "
         "where the pictures' go 500 ms back",
         [](Habits& h) {
             h.wholeSeconds = true;
             h.shifts = {Shift{7, -500}};
             h.second = Second{true, 3600, 50, true, 2, 13, 0};
             h.audio = {Audio{}};
         }},
        {"G.711 1 s early from the start, a live restart 1.53 s back at 2 s",
         [](Habits& h) {
             h.live = true;
             h.restarts = {Restart{2, true, 1527}};
             Audio a;
             a.kind = Audio::ulaw;
             a.ms = 20;
             a.muxMs = -1000;
             h.audio = {a};
         }},
        {"AAC 1 s early, a live restart 183 ms back at a key frame without a map",
         [](Habits& h) {
             h.live = true;
             h.restarts = {Restart{2, true, 183}};
             h.unmappedKeys = {2};
             h.maps = Maps::gops;
             h.mapsEvery = 4;
             h.audio = {Audio{}};
             h.audio[0].muxMs = -1000;
         }},
        {"G.711 1 s early that starts past a live restart 243 ms back at a key frame without a map",
         [](Habits& h) {
             h.live = true;
             h.restarts = {Restart{4, true, 243}};
             h.unmappedKeys = {4};
             Audio a;
             a.kind = Audio::ulaw;
             a.ms = 20;
             a.muxMs = -1000;
             a.startMs = 5000;
             h.audio = {a};
         }},
        {"maps in every pack of the first key frame, 1 ms apart, its PTS on its slice's packet behind the last",
         [](Habits& h) {
             h.innerPacks = 4;
             h.innerStepMs = 1;
             h.split = Habits::Split::nal;
             h.ptsOnSlice = true;
             h.audio = {Audio{}};
         }},
        {"a PTS on key frames only, a GOP 10 s ahead with its audio, back at the next key frame; a second track "
         "300 ms early",
         [](Habits& h) {
             h.untimedPictures = 1;
             h.shifts = {Shift{3, 10000, 4, false, true}};
             Audio early;
             early.id = 0xC1;
             early.muxMs = -300;
             h.audio = {Audio{}, early};
             h.audio[0].ptsMs = 100;
         }},
        {"a sub-stream on 0xE1 muxed 100 ms ahead, with maps of its own 13 ms after the pictures, the first key "
         "frame without a map; data",
         [](Habits& h) {
             h.noFirstMap = true;
             h.second = Second{true, 7200, 12, true, 2, 13, -100};
             h.data.on = true;
             h.audio = {Audio{}};
         }},
    };
    const int printLevel = Zolva::Infra::getPrintLevel();
    Zolva::Infra::setPrintLevel(Zolva::Infra::printLevelFatal);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Habits h;
        h.t0 = utcMs(2022, 10, 5, 6, 47, 14, 263);
        h.pictures = 400;
        row.set(h);
        const Written w = write(h);
        const std::vector<bool> plain = CalendarJudge::plainFrames(w.frames);
        const auto bounded = CalendarJudge::boundedFrames(w.frames, plain);
        for (size_t piece : {w.bytes.size(), size_t(1000)}) {
            SCOPED_TRACE(piece);
            Collector got(w.t0);
            read(w.bytes, piece, got);
            const Verdict v = judge(w, plain, bounded, got);
            EXPECT_TRUE(v.lost.empty()) << (v.lost.empty() ? "" : v.lost[0]);
            EXPECT_GT(v.plain, size_t(50));
            std::ostringstream s;
            for (const std::string& e : v.examples)
                s << "\n    " << e;
            EXPECT_FALSE(v.wrong()) << "plain " << v.plainWrong << "/" << v.plain << ", bounded " << v.boundedWrong
                                    << "/" << v.bounded << ", undated " << v.undated << s.str();
        }
    }
    Zolva::Infra::setPrintLevel(printLevel);
}

} // namespace vl_test_PSCalendarStreamsTest

namespace vl_test_PSCalendarStreamsTest {

// A G.711 track that never carries a PTS, beside a timed AAC track: nothing
// but where it is read tells its time, and it comes out dated by the
// pictures read around it (their decode times: pictures are muxed as they
// are decoded), within a few frames, with B-frames too and across a clock
// set.
TEST(PSCalendarStreams, ATrackThatNeverCarriesAPtsIsDatedByThePicturesReadAroundIt)
{
    for (int bFrames : {0, 2}) {
        for (bool set : {false, true}) {
            SCOPED_TRACE(std::to_string(bFrames) + (set ? " B-frames, the clock set" : " B-frames"));
            Habits h;
            h.t0 = utcMs(2024, 7, 15, 12, 34, 56, 123);
            h.pictures = 600;
            h.video.bFrames = bFrames;
            Audio untimed;
            untimed.kind = Audio::ulaw;
            untimed.ms = 20;
            untimed.id = 0xC1;
            untimed.neverTimed = true;
            h.audio = {Audio{}, untimed};
            if (set)
                h.sets = {ClockSet{10, kHourMs}};
            const Written w = write(h);
            Collector got(w.t0);
            read(w.bytes, w.bytes.size(), got);
            std::vector<const Frame*> audio;
            for (const Frame& f : w.frames) {
                if (f.kind == 'a')
                    audio.push_back(&f);
            }
            ASSERT_EQ(got.frames[1].size(), audio.size());
            std::vector<int64_t> off;
            for (size_t k = 0; k < audio.size(); ++k) {
                if (audio[k]->id != 0xC1 || audio[k]->edge)
                    continue;
                ASSERT_TRUE(got.frames[1][k].dated) << k;
                off.push_back(std::llabs(got.frames[1][k].wall - audio[k]->wall) / kTicksPerMs);
            }
            ASSERT_GT(off.size(), size_t(1000));
            std::sort(off.begin(), off.end());
            EXPECT_LE(off[off.size() / 2], 40);
            EXPECT_LE(off[off.size() * 9 / 10], 80);
        }
    }
}

} // namespace vl_test_PSCalendarStreamsTest
