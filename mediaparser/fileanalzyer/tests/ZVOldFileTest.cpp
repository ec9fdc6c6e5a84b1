// Files of the device family's older formats: audio in front of the first
// picture, which the reader hands on before it knows the format, is indexed
// where it lies in the file (also for a range that starts later in it);
// an HB recording stops at its first frame.
#include <gtest/gtest.h>

#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/streamanalzyer/tests/OldStreamFixtures.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/streamanalzyer/zvoldstream/ZVOldStream.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ZVOldFileTest {

using namespace Zolva::StreamParser;
using Zolva::TestSupport::CTempDir;
using FileTest::Bytes;

TEST(ZVOldFile, AudioBeforeTheFormatIsKnownIsIndexedWhereItLies)
{
    CTempDir dir;
    const OldStreams::EsStream es = OldStreams::makeEs(dir.path(), "h264", "64x48", 12, 6);
    ASSERT_EQ(es.frames.size(), 12u);
    // More audio than one read block holds: the first block gives the
    // reader no word that tells the format.
    Bytes stream;
    for (int k = 0; stream.size() < (1u << 20) + 5000; ++k) {
        const Bytes a = OldStreams::audioFrame(8, 320, uint8_t(k));
        stream.insert(stream.end(), a.begin(), a.end());
    }
    const Bytes tail = OldStreams::newFixture(4, es, true).stream;
    stream.insert(stream.end(), tail.begin(), tail.end());

    ReaderTest::Driver d(new CZVOldStream());
    d.feedAll(stream, 1 << 20);
    d.flush();
    ASSERT_GT(d.sink.frames.size(), 3000u);

    const Bytes junk(100, 0x11);
    Bytes shifted = junk;
    shifted.insert(shifted.end(), stream.begin(), stream.end());
    const std::string path = dir.file("old.bin");
    const std::string shiftedPath = dir.file("shifted.bin");
    ASSERT_TRUE(FileTest::writeBytes(path, stream));
    ASSERT_TRUE(FileTest::writeBytes(shiftedPath, shifted));

    for (bool range : {false, true}) {
        SCOPED_TRACE(range);
        std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(194));
        ASSERT_TRUE(a);
        FileTest::IndexRecorder rec;
        if (range) {
            FilePtr file = createFileManipulate(shiftedPath.c_str(), IFileManipulate::modeRead);
            ASSERT_EQ(a->ParseRange(file, &rec, int64_t(junk.size()), int64_t(stream.size())), 0);
        } else {
            ASSERT_EQ(FileTest::indexFile(*a, path, rec), 0);
        }
        ASSERT_EQ(rec.frames.size(), d.sink.frames.size());
        int video = 0;
        for (size_t k = 0; k < rec.frames.size(); ++k) {
            FileTest::IndexedFrame f;
            ASSERT_EQ(FileTest::readBack(*a, int32_t(k), f), 0) << k;
            ASSERT_EQ(f.bytes, d.sink.frames[k].bytes) << k;
            ASSERT_EQ(f.body, d.sink.frames[k].body) << k;
            video += f.info.frametype == 1;
        }
        EXPECT_EQ(video, int(es.frames.size()));
    }
    FileTest::survivesDamage([] { return createFileAnalyzer(194); }, tail, dir.path());
}

TEST(ZVOldFile, HbRecordingStopsAtItsFirstFrame)
{
    CTempDir dir;
    const OldStreams::EsStream es = OldStreams::makeEs(dir.path(), "mpeg4", "64x48", 12, 6);
    const OldStreams::Fixture hb = OldStreams::hbFixture(es);
    const std::string path = dir.file("hb.bin");
    ASSERT_TRUE(FileTest::writeBytes(path, hb.stream));
    std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(194));
    FileTest::IndexRecorder rec;
    EXPECT_EQ(FileTest::indexFile(*a, path, rec), 0);
    EXPECT_TRUE(rec.frames.empty());
    EXPECT_EQ(rec.infoCalls, 1);
    int progress = -1;
    ASSERT_EQ(a->getProgress(&progress), 0);
    EXPECT_EQ(progress, 100);
}

} // namespace vl_test_ZVOldFileTest
