// The Matroska element readers on hand-built bytes: EBML numbers of every
// length, the CodecID rules, track entries with their audio and video
// fields, the seek list, and the four lacings with the blocks they must
// drop whole.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mediaparser/fileanalzyer/mkv/MkvElements.h"
#include "mediaparser/fileanalzyer/tests/MkvBuilder.h"

namespace vl_test_MkvElementsTest {

using namespace Zolva::StreamParser;

using namespace MkvBuild;

TEST(MkvElements, EbmlNumbersOfEveryLength)
{
    const struct {
        Bytes bytes;
        uint32_t id;
        int length;
        uint64_t size;
    } kCases[] = {
        {{0xA3}, 0xA3, 1, 0x23},
        {{0x42, 0x86}, 0x4286, 2, 0x0286},
        {{0x2A, 0xD7, 0xB1}, 0x2AD7B1, 3, 0x0AD7B1},
        {{0x1A, 0x45, 0xDF, 0xA3}, 0x1A45DFA3, 4, 0x0A45DFA3},
        {{0x08, 1, 2, 3, 4}, 0x01020304, 5, 0x01020304},
        {{0x04, 0, 0, 0, 0, 0x10}, 0x10, 6, 0x10},
        {{0x02, 0, 0, 0, 0, 0, 0xFF}, 0xFF, 7, 0xFF},
        {{0x01, 0x12, 0, 0, 0, 0, 0, 0x01}, 1, 8, 0x12000000000001},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(ReadElementID(c.bytes.data(), int64_t(c.bytes.size())), c.id);
        uint64_t size = 0;
        EXPECT_EQ(ReadDataSize(c.bytes.data(), int64_t(c.bytes.size()), &size), c.length);
        EXPECT_EQ(size, c.size);
        // One byte short: nothing is read.
        EXPECT_EQ(ReadDataSize(c.bytes.data(), int64_t(c.bytes.size()) - 1, &size), 0);
    }
    const uint8_t zero[8] = {0, 0x81, 0, 0, 0, 0, 0, 0};
    uint64_t v = 0;
    EXPECT_EQ(ReadElementID(zero, 8), 0u);
    EXPECT_EQ(ReadDataSize(zero, 8, &v), 0);
    EXPECT_EQ(ReadElementID(nullptr, 8), 0u);
    EXPECT_TRUE(isUnknownSize(0x7F, 1));
    EXPECT_TRUE(isUnknownSize(0x00FFFFFFFFFFFFFFull, 8));
    EXPECT_FALSE(isUnknownSize(0x7E, 1));

    const struct {
        Bytes bytes;
        int64_t value;
    } kSigned[] = {{{0xBF}, 0}, {{0x80}, -63}, {{0xFF}, 64}, {{0x5F, 0xFF}, 0}, {{0x40, 0x00}, -8191},
                   {{0x10, 0x00, 0x00, 0x00}, -0x7FFFFFF}};
    for (const auto& c : kSigned) {
        int64_t s = 99;
        EXPECT_EQ(ReadSignedSize(c.bytes.data(), int64_t(c.bytes.size()), &s), int(c.bytes.size()));
        EXPECT_EQ(s, c.value);
    }
}

TEST(MkvElements, CodecIdRules)
{
    const struct {
        Bytes id;
        uint8_t codec;
    } kCases[] = {
        {text("V_MPEG4/ISO/AVC"), 4},
        {text("V_MPEG4"), 4}, // as far as the element goes
        {cat({text("V_MPEG4/ISO/AVC"), {0, 0}}), 4},
        {text("V_MPEG4/ISO/AVCX"), 0},
        {text("V_MPEG4/ISO/ASP"), 1},
        {text("A_PCM/INT/LIT"), 7},
        {text("A_PCM/INT/BIG"), 0},
        {text("A_AAC"), 26},
        {text("A_AAC/MPEG4/LC"), 26},
        {text("A_MPEG/L3"), 33},
        {text("A_MS/ACM"), 14},
        {text("A_VORBIS"), 0},
        {{}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.id.begin(), c.id.end()));
        EXPECT_EQ(codecFromCodecId(c.id.data(), int64_t(c.id.size())), c.codec);
    }
}

