// ZVPS files: written by the system's own "zvps" writer, every frame read
// back is the frame the writer was given, as a stream-mode parse of the
// same bytes delivers it; hand-built packs show how a pack's packets are
// gathered.
#include <gtest/gtest.h>

#include <memory>

#include "mediaparser/fileanalzyer/FileAnalyzerFactory.h"
#include "mediaparser/streamanalzyer/zvpsstream/ZVPSStream.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/FileAnalyzerHarness.h"
#include "streampackage/tests/WriterTestSupport.h"
#include "tests/support/TestSupport.h"

namespace vl_test_ZVPSFileTest {

using namespace Zolva::StreamParser;
using Zolva::TestSupport::CTempDir;
using FileTest::Bytes;

namespace {

// Indexes `file` as a ZVPS file and as a stream; every indexed frame read
// back must hold the body the stream parse delivered.
std::vector<FileTest::IndexedFrame> readAll(const std::string& path, const Bytes& file)
{
    // The file reader of the format (the stream factory's type 31 is the
    // program-stream reader).
    ReaderTest::Driver d(new CZVPSStream());
    d.feedAll(file, 4096);
    d.flush();
    std::unique_ptr<IFileAnalzyer> a(createFileAnalyzer(31));
    FileTest::IndexRecorder rec;
    EXPECT_EQ(FileTest::indexFile(*a, path, rec), 0);
    std::vector<FileTest::IndexedFrame> out;
    EXPECT_EQ(rec.frames.size(), d.sink.frames.size());
    for (size_t k = 0; k < rec.frames.size() && k < d.sink.frames.size(); ++k) {
        FileTest::IndexedFrame f;
        // A pack without payload has nothing to read.
        EXPECT_EQ(FileTest::readBack(*a, int32_t(k), f), rec.frames[k].info.framedatalen > 0 ? 0 : 6) << k;
        if (rec.frames[k].info.framedatalen <= 0) {
            out.push_back(rec.frames[k]);
            continue;
        }
        EXPECT_EQ(f.info.frametype, d.sink.frames[k].info.frametype) << k;
        EXPECT_EQ(f.body, d.sink.frames[k].body) << k;
        EXPECT_EQ(f.bytes, f.body) << k;
        EXPECT_EQ(f.info.framedatalen, int32_t(f.body.size())) << k;
        out.push_back(f);
    }
    return out;
}

Bytes packHeader()
{
    return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 0, 0, 3, 0xF8};
}

// A PES packet: its length field and header-data length as given, then
// `payload` (which may be shorter or longer than the length claims).
Bytes pes(uint8_t id, int lengthField, uint8_t headerData, const Bytes& payload)
{
    Bytes p = {0, 0, 1, id};
    FileTest::putBE(p, uint64_t(lengthField), 2);
    p.push_back(0x80);
    p.push_back(0);
    p.push_back(headerData);
    p.resize(p.size() + headerData, 0xFF);
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

Bytes pes(uint8_t id, const Bytes& payload)
{
    return pes(id, int(payload.size()) + 3, 0, payload);
}

} // namespace

TEST(ZVPSFile, FramesOfOurWriterReadBackWhole)
{
    CTempDir dir;
    const auto video = WriterTest::h264Frames(dir.path(), 26);
    const auto audio = WriterTest::aacFrames(dir.path(), 1.0);
    const Bytes stream = WriterTest::packStream("zvps", video, audio);
    const std::string path = dir.file("f.zvps");
    ASSERT_TRUE(FileTest::writeBytes(path, stream));
    const auto frames = readAll(path, stream);
    ASSERT_EQ(frames.size(), video.size() + audio.size());
    size_t v = 0;
    size_t a = 0;
    for (const auto& f : frames) {
        if (f.info.frametype == 1) {
            ASSERT_LT(v, video.size());
            EXPECT_TRUE(f.body == video[v].bytes) << v;
            ++v;
        } else {
            ASSERT_LT(a, audio.size());
            EXPECT_TRUE(f.body == audio[a].bytes) << a;
            ++a;
        }
    }
    EXPECT_EQ(v, video.size());
    EXPECT_GT(a, 10u);
    // Some pack holds its frame in several packets.
    int most = 0;
    int inPack = 0;
    for (const auto& u : WriterTest::walkProgramStream(stream)) {
        inPack = u.id == 0xBA ? 0 : inPack + (u.id == 0xE0 || u.id == 0xC0);
        most = std::max(most, inPack);
    }
    EXPECT_GE(most, 2);
    FileTest::survivesDamage([] { return createFileAnalyzer(31); }, stream, dir.path());
}

TEST(ZVPSFile, PacketsGatheredFromTheWholePack)
{
    // Audio pack: two packets (the first carries bytes that look like a
    // packet of their own), one whose header data leave no payload, and one
    // that claims more than the pack holds; then a video pack, and a pack
    // with padding only.
    const Bytes first = {1, 2, 0, 0, 1, 0xC0, 0, 5, 0x80, 0, 0, 9, 9, 3};
    const Bytes second(700, 0x5A);
    Bytes audioPack = packHeader();
    for (const Bytes& p : {pes(0xC0, first), pes(0xC0, second), pes(0xC0, 3, 10, {}),
                           pes(0xC0, 4000, 0, Bytes(20, 0x77))})
        audioPack.insert(audioPack.end(), p.begin(), p.end());
    Bytes videoPack = packHeader();
    const Bytes picture = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21, 0x43};
    const Bytes vp = pes(0xE0, 2 + 3 + int(picture.size()), 2, picture);
    videoPack.insert(videoPack.end(), vp.begin(), vp.end());
    Bytes paddingPack = packHeader();
    const Bytes pad = {0, 0, 1, 0xBE, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF};
    paddingPack.insert(paddingPack.end(), pad.begin(), pad.end());

    Bytes file = audioPack;
    file.insert(file.end(), videoPack.begin(), videoPack.end());
    file.insert(file.end(), paddingPack.begin(), paddingPack.end());
    CTempDir dir;
    const std::string path = dir.file("h.zvps");
    ASSERT_TRUE(FileTest::writeBytes(path, file));
    const auto frames = readAll(path, file);
    ASSERT_EQ(frames.size(), 3u);

    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(frames[0].info.frametype, 2);
    EXPECT_EQ(frames[0].body, both);
    EXPECT_EQ(frames[1].info.frametype, 1);
    EXPECT_EQ(frames[1].body, picture);
    EXPECT_EQ(frames[2].info.frametype, 0);
    EXPECT_EQ(frames[2].info.framedatalen, 0);
}

} // namespace vl_test_ZVPSFileTest
