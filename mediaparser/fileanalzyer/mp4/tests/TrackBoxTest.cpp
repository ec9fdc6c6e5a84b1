// Tracks built by hand: chunk runs of the sample-to-chunk table, constant
// and per-sample sizes, one frame per chunk for MPEG-2 video, key frames and
// rates from the sync and time tables, sample numbers outside the track,
// and tables that end the walk or claim more samples than the file holds.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "mediaparser/fileanalzyer/mp4/TrackBox.h"
#include "mediaparser/fileanalzyer/mp4/tests/Mp4BoxTree.h"

namespace vl_test_TrackBoxTest {

using namespace Zolva::StreamParser;
using namespace Mp4Test;
using FileTest::putBE;

namespace {

struct TrackSpec {
    std::string handler = "vide";
    std::string entry = "avc1";
    uint32_t timescale = 90000;
    std::vector<std::pair<uint32_t, uint32_t>> stts{{6, 3000}};
    bool withStss = true;
    std::vector<uint32_t> stss{1};
    std::vector<std::array<uint32_t, 3>> stsc{{1, 3, 1}};
    uint32_t constantSize = 0;
    uint32_t sampleCount = 0; // with a constant size
    std::vector<uint32_t> sizes{10, 20, 30, 40, 50, 60};
    std::vector<uint64_t> chunks{1000, 5000};
    bool brokenChildBeforeChunks = false;
};

Bytes fullBox(uint32_t count)
{
    Bytes b;
    putBE(b, 0, 4);
    putBE(b, count, 4);
    return b;
}

Box sampleDescription(const TrackSpec& s)
{
    Bytes p = fullBox(1);
    Bytes e;
    e.insert(e.end(), s.entry.begin(), s.entry.end());
    putBE(e, 0, 6);
    putBE(e, 1, 2);
    if (s.handler == "soun") {
        putBE(e, 0, 8);
        putBE(e, 1, 2);  // channels
        putBE(e, 16, 2); // bits
        putBE(e, 0, 4);
        putBE(e, uint64_t(8000) << 16, 4);
    } else {
        putBE(e, 0, 16);
        putBE(e, 352, 2);
        putBE(e, 288, 2);
        e.resize(82, 0);
    }
    putBE(p, e.size() + 4, 4);
    p.insert(p.end(), e.begin(), e.end());
    return leaf("stsd", p);
}

Bytes buildTrak(const TrackSpec& s)
{
    Bytes mdhd = fullBox(0); // version, flags and creation time
    mdhd.resize(12, 0);
    putBE(mdhd, s.timescale, 4);
    putBE(mdhd, 0, 8);
    Bytes hdlr = fullBox(0);
    hdlr.resize(8);
    hdlr.insert(hdlr.end(), s.handler.begin(), s.handler.end());
    hdlr.resize(25, 0);

    Bytes stts = fullBox(uint32_t(s.stts.size()));
    for (auto [count, delta] : s.stts) {
        putBE(stts, count, 4);
        putBE(stts, delta, 4);
    }
    Bytes stss = fullBox(uint32_t(s.stss.size()));
    for (uint32_t n : s.stss)
        putBE(stss, n, 4);
    Bytes stsc = fullBox(uint32_t(s.stsc.size()));
    for (const auto& e : s.stsc)
        for (uint32_t v : e)
            putBE(stsc, v, 4);
    Bytes stsz = fullBox(0);
    stsz.resize(4);
    putBE(stsz, s.constantSize, 4);
    putBE(stsz, s.constantSize ? s.sampleCount : s.sizes.size(), 4);
    if (!s.constantSize)
        for (uint32_t v : s.sizes)
            putBE(stsz, v, 4);
    Bytes stco = fullBox(uint32_t(s.chunks.size()));
    for (uint64_t c : s.chunks)
        putBE(stco, c, 4);

    std::vector<Box> tables{sampleDescription(s), leaf("stts", stts)};
    if (s.withStss)
        tables.push_back(leaf("stss", stss));
    tables.push_back(leaf("stsc", stsc));
    tables.push_back(leaf("stsz", stsz));
    Bytes stbl;
    for (const Box& b : tables) {
        Bytes one = serialize({b});
        stbl.insert(stbl.end(), one.begin(), one.end());
    }
    if (s.brokenChildBeforeChunks)
        putBE(stbl, 0, 8); // a child of size 0
    Bytes chunkBox = serialize({leaf("stco", stco)});
    stbl.insert(stbl.end(), chunkBox.begin(), chunkBox.end());

    Box stblBox = leaf("stbl", stbl);
    Box trak = container("trak", {leaf("tkhd", Bytes(84, 0)),
                                  container("mdia", {leaf("mdhd", mdhd), leaf("hdlr", hdlr),
                                                     container("minf", {stblBox})})});
    return serialize({trak});
}

struct Taken {
    int64_t offset;
    int32_t size;
    int32_t subType;
    int32_t rate;
    int32_t valid;
    int32_t timestamp;
};

std::vector<Taken> walk(CTrackBox& track, const TrackSpec& s, int64_t fileSize = 1 << 30)
{
    const Bytes trak = buildTrak(s);
    EXPECT_EQ(track.Parse(trak.data(), int64_t(trak.size()), fileSize), int64_t(trak.size()));
    std::vector<Taken> out;
    for (int guard = 0; guard < 100000; ++guard) {
        SP_FRAME_INFO f{};
        FrameIndexEntry e{};
        if (track.GetCurFrame(f, e) != 0)
            break;
        EXPECT_EQ(e.bodyOffset, e.frameOffset);
        EXPECT_EQ(f.frameseq, int32_t(out.size() + 1));
        out.push_back({e.frameOffset, f.framedatalen, f.framesubtype, f.rate, f.valid, f.timestamp});
    }
    return out;
}

} // namespace

TEST(Mp4TrackBox, ChunkRunsAndSizesGiveEveryFramesPlace)
{
    {
        SCOPED_TRACE("two chunks of three samples");
        CTrackBox track;
        const std::vector<Taken> got = walk(track, TrackSpec());
        const int64_t offsets[] = {1000, 1010, 1030, 5000, 5040, 5090};
        ASSERT_EQ(got.size(), 6u);
        for (size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(got[k].offset, offsets[k]);
            EXPECT_EQ(got[k].size, int32_t(10 * (k + 1)));
        }
        EXPECT_EQ(track.GetMaxFrameSize(), 60u);
    }
    {
        SCOPED_TRACE("MPEG-2 video: one frame per chunk");
        TrackSpec s;
        s.entry = "mp2v";
        CTrackBox track;
        const std::vector<Taken> got = walk(track, s);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].offset, 1000);
        EXPECT_EQ(got[0].size, 60);
        EXPECT_EQ(got[1].offset, 5000);
        EXPECT_EQ(got[1].size, 150);
        EXPECT_EQ(got[1].timestamp, 3 * 3000 * 1000 / 90000);
    }
    {
        SCOPED_TRACE("constant size");
        TrackSpec s;
        s.handler = "soun";
        s.entry = "mp4a";
        s.timescale = 8000;
        s.stts = {{100, 1024}};
        s.stsc = {{1, 100, 1}};
        s.constantSize = 512;
        s.sampleCount = 100;
        s.chunks = {64};
        CTrackBox track;
        const std::vector<Taken> got = walk(track, s);
        ASSERT_EQ(got.size(), 100u);
        for (size_t k = 0; k < 100; ++k) {
            EXPECT_EQ(got[k].offset, int64_t(64 + 512 * k));
            EXPECT_EQ(got[k].size, 512);
        }
        EXPECT_EQ(track.GetMaxFrameSize(), 519u);
    }
    {
        SCOPED_TRACE("the last run goes on for every further chunk");
        TrackSpec s;
        s.stts = {{17, 3000}};
        s.stsc = {{1, 2, 1}, {5, 3, 1}};
        s.constantSize = 1;
        s.sampleCount = 17;
        s.chunks = {100, 200, 300, 400, 500, 600, 700};
        CTrackBox track;
        const std::vector<Taken> got = walk(track, s);
        std::vector<int64_t> want;
        for (int c = 0; c < 7; ++c)
            for (int j = 0; j < (c < 4 ? 2 : 3); ++j)
                want.push_back(100 * (c + 1) + j);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < want.size(); ++k)
            EXPECT_EQ(got[k].offset, want[k]) << k;
    }
}

