// CPtsCalendar: dates the pictures, audio and data of a program stream whose
// maps carry the device clock. A map dates the picture behind it; every
// other frame is dated from an anchor, a dated picture, by its PTS distance
// from it. The owner tells it what it reads, in that order: maps, the
// pictures' time stamps as read, whole pictures as the cutter hands them
// out (in decode order, a picture late), and audio and data packets, which
// come back dated in the order read.
//
// The rules, each where it is built:
// 1. The pictures' clock (videoRead): their decode times as read (where the
//    headers carry none, their times, B-frames' steps back holding it). A step
//    back, or on by more than a second (a gap, or the times starting
//    again), counts what the packets' times went on meanwhile, at least a
//    frame; while the pictures stall, the packets' times go on for it.
// 2. Runs (placePicture): the pictures' times go on in runs, each lying on
//    the clock where its pictures are read earliest for their times. A key
//    frame that steps back, or more than a second on, begins one; a
//    picture that steps back further than B-frames do, or as far on, and
//    is read where the run its run began from would have it by the clock,
//    goes back to that one (a glitch, or a stretch run ahead, is over).
// 3. Anchors (picture): a key frame behind a dated map; another picture
//    behind one whose date is neither its key frame's repeated (a writer
//    giving the GOP's time) nor the one the anchors give it (within a
//    second where both carry whole seconds): a clock set.
// 4. Dates (dateIn): from the anchor of the frame's run nearest before its
//    time (the first after, before them all). A run without one goes on
//    from the run it began from, by the PTS where it stepped on (a gap in
//    the pictures looks alike), by the clock where it stepped back.
// 5. A packet's run (bestRun): the one where its lag (how far the clock
//    was past its time when it was read) comes nearest its stream's usual
//    lag, its own where that is about as near, or where it holds the time
//    (up to a second past its pictures', and as far as the stream is muxed
//    ahead) and the nearest does not; a stream's first packet, the smallest
//    lag. While the clock was unsure (the pictures stalled), the run whose
//    pictures' times hold it among those about as near.
// 6. Waiting (frontWaits): a packet waits for the picture behind a dated
//    map read before it, a timed one only until the map's date agrees
//    with the anchors at the first time read behind it; and a stream that
//    broke off where neither its run nor the pictures' gives it its usual
//    lag waits for them to take that step. Nothing waits beyond 3 s of
//    the pictures' time or the packets' (where pictures come slowly, a
//    picture's time and a second), the end of input, or the cap.
// 7. Packets without a PTS (untimedPlacement): audio goes on from its
//    stream's last time by its packets' spacing; in a run the pictures
//    left, its next time tells the run, and it lies as many packets back.
//    Data shows its stream's last time in the pictures' run. Else, and for
//    a stream that never had a time, the pictures' last anchor when read
//    (audio: their clock then, their latest decode time dated in their
//    run), or the anchor the picture behind the map before it makes.
// 8. Before any anchor (undated): the last key frame's date, or the newest
//    map of a picture not after the frame within the hour, moved by the PTS
//    distance where it has a month; before any map, what the frame carries.
//
// Times are 90 kHz ticks of the 33-bit PTS clock. Holds no frame bytes, and
// at most kMaxQueued packets' records. One thread at a time.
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
    // bytes read, and how many it has; whether it is of another video
    // stream than the one whose times were read (it is dated, and may set
    // the clock, but places no run).
    struct Picture {
        bool key = false;
        bool timed = false;
        int64_t time = 0;
        bool own = false;
        int64_t at = 0;
        int64_t bytes = 0;
        bool other = false;
    };
    // A queued packet's number, in the order read, and its date.
    struct Dated {
        uint64_t ticket = 0;
        SPCalendar date;
    };
    // Packets waiting at most (past it, those queued go out as things
    // stand).
    static constexpr size_t kMaxQueued = 2048;
    static constexpr size_t kMaxQueuedBytes = 4 << 20;

    CPtsCalendar();

    // A map with a date was read, `at` video bytes in: it dates the picture
    // that begins behind it, unless it lies inside the one before.
    void mapRead(const SPCalendar& date, int64_t at);
    // A video packet with a PTS was read, and its DTS (its PTS where the
    // header carries none).
    void videoRead(int64_t time, int64_t decode);
    // A packet of another video stream with a PTS was read: its time moves
    // no clock, but is the first read behind the maps before it.
    void otherVideoRead(int64_t time);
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
    static constexpr size_t kMaps = 256;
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
        // The clock's doubts (see m_clockDoubt) before its first picture
        // was read.
        int64_t doubtAtBegin = 0;
        int64_t overAtBegin = 0;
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
        // It can no longer change a timed packet's date: the anchors give
        // its date to the first time read behind it.
        bool settled = false;
        // That time was read; the first time of the pictures' own stream
        // read behind it, and what it was.
        bool provisional = false;
        bool clockTimed = false;
        int64_t firstTime = 0;
    };
    // What the maps of pictures with times dated, for frames before any
    // anchor.
    struct MapPair {
        SPCalendar date;
        int64_t time = -1;
        // The map's number in the order read.
        uint64_t seq = 0;
    };
    struct Stream {
        // Its last time placed and the run it lies in.
        bool timed = false;
        int64_t time = 0;
        uint32_t run = 0;
        // Its usual lag (ticks), since its time `lagFrom`, and a new one
        // several packets agree on.
        bool hasLag = false;
        int64_t lagFrom = 0;
        int64_t lag = 0;
        int64_t newLag = 0;
        int64_t newLagFrom = 0;
        int newLagCount = 0;
        // The pictures' clock step at which it last learnt its lag: once a
        // step (a packet read while they stall says less of it).
        uint64_t learntAt = 0;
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
        // Its queued packets without a time since its last with one, the
        // fewest ticks between its packets it showed, and how far they went
        // on by that spacing.
        int queuedUntimed = 0;
        int64_t queuedSpacing = 0;
        int64_t untimedGoneOn = 0;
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
        // The pictures' clock when it was read, how much later it may have
        // been, and the clock's step then; the packets' progress; the
        // newest map read before it.
        int64_t clock = 0;
        int64_t unsure = 0;
        uint64_t clockStep = 0;
        int64_t packets = 0;
        uint64_t mapSeq = 0;
        SPCalendar asRead;
        // The pictures' date when it was read, where no map waited.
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
    // How far apart the packets of the sparsest stream come (at least a
    // waver, at most a step).
    int64_t packetsPace() const;
    // The pictures' clock when the picture at `time` was read.
    int64_t clockAtRead(int64_t time) const;

    // `line`: its map dates it where its run has it (to the millisecond 2,
    // within the second 1), elsewhere (-1), or tells nothing (0).
    void placePicture(bool key, int64_t time, int line);
    void beginRun(int64_t time, int64_t step);
    void placeOnClock(Run& r, int64_t time);
    Run* runGoneOnTo(int64_t time);
    // The picture at `time` is read where `r` would have it by the clock
    // had it gone on (the clock's doubt counted since `since` began).
    bool goesOnInClock(const Run& r, const Run& since, int64_t time, bool doubted = true) const;
    // The first video time read behind the maps that had none (`again`:
    // the time read before, its picture's packets going on).
    void timeBehindMaps(int64_t time, bool again, bool clockStream);
    // The run a picture of another video stream at `time` lies in.
    Run* runOfOther(int64_t time);
    static void addAnchor(Run& r, int64_t time, const SPCalendar& date);
    static const Anchor* anchorFor(const Run& r, int64_t time);
    static const Anchor* latestAnchor(const Run& r);
    static SPCalendar dateFrom(const Anchor& a, int64_t time);
    // The date of `time` in `r`, from its anchors or its chain; false when
    // nothing dates it. `anchor`: the one it came from.
    bool dateIn(const Run& r, int64_t time, SPCalendar& date, const Anchor** anchor = nullptr, int depth = 0) const;
    // `r` dates `time` as `date` (from an anchor): 2 to the millisecond,
    // 1 within the second both carry, else 0.
    int datesAs(const Run& r, int64_t time, const SPCalendar& date) const;
    // Its anchors later than `time` go.
    static void dropAnchorsAfter(Run& r, int64_t time);
    bool tellsClockSet(const PendingMap& map, const Run& r, int64_t time) const;
    // `from` was a stretch of `into`: its streams and runs go on there.
    void mergeInto(Run& from, Run& into);
    // `maps`: of the maps read up to this one (a packet's: those read
    // before it).
    SPCalendar undated(const int64_t* time, const SPCalendar& asRead, uint64_t maps = UINT64_MAX) const;
    // The newest map pair with a picture's time; with `notAfter`, one whose
    // picture lies not after it, within the hour.
    const MapPair* newestPair(const int64_t* notAfter, uint64_t maps = UINT64_MAX) const;
    void addPair(const SPCalendar& date, int64_t time, uint64_t seq);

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
    // The last two steps on of their decode times.
    int64_t m_stepLast = 0;
    int64_t m_stepBefore = 0;
    // How far B-frames step back from the pictures' latest time: the
    // furthest over this span of pictures and the one before.
    int64_t m_reorder = 0;
    int64_t m_reorderNow = 0;
    int64_t m_reorderBefore = 0;
    int m_reorderPictures = 0;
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
    // Packets up to this ticket wait no longer (the end of input, or too
    // many queued): one mark, so stopping costs the same however many wait.
    uint64_t m_stoppedThrough = 0;
    // How far the queued packets' times went on, the furthest stream's; and
    // where they were when the pictures' clock last moved (while the
    // pictures stall, the packets' time goes on for them). The last video
    // times read, with the pictures' clock then.
    int64_t m_packets = 0;
    int64_t m_packetsSinceStep = 0;
    // A packet with a time was read.
    bool m_packetsTimed = false;
    // How much the clock may have counted its jumps short, and too far, in
    // all.
    int64_t m_clockDoubt = 0;
    int64_t m_clockOver = 0;
    uint64_t m_clockSteps = 0;
    struct VideoRead {
        int64_t time = -1;
        int64_t clock = 0;
        // The clock's doubts before this read moved it.
        int64_t doubt = 0;
        int64_t over = 0;
    };
    static constexpr int kReads = 16;
    VideoRead m_reads[kReads];
    int m_readNext = 0;
    // The last time read of another video stream.
    bool m_otherTimed = false;
    int64_t m_otherTime = 0;
};

} // namespace StreamParser
} // namespace Zolva
