// H.265 parser on hand-built parameter sets and slice segment headers.
#include <gtest/gtest.h>

#include <string>

#include "mediaparser/esparse/H265ESParser.h"
#include "mediaparser/tests/BitWriter.h"
#include "infra/infra3/PrintLog.h"

namespace vl_test_esparse_H265ESParserTest {

using namespace Zolva::StreamParser;

namespace {

void profileTierLevel(BitWriter& w)
{
    w.bits(0, 2);
    w.bit(0);
    w.bits(1, 5);
    w.bits(0x60000000, 32);
    w.bits(0x900000000000ull, 48);
    w.bits(93, 8);
}

std::vector<uint8_t> vps(uint32_t units, uint32_t scale)
{
    BitWriter w;
    w.bits(0, 4);
    w.bit(1);
    w.bit(1);
    w.bits(0, 6);
    w.bits(0, 3);
    w.bit(1);
    w.bits(0xFFFF, 16);
    profileTierLevel(w);
    w.bit(1);
    w.ue(4);
    w.ue(0);
    w.ue(0);
    w.bits(0, 6);
    w.ue(0);
    w.bit(units != 0);
    if (units) {
        w.bits(units, 32);
        w.bits(scale, 32);
        w.bit(0);
    }
    w.bit(0);
    w.trailing();
    return w.bytes();
}

struct Sps {
    uint32_t width = 1920;
    uint32_t height = 1088;
    bool conformance = true;
    uint32_t units = 0;
    uint32_t scale = 0;
};

std::vector<uint8_t> sps(const Sps& s)
{
    BitWriter w;
    w.bits(0, 4);
    w.bits(0, 3);
    w.bit(1);
    profileTierLevel(w);
    w.ue(0);
    w.ue(1);
    w.ue(s.width);
    w.ue(s.height);
    w.bit(s.conformance);
    if (s.conformance) {
        w.ue(0);
        w.ue(0);
        w.ue(0);
        w.ue(4);
    }
    w.ue(0);
    w.ue(0);
    w.ue(4);           // log2_max_pic_order_cnt_lsb_minus4
    w.bit(1);
    w.ue(4);
    w.ue(0);
    w.ue(0);
    w.ue(0);           // 8x8 minimum coding block
    w.ue(3);           // 64x64 coding tree block
    w.ue(0);
    w.ue(3);
    w.ue(0);
    w.ue(0);
    w.bit(0);          // scaling lists
    w.bit(0);
    w.bit(1);
    w.bit(0);          // pcm
    w.ue(2);           // two short-term sets: one explicit, one predicted
    w.ue(1);
    w.ue(0);
    w.ue(0);
    w.bit(1);
    w.bit(1);          // inter_ref_pic_set_prediction_flag
    w.bit(0);
    w.ue(0);
    w.bit(1);
    w.bit(0);
    w.bit(1);          // use_delta_flag
    w.bit(1);          // long-term pictures
    w.ue(1);
    w.bits(5, 8);
    w.bit(0);
    w.bit(1);
    w.bit(1);
    w.bit(1);          // vui
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.bit(0);
    w.bit(s.units != 0);
    if (s.units) {
        w.bits(s.units, 32);
        w.bits(s.scale, 32);
        w.bit(0);
    }
    w.bit(0);
    w.trailing();
    return w.bytes();
}

std::vector<uint8_t> pps(bool dependentSlices)
{
    BitWriter w;
    w.ue(0);
    w.ue(0);
    w.bit(dependentSlices);
    w.bit(0);
    w.bits(0, 3);
    w.bits(0x3F, 8);
    w.trailing();
    return w.bytes();
}

struct Slice {
    int nalType = 1;
    bool first = true;
    bool dependent = false;
    uint32_t address = 0; // 510 CTBs of 64x64 in 1920x1088: 9 bits
    uint32_t sliceType = 1;
};

std::vector<uint8_t> slice(const Slice& s, bool dependentEnabled)
{
    BitWriter w;
    w.bit(s.first);
    if (s.nalType >= 16 && s.nalType <= 23)
        w.bit(0);
    w.ue(0);
    if (!s.first) {
        if (dependentEnabled)
            w.bit(s.dependent);
        w.bits(s.address, 9);
    }
    if (!s.dependent)
        w.ue(s.sliceType);
    w.bits(0xA5, 8);
    w.trailing();
    return w.bytes();
}

void appendSlice(std::vector<uint8_t>& out, const Slice& s, bool dependentEnabled = false)
{
    appendNal(out, {uint8_t(s.nalType << 1), 1}, slice(s, dependentEnabled));
}

std::vector<uint8_t> headers(const Sps& s, uint32_t vpsUnits, uint32_t vpsScale, bool dependentSlices = false)
{
    std::vector<uint8_t> out;
    appendNal(out, {0x40, 1}, vps(vpsUnits, vpsScale));
    appendNal(out, {0x42, 1}, sps(s));
    appendNal(out, {0x44, 1}, pps(dependentSlices));
    return out;
}

std::vector<std::string> g_log;
bool collect(const char* text)
{
    g_log.push_back(text);
    return true;
}

} // namespace

TEST(H265ESParser, KeyFrameReportsCodedSizeAndPrefersVuiRate)
{
    using namespace Zolva::Infra;
    g_log.clear();
    setPrintLevel(printLevelWarn);
    ASSERT_TRUE(attachPrint(PrintListener(&collect)));
    CH265ESParser p;
    Sps s;
    s.units = 1;
    s.scale = 30;
    std::vector<uint8_t> idr = headers(s, 1, 25);
    appendSlice(idr, {19, true, false, 0, 2});
    SP_FRAME_INFO info{};
    EXPECT_EQ(p.ParseFrame(idr.data(), int(idr.size()), info), 0);
    detachPrint(PrintListener(&collect));
    EXPECT_EQ(info.framesubtype, 0);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1088); // the conformance window is not applied
    EXPECT_EQ(info.rate, 30);
    bool warned = false;
    for (const std::string& line : g_log)
        warned |= line.find("Rate is not same in VPS and VUI, prior to use VUI") != std::string::npos &&
                  line.find("tid:") != std::string::npos;
    EXPECT_TRUE(warned);

