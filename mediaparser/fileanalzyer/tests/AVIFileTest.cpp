// AVI files with AAC sound, as ffmpeg writes them: the index is a
// stream-mode parse of the same bytes, and every AAC frame read back is a
// complete ADTS frame again, equal to ffmpeg's own ADTS copy of the sound.
// Without the codec data the frames come back as stored.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "tests/support/MediaTools.h"
#include "tests/support/TestSupport.h"

namespace vl_test_AVIFileTest {

using namespace Zolva::StreamParser;
using Zolva::TestSupport::CTempDir;
using FileTest::Bytes;

namespace {

size_t find(const Bytes& data, const char* id, size_t from)
{
    for (size_t i = from; i + 4 <= data.size(); ++i) {
        if (std::memcmp(&data[i], id, 4) == 0)
            return i;
    }
    return data.size();
}

// Every frame the analyzer indexed, read back.
std::vector<FileTest::IndexedFrame> indexAndRead(const std::string& path, size_t expected)
{
    std::vector<FileTest::IndexedFrame> out;
    std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(14));
    FileTest::IndexRecorder rec;
    EXPECT_EQ(FileTest::indexFile(*a, path, rec), 0);
    EXPECT_EQ(rec.frames.size(), expected);
    for (size_t k = 0; k < rec.frames.size(); ++k) {
        FileTest::IndexedFrame f;
        EXPECT_EQ(FileTest::readBack(*a, int32_t(k), f), 0) << k;
        out.push_back(f);
    }
    FileTest::IndexedFrame beyond;
    EXPECT_NE(FileTest::readBack(*a, int32_t(rec.frames.size()), beyond), 0);
    return out;
}

} // namespace

TEST(AVIFile, AacFramesReadBackAsAdtsFrames)
{
    CTempDir dir;
    const std::string avi = dir.file("a.avi");
    ASSERT_TRUE(FileTest::ffmpeg("-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i sine=sample_rate=48000 "
                                 "-t 1 -c:v libx264 -bf 0 -c:a aac -ac 1",
                                 avi));
    const std::string adts = dir.file("a.adts");
    ASSERT_TRUE(FileTest::ffmpeg("-i '" + avi + "' -vn -c copy -f adts", adts));
    const Bytes file = MediaTools::readFile(avi);

    ReaderTest::Driver d(CStreamAnalyzer::createStreamAnalyzer(14));
    d.feedAll(file, 1 << 20);
    d.flush();
    std::vector<const ReaderTest::Frame*> parsed;
    for (const auto& f : d.sink.frames) {
        if (f.info.valid == 0)
            parsed.push_back(&f);
    }
    const auto read = indexAndRead(avi, parsed.size());
    ASSERT_EQ(read.size(), parsed.size());
    Bytes sound;
    int audio = 0;
    for (size_t k = 0; k < read.size(); ++k) {
        EXPECT_EQ(read[k].info.frametype, parsed[k]->info.frametype) << k;
        EXPECT_EQ(read[k].body, parsed[k]->body) << k;
        // The frame read back is the whole chunk as stored, as the reader
        // reported it.
        EXPECT_EQ(read[k].bytes, parsed[k]->bytes) << k;
        if (read[k].info.frametype == 2) {
            ++audio;
            sound.insert(sound.end(), read[k].body.begin(), read[k].body.end());
        }
    }
    EXPECT_GT(audio, 10);
    EXPECT_TRUE(sound == MediaTools::readFile(adts));

    // No codec data (cbSize 0): the reader adds no header, so the first
    // bytes of a raw chunk are no header to keep, and the frames come back
    // as the chunks hold them.
    Bytes bare = file;
    const size_t strf = find(bare, "strf", find(bare, "auds", 0));
    ASSERT_LT(strf + 26, bare.size());
    bare[strf + 8 + 16] = 0;
    bare[strf + 8 + 17] = 0;
    const std::string bareAvi = dir.file("bare.avi");
    ASSERT_TRUE(FileTest::writeBytes(bareAvi, bare));
    const auto raw = indexAndRead(bareAvi, read.size());
    ASSERT_EQ(raw.size(), read.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        if (raw[k].info.frametype != 2)
            continue;
        ASSERT_EQ(raw[k].body.size() + 7, read[k].body.size()) << k;
        EXPECT_TRUE(std::equal(raw[k].body.begin(), raw[k].body.end(), read[k].body.begin() + 7)) << k;
    }
    FileTest::survivesDamage([] { return createFileAnalyzer(14); }, file, dir.path());
}

} // namespace vl_test_AVIFileTest
