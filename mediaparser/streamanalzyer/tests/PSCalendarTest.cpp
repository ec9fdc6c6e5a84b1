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

// The stream descriptor (tag 0x40, company mark "HK") for a UTC time: to
// the millisecond below 256 ms into a second (what its field holds), else
// to the second.
Bytes hikTime(int64_t ms)
{
    const time_t seconds = time_t(ms / 1000);
    const int milli = ms % 1000 < 256 ? int(ms % 1000) : 0;
    struct tm t {};
    gmtime_r(&seconds, &t);
    const int month = t.tm_mon + 1;
    const int day = t.tm_mday;
    return {0x40, 10, 'H', 'K', 0, 0, uint8_t(t.tm_year - 100), uint8_t(month << 4 | day >> 1),
            uint8_t((day & 1) << 7 | t.tm_hour << 2 | t.tm_min >> 4), uint8_t((t.tm_min & 0xF) << 4 | t.tm_sec >> 2),
            uint8_t((t.tm_sec & 3) << 6 | milli >> 5), uint8_t((milli & 31) << 3 | 5)};
}

// The video descriptor (tag 0x42): size and frame interval in 90 kHz ticks.
Bytes hikVideo(uint16_t width, uint16_t height, uint32_t interval)
{
    return {0x42, 14, 0, 0, 0, 0, uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 8), uint8_t(height),
            0x80, 0, 0, uint8_t(interval >> 15), uint8_t(interval >> 7), uint8_t(interval << 1)};
}

// Which packs carry a map: each IDR's; every one; the first IDR's alone;
// the first IDR's and the ones of the pictures behind the later IDRs (not
// theirs); each IDR's, without a time.
enum class Maps { eachIdr, everyUnit, firstIdr, behindIdr, eachIdrUndated };

// A pack per access unit; the map in front of a picture is dated
// `firstIdrMs` plus the picture's PTS distance from the first IDR.
Bytes hikStream(const std::vector<AccessUnit>& units, int64_t firstIdrMs, Maps maps = Maps::eachIdr)
{
    Bytes out;
    for (size_t k = 0; k < units.size(); ++k) {
        const AccessUnit& u = units[k];
        append(out, packHeader(u.dts));
        const bool behindIdr = k > 0 && units[k - 1].idr;
        const bool mapped = maps == Maps::behindIdr ? behindIdr : u.idr && maps != Maps::firstIdr;
        if (k == 0 || maps == Maps::everyUnit || mapped) {
            const int64_t ms = firstIdrMs + ptsDistance(units[0].pts, u.pts) / 90;
            const Bytes time = maps == Maps::eachIdrUndated ? Bytes() : hikTime(ms);
            append(out, streamMap(time, {{0x1B, 0xE0, hikVideo(320, 240, 3600)}}));
        }
        append(out, pesWithDts(0xE0, u.pts, u.dts, u.bytes));
    }
    return out;
}

// Where the pack after `from` begins.
size_t findPack(const Bytes& d, size_t from)
{
    for (size_t i = from; i + 4 <= d.size(); ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0xBA)
            return i;
    }
    return d.size();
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