    // P frame: two slices, the second one addressed by CTB.
    std::vector<uint8_t> pf;
    appendSlice(pf, {1, true, false, 0, 1});
    appendSlice(pf, {1, false, false, 255, 1});
    SP_FRAME_INFO pinfo{};
    EXPECT_EQ(p.ParseFrame(pf.data(), int(pf.size()), pinfo), 0);
    EXPECT_EQ(pinfo.framesubtype, 1);
    EXPECT_EQ(pinfo.width, 1920);
    EXPECT_EQ(pinfo.height, 1088);
    EXPECT_EQ(pinfo.rate, 30);
}

TEST(H265ESParser, SubTypeOfMixedAndDependentSlices)
{
    CH265ESParser p;
    std::vector<uint8_t> hdr = headers(Sps{}, 1, 25, true);
    SP_FRAME_INFO info{};
    p.ParseFrame(hdr.data(), int(hdr.size()), info);

    struct Case {
        const char* name;
        std::vector<Slice> slices;
        int subType;
    } cases[] = {
        {"P then B", {{1, true, false, 0, 1}, {1, false, false, 100, 0}}, 2},
        {"B then P", {{1, true, false, 0, 0}, {1, false, false, 100, 1}}, 2},
        {"I then P", {{1, true, false, 0, 2}, {1, false, false, 100, 1}}, 1},
        {"P then I", {{1, true, false, 0, 1}, {1, false, false, 100, 2}}, 1},
        {"dependent only", {{1, false, true, 7, 0}}, -1},
        {"unknown slice type", {{1, true, false, 0, 5}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buf;
        for (const Slice& s : c.slices)
            appendSlice(buf, s, true);
        EXPECT_EQ(p.GetFrameType(buf.data(), int(buf.size())), c.subType);
    }
}

TEST(H265ESParser, BoundaryTestsAndDamagedUnits)
{
    CH265ESParser p;
    std::vector<uint8_t> first, second, params;
    appendSlice(first, {1, true, false, 0, 1});
    appendSlice(second, {1, false, false, 3, 1});
    params = headers(Sps{}, 0, 0);
    EXPECT_TRUE(p.IsFrameStart(first.data(), int(first.size())));
    EXPECT_FALSE(p.IsFrameStart(second.data(), int(second.size())));
    EXPECT_TRUE(p.HasPicture(second.data(), int(second.size())));
    EXPECT_TRUE(p.IsFrameStart(params.data(), int(params.size())));
    EXPECT_FALSE(p.HasPicture(params.data(), int(params.size())));
    EXPECT_EQ(p.GetEncodeType(), 12);
    EXPECT_TRUE(CH265ESParser::isSliceType(21));
    EXPECT_FALSE(CH265ESParser::isSliceType(22));
    EXPECT_FALSE(CH265ESParser::isSliceType(10));

    SP_FRAME_INFO info{};
    EXPECT_EQ(p.ParseFrame(nullptr, 10, info), -1);
    std::vector<uint8_t> forbidden = {0, 0, 1, 0x80 | 0x02, 0x01, 0xAF};
    EXPECT_EQ(p.ParseFrame(forbidden.data(), int(forbidden.size()), info), -1);
    std::vector<uint8_t> emptySps = {0, 0, 1, 0x42, 0x01};
    EXPECT_EQ(p.ParseFrame(emptySps.data(), int(emptySps.size()), info), -1);
    EXPECT_EQ(p.GetFrameType(emptySps.data(), int(emptySps.size())), -1);
}

} // namespace vl_test_esparse_H265ESParserTest
