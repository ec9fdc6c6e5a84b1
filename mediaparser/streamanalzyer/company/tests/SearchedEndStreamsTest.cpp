// The vendor readers whose frames end at the next marker (ZWSJ, MDVRX), the
// packet-joining H3C reader and the two-layout DALI reader, on streams
// built around ffmpeg's H.264 and MPEG-4 pictures.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "mediaparser/streamanalzyer/company/SearchedEndStreams.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_SearchedEndStreamsTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using ReaderTest::Frame;

namespace {

const std::vector<AccessUnit>& units()
{
    static const std::vector<AccessUnit> u = h264AccessUnits(8);
    return u;
}

std::vector<Frame> run(int type, const Bytes& data, size_t piece, bool flush = true)
{
    std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(type));
    EXPECT_TRUE(reader);
    std::vector<size_t> cuts;
    for (size_t c = piece; piece && c < data.size(); c += piece)
        cuts.push_back(c);
    return runPieces(reader.release(), data, cuts, flush);
}

// Runs whole, one byte at a time and in odd pieces; all must agree.
std::vector<Frame> runAllCuts(int type, const Bytes& data, bool flush = true)
{
    const std::vector<Frame> whole = run(type, data, 0, flush);
    for (size_t piece : {1, 5, 333}) {
        const std::vector<Frame> cut = run(type, data, piece, flush);
        EXPECT_EQ(cut.size(), whole.size()) << piece;
        for (size_t k = 0; k < std::min(cut.size(), whole.size()); ++k) {
            EXPECT_EQ(cut[k].bytes, whole[k].bytes) << piece << " " << k;
            EXPECT_EQ(cut[k].body, whole[k].body) << piece << " " << k;
            EXPECT_EQ(cut[k].info.valid, whole[k].info.valid);
            EXPECT_EQ(cut[k].info.frameseq, whole[k].info.frameseq);
        }
    }
    return whole;
}

Bytes zwsj(const Bytes& p)
{
    Bytes f = {0x4A, 0x56, 0x53, 0x01, 0, 0, 0, 0};
    append(f, p);
    return f;
}

Bytes mdvrx(const Bytes& p, bool key, size_t markerAt = 0)
{
    Bytes f = text(key ? "00dc" : "01dc");
    append(f, text("H264"));
    f.resize(key ? 168 : 64, 0);
    if (markerAt)
        std::copy_n("03wb", 4, f.begin() + long(markerAt));
    append(f, p);
    return f;
}

Bytes h3c(const Bytes& p, uint8_t kind, bool last)
{
    Bytes f = {0x57, 0x13, 0, 0};
    f.resize(12, 0);
    f.push_back(last ? 0x80 : 0x00);
    f.resize(17, 0);
    f.push_back(kind);
    putLE16(f, uint32_t(p.size()));
    f.resize(24, 0);
    append(f, p);
    return f;
}

Bytes dali2(const Bytes& p, uint8_t kind, uint8_t tens, uint32_t time, int32_t length)
{
    Bytes f = {0x55, 0xAA, 0xAA, 0x55};
    f.resize(14, 0);
    f.push_back(kind);
    f.push_back(tens);
    putBE32(f, time);
    putBE32(f, uint32_t(length));
    append(f, p);
    return f;
}

Bytes dali1(const Bytes& p)
{
    Bytes f = {0x55, 0xAA, 0xAA, 0x55};
    f.resize(13, 0);
    f.push_back(1);
    putBE16(f, uint32_t(p.size()));
    append(f, p);
    return f;
}

} // namespace

