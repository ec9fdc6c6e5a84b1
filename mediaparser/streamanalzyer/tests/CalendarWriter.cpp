#include "mediaparser/streamanalzyer/tests/CalendarWriter.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "mediaparser/streamanalzyer/psstream/PtsCalendar.h"

namespace CalendarWriter {

using Zolva::StreamParser::CPtsCalendar;

// The C library's conversion, not the reader's calendar arithmetic: the
// truth the reader is judged by comes from elsewhere.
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

SPCalendar dateOf(int64_t ms)
{
    const time_t seconds = time_t(ms / 1000);
    struct tm t {};
    gmtime_r(&seconds, &t);
    return SPCalendar{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int32_t(ms % 1000)};
}

namespace {

int64_t wrapped(int64_t t, int64_t period)
{
    return ((t % period) + period) % period;
}

struct Picture {
    int display = 0;
    int decode = 0;
    bool key = false;
    int keyIndex = 0;
};

// Pictures in decode order: GOPs of `gop` pictures, `b` B-frames between
// references.
std::vector<Picture> pictureOrder(int pictures, int gop, int b)
{
    std::vector<Picture> out;
    int keys = 0;
    for (int start = 0; start < pictures; start += gop) {
        const int end = std::min(start + gop, pictures);
        out.push_back(Picture{start, 0, true, keys++});
        int last = start;
        while (last < end - 1) {
            const int ref = std::min(last + b + 1, end - 1);
            out.push_back(Picture{ref, 0, false, 0});
            for (int n = last + 1; n < ref; ++n)
                out.push_back(Picture{n, 0, false, 0});
            last = ref;
        }
    }
    for (size_t k = 0; k < out.size(); ++k)
        out[k].decode = int(k);
    return out;
}

} // namespace

Habits drawHabits(uint32_t seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const auto chance = [&](int percent) { return pick(100) < percent; };
    Habits h;
    std::string& t = h.text;
    h.t0 = int64_t(1600000000000) + int64_t(rng() % 400000000) * 1000 + pick(1000);
    const int fps[] = {25, 30, 25, 12, 2};
    const int f = fps[pick(5)];
    h.fps = f;
    h.frameMs = 1000 / f;
    const int gops[] = {25, 12, 50, 30, 1, 7};
    h.gop = f == 2 ? 4 : gops[pick(6)];
    h.bFrames = h.gop > 2 && chance(40) ? 1 + pick(3) : 0;
    h.pictures = std::max(4 * h.gop, (8000 + pick(12000)) / h.frameMs);
    t += "fps=" + std::to_string(f) + " gop=" + std::to_string(h.gop) + " b=" + std::to_string(h.bFrames);
    const int wrap = pick(10);
    const int64_t length = int64_t(h.pictures) * h.frameMs * kTicksPerMs;
    if (wrap < 3) {
        h.startPts = kWrap33 - int64_t(length * (0.1 + 0.8 * pick(100) / 100.0));
        t += " wrap33";
    } else if (wrap < 5) {
        h.pts32 = true;
        h.startPts = (int64_t(1) << 32) - int64_t(length * (0.1 + 0.8 * pick(100) / 100.0));
        t += " wrap32";
    } else {
        h.startPts = int64_t(rng() % uint32_t(1 << 31)) * 2;
    }
    const int maps = pick(10);
    h.maps = maps < 5 ? Habits::eachKey
                      : maps < 7 ? Habits::everyFewKeys
                                 : maps < 8 ? Habits::everyFewSeconds
                                            : maps < 9 ? Habits::everyPicture : Habits::everyPictureGopTime;
    h.mapEvery = h.maps == Habits::everyFewKeys ? 2 + pick(3) : h.maps == Habits::everyFewSeconds ? 3 + pick(3) : 1;
    h.wholeSeconds = chance(15);
    t += " maps=" + std::to_string(int(h.maps)) + "/" + std::to_string(h.mapEvery) + (h.wholeSeconds ? " ms0" : "");
    h.audio.clear();
    const int tracks = pick(10) < 2 ? 0 : pick(10) < 7 ? 1 : 2;
    const int paces[] = {20, 40, 64, 160, 128};
    const int64_t muxes[] = {0, 0, -400, -100, 100, 300, 500, 1500};
    for (int k = 0; k < tracks; ++k) {
        Track a;
        a.id = 0xC0 + k;
        a.paceMs = paces[pick(5)];
        a.muxMs = muxes[pick(8)];
        a.untimedEvery = chance(15) ? 2 + pick(2) : 0;
        h.audio.push_back(a);
        t += " a" + std::to_string(k) + "=" + std::to_string(a.paceMs) + "/" + std::to_string(a.muxMs) +
             (a.untimedEvery ? "/u" + std::to_string(a.untimedEvery) : "");
    }
    if (chance(30)) {
        h.data.on = true;
        h.data.paceMs = 250 * (1 + pick(4));
        h.data.muxMs = chance(50) ? 300 * pick(3) : 0;
        h.data.timed = chance(80);
        t += " data=" + std::to_string(h.data.paceMs) + "/" + std::to_string(h.data.muxMs) + (h.data.timed ? "" : "/u");
    }
    const int keys = (h.pictures + h.gop - 1) / h.gop;
    std::vector<int> used;
    const int events = pick(4);
    for (int e = 0; e < events && keys > 4; ++e) {
        const int key = 2 + pick(keys - 3);
        if (std::find_if(used.begin(), used.end(), [&](int u) { return std::abs(u - key) < 2; }) != used.end())
            continue;
        used.push_back(key);
        const int kind = pick(8);
        const int64_t sizes[] = {300, 700, 1500, 3000, 10000, 3600000};
        const int64_t ms = (chance(50) ? 1 : -1) * sizes[pick(6)];
        if (kind < 2) {
            h.sets.push_back(ClockSet{0, true, key, ms});
            t += " set@" + std::to_string(key) + ":" + std::to_string(ms);
        } else if (kind < 3) {
            const int picture = key * h.gop + 1 + pick(std::max(1, h.gop - 1));
            h.sets.push_back(ClockSet{picture, false, 0, ms});
            h.maps = Habits::everyPicture;
            t += " setpic@" + std::to_string(picture) + ":" + std::to_string(ms) + " maps->all";
        } else if (kind < 5) {
            const int64_t back[] = {-300, -700, -1500, -3000, -10000, 3400, 30000};
            Restart r;
            r.key = key;
            r.stepMs = back[pick(7)];
            r.map = chance(70);
            if (!r.map)
                h.unmappedKeys.push_back(key);
            h.restarts.push_back(r);
            t += " restart@" + std::to_string(key) + ":" + std::to_string(r.stepMs) + (r.map ? "" : "/nomap");
        } else if (kind < 6) {
            Restart r;
            r.key = key;
            r.stepMs = int64_t(pick(100000)) - 50000;
            r.gapMs = chance(50) ? 60000 : -3600000;
            h.restarts.push_back(r);
            t += " join@" + std::to_string(key);
        } else if (kind < 7) {
            Shift s;
            s.fromKey = key;
            s.toKey = key + 1;
            s.keyOnly = true;
            s.ms = (chance(50) ? 1 : -1) * (chance(50) ? 2000 : 10000);
            h.shifts.push_back(s);
            t += " glitch@" + std::to_string(key) + ":" + std::to_string(s.ms);
        } else {
            Shift s;
            s.fromKey = key;
            s.toKey = chance(30) ? -1 : key + 1 + pick(2);
            s.ms = chance(70) ? 1500 : -1500;
            s.audioToo = s.toKey >= 0 && chance(50);
            h.shifts.push_back(s);
            t += " shift@" + std::to_string(key) + ":" + std::to_string(s.ms) + "/" + std::to_string(s.toKey) +
                 (s.audioToo ? "/a" : "");
        }
    }
    if (!h.audio.empty() && !used.empty() && chance(25)) {
        const int key = used[0];
        h.audio[0].silentFrom = int64_t(key - 1) * h.gop * h.frameMs + 500;
        h.audio[0].silentTo = int64_t(key) * h.gop * h.frameMs + 400 + pick(1200);
        t += " silent@" + std::to_string(key);
    }
    // At 2 pictures a second without DTS in the headers, a key frame that
    // steps back by less than the B-frames reorder (0.5-1.5 s) looks to the
    // pictures' clock like reordering: such writers are left out.
    if (h.bFrames > 0 && h.fps > 2 && chance(40)) {
        h.noDts = true;
        t += " nodts";
    }
    return h;
}

std::vector<Event> write(const Habits& h)
{
    const std::vector<Picture> order = pictureOrder(h.pictures, h.gop, h.bFrames);
    const int64_t frame = h.frameMs;
    std::map<int, const Restart*> restartAt;
    for (const Restart& r : h.restarts)
        restartAt[r.key] = &r;
    // Real time of each key frame.
    std::vector<int64_t> keyR;
    for (const Picture& p : order) {
        if (p.key)
            keyR.push_back(int64_t(p.display) * frame);
    }
    // Segments: where each begins (real time), its PTS there and the real
    // time added before it.
    struct Segment {
        int64_t r0;
        int64_t pts0;
        int64_t gap;
        bool joined;
    };
    std::vector<Segment> segments = {{0, h.startPts, 0, false}};
    for (size_t k = 0; k < keyR.size(); ++k) {
        auto it = restartAt.find(int(k));
        if (it == restartAt.end() || k == 0)
            continue;
        const Segment& s = segments.back();
        const int64_t r0 = keyR[k];
        const int64_t ptsThere = s.pts0 + (r0 - s.r0) * kTicksPerMs;
        segments.push_back(Segment{r0, ptsThere + it->second->stepMs * kTicksPerMs, s.gap + it->second->gapMs,
                                   it->second->gapMs != 0});
    }
    const auto segmentOf = [&](int64_t r) {
        size_t k = 0;
        for (size_t i = 0; i < segments.size(); ++i) {
            if (segments[i].r0 <= r)
                k = i;
        }
        return k;
    };
    const bool joined = std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.joined; });
    // Clock sets by real time.
    std::vector<std::pair<int64_t, int64_t>> sets; // real time, offset from then on
    int64_t offset = 0;
    std::vector<std::pair<int64_t, int64_t>> raw;
    for (const ClockSet& c : h.sets) {
        int64_t r = 0;
        if (c.atKey) {
            if (c.key >= int(keyR.size()))
                continue;
            r = keyR[size_t(c.key)];
        } else {
            if (c.picture >= int(order.size()))
                continue;
            r = int64_t(order[size_t(c.picture)].display) * frame;
        }
        raw.push_back({r, c.ms});
    }
    std::sort(raw.begin(), raw.end());
    for (const auto& s : raw) {
        offset += s.second;
        sets.push_back({s.first, offset});
    }
    const auto offsetAt = [&](int64_t r) {
        int64_t o = 0;
        for (const auto& s : sets) {
            if (s.first <= r)
                o = s.second;
        }
        return o;
    };
    const auto truthAt = [&](int64_t r) { return h.t0 + r + segments[segmentOf(r)].gap + offsetAt(r); };
    const int64_t period = h.pts32 ? (int64_t(1) << 32) : kWrap33;
    const auto ptsAt = [&](int64_t r) {
        const Segment& s = segments[segmentOf(r)];
        return s.pts0 + (r - s.r0) * kTicksPerMs;
    };
    const auto shiftOf = [&](const Picture* p, int keyIndex, int64_t r) {
        int64_t ms = 0;
        for (const Shift& s : h.shifts) {
            const bool inside = keyIndex >= s.fromKey && (s.toKey < 0 || keyIndex < s.toKey);
            if (p) {
                if (inside && (!s.keyOnly || (p->key && keyIndex == s.fromKey)))
                    ms += s.ms;
            } else if (s.audioToo && s.fromKey < int(keyR.size())) {
                const int64_t from = keyR[size_t(s.fromKey)];
                const int64_t to = s.toKey >= 0 && s.toKey < int(keyR.size()) ? keyR[size_t(s.toKey)] : INT64_MAX;
                if (r >= from && r < to)
                    ms += s.ms;
            }
        }
        return ms * kTicksPerMs;
    };

    struct Item {
        int segment;
        int64_t mux;
        int64_t order;
        Event e;
        int64_t setAt; // the real time of the clock set its map tells (-1)
    };
    std::vector<Item> items;
    // Pictures.
    int keyIndex = -1;
    int64_t nextSecond = 0;
    SPCalendar gopDate;
    std::vector<bool> stepping(keyR.size(), false);
    for (const Restart& r : h.restarts) {
        if (r.key < int(stepping.size()))
            stepping[size_t(r.key)] = true;
    }
    for (const ClockSet& c : h.sets) {
        if (c.atKey && c.key < int(stepping.size()))
            stepping[size_t(c.key)] = true;
    }
    for (const Picture& p : order) {
        if (p.key)
            ++keyIndex;
        const int64_t r = int64_t(p.display) * frame;
        Event e;
        e.kind = 'v';
        e.id = 0xE0;
        e.r = r;
        e.key = p.key;
        e.segment = int(segmentOf(r));
        e.line = ptsAt(r) + shiftOf(&p, keyIndex, r);
        e.pts = wrapped(e.line, period);
        // Decoded in order, a reference as far ahead of showing as the
        // B-frames behind it.
        const int64_t delay = h.bFrames > 0 ? frame * (h.bFrames + 1) : 0;
        e.dts = h.noDts ? e.pts : wrapped(ptsAt(int64_t(p.decode) * frame - delay) + shiftOf(&p, keyIndex, r), period);
        e.truth = truthAt(r);
        bool want = false;
        switch (h.maps) {
        case Habits::eachKey: want = p.key; break;
        case Habits::everyFewKeys: want = p.key && keyIndex % h.mapEvery == 0; break;
        case Habits::everyFewSeconds:
            if (p.key && r >= nextSecond) {
                want = true;
                nextSecond = (r / (h.mapEvery * 1000) + 1) * h.mapEvery * 1000;
            }
            break;
        case Habits::everyPicture:
        case Habits::everyPictureGopTime: want = true; break;
        }
        if (p.key && stepping[size_t(keyIndex)])
            want = true;
        if (p.key && std::find(h.unmappedKeys.begin(), h.unmappedKeys.end(), keyIndex) != h.unmappedKeys.end())
            want = false;
        int64_t setAt = -1;
        if (want) {
            int64_t ms = e.truth;
            if (h.wholeSeconds)
                ms -= ((ms % 1000) + 1000) % 1000;
            e.mapped = true;
            e.mapDate = dateOf(ms);
            if (h.maps == Habits::everyPictureGopTime) {
                if (p.key)
                    gopDate = e.mapDate;
                e.mapDate = gopDate;
            }
            for (const auto& s : sets) {
                if (s.first == r)
                    setAt = r;
            }
        }
        if (h.wholeSeconds)
            e.tolLow = -1002;
        const int64_t mux = int64_t(p.decode) * frame - (h.bFrames > 0 ? frame * (h.bFrames + 1) : 0);
        items.push_back(Item{joined ? e.segment : 0, mux, p.decode, e, setAt});
    }
    // Audio and data.
    const int64_t end = int64_t(h.pictures) * frame;
    int64_t orderBase = int64_t(1) << 40;
    for (const Track& a : h.audio) {
        int n = 0;
        for (int64_t r = 0; r + a.paceMs <= end; r += a.paceMs) {
            if (r >= a.silentFrom && r < a.silentTo)
                continue;
            Event e;
            e.kind = 'a';
            e.id = a.id;
            e.r = r;
            e.segment = int(segmentOf(r));
            const int key = std::max(0, int(std::upper_bound(keyR.begin(), keyR.end(), r) - keyR.begin()) - 1);
            e.line = ptsAt(r) + shiftOf(nullptr, key, r);
            e.pts = wrapped(e.line, period);
            e.timed = !(a.untimedEvery && ++n % a.untimedEvery == 0);
            e.truth = truthAt(r);
            if (h.wholeSeconds)
                e.tolLow = -1002;
            items.push_back(Item{joined ? e.segment : 0, r + a.muxMs, orderBase + r, e, -1});
        }
        orderBase += int64_t(1) << 36;
    }
    if (h.data.on) {
        for (int64_t r = 10; r < end; r += h.data.paceMs) {
            Event e;
            e.kind = 'd';
            e.id = 0xBD;
            e.r = r;
            e.segment = int(segmentOf(r));
            e.line = ptsAt(r);
            e.pts = wrapped(e.line, period);
            e.timed = h.data.timed;
            e.truth = truthAt(r);
            if (h.wholeSeconds)
                e.tolLow = -1002;
            items.push_back(Item{joined ? e.segment : 0, r + h.data.muxMs, orderBase + r, e, -1});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
        if (x.segment != y.segment)
            return x.segment < y.segment;
        if (x.mux != y.mux)
            return x.mux < y.mux;
        return x.order < y.order;
    });
    // Frames captured before a clock set whose map is before them.
    std::vector<Event> out;
    int64_t lastSet = -1;
    int lastSetSegment = -1;
    for (Item& it : items) {
        if (it.setAt >= 0) {
            lastSet = it.setAt;
            lastSetSegment = it.e.segment;
        }
        if (lastSet >= 0 && it.e.r < lastSet && it.e.segment == lastSetSegment)
            it.e.edge = true;
        out.push_back(it.e);
    }
    return out;
}