TEST(MkvElements, TrackEntriesWithTheirFields)
{
    const Bytes config{0x01, 0x42, 0x00, 0x1E, 0xFF, 0xE1, 0x00, 0x02, 0x67, 0x42, 0x01, 0x00, 0x01, 0x68};
    const Bytes video = element(MkvId::TrackEntry,
                                cat({element(MkvId::TrackNumber, {1}), element(MkvId::CodecID, text("V_MPEG4/ISO/AVC")),
                                     element(MkvId::Video, cat({element(MkvId::PixelWidth, be(1280, 2)),
                                                                element(MkvId::PixelHeight, {0x02, 0xD0})})),
                                     element(MkvId::CodecPrivate, config)}));
    const struct {
        Bytes frequency;
        int32_t want;
    } kFrequencies[] = {
        {doubleBE(44100.0), 44100}, {floatBE(22050.0f), 22050}, {doubleBE(96000.0), 96000},
        {doubleBE(192000.0), 8000}, {be(48000, 2), 8000},       {doubleBE(-1e300), 8000},
    };
    for (const auto& f : kFrequencies) {
        const Bytes audio = element(
            MkvId::TrackEntry,
            cat({element(MkvId::TrackNumber, {0x00, 0x05}), element(MkvId::TrackType, {2}),
                 element(MkvId::CodecID, text("A_AAC")),
                 element(MkvId::Audio, cat({element(MkvId::Channels, {2}), element(MkvId::SamplingFrequency, f.frequency)}))}));
        const Bytes tracks = element(MkvId::Tracks, cat({video, element(0xEC, Bytes(3)), audio}));
        CMKVTrackObject object;
        ASSERT_EQ(object.ParseTrackEntries(tracks.data(), int64_t(tracks.size())), 0);
        ASSERT_EQ(object.tracks().size(), 2u);
        const Track_INFO v = object.GetTrackInfo(1);
        EXPECT_EQ(v.trackType, 1);
        EXPECT_EQ(v.codec, 4);
        EXPECT_EQ(v.width, 1280u);
        EXPECT_EQ(v.height, 720u);
        ASSERT_EQ(v.codecPrivateSize, config.size());
        EXPECT_TRUE(Bytes(tracks.begin() + v.codecPrivatePosition,
                          tracks.begin() + v.codecPrivatePosition + long(config.size())) == config);
        // A two-byte TrackNumber keeps its first byte.
        const Track_INFO a = object.GetTrackInfo(0);
        EXPECT_EQ(a.trackType, 2);
        EXPECT_EQ(a.codec, 26);
        EXPECT_EQ(a.channels, 2u);
        EXPECT_EQ(a.bitDepth, 16u);
        EXPECT_EQ(int32_t(a.samplingFrequency), f.want);
        EXPECT_EQ(object.GetTrackInfo(7).trackType, 0);
    }
    CMKVTrackObject none;
    const Bytes notTracks = element(MkvId::Cluster, video);
    EXPECT_EQ(none.ParseTrackEntries(notTracks.data(), int64_t(notTracks.size())), 3);
    EXPECT_TRUE(none.tracks().empty());
}

TEST(MkvElements, SeekEntries)
{
    const Bytes head = cat({element(MkvId::Seek, cat({element(MkvId::SeekID, be(0x1549A966, 4)),
                                                     element(MkvId::SeekPosition, be(0x40, 1))})),
                            element(MkvId::Seek, cat({element(MkvId::SeekID, be(MkvId::Tracks, 4)),
                                                     element(MkvId::SeekPosition, be(0x1234, 8))}))});
    CMKVSeekList list;
    list.ParseSeekEntries(head.data(), int64_t(head.size()));
    EXPECT_EQ(list.FindSeekPosition(MkvId::Tracks), 0x1234);
    EXPECT_EQ(list.FindSeekPosition(0x1549A966), 0x40);
    EXPECT_EQ(list.FindSeekPosition(MkvId::Cluster), -1);
}

namespace {

Bytes block(uint8_t flags, const Bytes& laceHeader, size_t payload)
{
    Bytes b{0x81, 0x00, 0x10, flags};
    b.insert(b.end(), laceHeader.begin(), laceHeader.end());
    for (size_t i = 0; i < payload; ++i)
        b.push_back(uint8_t(i));
    return b;
}

struct Frame {
    uint32_t size;
    uint64_t offset;
};

std::vector<Frame> frames(const Bytes& b, uint64_t offset = 0)
{
    CMKVClusterParser p;
    EXPECT_EQ(p.ParseSimpleBlock(b.data(), int64_t(b.size()), offset), 0);
    std::vector<Frame> out;
    for (const Rawdata& r : p.records()) {
        EXPECT_EQ(r.trackNumber, 1);
        out.push_back({r.size, r.offset});
    }
    return out;
}

} // namespace

