// The DongYang stream: units behind length heads gathered into pictures,
// split where the first slice of the next picture begins, whole and cut
// anywhere, the last picture at the end.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/DongYangStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_DongYangStreamTest {

using namespace Zolva::StreamParser;
using VendorFixtures::Bytes;

namespace {

// The unit behind its head, with a 3- or 4-byte start code; `expected`
// gathers the unit as the picture holds it.
void unit(Bytes& out, const Bytes& nal, bool fourByteCode, Bytes& expected)
{
    Bytes u = fourByteCode ? Bytes{0, 0, 0, 1} : Bytes{0, 0, 1};
    VendorFixtures::append(u, nal);
    VendorFixtures::putLE16(out, uint32_t(u.size()));
    out.push_back(fourByteCode ? 0 : 1);
    out.push_back(fourByteCode ? 0 : 1);
    VendorFixtures::append(out, u);
    VendorFixtures::append(expected, u);
}

} // namespace

TEST(DongYangStream, PicturesSplitAtTheirFirstSlice)
{
    const auto units = VendorFixtures::h264AccessUnits(8);
    ASSERT_EQ(units.size(), 8u);
    Bytes data;
    std::vector<Bytes> pictures;
    int k = 0;
    for (const auto& au : units) {
        pictures.emplace_back();
        for (const auto& n : au.nals) {
            unit(data, n.bytes, ++k % 2 == 0, pictures.back());
            // A second slice of the same picture: first macroblock not 0.
            if (&au == &units[2] && n.type() == 1)
                unit(data, {0x01, 0x40, 0x9A, 0x7C, 0x55}, false, pictures.back());
        }
    }
    for (std::vector<size_t> cuts : {std::vector<size_t>{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {40, 41, 500, 503}}) {
        SCOPED_TRACE(cuts.size());
        const auto frames = VendorFixtures::runPieces(new CDongYangStream(), data, cuts, true);
        ASSERT_EQ(frames.size(), pictures.size());
        for (size_t n = 0; n < frames.size(); ++n) {
            ASSERT_EQ(frames[n].body, pictures[n]) << n;
            EXPECT_EQ(frames[n].bytes, pictures[n]) << n;
            EXPECT_EQ(frames[n].info.streamtype, 153);
            EXPECT_EQ(frames[n].info.frameseq, int(n + 1));
        }
        EXPECT_EQ(frames[0].info.framesubtype, 0);
        EXPECT_EQ(frames[0].info.width, 64);
    }
    // Byte by byte, and without the end of the data the last picture waits.
    ReaderTest::Driver d(new CDongYangStream());
    d.feedAll(data, 1);
    EXPECT_EQ(d.sink.frames.size(), pictures.size() - 1);
    d.flush();
    ASSERT_EQ(d.sink.frames.size(), pictures.size());
    EXPECT_EQ(d.sink.frames.back().body, pictures.back());

    std::unique_ptr<IStreamAnalzyer> made(CStreamAnalyzer::createStreamAnalyzer(153));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetStreamType(), 153);
}

TEST(DongYangStream, BadLengthsAndHeadlessData)
{
    // Lengths too short for a unit are no units; the scan moves on.
    Bytes data;
    for (uint8_t length : {0, 1, 3, 4})
        VendorFixtures::append(data, {length, 0, 0, 0, 0, 0, 0, 1, 0x65, 0x88, 0x80, 0x40});
    Bytes picture;
    unit(data, {0x65, 0x88, 0x84, 0x21, 0x43}, true, picture);
    const auto frames = VendorFixtures::runPieces(new CDongYangStream(), data, {}, true);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].body, picture);

    // Data without units keeps no more than a head could begin in.
    ReaderTest::Driver d(new CDongYangStream());
    d.feedAll(Bytes(100000, 0), 999);
    EXPECT_LE(d.carried(), 16);
    EXPECT_TRUE(d.sink.frames.empty());
}

} // namespace vl_test_DongYangStreamTest
