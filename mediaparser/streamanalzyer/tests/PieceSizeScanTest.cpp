// The readers that cut elementary streams by their start codes (raw MPEG-2,
// raw H.265, the program stream's frame cutter, and the MPEG-2 reader inside
// the VOB reader) keep where their scan stopped: the "StreamParser"
// component hands out the same frames with the same maps whatever the size
// of the pieces a stream arrives in, and after a reset a new stream comes
// out as from a new parser. A frame that runs on past the pending-frame cap
// is given up with what the window held of it (the rest of its picture with
// it), and the frames behind it come out as they would without it, again
// for every piece size.
#include <gtest/gtest.h>

#include <algorithm>

#include "mediaparser/streamanalzyer/rawstream/RawH265Stream.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG2Stream.h"
#include "mediaparser/streamanalzyer/tests/ComponentFeed.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "tests/support/MediaTools.h"

namespace vl_test_PieceSizeScanTest {

using namespace Zolva::StreamParser;
using Bytes = std::vector<uint8_t>;
using ReaderTest::Driver;
using ReaderTest::Frame;

namespace {

// Whole, then 1, 7, 1,400 and 65,536 bytes at a time.
const size_t kPieces[] = {1, 7, 1400, 65536};

Bytes ffmpegStream(const MediaTools::TempDir& dir, const std::string& name, const std::string& args)
{
    const std::string path = dir.file(name);
    int rc = 0;
    MediaTools::runCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 " + args +
                               " -threads 1 '" + path + "' 2>&1",
                           &rc);
    EXPECT_EQ(rc, 0) << args;
    return MediaTools::readFile(path);
}

void expectSameFrames(const std::vector<ReaderTest::ParsedFrame>& whole,
                      const std::vector<ReaderTest::ParsedFrame>& pieces)
{
    ASSERT_EQ(pieces.size(), whole.size());
    for (size_t k = 0; k < whole.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(pieces[k].map, whole[k].map);
        EXPECT_TRUE(pieces[k].bytes == whole[k].bytes);
    }
}

template <class Reader>
struct SmallCap : Reader {
    static constexpr int kCap = 32768;
    SmallCap() { this->m_maxPendingFrame = kCap; }
};

// The frames of `data` fed in pieces of `piece` bytes (0: whole) and
// flushed; `mostCarried` is the most the window kept between two pieces.
template <class Reader>
std::vector<Frame> readAll(const Bytes& data, size_t piece, int* mostCarried = nullptr)
{
    Driver driver(new SmallCap<Reader>());
    const size_t step = piece == 0 ? data.size() : piece;
    int most = 0;
    for (size_t at = 0; at < data.size(); at += step) {
        driver.feed(data.data() + at, std::min(step, data.size() - at));
        if (mostCarried)
            most = std::max(most, driver.carried());
    }
    driver.flush();
    if (mostCarried)
        *mostCarried = most;
    return driver.sink.frames;
}

// Offsets of every start code 00 00 01 followed by `code`.
std::vector<size_t> startCodes(const Bytes& d, uint8_t code)
{
    std::vector<size_t> out;
    for (size_t i = 0; i + 3 < d.size(); ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == code)
            out.push_back(i);
    }
    return out;
}

// Bytes of no start code (nor a part of one).
void appendFiller(Bytes& out, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        out.push_back(uint8_t(0x11 + k % 0xE0));
}

struct CapCase {
    const char* name;
    Bytes stream;
    // Where the run is put in: the start of an access unit.
    size_t insertAt;
    Bytes run;
    // Whether a frame begins its picture (no part of a picture goes out
    // without the picture's start).
    bool (*whole)(const Bytes& frame) = nullptr;
};

// No slice of an MPEG-2 frame comes before its picture header.
bool slicesBehindThePicture(const Bytes& f)
{
    for (size_t i = 0; i + 3 < f.size(); ++i) {
        if (f[i] != 0 || f[i + 1] != 0 || f[i + 2] != 1)
            continue;
        if (f[i + 3] == 0x00)
            return true;
        if (f[i + 3] >= 0x01 && f[i + 3] <= 0xAF)
            return false;
    }
    return true;
}

