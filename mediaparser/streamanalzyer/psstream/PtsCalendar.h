// CPtsCalendar: dates the pictures, audio and data of a program stream whose
// maps carry the device clock. A map dates the picture behind it; every
// other frame is dated from an anchor, a dated picture, by its PTS distance
// from it.
//
// Anchors are the pictures behind dated maps that begin key frames, and the
// pictures whose own map tells a clock set. They lie in runs: stretches
// over which the pictures' time goes on. A key frame whose time steps from
// the last picture's (back, or more than a second on) begins a run, and a
// picture that undoes the step a run began with (as far back, within a
// second) takes the pictures back to the run before (a glitch in the time
// stamps, or a stretch of them run ahead). Within its run a frame is dated
// from the anchor nearest before it, or the first one when it lies before
// them all.
//
// Each audio and data stream keeps the run its time is in: it goes on in it
// while its time goes on, and changes runs where it steps as the pictures
// did into a run or out of one. A step back of more than a second that the
// pictures have not taken yet (audio muxed ahead of them) waits for them,
// and so does every packet behind a dated map until its picture is judged,
// and an audio packet without a PTS in a run the pictures are not in until
// its stream's next time tells where it lies (none for more than 3 s of the
// pictures): packets are queued in the order read and come out dated in
// that order.
//
// Times are milliseconds of the 90 kHz clock (PTS / 90). Holds no frame
// bytes. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "mediaparser/streamanalzyer/StreamHelpers.h"

namespace Zolva {
namespace StreamParser {

class CPtsCalendar {
public:
    CPtsCalendar();

    // A map with a time was read: the next picture to begin is behind it.
    void mapRead(const SPCalendar& date);
    // A video packet with a payload; `timed`: it had a PTS, `time` its time.
    void videoPacket(bool timed, int64_t time);
    // The picture behind the last dated map waits to be judged: the owner
    // tells what its bytes so far show.
    bool judging() const { return m_judge.active; }
    // The picture being judged begins a key frame (`key`), or does not;
    // `told` false: its bytes do not tell yet.
    void judged(bool told, bool key);
    // The last video packet went to the frame cutter: pictures it hands out
    // from now on may be the one behind the map.
    void cutterFed();
    // A whole picture, in decode order: its date. `key`: a key frame (of
    // the marked types, the one behind a map); `time`: its time (null:
    // none yet); `own`: the time is its own, not the frame's before it.
    // `asRead`: the date it carries when nothing dates it.
    SPCalendar picture(bool key, const int64_t* time, bool own, const SPCalendar& asRead);
    // An audio or data packet of stream `id` was read: it is queued, and
    // its date comes out of nextDated() in the order read.
    void packet(int id, bool timed, int64_t time, const SPCalendar& asRead);
    // The date of the oldest queued packet, once it is known.
    bool nextDated(SPCalendar& date);
    size_t queued() const { return m_queue.size(); }
    // The queued packets wait no longer (the end of input, or too many):
    // they are dated as things stand.
    void stopWaiting();
    // Another stream follows.
    void reset();

private:
    static constexpr int kAnchors = 8;
    static constexpr int kRuns = 6;
    static constexpr int kStreams = 34;
    static constexpr size_t kLookAhead = 32;

    struct Anchor {
        int64_t time = 0;
        SPCalendar date;
    };
    struct Run {
        uint32_t id = 0;
        Anchor anchors[kAnchors];
        int count = 0;
        int next = 0;
        // The step (ms) the pictures took into it from the run before.
        int64_t step = 0;
        uint32_t before = 0;
        bool hasBefore = false;
        // The times of its first and last pictures.
        int64_t first = 0;
        int64_t last = 0;
        // The pictures undid its step: they went back to the run before.
        bool undone = false;
    };
    // What a map dated: its date and the time of the picture behind it;
    // the run that picture is in and whether it became an anchor; the
    // step from the picture before it.
    struct MapPair {
        SPCalendar date;
        int64_t time = -1;
        uint32_t run = 0;
        bool anchored = false;
        int64_t step = 0;
    };
    // The pictures are in another run from the picture at `time` on.
    struct RunSwitch {
        int64_t time;
        uint32_t run;
    };
    // An audio or data stream: its last time and the run it lies in; the
    // step it took into that run, from where.
    struct Stream {
        bool timed = false;
        int64_t time = 0;
        uint32_t run = 0;
        bool stepped = false;
        int64_t step = 0;
        int64_t from = 0;
        uint32_t fromRun = 0;
        // Its last step (ms) in the pictures' run that they had not taken:
        // from `aheadFrom` to `aheadAt`.
        int64_t ahead = 0;
        int64_t aheadFrom = 0;
        int64_t aheadAt = 0;
        int aheadCount = 0;
        // It came into its run by catching the pictures up there.
        bool caught = false;
        // Its last step on (ms), up to a few seconds: how far apart its
        // packets come.
        int64_t pace = 0;
        int64_t lastStep = 0;
        // Packets without a time since its last time, and how far apart
        // (ms) the packets up to that time came.
        int untimed = 0;
        int64_t perPacket = 0;
        // The pictures' run when its last time was placed.
        uint32_t placedIn = 0;
    };
    struct Queued {
        int id;
        bool timed;
        int64_t time;
        SPCalendar asRead;
        // The first run begun after it was read, and how far the pictures'
        // time had gone on then.
        uint32_t runsAfter;
        int64_t goneOn;
        // The pictures' last anchor then, for a packet without a time.
        bool anchored = false;
        SPCalendar anchorDate;
    };

