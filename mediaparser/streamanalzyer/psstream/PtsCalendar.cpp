#include "mediaparser/streamanalzyer/psstream/PtsCalendar.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace Zolva {
namespace StreamParser {

namespace {

constexpr int64_t kTicksPerMs = 90;
constexpr int64_t kWrap = int64_t(1) << 33;
// Time stamps that step on by more than this jumped: the pictures' (a run
// begins or goes back, the clock counts no such step), a stream's (no
// pace, no progress of its own).
constexpr int64_t kStep = 1000 * kTicksPerMs;
// How far a packet's lag strays from its stream's usual one, where the
// writer's habits (jitter, several frames a packet) put it.
constexpr int64_t kLagSlack = 150 * kTicksPerMs;
// How much a lag wavers as read (a packet's or a frame's step).
constexpr int64_t kWaver = 20 * kTicksPerMs;
// How far time stamps step back by jitter alone.
constexpr int64_t kJitter = 100 * kTicksPerMs;
// How far from where a run has it by the clock a picture is still read
// where the run would have it (at least a frame).
constexpr int64_t kOnClock = 100 * kTicksPerMs;
// A run holds a packet's time up to this before its first picture's.
constexpr int64_t kHoldsBefore = 150 * kTicksPerMs;
// Nothing waits for more than this of the pictures' time or of the
// packets' own.
constexpr int64_t kWait = 3000 * kTicksPerMs;
// Pictures this far apart at most are waited for.
constexpr int64_t kSlowest = 30000 * kTicksPerMs;
// Where no packet tells a gap in the pictures from their times going on,
// the clock counts a jump as a gap up to this.
constexpr int64_t kGapCounted = 3000 * kTicksPerMs;
// B-frames step back as far as the largest of their steps over the last
// one or two spans of this many pictures, by a second or a few frames.
constexpr int kReorderSpan = 256;
constexpr int64_t kReorderFrames = 4;
// A new lag holds over this much of its stream's time before it is the
// usual one.
constexpr int64_t kNewLagSpan = 1000 * kTicksPerMs;
// Queued packets looked at for a packet's next time in its stream.
constexpr size_t kLookAhead = 32;
// Two dates this near (ms) are the same; where both carry whole seconds,
// up to a second apart.
constexpr int64_t kSameMs = 2;
// A map dates frames before any anchor up to an hour on from its picture.
constexpr int64_t kMapReach = int64_t(3600) * 90000;
constexpr int64_t kSameSecondMs = 999;
// A picture's start code may begin with zeros that ended the packet before
// its map.
constexpr int64_t kStartCodeLead = 3;
// Maps a writer repeats in the packs of one picture lie less than this
// apart; those of pictures after each other a frame.
constexpr int64_t kPackMapsMs = 10;

bool sameDate(const SPCalendar& a, const SPCalendar& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.millisecond == b.millisecond;
}

int64_t wrapped(int64_t t)
{
    return ((t % kWrap) + kWrap) % kWrap;
}

// Milliseconds of `ticks`, to the nearest.
int64_t ticksToMs(int64_t ticks)
{
    const int64_t t = ticks + kTicksPerMs / 2;
    return t >= 0 ? t / kTicksPerMs : -((-t + kTicksPerMs - 1) / kTicksPerMs);
}

int64_t msApart(const SPCalendar& a, const SPCalendar& b)
{
    return calendarMilliseconds(a) - calendarMilliseconds(b);
}

} // namespace

CPtsCalendar::CPtsCalendar() = default;

void CPtsCalendar::reset()
{
    *this = CPtsCalendar();
}

bool CPtsCalendar::isAudio(int id)
{
    return id >= 0xC0 && id <= 0xDF;
}

int CPtsCalendar::streamIndex(int id)
{
    if (isAudio(id))
        return 1 + (id - 0xC0);
    return id == 0xBD ? 0 : kStreams - 1;
}

CPtsCalendar::Run* CPtsCalendar::run(uint32_t id)
{
    for (Run& r : m_runs) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

int64_t CPtsCalendar::clockOf(const Run& r, int64_t time)
{
    return r.clockAtFirst + ptsDistanceTicks(r.first, time);
}

// ---- The pictures: runs and anchors ----

void CPtsCalendar::mapRead(const SPCalendar& date, int64_t at)
{
    PendingMap m;
    m.seq = ++m_mapSeq;
    m.date = date;
    m.at = at;
    // A map without a month dates no packet.
    m.settled = !hasMonth(date);
    // Maps wait for their pictures as long as the cutter holds those back
    // (a codec found late cuts seconds of pictures at once). Past the
    // limit, the oldest but one goes: of maps read where no picture began
    // (in the packs of one picture, or with none behind them) only the
    // first and the newest can date one.
    m_maps.push_back(m);
    if (m_maps.size() > kMaps)
        dropAMap();
}

void CPtsCalendar::dropAMap()
{
    // One that can date nothing goes first: of two read with no video byte
    // between, the older (the newer waits as long as it would have); of two
    // next to each other with the same date, the later.
    for (size_t k = 0; k + 1 < m_maps.size(); ++k) {
        if (m_maps[k].at == m_maps[k + 1].at) {
            m_maps[k + 1].seq = m_maps[k].seq;
            m_maps.erase(m_maps.begin() + std::ptrdiff_t(k));
            return;
        }
    }
    for (size_t k = 0; k + 1 < m_maps.size(); ++k) {
        if (sameDate(m_maps[k].date, m_maps[k + 1].date)) {
            m_maps.erase(m_maps.begin() + std::ptrdiff_t(k + 1));
            return;
        }
    }
    m_maps.erase(m_maps.begin() + 1);
}

void CPtsCalendar::videoRead(int64_t time, int64_t decode)
{
    const int64_t doubtBefore = m_clockDoubt;
    const int64_t overBefore = m_clockOver;
    // The pictures' clock goes on with their decode times as read. A step
    // back, or on by more than a second, may be a gap in the pictures or
    // their times starting again: it counts what the packets' times went on
    // meanwhile, at least a frame.
    if (!m_decodeSeen) {
        m_decodeSeen = true;
        m_lastDecode = decode;
    } else {
        const int64_t d = ptsDistanceTicks(m_lastDecode, decode);
        // Without decode times in the headers, B-frames' times step back
        // as they reorder: the clock holds at the latest.
        const bool reordered = decode == time && d < 0 && d >= -m_reorder;
        if (d > 0) {
            m_stepBefore = m_stepLast;
            m_stepLast = d;
        }
        if (d != 0 && !reordered) {
            if (d > 0 && d <= kStep) {
                m_clock += d;
                m_frame = d;
            } else if (d > 0 && !m_packetsTimed) {
                // No packet tells a gap from a step on: a gap, as the PTS
                // tells it, counted maybe too far.
                m_clock += std::min(d, kGapCounted);
                m_clockOver += std::min(d, kGapCounted);
            } else {
                // The packets went on at least as far as from their first
                // time since the clock's last move, and about as far as from
                // their last before it, give or take a packet. A step on
                // within that is a gap in the pictures; else the clock goes
                // on a frame, or that far where the pictures stalled.
                const int64_t unsure = packetsUnsure();
                const int64_t upper = m_packetsSinceStep + unsure;
                if (d > 0 && d >= m_packetsSinceStep - kWaver && d <= upper + packetsPace()) {
                    m_clock += d;
                } else {
                    const bool stalled = m_packetsSinceStep > m_frame + kJitter;
                    m_clock += stalled ? upper : m_frame;
                    m_clockDoubt += unsure;
                    if (stalled)
                        m_clockOver += unsure;
                }
            }
            m_lastDecode = decode;
            // A step back, or on by more than a second: its picture may
            // begin a run.
            if (d < 0 || d > kStep) {
                m_jumpRead = true;
                m_jumpTime = time;
                m_jumpClock = m_clock;
                m_jumpReadNo = m_readCount;
            }
            m_packetsSinceStep = 0;
            ++m_clockSteps;
        }
    }
    // A time read again is its picture's packets going on: the maps read
    // since lie among them.
    const bool again = m_reads[(m_readCount + kReads - 1) % kReads].time == time;
    m_reads[m_readCount % kReads] = VideoRead{time, m_clock, doubtBefore, overBefore};
    ++m_readCount;
    timeBehindMaps(time, again, true);
}

void CPtsCalendar::otherVideoRead(int64_t time)
{
    const bool again = m_otherTimed && m_otherTime == time;
    m_otherTimed = true;
    m_otherTime = time;
    timeBehindMaps(time, again, false);
}

void CPtsCalendar::clockStreamChanged()
{
    m_clockStreamNew = true;
}

void CPtsCalendar::timeBehindMaps(int64_t time, bool again, bool clockStream)
{
    // The first time read behind a map, of whichever video stream, is its
    // picture's, or a later one's: where the anchors give the map's date to
    // it already, the picture can date no packet otherwise, and the packets
    // behind the map wait no longer (before any picture, the pair is all
    // that dates them).
    const Run* c = current();
    // Where no picture is ever cut (a codec that never shows), the maps
    // still date the frames before any anchor by this time: the newest of
    // them (the others' pictures came before it, without a time).
    if (!again && !m_maps.empty() && !m_maps.back().provisional)
        addPair(m_maps.back().date, time, m_maps.back().seq);
    // Before any run, a time read behind maps with video bytes between them
    // is the first one's picture (a writer repeats its map in every pack of
    // a picture) or a later one's: the picture, once cut, tells, and the
    // packets behind them wait for it. It is cut as the next begins: by the
    // second time read on from a map's first, where pictures are cut at all.
    // Maps of one date pair as one. Only the newest's own picture's maps
    // count: those read before with a date a frame or more apart were
    // pictures of their own, cut before it or lost.
    bool oneMap = true;
    if (!c) {
        for (PendingMap& m : m_maps) {
            if (!again && clockStream && m.clockTimed && !m.settled && m.firstTime != time && ++m.timesOn >= 2)
                m.settled = true;
        }
        const PendingMap* after = nullptr;
        for (auto it = m_maps.rbegin(); it != m_maps.rend(); after = &*it, ++it) {
            if (after && it->at != after->at && std::llabs(msApart(it->date, after->date)) >= kPackMapsMs)
                break;
            oneMap = oneMap && (it->at == m_maps.back().at || sameDate(it->date, m_maps.back().date));
        }
    }
    // The newest first, down to one that had its times already (so had all
    // before it).
    for (auto it = m_maps.rbegin(); it != m_maps.rend(); ++it) {
        PendingMap& m = *it;
        if (m.provisional && (m.clockTimed || !clockStream))
            break;
        if (clockStream && !m.clockTimed) {
            m.clockTimed = true;
            m.firstTime = time;
        }
        if (m.provisional)
            continue;
        m.provisional = true;
        SPCalendar told;
        if ((!c && oneMap) || (c && dateIn(*c, time, told) && std::llabs(msApart(m.date, told)) <= kSameMs))
            m.settled = true;
    }
}

int64_t CPtsCalendar::packetsUnsure() const
{
    int64_t most = -1;
    for (const Stream& s : m_streams) {
        if (s.queuedTimed && s.clockStep == m_clockSteps && s.firstStep >= 0) {
            const int64_t since = s.queuedGoneOn - s.goneOnAtStep;
            most = most < 0 ? since : std::min(most, since);
        }
    }
    return most > m_packetsSinceStep ? most - m_packetsSinceStep : 0;
}

int64_t CPtsCalendar::packetsPace() const
{
    int64_t most = kWaver;
    for (const Stream& s : m_streams) {
        if (s.queuedTimed)
            most = std::max(most, std::min(s.queuedPace, kStep));
    }
    return most;
}

int64_t CPtsCalendar::clockAtRead(int64_t time) const
{
    for (int k = 1; k <= kReads; ++k) {
        const VideoRead& r = m_reads[(m_readCount + kReads - k) % kReads];
        if (r.time == time)
            return r.clock;
    }
    return m_clock;
}

void CPtsCalendar::beginRun(int64_t time, int64_t step)
{
    Run r;
    r.id = m_nextRun++;
    r.hasBefore = current() != nullptr;
    r.before = m_current;
    r.step = step;
    r.doubtAtBegin = m_clockDoubt;
    r.overAtBegin = m_clockOver;
    for (int k = 1; k <= kReads; ++k) {
        const VideoRead& read = m_reads[(m_readCount + kReads - k) % kReads];
        if (read.time == time) {
            r.doubtAtBegin = read.doubt;
            r.overAtBegin = read.over;
            break;
        }
    }
    // The streams dated before any picture was cut were dated by the map
    // that dates the first: they lie in its run. A stream that began within
    // a second of this run's first time, its lag learnt over less than a
    // second of its own (a waver back counts none), may have begun with the
    // run (a track that starts where the times start again): that lag tells
    // nothing. Unless its own times stepped back since (read ahead of the
    // pictures'): it lived in the run before, and began again with this one.
    bool steppedBack[kStreams] = {};
    for (const Queued& q : m_queue) {
        const Stream& s = m_streams[streamIndex(q.id)];
        if (q.timed && s.timed && ptsDistanceTicks(s.time, q.time) < -kJitter)
            steppedBack[streamIndex(q.id)] = true;
    }
    for (int k = 0; k < kStreams; ++k) {
        Stream& s = m_streams[k];
        if (!r.hasBefore && s.timed && s.run == 0)
            s.run = r.id;
        const int64_t learnt = ptsDistanceTicks(s.lagFrom, s.time);
        if (s.hasLag && std::llabs(ptsDistanceTicks(time, s.lagFrom)) <= kStep && learnt >= -kJitter &&
            learnt < kNewLagSpan && !steppedBack[k])
            s.hasLag = false;
    }
    r.first = r.top = time;
    r.clockAtFirst = clockAtRead(time);
    r.offsets[0] = r.clockAtFirst;
    r.offsetCount = 1;
    r.offsetNext = 1;
    m_runs.push_back(r);
    if (m_runs.size() > kRuns)
        m_runs.erase(m_runs.begin() + (r.hasBefore && m_runs.front().id == r.before ? 1 : 0));
    m_current = r.id;
}

CPtsCalendar::Run* CPtsCalendar::runGoneOnTo(int64_t time)
{
    // The run the pictures' run began from is gone back to (a glitch, or a
    // stretch run ahead, is over) where the time is read where that run
    // would have it by the pictures' clock had it gone on.
    const Run* c = current();
    Run* r = c && c->hasBefore ? run(c->before) : nullptr;
    return r && goesOnInClock(*r, *c, time) ? r : nullptr;
}

bool CPtsCalendar::goesOnInClock(const Run& r, const Run& since, int64_t time, bool doubted) const
{
    // Within a frame of where `r` has the time by the clock, or as much
    // later as its pictures were read apart for their times (a key frame
    // is decoded right before showing, a P-frame ahead); and as much earlier
    // or later as the clock may have counted its jumps short or too far
    // since `since` began.
    const int64_t near = std::max(kOnClock, m_frame);
    const int64_t spread = *std::max_element(r.offsets, r.offsets + r.offsetCount) - r.clockAtFirst;
    const int64_t doubt = doubted ? m_clockDoubt - since.doubtAtBegin : 0;
    const int64_t over = doubted ? m_clockOver - since.overAtBegin : 0;
    const int64_t off = clockAtRead(time) - clockOf(r, time);
    return off >= -near - doubt && off <= spread + near + over;
}

void CPtsCalendar::placeOnClock(Run& r, int64_t time)
{
    // A run lies on the clock where its pictures are read earliest for
    // their times (those decoded furthest ahead of showing), of the last
    // few: each picture's place taken alone would move it by its own
    // reordering.
    r.offsets[r.offsetNext] = clockAtRead(time) - ptsDistanceTicks(r.first, time);
    r.offsetNext = (r.offsetNext + 1) % kOffsets;
    if (r.offsetCount < kOffsets)
        ++r.offsetCount;
    r.clockAtFirst = *std::min_element(r.offsets, r.offsets + r.offsetCount);
}

void CPtsCalendar::placePicture(bool key, int64_t time, int& line)
{
    // Pictures without a time of their own since the last with one share
    // its step.
    const int64_t pictures = m_untimedPictures + 1;
    m_untimedPictures = 0;
    // The picture of a jump read is placed, or one read later (it was
    // cut); the jump's read gone from those kept, it waits for none.
    if (m_jumpRead) {
        bool later = m_readCount - m_jumpReadNo > uint64_t(kReads);
        for (int k = 0; k < kReads && !later; ++k) {
            const VideoRead& r = m_reads[k];
            later = r.time == time && r.clock > m_jumpClock;
        }
        if (later || time == m_jumpTime)
            m_jumpRead = false;
    }
    const bool newClockStream = std::exchange(m_clockStreamNew, false);
    Run* c = current();
    if (!c) {
        beginRun(time, 0);
        return;
    }
    const int64_t d = ptsDistanceTicks(c->top, time);
    // On by more than a second, or half a second past the usual progress
    // of several pictures and as far as B-frames reorder. A step over
    // pictures without a time of their own is theirs too: a frame is at
    // most their share of it.
    const int64_t step =
        d > 0 && d <= kStep ? (pictures > 1 ? std::min(m_frame, d / pictures) : m_frame) : m_pictureStep;
    const int64_t reach = std::max(kStep, pictures * step + m_reorder + kStep / 2);
    // The first picture of a stream the clock follows anew lies on the run
    // of the one it followed (both over one time line), unless its map has
    // it elsewhere or it lies further than a step from it.
    if (newClockStream && line >= 0 && std::llabs(d) <= reach) {
        if (d > 0)
            c->top = time;
        placeOnClock(*c, time);
        return;
    }
    m_pictureStep = step;
    // A key frame its map has on its run to the millisecond that steps
    // back comes back from pictures and anchors run ahead (a glitch): they
    // are no part of the run.
    if (line > 1 && d < 0) {
        dropAnchorsAfter(*c, time);
        c->top = time;
        placeOnClock(*c, time);
        return;
    }
    // Back further than B-frames go, or a key frame back at all.
    const bool back = d < -(m_reorder + m_frame) || (key && d < 0);
    // A map in whole seconds has a picture on its run for up to two
    // seconds of PTS: a step on that far it has there only where the
    // clock, with its doubt, went on no more than a second short of it.
    if (line == 1 && d > reach
        && clockAtRead(time) - clockOf(*c, time) < -kStep - (m_clockDoubt - c->doubtAtBegin))
        line = -1;
    // A step on that far is a gap where the picture's map has it on its
    // run, or the clock does: where the map has it elsewhere, the clock
    // without its doubt (else a clock set, this a jump, is the same date).
    const auto gap = [&] { return line > 0 || goesOnInClock(*c, *c, time, line == 0); };
    if ((d > reach && !gap()) || back) {
        if (Run* r = runGoneOnTo(time)) {
            r->top = time;
            placeOnClock(*r, time);
            m_current = r->id;
            return;
        }
        // A key frame lies after every picture decoded before it: one that
        // steps back (or far on) begins a run. Another picture that does is
        // a B-frame, or a gap.
        if (key) {
            beginRun(time, d);
            return;
        }
    }
    // The first run's first picture, where the next picture stays back
    // further than B-frames ever reorder, was a glitch no run came before
    // to take those pictures back: the run goes on from them.
    const bool reorders = d >= -std::max(kStep, kReorderFrames * m_frame);
    if (d > 0 || (!reorders && !c->hasBefore && c->top == c->first))
        c->top = time;
    else if (reorders)
        m_reorderNow = std::max(m_reorderNow, -d);
    if (++m_reorderPictures >= kReorderSpan) {
        m_reorderBefore = m_reorderNow;
        m_reorderNow = 0;
        m_reorderPictures = 0;
    }
    m_reorder = std::max(m_reorderBefore, m_reorderNow);
    placeOnClock(*c, time);
}

CPtsCalendar::Run* CPtsCalendar::runOfOther(int64_t time)
{
    // The run that has the time nearest where the pictures' clock stands
    // (the picture was read a picture before at most); the pictures' own
    // where about as near.
    Run* c = current();
    Run* best = nullptr;
    int64_t nearest = 0;
    const auto off = [&](const Run& r) { return std::llabs(m_clock - clockOf(r, time)); };
    for (Run& r : m_runs) {
        if (!best || off(r) < nearest) {
            best = &r;
            nearest = off(r);
        }
    }
    return c && off(*c) <= nearest + std::max(kOnClock, m_frame) ? c : best;
}

void CPtsCalendar::addAnchor(Run& r, int64_t time, const SPCalendar& date)
{
    Anchor& a = r.anchors[r.next];
    a.time = time;
    a.date = date;
    r.next = (r.next + 1) % kAnchors;
    if (r.count < kAnchors)
        ++r.count;
}

const CPtsCalendar::Anchor* CPtsCalendar::anchorFor(const Run& r, int64_t time)
{
    // The nearest at or before the time; before them all, the nearest
    // after it.
    const Anchor* before = nullptr;
    const Anchor* after = nullptr;
    int64_t since = 0, until = 0;
    for (int k = 0; k < r.count; ++k) {
        const Anchor& a = r.anchors[k];
        const int64_t d = ptsDistanceTicks(a.time, time);
        if (d >= 0 && (!before || d < since)) {
            before = &a;
            since = d;
        } else if (d < 0 && (!after || d > until)) {
            after = &a;
            until = d;
        }
    }
    return before ? before : after;
}

const CPtsCalendar::Anchor* CPtsCalendar::latestAnchor(const Run& r)
{
    return r.count > 0 ? &r.anchors[(r.next + kAnchors - 1) % kAnchors] : nullptr;
}

SPCalendar CPtsCalendar::dateFrom(const Anchor& a, int64_t time)
{
    SPCalendar c = a.date;
    shiftCalendar(c, ticksToMs(ptsDistanceTicks(a.time, time)));
    return c;
}

bool CPtsCalendar::dateIn(const Run& r, int64_t time, SPCalendar& date, const Anchor** anchor, int depth) const
{
    if (const Anchor* a = anchorFor(r, time)) {
        date = dateFrom(*a, time);
        if (anchor)
            *anchor = a;
        return true;
    }
    const Run* b = r.hasBefore && depth < int(kRuns) ? run(r.before) : nullptr;
    if (!b)
        return false;
    // A run no map dated yet goes on from the one it began from: by the PTS
    // where it stepped on, by the pictures' clock where it stepped back.
    const int64_t there = r.step > 0 ? time : wrapped(b->first + (clockOf(r, time) - b->clockAtFirst));
    return dateIn(*b, there, date, anchor, depth + 1);
}

int CPtsCalendar::datesAs(const Run& r, int64_t time, const SPCalendar& date) const
{
    // Within a second where both carry whole seconds (1), else to the
    // millisecond (2).
    SPCalendar told;
    const Anchor* a = nullptr;
    if (!dateIn(r, time, told, &a) || !a)
        return 0;
    const int64_t apart = std::llabs(msApart(date, told));
    if (date.millisecond == 0 && a->date.millisecond == 0)
        return apart <= kSameSecondMs ? 1 : 0;
    return apart <= kSameMs ? 2 : 0;
}

void CPtsCalendar::dropAnchorsAfter(Run& r, int64_t time)
{
    int kept = 0;
    Anchor keep[kAnchors];
    for (int k = 0; k < r.count; ++k) {
        const Anchor& a = r.anchors[(r.next + kAnchors - r.count + k) % kAnchors];
        if (ptsDistanceTicks(time, a.time) <= 0)
            keep[kept++] = a;
    }
    for (int k = 0; k < kept; ++k)
        r.anchors[k] = keep[k];
    r.count = kept;
    r.next = kept % kAnchors;
}

bool CPtsCalendar::tellsClockSet(const PendingMap& map, const Run& r, int64_t time, bool otherKey) const
{
    // Neither the key frame's date repeated nor the one its anchors give
    // the picture. Another stream's key frame begins a GOP of its own: its
    // map repeats none, though it may fall on the same date.
    if (!otherKey && m_keyMapDated && sameDate(m_keyMapDate, map.date))
        return false;
    SPCalendar told;
    return dateIn(r, time, told) && !datesAs(r, time, map.date);
}

void CPtsCalendar::mergeInto(Run& from, Run& into)
{
    if (ptsDistanceTicks(into.top, from.top) > 0)
        into.top = from.top;
    for (Stream& s : m_streams) {
        if (s.run == from.id)
            s.run = into.id;
    }
    for (Run& r : m_runs) {
        if (r.hasBefore && r.before == from.id)
            r.before = into.id;
    }
    if (m_current == from.id)
        m_current = into.id;
    const uint32_t gone = from.id;
    m_runs.erase(std::find_if(m_runs.begin(), m_runs.end(), [&](const Run& r) { return r.id == gone; }));
}

SPCalendar CPtsCalendar::picture(const Picture& p, const SPCalendar& asRead)
{
    // The maps read before the picture began are behind it or lost: the
    // newest dates it.
    bool mapped = false;
    PendingMap map;
    while (!m_maps.empty() && m_maps.front().at <= p.at + kStartCodeLead) {
        map = m_maps.front();
        mapped = true;
        m_mapsBefore = map.seq;
        m_maps.pop_front();
    }
    // Only pairs of maps read before it date it; one before any map is
    // dated back from the newest pair.
    const uint64_t mapsBefore = m_mapsBefore ? m_mapsBefore : UINT64_MAX;
    // Those read inside it date none (a writer repeats its map in every
    // pack of a picture).
    while (!m_maps.empty() && m_maps.front().at < p.at + p.bytes) {
        m_mapsBefore = m_maps.front().seq;
        m_maps.pop_front();
    }
    const Picture& pic = p;
    const bool own = pic.timed && pic.own;
    // A map whose first video time behind it is another picture's went
    // with bytes no picture was cut from (a stream cut, or not yet
    // decodable): it dates none.
    if (mapped && map.clockTimed && own && !pic.other && map.firstTime != pic.time)
        mapped = false;
    // A picture of another video stream is dated as its time lies in the
    // pictures' run: no key frame, no step of theirs.
    const bool key = pic.key && !pic.other;
    // A key frame's map tells whether it lies where its run has it by the
    // PTS (to the millisecond 2, within the second 1) or not (-1).
    const Run* before = current();
    SPCalendar there;
    int line = 0;
    if (mapped && own && key && hasMonth(map.date) && before && dateIn(*before, pic.time, there)) {
        const int agrees = datesAs(*before, pic.time, map.date);
        line = agrees > 0 ? agrees : -1;
    }
    if (own && !pic.other)
        placePicture(key, pic.time, line);
    else if (!pic.other)
        ++m_untimedPictures;
    const bool onLine = line > 0;
    // So were the runs no map dated since the pictures stepped on into them.
    for (Run* r = onLine ? current() : nullptr; r && r->count == 0 && r->hasBefore && r->step > 0;) {
        Run* b = run(r->before);
        if (!b)
            break;
        // Merging erases a run: what points into the runs is looked up anew.
        const uint32_t into = b->id;
        mergeInto(*r, *b);
        r = run(into);
    }
    if (mapped && own && !pic.other) {
        addPair(map.date, pic.time, map.seq);
        m_placedPair = MapPair{map.date, pic.time, map.seq};
    }
    Run* c = own && pic.other ? runOfOther(pic.time) : current();
    const bool dated = mapped && hasMonth(map.date) && own && c;
    SPCalendar date;
    bool shown = false;
    if (mapped && key && own) {
        // A key frame shows its map's date, one without a month too (one
        // without a time of its own has no place to date others from: it
        // is dated by the time it carries).
        date = map.date;
        shown = true;
        if (dated) {
            addAnchor(*c, pic.time, map.date);
            m_keyMapDate = map.date;
            m_keyMapDated = true;
        }
    } else if (dated && tellsClockSet(map, *c, pic.time, pic.key)) {
        addAnchor(*c, pic.time, map.date);
        date = map.date;
        shown = true;
    }
    if (!shown && !(c && pic.timed && dateIn(*c, pic.time, date)))
        date = undated(pic.timed ? &pic.time : nullptr, asRead, mapsBefore);
    if (key && hasMonth(date)) {
        if (pic.timed) {
            m_keyTime = pic.time;
            m_keyTimed = true;
        } else if (!m_keyTimed) {
            if (const MapPair* pair = newestPair(nullptr, mapsBefore)) {
                m_keyTime = pair->time;
                m_keyTimed = true;
            }
        }
        if (m_keyTimed) {
            m_keyDate = date;
            m_keyDated = true;
        }
    }
    return date;
}

void CPtsCalendar::addPair(const SPCalendar& date, int64_t time, uint64_t seq)
{
    // Maps that repeat the date of the one before (a writer that dates
    // every picture of a GOP by its key frame, or gives whole seconds) date
    // the first picture read behind that date: the later ones lie on from
    // it by their times (B-frames a little before it).
    // A picture the cutter held back pairs its map again, late: a map older
    // than the newest paired one tells the frames read since nothing.
    // Before any picture shows how far B-frames reorder, they may reorder
    // as far as is ever learnt.
    if (const MapPair* last = newestPair(nullptr)) {
        if (seq < last->seq || (seq == last->seq && time == last->time))
            return;
        const int64_t reorder = current() ? m_reorder : kReorderFrames * m_frame;
        const int64_t on = ptsDistanceTicks(last->time, time);
        if (msApart(last->date, date) == 0 && on >= -(reorder + m_frame) && on <= kMapReach)
            return;
    }
    m_pairs[m_pairNext] = MapPair{date, time, seq};
    m_pairNext = (m_pairNext + 1) % kAnchors;
}

const CPtsCalendar::MapPair* CPtsCalendar::newestPair(const int64_t* notAfter, uint64_t maps) const
{
    // Newest in the order the maps were read: a picture the cutter held
    // back pairs its map late, after maps read since (the last picture
    // placed keeps its map's pair, whatever pairs were made since).
    const MapPair* newest = nullptr;
    for (int k = 0; k <= kAnchors; ++k) {
        const MapPair& p = k ? m_pairs[(m_pairNext + kAnchors - k) % kAnchors] : m_placedPair;
        if (p.time < 0 || p.seq > maps || (newest && p.seq <= newest->seq))
            continue;
        const int64_t since = notAfter ? ptsDistanceTicks(p.time, *notAfter) : 0;
        if (since >= 0 && since <= kMapReach)
            newest = &p;
    }
    return newest;
}

SPCalendar CPtsCalendar::undated(const int64_t* time, const SPCalendar& asRead, uint64_t maps) const
{
    // From the last key frame; before the first, from the newest map whose
    // picture's time is known; before that, the frame's calendar stands.
    SPCalendar c = m_keyDate;
    int64_t from = m_keyTime;
    if (!m_keyDated) {
        const MapPair* last = newestPair(nullptr, maps);
        if (!last)
            return asRead;
        // The newest map of a picture not after it, within the hour
        // (further back, the times started again): the maps date the
        // frames of a stream whose pictures are never cut, and a map date
        // with no month cannot be stepped back.
        if (const MapPair* before = time ? newestPair(time, maps) : nullptr)
            last = before;
        c = last->date;
        from = last->time;
    }
    if (time && hasMonth(c))
        shiftCalendar(c, ticksToMs(ptsDistanceTicks(from, *time)));
    return c;
}

// ---- Audio and data packets ----

uint64_t CPtsCalendar::packet(int id, bool timed, int64_t time, size_t bytes, const SPCalendar& asRead)
{
    Queued q;
    q.ticket = m_nextTicket++;
    q.id = id;
    q.timed = timed;
    q.time = timed ? wrapped(time) : 0;
    q.bytes = bytes;
    q.mapSeq = m_mapSeq;
    q.asRead = asRead;
    q.beforeRuns = m_runs.empty();
    if (!behindDatedMap(q)) {
        if (const Run* c = current()) {
            // Data shows the anchor; audio, captured on, the pictures'
            // clock: the latest decode time read (pictures are muxed as
            // they are decoded; the cutter hands one out when the next
            // begins) where it lies within a second of its run's pictures,
            // else their latest.
            if (const Anchor* a = latestAnchor(*c)) {
                q.anchored = true;
                q.anchorDate = a->date;
                const int64_t from = m_decodeSeen ? ptsDistanceTicks(c->top, m_lastDecode) : -2 * kStep;
                const int64_t newest = std::llabs(from) <= kStep ? m_lastDecode : c->top;
                SPCalendar clock;
                if (isAudio(id) && dateIn(*c, newest, clock))
                    q.anchorDate = clock;
            }
        }
    }
    // How far the queued packets' times went on: a stream's steps on, up
    // to a second each, and its pace where its time jumped or started
    // again. Since the pictures' clock last moved (while the pictures
    // stall, the packets' time goes on for them), at least as far as a
    // stream went on from its first packet after the move, at most as far
    // as one went on from its last packet before it.
    if (timed) {
        Stream& s = m_streams[streamIndex(id)];
        if (s.clockStep != m_clockSteps) {
            s.clockStep = m_clockSteps;
            s.goneOnAtStep = s.queuedGoneOn;
            s.firstStep = -1;
        }
        if (!s.queuedTimed) {
            s.queuedTimed = true;
            m_packetsTimed = true;
            s.queuedTop = q.time;
        } else {
            const int64_t d = ptsDistanceTicks(s.queuedTop, q.time);
            if (d > 0 && d <= kStep) {
                s.queuedGoneOn += d;
                s.queuedPace = d;
                // The smallest spacing it showed: a step over a gap in it
                // would count its packets without a time too far.
                const int64_t spacing = d / (int64_t(s.queuedUntimed) + 1);
                if (spacing > 0 && (s.queuedSpacing == 0 || spacing < s.queuedSpacing))
                    s.queuedSpacing = spacing;
                s.queuedTop = q.time;
            } else if (d < -kJitter || d > kStep) {
                s.queuedGoneOn += s.queuedPace;
                s.queuedTop = q.time;
            }
        }
        // Its step covers the packets without a time before it.
        s.queuedUntimed = 0;
        s.untimedGoneOn = 0;
        m_packets = std::max(m_packets, s.queuedGoneOn);
        const int64_t since = s.queuedGoneOn - s.goneOnAtStep;
        if (s.firstStep < 0)
            s.firstStep = since;
        m_packetsSinceStep = std::max(m_packetsSinceStep, since - s.firstStep);
    } else if (isAudio(id)) {
        // Audio without a time goes on by its stream's smallest spacing
        // since its last time, for how long the packets waited.
        Stream& s = m_streams[streamIndex(id)];
        if (s.queuedTimed) {
            s.untimedGoneOn += s.queuedSpacing;
            if (s.queuedUntimed < std::numeric_limits<int>::max())
                ++s.queuedUntimed;
            m_packets = std::max(m_packets, s.queuedGoneOn + s.untimedGoneOn);
        }
    }
    q.clock = m_clock + m_packetsSinceStep;
    q.clockStep = m_clockSteps;
    q.unsure = packetsUnsure();
    q.packets = m_packets;
    m_queue.push_back(q);
    m_queuedBytes += bytes;
    if (m_queue.size() > kMaxQueued || m_queuedBytes > kMaxQueuedBytes)
        stopQueued();
    return q.ticket;
}

bool CPtsCalendar::behindDatedMap(const Queued& q) const
{
    for (const PendingMap& m : m_maps) {
        if (hasMonth(m.date) && m.seq <= q.mapSeq)
            return true;
    }
    return false;
}

void CPtsCalendar::stopQueued()
{
    m_stoppedThrough = m_nextTicket - 1;
}

void CPtsCalendar::endOfInput()
{
    stopQueued();
}

CPtsCalendar::Placement CPtsCalendar::bestRun(const Stream& s, const Queued& q, int64_t time) const
{
    // A stream gone on past its run's latest picture by more than it
    // holds (and as much more as it is muxed ahead), in a run begun from
    // the pictures' one they went back to (a glitch, or a stretch run ahead
    // or back, is over), went back with them: where their latest lies
    // nearer its time, not more than two seconds after it. Pictures that
    // stepped on from the stream's run take it nowhere: a stretch whose
    // audio stayed behind looks the same.
    const Placement p = runByLag(s, q, time);
    const Run* pictures = run(m_current);
    if (!p.run || !pictures || p.run == pictures || !p.run->hasBefore || p.run->before != pictures->id)
        return p;
    const int64_t ahead = aheadIn(s, *p.run, time);
    const int64_t past = ptsDistanceTicks(p.run->top, time);
    const int64_t picturesPast = ptsDistanceTicks(pictures->top, time);
    if (past <= kStep + ahead || picturesPast >= past || picturesPast < -2 * kStep ||
        ptsDistanceTicks(pictures->first, time) < -kHoldsBefore)
        return p;
    const int64_t lag = q.clock - clockOf(*pictures, time);
    return Placement{pictures, time, lag, std::llabs(s.hasLag ? lag - s.lag : lag)};
}

int64_t CPtsCalendar::aheadIn(const Stream& s, const Run& r, int64_t time) const
{
    // Its usual lag below zero; without one, going on in the run its last
    // packet lay in, that packet's.
    if (s.hasLag)
        return s.lag < 0 ? -s.lag : 0;
    return s.timed && s.run == r.id && s.lastLag < 0 && goesOn(s, time) ? -s.lastLag : 0;
}

CPtsCalendar::Placement CPtsCalendar::runByLag(const Stream& s, const Queued& q, int64_t time) const
{
    // The run where its lag comes nearest its usual one; its own where that
    // is about as near (the lag wavers by a packet or a frame), or where it
    // holds the time and the nearest does not. While the pictures stalled,
    // the clock was unsure when it was read: among the runs that near, the
    // one whose pictures' times hold it, its own before the pictures'
    // (unless that is nearer however late the clock was), else its own,
    // else the pictures'.
    const int64_t clock = q.clock;
    const auto placed = [&](const Run& r) {
        const int64_t lag = clock - clockOf(r, time);
        return Placement{&r, time, lag, std::llabs(s.hasLag ? lag - s.lag : lag)};
    };
    // A stream without a lag lies in no run the pictures left past where
    // they left it, where it lies on from where their run began (unless it
    // lay there before): the streams start again with the pictures. Not
    // where a stream with a lag lies on in that run at its usual lag, past
    // where they left it (more than a frame, and as much more as it is
    // muxed ahead): the pictures started again alone.
    const Run* pictures = run(m_current);
    const bool onFromPictures = pictures && ptsDistanceTicks(pictures->first, time) >= -kHoldsBefore &&
                                ptsDistanceTicks(pictures->top, time) <= kWait;
    const int64_t aFrame = std::max(kOnClock, m_frame);
    const auto goesOnThere = [&](const Run& r) {
        for (const Stream& o : m_streams) {
            if (o.timed && o.hasLag && o.run == r.id && std::llabs(o.lastLag - o.lag) <= kLagSlack &&
                ptsDistanceTicks(r.top, o.time) > aFrame + (o.lag < 0 ? -o.lag : 0))
                return true;
        }
        return false;
    };
    const auto left = [&](const Run& r) {
        return onFromPictures && &r != pictures && !(s.timed && (s.hasLag || s.run == r.id)) &&
               ptsDistanceTicks(r.top, time) > aFrame && !goesOnThere(r);
    };
    Placement best;
    for (const Run& r : m_runs) {
        if (left(r))
            continue;
        const Placement p = placed(r);
        if (!best.run || p.off < best.off)
            best = p;
    }
    if (!best.run)
        return best;
    // A stream whose lag told nothing (see beginRun) keeps to no run of its
    // own either.
    const Run* own = s.timed && s.hasLag ? run(s.run) : nullptr;
    // A run holds from a little before its first picture's time to a second
    // past its latest, and as much further as the stream is muxed ahead.
    const auto holds = [&](const Run& r) {
        return !left(r) && ptsDistanceTicks(r.first, time) >= -kHoldsBefore &&
               ptsDistanceTicks(r.top, time) <= kStep + aheadIn(s, r, time);
    };
    // A stream leaves its own run, where that holds it, for no stretch of
    // another that no picture showed: a stall, or the end of the pictures,
    // puts the lag off by as much as a step back. Nor does a stream without
    // one leave the pictures' run for one that does not hold the time (the
    // one they jumped on from where the clock could only guess how far, or
    // one whose times began after it).
    const Run* keep = own ? own : pictures;
    const auto nearest = [&] { return keep && holds(*keep) && !holds(*best.run) ? placed(*keep) : best; };
    // A stream whose times broke off past where its own run holds them,
    // read as far behind the clock in the pictures' run as its last packet
    // was in its own, starts again with the pictures where their run holds
    // the time: that lag is its usual one there.
    if (own && pictures && own != pictures && !goesOn(s, time) && !holds(*own) && holds(*pictures)) {
        Placement p = placed(*pictures);
        if (std::llabs(p.lag - s.lastLag) <= kLagSlack + q.unsure) {
            p.anew = true;
            return p;
        }
    }
    if (q.unsure <= 0) {
        // Of runs that near, the pictures' holds what lies at or after its
        // first picture: it carries the newest map.
        if (pictures && placed(*pictures).off <= best.off + kWaver && ptsDistanceTicks(pictures->first, time) >= 0)
            return placed(*pictures);
        if (own && placed(*own).off <= best.off + kWaver)
            return placed(*own);
        return nearest();
    }
    const auto near = [&](const Run& r) { return placed(r).off <= best.off + kLagSlack + q.unsure; };
    // The clock may have been later than read, never earlier: a run's lag
    // may be as much larger. Its own goes before the pictures' unless that
    // comes nearer its usual lag however late the clock was.
    const auto offAtLeast = [&](const Run& r) {
        const int64_t lag = clock - clockOf(r, time);
        const int64_t usual = s.hasLag ? s.lag : 0;
        return lag > usual ? lag - usual : std::max<int64_t>(0, usual - lag - q.unsure);
    };
    const Run* order[2] = {own, pictures};
    if (own && pictures && own != pictures && offAtLeast(*pictures) + kWaver < offAtLeast(*own))
        std::swap(order[0], order[1]);
    for (const Run* r : order) {
        if (r && near(*r) && holds(*r))
            return placed(*r);
    }
    for (auto it = m_runs.rbegin(); it != m_runs.rend(); ++it) {
        if (near(*it) && holds(*it))
            return placed(*it);
    }
    for (const Run* r : {own, pictures}) {
        if (r && near(*r))
            return placed(*r);
    }
    return nearest();
}

bool CPtsCalendar::goesOn(const Stream& s, int64_t time) const
{
    const int64_t d = ptsDistanceTicks(s.time, time);
    return d >= -kJitter && d <= s.pace + kJitter;
}

const CPtsCalendar::Queued* CPtsCalendar::nextTimed(int id, int* between) const
{
    int untimed = 0;
    for (size_t k = 1; k < m_queue.size() && k <= kLookAhead; ++k) {
        const Queued& q = m_queue[k];
        if (q.id != id)
            continue;
        if (q.timed) {
            *between = untimed;
            return &q;
        }
        ++untimed;
    }
    return nullptr;
}

bool CPtsCalendar::untimedPlacement(const Queued& q, const Stream& s, Placement& out, bool* wait) const
{
    const Run* own = run(s.run);
    if (!s.timed || (!own && s.run != 0))
        return false;
    // Data shows its stream's last time, in the pictures' run (else the
    // pictures' anchor); audio goes on from it by its packets' spacing.
    // Before any picture was cut, that time is dated as its stream's were.
    const int64_t goneOn = isAudio(q.id) ? (int64_t(s.untimed) + 1) * s.spacing : 0;
    out = Placement{own, wrapped(s.time + goneOn), 0, 0};
    if (s.run == m_current)
        return true;
    if (!isAudio(q.id))
        return false;
    // Its stream lies in a run the pictures left: its next time tells
    // whether it stayed there, or else where it went, this packet as many
    // packets back from that.
    int between = 0;
    const Queued* next = nextTimed(q.id, &between);
    if (!next) {
        if (wait && m_queue.size() <= kLookAhead)
            *wait = true;
        return true;
    }
    const Placement there = bestRun(s, *next, next->time);
    if (there.run && there.run != own)
        out = Placement{there.run, wrapped(next->time - (between + 1) * s.spacing), 0, 0};
    return true;
}

bool CPtsCalendar::frontWaits() const
{
    const Queued& q = m_queue.front();
    // Pictures that come slowly are waited for a picture's time and a
    // second (the cutter hands one out when the next begins).
    const int64_t wait = std::max(kWait, std::min(std::min(m_stepLast, m_stepBefore), kSlowest) + kStep);
    if (q.ticket <= m_stoppedThrough || m_clock - q.clock > wait || m_packets - q.packets > wait)
        return false;
    // A map read before it whose picture may date it. A packet without a
    // time is dated by the run that picture leaves the pictures in, or by
    // the anchor it makes: it waits for the picture itself.
    const Stream& s = m_streams[streamIndex(q.id)];
    const bool untimed = !q.timed && !m_runs.empty();
    for (const PendingMap& m : m_maps) {
        if ((!m.settled || (untimed && hasMonth(m.date))) && m.seq <= q.mapSeq)
            return true;
    }
    if (!q.timed) {
        Placement p;
        bool wait = false;
        untimedPlacement(q, s, p, &wait);
        return wait;
    }
    // A stream's first packet read more than a second before its time in
    // every run, and more than a second ahead of their pictures: a run the
    // pictures have not begun yet (a track that starts where the times
    // start again, muxed ahead).
    if (!s.timed) {
        // Read past a jump in the pictures' times whose picture is not
        // placed yet: the run it begins may be the stream's.
        if (m_jumpRead && !m_runs.empty() && q.clock >= m_jumpClock &&
            m_readCount - m_jumpReadNo <= uint64_t(kReads))
            return true;
        for (const Run& r : m_runs) {
            if (ptsDistanceTicks(r.top, q.time) <= kStep)
                return false;
        }
        const Placement p = bestRun(s, q, q.time);
        return p.run && p.lag < -kStep;
    }
    // A stream that broke off where neither its run nor the pictures' gives
    // it its usual lag: a step the pictures have not taken yet.
    if (!s.hasLag || goesOn(s, q.time))
        return false;
    const Placement p = bestRun(s, q, q.time);
    return p.run && (p.off > kLagSlack || (p.run->id != s.run && p.run->id != m_current));
}

void CPtsCalendar::learnLag(Stream& s, int64_t lag)
{
    // A lag within a waver of the usual one moves it; another holds for a
    // second of the stream's time before it does (packets placed where a
    // restart that the pictures have not shown yet left them teach none).
    if (!s.hasLag)
        s.lagFrom = s.time;
    if (!s.hasLag || std::llabs(lag - s.lag) <= kWaver) {
        s.lag = lag;
        s.hasLag = true;
        s.newLagCount = 0;
        return;
    }
    if (s.newLagCount > 0 && std::llabs(lag - s.newLag) <= kLagSlack) {
        if (ptsDistanceTicks(s.newLagFrom, s.time) >= kNewLagSpan) {
            s.lag = lag;
            s.newLagCount = 0;
        }
        return;
    }
    s.newLag = lag;
    s.newLagFrom = s.time;
    s.newLagCount = 1;
}

SPCalendar CPtsCalendar::datePacket(const Queued& q)
{
    Stream& s = m_streams[streamIndex(q.id)];
    SPCalendar date;
    if (q.timed) {
        const Placement p = bestRun(s, q, q.time);
        const int64_t d = s.timed ? ptsDistanceTicks(s.time, q.time) : 0;
        // A step further on than its last (a gap, or its times starting
        // again) tells no spacing.
        if (s.timed && (p.run ? p.run->id : 0) == s.run && d > 0 && d <= kStep && (!s.spacing || goesOn(s, q.time)))
            s.spacing = d / (int64_t(s.untimed) + 1);
        if (s.timed && d > 0 && d <= kStep)
            s.pace = d;
        // One read before any run lies in the first (21), and tells no lag:
        // it waited for its map's picture.
        const bool learn = p.run && !q.beforeRuns && (!s.timed || p.anew || q.clockStep != s.learntAt);
        s.untimed = 0;
        s.timed = true;
        s.time = q.time;
        s.run = p.run ? p.run->id : 0;
        if (p.run)
            s.lastLag = p.lag;
        if (learn && p.anew) {
            s.lag = p.lag;
            s.hasLag = true;
            s.lagFrom = s.time;
            s.newLagCount = 0;
            s.learntAt = q.clockStep;
        } else if (learn) {
            learnLag(s, p.lag);
            s.learntAt = q.clockStep;
        }
        if (p.run && dateIn(*p.run, q.time, date))
            return date;
        return undated(&q.time, q.asRead, q.mapSeq);
    }
    Placement p;
    const bool placed = untimedPlacement(q, s, p, nullptr);
    if (isAudio(q.id) && s.timed && s.untimed < std::numeric_limits<int>::max())
        ++s.untimed;
    if (placed && p.run && dateIn(*p.run, p.time, date))
        return date;
    if (placed && !p.run)
        return undated(&p.time, q.asRead, q.mapSeq);
    if (q.anchored)
        return q.anchorDate;
    if (const Run* c = run(m_current)) {
        if (const Anchor* a = latestAnchor(*c))
            return a->date;
    }
    // No anchor yet: its time where it has one.
    return undated(placed ? &p.time : nullptr, q.asRead, q.mapSeq);
}

bool CPtsCalendar::nextDated(Dated& out)
{
    if (m_queue.empty() || frontWaits())
        return false;
    const Queued& q = m_queue.front();
    out.ticket = q.ticket;
    out.date = datePacket(q);
    m_queuedBytes -= q.bytes;
    m_queue.pop_front();
    return true;
}

} // namespace StreamParser
} // namespace Zolva
