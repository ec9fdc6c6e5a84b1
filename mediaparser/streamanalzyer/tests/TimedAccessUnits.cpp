#include "mediaparser/streamanalzyer/tests/TimedAccessUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "streampackage/tests/WriterTestSupport.h"

namespace TimedAccessUnits {

namespace {

bool holdsIdrSlice(const Bytes& au)
{
    for (size_t i = 0; i + 3 < au.size(); ++i) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1 && (au[i + 3] & 0x1F) == 5)
            return true;
    }
    return false;
}

// The five bytes of a PTS or DTS field behind its four-bit prefix.
void appendClock(Bytes& out, uint8_t prefix, uint64_t t)
{
    out.insert(out.end(), {uint8_t(prefix << 4 | ((t >> 29) & 0x0E) | 1), uint8_t(t >> 22),
                           uint8_t(((t >> 14) & 0xFE) | 1), uint8_t(t >> 7), uint8_t(((t << 1) & 0xFE) | 1)});
}

std::string dateText(const Zolva::StreamParser::SP_FRAME_INFO& i)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", i.year, i.month, i.day, i.hour, i.minute,
                  i.second, i.millisecond);
    return text;
}

} // namespace

std::vector<AccessUnit> h264Units(int bFrames, int gop)
{
    // scenecut=0: every key frame is a planned IDR, so each has a map in
    // front of it and the pictures between two maps are one GOP.
    const Bytes ts = ContainerCheck::ffmpegBytes("-f lavfi -i testsrc2=size=320x240:rate=25 -t 6 -c:v libx264 -bf " +
                                                 std::to_string(bFrames) +
                                                 " -g " + std::to_string(gop) +
                                                 " -x264-params scenecut=0 -f mpegts");
    std::vector<AccessUnit> units;
    if (ts.empty()) {
        ADD_FAILURE() << "ffmpeg made no stream";
        return units;
    }
    for (const WriterTest::TsUnit& u : WriterTest::walkTransportStream(ts).units) {
        const Bytes& pes = u.data;
        if (pes.size() < 9 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || pes[3] != 0xE0 || u.pts < 0)
            continue;
        const size_t declared = size_t(pes[4]) << 8 | pes[5];
        const size_t end = declared ? std::min(pes.size(), 6 + declared) : pes.size();
        AccessUnit au;
        au.bytes.assign(pes.begin() + 9 + pes[8], pes.begin() + end);
        au.pts = uint64_t(u.pts);
        au.dts = uint64_t(u.dts >= 0 ? u.dts : u.pts);
        au.idr = holdsIdrSlice(au.bytes);
        au.since = units.empty() ? 0 : u.pts - int64_t(units[0].pts);
        units.push_back(std::move(au));
    }
    return units;
}

std::vector<AccessUnit> rebased(const std::vector<AccessUnit>& units, uint64_t firstPts, uint64_t wrap)
{
    std::vector<AccessUnit> out = units;
    uint64_t first = 0;
    for (const AccessUnit& u : units) {
        if (u.idr) {
            first = u.pts;
            break;
        }
    }
    const auto moved = [&](uint64_t t) {
        const int64_t at = int64_t(firstPts % wrap) + int64_t(t - first) % int64_t(wrap);
        return uint64_t((at % int64_t(wrap) + int64_t(wrap)) % int64_t(wrap));
    };
    for (AccessUnit& u : out) {
        u.pts = moved(u.pts);
        u.dts = moved(u.dts);
    }
    return out;
}

