// The private-stream reader on groups built from the vendor's layouts around
// ffmpeg's H.264 access units: picture sizes from TV systems and formats,
// block limits, groups cut anywhere, damage, and the last group at the end
// of input.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/HikPrivateCheck.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/HikPrivateStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_HikPrivateStreamTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using ReaderTest::Driver;

namespace {

// 2026-12-14 10:20:30 packed as the group header carries it.
constexpr uint32_t kPackedTime = (26u << 26) | (12u << 22) | (14u << 17) | (10u << 12) | (20u << 6) | 30u;

Bytes oldHeader(uint16_t tv, uint32_t version = 0, uint32_t format = 0)
{
    Bytes h = text("4HKH");
    putLE32(h, 0);
    putLE32(h, version);
    putLE32(h, 0);
    putLE16(h, 0);
    putLE16(h, tv);
    putLE16(h, 0x1001); // one channel
    putLE16(h, 16);
    putLE32(h, 8000);
    putLE32(h, format);
    putLE16(h, 0x7111); // A-law
    h.resize(40, 0);
    return h;
}

Bytes group(uint32_t kind, uint32_t blocks, uint32_t format)
{
    Bytes g;
    putLE32(g, 1);
    putLE32(g, 0);
    putLE32(g, 0);
    putLE32(g, kind);
    putLE32(g, blocks + 0x1000);
    putLE32(g, format);
    putLE32(g, 0x1003);
    putLE32(g, 25 + 0x1000);
    g.resize(44, 0);
    putLE32(g, kPackedTime);
    return g;
}

Bytes block(uint16_t type, const Bytes& payload, uint32_t flags = 0)
{
    Bytes b;
    putLE16(b, type);
    b.resize(8, 0);
    putLE32(b, flags);
    putLE32(b, 0);
    putLE32(b, uint32_t(payload.size()));
    append(b, payload);
    return b;
}

std::vector<ReaderTest::Frame> run(const Bytes& data, const std::vector<size_t>& cuts, bool flush)
{
    return runPieces(new CHikPrivateStream(), data, cuts, flush);
}

} // namespace

TEST(HikPrivateStream, GroupsAroundAccessUnits)
{
    const std::vector<AccessUnit> units = h264AccessUnits(6);
    ASSERT_EQ(units.size(), 6u);
    const Bytes audio(320, 0x55);
    Bytes stream = oldHeader(0x1002);
    for (size_t k = 0; k < units.size(); ++k) {
        append(stream, group(0x1000, 3, 0x1003));
        append(stream, block(k == 0 ? 0x1003 : 0x1004, units[k].bytes, k == 0 ? 0x20 : 0));
        append(stream, block(0x2001, Bytes(100, 0x77))); // private data: not delivered
        append(stream, block(0x1001, audio));
    }
    const auto whole = run(stream, {}, true);
    ASSERT_EQ(whole.size(), 12u);
    Zolva::TestSupport::CTempDir dir;
    FileTest::expectIndexedLikeParse(144, stream, whole, dir.path());
    FileTest::survivesDamage([] { return createFileAnalyzer(144); }, stream, dir.path());
    for (size_t k = 0; k < units.size(); ++k) {
        const auto& v = whole[2 * k];
        const auto& a = whole[2 * k + 1];
        SCOPED_TRACE(k);
        EXPECT_EQ(v.info.frametype, 1);
        EXPECT_EQ(v.info.framesubtype, k == 0 ? 0 : 1);
        EXPECT_EQ(v.info.width, 704);
        EXPECT_EQ(v.info.height, 480);
        EXPECT_EQ(v.info.rate, 25);
        EXPECT_EQ(v.info.encodetype, 129);
        EXPECT_EQ(v.info.deinterlace, k == 0 ? 0 : 2);
        EXPECT_EQ(v.info.frameseq, int(k) + 1);
        EXPECT_EQ(v.info.year, 2026);
        EXPECT_EQ(v.info.month, 12);
        EXPECT_EQ(v.info.second, 30);
        EXPECT_EQ(v.info.framedatalen, int(units[k].bytes.size()) + 20);
        // A payload in four-byte start-code form is the body; any other
        // keeps its block header in the body.
        const bool fourByte = units[k].bytes[2] == 0;
        EXPECT_EQ(v.body.size(), units[k].bytes.size() + (fourByte ? 0 : 20));
        EXPECT_TRUE(std::equal(units[k].bytes.begin(), units[k].bytes.end(), v.body.end() - long(units[k].bytes.size())));
        EXPECT_EQ(a.info.frametype, 2);
        EXPECT_EQ(a.info.encodetype, 14);
        EXPECT_EQ(a.info.channels, 1);
        EXPECT_EQ(a.info.samplespersec, 8000);
        EXPECT_EQ(a.info.frameseq, int(k) + 1);
        EXPECT_EQ(a.body, audio);
    }
    // Without the end of input the last group waits for what follows it.
    EXPECT_EQ(run(stream, {}, false).size(), 10u);
    // Cut anywhere, the same frames; damage between groups is stepped over.
    for (size_t cut = 1; cut < stream.size(); cut += 7) {
        const auto split = run(stream, {cut}, true);
        ASSERT_EQ(split.size(), whole.size()) << cut;
        for (size_t k = 0; k < split.size(); ++k)
            ASSERT_EQ(split[k].body, whole[k].body) << cut;
    }
    Bytes damaged = stream;
    const size_t second = 40 + (stream.size() - 40) / 6;
    damaged.insert(damaged.begin() + long(second), {1, 0, 0, 0, 9, 9, 9});
    damaged.insert(damaged.begin() + 40, 13, 0xA5);
    EXPECT_EQ(run(damaged, {}, true).size(), 12u);
}