TEST(MkvElements, LacingsSplitBlocksOrDropThemWhole)
{
    Bytes manyLaceBytes(300, 255);
    manyLaceBytes.insert(manyLaceBytes.begin(), 1);
    manyLaceBytes.push_back(10);
    const struct {
        const char* name;
        Bytes block;
        std::vector<Frame> want;
    } kCases[] = {
        {"none", block(0x80, {}, 50), {{50, 4}}},
        {"empty unlaced", block(0x80, {}, 0), {{0, 4}}},
        {"xiph", block(0x82, {2, 255, 45, 20}, 327), {{300, 8}, {20, 308}, {7, 328}}},
        // 301 lace bytes: the count does not wrap at 256.
        {"xiph long", block(0x82, manyLaceBytes, 255 * 300 + 10 + 3), {{255 * 300 + 10, 306}, {3, 306 + 76510}}},
        {"fixed", block(0x84, {2}, 300), {{100, 5}, {100, 105}, {100, 205}}},
        {"ebml", block(0x86, {3, 0x8A, 0xBF, 0xC0}, 10 + 10 + 11 + 4), {{10, 8}, {10, 18}, {11, 28}, {4, 39}}},
        {"ebml two bytes", block(0x86, {2, 0x40, 0x64, 0x80}, 100 + 37 + 1), {{100, 8}, {37, 108}, {1, 145}}},
        {"xiph last negative", block(0x82, {1, 200}, 150), {}},
        {"xiph lace past block", block(0x82, {1, 255, 255}, 0), {}},
        {"ebml negative", block(0x86, {2, 0x82, 0x80}, 40), {}},
        {"ebml first past block", block(0x86, {1, 0xFE}, 10), {}},
        {"ebml size cut", block(0x86, {1, 0x40}, 0), {}},
        {"laced without count", block(0x82, {}, 0), {}},
        {"no flags byte", Bytes{0x81, 0, 0}, {}},
        {"zero track byte", block(0x80, {}, 5), {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Bytes b = c.block;
        if (std::strcmp(c.name, "zero track byte") == 0)
            b[0] = 0;
        const std::vector<Frame> got = frames(b, 1000);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].size, c.want[i].size) << i;
            EXPECT_EQ(got[i].offset, 1000 + c.want[i].offset) << i;
        }
    }
}

TEST(MkvElements, ClusterBlocksAndBlockGroups)
{
    const Bytes simple = block(0x80, {}, 20);
    const Bytes inGroup = block(0x06, {1, 0x85}, 12);
    const Bytes cluster = cat({element(0xE7, {0}), element(MkvId::SimpleBlock, simple),
                               element(MkvId::BlockGroup, cat({element(0xFB, {1}), element(MkvId::Block, inGroup)})),
                               Bytes{0x00, 0x81, 0x00}, element(MkvId::SimpleBlock, simple)});
    CMKVClusterParser p;
    ASSERT_EQ(p.ParseClusterData(cluster.data(), int64_t(cluster.size())), 0);
    // The zero byte ends the walk: the last SimpleBlock is not reached.
    ASSERT_EQ(p.records().size(), 3u);
    EXPECT_TRUE(p.records()[0].simpleBlock);
    EXPECT_TRUE(p.records()[0].keyFlag);
    EXPECT_EQ(p.records()[0].offset, 3u + 2 + 4);
    EXPECT_EQ(p.records()[0].size, 20u);
    // The group's Block: the same frames as a SimpleBlock of the same bytes,
    // shifted by its place.
    const size_t blockData = 3 + 2 + simple.size() + 2 + 3 + 2;
    EXPECT_FALSE(p.records()[1].simpleBlock);
    EXPECT_EQ(p.records()[1].offset, blockData + 6);
    EXPECT_EQ(p.records()[1].size, 5u);
    EXPECT_EQ(p.records()[2].offset, blockData + 11);
    EXPECT_EQ(p.records()[2].size, 7u);
    // A second walk starts afresh; a child running past the data is not
    // walked.
    const Bytes cut(cluster.begin(), cluster.begin() + 10);
    ASSERT_EQ(p.ParseClusterData(cut.data(), int64_t(cut.size())), 0);
    EXPECT_TRUE(p.records().empty());
}

} // namespace vl_test_MkvElementsTest