// The first slice segment of an H.265 frame is the first of its picture.
bool beginsItsPicture(const Bytes& f)
{
    for (size_t i = 0; i + 5 < f.size(); ++i) {
        if (f[i] != 0 || f[i + 1] != 0 || f[i + 2] != 1)
            continue;
        const int type = (f[i + 3] >> 1) & 0x3F;
        if (type <= 9 || (type >= 16 && type <= 21))
            return f[i + 5] >= 0x80;
    }
    return true;
}

// `c.stream` with `c.run` put in at `c.insertAt`, for every piece size:
// the frames that end before the run and those that begin behind it are the
// plain stream's, in between come only frames no longer than the cap, and
// the window never keeps what was given up. The run must end the frame in
// front of it, and give up or end its own last frame before the stream goes
// on.
template <class Reader>
void expectGivenUpAndGoneOn(const CapCase& c)
{
    SCOPED_TRACE(c.name);
    constexpr int kCap = SmallCap<Reader>::kCap;
    ASSERT_GT(c.run.size(), size_t(3 * kCap));
    const std::vector<Frame> plain = readAll<Reader>(c.stream, 0);
    Bytes spliced(c.stream.begin(), c.stream.begin() + long(c.insertAt));
    spliced.insert(spliced.end(), c.run.begin(), c.run.end());
    spliced.insert(spliced.end(), c.stream.begin() + long(c.insertAt), c.stream.end());

    // The plain stream's frames before and from the insert point.
    size_t before = 0;
    int64_t at = 0;
    while (before < plain.size() && at + plain[before].info.framedatalen <= int64_t(c.insertAt))
        at += plain[before++].info.framedatalen;
    ASSERT_EQ(at, int64_t(c.insertAt)) << "the run must go in at a frame start";
    ASSERT_GT(before, 0u);
    ASSERT_GT(plain.size() - before, 2u);
    for (const Frame& f : plain)
        ASSERT_LT(f.info.framedatalen, kCap) << "the stream's own frames must stay below the cap";

    const std::vector<Frame> whole = readAll<Reader>(spliced, 0);
    for (size_t piece : {size_t(1), size_t(7), size_t(1400), size_t(0)}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        int mostCarried = 0;
        const std::vector<Frame> frames = readAll<Reader>(spliced, piece, &mostCarried);
        ASSERT_EQ(frames.size(), whole.size());
        for (size_t k = 0; k < frames.size(); ++k)
            EXPECT_TRUE(frames[k].bytes == whole[k].bytes) << k;
        // Past the cap the window lets go; a start code that straddles
        // two pieces is all it keeps beyond that.
        if (piece != 0) {
            EXPECT_LE(mostCarried, kCap + 8);
        }

        ASSERT_GE(frames.size(), plain.size());
        for (size_t k = 0; k < before; ++k)
            EXPECT_TRUE(frames[k].bytes == plain[k].bytes) << k;
        const size_t after = frames.size() - (plain.size() - before);
        for (size_t k = before; k < after; ++k)
            EXPECT_LE(frames[k].info.framedatalen, kCap + 4) << k;
        if (c.whole) {
            for (size_t k = 0; k < frames.size(); ++k)
                EXPECT_TRUE(c.whole(frames[k].bytes)) << "frame " << k << " lacks the start of its picture";
        }
        for (size_t k = after; k < frames.size(); ++k)
            EXPECT_TRUE(frames[k].bytes == plain[k - after + before].bytes) << k;
    }
}

} // namespace

