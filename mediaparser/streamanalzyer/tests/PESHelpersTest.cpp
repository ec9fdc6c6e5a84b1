// PES helpers: payload bounds of whole and cut packets, the header record
// with its 32-bit PTS, and the frame rate from successive time stamps;
// headers cut before their PTS are read only as far as they go.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"

namespace vl_test_PESHelpersTest {

using namespace Zolva::StreamParser;
using namespace PsBuilder;

namespace {

// A 100-byte video packet: PES_packet_length 94, PES_header_data_length 5.
Bytes hundredBytePacket(uint64_t pts = 0x123456789ull)
{
    Pes p;
    p.pts = pts;
    p.payload.assign(86, 0x5A);
    return pes(p);
}

} // namespace

TEST(PESHelpers, PayloadOfWholeAndCutPackets)
{
    const Bytes packet = hundredBytePacket();
    ASSERT_EQ(packet.size(), 100u);
    PESRange r;
    EXPECT_EQ(getPESPayload(packet.data(), 100, r), 100);
    EXPECT_EQ(r.data, packet.data() + 14);
    EXPECT_EQ(r.length, 86);
    EXPECT_EQ(getPESPayload(packet.data(), 50, r), 100);
    EXPECT_EQ(r.data, packet.data() + 14);
    EXPECT_EQ(r.length, 36);

    // Cut inside the header, and before the header-length byte.
    for (size_t n : {size_t(12), size_t(8), size_t(5)}) {
        auto copy = exactCopy(packet.data(), n);
        EXPECT_EQ(getPESPayload(copy.get(), int(n), r), n >= 6 ? 100 : 0) << n;
        EXPECT_EQ(r.length, 0) << n;
    }
    EXPECT_EQ(getPESPayload(nullptr, 100, r), 0);
}

TEST(PESHelpers, HeaderRecordAndItsPts)
{
    const Bytes packet = hundredBytePacket();
    PESHeaderInfo h;
    EXPECT_EQ(parsePESHeader(packet.data(), int(packet.size()), &h), 0);
    EXPECT_EQ(h.startCode, 0xE0010000u);
    EXPECT_EQ(h.totalLength, 100u);
    EXPECT_EQ(h.payloadLength, 86);
    EXPECT_EQ(h.headerLength, 14u);
    EXPECT_EQ(h.pts, 0x23456789u); // bit 32 dropped
    EXPECT_EQ(h.fullPts, 0x123456789ull); // but kept for the frame time
    EXPECT_EQ(pesTimeMs(h.fullPts), int32_t(0x123456789ull / 90));

    // Each part of the PTS counts only behind a set marker bit.
    Bytes noLowMarker = packet;
    noLowMarker[13] &= 0xFE;
    parsePESHeader(noLowMarker.data(), int(noLowMarker.size()), &h);
    EXPECT_EQ(h.pts, 0x23456780u);
    EXPECT_EQ(h.fullPts, 0x123456780ull);
    Bytes noHighMarker = packet;
    noHighMarker[9] &= 0xFE;
    parsePESHeader(noHighMarker.data(), int(noHighMarker.size()), &h);
    EXPECT_EQ(h.fullPts, 0x123456789ull & 0x3FFFFFull); // bits 32 to 22 dropped

    // Cut before the end of the PTS: no PTS, and no read past the cut.
    for (size_t n : {size_t(12), size_t(13)}) {
        auto copy = exactCopy(packet.data(), n);
        EXPECT_EQ(parsePESHeader(copy.get(), int(n), &h), 0);
        EXPECT_EQ(h.pts, 0u);
        EXPECT_EQ(h.totalLength, 100u);
    }
    EXPECT_EQ(parsePESHeader(packet.data(), 11, &h), 6);
    EXPECT_EQ(parsePESHeader(nullptr, 100, &h), 16);
    Bytes noStart = packet;
    noStart[2] = 2;
    EXPECT_EQ(parsePESHeader(noStart.data(), 100, &h), 6);

    // An unbounded video packet, and one too short for its header.
    Pes open;
    open.payload.assign(10, 1);
    Bytes unbounded = pes(open);
    unbounded[4] = unbounded[5] = 0;
    parsePESHeader(unbounded.data(), int(unbounded.size()), &h);
    EXPECT_EQ(h.totalLength, 0u);
    EXPECT_EQ(h.payloadLength, 0);
    Bytes tooShort = packet;
    tooShort[5] = 4;
    parsePESHeader(tooShort.data(), int(tooShort.size()), &h);
    EXPECT_EQ(h.payloadLength, 0);
}

TEST(PESHelpers, FrameRateFromSuccessiveTimeStamps)
{
    struct Step {
        uint64_t pts;
        int rate;
        uint32_t stored;
    };
    const Step steps[] = {
        {3600, -1, 3600}, {7200, 25, 7200}, {10800, 25, 10800}, {10800, -1, 10800}, {9000, 0, 9000}, {12600, 25, 12600},
    };
    uint32_t last = 0;
    for (const Step& s : steps) {
        const Bytes packet = hundredBytePacket(s.pts);
        EXPECT_EQ(getPTSFrameRate(packet.data(), int(packet.size()), last), s.rate) << s.pts;
        EXPECT_EQ(last, s.stored);
    }
    // No PTS, or a buffer that ends before it: -1 and nothing stored.
    Pes noPts;
    noPts.hasPts = false;
    noPts.payload.assign(20, 0);
    const Bytes without = pes(noPts);
    EXPECT_EQ(getPTSFrameRate(without.data(), int(without.size()), last), -1);
    const Bytes packet = hundredBytePacket(90000);
    auto cut = exactCopy(packet.data(), 13);
    EXPECT_EQ(getPTSFrameRate(cut.get(), 13, last), -1);
    EXPECT_EQ(last, 12600u);
}

} // namespace vl_test_PESHelpersTest
