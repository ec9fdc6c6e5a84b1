// The vendor program-stream reader: an ffmpeg program stream with and
// without the vendor's 40-byte media header, whole and cut anywhere, gives
// the frames the program-stream reader gives; stored frames demultiplexed
// for an index are numbered and keep the stored frame's place.
#include <gtest/gtest.h>

#include "mediaparser/fileanalzyer/IFileAnalzyer.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/HikPsStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_HikPsStreamTest {

using namespace Zolva::StreamParser;
using ReaderTest::Driver;
using VendorFixtures::Bytes;

namespace {

std::vector<ReaderTest::Frame> run(IStreamAnalzyer* reader, const Bytes& data, const std::vector<size_t>& cuts)
{
    return VendorFixtures::runPieces(reader, data, cuts, true);
}

Bytes mediaHeader()
{
    Bytes h = VendorFixtures::text("IMKH");
    h.resize(40, 0);
    h[8] = 2;
    h[14] = 1;
    h[15] = 16;
    h[16] = 0x80; // 48000
    h[17] = 0xBB;
    return h;
}

} // namespace

TEST(HikPsStream, ProgramStreamWithAndWithoutMediaHeader)
{
    const Bytes vob = ContainerCheck::ffmpegBytes(
        "-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i sine=sample_rate=48000 -t 1 -c:v libx264 -c:a mp2 -ac 1 -f vob");
    ASSERT_FALSE(vob.empty());
    const auto reference = run(new CPSStream(), vob, {});
    ASSERT_GT(reference.size(), 30u);
    Bytes withHeader = mediaHeader();
    VendorFixtures::append(withHeader, vob);
    Bytes junkFirst(100, 0x42);
    VendorFixtures::append(junkFirst, vob);
    for (const Bytes* data : {&vob, const_cast<const Bytes*>(&withHeader), const_cast<const Bytes*>(&junkFirst)}) {
        for (size_t cut : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(20), size_t(39), size_t(41), size_t(2100)}) {
            SCOPED_TRACE(std::to_string(data->size()) + " cut " + std::to_string(cut));
            const auto frames = run(new CHikPsStream(), *data, cut ? std::vector<size_t>{cut} : std::vector<size_t>{});
            ASSERT_EQ(frames.size(), reference.size());
            for (size_t k = 0; k < frames.size(); ++k) {
                ASSERT_EQ(frames[k].info.frametype, reference[k].info.frametype) << k;
                ASSERT_EQ(frames[k].body, reference[k].body) << k;
            }
        }
    }
    // Random pieces, the media header's values reach the audio frames.
    std::mt19937 rng(145);
    Driver d(new CHikPsStream());
    ContainerCheck::feedPieces(d, withHeader, 0, rng);
    d.flush();
    ASSERT_EQ(d.sink.frames.size(), reference.size());
    // Detection picks the reader by the media header.
    CStreamAnalyzer a;
    a.prepare(0);
    a.input(withHeader.data(), int(withHeader.size()));
    EXPECT_EQ(a.getStreamType(), 145);
}

TEST(HikPsStream, NothingStartsWithoutAHeaderAndASplitHeaderWaits)
{
    Driver d(new CHikPsStream());
    const Bytes junk(5000, 0x42);
    d.feed(junk.data(), junk.size());
    EXPECT_LE(d.carried(), 3); // junk is dropped but for what may start a marker
    const Bytes header = mediaHeader();
    d.feed(header.data(), 2);
    d.feed(header.data() + 2, 30);
    EXPECT_GE(d.carried(), 32); // the header waits for its 40 bytes
}

namespace {

class IndexSink : public IIndexCallBack {
public:
    int onIndex(FrameIndexEntry* entry, SP_FRAME_INFO* frame, SP_FRAME_INFO_EX*) override
    {
        entries.push_back(*entry);
        frames.push_back(*frame);
        return 0;
    }
    int onFileInfo(SP_FILE_INFO*) override { return 0; }
    std::vector<FrameIndexEntry> entries;
    std::vector<SP_FRAME_INFO> frames;
};

} // namespace

TEST(HikPsStream, StoredFramesDemultiplexedForTheIndex)
{
    using namespace PsBuilder;
    // Two stored frames, each a pack with a video PES; the first with a map.
    Bytes first = packHeader(90000, 40);
    append(first, streamMap({}, {{0x1B, 0xE0, {}}}));
    Pes v;
    v.pts = 90000;
    v.priority = true;
    v.extraHeader = {0xFC};
    v.payload = Bytes(200, 1);
    append(first, pes(v));
    Bytes second = packHeader(93600, 41);
    v.pts = 93600;
    v.payload = Bytes(150, 2);
    append(second, pes(v));

    CHikPsStream reader;
    IndexSink sink;
    int numbered = 0;
    for (Bytes* stored : {&first, &second}) {
        FrameIndexEntry entry{int64_t(stored->size()), 1000, 7};
        SP_FRAME_INFO info{};
        info.frameptr = stored->data();
        info.framedatalen = int(stored->size());
        EXPECT_EQ(reader.demuxFrameForIndex(&entry, &info, &sink), 0);
        for (size_t k = size_t(numbered); k < sink.frames.size(); ++k) {
            EXPECT_EQ(sink.entries[k].frameOffset, 1000);
            EXPECT_EQ(sink.entries[k].indexNumber, 7);
            EXPECT_EQ(sink.frames[k].frameptr, stored->data());
            EXPECT_EQ(sink.frames[k].framedatalen, int(stored->size()));
        }
        numbered = int(sink.frames.size());
    }
    ASSERT_GE(sink.frames.size(), 2u);
    for (size_t k = 0; k < sink.frames.size(); ++k)
        EXPECT_EQ(sink.frames[k].frameseq, int(k) + 1);
    SP_FRAME_INFO empty{};
    FrameIndexEntry entry{};
    EXPECT_EQ(reader.demuxFrameForIndex(&entry, &empty, &sink), 6);
    EXPECT_EQ(reader.demuxFrame(nullptr, nullptr), 6);
}

} // namespace vl_test_HikPsStreamTest