TEST(PieceSizeScan, TheSameFramesAndMapsForEveryPieceSize)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    const std::string audio = "-f lavfi -i sine=sample_rate=48000 -frames:v 30 -t 1.2 -c:a mp2 ";
    const Bytes vobMpeg2 = ffmpegStream(dir, "m.vob", audio + "-c:v mpeg2video -g 12 -bf 2 -f vob");
    struct Case {
        const char* type;
        Bytes data;
    };
    const Case cases[] = {
        {"MPEG2", ffmpegStream(dir, "m.m2v", "-frames:v 30 -c:v mpeg2video -g 12 -bf 2 -f mpeg2video")},
        {"H265", ffmpegStream(dir, "h.hevc",
                              "-frames:v 30 -pix_fmt yuv420p -c:v libx265 -x265-params log-level=none -g 10 -bf 2 "
                              "-f hevc")},
        {"PS", vobMpeg2},
        {"PS", ffmpegStream(dir, "h.vob",
                            audio + "-pix_fmt yuv420p -c:v libx265 -x265-params log-level=none -g 10 -bf 2 -f vob")},
        {"VOB", vobMpeg2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_FALSE(c.data.empty());
        const auto whole = ReaderTest::parseWithComponent(c.type, c.data, c.data.size());
        // 30 pictures; the last ones wait for the end of their frame.
        size_t video = 0;
        for (const auto& f : whole)
            video += f.map.at("frametype") == 'V';
        EXPECT_GE(video, 25u);
        for (size_t piece : kPieces) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            expectSameFrames(whole, ReaderTest::parseWithComponent(c.type, c.data, piece));
        }
    }
}

TEST(PieceSizeScan, AResetStartsTheScanOver)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    using namespace Zolva;
    MediaTools::TempDir dir;
    struct Case {
        const char* type;
        Bytes first;
        Bytes second;
    };
    const std::string audio = "-f lavfi -i sine=sample_rate=48000 -frames:v 20 -t 0.8 -c:a mp2 ";
    // The second stream's pictures are small: a scan that went on where the
    // first one stopped would pass over their ends.
    const std::string small = "-vf scale=96:64 ";
    const Bytes vobFirst = ffmpegStream(dir, "a.vob", audio + "-c:v mpeg2video -g 12 -bf 2 -f vob");
    const Bytes vobSecond = ffmpegStream(dir, "b.vob", audio + small + "-c:v mpeg2video -g 5 -bf 0 -f vob");
    const Case cases[] = {
        {"MPEG2", ffmpegStream(dir, "a.m2v", "-frames:v 20 -c:v mpeg2video -g 12 -bf 2 -f mpeg2video"),
         ffmpegStream(dir, "b.m2v", small + "-frames:v 20 -c:v mpeg2video -g 5 -bf 0 -f mpeg2video")},
        {"H265",
         ffmpegStream(dir, "a.hevc",
                      "-frames:v 20 -pix_fmt yuv420p -c:v libx265 -x265-params log-level=none -g 10 -f hevc"),
         ffmpegStream(dir, "b.hevc",
                      small +
                          "-frames:v 20 -pix_fmt yuv420p -c:v libx265 -x265-params log-level=none -g 4 -bf 0 -f hevc")},
        {"PS", vobFirst, vobSecond},
        {"VOB", vobFirst, vobSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto fresh = ReaderTest::parseWithComponent(c.type, c.second, c.second.size());
        ASSERT_FALSE(fresh.empty());
        Component::TComPtr<StreamParser::IStreamParser> parser =
            Component::createComponentObject<StreamParser::IStreamParser>(c.type, Component::localClassId,
                                                                          Component::emptyServerInfo);
        ASSERT_TRUE(parser);
        // The first stream stops in the middle of a frame.
        Bytes bytes = c.first;
        FrameInfoMap map;
        Memory::TSharedPtr<StreamParser::IStreamParserData> data;
        for (size_t at = 0; at < bytes.size() * 3 / 5; at += 1400)
            parser->inputData(bytes.data() + at, int32_t(std::min<size_t>(1400, bytes.size() - at)));
        while (parser->getFrame(map, data)) {
        }
        ASSERT_TRUE(parser->reset());
        // The second comes whole: longer than what was kept of the first.
        bytes = c.second;
        parser->inputData(bytes.data(), int32_t(bytes.size()));
        std::vector<ReaderTest::ParsedFrame> after;
        ReaderTest::ParsedFrame f;
        while (parser->getFrame(f.map, data)) {
            f.bytes.assign(data->getData(), data->getData() + data->getLength());
            after.push_back(std::move(f));
            f = ReaderTest::ParsedFrame();
        }
        // The raw readers' frame numbers go on (the program stream's start
        // over); everything else is the fresh parser's.
        ASSERT_EQ(after.size(), fresh.size());
        for (size_t k = 0; k < after.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k));
            after[k].map.erase("frameseq");
            FrameInfoMap want = fresh[k].map;
            want.erase("frameseq");
            EXPECT_EQ(after[k].map, want);
            EXPECT_TRUE(after[k].bytes == fresh[k].bytes);
        }
    }
}

