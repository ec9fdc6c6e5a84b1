// vl_zvpsglitch: writes ZVPS streams whose PTS glitches around a key frame
// (see ZVPSGlitchStreams.h) over a grid of rates, GOPs, B-frames, audio
// habits and glitches, for comparing the dates of builds with vl_framelist.
//
//   vl_zvpsglitch write DIR [FIRST EVERY [SECONDS]]
//                              every case (or every EVERY-th from FIRST,
//                              each SECONDS long) as
//                              DIR/N.zvps, its true times as DIR/N.truth
//                              ("v|a TRUE_MS glitched after", a line per
//                              pack) and DIR/cases.txt
//   vl_zvpsglitch cases        the cases' descriptions
//   vl_zvpsglitch marks FIRST EVERY
//                              a line per case of a mark per frame: - for
//                              a glitched one, v or a for a picture or an
//                              audio frame dated right, V or A wrong
//   vl_zvpsglitch check [CASE | FIRST EVERY]
//                              reads every case (or every EVERY-th from
//                              FIRST) with this build's reader and prints
//                              the cases with frames dated wrong; one CASE
//                              frame by frame
//
// A frame is dated right when its date lies within the second before its
// true time (maps carry whole seconds).
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mediaparser/streamanalzyer/LogicData.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/tests/ZVPSGlitchStreams.h"
#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"

using namespace Zolva::StreamParser;
using ZVPSGlitch::AudioEntry;
using ZVPSGlitch::Case;
using ZVPSGlitch::GlitchAt;

namespace {

constexpr int64_t kStartMs = 1715767200123; // 2024-05-15 10:00:00.123 UTC

std::vector<Case> grid()
{
    std::vector<Case> out;
    struct Entry {
        AudioEntry entry;
        int every;
    };
    const Entry entries[] = {{AudioEntry::kEveryMap, 0},        {AudioEntry::kEveryNth, 1},
                             {AudioEntry::kEveryNth, 10},       {AudioEntry::kEveryNth, 25},
                             {AudioEntry::kEveryNth, 100},      {AudioEntry::kEveryMapAndNth, 25},
                             {AudioEntry::kFirstMapOnly, 0}};
    struct B {
        int b;
        bool open;
    };
    for (int fps : {25, 30, 15, 10})
        for (int gopTenths : {5, 10, 20, 40})
            for (B b : {B{0, false}, B{2, false}, B{2, true}})
                for (int audioTicks : {5760, 1920, 3600})
                    for (const Entry& e : entries)
                        for (int mux : {-300, 0, 150, 500})
                            for (int64_t glitchMs : {-2000, -1000, -3000, 2000, -1500})
                                for (int at = 0; at < 2; ++at)
                                    for (int pictures : {1, 2})
                                        for (int audio : {0, 1, 2}) {
                                            if (at == 0 && audio > 0)
                                                continue;
                                            Case c;
                                            c.fps = fps;
                                            c.gop = std::max(1, fps * gopTenths / 10);
                                            c.bFrames = b.b;
                                            c.openGop = b.open;
                                            c.audioTicks = audioTicks;
                                            c.audioEntry = e.entry;
                                            c.audioEvery = e.every ? e.every : 25;
                                            c.audioMuxMs = mux;
                                            c.glitchMs = glitchMs;
                                            c.at = at ? GlitchAt::kKeyAndAudio : GlitchAt::kBeforeKey;
                                            c.pictures = pictures;
                                            c.audio = audio;
                                            c.glitchKey = 3;
                                            c.seconds = std::max(12, gopTenths * 7 / 10);
                                            out.push_back(c);
                                        }
    return out;
}

class Collect : public IFrameCallBack {
public:
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        frames.push_back(*info);
        return 0;
    }
    std::vector<SP_FRAME_INFO> frames;
};

int64_t dateMs(const SP_FRAME_INFO& i)
{
    SPCalendar c{i.year, i.month, i.day, i.hour, i.minute, i.second, i.millisecond};
    return calendarToTime(c) * 1000 + i.millisecond;
}