std::vector<Dated> feed(const std::vector<Event>& events)
{
    CPtsCalendar cal;
    std::vector<Dated> out(events.size());
    std::vector<size_t> tickets(1, 0);
    int64_t position = 0;
    bool pending = false;
    CPtsCalendar::Picture last;
    size_t lastIndex = 0;
    int64_t lastTime = -1;
    const auto drain = [&] {
        CPtsCalendar::Dated d;
        while (cal.nextDated(d)) {
            if (d.ticket < tickets.size())
                out[tickets[d.ticket]] = Dated{true, d.date};
        }
    };
    for (size_t k = 0; k < events.size(); ++k) {
        const Event& e = events[k];
        if (e.kind == 'v') {
            if (e.mapped)
                cal.mapRead(e.mapDate, position);
            if (e.timed)
                cal.videoRead(e.pts, e.dts);
            // The cutter hands a picture out as the next begins.
            if (pending)
                out[lastIndex] = Dated{true, cal.picture(last, SPCalendar{})};
            last = CPtsCalendar::Picture{};
            last.key = e.key;
            last.at = position;
            if (e.timed) {
                last.timed = last.own = true;
                last.time = e.pts;
                lastTime = e.pts;
            } else if (lastTime >= 0) {
                last.timed = true;
                last.time = lastTime;
            }
            lastIndex = k;
            pending = true;
            position += 1000;
        } else {
            const uint64_t ticket = cal.packet(e.id, e.timed, e.timed ? e.pts : 0, 100, SPCalendar{});
            tickets.resize(std::max<size_t>(tickets.size(), ticket + 1), 0);
            tickets[ticket] = k;
        }
        drain();
    }
    if (pending)
        out[lastIndex] = Dated{true, cal.picture(last, SPCalendar{})};
    cal.endOfInput();
    drain();
    return out;
}

