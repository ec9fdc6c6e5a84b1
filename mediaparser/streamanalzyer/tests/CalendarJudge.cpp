#include "mediaparser/streamanalzyer/tests/CalendarJudge.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace CalendarJudge {

namespace {

using CalendarStream::kTicksPerMs;
using CalendarStream::kWrap33;

constexpr size_t kWindow = 300;
constexpr int64_t kNear = 2 * 90000;
constexpr int64_t kReach = 60 * 90000;

// The signed PTS distance from k to e through the 33-bit wrap.
int64_t distance(const Frame& e, const Frame& k)
{
    int64_t d = ((e.pts - k.pts) % kWrap33 + kWrap33) % kWrap33;
    if (d >= kWrap33 / 2)
        d -= kWrap33;
    return d;
}

// e's true time is k's plus their PTS distance, within a millisecond.
bool fits(const Frame& e, const Frame& k)
{
    return std::llabs(k.wall + distance(e, k) - e.wall) <= kTicksPerMs;
}

bool near(const Frame& g, const Frame& e)
{
    const int64_t d = ((g.pts - e.pts) % kWrap33 + kWrap33) % kWrap33;
    return std::min(d, kWrap33 - d) < kNear;
}

} // namespace

std::vector<bool> plainFrames(const std::vector<Frame>& ev)
{
    const size_t n = ev.size();
    std::vector<bool> out(n, false);
    const auto isK = [&](size_t i) { return ev[i].kind == 'v' && ev[i].key && ev[i].mapped && ev[i].timed; };
    // The frames with a PTS that the rule from K does not date, counted
    // from the front, over the windows of the frames up to the next K.
    std::vector<size_t> misfits(n + 1, 0);
    bool haveK = false;
    size_t K = 0;
    bool broken = false;
    for (size_t i = 0; i < n; ++i) {
        const Frame& e = ev[i];
        if (isK(i)) {
            K = i;
            haveK = true;
            broken = false;
            out[i] = true;
            size_t next = i + 1;
            while (next < n && !isK(next))
                ++next;
            const size_t from = i > kWindow ? i - kWindow : 0;
            const size_t to = std::min(n, next + kWindow);
            misfits[from] = 0;
            for (size_t g = from; g < to; ++g)
                misfits[g + 1] = misfits[g] + (ev[g].timed && !fits(ev[g], ev[K]) ? 1 : 0);
            continue;
        }
        if (!haveK || !e.timed)
            continue;
        const int64_t d = distance(e, ev[K]);
        const bool ok = fits(e, ev[K]);
        if (e.kind == 'v' && !ok)
            broken = true;
        if (broken || !ok || e.edge || d < 0 || d > kReach)
            continue;
        const size_t from = i > kWindow ? i - kWindow : 0;
        const size_t to = std::min(n, i + kWindow);
        bool ambiguous = false;
        if (misfits[to] != misfits[from]) {
            for (size_t g = from; g < to && !ambiguous; ++g)
                ambiguous = ev[g].timed && near(ev[g], e) && !fits(ev[g], ev[K]);
        }
        out[i] = !ambiguous;
    }
    return out;
}

std::map<size_t, Bounds> boundedFrames(const std::vector<Frame>& ev, const std::vector<bool>& plain)
{
    std::map<std::pair<char, int>, size_t> last;
    std::map<std::pair<char, int>, std::vector<size_t>> open;
    std::map<size_t, Bounds> out;
    for (size_t i = 0; i < ev.size(); ++i) {
        const Frame& e = ev[i];
        if (e.kind != 'a' && e.kind != 'd')
            continue;
        const auto stream = std::make_pair(e.kind, e.id);
        if (!e.timed) {
            if (!e.edge && last.count(stream))
                open[stream].push_back(i);
            continue;
        }
        if (auto it = open.find(stream); it != open.end()) {
            const size_t p = last[stream];
            for (size_t u : it->second) {
                const int64_t gap = ev[i].wall - ev[p].wall;
                if (plain[p] && plain[i] && gap >= 0 && gap <= 2000 * kTicksPerMs && ev[p].wall <= ev[u].wall &&
                    ev[u].wall <= ev[i].wall)
                    out[u] = Bounds{p, i};
            }
            open.erase(it);
        }
        last[stream] = i;
    }
    return out;
}

bool datedRight(const Frame& f, const Got& got)
{
    const int64_t d = got.wall - f.wall;
    return got.dated && d >= f.tolLow * kTicksPerMs && d <= f.tolHigh * kTicksPerMs;
}

bool withinBounds(const std::vector<Frame>& ev, size_t u, const Bounds& b, const Got& got)
{
    if (!got.dated)
        return false;
    const Frame& p = ev[b.before];
    const Frame& n = ev[b.after];
    const int64_t gap = n.wall - p.wall;
    return p.wall + p.tolLow * kTicksPerMs <= got.wall && got.wall <= n.wall + n.tolHigh * kTicksPerMs + gap;
}

} // namespace CalendarJudge
