#include <gtest/gtest.h>

#include <functional>

#include "dvrip/src/live/SnapCaptureHelper.h"
#include "dvrip/src/tests/LiveViewTestSupport.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace LiveTest {
namespace vl_test_SnapCaptureTest {

using Zolva::TestSupport::waitFor;

std::string snapExtension(int32_t channel, uint32_t continuous, uint16_t serial, uint8_t action, size_t length = 40)
{
    std::string ext(length, '\0');
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4 && at + i < ext.size(); ++i)
            ext[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, static_cast<uint32_t>(channel));
    put32(12, continuous);
    if (ext.size() >= 25) {
        ext[20] = static_cast<char>(serial & 0xFF);
        ext[21] = static_cast<char>(serial >> 8);
        ext[24] = static_cast<char>(action);
    }
    return ext;
}

std::vector<uint8_t> snapRequest(uint8_t channelByte, const std::string& ext)
{
    return monitorRequest({{8, channelByte}, {28, 10}}, ext);
}

// A ZVAV frame: 24-byte header (extension length in byte 22), the
// extension, the body, an 8-byte trailer.
std::vector<uint8_t> zvav(const std::vector<uint8_t>& body, uint8_t extLength = 8)
{
    std::vector<uint8_t> f(24, 0);
    std::memcpy(f.data(), "ZVAV", 4);
    f[4] = 0xFD;
    f[22] = extLength;
    f.insert(f.end(), extLength, 0x88);
    f.insert(f.end(), body.begin(), body.end());
    const uint8_t trailer[8] = {'z', 'v', 'a', 'v', 0, 0, 0, 0};
    f.insert(f.end(), trailer, trailer + 8);
    return f;
}

// The pieces and the end header of one picture from the main connection.
struct Picture {
    std::vector<std::vector<uint8_t>> pieces;
    std::vector<uint8_t> end;
    std::vector<uint8_t> bytes;
};

Picture readPicture(int fd)
{
    Picture p;
    for (;;) {
        std::vector<uint8_t> m = readMessage(fd);
        if (m.empty())
            break;
        if (m[28] == 10) {
            p.end = m;
            break;
        }
        p.bytes.insert(p.bytes.end(), m.begin() + kDvripHeaderSize, m.end());
        p.pieces.push_back(m);
    }
    return p;
}

class SnapCaptureTest : public LiveFixture {};

TEST_F(SnapCaptureTest, OnePictureInPiecesThenTheFeedStopsOnItsOwn)
{
    startDevice(2);
    LiveConn lc;
    lc.request(snapRequest(1, snapExtension(1, 0, 0x1234, 1)));
    CFakeSource* source = m_sources->source(1, 4);
    ASSERT_EQ(source->consumers(), 1);
    const std::vector<uint8_t> body = pattern(70000 - 8, 11);
    const std::vector<uint8_t> frame = zvav(body);
    source->push(makeFrame(frame));

    Picture p = readPicture(lc.main.peer);
    ASSERT_EQ(p.pieces.size(), 3u);
    const uint32_t sizes[] = {32768, 32768, 4464};
    for (uint32_t i = 0; i < 3; ++i) {
        const std::vector<uint8_t>& m = p.pieces[i];
        EXPECT_EQ(m[0], 0xBC);
        EXPECT_EQ(m[2], 0);
        EXPECT_EQ(readLE32(m.data() + 4), sizes[i]);
        EXPECT_EQ(m[8], 1);
        EXPECT_EQ(readLE32(m.data() + 9), i);
        EXPECT_EQ(m[24], 10);
    }
    // Everything after the ZVAV header and its extension, trailer included.
    EXPECT_EQ(p.bytes, std::vector<uint8_t>(frame.begin() + 32, frame.end()));
    ASSERT_EQ(p.end.size(), kDvripHeaderSize);
    EXPECT_EQ(p.end[0], 0xBC);
    EXPECT_EQ(readLE32(p.end.data() + 4), 0u);
    EXPECT_EQ(p.end[8], 1);
    EXPECT_EQ(readLE32(p.end.data() + 9), 3u);
    EXPECT_EQ(p.end[24], 10);
    EXPECT_EQ(readLE16(p.end.data() + 25), 0x1234);
    EXPECT_EQ(p.end[28], 10);

    // The feed stops away from the delivery thread (the stand-in joins it).
    ASSERT_TRUE(waitFor([&] { return source->consumers() == 0 && !source->running(); }));
    source->push(makeFrame(zvav(pattern(10))));
    EXPECT_TRUE(readSome(lc.main.peer, 200).empty());

    // The next start gets the next picture.
    lc.request(snapRequest(1, snapExtension(1, 0, 0x0042, 1)));
    source->push(makeFrame(zvav(pattern(100))));
    p = readPicture(lc.main.peer);
    EXPECT_EQ(p.pieces.size(), 1u);
    EXPECT_EQ(readLE16(p.end.data() + 25), 0x0042);
    ASSERT_TRUE(waitFor([&] { return source->consumers() == 0; }));
}

