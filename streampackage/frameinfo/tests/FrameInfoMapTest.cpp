#include "streampackage/frameinfo/FrameInfoMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace vl_test_FrameInfoMapTest {

using namespace Zolva::StreamParser;

namespace {

struct Case
{
    int32_t record;
    int64_t map;
};

FrameInfoMap fill(const SP_FRAME_INFO& f)
{
    FrameInfoMap m;
    FrameDataRef d;
    fillFrameProperties(d, &f, nullptr, nullptr, m);
    return m;
}

bool has(const FrameInfoMap& m, const char* key)
{
    return m.count(key) != 0;
}

void putLE16(uint8_t* p, int16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

void putLE32(uint8_t* p, int32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = uint8_t(uint32_t(v) >> (8 * i));
    }
}

}  // namespace

TEST(FrameInfoMapCodes, FrameTypes)
{
    const Case cases[] = {{1, 86}, {2, 65}, {3, 88}, {0, 85}, {4, 85}, {-1, 85}};
    for (const Case& c : cases) {
        EXPECT_EQ(mapFrameType(c.record), c.map) << c.record;
    }
}

TEST(FrameInfoMapCodes, SubTypes)
{
    const Case cases[] = {
        {0, 1},   {1, 2},   {2, 3},   {3, 4},   {4, 5},   {5, 6},   {6, 6},   {7, 8},
        {8, 9},   {9, 10},  {10, 11}, {11, 12}, {12, 0},  {13, 14}, {14, 15}, {15, 16},
        {16, 24}, {17, 23}, {18, 25}, {19, 26}, {20, 27}, {21, 28}, {22, 29}, {23, 0},
        {127, 0}, {128, 17}, {129, 18}, {130, 19}, {131, 20}, {132, 21}, {133, 0},
        {255, 22}, {256, 0}, {-1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapFrameSubType(c.record), c.map) << c.record;
    }
}

TEST(FrameInfoMapCodes, EncodeTypesByFrameType)
{
    const Case video[] = {
        {1, 1},  {2, 2},  {4, 2},  {8, 2},   {3, 3},   {11, 4},  {12, 5},  {9, 6},
        {35, 7}, {37, 8}, {38, 9}, {39, 10}, {40, 11}, {41, 12}, {129, 13}, {0, 0},
        {5, 0},  {36, 0}, {26, 0},
    };
    for (const Case& c : video) {
        EXPECT_EQ(mapEncodeType(1, c.record), c.map) << "video " << c.record;
    }
    const Case audio[] = {
        {6, 0},   {7, 21},  {10, 24}, {14, 28}, {16, 30}, {17, 0},  {21, 0},  {22, 31},
        {23, 0},  {24, 0},  {25, 32}, {26, 33}, {31, 38}, {33, 40}, {34, 0},  {2, 0},
    };
    for (const Case& c : audio) {
        EXPECT_EQ(mapEncodeType(2, c.record), c.map) << "audio " << c.record;
    }
    EXPECT_EQ(mapEncodeType(3, 2), 0);
    EXPECT_EQ(mapEncodeType(0, 2), 0);
}

TEST(FrameInfoMapCodes, StreamTypes)
{
    const Case cases[] = {
        {0, 0},   {1, 4},   {2, 0},   {3, 1},   {4, 2},   {5, 3},   {6, 0},   {7, 7},
        {8, 6},   {9, 12},  {10, 13}, {11, 4},  {12, 8},  {13, 0},  {14, 11}, {15, 15},
        {16, 5},  {17, 10}, {18, 16}, {19, 18}, {20, 0},  {21, 21}, {22, 22}, {23, 23},
        {24, 19}, {25, 24}, {26, 25}, {27, 14}, {28, 26}, {29, 0},  {30, 0},  {31, 0},
        {128, 0}, {129, 129}, {140, 140}, {153, 153}, {154, 0}, {194, 0}, {-5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapStreamType(c.record), c.map) << c.record;
    }
}

TEST(FrameInfoMapCodes, ValidCodes)
{
    const Case cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 10}, {7, 7},
        {8, 8}, {9, 9}, {10, 10}, {11, 6}, {12, 10}, {100, 10}, {-1, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapValidCode(c.record), c.map) << c.record;
    }
}