TEST(PieceSizeScan, Mpeg2FrameLongerThanTheCapIsGivenUpAndTheStreamGoesOn)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    CapCase c{"sequence headers without a picture", {}, 0, {}, slicesBehindThePicture};
    c.stream = ffmpegStream(dir, "m.m2v", "-frames:v 40 -c:v mpeg2video -g 12 -bf 2 -f mpeg2video");
    const std::vector<size_t> sequences = startCodes(c.stream, 0xB3);
    ASSERT_GE(sequences.size(), 3u);
    c.insertAt = sequences[1];
    // Sequence headers with their extensions and no picture: none of them
    // ends a frame, each may start one. Behind the last one more than the
    // cap, so that the frame it starts is given up before the stream goes
    // on (else that frame would run into the next and take it along).
    const int cap = SmallCap<CRawMPEG2Stream>::kCap;
    const Bytes header(c.stream.begin() + long(sequences[0]), c.stream.begin() + long(sequences[0]) + 12);
    while (c.run.size() < size_t(5 * cap)) {
        c.run.insert(c.run.end(), header.begin(), header.end());
        c.run.insert(c.run.end(), {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00});
        appendFiller(c.run, 60);
    }
    appendFiller(c.run, size_t(cap) + 1000);
    expectGivenUpAndGoneOn<CRawMPEG2Stream>(c);

    c.name = "a picture whose slices run on";
    c.run.assign({0, 0, 1, 0xB3});
    c.run.insert(c.run.end(), header.begin() + 4, header.end());
    c.run.insert(c.run.end(), {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8});
    for (uint8_t slice = 1; c.run.size() < size_t(6 * cap); slice = uint8_t(slice % 0xAF + 1)) {
        c.run.insert(c.run.end(), {0, 0, 1, slice});
        appendFiller(c.run, 700);
    }
    expectGivenUpAndGoneOn<CRawMPEG2Stream>(c);
}

TEST(PieceSizeScan, H265FrameLongerThanTheCapIsGivenUpAndTheStreamGoesOn)
{
    if (!MediaTools::haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg not installed";
    MediaTools::TempDir dir;
    CapCase c{"slice segments that continue a picture", {}, 0, {}, beginsItsPicture};
    c.stream = ffmpegStream(dir, "h.hevc",
                            "-frames:v 40 -pix_fmt yuv420p -c:v libx265 -x265-params log-level=none -g 10 -bf 0 "
                            "-f hevc");
    // The parameter sets of the second key frame begin an access unit.
    const std::vector<size_t> vps = startCodes(c.stream, 0x40);
    ASSERT_GE(vps.size(), 2u);
    c.insertAt = vps[1] > 0 && c.stream[vps[1] - 1] == 0 ? vps[1] - 1 : vps[1];
    // A picture's first slice segment ends the frame before; segments
    // whose first_slice_segment_in_pic_flag is 0 go on with it: nothing
    // ends it until the parameter sets.
    c.run.assign({0, 0, 1, 0x02, 0x01, 0xAF});
    appendFiller(c.run, 700);
    while (c.run.size() < 6 * SmallCap<CRawH265Stream>::kCap) {
        c.run.insert(c.run.end(), {0, 0, 1, 0x02, 0x01, 0x2F});
        appendFiller(c.run, 700);
    }
    expectGivenUpAndGoneOn<CRawH265Stream>(c);
}

} // namespace vl_test_PieceSizeScanTest
