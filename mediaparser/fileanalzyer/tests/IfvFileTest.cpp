// The IFV analyzer over files laid out as the format has them around an
// H.264 stream made by ffmpeg: the index from the index objects, frame
// bytes loaded while indexing and read back, a sink that stops the loading,
// broken objects that end the walk, a file cut short, damaged copies; and
// the IFV stream reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/IfvFile.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/fileanalzyer/tests/IfvBuilder.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/MediaTools.h"

namespace vl_test_IfvFileTest {
namespace {

using namespace Zolva::StreamParser;
using namespace FileTest;
using namespace IfvTest;

class IfvFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (MediaTools::haveTool("ffmpeg"))
            s_pictures = new std::vector<Picture>(makePictures());
    }
    void SetUp() override
    {
        if (!s_pictures)
            GTEST_SKIP() << "ffmpeg not installed";
        ASSERT_EQ(s_pictures->size(), 50u);
    }

    std::string write(const IfvFile& f)
    {
        const std::string path = m_dir.file("rec.ifv");
        EXPECT_TRUE(writeBytes(path, f.bytes));
        return path;
    }

    static std::vector<Picture>* s_pictures;
    MediaTools::TempDir m_dir;
};

std::vector<Picture>* IfvFileTest::s_pictures = nullptr;