TEST(SearchedEndStreams, ZwsjFramesEndAtTheNextMarkerAndTheLastAtTheEnd)
{
    Bytes s = {0x11, 0x22};
    for (const AccessUnit& u : units())
        append(s, zwsj(u.bytes));
    EXPECT_EQ(run(142, s, 0, false).size(), units().size() - 1);
    const std::vector<Frame> frames = runAllCuts(142, s);
    ASSERT_EQ(frames.size(), units().size());
    for (size_t k = 0; k < frames.size(); ++k) {
        EXPECT_EQ(frames[k].body, units()[k].bytes) << k;
        EXPECT_EQ(frames[k].info.framesubtype, k % 6 == 0 ? 0 : 1);
        EXPECT_EQ(frames[k].info.encodetype, 2);
        EXPECT_EQ(frames[k].info.frameseq, int(k + 1));
        EXPECT_EQ(frames[k].info.width, 64);
    }

    // A "SKIP" block is invalid bytes up to the next marker.
    Bytes skip = zwsj(units()[0].bytes);
    const size_t skipAt = skip.size();
    append(skip, {0x4A, 0x56, 0x53, 0x02, 0, 0, 0, 0, 'S', 'K', 'I', 'P', 9, 9, 9});
    append(skip, zwsj(units()[1].bytes));
    const std::vector<Frame> withSkip = runAllCuts(142, skip);
    ASSERT_EQ(withSkip.size(), 3u);
    EXPECT_EQ(withSkip[1].info.valid, 2);
    EXPECT_EQ(withSkip[1].info.framedatalen, 15);
    EXPECT_EQ(withSkip[1].bytes, Bytes(skip.begin() + long(skipAt), skip.begin() + long(skipAt + 15)));
    EXPECT_EQ(withSkip[2].body, units()[1].bytes);

    Zolva::TestSupport::CTempDir dir;
    FileTest::expectIndexedLikeParse(142, s, frames, dir.path());
    FileTest::survivesDamage([] { return createFileAnalyzer(142); }, s, dir.path());
    FileTest::expectIndexedLikeParse(142, skip, withSkip, dir.path());
}

TEST(SearchedEndStreams, MdvrxChunksEndAtTheNextChunkBehindTheirHeader)
{
    Bytes s;
    const Bytes audio = {'0', '3', 'w', 'b', 8, 0, 0, 0, 0, 0, 0, 0};
    for (size_t k = 0; k < units().size(); ++k) {
        // An audio chunk id inside the I header is header bytes.
        append(s, mdvrx(units()[k].bytes, k % 6 == 0, k == 0 ? 100 : 0));
        if (k % 2)
            append(s, audio);
    }
    EXPECT_EQ(run(137, s, 0, false).size(), units().size() - 1);
    const std::vector<Frame> frames = runAllCuts(137, s);
    ASSERT_EQ(frames.size(), units().size());
    for (size_t k = 0; k < frames.size(); ++k) {
        const bool key = k % 6 == 0;
        const Bytes& body = units()[k].bytes;
        EXPECT_EQ(frames[k].body, body) << k;
        EXPECT_EQ(frames[k].info.framedatalen, int32_t(body.size() + (key ? 168 : 64)));
        EXPECT_EQ(frames[k].info.framesubtype, key ? 0 : 1);
        EXPECT_EQ(frames[k].info.encodetype, 2);
    }
    Zolva::TestSupport::CTempDir dir;
    FileTest::expectIndexedLikeParse(137, s, frames, dir.path());
    FileTest::survivesDamage([] { return createFileAnalyzer(137); }, s, dir.path());

    // A P chunk waits for 168 bytes from its start, even when short.
    Bytes p = mdvrx(Bytes(20, 0x33), false);
    append(p, mdvrx(Bytes(10, 0x44), false));
    EXPECT_TRUE(run(137, p, 0, false).empty());
    p.resize(200, 0x55);
    EXPECT_EQ(run(137, p, 0, false).size(), 1u);
}

