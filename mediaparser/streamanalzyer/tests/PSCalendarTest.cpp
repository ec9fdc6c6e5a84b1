// The program-stream reader's dates under the other vendor's maps: ffmpeg's
// H.264, with B-frames and without, one access unit per PES packet with its
// PTS and DTS, and in front of each IDR a pack whose map dates it. A frame
// between two maps is dated by its PTS distance from the IDR: a B-frame,
// decoded after a later picture, lies before that picture, and a PTS past
// the 33-bit wrap lies after the ones before it.
#include <gtest/gtest.h>

#include <ctime>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/streamanalzyer/tests/TimedAccessUnits.h"
#include "tests/support/MediaTools.h"

namespace vl_test_PSCalendarTest {

using namespace Zolva::StreamParser;
using namespace PsBuilder;
using namespace TimedAccessUnits;
using ReaderTest::Driver;

namespace {

// The stream descriptor (tag 0x40, company mark "HK") for a UTC time in
// whole seconds.
Bytes hikTime(int64_t ms)
{
    const time_t seconds = time_t(ms / 1000);
    struct tm t {};
    gmtime_r(&seconds, &t);
    const int month = t.tm_mon + 1;
    const int day = t.tm_mday;
    return {0x40, 10, 'H', 'K', 0, 0, uint8_t(t.tm_year - 100), uint8_t(month << 4 | day >> 1),
            uint8_t((day & 1) << 7 | t.tm_hour << 2 | t.tm_min >> 4), uint8_t((t.tm_min & 0xF) << 4 | t.tm_sec >> 2),
            uint8_t((t.tm_sec & 3) << 6), 5};
}

// The video descriptor (tag 0x42): size and frame interval in 90 kHz ticks.
Bytes hikVideo(uint16_t width, uint16_t height, uint32_t interval)
{
    return {0x42, 14, 0, 0, 0, 0, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height),
            0x80, 0, 0, uint8_t(interval >> 15), uint8_t(interval >> 7), uint8_t(interval << 1)};
}

// A pack per access unit; an IDR's pack carries a map dated `firstIdrMs`
// plus the IDR's PTS distance from the first one; with `everyUnit`, every
// pack does, dated to the second.
Bytes hikStream(const std::vector<AccessUnit>& units, int64_t firstIdrMs, bool everyUnit = false)
{
    Bytes out;
    for (const AccessUnit& u : units) {
        append(out, packHeader(u.dts));
        if (u.idr || everyUnit) {
            const int64_t ms = firstIdrMs + ptsDistance(units[0].pts, u.pts) / 90;
            append(out, streamMap(hikTime(ms), {{0x1B, 0xE0, hikVideo(320, 240, 3600)}}));
        }
        append(out, pesWithDts(0xE0, u.pts, u.dts, u.bytes));
    }
    return out;
}

// The program-stream reader's video frames.
std::vector<SP_FRAME_INFO> videoOf(const Bytes& stream, size_t piece)
{
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
    driver.feedAll(stream, piece);
    driver.flush();
    std::vector<SP_FRAME_INFO> video;
    for (const ReaderTest::Frame* f : ContainerCheck::framesOfType(driver, 1))
        video.push_back(f->info);
    return video;
}

} // namespace

TEST(PSCalendar, FramesBetweenMapsAreDatedByTheirPts)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    expectDatesFollowPtsInEveryCase([](const std::vector<AccessUnit>& units, int64_t start) {
        return hikStream(units, start);
    }, videoOf, utcMs(2024, 5, 15, 10, 30, 0));
}

// A map in front of every picture, each dated to its second: a picture
// past a minute's end within a GOP is dated from its IDR, not a minute on
// (the minute of the latest map with the IDR's seconds).
TEST(PSCalendar, MapsInFrontOfEveryPictureDateThemFromTheirIdr)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 59);
    const std::vector<AccessUnit> timed = rebased(h264Units(2), uint64_t(3600) * 90000);
    ASSERT_EQ(timed.size(), 150u);
    const std::vector<SP_FRAME_INFO> frames = videoOf(hikStream(timed, start, true), 2048);
    std::vector<const SP_FRAME_INFO*> video;
    for (const SP_FRAME_INFO& f : frames)
        video.push_back(&f);
    expectDatesFollowPts(video, timed, start);
}

} // namespace vl_test_PSCalendarTest
