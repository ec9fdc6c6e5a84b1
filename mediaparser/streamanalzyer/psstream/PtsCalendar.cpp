#include "mediaparser/streamanalzyer/psstream/PtsCalendar.h"

#include <algorithm>
#include <cstdlib>

namespace Zolva {
namespace StreamParser {

namespace {

// A step of the time stamps: more than this from the time before (ms).
constexpr int64_t kStepMs = 1000;
// A stream's time past its run's last picture by more than this is past
// that run's end (ms).
constexpr int64_t kPastEndMs = 100;
// A stream that jumps on with the pictures lands within its pace and this
// (ms) of where they did.
constexpr int64_t kAlongMs = 200;
// A stream's step back ahead of the pictures' is followed by theirs within
// this (ms of its time), or not at all.
constexpr int64_t kFollowMs = 3000;

bool sameDate(const SPCalendar& a, const SPCalendar& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.millisecond == b.millisecond;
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

CPtsCalendar::Run& CPtsCalendar::beginRun(int64_t step, int64_t time)
{
    Run r;
    r.id = m_nextRun++;
    r.step = step;
    r.hasBefore = !m_runs.empty();
    r.before = m_current;
    r.first = r.last = time;
    m_runs.push_back(r);
    if (m_runs.size() > size_t(kRuns))
        m_runs.pop_front();
    m_current = m_runs.back().id;
    return m_runs.back();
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
        const int64_t d = ptsDistanceMs(a.time, time);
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

SPCalendar CPtsCalendar::dateFrom(const Anchor& a, const int64_t* time)
{
    SPCalendar c = a.date;
    if (time)
        shiftCalendar(c, ptsDistanceMs(a.time, *time));
    return c;
}

void CPtsCalendar::mapRead(const SPCalendar& date)
{
    // A map still waiting for its picture had none that told; the packets
    // behind it wait no longer for it.
    if (m_judge.active)
        endJudging(false);
    m_awaitCut = false;
    m_mapPending = true;
    m_mapDate = date;
    m_firstAfterMap = true;
    m_waitMap = true;
    m_beforeMap = m_queue.size();
}

void CPtsCalendar::cutterFed()
{
    m_judgeFed = m_judge.active || m_awaitCut;
}

bool CPtsCalendar::undoesRunStep(const Run& r, int64_t time)
{
    // A run that began with a step of more than a second ends where the
    // pictures step about as far the other way: its time stamps were a
    // glitch, or a stretch of them ran ahead.
    if (!r.hasBefore || std::abs(r.step) <= kStepMs)
        return false;
    const int64_t jump = ptsDistanceMs(r.last, time);
    return std::abs(jump + r.step) <= kStepMs;
}

void CPtsCalendar::videoPacket(bool timed, int64_t time)
{
    // Only a picture whose first packet has a time is judged: one without
    // has no distance to date the packets by.
    const bool first = m_firstAfterMap;
    m_firstAfterMap = false;
    if (first && !timed)
        m_waitMap = false;
    if (!timed)
        return;
    // How far the pictures' time has gone on: their steps on up to a few
    // seconds past the latest (B-frames' reordering adds nothing).
    const int64_t on = m_picturesTop < 0 ? 0 : ptsDistanceMs(m_picturesTop, time);
    if (on > 0 && on <= kFollowMs)
        m_picturesGoneOn += on;
    if (m_picturesTop < 0 || on > 0 || on < -kStepMs)
        m_picturesTop = time;
    // The next picture began before the one behind the map told its kind:
    // its cut frame tells (the cutter hands it out as this one begins), and
    // the packets wait for it; where it has not come by the picture after
    // (it was dropped, or the codec has none), they wait no longer.
    const int64_t judged = m_pairs[m_judgePair].time;
    if (m_awaitCut && time != judged && time != m_lastPacket) {
        m_awaitCut = false;
        m_waitMap = false;
    }
    if (m_judge.active && time != judged) {
        m_judge.active = false;
        m_awaitCut = true;
        if (Run* current = run(m_current))
            current->last = judged;
    }
    Run* current = run(m_current);
    if (!m_judge.active && current && undoesRunStep(*current, time)) {
        if (Run* before = run(current->before)) {
            // Streams that caught the pictures up in the run they leave
            // come back with them.
            for (Stream& s : m_streams) {
                if (s.timed && s.caught && s.run == current->id)
                    moveStream(s, before->id, s.time, 0);
            }
            current->undone = true;
            m_current = before->id;
            before->last = time;
            switchPictures(time, before->id);
            current = before;
        }
    }
    if (m_mapPending) {
        // The map dates the picture that begins here.
        m_mapPending = false;
        MapPair& p = m_pairs[m_pairNext];
        const int index = m_pairNext;
        m_pairNext = (m_pairNext + 1) % kAnchors;
        p = MapPair{};
        p.date = m_mapDate;
        p.time = time;
        p.run = m_current;
        p.step = current ? ptsDistanceMs(current->last, time) : 0;
        if (first && hasMonth(m_mapDate)) {
            m_judge.active = true;
            m_judgeFed = false;
            m_awaitCut = false;
            m_judgePair = index;
            m_lastPacket = time;
            return;
        }
        m_waitMap = false;
    } else if (time != m_lastPacket) {
        // Another picture that begins at a time a map was paired with (the
        // PTS started again, or came round) has no map: the pair is gone.
        for (MapPair& p : m_pairs) {
            if (p.time == time)
                p.time = -1;
        }
    }
    m_lastPacket = time;
    if (!m_judge.active && current)
        current->last = time;
}

void CPtsCalendar::judged(bool told, bool key)
{
    if (m_judge.active && told)
        endJudging(key);
}

void CPtsCalendar::endJudging(bool key)
{
    m_judge.active = false;
    m_waitMap = false;
    MapPair& p = m_pairs[m_judgePair];
    if (p.time < 0)
        return;
    if (key)
        keyFrame(p);
    else
        clockSetAt(p);
    if (Run* current = run(m_current))
        current->last = p.time;
}

void CPtsCalendar::keyFrame(MapPair& p)
{
    // A key frame lies after every picture decoded before it: one that
    // steps back, or more than a second on, begins a run.
    Run* current = run(m_current);
    if (!current || p.step < 0 || p.step > kStepMs) {
        current = &beginRun(current ? p.step : 0, p.time);
        // Streams muxed ahead of the pictures that stepped as they do now
        // are in the new run already.
        for (Stream& s : m_streams) {
            int64_t step = 0;
            int hops = 0;
            if (s.timed && s.ahead != 0 && s.run != current->id && pathFrom(*current, s.run, step, hops) &&
                stepsInto(step, hops, s.ahead, s.pace))
                moveStream(s, current->id, s.aheadFrom, s.ahead);
        }
    }
    addAnchor(*current, p.time, p.date);
    m_keyMapDate = p.date;
    m_keyMapDated = true;
    p.anchored = true;
    p.run = current->id;
    switchPictures(p.time, current->id);
}

void CPtsCalendar::clockSetAt(MapPair& p)
{
    // A map before another picture tells a clock set where its date is
    // neither its key frame's (a writer that repeats the GOP's time) nor
    // the one the key frame gives that picture (within a second where the
    // maps carry whole seconds).
    Run* current = run(m_current);
    if (!current)
        return;
    const Anchor* a = anchorFor(*current, p.time);
    if (!a || (m_keyMapDated && sameDate(m_keyMapDate, p.date)))
        return;
    const SPCalendar told = dateFrom(*a, &p.time);
    const int64_t off = calendarMilliseconds(p.date) - calendarMilliseconds(told);
    const int64_t within = p.date.millisecond == 0 && a->date.millisecond == 0 ? kStepMs - 1 : 2;
    if (off >= -within && off <= within)
        return;
    addAnchor(*current, p.time, p.date);
    p.anchored = true;
}

void CPtsCalendar::switchPictures(int64_t time, uint32_t id)
{
    m_switches.push_back(RunSwitch{time, id});
    if (m_switches.size() > size_t(kAnchors))
        m_switches.pop_front();
}

CPtsCalendar::MapPair* CPtsCalendar::pairOf(int64_t time)
{
    for (int k = 1; k <= kAnchors; ++k) {
        MapPair& p = m_pairs[(m_pairNext + kAnchors - k) % kAnchors];
        if (p.time >= 0 && p.time == time)
            return &p;
    }
    return nullptr;
}

SPCalendar CPtsCalendar::picture(bool key, const int64_t* time, bool own, const SPCalendar& asRead)
{
    // The pictures go out a picture late: the run each is in changes at
    // the picture that changed it.
    if (time && own) {
        for (size_t k = m_switches.size(); k-- > 0;) {
            if (m_switches[k].time == *time) {
                m_pictureRun = m_switches[k].run;
                m_pictureRunSet = true;
                m_switches.erase(m_switches.begin(), m_switches.begin() + ptrdiff_t(k) + 1);
                break;
            }
        }
    }
    MapPair* pair = time && own ? pairOf(*time) : nullptr;
    // The picture behind a map whose bytes did not tell its kind before it
    // was cut (a picture cut before its first packet went in is an earlier
    // one at the same time): its kind is known now, and the packets behind
    // the map wait no longer.
    const bool judgedHere = pair && m_judgeFed && &m_pairs[m_judgePair] == pair;
    if (judgedHere && m_judge.active) {
        endJudging(key);
    } else if (judgedHere && m_awaitCut) {
        m_awaitCut = false;
        m_waitMap = false;
        if (!key)
            clockSetAt(*pair);
    }
    SPCalendar c = asRead;
    if (key && pair) {
        // A key frame shows its map's time; one its bytes did not tell
        // before it was cut is known for one now.
        if (!pair->anchored && hasMonth(pair->date))
            keyFrame(*pair);
        if (pair->run != m_pictureRun && pair->anchored) {
            m_pictureRun = pair->run;
            m_pictureRunSet = true;
        }
        c = pair->date;
    } else {
        c = dateFrame(time, asRead);
    }
    if (key && hasMonth(c)) {
        int64_t at = 0;
        if (time)
            at = *time;
        else if (m_keyDated)
            at = m_keyTime;
        else if (const MapPair* last = newestPair())
            at = last->time;
        else
            return c;
        m_keyDate = c;
        m_keyTime = at;
        m_keyDated = true;
    }
    return c;
}

const CPtsCalendar::MapPair* CPtsCalendar::newestPair() const
{
    for (int k = 1; k <= kAnchors; ++k) {
        const MapPair& p = m_pairs[(m_pairNext + kAnchors - k) % kAnchors];
        if (p.time >= 0)
            return &p;
    }
    return nullptr;
}

SPCalendar CPtsCalendar::dateFrame(const int64_t* time, const SPCalendar& asRead)
{
    // From the anchor of the pictures' run; a picture without a time of its
    // own shows its key frame's date.
    if (m_pictureRunSet && time) {
        if (const Run* r = run(m_pictureRun)) {
            if (const Anchor* a = anchorFor(*r, *time))
                return dateFrom(*a, time);
        }
    }
    return undatedFrame(time, asRead);
}

SPCalendar CPtsCalendar::undatedFrame(const int64_t* time, const SPCalendar& asRead) const
{
    // From the last key frame; before the first, from the last map whose
    // picture's time is known; before that, the frame's calendar stands.
    SPCalendar c = m_keyDate;
    int64_t from = m_keyTime;
    if (!m_keyDated) {
        const MapPair* last = newestPair();
        if (!last)
            return asRead;
        // A map time with no real month cannot be stepped back: a frame
        // before its picture takes the newest map of a picture not after
        // it, within the hour (further back, the times have started again).
        constexpr int64_t kMapReachMs = 3600000;
        if (time && !hasMonth(last->date)) {
            for (int k = 1; k <= kAnchors; ++k) {
                const MapPair& p = m_pairs[(m_pairNext + kAnchors - k) % kAnchors];
                const int64_t since = p.time >= 0 ? ptsDistanceMs(p.time, *time) : -1;
                if (since >= 0 && since <= kMapReachMs) {
                    last = &p;
                    break;
                }
            }
        }
        c = last->date;
        from = last->time;
    }
    if (time && hasMonth(c))
        shiftCalendar(c, ptsDistanceMs(from, *time));
    return c;
}

void CPtsCalendar::packet(int id, bool timed, int64_t time, const SPCalendar& asRead)
{
    // Where nothing else dates it, a packet without a time shows the
    // pictures' last anchor when it was read; behind a map, the one its
    // picture makes.
    Queued q{id, timed, time, asRead, m_nextRun, m_picturesGoneOn, false, SPCalendar{}};
    const Run* current = run(m_current);
    const Anchor* a = !timed && !m_waitMap && current ? latestAnchor(*current) : nullptr;
    q.anchored = a != nullptr;
    if (a)
        q.anchorDate = a->date;
    m_queue.push_back(q);
}

int64_t CPtsCalendar::reach(const Stream& s)
{
    // A stream that comes seconds apart (data) steps on by its pace.
    return kStepMs + s.pace;
}

bool CPtsCalendar::stepsInto(int64_t step, int hops, int64_t d, int64_t pace)
{
    // About as far as the pictures stepped (`step`, over `hops` runs): back,
    // within a second and the stream's pace; on, within its pace and a few
    // frames a run (a stream a second or more apart steps on by its pace).
    // Where they went back by up to a second, at least half as far back,
    // or as far within its pace (less is jitter, or a second track a little
    // behind the first).
    const int64_t reach = kStepMs + pace;
    if (d < -kStepMs)
        return std::abs(d - step) <= reach;
    if (d > reach)
        return std::abs(d - step) <= pace + kAlongMs * hops;
    return d < 0 && step < 0 && (2 * d <= step || d - step <= pace + kPastEndMs);
}

bool CPtsCalendar::reachable(const Run& to, const Stream& s) const
{
    int64_t step = 0;
    int hops = 0;
    const Run* own = run(s.run);
    return pathFrom(to, s.run, step, hops) || (own && own->undone && pathFrom(to, own->before, step, hops));
}

bool CPtsCalendar::pathFrom(const Run& to, uint32_t from, int64_t& step, int& hops) const
{
    // The pictures' way from run `from` into `to`, and how far they stepped
    // on it.
    step = 0;
    hops = 0;
    const Run* r = &to;
    while (r && r->hasBefore && hops < kRuns) {
        step += r->step;
        ++hops;
        if (r->before == from)
            return true;
        r = run(r->before);
    }
    return false;
}

uint32_t CPtsCalendar::placeStep(const Stream& s, int64_t d, int64_t time) const
{
    // Into the newest run the pictures went into from its own stepping
    // about as far (a run the pictures left by undoing its step is where
    // they went back to, for the streams left in it); else back to the run
    // its own began from, where it undoes the step the pictures began its
    // own with.
    const Run* own = run(s.run);
    const uint32_t alsoFrom = own && own->undone ? own->before : s.run;
    // Before its pace is known, its last step on within a few seconds
    // stands for it.
    const int64_t pace = s.lastStep > 0 && s.lastStep <= kFollowMs ? std::max(s.pace, s.lastStep) : s.pace;
    uint32_t to = s.run;
    for (const Run& r : m_runs) {
        int64_t step = 0;
        int hops = 0;
        if (r.id != s.run &&
            (pathFrom(r, s.run, step, hops) || (alsoFrom != s.run && pathFrom(r, alsoFrom, step, hops))) &&
            stepsInto(step, hops, d, pace))
            to = r.id;
    }
    if (to != s.run)
        return to;
    // A step back that matches none of theirs (a stream whose pace is not
    // known yet, or that was silent while they went back) to where the
    // pictures of the run they went back into are (or a little before its
    // first: captured alike, stamped a little apart; further before, it may
    // be muxed ahead of a step the pictures take next).
    const Run* current = run(m_current);
    if (current && s.run != m_current && current->step < 0 && d < -kStepMs && reachable(*current, s) &&
        ptsDistanceMs(current->first, time) >= -kPastEndMs && ptsDistanceMs(current->last, time) <= kStepMs)
        return m_current;
    if (own && own->hasBefore && s.stepped && !s.caught && s.fromRun == own->before && std::abs(own->step) > kStepMs &&
        std::abs(d) > kStepMs && std::abs(d + own->step) <= reach(s) && run(own->before))
        return own->before;
    return s.run;
}

bool CPtsCalendar::leftBehind(const Stream& s, int64_t time, bool readBefore) const
{
    // Left in the run the pictures stepped out of: a time past that run's
    // last picture that lies where the pictures of their run are now, or
    // were a little while ago, is in theirs (a restart too short to tell by
    // the steps, with the stream muxed behind them; a stream that went on
    // through a gap in the pictures); so is one seconds before that run's
    // first picture at or after the first of theirs, or up to a few seconds
    // before it where it was read before their run began (the PTS started
    // again while no pictures came). Read after, a time before their first
    // is muxed ahead of a step they take next.
    const Run* current = run(m_current);
    const Run* own = run(s.run);
    if (!current || !own || !current->hasBefore || current->before != s.run)
        return false;
    const int64_t pastOwn = ptsDistanceMs(own->last, time);
    const int64_t beforeOwn = ptsDistanceMs(own->first, time);
    const int64_t inCurrent = ptsDistanceMs(current->first, time);
    const int64_t beyondCurrent = ptsDistanceMs(current->last, time);
    if (beyondCurrent > kStepMs)
        return false;
    return (pastOwn > kPastEndMs && inCurrent >= 0 && beyondCurrent >= -kFollowMs) ||
           (beforeOwn < -kFollowMs && pastOwn < -kFollowMs && inCurrent >= (readBefore ? -kFollowMs : 0));
}

const CPtsCalendar::Queued* CPtsCalendar::nextTimed(int id, int* untimed) const
{
    int between = 0;
    for (size_t k = 1; k < m_queue.size() && k <= kLookAhead; ++k) {
        if (m_queue[k].id != id)
            continue;
        if (m_queue[k].timed) {
            if (untimed)
                *untimed = between;
            return &m_queue[k];
        }
        ++between;
    }
    return nullptr;
}

bool CPtsCalendar::stayedOut(const Stream& s) const
{
    // A stream the pictures stepped away from whose packets went on in its
    // own run well past the run's last picture since (not one a little
    // behind them, about to follow).
    const Run* own = run(s.run);
    return own && s.placedIn == m_current && s.ahead >= 0 && ptsDistanceMs(own->last, s.time) > kStepMs;
}

bool CPtsCalendar::frontWaits() const
{
    // A stream's step back of more than a second that the pictures have not
    // taken yet (it was muxed ahead of them) waits for them, unless it
    // comes back (a glitch), goes on without them for a while, or waited
    // long enough.
    if (m_noWait)
        return false;
    if (m_waitMap && m_beforeMap == 0)
        return true;
    const Queued& q = m_queue.front();
    const Stream& s = m_streams[streamIndex(q.id)];
    // Nothing waits for more than a few seconds of the pictures.
    if (m_picturesGoneOn - q.goneOn > kFollowMs)
        return false;
    // A packet without a time of a stream the pictures stepped away from
    // waits for its next time, which tells whether it stayed (a few
    // packets at most).
    if (!q.timed && isAudio(q.id) && s.timed && s.run != m_current && run(s.run) && !nextTimed(q.id) &&
        m_queue.size() <= kLookAhead)
        return true;
    if (!q.timed || !s.timed)
        return false;
    const int64_t d = ptsDistanceMs(s.time, q.time);
    if (d >= -kStepMs || placeStep(s, d, q.time) != s.run || leftBehind(s, q.time, m_current >= q.runsAfter))
        return false;
    for (size_t k = 1; k < m_queue.size(); ++k) {
        const Queued& later = m_queue[k];
        if (later.id != q.id || !later.timed)
            continue;
        const int64_t back = ptsDistanceMs(s.time, later.time);
        if ((back >= -kStepMs && back <= reach(s)) || ptsDistanceMs(q.time, later.time) > kFollowMs)
            return false;
    }
    return true;
}

void CPtsCalendar::placePacket(Stream& s, int64_t time, bool readBefore)
{
    if (!s.timed || !run(s.run)) {
        s = Stream{};
        s.timed = true;
        s.time = time;
        s.run = s.placedIn = m_current;
        return;
    }
    const int64_t d = ptsDistanceMs(s.time, time);
    uint32_t to = placeStep(s, d, time);
    const uint32_t from = s.run;
    bool caught = false;
    if (to == s.run && leftBehind(s, time, readBefore)) {
        // Where the pictures come back from their run, so does the stream.
        to = m_current;
        caught = true;
    }
    if (to != s.run) {
        moveStream(s, to, s.time, d);
        s.caught = caught;
    } else if (d < 0 || d > reach(s)) {
        // A step back, or on beyond its pace, that the pictures have not
        // taken: where they take it soon after (the stream was muxed ahead
        // of them), the stream follows. Steps they have not taken yet add
        // up: the pictures' way runs through the same runs.
        if (s.ahead == 0) {
            s.aheadFrom = s.time;
            s.aheadCount = 0;
        }
        s.ahead += d;
        s.aheadAt = time;
    } else if (s.ahead != 0) {
        // Back where it was right away (jitter), or gone on without them.
        ++s.aheadCount;
        const int64_t back = ptsDistanceMs(s.aheadFrom, time);
        const bool returned = s.ahead < 0 ? back >= 0 : back <= 0;
        if ((returned && s.aheadCount <= 1) || ptsDistanceMs(s.aheadAt, time) > kFollowMs)
            s.ahead = 0;
    }
    // How far apart its packets come: a step within its reach in its run,
    // over the packets since its last time (a gap or a jump tells nothing
    // of it).
    if (to == from && d > 0 && d <= reach(s))
        s.perPacket = d / (s.untimed + 1);
    s.untimed = 0;
    // Its pace: a step on within its reach, or one as long as the one
    // before it (a stream that comes seconds apart).
    if (d > 0 && d <= kFollowMs) {
        const bool steady = std::abs(d - s.lastStep) <= std::max<int64_t>(20, d / 10);
        if (d <= reach(s) || steady) {
            s.pace = d;
            if (s.ahead > 0 && s.ahead <= reach(s))
                s.ahead = 0;
        }
    }
    s.lastStep = d;
    s.time = time;
    s.placedIn = m_current;
}

void CPtsCalendar::moveStream(Stream& s, uint32_t to, int64_t from, int64_t step)
{
    s.from = from;
    s.fromRun = s.run;
    s.step = step;
    s.stepped = true;
    s.caught = false;
    s.run = to;
    s.ahead = 0;
}

SPCalendar CPtsCalendar::datePacket(const Queued& q)
{
    // A packet with a time is dated in its stream's run; one without takes
    // its stream's last time, or else the date of the pictures' last anchor.
    Stream& s = m_streams[streamIndex(q.id)];
    if (q.timed)
        placePacket(s, q.time, m_current >= q.runsAfter);
    const Run* r = nullptr;
    const int64_t* time = nullptr;
    int64_t guess = 0;
    // Audio packets without a time since its last count for how far apart
    // its packets come, however they are dated.
    if (!q.timed && s.timed && isAudio(q.id))
        ++s.untimed;
    if (q.timed) {
        r = run(s.run);
        time = &q.time;
    } else if (s.timed && run(s.run)) {
        // Audio goes on from its last time as far as its packets up to that
        // time came apart (a writer that stamps every other packet); data
        // shows the time of the last packet that had one. In a run the
        // pictures are not in, so they do where the stream's next time goes
        // on from its last (it stayed there); audio whose next time lies
        // where the pictures are is as far before it as its packets come
        // apart; else the pictures' last anchor dates it.
        int between = 0;
        const Queued* next = s.run == m_current ? nullptr : nextTimed(q.id, &between);
        const Run* current = run(m_current);
        const int64_t d = next ? ptsDistanceMs(s.time, next->time) : 0;
        if (s.run == m_current || (next && d >= -kStepMs && d <= reach(s)) || (!next && stayedOut(s))) {
            guess = s.time + s.untimed * s.perPacket;
            r = run(s.run);
            time = &guess;
        } else if (next && current && isAudio(q.id) && ptsDistanceMs(current->first, next->time) >= -kFollowMs &&
                   ptsDistanceMs(current->last, next->time) <= kStepMs) {
            guess = next->time - (between + 1) * s.perPacket;
            r = current;
            time = &guess;
        }
    }
    if (!time) {
        if (q.anchored)
            return q.anchorDate;
        r = run(m_current);
    }
    if (r) {
        const Anchor* a = time ? anchorFor(*r, *time) : latestAnchor(*r);
        if (a)
            return dateFrom(*a, time);
    }
    return undatedFrame(time, q.asRead);
}

bool CPtsCalendar::nextDated(SPCalendar& date)
{
    if (m_queue.empty()) {
        m_noWait = false;
        return false;
    }
    if (frontWaits())
        return false;
    date = datePacket(m_queue.front());
    m_queue.pop_front();
    if (m_beforeMap > 0)
        --m_beforeMap;
    if (m_queue.empty())
        m_noWait = false;
    return true;
}

void CPtsCalendar::stopWaiting()
{
    // Only the packets queued now: the flag goes with the last of them.
    if (!m_queue.empty())
        m_noWait = true;
}

} // namespace StreamParser
} // namespace Zolva