TEST_F(IfvFileTest, IndexesFromTheIndexObjectsAndReadsFramesBack)
{
    const std::vector<Picture>& pictures = *s_pictures;
    const IfvFile f = buildIfv(pictures);
    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(140));
    ASSERT_TRUE(analyzer);
    IndexRecorder rec;
    ASSERT_EQ(indexFile(*analyzer, write(f), rec), 0);
    int progress = -1;
    analyzer->getProgress(&progress);
    EXPECT_EQ(progress, 100);

    ASSERT_EQ(rec.frames.size(), pictures.size());
    ASSERT_EQ(rec.infoCalls, 1);
    EXPECT_EQ(rec.framesBeforeInfo, pictures.size());
    EXPECT_EQ(rec.info.filelength, f.bytes.size());
    EXPECT_EQ(rec.info.framecount, 50u);
    EXPECT_EQ(rec.info.videocount, 50u);
    EXPECT_EQ(rec.info.keyframecount, 2u);
    EXPECT_EQ(rec.info.fileduration, 49u / 25);
    size_t largest = 0;
    for (const Picture& p : pictures)
        largest = std::max(largest, p.bytes.size());
    EXPECT_EQ(rec.info.maxframesize, largest);

    for (size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(k);
        const IndexedFrame& r = rec.frames[k];
        EXPECT_EQ(r.entry.indexNumber, int32_t(k));
        EXPECT_EQ(r.entry.frameOffset, f.offsets[k]);
        EXPECT_EQ(r.entry.bodyOffset, f.offsets[k]);
        EXPECT_EQ(r.info.frametype, 1);
        EXPECT_EQ(r.info.streamtype, 140);
        EXPECT_EQ(r.info.encodetype, 4);
        EXPECT_EQ(r.info.framesubtype, pictures[k].key ? 0 : 1);
        EXPECT_EQ(r.info.timestamp, int32_t(k * 40));
        EXPECT_EQ(r.info.frameseq, int32_t(k));
        EXPECT_EQ(r.info.width, 320);
        EXPECT_EQ(r.info.height, 240);
        EXPECT_EQ(r.info.rate, 25);
        EXPECT_EQ(r.info.deinterlace, 2);
        EXPECT_EQ(r.bytes, pictures[k].bytes);

        IndexedFrame back;
        ASSERT_EQ(readBack(*analyzer, int32_t(k), back), 0);
        EXPECT_EQ(back.bytes, pictures[k].bytes);
        EXPECT_EQ(back.body, pictures[k].bytes);
        EXPECT_EQ(back.info.framesubtype, r.info.framesubtype);
        EXPECT_EQ(back.entry.frameOffset, f.offsets[k]);
    }
    // By number: the record without bytes.
    FrameIndexEntry e{};
    SP_FRAME_INFO info{};
    ASSERT_EQ(analyzer->readFrameByNumber(25, &e, &info, nullptr), 0);
    EXPECT_EQ(e.frameOffset, f.offsets[25]);
    EXPECT_EQ(info.framesubtype, 0);
    EXPECT_EQ(info.frameptr, nullptr);
    EXPECT_EQ(analyzer->readFrameByNumber(50, &e, &info, nullptr), 17);
    IndexedFrame none;
    EXPECT_EQ(readBack(*analyzer, 50, none), 17);

    int32_t count = 0;
    EXPECT_EQ(analyzer->countByType(1, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(analyzer->countByType(2, &count), 0);
    EXPECT_EQ(count, 48);
    EXPECT_EQ(analyzer->countByType(8, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(IfvFileTest, ASinkAnsweringMinusOneStopsTheLoadingAndACutFileFailsOnlyItsMissingFrames)
{
    const std::vector<Picture>& pictures = *s_pictures;
    IfvFile f = buildIfv(pictures);
    // The last ten frames are gone.
    f.bytes.resize(size_t(f.offsets[40]) + 3);
    std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(140));
    IndexRecorder rec;
    rec.answer = [](size_t) { return -1; };
    ASSERT_EQ(indexFile(*analyzer, write(f), rec), 0);
    ASSERT_EQ(rec.frames.size(), pictures.size());
    EXPECT_EQ(rec.frames[0].bytes, pictures[0].bytes);
    EXPECT_EQ(rec.frames[0].info.width, 320);
    for (size_t k = 1; k < pictures.size(); ++k) {
        EXPECT_TRUE(rec.frames[k].bytes.empty()) << k;
        EXPECT_EQ(rec.frames[k].info.width, 0) << k;
    }
    IndexedFrame back;
    ASSERT_EQ(readBack(*analyzer, 39, back), 0);
    EXPECT_EQ(back.bytes, pictures[39].bytes);
    EXPECT_EQ(readBack(*analyzer, 40, back), kSPReadFailed);
    EXPECT_EQ(back.info.frameptr, nullptr);
    EXPECT_EQ(readBack(*analyzer, 49, back), kSPReadFailed);

    // Loading while indexing: the frames that are gone are left out.
    std::unique_ptr<IFileAnalzyer> loading(createFileAnalyzer(140));
    IndexRecorder all;
    ASSERT_EQ(indexFile(*loading, m_dir.file("rec.ifv"), all), 0);
    EXPECT_EQ(all.frames.size(), 40u);
    EXPECT_EQ(all.info.framecount, 40u);
}

TEST_F(IfvFileTest, BrokenObjectsEndTheWalk)
{
    using Patch = std::function<void(IfvFile&)>;
    const struct {
        const char* name;
        Patch patch;
        int result;
        int infoCalls;
        size_t frames;
    } kCases[] = {
        {"fourth header object of another kind", [](IfvFile& f) { std::memcpy(&f.bytes[172], kGuids[2], 16); }, 9,
         0, 0},
        {"index object of size 0", [](IfvFile& f) { setLE32(f.bytes, f.secondIndex + 16, 0); }, 9, 1, 30},
        {"index object of 47 bytes", [](IfvFile& f) { setLE32(f.bytes, f.secondIndex + 16, 47); }, 9, 1, 30},
        {"more entries than the object holds", [](IfvFile& f) { setLE32(f.bytes, f.secondIndex + 28, 21); }, 9, 1,
         30},
        {"entries above the cap",
         [](IfvFile& f) {
             setLE32(f.bytes, f.secondIndex + 16, 48 + 2000000 * 28);
             setLE32(f.bytes, f.secondIndex + 28, 2000000);
         },
         13, 1, 30},
        {"end position before the first index object", [](IfvFile& f) { setLE32(f.bytes, 60, 100); }, 0, 1, 0},
        {"end position at the media data", [](IfvFile& f) { setLE32(f.bytes, 60, uint32_t(f.mediaStart)); }, 9, 1,
         50},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        IfvFile f = buildIfv(*s_pictures);
        c.patch(f);
        std::unique_ptr<IFileAnalzyer> analyzer(createFileAnalyzer(140));
        IndexRecorder rec;
        EXPECT_EQ(indexFile(*analyzer, write(f), rec), c.result);
        EXPECT_EQ(rec.infoCalls, c.infoCalls);
        EXPECT_EQ(rec.frames.size(), c.frames);
        if (c.infoCalls) {
            EXPECT_EQ(rec.info.framecount, c.frames);
        }
        int progress = -1;
        analyzer->getProgress(&progress);
        EXPECT_EQ(progress, 100);
    }
}

TEST_F(IfvFileTest, DamagedCopiesEndCleanly)
{
    const IfvFile f = buildIfv(*s_pictures);
    survivesDamage([] { return createFileAnalyzer(140); }, f.bytes, m_dir.path());
}

TEST_F(IfvFileTest, StreamReaderCutsTheMediaUnderTheIfvType)
{
    const std::vector<Picture>& pictures = *s_pictures;
    const IfvFile f = buildIfv(pictures);
    std::unique_ptr<IStreamAnalzyer> probe(CStreamAnalyzer::createStreamAnalyzer(140));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->GetStreamType(), 140);
    ReaderTest::Driver driver(probe.release());
    driver.feedAll(f.bytes, 4096);
    driver.flush();
    ASSERT_EQ(driver.sink.frames.size(), pictures.size());
    Bytes joined;
    for (const ReaderTest::Frame& fr : driver.sink.frames)
        joined.insert(joined.end(), fr.bytes.begin(), fr.bytes.end());
    const Bytes media(f.bytes.begin() + f.mediaStart, f.bytes.end());
    // The zero in front of the first start code may join the first frame.
    ASSERT_GE(joined.size(), media.size());
    ASSERT_LE(joined.size(), media.size() + 1);
    EXPECT_TRUE(std::equal(media.begin(), media.end(), joined.end() - long(media.size())));
}

} // namespace
} // namespace vl_test_IfvFileTest