// `only`: one case, listed frame by frame; else every `of`-th case from
// `first`. `marks`: a line per case of one mark per frame instead (- for a
// glitched frame; v or a for a picture or audio frame dated right, V or A
// wrong), for comparing builds.
int check(const char* only, size_t first, size_t of, bool marks = false)
{
    const std::vector<Case> cases = grid();
    size_t wrongCases = 0;
    for (size_t n = first; n < cases.size(); n += of) {
        if (only && std::to_string(n) != only)
            continue;
        const ZVPSGlitch::Stream s = ZVPSGlitch::write(cases[n], kStartMs);
        CZVPSStream reader;
        CLogicData window;
        window.init();
        Collect sink;
        if (window.setInput(s.bytes.data(), int(s.bytes.size())) == 0)
            reader.ParseData(&window, &sink);
        reader.FlushData(&window, &sink);
        if (sink.frames.size() != s.frames.size()) {
            std::printf("%zu: %zu frames for %zu\n", n, sink.frames.size(), s.frames.size());
            continue;
        }
        if (marks) {
            std::string line;
            for (size_t k = 0; k < s.frames.size(); ++k) {
                const int64_t late = dateMs(sink.frames[k]) - s.frames[k].trueMs;
                const bool right = late > -1000 && late <= 0;
                line += s.frames[k].glitched ? '-' : s.frames[k].video ? (right ? 'v' : 'V') : (right ? 'a' : 'A');
            }
            std::printf("%zu: %s\n", n, line.c_str());
            continue;
        }
        int audioAfter = 0, picturesAfter = 0, before = 0;
        int64_t worst = 0;
        for (size_t k = 0; k < s.frames.size(); ++k) {
            const ZVPSGlitch::Frame& f = s.frames[k];
            const int64_t late = dateMs(sink.frames[k]) - f.trueMs;
            if (only)
                std::printf("%5zu %c %s%s late %" PRId64 "\n", k, f.video ? 'v' : 'a', f.glitched ? "G" : " ",
                            f.after ? "A" : " ", late);
            if (f.glitched || (late > -1000 && late <= 0))
                continue;
            (f.after ? (f.video ? picturesAfter : audioAfter) : before)++;
            if (f.after && !f.video && std::llabs(late) > std::llabs(worst))
                worst = late;
        }
        if (audioAfter || picturesAfter || before) {
            ++wrongCases;
            std::printf("%zu: audio after %d (worst %" PRId64 " ms), pictures after %d, others %d: %s\n", n,
                        audioAfter, worst, picturesAfter, before, ZVPSGlitch::describe(cases[n]).c_str());
        }
    }
    if (!marks)
        std::printf("%zu of %zu cases with frames dated wrong\n", wrongCases, cases.size());
    return 0;
}

int writeAll(const std::string& dir, size_t first, size_t of, int seconds)
{
    std::vector<Case> cases = grid();
    std::ofstream list(dir + "/cases.txt");
    for (size_t n = first; n < cases.size(); n += of) {
        if (seconds > 0)
            cases[n].seconds = seconds;
        const ZVPSGlitch::Stream s = ZVPSGlitch::write(cases[n], kStartMs);
        std::ofstream(dir + "/" + std::to_string(n) + ".zvps", std::ios::binary)
            .write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
        std::ofstream truth(dir + "/" + std::to_string(n) + ".truth");
        for (const ZVPSGlitch::Frame& f : s.frames)
            truth << (f.video ? 'v' : 'a') << ' ' << f.trueMs << ' ' << int(f.glitched) << ' ' << int(f.after) << '\n';
        list << n << ": " << ZVPSGlitch::describe(cases[n]) << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
        if (argc >= 5)
            return writeAll(argv[2], std::strtoul(argv[3], nullptr, 10), std::max(1ul, std::strtoul(argv[4], nullptr, 10)),
                            argc >= 6 ? std::atoi(argv[5]) : 0);
        return writeAll(argv[2], 0, 1, 0);
    }
    if (argc >= 2 && std::strcmp(argv[1], "cases") == 0) {
        const std::vector<Case> cases = grid();
        for (size_t n = 0; n < cases.size(); ++n)
            std::printf("%zu: %s\n", n, ZVPSGlitch::describe(cases[n]).c_str());
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "marks") == 0)
        return check(nullptr, std::strtoul(argv[2], nullptr, 10), std::max(1ul, std::strtoul(argv[3], nullptr, 10)), true);
    if (argc >= 2 && std::strcmp(argv[1], "check") == 0) {
        if (argc >= 4)
            return check(nullptr, std::strtoul(argv[2], nullptr, 10), std::max(1ul, std::strtoul(argv[3], nullptr, 10)));
        return check(argc >= 3 ? argv[2] : nullptr, 0, 1);
    }
    std::fprintf(stderr, "usage: %s write DIR [FIRST EVERY [SECONDS]] | cases | check [CASE | FIRST EVERY]\n", argv[0]);
    return 2;
}