std::vector<bool> plainFrames(const std::vector<Event>& ev)
{
    // A frame with a PTS of its own, not captured before a clock set whose
    // map comes before it; K, the last key frame before it with a map
    // before it, lies before it in the stream, its PTS at most a minute
    // before the frame's; its true time is K's plus the PTS distance (within
    // a millisecond), and so is every picture's with a PTS between K and
    // it; no frame near it (300 frames either way) that the rule from K
    // does not date has a PTS within 2 s of its own. The PTS as the writer
    // counts them, so a wrap is no step.
    constexpr size_t kWindow = 300;
    constexpr int64_t kNear = 2 * 90000;
    const size_t n = ev.size();
    std::vector<bool> plain(n, false);
    // A frame's true time less its PTS (ticks): the rule from K dates it
    // where that is K's within a millisecond.
    std::vector<int64_t> offset(n);
    for (size_t i = 0; i < n; ++i)
        offset[i] = ev[i].truth * kTicksPerMs - ev[i].line;
    const auto fits = [&](size_t i, size_t k) { return std::llabs(offset[i] - offset[k]) <= kTicksPerMs; };
    bool haveK = false;
    size_t K = 0;
    bool broken = false;
    // The PTS of the frames within the window that the rule from K does not
    // date.
    std::multiset<int64_t> misfits;
    size_t low = 0, high = 0; // the window [low, high) as counted
    const auto add = [&](size_t g) {
        if (ev[g].timed && !fits(g, K))
            misfits.insert(ev[g].line);
    };
    const auto remove = [&](size_t g) {
        if (ev[g].timed && !fits(g, K))
            misfits.erase(misfits.find(ev[g].line));
    };
    for (size_t i = 0; i < n; ++i) {
        const Event& e = ev[i];
        if (e.kind == 'v' && e.key && e.mapped && e.timed) {
            // The window again, where the rule changes.
            const bool same = haveK && offset[i] == offset[K];
            K = i;
            haveK = true;
            broken = false;
            plain[i] = true;
            if (!same) {
                misfits.clear();
                low = i > kWindow ? i - kWindow : 0;
                high = std::min(n, i + kWindow);
                for (size_t g = low; g < high; ++g)
                    add(g);
            }
            continue;
        }
        if (!haveK)
            continue;
        const size_t wantLow = i > kWindow ? i - kWindow : 0;
        const size_t wantHigh = std::min(n, i + kWindow);
        for (; high < wantHigh; ++high)
            add(high);
        for (; low < wantLow; ++low)
            remove(low);
        if (!e.timed)
            continue;
        const int64_t d = e.line - ev[K].line;
        const bool ok = fits(i, K);
        if (e.kind == 'v' && !ok)
            broken = true;
        if (broken || !ok || e.edge || d < 0 || d > 60 * 90000)
            continue;
        auto it = misfits.lower_bound(e.line - kNear + 1);
        plain[i] = it == misfits.end() || *it >= e.line + kNear;
    }
    return plain;
}

} // namespace CalendarWriter
