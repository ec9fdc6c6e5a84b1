// CPtsCalendar: dates the pictures, audio and data of a program stream whose
// maps carry the device clock. A map dates the picture behind it; every
// other frame is dated from an anchor, a dated picture, by its PTS distance
// from it. The owner tells it what it reads, in that order: maps, the
// pictures' time stamps as read, whole pictures as the cutter hands them
// out (in decode order, a picture late), and audio and data packets, which
// come back dated in the order read.
//
// The rules, each where it is built. A second: 90000 ticks; a waver: 20 ms;
// a frame: the pictures' last step on of a second at most (40 ms before one).
//
// The pictures' clock:
// 1. The clock (videoRead): goes on with the pictures' decode times as read
//    (their times, where the headers carry none), from the first. The same
//    time again moves it not; a step on of a second at most moves it as far
//    and is a frame. Its last two steps on are kept (53).
// 2. B-frames (videoRead): without decode times in the headers, a step back
//    within the reorder allowance (13) holds the clock at the latest.
// 3. A jump before any timed packet (videoRead): a step on by more than a
//    second is a gap, counted up to 3 s, and maybe too far.
// 4. Other jumps (videoRead): a step back, or on by more than a second. A
//    step on is a gap, and moves the clock as far, where it lies from the
//    packets' progress since the clock's last move (5), less a waver, up to
//    that progress, its doubt (6) and their pace (7). Else the clock goes
//    on a frame; where the pictures stalled (the packets went on more than a
//    frame and 100 ms), that progress and its doubt. The doubt counts as
//    maybe short and, where they stalled, maybe too far.
// 5. The packets' progress (packet): a stream's step on of a second at most
//    counts; one back by more than 100 ms, or on by more than a second, its
//    last step; audio without a time, its smallest spacing yet a packet. The
//    furthest stream's counts; since the clock's last move, from each
//    stream's first packet after it.
// 6. Its doubt (packetsUnsure): how much further the streams read since the
//    move went on from their last packet before it, the least of them.
// 7. The packets' pace (packetsPace): the sparsest stream's last step, a
//    second at most, a waver at least.
// 8. Reads (videoRead): the last 16 times read keep the clock and its doubts
//    then; a time read again as the last is its picture's packets going on.
//
// Runs:
// 9. A picture's step (placePicture): it covers the pictures without a time
//    of their own since the last with one. The first picture begins a run.
// 10. Far on (placePicture): more than max(a second, n frames + the reorder
//     allowance + half a second), n the pictures the step covers (a frame:
//     at most its share of the last step on, where that covered several).
//     It is a gap, in the run, where the key frame's map has it on its run
//     (28), or the clock does (12): with its doubt, without where the map
//     has it elsewhere. A map in whole seconds has it there only where the
//     clock, with its doubt, went on no more than a second short of it.
// 11. Back (placePicture): further than the reorder allowance and a frame,
//     or a key frame back at all.
// 12. On the clock (goesOnInClock): a time read within max(100 ms, a frame)
//     of where a run has it, or as much later again as its pictures were
//     read apart (14); and as much earlier or later as the clock may have
//     counted short or too far since the pictures' run began.
// 13. The reorder allowance (placePicture): the largest step back of at most
//     max(a second, 4 frames), over this span of 256 pictures and the one
//     before. A picture that changes runs (15, 16, 19) counts none.
// 14. A run's place on the clock (beginRun, placeOnClock): its first time
//     where it was read; then the earliest its last 8 pictures were read for
//     their times.
// 15. Going back (runGoneOnTo): a picture back, or far on and no gap, read
//     on the clock (12) of the run its run began from goes back to that run;
//     the picture's time is that run's latest.
// 16. A new run (beginRun): else a key frame back or far on begins one, with
//     its step; another picture stays (a B-frame, or a gap).
// 17. A run's latest time (placePicture): each step on moves it.
// 18. Runs kept (beginRun): 8; the oldest goes (the next, where the new
//     run began from it).
// 19. A glitch (placePicture): a key frame its map dates on its run to the
//     millisecond (28) that steps back drops the run's anchors after it; its
//     time is the run's latest.
// 20. Merged (picture, mergeInto): a key frame its map dates on its run (28)
//     takes back the runs no map dated that the pictures stepped on into:
//     each into the run it began from, with its streams and the runs begun
//     from it.
// 21. The first run (beginRun): the streams dated before it lie in it.
// 22. A lag forgotten (beginRun): a stream's lag, first learnt within a
//     second of a new run's first time and over less than a second of its
//     own (a step back of up to 100 ms counts none), tells nothing; unless
//     a queued packet of it steps back more than 100 ms (it lived in the run
//     before).
//
// Maps and anchors:
// 23. Maps (mapRead, dropAMap): one without a month dates no packet. At
//     most 256 wait for their pictures; past that, one that can date nothing
//     goes first (the older of two with no video byte between, the later of
//     two next to each other with the same date), else the oldest but one.
// 24. The time behind maps (timeBehindMaps): the first video time read
//     behind a map, of either video stream, settles it where no run is yet
//     or the pictures' run dates that time within 2 ms of the map. Before
//     any run, where maps of other dates read at other places wait too, each
//     less than 10 ms from the next (a picture's own packs; a frame or more
//     apart, they were pictures of their own), the picture tells; the
//     second time of the pictures' stream read on from its first settles it.
//     The first time of the pictures' own stream is kept (27).
// 25. Map pairs (addPair): the newest map with the first time read behind it
//     (not one read again), and a picture's map with its own time. 8 kept,
//     and the last picture's; newest is in the order the maps were read: a
//     map older than the newest paired one adds none (a picture the cutter
//     held back), nor one that repeats its date within an hour on or as far
//     back as B-frames reorder (before any picture, as far as 4 frames).
// 26. A picture's map (picture): the newest read before it begins (3 bytes
//     early, a start code's zeros) dates it; the older ones go, and those
//     read inside it.
// 27. A stray map (picture): one whose first time of the pictures' stream
//     is not the picture's own dates none.
// 28. Where a key frame's map has it (picture, datesAs): where the map has a
//     month and the run dates the time: on its run to the millisecond
//     (2 ms), within the second (999 ms, both dates in whole seconds), or
//     elsewhere.
// 29. Key frames (picture): one with a map and its own time shows the map's
//     date (without a month too); with a month, the date anchors it in its
//     run and is the key frame's map date.
// 30. Clock sets (picture, tellsClockSet): another picture with its own time
//     and a map with a month anchors and shows the map's date where its run
//     dates it otherwise (28's margins) and the map does not repeat the last
//     key frame's (another stream's key frame repeats none).
// 31. Anchors (addAnchor): 8 a run; the oldest goes.
//
// Dates:
// 32. Dates (dateIn): from the run's anchor nearest at or before the time
//     (before them all, the nearest after), by the PTS distance to the
//     millisecond.
// 33. A run without anchors (dateIn): dated as the run it began from, up to
//     8 deep: at the same PTS where it stepped on, at its clock where it
//     stepped back.
// 34. A picture's date (picture): its map's where shown (29, 30); else its
//     run's; else undated (36).
// 35. The key frame's date (picture): a key frame dated with a month keeps
//     it and its time (without one, the last key frame's; before any, the
//     newest pair's).
// 36. Before any anchor (undated): the key frame's date; before any, the
//     newest pair of the maps read before the frame (a picture before any
//     map: of all read so far), of a
//     picture not after it within the hour where one is; moved by the PTS
//     distance where the date has a month; before any pair, what the frame
//     carries.
//
// Packets:
// 37. The date at read (packet): where no map with a month read before it
//     waits and the pictures' run has an anchor, data notes the latest
//     anchor's date; audio the date in that run of the pictures' latest
//     decode time (the run's latest time where that is more than a second
//     off).
// 38. A packet's lag (bestRun): how far the clock, and the packets' progress
//     since its last move, was past its time in a run when read.
// 39. The nearest run (bestRun): where its lag comes nearest its stream's
//     usual lag (the smallest, for a stream without one).
// 40. Holding (bestRun): a run holds a time from 150 ms before its first
//     picture's to a second past its latest, and as much further as the
//     stream is muxed ahead (its usual lag below zero; without one, going
//     on in the run its last packet lay in, that packet's). For a stream
//     without a lag, where the time lies from 150 ms before the pictures'
//     run's first time to 3 s past its latest, a run they left is none of
//     its runs past max(100 ms, a frame) after its latest, unless the
//     stream lay there before, or a stream with a lag lies on there at its
//     usual lag past that and as much more as it is muxed ahead (the
//     pictures started again alone).
// 41. A run kept (bestRun): a stream's own, where it has a lag; for one
//     without, the pictures'. It goes before the nearest where it holds the
//     time and the nearest does not. A stream whose time does not go on (44)
//     past where its own run holds it lies in the pictures' run where that
//     holds it and its lag there is within 150 ms and the clock's doubt (6)
//     of its last packet's: that lag is its usual one (46).
// 42. A sure clock (bestRun): the pictures' run, where within a waver of the
//     nearest and the time is not before its first picture's; else its own,
//     within a waver; else 41.
// 43. An unsure clock (bestRun): where the clock was unsure (6), of the runs
//     within 150 ms and the doubt of the nearest, its own or the pictures'
//     holding it (the pictures' first where, the clock as late as it may
//     have been, they come more than a waver nearer); else the newest
//     holding it; else its own, or the pictures'; else 41.
//     Either way, where the run so found began from the pictures' run and
//     ends more than a second (and its lag ahead) before the time, the
//     pictures' run goes first where their latest lies nearer the time, not
//     more than two seconds after it (they went back to it). Not where the
//     pictures stepped on from the stream's run: audio a stretch left
//     behind goes on there as long as the stretch lasts.
// 44. Going on (goesOn): a stream's time from 100 ms back to its pace and
//     100 ms on from its last.
// 45. Pace and spacing (datePacket): a step on of a second at most is its
//     pace; in its run and going on (or with none yet), it tells its spacing,
//     shared with the packets without a time between.
// 46. Lag learnt (datePacket): once a clock step, where placed in a run; a
//     stream's first packet always; none read before any run (21); one
//     that started again with the pictures (41) at once.
// 47. The usual lag (learnLag): the first; a lag within a waver of it moves
//     it at once; another, its packets within 150 ms of it, holds over a
//     second of the stream's time before it is the usual one.
// 48. A timed packet's date (datePacket): in its run; else undated (36).
// 49. Data without a time (untimedPlacement): its stream's last time, where
//     the stream lies in the pictures' run (or there is none yet); else 52.
// 50. Audio without a time (untimedPlacement): its stream's last time on by
//     its spacing for each packet since, in its stream's run.
// 51. Audio in a run the pictures left (untimedPlacement): its stream's next
//     time among the next 32 queued tells the run (39-43); where another, it
//     lies there as many spacings back. With none in view, it waits while
//     32 or fewer are queued.
// 52. Else (datePacket): the date at read (37); else the pictures' latest
//     anchor; else undated (36), at its time where it has one.
//
// Waiting:
// 53. How long (frontWaits): nothing waits past 3 s of the pictures' clock
//     or of the packets' progress since it was read; where pictures come
//     slowly, the shorter of their last two steps (up to 30 s) and a second.
// 54. Stopped (stopQueued): at the end of input, or past 2048 packets or
//     4 MB queued, the packets queued then wait no longer: one mark.
// 55. Maps (frontWaits): a packet waits for a map read before it that is not
//     settled (24); one without a time, where a run is, for any with a
//     month. Before any run, a packet without a time waits for nothing.
// 56. A stream's first packet (frontWaits): where a run is, waits where its
//     time lies more than a second past every run's latest and it was read
//     more than a second ahead of it in its run (39-43): a run the pictures
//     have not begun; and where read after a time of theirs that stepped
//     back or on by more than a second, till a picture of it or read after
//     it is placed, while that read is among the last 16 kept.
// 57. A stream that broke off (frontWaits): with a lag, a time that does not
//     go on (44) waits where its run (39-43) is more than 150 ms off its
//     usual lag, or neither its stream's run nor the pictures'.
//
// Other streams:
// 58. Another video stream (otherVideoRead, picture): its times move no
//     clock, but settle and pair maps (24, 25); its pictures are no key
//     frames, take no step and make no pair; their maps only set clocks
//     (30).
// 59. Its run (runOfOther): the one that has its time nearest the clock; the
//     pictures' own where within max(100 ms, a frame) of that.
// 60. A new clock stream (clockStreamChanged, placePicture): where one with
//     a lower id is read after another, the pictures' from then on, its first
//     placed picture lies on the pictures' run (one time line), unless its
//     map has it elsewhere (28) or it lies further from the run's latest
//     than a step on may go (10).
// 61. A track without a PTS (packet, frontWaits, datePacket): its audio
//     counts no progress and has no place (49-51); it waits only for maps
//     (55) and is dated by 52: the pictures' latest decode time when read,
//     dated in their run.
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
    // The pictures' clock follows another video stream from now on (one
    // with a lower id, muxed behind the one read first): the pictures
    // placed so far were that one's.
    void clockStreamChanged();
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
        // The times read on from that one, before any run.
        int timesOn = 0;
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
        // step (a packet read while they stall says less of it). None yet:
        // no step is numbered so.
        uint64_t learntAt = UINT64_MAX;
        // Its last timed packet's lag in its run.
        int64_t lastLag = 0;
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
        // No run was begun when it was read.
        bool beforeRuns = false;
    };
    // Where a packet goes: its run, its time and lag there, and how far
    // that lag lies from its stream's usual one.
    struct Placement {
        const Run* run = nullptr;
        int64_t time = 0;
        int64_t lag = 0;
        int64_t off = 0;
        // The stream starts again there: its lag is learnt anew.
        bool anew = false;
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
    void placePicture(bool key, int64_t time, int& line);
    void beginRun(int64_t time, int64_t step);
    void placeOnClock(Run& r, int64_t time);
    Run* runGoneOnTo(int64_t time);
    // The picture at `time` is read where `r` would have it by the clock
    // had it gone on (the clock's doubt counted since `since` began).
    bool goesOnInClock(const Run& r, const Run& since, int64_t time, bool doubted = true) const;
    // The first video time read behind the maps that had none (`again`:
    // the time read before, its picture's packets going on).
    void timeBehindMaps(int64_t time, bool again, bool clockStream);
    // Past the maps' cap: one goes.
    void dropAMap();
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
    // `otherKey`: a key frame of another video stream.
    bool tellsClockSet(const PendingMap& map, const Run& r, int64_t time, bool otherKey) const;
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
    // By its lag alone (39-43).
    Placement runByLag(const Stream& s, const Queued& q, int64_t time) const;
    // How far a stream is muxed ahead in a run (40).
    int64_t aheadIn(const Stream& s, const Run& r, int64_t time) const;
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
    // A picture's step: the frame, or less where a step on covered
    // pictures without a time of their own.
    int64_t m_pictureStep = 3600;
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
    // The pair of the last picture placed by its map, and the newest map
    // read before the pictures placed so far.
    MapPair m_placedPair;
    uint64_t m_mapsBefore = 0;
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
    // The reads so far: the newest kReads are kept, in turn.
    uint64_t m_readCount = 0;
    // A time read that jumped (back, or on by more than a second) whose
    // picture is not placed yet, and the clock after its read.
    bool m_jumpRead = false;
    int64_t m_jumpTime = 0;
    int64_t m_jumpClock = 0;
    // The number of the jump's read among all reads.
    uint64_t m_jumpReadNo = 0;
    // The last time read of another video stream.
    bool m_otherTimed = false;
    int64_t m_otherTime = 0;
    // The clock follows a stream none of whose pictures is placed yet.
    bool m_clockStreamNew = false;
};

} // namespace StreamParser
} // namespace Zolva
