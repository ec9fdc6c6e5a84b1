// CPtsCalendar: dates the pictures, audio and data of a program stream whose
// maps carry the device clock. A map dates the picture behind it; every
// other frame is dated from an anchor, a dated picture, by its PTS distance
// from it.
//
// The rules, each where it is built:
// 1. Runs (placePicture). The pictures' time stamps go on in runs. A key
//    frame whose time steps back, or more than a second on, begins a run:
//    the PTS started again, a glitch, a stretch run ahead. A picture that
//    steps that far and lands where an earlier run would be by now goes
//    back to it (the glitch or the stretch is over). The pictures' clock
//    counts their progress: each step on within a run, a frame at a run's
//    beginning. It places every run on one line of time.
// 2. Anchors (picture). A key frame behind a dated map is an anchor; so is
//    another picture behind one whose date is neither its key frame's (a
//    writer repeating the GOP's time) nor the one the anchors give it
//    (within a second where the maps carry whole seconds): a clock set.
// 3. Dates (dateIn). A frame is dated from the anchor of its run nearest
//    before its time (the first after, before them all). A run without one
//    goes on from the run it began from: by the PTS where it stepped on (a
//    gap in the pictures looks alike), by the pictures' clock where it
//    stepped back (time does not).
// 4. Packets' runs (bestRun). An audio or data packet lies in the run where
//    its lag (how far the pictures' clock was past its time when it was
//    read) comes nearest its stream's usual lag; its stream's own run wins
//    unless another comes nearer by more than a slack.
// 5. Waiting (frontWaits). A packet waits while a map read before it has a
//    picture that may date it and that picture is not known, and while its
//    stream broke off and no run gives it its usual lag (a step the pictures
//    have not taken yet) - until they take it, or the pictures or the
//    packets go on 3 s, or the input ends, or too many wait. Packets come out
//    in the order read.
// 6. Packets without a PTS (dateUntimed). Audio goes on from its stream's
//    last time by its packets' spacing; where that is not its usual lag, its
//    stream's next time (a few packets on) tells the run and the time back
//    from it. Data shows its stream's last time. A stream that never had a
//    time shows the pictures' last anchor.
// 7. Before any anchor (undated), a frame shows the last key frame's date,
//    or the newest map's, moved by its PTS distance where it has a month.
//
// Times are 90 kHz ticks of the 33-bit PTS clock. Holds no frame bytes. One
// thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

class CPtsCalendar {
public:
    // A whole picture, in decode order: a key frame (of the marked types,
    // the one behind a map); its time and whether it is its own (not the
    // picture's before it); where its first byte lies among the video
    // bytes read.
    struct Picture {
        bool key = false;
        bool timed = false;
        int64_t time = 0;
        bool own = false;
        int64_t at = 0;
    };
    // A queued packet's number, in the order read, and its date.
    struct Dated {
        uint64_t ticket = 0;
        SPCalendar date;
    };
    // Packets waiting at most (more go out as things stand).
    static constexpr size_t kMaxQueued = 2048;
    static constexpr size_t kMaxQueuedBytes = 4 << 20;

    CPtsCalendar();

    // A map with a date was read; the picture behind it begins at `at`
    // among the video bytes read.
    void mapRead(const SPCalendar& date, int64_t at);
    // A video packet with a PTS was read, and its DTS (its PTS where the
    // header carries none).
    void videoRead(int64_t time, int64_t decode);
    // Dates a whole picture. `asRead`: what it shows when nothing dates it.
    SPCalendar picture(const Picture& p, const SPCalendar& asRead);
    // An audio or data packet of stream `id` (0xBD, 0xC0-0xDF, ...) of
    // `bytes` bytes was read: its ticket. Its date comes out of nextDated.
    uint64_t packet(int id, bool timed, int64_t time, size_t bytes, const SPCalendar& asRead);
    // The oldest queued packet, once its date is known.
    bool nextDated(Dated& out);
    // The end of input: the packets queued now wait no longer.
    void endOfInput();
    // Another stream follows.
    void reset();

private:
    static constexpr int kAnchors = 8;
    static constexpr size_t kRuns = 8;
    static constexpr int kStreams = 34;
    static constexpr size_t kMaps = 8;
    static constexpr int kOffsets = 8;