// A map in front of every picture: a picture past a minute's end within a
// GOP is dated from its IDR, not a minute on (the minute of the latest map
// with the IDR's seconds), and an IDR by its own map, not the next
// picture's, read before the IDR goes out. Without a map of its own an IDR
// is dated from the one before it, even when the next picture has one.
TEST(PSCalendar, MapsInFrontOfEveryPictureDateThemFromTheirIdr)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 59);
    const std::vector<AccessUnit> timed = rebased(h264Units(2), uint64_t(3600) * 90000);
    ASSERT_EQ(timed.size(), 150u);
    for (Maps maps : {Maps::everyUnit, Maps::firstIdr, Maps::behindIdr}) {
        SCOPED_TRACE(int(maps));
        const std::vector<SP_FRAME_INFO> frames = videoOf(hikStream(timed, start, maps), 2048);
        std::vector<const SP_FRAME_INFO*> video;
        for (const SP_FRAME_INFO& f : frames)
            video.push_back(&f);
        expectDatesFollowPts(video, timed, start);
    }

    // Maps without a time: no frame is dated.
    for (const SP_FRAME_INFO& f : videoOf(hikStream(timed, start, Maps::eachIdrUndated), 2048))
        EXPECT_EQ(std::vector<int>({f.year, f.month, f.day, f.hour, f.minute, f.second, f.millisecond}),
                  std::vector<int>(7, 0));

    // Maps whose month the calendar lacks (0): every frame shows its IDR's
    // map time as it stands, the last of a GOP too (the next IDR's map is
    // read before it goes out).
    Bytes monthless = hikStream(timed, start);
    for (size_t i = 0; i + 12 <= monthless.size(); ++i) {
        if (monthless[i] == 0x40 && monthless[i + 1] == 10 && monthless[i + 2] == 'H' && monthless[i + 3] == 'K')
            monthless[i + 7] &= 0x0F;
    }
    const SP_FRAME_INFO* key = nullptr;
    for (const SP_FRAME_INFO& f : videoOf(monthless, 2048)) {
        EXPECT_EQ(f.month, 0);
        if (f.framesubtype == 0)
            key = &f;
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(std::vector<int>({f.day, f.hour, f.minute, f.second, f.millisecond}),
                  std::vector<int>({key->day, key->hour, key->minute, key->second, key->millisecond}))
            << "frame " << f.frameseq;
    }
}

// Audio and private-data packets between the pictures are dated like them,
// by their PTS distance from the key frame; a packet without a PTS as the
// one of its kind before it, or with none before it as its key frame.
TEST(PSCalendar, AudioAndDataAreDatedFromTheKeyFrame)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const std::vector<AccessUnit> units = rebased(h264Units(2), kPtsWrap - 90000);
    ASSERT_EQ(units.size(), 150u);
    const Bytes video = hikStream(units, start);
    // Behind each picture but the first (whose frame is still open), an
    // audio packet 10 ms after its DTS, every seventh without a PTS; every
    // fifth picture a private-data packet 20 ms after.
    Bytes stream;
    std::vector<int64_t> audioMs, dataMs; // -1: as the one before
    size_t at = 0;
    for (size_t k = 0; k < units.size(); ++k) {
        const size_t next = k + 1 < units.size() ? findPack(video, at + 1) : video.size();
        stream.insert(stream.end(), video.begin() + ptrdiff_t(at), video.begin() + ptrdiff_t(next));
        at = next;
        if (k == 0)
            continue;
        const uint64_t audioPts = (units[k].dts + 900) % kPtsWrap;
        Pes audio;
        audio.id = 0xC0;
        audio.hasPts = k % 7 != 0;
        audio.pts = audioPts;
        audio.payload = {0xFF, 0xF1, uint8_t(k)};
        append(stream, pack({pes(audio)}));
        audioMs.push_back(audio.hasPts ? start + ptsDistance(units[0].pts, audioPts) / 90 : -1);
        // The first without a PTS, and none of its kind before it: dated as
        // its key frame, the first IDR.
        if (k % 5 == 0) {
            Pes data;
            data.id = 0xBD;
            data.hasPts = k > 5;
            data.pts = (units[k].dts + 1800) % kPtsWrap;
            data.payload = {uint8_t(k)};
            append(stream, pack({pes(data)}));
            dataMs.push_back(data.hasPts ? start + ptsDistance(units[0].pts, data.pts) / 90 : start);
        }
    }
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
    driver.feedAll(stream, 2048);
    driver.flush();
    const auto check = [](const std::vector<const ReaderTest::Frame*>& frames, const std::vector<int64_t>& want) {
        ASSERT_EQ(frames.size(), want.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            const int64_t got = calendarMs(frames[i]->info);
            if (want[i] < 0) {
                EXPECT_EQ(got, calendarMs(frames[i - 1]->info)) << "frame " << i;
            } else {
                EXPECT_NEAR(double(got), double(want[i]), 3.0) << "frame " << i;
            }
        }
    };
    check(ContainerCheck::framesOfType(driver, 2), audioMs);
    check(ContainerCheck::framesOfType(driver, 3), dataMs);
    std::vector<const SP_FRAME_INFO*> pictures;
    for (const ReaderTest::Frame* f : ContainerCheck::framesOfType(driver, 1))
        pictures.push_back(&f->info);
    expectDatesFollowPts(pictures, units, start);
}

