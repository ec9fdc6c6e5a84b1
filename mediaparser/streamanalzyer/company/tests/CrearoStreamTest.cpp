// The Crearo stream: frame bodies joined form an H.264 stream whose
// pictures come out as the raw H.264 reader cuts them, also when a tail is
// missing or a length is impossible, the last picture at the end.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/CrearoStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/rawstream/RawH264Stream.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_CrearoStreamTest {

using namespace Zolva::StreamParser;
using VendorFixtures::Bytes;

namespace {

void frame(Bytes& out, const Bytes& body, bool tail = true, int64_t length = -1)
{
    VendorFixtures::append(out, VendorFixtures::text("####"));
    VendorFixtures::putBE32(out, uint32_t(length >= 0 ? length : int64_t(body.size()) + 17));
    out.resize(out.size() + 5, 0);
    VendorFixtures::append(out, body);
    if (tail)
        VendorFixtures::append(out, {0x40, 0x40, 0x40, 0x40});
}

Bytes elementary(int pictures)
{
    Bytes es;
    for (const auto& au : VendorFixtures::h264AccessUnits(pictures))
        VendorFixtures::append(es, au.bytes);
    return es;
}

} // namespace

TEST(CrearoStream, BodiesFormTheElementaryStream)
{
    const Bytes es = elementary(10);
    ASSERT_FALSE(es.empty());
    const auto reference = VendorFixtures::runPieces(new CRawH264Stream(), es, {}, true);
    ASSERT_EQ(reference.size(), 10u);

    struct Case {
        const char* name;
        int missingTailAt; // frame index without its tail, -1 none
        bool shortLengthFirst;
    };
    for (const Case& c : {Case{"tails in place", -1, false}, Case{"a tail missing", 3, false},
                          Case{"a length below head and tail", -1, true}}) {
        SCOPED_TRACE(c.name);
        Bytes data;
        if (c.shortLengthFirst)
            frame(data, {0, 0, 0, 1, 0x65, 1, 2, 3}, true, 10);
        int k = 0;
        for (size_t off = 0; off < es.size(); off += 700, ++k) {
            const Bytes body(es.begin() + off, es.begin() + std::min(es.size(), off + 700));
            frame(data, body, k != c.missingTailAt);
        }
        // Small pieces also cut the frame without a tail, whose end search
        // then goes on over several pieces.
        std::vector<size_t> small;
        for (size_t at = 97; at < data.size(); at += 97)
            small.push_back(at);
        for (std::vector<size_t> cuts : {std::vector<size_t>{}, {5, 13, 800, 801}, small}) {
            const auto frames = VendorFixtures::runPieces(new CCrearoStream(), data, cuts, true);
            ASSERT_EQ(frames.size(), reference.size());
            for (size_t n = 0; n < frames.size(); ++n) {
                ASSERT_EQ(frames[n].body, reference[n].body) << n;
                EXPECT_EQ(frames[n].bytes, reference[n].body) << n;
                EXPECT_EQ(frames[n].info.streamtype, 154);
                EXPECT_EQ(frames[n].info.frametype, 1);
            }
        }
        // Without the end of the data the last picture (and frame) waits.
        const auto open = VendorFixtures::runPieces(new CCrearoStream(), data, {}, false);
        EXPECT_LT(open.size(), reference.size());
    }

    std::unique_ptr<IStreamAnalzyer> made(CStreamAnalyzer::createStreamAnalyzer(154));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetStreamType(), 154);
}

TEST(CrearoStream, HugeLengthsAndHeadlessDataStayBounded)
{
    Bytes data;
    frame(data, {1, 2, 3}, true, 0xFFFFFFF0u);
    frame(data, {1, 2, 3}, false, 0x7FFFFFFF);
    ReaderTest::Driver d(new CCrearoStream());
    d.feed(data.data(), data.size());
    d.feedAll(Bytes(100000, 0x23 ^ 1), 999);
    EXPECT_LE(d.carried(), 4);
    EXPECT_TRUE(d.sink.frames.empty());
}

} // namespace vl_test_CrearoStreamTest