TEST(FillFrameProperties, VideoFrameGroupsAndData)
{
    uint8_t bytes[64] = {};
    SP_FRAME_INFO f{};
    f.frametype = 1;
    f.framesubtype = 0;
    f.encodetype = 4;
    f.streamtype = 22;
    f.frameptr = bytes;
    f.bodyptr = bytes + 24;
    f.framedatalen = 64;
    f.framebodylen = 32;
    f.frameseq = 7;
    f.rate = 25;
    f.width = 1920;
    f.height = 1080;
    f.deinterlace = 5;
    f.mediaflag = 3;
    f.timestamp = -40;
    f.samplespersec = 8000;  // not exported for video

    FrameInfoMap m;
    FrameDataRef d;
    FrameDataRef& r = fillFrameProperties(d, &f, nullptr, nullptr, m);
    EXPECT_EQ(&r, &d);
    EXPECT_EQ(d.data, bytes);
    EXPECT_EQ(d.length, 64);

    const FrameInfoMap expected = {
        {"frametype", 86},  {"framesubtype", 1},  {"encodetype", 2},   {"streamtype", 22},
        {"frameseq", 7},    {"valid", 0},         {"framedatalen", 64}, {"framebodylen", 32},
        {"headerlen", 24},  {"rate", 25},         {"width", 1920},     {"height", 1080},
        {"deinterlace", 2}, {"mediaflag", 3},     {"timestamp", -40},
    };
    EXPECT_EQ(m, expected);
}

// "headerlen" is where the body starts in the bytes handed out, inside them
// or right behind them; a body kept in another buffer has no such place,
// and neither the distance between two unrelated buffers nor a mark may
// pass for one: such a body is written as none, and so is one that begins
// inside the frame but runs past its end.
TEST(FillFrameProperties, ABodyOutsideTheFrameIsWrittenAsNone)
{
    // Two buffers a known distance apart (128 bytes): two arrays of their
    // own may lie back to back, and one's end is where the other starts.
    static uint8_t pool[256];
    const uint8_t* const frame = pool;
    const uint8_t* const elsewhere = pool + 128;
    struct Case {
        const uint8_t* frameptr;
        const uint8_t* bodyptr;
        int32_t framedatalen;
        int32_t framebodylen;
        int64_t headerlen;
        int64_t bodylen;
    } cases[] = {
        {frame, frame, 64, 16, 0, 16},
        {frame, frame + 8, 64, 16, 8, 16},
        {frame, frame + 64, 64, 16, 64, 16}, // a converted body right behind the frame
        {frame, frame + 8, 64, 0, 8, 0},
        {frame, frame + 8, 64, -5, 8, 0},
        {frame, frame + 8, 64, 56, 8, 56}, // up to the frame's last byte
        // A body that begins inside the frame and runs past its end.
        {frame, frame + 8, 64, 57, 0, 0},
        {frame, frame + 63, 64, 2, 0, 0},
        {frame, frame, 64, 0x7FFFFFFF, 0, 0},
        {frame, frame + 65, 64, 16, 0, 0},
        {frame + 8, frame, 56, 16, 0, 0},
        {frame, elsewhere, 64, 16, 0, 0},
        {elsewhere, frame, 64, 16, 0, 0},
        {frame, nullptr, 64, 16, 0, 0},
        {nullptr, frame, 64, 16, 0, 0},
        {frame, frame + 8, -1, 16, 0, 0},
        {nullptr, nullptr, 0, 16, 0, 0},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Case& c = cases[k];
        SP_FRAME_INFO f{};
        f.frametype = 2;
        f.frameptr = const_cast<uint8_t*>(c.frameptr);
        f.bodyptr = const_cast<uint8_t*>(c.bodyptr);
        f.framedatalen = c.framedatalen;
        f.framebodylen = c.framebodylen;
        FrameInfoMap m;
        FrameDataRef d;
        fillFrameProperties(d, &f, nullptr, nullptr, m);
        EXPECT_EQ(m["headerlen"], c.headerlen);
        EXPECT_EQ(m["framebodylen"], c.bodylen);
        EXPECT_EQ(m["framedatalen"], c.framedatalen);
    }
}