TEST(SearchedEndStreams, H3cJoinsThePacketsOfAVideoFrame)
{
    Bytes s;
    const Bytes audio(160, 0xD5);
    for (const AccessUnit& u : units()) {
        const size_t third = u.bytes.size() / 3;
        append(s, h3c(Bytes(u.bytes.begin(), u.bytes.begin() + long(third)), 6, false));
        append(s, h3c(audio, 0, false));
        append(s, h3c(Bytes(u.bytes.begin() + long(third), u.bytes.begin() + long(2 * third)), 6, false));
        append(s, h3c({1, 2, 3}, 9, false)); // neither video nor audio: dropped
        append(s, h3c(Bytes(u.bytes.begin() + long(2 * third), u.bytes.end()), 6, true));
    }
    const std::vector<Frame> frames = runAllCuts(135, s);
    ASSERT_EQ(frames.size(), 2 * units().size());
    for (size_t k = 0; k < units().size(); ++k) {
        const Frame& a = frames[2 * k];
        const Frame& v = frames[2 * k + 1];
        EXPECT_EQ(a.info.frametype, 2);
        EXPECT_EQ(a.body, audio);
        EXPECT_EQ(a.bytes, audio);
        EXPECT_EQ(a.info.frameseq, int(k + 1));
        EXPECT_EQ(a.info.samplespersec, 8000);
        EXPECT_EQ(v.info.frametype, 1);
        EXPECT_EQ(v.body, units()[k].bytes) << k;
        EXPECT_EQ(v.bytes, units()[k].bytes);
        EXPECT_EQ(v.info.frameseq, int(k + 1));
        EXPECT_EQ(v.info.framesubtype, k % 6 == 0 ? 0 : 1);
        EXPECT_EQ(v.info.encodetype, 2);
        EXPECT_FALSE(v.hasEx);
    }
}

TEST(SearchedEndStreams, DaliModesFollowTheFileTag)
{
    const std::vector<Bytes> vops = mpeg4Frames(8);
    ASSERT_EQ(vops.size(), 8u);
    const uint32_t time = 1700000000u;
    // No tag: 24-byte H.264 headers; then "DALIMP4": 16-byte MPEG-4 headers.
    Bytes s;
    for (size_t k = 0; k < 3; ++k)
        append(s, dali2(units()[k].bytes, 0, uint8_t(4 * k), time, int32_t(units()[k].bytes.size())));
    append(s, text("DALIMP4"));
    for (const Bytes& v : vops)
        append(s, dali1(v));
    append(s, text("DALI264"));
    append(s, dali2(units()[6].bytes, 1, 0, time, int32_t(units()[6].bytes.size())));
    const std::vector<Frame> frames = runAllCuts(133, s);
    ASSERT_EQ(frames.size(), 3 + vops.size() + 1);
    const SPCalendar cal = timeToCalendar(time);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(frames[k].body, units()[k].bytes);
        EXPECT_EQ(frames[k].info.encodetype, 2);
        EXPECT_EQ(frames[k].info.timestamp, int(40 * k));
        EXPECT_EQ(frames[k].info.year, cal.year);
        EXPECT_EQ(frames[k].info.second, cal.second);
        EXPECT_FALSE(frames[k].hasEx);
    }
    for (size_t k = 0; k < vops.size(); ++k) {
        const SP_FRAME_INFO& i = frames[3 + k].info;
        EXPECT_EQ(frames[3 + k].body, vops[k]) << k;
        EXPECT_EQ(i.framesubtype, k % 6 == 0 ? 0 : 1) << k;
        EXPECT_EQ(i.encodetype, 1);
        // Only the first VOP carries the stream headers; a later I frame
        // without them tells no picture size.
        if (k < 6) {
            EXPECT_EQ(i.width, 64);
        }
        EXPECT_EQ(i.frameseq, int(4 + k));
    }
    EXPECT_EQ(frames.back().body, units()[6].bytes);
    EXPECT_EQ(frames.back().info.encodetype, 2);
    Zolva::TestSupport::CTempDir dir;
    FileTest::expectIndexedLikeParse(133, s, frames, dir.path());
    FileTest::survivesDamage([] { return createFileAnalyzer(133); }, s, dir.path());

    // A negative length or an unknown kind is invalid up to the next header.
    for (const Bytes& bad : {dali2(units()[0].bytes, 0, 0, time, -30), dali2(units()[0].bytes, 7, 0, time, 10)}) {
        Bytes d = bad;
        append(d, dali2(units()[1].bytes, 0, 0, time, int32_t(units()[1].bytes.size())));
        const std::vector<Frame> f = runAllCuts(133, d);
        ASSERT_EQ(f.size(), 2u);
        EXPECT_EQ(f[0].info.valid, 2);
        EXPECT_EQ(f[0].info.framedatalen, int32_t(bad.size()));
        EXPECT_EQ(f[0].info.framebodylen, int32_t(bad.size() - 24));
        EXPECT_EQ(f[1].body, units()[1].bytes);
    }
}

} // namespace vl_test_SearchedEndStreamsTest
