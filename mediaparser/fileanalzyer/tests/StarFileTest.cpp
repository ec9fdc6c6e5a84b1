// Star recordings as files: blocks whose frames hold every inner format
// (program stream, ZVAV frame, Liyuan units, private-stream block) and
// plain H.264 and audio entries. Every frame read back holds what a
// stream-mode parse of the same bytes delivers for it.
#include <gtest/gtest.h>

#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_StarFileTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using Zolva::TestSupport::CTempDir;

namespace {

// A private-stream group of one P picture block.
Bytes privateBlock(const Bytes& picture)
{
    Bytes g;
    putLE32(g, 1);
    putLE32(g, 0);
    putLE32(g, 0);
    putLE32(g, 0x1000);
    putLE32(g, 1 + 0x1000);
    putLE32(g, 64 | (48u << 16));
    putLE32(g, 0x1003);
    putLE32(g, 25 + 0x1000);
    g.resize(48, 0);
    putLE16(g, 0x1004);
    g.resize(56, 0);
    putLE32(g, 0x20);
    putLE32(g, 0);
    putLE32(g, uint32_t(picture.size()));
    append(g, picture);
    return g;
}

} // namespace

TEST(StarFile, EveryInnerFormatReadsBackAsTheStreamParseDeliversIt)
{
    const std::vector<AccessUnit> units = h264AccessUnits(4);
    ASSERT_EQ(units.size(), 4u);
    const Bytes liyuan = starLiyuanUnits(units[0], nullptr);
    const Bytes audio(320, 0xD5);

    Bytes file = {0x01, 0x02};
    append(file, starBlock(1000, {{starProgramStream(units[0].bytes, 90000), 0, "hkh4", 3},
                                  {starZvavFrame(units[1].bytes), 40, "ZVH4", 3},
                                  {audio, 40, "G711", 1},
                                  {liyuan, 80, "SVH4", 2},
                                  {privateBlock(units[2].bytes), 120, "HKH4", 2},
                                  {units[3].bytes, 160, "H264", 2}}));
    // A later program-stream frame than the first.
    append(file, starBlock(2000, {{starProgramStream(units[1].bytes, 93600), 0, "HKH4", 2}}));
    CTempDir dir;
    const std::string path = dir.file("s.star");
    ASSERT_TRUE(FileTest::writeBytes(path, file));

    ReaderTest::Driver d(CStreamAnalyzer::createStreamAnalyzer(146));
    d.feedAll(file, 1 << 20);
    d.flush();
    ASSERT_EQ(d.sink.frames.size(), 7u);

    std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(146));
    ASSERT_TRUE(a);
    FileTest::IndexRecorder rec;
    ASSERT_EQ(FileTest::indexFile(*a, path, rec), 0);
    ASSERT_EQ(rec.frames.size(), d.sink.frames.size());
    EXPECT_EQ(rec.info.framecount, 7u);
    const int32_t streamTypes[] = {145, 8, 146, 147, 144, 146, 145};
    for (size_t k = 0; k < rec.frames.size(); ++k) {
        SCOPED_TRACE(k);
        const auto& want = d.sink.frames[k];
        FileTest::IndexedFrame got;
        ASSERT_EQ(FileTest::readBack(*a, int32_t(k), got), 0);
        EXPECT_EQ(got.info.streamtype, streamTypes[k]);
        EXPECT_EQ(got.info.frametype, want.info.frametype);
        EXPECT_EQ(got.bytes, want.bytes);
        EXPECT_EQ(got.body, want.body);
    }
    EXPECT_EQ(rec.frames[0].body.size(), units[0].bytes.size());
    FileTest::IndexedFrame beyond;
    EXPECT_EQ(FileTest::readBack(*a, 7, beyond), 17);
    FileTest::survivesDamage([] { return createFileAnalyzer(146); }, file, dir.path());
}

} // namespace vl_test_StarFileTest