TEST(FillFrameProperties, AudioAndDataFramesSkipOtherGroups)
{
    SP_FRAME_INFO a{};
    a.frametype = 2;
    a.encodetype = 26;
    a.samplespersec = 44100;
    a.bitspersample = 16;
    a.channels = 2;
    a.bitspersec = 0xFFFFFFFFu;
    a.width = 1920;
    FrameInfoMap m = fill(a);
    EXPECT_EQ(m["frametype"], 65);
    EXPECT_EQ(m["encodetype"], 33);
    EXPECT_EQ(m["samplespersec"], 44100);
    EXPECT_EQ(m["bitspersec"], 4294967295LL);
    for (const char* k : {"rate", "width", "height", "deinterlace", "mediaflag"}) {
        EXPECT_FALSE(has(m, k)) << k;
    }

    SP_FRAME_INFO x{};
    x.frametype = 3;
    x.encodetype = 2;
    x.width = 5;
    x.channels = 1;
    m = fill(x);
    EXPECT_EQ(m["frametype"], 88);
    EXPECT_EQ(m["encodetype"], 0);
    EXPECT_FALSE(has(m, "width"));
    EXPECT_FALSE(has(m, "channels"));
}

TEST(FillFrameProperties, TimeGroupOnlyWithCalendarFields)
{
    SP_FRAME_INFO f{};
    f.frametype = 1;
    f.timestamp = 1234;
    FrameInfoMap m = fill(f);
    EXPECT_EQ(m["timestamp"], 1234);
    EXPECT_FALSE(has(m, "year"));
    EXPECT_FALSE(has(m, "millisecond"));

    f.millisecond = 5;
    m = fill(f);
    EXPECT_EQ(m["year"], 0);
    EXPECT_EQ(m["millisecond"], 5);
}

TEST(FillFrameProperties, MapIsNeverCleared)
{
    SP_FRAME_INFO v{};
    v.frametype = 1;
    v.rate = 30;
    SP_FRAME_INFO a{};
    a.frametype = 2;
    FrameInfoMap m;
    FrameDataRef d;
    fillFrameProperties(d, &v, nullptr, nullptr, m);
    fillFrameProperties(d, &a, nullptr, nullptr, m);
    EXPECT_EQ(m["rate"], 30);
    EXPECT_EQ(m["frametype"], 65);
}

TEST(FillFrameProperties, OptionalGroupsWidenBySignedness)
{
    uint8_t digest[4] = {};
    SP_FRAME_INFO f{};
    f.frametype = 1;
    f.encrypttype = 1;
    f.encryptlen = -1;
    f.encryptoffset = 0xFFFF;
    f.svcalllevels = 3;
    f.svclevelorder = 2;
    f.tpcompanytype = 0xFFFF;
    f.tpstreamheaderlen = 40;
    f.digtalsignaturesamplelen = 0x80000000u;
    f.digtalsignaturedigestalgorithm = 2;
    f.digtalsignatureencryptalogrithm = 1;
    f.digtalsignatureencdecptr = digest;
    f.rotationangle = 90;
    f.ratiowidth = 16;
    f.ratioheigth = 0;  // half a ratio: group left out
    f.programcount = 2;
    f.programnumber = 1;
    f.ratedenominator = 1001;
    f.ratevalue = 30000;

    FrameInfoMap m = fill(f);
    EXPECT_EQ(m["encryptlen"], -1);
    EXPECT_EQ(m["encryptoffset"], 65535);
    EXPECT_EQ(m["svcalllevels"], 3);
    EXPECT_EQ(m["tpcompanytype"], 65535);
    EXPECT_EQ(m["digtalsignaturesamplelen"], 2147483648LL);
    EXPECT_EQ(m["digtalsignaturedigestalgorithm"], 0);
    EXPECT_EQ(m["digtalsignatureencryptalogrithm"], 1);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(intptr_t(m["digtalsignatureencdecptr"])), digest);
    EXPECT_EQ(m["rotationangle"], 90);
    EXPECT_EQ(m["programcount"], 2);
    EXPECT_EQ(m["ratevalue"], 30000);
    EXPECT_FALSE(has(m, "ratiowidth"));
    EXPECT_FALSE(has(m, "fogthmode"));
    EXPECT_FALSE(has(m, "fisheyegain"));
    EXPECT_FALSE(has(m, "matotalchannels"));
    EXPECT_FALSE(has(m, "customchangetype"));
}

class SliceGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.assign(200, 0);
        f.frametype = 1;
        f.width = 1920;
        f.height = 1080;
        f.frameptr = frame.data();
        f.bodyptr = frame.data() + 120;
        f.framedatalen = int32_t(frame.size());
        f.n_slice = 3;
        f.m_slice = 2;
        f.slicewidth = 704;
        f.sliceheight = 576;
        f.blocktableoffset = 24;
        f.blocktablelen = 96;
        for (int i = 0; i < 6; ++i) {
            uint8_t* e = frame.data() + 24 + 16 * i;
            putLE16(e + 0, int16_t(-i));
            putLE16(e + 2, int16_t(10 * i));
            putLE16(e + 4, int16_t(100 + i));
            putLE16(e + 6, int16_t(200 + i));
            putLE32(e + 8, -1000 * i);
            putLE32(e + 12, 0x7777);
        }
    }

    std::vector<uint8_t> frame;
    SP_FRAME_INFO f{};
};

TEST_F(SliceGrid, BlocksExportedAndSizeReplaced)
{
    FrameInfoMap m = fill(f);
    EXPECT_EQ(m["width"], 704);
    EXPECT_EQ(m["height"], 576);
    EXPECT_EQ(m["n_slice"], 3);
    EXPECT_EQ(m["m_slice"], 2);
    for (int i = 0; i < 6; ++i) {
        std::string n = std::to_string(i + 1);
        EXPECT_EQ(m["blockpos_left_" + n], -i);
        EXPECT_EQ(m["blockpos_top_" + n], 10 * i);
        EXPECT_EQ(m["blockpos_right_" + n], 100 + i);
        EXPECT_EQ(m["blockpos_bottom_" + n], 200 + i);
        EXPECT_EQ(m["blockdata_offset_" + n], -1000 * i);
    }
    EXPECT_FALSE(has(m, "blockpos_left_7"));
    EXPECT_FALSE(has(m, "blockpos_left_0"));
}

TEST_F(SliceGrid, CountMismatchOrTableOutsideFrameGivesOnlyGridKeys)
{
    f.blocktablelen = 80;
    FrameInfoMap m = fill(f);
    EXPECT_EQ(m["n_slice"], 3);
    EXPECT_EQ(m["width"], 704);
    EXPECT_FALSE(has(m, "blockpos_left_1"));

    // A table that would reach past the frame's bytes is not read.
    f.blocktablelen = 96;
    f.framedatalen = 24 + 95;
    m = fill(f);
    EXPECT_EQ(m["height"], 576);
    EXPECT_FALSE(has(m, "blockpos_left_1"));

    f.framedatalen = 24 + 96;
    m = fill(f);
    EXPECT_TRUE(has(m, "blockdata_offset_6"));
}

TEST(FillFrameProperties, CompanionAndFileGroups)
{
    SP_FRAME_INFO_EX ex{};
    ex.fileoffset = 0x123456789LL;
    ex.fileindex = -2;
    SP_FILE_INFO file{};
    file.filelength = 0xFFFFFFFFu;
    file.createtime = 1;
    file.fileduration = 2;
    file.framecount = 3;
    file.videocount = 4;
    file.audiocount = 5;
    file.keyframecount = 6;
    file.maxframesize = 7;

    FrameInfoMap m;
    FrameDataRef d;
    d.length = 99;
    fillFrameProperties(d, nullptr, &ex, &file, m);
    EXPECT_EQ(d.data, nullptr);
    EXPECT_EQ(d.length, 0);
    const FrameInfoMap expected = {
        {"fileoffset", 0x123456789LL}, {"fileindex", -2},  {"filelength", 4294967295LL},
        {"createtime", 1},             {"fileduration", 2}, {"framecount", 3},
        {"videocount", 4},             {"audiocount", 5},  {"keyframecount", 6},
        {"maxframesize", 7},
    };
    EXPECT_EQ(m, expected);
}

} // namespace vl_test_FrameInfoMapTest