TEST(Mp4TrackBox, KeyFramesAndRatesFromTheSyncAndTimeTables)
{
    TrackSpec gop;
    gop.stts = {{30, 3000}, {30, 3600}};
    gop.stss = {1, 31};
    gop.stsc = {{1, 60, 1}};
    gop.constantSize = 100;
    gop.sampleCount = 60;
    gop.chunks = {0};
    {
        CTrackBox track;
        const std::vector<Taken> got = walk(track, gop);
        ASSERT_EQ(got.size(), 60u);
        for (size_t k = 0; k < 60; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(got[k].subType, k == 0 || k == 30 ? 0 : 1);
            // A GOP of 30 at 3000 units: 30 per second; the last key frame,
            // with no sync sample behind it, takes its own duration.
            EXPECT_EQ(got[k].rate, k < 30 ? 30 : 25);
            EXPECT_EQ(got[k].valid, 0);
            const int64_t units = k <= 30 ? 3000 * int64_t(k) : 90000 + 3600 * int64_t(k - 30);
            EXPECT_EQ(got[k].timestamp, units * 1000 / 90000);
        }
    }
    {
        SCOPED_TRACE("no sync table");
        TrackSpec s = gop;
        s.withStss = false;
        CTrackBox track;
        for (const Taken& t : walk(track, s)) {
            EXPECT_EQ(t.subType, 1);
            EXPECT_EQ(t.valid, 12);
        }
    }
    {
        SCOPED_TRACE("motion JPEG");
        TrackSpec s = gop;
        s.entry = "jpeg";
        CTrackBox track;
        for (const Taken& t : walk(track, s)) {
            EXPECT_EQ(t.subType, 8);
            EXPECT_EQ(t.rate, t.timestamp < 1000 ? 30 : 25);
        }
    }
}