// A stream whose PTS starts again without a reset (a looped source), a day
// later, with a map before its first IDR alone: its IDRs without a map are
// dated from the IDR before them, not by the maps of the pictures that had
// their times before. An IDR whose packet has no PTS, the first picture of
// a stream, shows its map's time (not that of PTS 0).
TEST(PSCalendar, RepeatedAndMissingTimesTakeNoOtherPicturesMap)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const int64_t dayLater = start + 86400000;
    const std::vector<AccessUnit> units = rebased(h264Units(2), uint64_t(3600) * 90000);
    ASSERT_EQ(units.size(), 150u);
    Bytes twice = hikStream(units, start);
    append(twice, hikStream(units, dayLater, Maps::firstIdr));
    const std::vector<SP_FRAME_INFO> frames = videoOf(twice, 2048);
    ASSERT_EQ(frames.size(), 300u);
    std::vector<const SP_FRAME_INFO*> again;
    for (size_t k = 150; k < frames.size(); ++k)
        again.push_back(&frames[k]);
    expectDatesFollowPts(again, units, dayLater);

    // The first IDR's packet without its PTS.
    Bytes untimed = hikStream(units, start);
    const size_t at = findPack(untimed, 1) - units[0].bytes.size() - 19;
    ASSERT_EQ(untimed[at + 3], 0xE0);
    Pes first;
    first.hasPts = false;
    first.payload = units[0].bytes;
    const Bytes replaced = pes(first);
    untimed.erase(untimed.begin() + ptrdiff_t(at), untimed.begin() + ptrdiff_t(at + 19 + units[0].bytes.size()));
    untimed.insert(untimed.begin() + ptrdiff_t(at), replaced.begin(), replaced.end());
    const std::vector<SP_FRAME_INFO> dated = videoOf(untimed, 2048);
    ASSERT_EQ(dated.size(), 150u);
    EXPECT_EQ(calendarMs(dated[0]), start);
}

// The device family's marked frames (stream type 0xB0): a frame behind a
// map is the key frame; the ones between maps are dated by their PTS.
TEST(PSCalendar, MarkedFramesBetweenMapsAreDatedByTheirPts)
{
    const int64_t start = utcMs(2024, 5, 15, 10, 30, 0);
    const uint64_t first = uint64_t(3600) * 90000;
    Bytes stream;
    for (int k = 0; k < 60; ++k) {
        Bytes packets;
        if (k % 25 == 0)
            packets = streamMap(hikTime(start + k * 40), {{0xB0, 0xE0, hikVideo(320, 240, 3600)}});
        Pes frame;
        frame.pts = first + uint64_t(k) * 3600;
        frame.extraHeader = {0};
        frame.payload = {uint8_t(k), 1, 2};
        append(packets, pes(frame));
        append(stream, pack({packets}));
    }
    Driver driver(CStreamAnalyzer::createStreamAnalyzer(7));
    driver.feedAll(stream, 1000);
    driver.flush();
    const auto video = ContainerCheck::framesOfType(driver, 1);
    ASSERT_EQ(video.size(), 60u);
    for (size_t k = 0; k < video.size(); ++k) {
        EXPECT_EQ(video[k]->info.encodetype, 129);
        EXPECT_EQ(video[k]->info.framesubtype == 0, k % 25 == 0) << "frame " << k;
        EXPECT_EQ(calendarMs(video[k]->info), start + int64_t(k) * 40) << "frame " << k;
    }
}

} // namespace vl_test_PSCalendarTest