    static bool isAudio(int id);
    static int streamIndex(int id);
    Run* run(uint32_t id);
    const Run* run(uint32_t id) const { return const_cast<CPtsCalendar*>(this)->run(id); }
    Run& beginRun(int64_t step, int64_t time);
    static void addAnchor(Run& r, int64_t time, const SPCalendar& date);
    // The anchor of `r` that dates a frame at `time`; null when it has none.
    static const Anchor* anchorFor(const Run& r, int64_t time);
    static const Anchor* latestAnchor(const Run& r);
    static SPCalendar dateFrom(const Anchor& a, const int64_t* time);
    // The pictures at `time` undo the step `r` began with.
    static bool undoesRunStep(const Run& r, int64_t time);
    void endJudging(bool key);
    void keyFrame(MapPair& pair);
    void clockSetAt(MapPair& pair);
    void switchPictures(int64_t time, uint32_t run);
    MapPair* pairOf(int64_t time);
    const MapPair* newestPair() const;
    SPCalendar dateFrame(const int64_t* time, const SPCalendar& asRead);
    // Before any anchor: from the last key frame, or the newest map.
    SPCalendar undatedFrame(const int64_t* time, const SPCalendar& asRead) const;
    // The run a stream's step of `d` ms to `time` takes it into.
    uint32_t placeStep(const Stream& s, int64_t d, int64_t time) const;
    // How far a stream's time goes on from one packet to the next at most.
    static int64_t reach(const Stream& s);
    // A stream's step of `d` ms is the one the pictures took (`step`, over
    // `hops` runs).
    static bool stepsInto(int64_t step, int hops, int64_t d, int64_t pace);
    bool pathFrom(const Run& to, uint32_t from, int64_t& step, int& hops) const;
    // The pictures went into `to` from the run the stream is in (or from
    // the one they went back to from it).
    bool reachable(const Run& to, const Stream& s) const;
    // `readBefore`: the packet was read before the pictures' run began.
    void placePacket(Stream& s, int64_t time, bool readBefore);
    // A time of a stream left in the run the pictures stepped out of that
    // lies in theirs.
    bool leftBehind(const Stream& s, int64_t time, bool readBefore) const;
    // A stream went on in a run the pictures are not in.
    bool stayedOut(const Stream& s) const;
    // The next queued packet of stream `id` with a time, among the next few,
    // and how many of its packets without one lie between.
    const Queued* nextTimed(int id, int* untimed = nullptr) const;
    void moveStream(Stream& s, uint32_t to, int64_t from, int64_t step);
    bool frontWaits() const;
    SPCalendar datePacket(const Queued& q);

    std::deque<Run> m_runs;
    uint32_t m_nextRun = 1;
    // The pictures' run as they are read, and as they go out.
    uint32_t m_current = 0;
    uint32_t m_pictureRun = 0;
    bool m_pictureRunSet = false;
    std::deque<RunSwitch> m_switches;
    MapPair m_pairs[kAnchors];
    int m_pairNext = 0;
    // A map was read: its date pairs with the next video packet's time.
    bool m_mapPending = false;
    SPCalendar m_mapDate;
    // No video packet since a map.
    bool m_firstAfterMap = false;
    // The picture behind a dated map, while its kind is not known.
    struct Judge {
        bool active = false;
    } m_judge;
    int m_judgePair = 0;
    // Its bytes told nothing before the next picture began: its cut frame
    // tells, and the packets behind the map wait for that.
    bool m_awaitCut = false;
    // Its first packet went to the cutter.
    bool m_judgeFed = false;
    // Packets read after a map wait for its picture; those queued before
    // it do not.
    bool m_waitMap = false;
    size_t m_beforeMap = 0;
    int64_t m_lastPacket = -1;
    // The latest time of the pictures, and how far it has gone on in all
    // (ms), for how long a packet has waited.
    int64_t m_picturesTop = -1;
    int64_t m_picturesGoneOn = 0;
    // The date of the last key frame's map: maps that repeat it before the
    // pictures of its GOP tell no clock set.
    SPCalendar m_keyMapDate;
    bool m_keyMapDated = false;
    // The last key frame's date and time, for frames no anchor dates.
    SPCalendar m_keyDate;
    int64_t m_keyTime = 0;
    bool m_keyDated = false;
    Stream m_streams[kStreams];
    std::deque<Queued> m_queue;
    bool m_noWait = false;
};

} // namespace StreamParser
} // namespace Zolva
