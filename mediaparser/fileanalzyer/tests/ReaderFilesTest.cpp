// The analyzers that only choose their reader: ffmpeg-made elementary and
// WAV files are indexed as a stream-mode parse of the same bytes cuts them,
// and every frame read back holds the bytes the parse delivered.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/fileanalzyer/FileManipulate.h"
#include "mediaparser/fileanalzyer/FileParseBase.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ReaderFilesTest {

using namespace Zolva::StreamParser;
using Zolva::TestSupport::CTempDir;

namespace {

class Entries : public IIndexCallBack {
public:
    int onIndex(FrameIndexEntry* entry, SP_FRAME_INFO*, SP_FRAME_INFO_EX*) override
    {
        entries.push_back(*entry);
        return 0;
    }
    int onFileInfo(SP_FILE_INFO*) override { return 0; }
    std::vector<FrameIndexEntry> entries;
};

} // namespace

TEST(ReaderFiles, IndexEqualsAStreamParseOfTheSameBytes)
{
    const char* const src = "-f lavfi -i testsrc2=size=64x48:rate=25 -t 1 ";
    const struct {
        int type;
        std::string args;
    } cases[] = {
        {22, std::string(src) + "-c:v libx264 -bf 2 -f h264"},
        {23, std::string(src) + "-c:v libx265 -f hevc"},
        {25, std::string(src) + "-c:v mpeg2video -f mpeg2video"},
        {1, std::string(src) + "-c:v mpeg4 -f m4v"},
        {21, std::string(src) + "-c:v mpeg4 -f m4v"},
        {17, "-f lavfi -i sine=sample_rate=8000 -t 1 -c:a pcm_s16le -f wav"},
    };
    CTempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const auto bytes = ContainerCheck::ffmpegBytes(c.args + " -loglevel error");
        ASSERT_FALSE(bytes.empty());
        const std::string path = dir.file("f" + std::to_string(c.type));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

        ReaderTest::Driver d(CStreamAnalyzer::createStreamAnalyzer(c.type));
        d.feedAll(bytes, 1 << 20);
        d.flush();
        ASSERT_FALSE(d.sink.frames.empty());

        std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(c.type));
        ASSERT_TRUE(a);
        Entries rec;
        ASSERT_EQ(a->ParseFile(createFileManipulate(path.c_str(), 0), &rec), 0);
        ASSERT_EQ(rec.entries.size(), d.sink.frames.size());
        for (size_t k = 0; k < rec.entries.size(); ++k) {
            FrameIndexEntry e{};
            SP_FRAME_INFO f{};
            ASSERT_EQ(a->readFrameByNumber(int32_t(k), &e, &f, nullptr), 0) << k;
            const auto& want = d.sink.frames[k];
            EXPECT_EQ(f.frametype, want.info.frametype) << k;
            EXPECT_EQ(f.framesubtype, want.info.framesubtype) << k;
            ASSERT_EQ(std::vector<uint8_t>(f.frameptr, f.frameptr + f.framedatalen), want.bytes) << k;
            ASSERT_EQ(std::vector<uint8_t>(f.bodyptr, f.bodyptr + f.framebodylen), want.body) << k;
        }
        const int type = c.type;
        FileTest::survivesDamage([type] { return createFileAnalyzer(type); }, bytes, dir.path());
    }
}

TEST(ReaderFiles, EveryVendorTypeHasItsAnalyzer)
{
    for (int type : {26, 129, 130, 131, 132, 133, 134, 137, 138, 139, 142, 143, 144}) {
        std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(type));
        ASSERT_TRUE(a) << type;
        EXPECT_NE(dynamic_cast<CFileParseBase*>(a.get()), nullptr) << type;
    }
}

} // namespace vl_test_ReaderFilesTest
