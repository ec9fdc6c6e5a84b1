// The frame index: which frames are indexed, growth, lookups, kind filters,
// companions, and reads while the list grows.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "mediaparser/fileanalzyer/IndexList.h"

namespace vl_test_IndexListTest {

using namespace Zolva::StreamParser;

namespace {

SP_FRAME_INFO frameOf(int32_t type, int32_t sub, int32_t seq = 0, int32_t valid = 0)
{
    SP_FRAME_INFO f{};
    f.frametype = type;
    f.framesubtype = sub;
    f.frameseq = seq;
    f.valid = valid;
    return f;
}

int add(CIndexList& list, const SP_FRAME_INFO& f, int64_t offset, const SP_FRAME_INFO_EX* ex = nullptr)
{
    FrameIndexEntry e{offset + 24, offset, -1};
    return list.addIndex(&e, &f, ex);
}

} // namespace

TEST(IndexList, IndexesOnlyAcceptedBodyCheckAndWatermarkFrames)
{
    const struct {
        int32_t valid;
        int result;
    } cases[] = {{0, 0}, {4, 0}, {8, 0}, {2, 6}, {1, 6}, {7, 6}, {11, 6}};
    CIndexList list;
    int32_t indexed = 0;
    for (const auto& c : cases) {
        FrameIndexEntry e{100, 76, -1};
        SP_FRAME_INFO f = frameOf(1, 1, 0, c.valid);
        EXPECT_EQ(list.addIndex(&e, &f, nullptr), c.result) << c.valid;
        if (c.result == 0) {
            EXPECT_EQ(e.indexNumber, indexed);
            ++indexed;
        }
        EXPECT_EQ(list.count(), indexed);
    }
    FrameIndexEntry e{};
    SP_FRAME_INFO f = frameOf(1, 1);
    EXPECT_EQ(list.addIndex(&e, nullptr, nullptr), 6);
    EXPECT_EQ(list.addIndex(nullptr, &f, nullptr), 6);
}

TEST(IndexList, LookupsAndGrowthKeepEveryEntry)
{
    CIndexList list;
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    EXPECT_EQ(list.getIndex(0, &e, &f, nullptr), 14);
    for (int32_t i = 0; i < 1025; ++i) {
        ASSERT_EQ(add(list, frameOf(1, 1, i), int64_t(i) * 1000), 0);
        if (i == 1023) {
            EXPECT_EQ(list.capacity(), 1024);
        }
    }
    EXPECT_EQ(list.capacity(), 2048);
    for (int32_t i = 0; i < 1025; ++i) {
        ASSERT_EQ(list.getIndex(i, &e, &f, nullptr), 0);
        ASSERT_EQ(f.frameseq, i);
        ASSERT_EQ(e.indexNumber, i);
        ASSERT_EQ(e.frameOffset, int64_t(i) * 1000);
        ASSERT_EQ(e.bodyOffset, int64_t(i) * 1000 + 24);
    }
    EXPECT_EQ(list.getIndex(1025, &e, &f, nullptr), 17);
    EXPECT_EQ(list.getIndex(-1, &e, &f, nullptr), 17);
    EXPECT_EQ(list.getIndex(0, nullptr, &f, nullptr), 6);
    EXPECT_EQ(list.getIndex(0, &e, nullptr, nullptr), 6);
}

TEST(IndexList, KindFiltersCountAndCopyInListOrder)
{
    CIndexList list;
    // I P I B audio data I P audio, and a frame of no kind.
    const SP_FRAME_INFO frames[] = {frameOf(1, 0, 0), frameOf(1, 1, 1), frameOf(1, 0, 2), frameOf(1, 2, 3),
                                    frameOf(2, 0, 4), frameOf(3, 9, 5), frameOf(1, 0, 6), frameOf(1, 1, 7),
                                    frameOf(2, 0, 8), frameOf(0, 0, 9)};
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i)
        ASSERT_EQ(add(list, frames[i], int64_t(i) * 10), 0);
    const struct {
        int32_t mask;
        int32_t count;
    } masks[] = {{-1, 10}, {0, 0}, {1, 3}, {2, 2}, {4, 1}, {8, 2}, {16, 1}, {1 | 8, 5}, {0x1F, 9}};
    for (const auto& m : masks) {
        int32_t n = -1;
        EXPECT_EQ(list.countByType(m.mask, &n), 0);
        EXPECT_EQ(n, m.count) << m.mask;
    }

    FrameIndexEntry entries[10];
    SP_FRAME_INFO records[10];
    int32_t n = -1;
    EXPECT_EQ(list.getIndexesByType(1, entries, records, 10, &n), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(records[0].frameseq, 0);
    EXPECT_EQ(records[1].frameseq, 2);
    EXPECT_EQ(records[2].frameseq, 6);
    EXPECT_EQ(entries[2].indexNumber, 6);
    EXPECT_EQ(entries[2].frameOffset, 60);
    EXPECT_EQ(list.getIndexesByType(8, nullptr, records, 1, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(records[0].frameseq, 4);
    EXPECT_EQ(list.getIndexesByType(-1, entries, nullptr, 0, &n), 0);
    EXPECT_EQ(n, 0);
}

TEST(IndexList, CompanionsAreKeptOnceAnAnalyzerSuppliesThem)
{
    CIndexList plain;
    ASSERT_EQ(add(plain, frameOf(1, 0), 0), 0);
    FrameIndexEntry e{};
    SP_FRAME_INFO f{};
    SP_FRAME_INFO_EX ex{};
    ex.osdvalue0 = 0xBEEF;
    EXPECT_EQ(plain.getIndex(0, &e, &f, &ex), 0);
    EXPECT_EQ(ex.osdvalue0, 0xBEEF); // nothing stored, nothing copied

    CIndexList with;
    ASSERT_EQ(add(with, frameOf(1, 0), 0), 0);
    SP_FRAME_INFO_EX given{};
    given.osdvalue1 = 7;
    ASSERT_EQ(add(with, frameOf(1, 1), 50, &given), 0);
    EXPECT_EQ(with.getIndex(1, &e, &f, &ex), 0);
    EXPECT_EQ(ex.osdvalue1, 7);
    EXPECT_EQ(with.getIndex(0, &e, &f, &ex), 0);
    EXPECT_EQ(ex.osdvalue1, 0); // before the first companion
    EXPECT_EQ(with.getIndex(1, &e, &f, nullptr), 0);
    EXPECT_EQ(f.framesubtype, 1);

    const SP_FRAME_INFO_EX asCompanion = companionOf(e);
    EXPECT_EQ(asCompanion.fileoffset, 50);
    EXPECT_EQ(asCompanion.fileindex, 1);
}

TEST(IndexList, ReadersSeeWholeEntriesWhileTheListGrows)
{
    CIndexList list;
    std::atomic<bool> done{false};
    std::atomic<int> checked{0};
    std::thread reader([&] {
        FrameIndexEntry e{};
        SP_FRAME_INFO f{};
        while (!done.load()) {
            const int32_t n = list.count();
            if (n == 0)
                continue;
            for (int32_t i : {0, n / 2, n - 1}) {
                ASSERT_EQ(list.getIndex(i, &e, &f, nullptr), 0);
                ASSERT_EQ(f.frameseq, i);
                ASSERT_EQ(e.frameOffset, int64_t(i) * 7);
            }
            checked.fetch_add(1);
        }
    });
    for (int32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(add(list, frameOf(1, 1, i), int64_t(i) * 7), 0);
    done.store(true);
    reader.join();
    EXPECT_EQ(list.count(), 20000);
}

} // namespace vl_test_IndexListTest
