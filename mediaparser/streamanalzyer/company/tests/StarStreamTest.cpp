// The Star reader on blocks built from the format's header and index
// layouts around ffmpeg's H.264 units: frames are cut by the index however
// the input is cut, the codec tags pick encode types and inner readers, and
// blocks that can never be read are passed over.
#include <gtest/gtest.h>

#include "infra/memory/Packet.h"
#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/StarStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"

namespace vl_test_StarStreamTest {

using namespace Zolva::StreamParser;
using namespace VendorFixtures;
using ReaderTest::Frame;

namespace {

using Entry = StarEntry;

Bytes block(uint32_t baseTime, const std::vector<Entry>& entries, int16_t count = 0)
{
    return starBlock(baseTime, entries, count);
}

std::vector<Frame> run(const Bytes& data, size_t piece)
{
    std::vector<size_t> cuts;
    for (size_t c = piece; piece && c < data.size(); c += piece)
        cuts.push_back(c);
    return runPieces(CStreamAnalyzer::createStreamAnalyzer(146), data, cuts, true);
}

const std::vector<AccessUnit>& units()
{
    static const std::vector<AccessUnit> u = h264AccessUnits(4);
    return u;
}

} // namespace

TEST(StarStream, BlocksAreCutByTheirIndexHoweverTheInputIsCut)
{
    ASSERT_EQ(units().size(), 4u);
    const Bytes audio(320, 0xD5);
    Bytes s = {0x01, 0x02};
    append(s, block(1000, {{units()[0].bytes, 0, "h264", 3},
                           {units()[1].bytes, 40, "X264", 2},
                           {audio, 40, "G711", 1},
                           {units()[2].bytes, 80, "H264", 10},
                           {units()[3].bytes, 120, "H264", 2}}));
    append(s, {0xEE, 0xEE, 0xEE});
    // The second block has an entry without data.
    append(s, block(5000, {{units()[0].bytes, 0, "SVM4", 11}, {{}, 40, "SVM4", 2}}));
    const std::vector<Frame> frames = run(s, 0);
    ASSERT_EQ(frames.size(), 7u);
    const int sub[] = {0, 1, -1, 1, 1};
    int seq = 0;
    for (size_t k = 0; k < 5; ++k) {
        const SP_FRAME_INFO& i = frames[k].info;
        const bool isAudio = k == 2;
        EXPECT_EQ(frames[k].body, isAudio ? audio : units()[k < 2 ? k : k - 1].bytes) << k;
        EXPECT_EQ(frames[k].bytes, frames[k].body);
        EXPECT_EQ(i.streamtype, 146);
        EXPECT_EQ(i.frametype, isAudio ? 2 : 1);
        if (isAudio) {
            EXPECT_EQ(i.encodetype, 0);
            continue;
        }
        EXPECT_EQ(i.framesubtype, sub[k]);
        EXPECT_EQ(i.encodetype, 4);
        EXPECT_EQ(i.width, 64);
        EXPECT_EQ(i.deinterlace, 2);
        EXPECT_EQ(i.frameseq, ++seq);
        // Video offsets 0, 40, 80, 120: (4 - 1) * 1000 / 120.
        EXPECT_EQ(i.rate, 25);
    }
    EXPECT_EQ(frames[0].info.timestamp, 1000);
    EXPECT_EQ(frames[4].info.timestamp, 1120);
    EXPECT_EQ(frames[5].info.encodetype, 1);
    EXPECT_EQ(frames[5].info.timestamp, 5000);
    EXPECT_EQ(frames[6].info.valid, 2);
    EXPECT_EQ(frames[6].info.framedatalen, 0);

    for (size_t piece : {1, 7, 100}) {
        const std::vector<Frame> cut = run(s, piece);
        ASSERT_EQ(cut.size(), frames.size()) << piece;
        for (size_t k = 0; k < cut.size(); ++k) {
            EXPECT_EQ(cut[k].bytes, frames[k].bytes) << piece << " " << k;
            EXPECT_EQ(cut[k].info.frameseq, frames[k].info.frameseq);
            EXPECT_EQ(cut[k].info.valid, frames[k].info.valid);
        }
    }
}

TEST(StarStream, UnreadableBlocksArePassedOver)
{
    const Bytes& u = units()[0].bytes;
    for (const char* what : {"negative count", "oversized entry"}) {
        SCOPED_TRACE(what);
        Bytes s = std::string(what) == "negative count"
                      ? block(0, {{u, 0, "H264", 3}}, -3)
                      : block(0, {{u, 0, "H264", 3, 0x7FFFFFF0u}});
        append(s, block(0, {{u, 0, "H264", 3}}));
        for (size_t piece : {0, 9}) {
            const std::vector<Frame> frames = run(s, piece);
            ASSERT_EQ(frames.size(), 1u) << piece;
            EXPECT_EQ(frames[0].body, u);
        }
    }
}

TEST(StarStream, InnerFormatsAreOpenedByTheirReaders)
{
    const Bytes& u = units()[0].bytes;
    // A program stream (its elementary frames come out behind the block
    // frame's bytes), a ZVAV frame and Liyuan units.
    const Bytes ps = starProgramStream(u, 90000);
    const Bytes zvav = starZvavFrame(u);
    Bytes pps;
    const Bytes liyuan = starLiyuanUnits(units()[0], &pps);

    const Bytes s = block(0, {{ps, 0, "hkh4", 3}, {zvav, 40, "ZVH4", 3}, {liyuan, 80, "SVH4", 2}});
    const std::vector<Frame> frames = run(s, 0);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].info.streamtype, 145);
    EXPECT_EQ(frames[0].bytes, ps);
    EXPECT_EQ(frames[0].body, u);

    EXPECT_EQ(frames[1].info.streamtype, 8);
    EXPECT_EQ(frames[1].bytes, zvav);
    EXPECT_EQ(frames[1].body, u);
    EXPECT_EQ(frames[1].info.frametype, 1);

    EXPECT_EQ(frames[2].info.streamtype, 147);
    EXPECT_EQ(frames[2].info.encodetype, 4);
    EXPECT_EQ(frames[2].bytes, liyuan);
    EXPECT_EQ(frames[2].body, pps);

    // A private-stream block is re-read in place.
    EXPECT_EQ(CStarStream::detectHikPayload(nullptr, 0), -1);
    const Bytes hik = {1, 0, 0, 0, 9};
    EXPECT_EQ(CStarStream::detectHikPayload(hik.data(), 5), 144);
    EXPECT_EQ(CStarStream::detectHikPayload(u.data(), int(u.size())), 0);
}

} // namespace vl_test_StarStreamTest