TEST(Mp4TrackBox, SampleNumbersOutsideTheTrackLeaveTheRecordAlone)
{
    CTrackBox track;
    ASSERT_EQ(walk(track, TrackSpec()).size(), 6u);
    FILE_INDEX_INFO fi{};
    fi.frame.width = 12345;
    EXPECT_EQ(track.GetFrameByIndex(0, &fi), -1);
    EXPECT_EQ(track.GetFrameByIndex(7, &fi), -1);
    EXPECT_EQ(fi.frame.width, 12345);
    EXPECT_EQ(track.GetFrameByIndex(6, nullptr), -2);
    ASSERT_EQ(track.GetFrameByIndex(6, &fi), 0);
    EXPECT_EQ(fi.entry.frameOffset, 5090);
    EXPECT_EQ(fi.frame.framedatalen, 60);
    EXPECT_EQ(fi.frame.width, 352);
    EXPECT_EQ(fi.frame.frameseq, 6);
}

TEST(Mp4TrackBox, TablesThatCannotBeWalkedGiveNoFrames)
{
    struct Case {
        const char* name;
        std::function<void(TrackSpec&)> change;
        int64_t fileSize;
    };
    const Case kCases[] = {
        {"a table child of size 0", [](TrackSpec& s) { s.brokenChildBeforeChunks = true; }, 1 << 30},
        {"an empty sample-to-chunk table", [](TrackSpec& s) { s.stsc.clear(); }, 1 << 30},
        {"more samples than the file has bytes",
         [](TrackSpec& s) {
             s.constantSize = 1;
             s.sampleCount = 4000000000u;
             s.stts = {{4000000000u, 1}};
         },
         100000},
        {"no time table entries", [](TrackSpec& s) { s.stts.clear(); }, 1 << 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TrackSpec s;
        c.change(s);
        CTrackBox track;
        EXPECT_TRUE(walk(track, s, c.fileSize).empty());
    }
}

// A track may have as many samples as the frame index holds (2^23), and its
// per-sample table takes memory only for the samples walked; one sample
// more and the track gets none.
TEST(Mp4TrackBox, SampleCountsAreHeldToTheIndexCap)
{
    for (uint32_t claimed : {CTrackBox::kMaxSamples, CTrackBox::kMaxSamples + 1}) {
        SCOPED_TRACE(claimed);
        TrackSpec s;
        s.constantSize = 1;
        s.sampleCount = claimed;
        s.stts = {{claimed, 1}};
        s.stsc = {{1, claimed, 1}};
        s.chunks = {0};
        const Bytes trak = buildTrak(s);
        CTrackBox track;
        track.Parse(trak.data(), int64_t(trak.size()), int64_t(1) << 40);
        const bool within = claimed <= CTrackBox::kMaxSamples;
        EXPECT_EQ(track.GetFrameCount(), within ? claimed : 0u);
        EXPECT_EQ(track.SampleTableBytes(), 0u);
        for (int k = 0; k < 3; ++k) {
            SP_FRAME_INFO f{};
            FrameIndexEntry e{};
            EXPECT_EQ(track.GetCurFrame(f, e), within ? 0 : -1);
        }
        if (!within)
            continue;
        EXPECT_GT(track.SampleTableBytes(), 0u);
        EXPECT_LT(track.SampleTableBytes(), uint64_t(1) << 20);
        FILE_INDEX_INFO fi{};
        ASSERT_EQ(track.GetFrameByIndex(3, &fi), 0);
        EXPECT_EQ(fi.entry.frameOffset, 2);
        // Not walked yet: nothing to tell.
        EXPECT_NE(track.GetFrameByIndex(claimed, &fi), 0);
    }
}

} // namespace vl_test_TrackBoxTest