Bytes pesWithDts(uint8_t id, uint64_t pts, uint64_t dts, const Bytes& payload)
{
    const size_t length = 3 + 10 + payload.size();
    Bytes b = {0, 0, 1, id, uint8_t(length >> 8), uint8_t(length), 0x80, 0xC0, 10};
    appendClock(b, 3, pts);
    appendClock(b, 1, dts);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

int64_t utcMs(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return int64_t(timegm(&t)) * 1000 + millisecond;
}

int64_t calendarMs(const Zolva::StreamParser::SP_FRAME_INFO& i)
{
    return utcMs(i.year, i.month, i.day, i.hour, i.minute, i.second, i.millisecond);
}

void expectDatesFollowIdrs(const std::vector<const Zolva::StreamParser::SP_FRAME_INFO*>& frames,
                           const std::vector<AccessUnit>& units, const std::vector<int64_t>& idrMs)
{
    ASSERT_EQ(frames.size(), units.size());
    ASSERT_FALSE(units.empty());
    ASSERT_TRUE(units[0].idr);
    int64_t idrSince = 0;
    int64_t idrDate = 0;
    size_t idrs = 0;
    size_t off = 0;
    std::ostringstream firstOff;
    for (size_t k = 0; k < units.size(); ++k) {
        const Zolva::StreamParser::SP_FRAME_INFO& f = *frames[k];
        const AccessUnit& u = units[k];
        // The frames line up with the units.
        EXPECT_EQ(f.timestamp, int32_t(u.pts / 90)) << "frame " << k;
        EXPECT_EQ(f.framesubtype == 0, u.idr) << "frame " << k;
        double want = 0;
        if (u.idr) {
            ASSERT_LT(idrs, idrMs.size());
            idrSince = u.since;
            idrDate = idrMs[idrs++];
            want = double(idrDate);
        } else {
            want = double(idrDate) + double(u.since - idrSince) / 90.0;
        }
        const double error = double(calendarMs(f)) - want;
        if (u.idr ? error != 0 : (error > 3 || error < -3)) {
            if (off++ < 4) {
                firstOff << "\n  frame " << k << (u.idr ? " (IDR)" : "") << " PTS " << u.pts << ": "
                         << dateText(f) << ", " << error << " ms off";
            }
        }
    }
    EXPECT_EQ(idrs, idrMs.size());
    EXPECT_EQ(off, 0u) << "frames dated wrongly, the first:" << firstOff.str();
}

void expectDatesFollowPts(const std::vector<const Zolva::StreamParser::SP_FRAME_INFO*>& frames,
                          const std::vector<AccessUnit>& units, int64_t firstIdrMs)
{
    std::vector<int64_t> idrMs;
    for (const AccessUnit& u : units) {
        if (!u.idr)
            continue;
        const int64_t ticks = u.since - units.front().since;
        EXPECT_EQ(ticks % 90000, 0) << "IDR at PTS " << u.pts << " lies between whole seconds";
        idrMs.push_back(firstIdrMs + ticks / 90);
    }
    expectDatesFollowIdrs(frames, units, idrMs);
}

void expectDatesFollowPtsInEveryCase(const StreamMaker& make, const VideoReader& read, int64_t firstIdrMs)
{
    for (int bFrames : {2, 0}) {
        const std::vector<AccessUnit> units = h264Units(bFrames);
        ASSERT_EQ(units.size(), 150u);
        const struct {
            uint64_t firstPts, wrap;
        } bases[] = {{uint64_t(3600) * 90000, kPtsWrap}, {kPtsWrap - 90000, kPtsWrap},
                     {kPtsWrap / 2 - 90000, kPtsWrap / 2}};
        for (const auto& base : bases) {
            const std::vector<AccessUnit> timed = rebased(units, base.firstPts, base.wrap);
            const Bytes stream = make(timed, firstIdrMs);
            for (size_t piece : {stream.size(), size_t(2048)}) {
                SCOPED_TRACE(std::to_string(bFrames) + " B-frames, first PTS " + std::to_string(base.firstPts) +
                             " of " + std::to_string(base.wrap) + ", pieces of " + std::to_string(piece));
                const std::vector<Zolva::StreamParser::SP_FRAME_INFO> frames = read(stream, piece);
                std::vector<const Zolva::StreamParser::SP_FRAME_INFO*> video;
                for (const Zolva::StreamParser::SP_FRAME_INFO& f : frames)
                    video.push_back(&f);
                expectDatesFollowPts(video, timed, firstIdrMs);
            }
        }
    }
}

} // namespace TimedAccessUnits