TEST(HikPrivateStream, PictureSizesAndBlockLimits)
{
    struct SizeCase {
        const char* name;
        Bytes header; // empty: no file header
        uint32_t format;
        bool ok;
        int32_t width, height;
    } sizes[] = {
        {"NTSC table entry", oldHeader(0x1002), 0x1003, true, 704, 480},
        {"PAL table entry", oldHeader(0x1001), 0x1008, true, 528, 384},
        {"format without a PAL height", oldHeader(0x1001), 0x1006, false, 0, 0},
        {"unknown TV system", oldHeader(0x1003), 0x1001, false, 0, 0},
        {"table format without a file header", {}, 0x1001, false, 0, 0},
        {"explicit size", {}, 320 | (240u << 16), true, 320, 240},
        {"format from the file header", oldHeader(0x1001, kHikFormatInFileHeader, 0x1002), 0x1003, true, 176, 144},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.name);
        const Bytes g = group(0x1000, 1, c.format);
        int32_t w = 0, h = 0;
        EXPECT_EQ(hikGroupHeaderCheck(g.data(), &w, &h, c.header.empty() ? nullptr : c.header.data()), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
    }
    struct BlockCase {
        uint16_t type;
        uint32_t length;
        int32_t width, height;
        bool ok;
    } blocks[] = {
        {0x1001, 1024, 0, 0, true},        {0x1002, 1025, 0, 0, false},
        {0x1003, 64 * 48 * 3 / 2, 64, 48, true}, {0x1004, 64 * 48 * 3 / 2 + 1, 64, 48, false},
        {0x1005, 1, 0, 0, false},          {0x3003, 5120, 0, 0, true},
        {0x2001, 5121, 0, 0, false},       {0x1006, 0, 64, 48, false},
        {0x1003, 40u << 20, 65535, 65535, false}, {0x1003, 32u << 20, 65535, 65535, true},
    };
    for (const BlockCase& c : blocks) {
        Bytes b = block(c.type, {});
        b[16] = uint8_t(c.length);
        b[17] = uint8_t(c.length >> 8);
        b[18] = uint8_t(c.length >> 16);
        b[19] = uint8_t(c.length >> 24);
        EXPECT_EQ(hikBlockHeaderCheck(b.data(), c.width, c.height), c.ok) << std::hex << c.type << " " << c.length;
    }
}

TEST(HikPrivateStream, NewStyleHeaderAndStoredBlocks)
{
    const std::vector<AccessUnit> units = h264AccessUnits(1);
    ASSERT_EQ(units.size(), 1u);
    Bytes h = text("IMKH");
    h.resize(10, 0);
    putLE16(h, 3);      // MPEG-4
    putLE16(h, 0x1012); // 24 kbit/s
    h.push_back(2);
    h.push_back(16);
    putLE32(h, 16000);
    putLE32(h, 0);
    h.resize(40, 0);
    // A new-kind group keeps the size of the group before it.
    Bytes stream = h;
    append(stream, group(0x1000, 1, 64 | (48u << 16)));
    append(stream, block(0x1003, units[0].bytes));
    append(stream, group(0x1001, 2, 0));
    append(stream, block(0x1004, units[0].bytes));
    append(stream, block(0x1002, Bytes(8, 1)));
    const auto frames = run(stream, {}, true);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].info.encodetype, 1);
    EXPECT_EQ(frames[1].info.width, 64);
    EXPECT_EQ(frames[1].info.framesubtype, 1);
    EXPECT_EQ(frames[2].info.bitspersec, 24000u);
    EXPECT_EQ(frames[2].info.channels, 2);
    EXPECT_EQ(frames[2].info.encodetype, 34);

    // A stored frame re-read with its group header in front.
    CHikPrivateStream reader;
    Bytes stored = group(0x1000, 1, 64 | (48u << 16));
    append(stored, block(0x1004, units[0].bytes, 0x20));
    SP_FRAME_INFO info{};
    info.frameptr = stored.data();
    info.framedatalen = int(stored.size());
    EXPECT_EQ(reader.parseBlock(&reader, &info), 0);
    EXPECT_EQ(info.framesubtype, 1);
    EXPECT_EQ(info.bodyptr, stored.data() + 48);
    EXPECT_EQ(info.framebodylen, int(stored.size()) - 48);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.deinterlace, 0);
    EXPECT_EQ(info.encodetype, 129);
    EXPECT_EQ(reader.parseBlock(nullptr, &info), 6);
    info.framedatalen = 47;
    EXPECT_EQ(reader.parseBlock(&reader, &info), 6);
    Bytes audioOnly = block(0x1001, Bytes(40, 1));
    info.frameptr = audioOnly.data();
    info.framedatalen = int(audioOnly.size());
    EXPECT_EQ(reader.parseBlock(&reader, &info), 6);
}

TEST(HikPrivateStream, DetectedThroughTheAnalyzer)
{
    const std::vector<AccessUnit> units = h264AccessUnits(3);
    ASSERT_EQ(units.size(), 3u);
    Bytes stream = oldHeader(0x1001);
    for (const AccessUnit& au : units) {
        append(stream, group(0x1000, 1, 0x1003));
        append(stream, block(0x1004, au.bytes));
    }
    append(stream, group(0x1000, 1, 0x1003)); // lets the last group go
    CStreamAnalyzer a;
    a.prepare(0);
    a.input(stream.data(), int(stream.size()));
    EXPECT_EQ(a.getStreamType(), 144);
    SP_FRAME_INFO info{};
    SP_FRAME_INFO_EX ex{};
    int n = 0;
    while (a.pop(&info, &ex) == 0)
        n += info.streamtype == 144 ? 1 : 0;
    EXPECT_EQ(n, 3);
}

} // namespace vl_test_HikPrivateStreamTest