    struct Anchor {
        int64_t time = 0;
        SPCalendar date;
    };
    struct Run {
        uint32_t id = 0;
        Anchor anchors[kAnchors];
        int count = 0;
        int next = 0;
        // The run it began from, and the step (ticks) into it.
        uint32_t before = 0;
        bool hasBefore = false;
        int64_t step = 0;
        // The clock's doubt (see m_clockDoubt) before its first picture was
        // read.
        int64_t doubtAtBegin = 0;
        // Its first time and latest, and where its first time lies on the
        // pictures' clock: a time t of the run lies at clockAtFirst +
        // (t - first), as its last few pictures were read.
        int64_t first = 0;
        int64_t top = 0;
        int64_t clockAtFirst = 0;
        int64_t offsets[kOffsets] = {};
        int offsetCount = 0;
        int offsetNext = 0;
    };
    // A map read whose picture is not known yet.
    struct PendingMap {
        uint64_t seq = 0;
        SPCalendar date;
        int64_t at = 0;
        // It can no longer change any packet's date.
        bool settled = false;
        // The first time read behind it: its picture's, where that picture
        // is not cut with one of its own.
        bool provisional = false;
        int64_t time = 0;
    };
    // What the maps of pictures with times dated, for frames before any
    // anchor.
    struct MapPair {
        SPCalendar date;
        int64_t time = -1;
    };
    struct Stream {
        // Its last time placed and the run it lies in.
        bool timed = false;
        int64_t time = 0;
        uint32_t run = 0;
        // Its usual lag (ticks), and a new one several packets agree on.
        bool hasLag = false;
        int64_t lag = 0;
        int64_t newLag = 0;
        int64_t newLagFrom = 0;
        int newLagCount = 0;
        // The pictures' clock when it last learnt its lag: once a step of
        // theirs (a packet read while they stall says nothing of it).
        int64_t learntAt = 0;
        // Its last step on (ticks): how far its packets come apart.
        int64_t pace = 0;
        // Packets without a time since its last, and the ticks between its
        // packets up to that time.
        int untimed = 0;
        int64_t spacing = 0;
        // Its queued packets: the latest time, and how far their times
        // went on in all.
        bool queuedTimed = false;
        int64_t queuedTop = 0;
        int64_t queuedGoneOn = 0;
        int64_t queuedPace = 0;
        // That progress when the pictures' clock last moved.
        int64_t goneOnAtStep = 0;
        uint64_t clockStep = 0;
        // Its first step after the move (-1: none yet).
        int64_t firstStep = -1;
    };
    struct Queued {
        uint64_t ticket = 0;
        int id = 0;
        bool timed = false;
        int64_t time = 0;
        size_t bytes = 0;
        // The pictures' clock and the packets' progress when it was read,
        // and the newest map read before it.
        int64_t clock = 0;
        int64_t unsure = 0;
        int64_t packets = 0;
        uint64_t mapSeq = 0;
        // It waits no longer (the end of input, or too many).
        bool stopped = false;
        SPCalendar asRead;
        // The pictures' last anchor when it was read, where no map waited.
        bool anchored = false;
        SPCalendar anchorDate;
    };
    // Where a packet goes: its run, its time and lag there, and how far
    // that lag lies from its stream's usual one.
    struct Placement {
        const Run* run = nullptr;
        int64_t time = 0;
        int64_t lag = 0;
        int64_t off = 0;
    };

