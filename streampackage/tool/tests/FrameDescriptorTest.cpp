#include "streampackage/tool/FrameDescriptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace vl_test_FrameDescriptorTest {

using namespace Zolva::StreamPackage;

namespace {

struct Built
{
    SGFrameInfo info{};
    ~Built() { freeFrameInfo(info); }
};

void pinTimeZone(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

}  // namespace

TEST(FrameDescriptor, EmptyMapGainsTheThreeCodeKeys)
{
    FrameInfoMap map;
    Built b;
    buildFrameInfo(map, b.info);
    const FrameInfoMap expected = {{"frametype", 0}, {"framesubtype", 0}, {"encodetype", 0}};
    EXPECT_EQ(map, expected);
    EXPECT_EQ(b.info.struct_size, 256u);
    EXPECT_EQ(b.info.frame_type, 0);
    EXPECT_EQ(b.info.frame_sub_type, 21);
    EXPECT_EQ(b.info.encode_type, 0);
    EXPECT_EQ(b.info.frame_time, 0u);
    EXPECT_EQ(b.info.block_table, nullptr);
}

TEST(FrameDescriptor, CodeConversions)
{
    struct Case { int64_t map; int32_t descriptor; };
    const Case frameTypes[] = {{86, 1}, {65, 2}, {88, 3}, {85, 0}, {0, 0}, {1, 0},
                               {86 + (int64_t(1) << 32), 1}};
    for (const Case& c : frameTypes) {
        EXPECT_EQ(frameTypeFromMap(c.map), c.descriptor) << c.map;
    }
    const Case subTypes[] = {{1, 0},   {2, 1},   {3, 2},   {9, 8},  {25, 18}, {26, 19}, {27, 20},
                             {0, 21},  {4, 21},  {8, 21},  {10, 21}, {28, 21}, {-1, 21}};
    for (const Case& c : subTypes) {
        EXPECT_EQ(frameSubTypeFromMap(c.map), c.descriptor) << c.map;
    }
    const Case encodeTypes[] = {
        {1, 1},   {2, 2},   {3, 3},   {4, 11},  {5, 12},  {6, 9},   {7, 35},  {13, 129},
        {21, 7},  {22, 8},  {23, 9},  {24, 10}, {25, 11}, {26, 12}, {27, 13}, {28, 14},
        {29, 15}, {30, 16}, {31, 22}, {33, 26}, {34, 27}, {35, 28}, {36, 29}, {37, 30},
        {38, 31}, {39, 32}, {40, 33}, {41, 34}, {0, 0},   {8, 0},   {12, 0},  {14, 0},
        {20, 0},  {32, 0},  {42, 0},  {-2, 0},
    };
    for (const Case& c : encodeTypes) {
        EXPECT_EQ(encodeTypeFromMap(c.map), c.descriptor) << c.map;
    }
}

TEST(FrameDescriptor, VideoAndAudioGroupsFollowTheFrameType)
{
    FrameInfoMap video = {{"frametype", 86}, {"framesubtype", 1}, {"encodetype", 2},
                          {"width", 1920},   {"height", 1080},    {"rate", 25},
                          {"deinterlace", 2}, {"samplespersec", 8000}, {"timestamp", 0x100000028LL},
                          {"tpstreamheaderlen", 70000}, {"tpcompanytype", 3},
                          {"rotationangle", 90}, {"matotalchannels", 0x102}, {"macurchannel", 1},
                          {"frameseq", 99}};
    Built v;
    buildFrameInfo(video, v.info);
    EXPECT_EQ(v.info.frame_type, 1);
    EXPECT_EQ(v.info.frame_sub_type, 0);
    EXPECT_EQ(v.info.encode_type, 2);
    EXPECT_EQ(v.info.width, 1920);
    EXPECT_EQ(v.info.height, 1080);
    EXPECT_EQ(v.info.frame_rate, 25);
    EXPECT_EQ(v.info.deinterlace, 2);
    EXPECT_EQ(v.info.sample_rate, 0);
    EXPECT_EQ(v.info.timestamp, 40u);
    EXPECT_EQ(v.info.tp_stream_header_len, 4464);
    EXPECT_EQ(v.info.tp_company_type, 3);
    EXPECT_EQ(v.info.rotation_angle, 90);
    EXPECT_EQ(v.info.ma_total_channels, 2);
    EXPECT_EQ(v.info.ma_cur_channel, 1);
    EXPECT_EQ(v.info.sequence, 0u);  // "frameseq" is not read

    FrameInfoMap audio = {{"frametype", 65}, {"encodetype", 33}, {"width", 1920},
                          {"samplespersec", 44100}, {"bitspersample", 16}, {"channels", 2},
                          {"bitrate", 64000}, {"bitspersec", 128000}};
    Built a;
    buildFrameInfo(audio, a.info);
    EXPECT_EQ(a.info.frame_type, 2);
    EXPECT_EQ(a.info.encode_type, 26);
    EXPECT_EQ(a.info.width, 0);
    EXPECT_EQ(a.info.sample_rate, 44100);
    EXPECT_EQ(a.info.bits_per_sample, 16);
    EXPECT_EQ(a.info.channels, 2);
    EXPECT_EQ(a.info.bit_rate, 64000);
}

TEST(FrameDescriptor, FrameTimeNeedsAYearAndIgnoresDaylightSaving)
{
    pinTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
    FrameInfoMap noYear = {{"hour", 12}, {"minute", 1}};
    Built b0;
    buildFrameInfo(noYear, b0.info);
    EXPECT_EQ(b0.info.frame_time, 0u);

    // 2021-07-01 12:00:00 read as standard time (UTC+1): 11:00:00 UTC.
    FrameInfoMap summer = {{"year", 2021}, {"month", 7}, {"day", 1}, {"hour", 12}};
    Built b1;
    buildFrameInfo(summer, b1.info);
    EXPECT_EQ(b1.info.frame_time, 1625137200u);

    // 2021-01-15 08:30:05 CET: 07:30:05 UTC.
    FrameInfoMap winter = {{"year", 2021}, {"month", 1}, {"day", 15}, {"hour", 8},
                           {"minute", 30}, {"second", 5}};
    Built b2;
    buildFrameInfo(winter, b2.info);
    EXPECT_EQ(b2.info.frame_time, 1610695805u);
}

TEST(FrameDescriptor, SliceGridBuildsABlockTable)
{
    FrameInfoMap map = {{"frametype", 86}, {"n_slice", 2}, {"m_slice", 3},
                        {"blockpos_left_1", -5}, {"blockpos_top_1", 7}, {"blockpos_right_1", 70000},
                        {"blockpos_bottom_1", 9}, {"blockdata_offset_1", -100},
                        {"blockpos_left_6", 11}, {"blockdata_offset_6", 0x1234567890LL}};
    Built b;
    buildFrameInfo(map, b.info);
    ASSERT_NE(b.info.block_table, nullptr);
    EXPECT_EQ(b.info.slice_flag, 1);
    EXPECT_EQ(b.info.n_slice, 2);
    EXPECT_EQ(b.info.m_slice, 3);
    const SGBlockEntry& first = b.info.block_table[0];
    EXPECT_EQ(first.left, -5);
    EXPECT_EQ(first.top, 7);
    EXPECT_EQ(first.right, int16_t(70000 & 0xFFFF));
    EXPECT_EQ(first.bottom, 9);
    EXPECT_EQ(first.data_offset, -100);
    for (int i = 1; i < 5; ++i) {
        const SGBlockEntry& e = b.info.block_table[i];
        EXPECT_EQ(e.left | e.top | e.right | e.bottom | e.data_offset | int(e.reserved), 0) << i;
    }
    EXPECT_EQ(b.info.block_table[5].left, 11);
    EXPECT_EQ(b.info.block_table[5].data_offset, 0x34567890);
}

TEST(FrameDescriptor, SliceGridWithoutTable)
{
    struct Case { int64_t n, m; };
    // One side 0, negative sides, and a grid far beyond any container's.
    const Case cases[] = {{2, 0}, {0, 3}, {-1, -1}, {-2, 3}, {100000, 100000}};
    for (const Case& c : cases) {
        FrameInfoMap map = {{"n_slice", c.n}, {"m_slice", c.m}};
        Built b;
        buildFrameInfo(map, b.info);
        EXPECT_EQ(b.info.block_table, nullptr) << c.n << "x" << c.m;
        EXPECT_EQ(b.info.slice_flag, 0) << c.n << "x" << c.m;
        EXPECT_EQ(b.info.n_slice, int32_t(c.n));
    }
}

TEST(FrameDescriptor, IndexedKey)
{
    EXPECT_EQ(indexedKey("blockpos_left_", 1), "blockpos_left_1");
    EXPECT_EQ(indexedKey("blockdata_offset_", 1234), "blockdata_offset_1234");
}

} // namespace vl_test_FrameDescriptorTest
