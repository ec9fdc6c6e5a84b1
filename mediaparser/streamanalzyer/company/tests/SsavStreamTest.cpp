// The SSAV container: payloads as frames of their own, or through the inner
// reader a stream header announces; packets cut anywhere wait for their end.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/company/SsavStream.h"
#include "mediaparser/streamanalzyer/company/tests/VendorFixtures.h"
#include "mediaparser/streamanalzyer/psstream/PSStream.h"
#include "mediaparser/streamanalzyer/tests/ContainerCheck.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"

namespace vl_test_SsavStreamTest {

using namespace Zolva::StreamParser;
using VendorFixtures::Bytes;

namespace {

void packet(Bytes& out, int kind, const Bytes& payload)
{
    VendorFixtures::append(out, VendorFixtures::text("SSAV"));
    out.push_back(uint8_t(kind));
    out.resize(out.size() + 16, 0);
    VendorFixtures::putLE32(out, uint32_t(payload.size()));
    VendorFixtures::append(out, payload);
}

Bytes streamHeader(int value)
{
    Bytes h = VendorFixtures::text("IMKH");
    h.resize(40, 0);
    h[8] = uint8_t(value);
    return h;
}

// The vob in payloads of 1000 bytes.
void packets(Bytes& out, const Bytes& data, int kind)
{
    for (size_t off = 0; off < data.size(); off += 1000)
        packet(out, kind, Bytes(data.begin() + off, data.begin() + std::min(data.size(), off + 1000)));
}

std::vector<ReaderTest::Frame> run(const Bytes& data, const std::vector<size_t>& cuts)
{
    return VendorFixtures::runPieces(new CSsavStream(), data, cuts, true);
}

} // namespace

TEST(SsavStream, PayloadsAsFramesOnceStarted)
{
    const Bytes a = VendorFixtures::text("first payload");
    // The last 25 bytes of this payload hold a marker with a huge length:
    // the scan must go on behind the whole packet.
    Bytes b(60, 0x11);
    const Bytes fake = VendorFixtures::text("SSAV\x02");
    std::copy(fake.begin(), fake.end(), b.end() - 20);
    const Bytes c = VendorFixtures::text("third");
    Bytes data;
    packet(data, 0, VendorFixtures::text("before the start"));
    packet(data, 2, a);
    packet(data, 3, b);
    packet(data, 0, c);
    packet(data, 2, Bytes{});
    for (size_t cut : {size_t(0), size_t(3), size_t(30), size_t(60), size_t(70), data.size() - 1}) {
        SCOPED_TRACE(cut);
        const auto frames = run(data, cut ? std::vector<size_t>{cut} : std::vector<size_t>{});
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0].bytes, a);
        EXPECT_EQ(frames[0].body, a);
        EXPECT_EQ(frames[1].bytes, b);
        EXPECT_EQ(frames[2].bytes, c);
        EXPECT_EQ(frames[3].info.framedatalen, 0);
        for (const auto& f : frames)
            EXPECT_EQ(f.info.streamtype, 149);
    }
    // Only kind 0: nothing; a packet cut short waits and gives nothing.
    Bytes zeros;
    packet(zeros, 0, a);
    packet(zeros, 0, c);
    EXPECT_TRUE(run(zeros, {}).empty());
    Bytes cutShort;
    packet(cutShort, 2, a);
    cutShort.pop_back();
    EXPECT_TRUE(run(cutShort, {}).empty());
}

TEST(SsavStream, HugeLengthIsSkipped)
{
    Bytes data = VendorFixtures::text("SSAV\x02");
    data.resize(21, 0);
    VendorFixtures::putLE32(data, 0xFFFFFFF0u);
    packet(data, 2, VendorFixtures::text("after"));
    const auto frames = run(data, {});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes, VendorFixtures::text("after"));
}

TEST(SsavStream, AnnouncedProgramStreamAndAKindChange)
{
    const Bytes vob = ContainerCheck::ffmpegBytes(
        "-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i sine=sample_rate=48000 -t 1 -c:v libx264 -c:a mp2 -ac 1 -f vob");
    ASSERT_FALSE(vob.empty());
    const auto reference = VendorFixtures::runPieces(new CPSStream(), vob, {}, true);
    ASSERT_GT(reference.size(), 30u);

    // Announced as HIKPRIV first (that reader finds nothing in a program
    // stream), then as HIKPS: the second announcement replaces the reader.
    Bytes data;
    packet(data, 1, streamHeader(1));
    packets(data, Bytes(vob.begin(), vob.begin() + 4000), 2);
    packet(data, 1, streamHeader(2));
    packets(data, vob, 2);
    for (size_t cut : {size_t(0), size_t(7), size_t(5000)}) {
        SCOPED_TRACE(cut);
        const auto frames = run(data, cut ? std::vector<size_t>{cut} : std::vector<size_t>{});
        ASSERT_EQ(frames.size(), reference.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            ASSERT_EQ(frames[k].info.frametype, reference[k].info.frametype) << k;
            ASSERT_EQ(frames[k].body, reference[k].body) << k;
        }
    }

    // A stream header without "IMKH" goes back to payloads as frames; the
    // inner reader's last frames come first.
    Bytes back;
    packet(back, 1, streamHeader(2));
    packets(back, vob, 2);
    packet(back, 1, VendorFixtures::text("plain"));
    packet(back, 2, VendorFixtures::text("tail"));
    const auto frames = run(back, {});
    ASSERT_EQ(frames.size(), reference.size() + 2);
    EXPECT_EQ(frames.back().bytes, VendorFixtures::text("tail"));
    EXPECT_EQ(frames.back().info.streamtype, 149);
    EXPECT_EQ(frames[frames.size() - 2].bytes, VendorFixtures::text("plain"));

    // The factory and detection reach the reader.
    std::unique_ptr<IStreamAnalzyer> made(CStreamAnalyzer::createStreamAnalyzer(149));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetStreamType(), 149);
}

} // namespace vl_test_SsavStreamTest