TEST_F(SnapCaptureTest, ContinuousFeedUntilStoppedAndThePictureIsSentWholeWithoutMagic)
{
    startDevice(1);
    LiveConn lc;
    lc.request(snapRequest(0, snapExtension(0, 1, 7, 1)));
    CFakeSource* source = m_sources->source(0, 4);
    ASSERT_EQ(source->consumers(), 1);
    const std::vector<uint8_t> plain = pattern(500, 2);
    for (int i = 0; i < 3; ++i)
        source->push(makeFrame(plain));
    for (int i = 0; i < 3; ++i) {
        Picture p = readPicture(lc.main.peer);
        EXPECT_EQ(p.bytes, plain);
        EXPECT_EQ(readLE16(p.end.data() + 25), 7);
    }
    // A piece that is not the end of its frame has no end header.
    source->push(makeFrame(plain, 'V', 0, 0));
    ASSERT_TRUE(source->drain());
    std::vector<uint8_t> piece = readMessage(lc.main.peer);
    EXPECT_EQ(piece.size(), 532u);
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());

    lc.request(snapRequest(0, snapExtension(0, 1, 7, 0)));
    EXPECT_EQ(source->consumers(), 0);
    EXPECT_EQ(lc.helper()->snapHelper()->serialOf(0), 0);
    EXPECT_FALSE(lc.helper()->snapHelper()->isStarted(0));
}

TEST_F(SnapCaptureTest, BadRequestsGetErrorHeadersAndTheRightIsThatOfTheServedChannel)
{
    startDevice(2);
    deniedRights() = {"Monitor_01"};
    LiveConn lc;
    struct Row {
        uint8_t headerByte;
        std::string ext;
        uint8_t code;
    } rows[] = {
        {5, snapExtension(1, 0, 0, 1, 39), 2}, {5, snapExtension(1, 0, 0, 1, 41), 2},
        {3, snapExtension(2, 0, 0, 1), 2},     {3, snapExtension(-1, 0, 0, 1), 2},
        {3, snapExtension(1 << 20, 0, 0, 1), 2},
        // Channel 0 is the served one: header byte 8 = 1 does not lend it
        // the right of channel 1.
        {1, snapExtension(0, 0, 0, 1), 1},
    };
    for (const Row& r : rows) {
        lc.request(snapRequest(r.headerByte, r.ext));
        std::vector<uint8_t> m = readMessage(lc.main.peer);
        ASSERT_EQ(m.size(), kDvripHeaderSize);
        EXPECT_EQ(m[0], 0xBC);
        EXPECT_EQ(m[8], r.headerByte);
        EXPECT_EQ(m[16], r.code);
        EXPECT_EQ(m[24], 10);
    }
    EXPECT_EQ(m_sources->source(0, 4)->starts.load(), 0);
    // Header byte 8 = 0 names nothing; channel 1 is served and allowed.
    lc.request(snapRequest(0, snapExtension(1, 0, 0, 1)));
    EXPECT_EQ(m_sources->source(1, 4)->consumers(), 1);
    EXPECT_TRUE(readSome(lc.main.peer, 100).empty());
}

TEST_F(SnapCaptureTest, TheConnectionGoingAwayEndsEveryFeed)
{
    startDevice(2);
    auto lc = std::make_unique<LiveConn>();
    lc->request(snapRequest(0, snapExtension(0, 1, 0, 1)));
    lc->request(snapRequest(1, snapExtension(1, 0, 0, 1)));
    CFakeSource* a = m_sources->source(0, 4);
    CFakeSource* b = m_sources->source(1, 4);
    for (int i = 0; i < 10; ++i) {
        a->push(makeFrame(zvav(pattern(40000))));
        b->push(makeFrame(zvav(pattern(40000))));
    }
    lc.reset();
    EXPECT_EQ(a->consumers() + b->consumers(), 0);
    EXPECT_FALSE(a->running());
    EXPECT_FALSE(b->running());
}

}  // namespace
}  // namespace LiveTest
}  // namespace DVRIP
}  // namespace Zolva