    static bool isAudio(int id);
    static int streamIndex(int id);
    Run* run(uint32_t id);
    const Run* run(uint32_t id) const { return const_cast<CPtsCalendar*>(this)->run(id); }
    Run* current() { return run(m_current); }
    static int64_t clockOf(const Run& r, int64_t time);
    // How much more than m_packetsSinceStep the packets' time may have gone
    // on since the pictures' clock moved.
    int64_t packetsUnsure() const;
    // The pictures' clock when the picture at `time` was read.
    int64_t clockAtRead(int64_t time) const;

    void placePicture(bool key, int64_t time);
    void beginRun(int64_t time, int64_t step);
    void placeOnClock(Run& r, int64_t time);
    Run* runGoneOnTo(int64_t time);
    static void addAnchor(Run& r, int64_t time, const SPCalendar& date);
    static const Anchor* anchorFor(const Run& r, int64_t time);
    static const Anchor* latestAnchor(const Run& r);
    static SPCalendar dateFrom(const Anchor& a, int64_t time);
    // The date of `time` in `r`, from its anchors or its chain; false when
    // nothing dates it. `anchor`: the one it came from.
    bool dateIn(const Run& r, int64_t time, SPCalendar& date, const Anchor** anchor = nullptr, int depth = 0) const;
    bool tellsClockSet(const PendingMap& map, const Run& r, int64_t time) const;
    SPCalendar undated(const int64_t* time, const SPCalendar& asRead) const;
    void settleMaps();

    // `time`: the packet's, or one it may have.
    Placement bestRun(const Stream& s, const Queued& q, int64_t time) const;
    bool goesOn(const Stream& s, int64_t time) const;
    const Queued* nextTimed(int id, int* between) const;
    bool untimedPlacement(const Queued& q, const Stream& s, Placement& out, bool* wait) const;
    bool behindDatedMap(const Queued& q) const;
    bool frontWaits() const;
    SPCalendar datePacket(const Queued& q);
    void learnLag(Stream& s, int64_t lag);
    void stopQueued();

    std::deque<Run> m_runs;
    uint32_t m_nextRun = 1;
    uint32_t m_current = 0;
    // The pictures' clock, their last decode time, and the step of a frame
    // (ticks).
    int64_t m_clock = 0;
    bool m_decodeSeen = false;
    int64_t m_lastDecode = 0;
    int64_t m_frame = 3600;
    int64_t m_untimedPictures = 0;
    // How far B-frames step back from the pictures' latest time.
    int64_t m_reorder = 0;
    std::deque<PendingMap> m_maps;
    uint64_t m_mapSeq = 0;
    MapPair m_pairs[kAnchors];
    int m_pairNext = 0;
    // The last key frame's map date: maps that repeat it tell no clock set.
    SPCalendar m_keyMapDate;
    bool m_keyMapDated = false;
    // The last key frame's date and time, for frames no anchor dates.
    SPCalendar m_keyDate;
    int64_t m_keyTime = 0;
    bool m_keyDated = false;
    bool m_keyTimed = false;
    Stream m_streams[kStreams];
    std::deque<Queued> m_queue;
    size_t m_queuedBytes = 0;
    uint64_t m_nextTicket = 1;
    // How far the queued packets' times went on, the furthest stream's; and
    // where they were when the pictures' clock last moved (while the
    // pictures stall, the packets' time goes on for them). The last video
    // times read, with the pictures' clock then.
    int64_t m_packets = 0;
    int64_t m_packetsSinceStep = 0;
    // How much the clock may have counted its jumps short, in all.
    int64_t m_clockDoubt = 0;
    uint64_t m_clockSteps = 0;
    struct VideoRead {
        int64_t time = -1;
        int64_t clock = 0;
        // The clock's doubt before this read moved it.
        int64_t doubt = 0;
    };
    static constexpr int kReads = 16;
    VideoRead m_reads[kReads];
    int m_readNext = 0;
};

} // namespace StreamParser
} // namespace Zolva
