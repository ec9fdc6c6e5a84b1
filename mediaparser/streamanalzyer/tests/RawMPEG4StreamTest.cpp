// The raw MPEG-4 reader on hand-built streams: where frames begin and end,
// rates from the layer header and from user data, group-of-VOP times,
// private audio frames, and the end of input.
#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/StreamAnalyzer.h"
#include "mediaparser/streamanalzyer/rawstream/RawMPEG4Stream.h"
#include "mediaparser/streamanalzyer/tests/ReaderDriver.h"
#include "mediaparser/tests/BitWriter.h"

namespace vl_test_RawMPEG4StreamTest {

using namespace Zolva::StreamParser;
using ReaderTest::Driver;
using Bytes = std::vector<uint8_t>;

namespace {

void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

Bytes vol(uint32_t resolution, uint32_t increment, int width, int height)
{
    BitWriter w;
    w.bits(0x120, 32);
    w.bit(0);
    w.bits(1, 8);
    w.bit(0);
    w.bits(1, 4);
    w.bit(0);
    w.bits(0, 2);
    w.bit(1);
    w.bits(resolution, 16);
    w.bit(1);
    w.bit(1);
    int bits = 1;
    while ((resolution - 1) >> bits)
        ++bits;
    w.bits(increment, bits);
    w.bit(1);
    w.bits(uint32_t(width), 13);
    w.bit(1);
    w.bits(uint32_t(height), 13);
    w.bit(1);
    w.trailing();
    return w.bytes();
}

// A VOP of the coding type with `size` bytes in all.
Bytes vop(int codingType, size_t size = 150)
{
    Bytes b = {0, 0, 1, 0xB6, uint8_t(codingType << 6 | 0x15)};
    b.resize(size, 0x55);
    return b;
}

Bytes sequenceStart()
{
    return {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0x00};
}

Bytes audio(uint8_t encodeType, uint8_t rateIndex, uint16_t payload, int headerLen = 8)
{
    Bytes b = {0, 0, 1, 0xF0, encodeType, rateIndex, uint8_t(payload), uint8_t(payload >> 8)};
    b.resize(size_t(headerLen), 0xEE);
    b.resize(b.size() + payload, 0x33);
    return b;
}

std::vector<ReaderTest::Frame> readAll(const Bytes& stream, size_t piece, bool ex = false)
{
    Driver d(ex ? static_cast<CRawMPEG4Stream*>(new CRawMPEG4StreamEx()) : new CRawMPEG4Stream());
    d.feedAll(stream, piece);
    d.flush();
    return d.sink.frames;
}

} // namespace

TEST(RawMPEG4Stream, FramesRunFromHeaderToTheNextVop)
{
    Bytes stream = sequenceStart();
    append(stream, vol(25, 1, 352, 288));
    const size_t firstVop = stream.size();
    append(stream, vop(0));
    const size_t secondVop = stream.size();
    append(stream, vop(1));
    append(stream, vop(2, 130));
    append(stream, vop(1, 40)); // shorter than the look-ahead: ended by the end of input

    for (size_t piece : {size_t(1), size_t(7), size_t(64), stream.size()}) {
        SCOPED_TRACE(piece);
        const auto frames = readAll(stream, piece);
        ASSERT_EQ(frames.size(), 4u);
        EXPECT_EQ(frames[0].info.framedatalen, int(secondVop));
        EXPECT_EQ(frames[0].info.framesubtype, 0);
        EXPECT_EQ(frames[0].info.width, 352);
        EXPECT_EQ(frames[0].info.height, 288);
        EXPECT_EQ(frames[0].info.rate, 25);
        EXPECT_GT(secondVop, firstVop);
        const int sub[4] = {0, 1, 2, 1};
        const int len[4] = {int(secondVop), 150, 130, 40};
        Bytes joined;
        for (size_t k = 0; k < frames.size(); ++k) {
            const SP_FRAME_INFO& f = frames[k].info;
            EXPECT_EQ(f.frametype, 1);
            EXPECT_EQ(f.encodetype, 1);
            EXPECT_EQ(f.streamtype, 21);
            EXPECT_EQ(f.deinterlace, 2);
            EXPECT_EQ(f.frameseq, int(k + 1));
            EXPECT_EQ(f.framesubtype, sub[k]);
            EXPECT_EQ(f.framedatalen, len[k]);
            EXPECT_EQ(f.width, 352);
            append(joined, frames[k].bytes);
        }
        EXPECT_EQ(joined, stream);
    }
}

TEST(RawMPEG4Stream, RatesFromLayerHeaderAndUserData)
{
    struct Case {
        const char* name;
        Bytes headers; // between the sequence start and the VOP
        int32_t rate;
    };
    auto userData = [](uint8_t rate) { return Bytes{0, 0, 1, 0xB2, 'a', 'b', 'c', 'd', 'e', 'f', rate, 'g'}; };
    Bytes rateLayout = {0, 0, 1, 0x20, 0x00, 0x86, 0x00, 0x00, 80, 0, 0, 0, 0, 0, 0};
    Bytes byteLayout = {0, 0, 1, 0x20, 0x00, 0xCA, 0, 0, 0, 12 << 3, 0, 0, 0, 0, 0};
    Bytes byteLayoutAndUserData = byteLayout;
    append(byteLayoutAndUserData, userData(30));
    const Case cases[] = {
        {"30000/1001 with a fixed rate", vol(30000, 1001, 320, 240), 29},
        {"user data 30", userData(30), 30},
        {"user data 255", userData(255), 1},
        {"user data 150", userData(150), 25},
        {"user data 0", userData(0), 25},
        {"quarter-rate layout", rateLayout, 20},
        {"rate-byte layout wins over user data", byteLayoutAndUserData, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes stream = sequenceStart();
        append(stream, c.headers);
        append(stream, vop(0));
        append(stream, vop(1));
        const auto frames = readAll(stream, stream.size());
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].info.rate, c.rate);
        // The P frame takes the I frame's rate.
        EXPECT_EQ(frames[1].info.rate, c.rate);
    }
}

TEST(RawMPEG4Stream, LaterKeyFramesKeepTheLayerHeadersSizeAndRate)
{
    Bytes stream = sequenceStart();
    append(stream, vol(30, 1, 320, 240));
    append(stream, vop(0));
    append(stream, vop(1));
    // A later key frame repeats the sequence start, with a group of VOPs.
    append(stream, sequenceStart());
    append(stream, {0, 0, 1, 0xB3, 0x0A, 0xB4, 0xC0}); // 01:21:19
    append(stream, vop(0));
    const auto frames = readAll(stream, 50);
    ASSERT_EQ(frames.size(), 3u);
    const SP_FRAME_INFO& key = frames[2].info;
    EXPECT_EQ(key.framesubtype, 0);
    EXPECT_EQ(key.rate, 30);
    EXPECT_EQ(key.width, 320);
    EXPECT_EQ(key.height, 240);
    EXPECT_EQ(key.hour, 1);
    EXPECT_EQ(key.minute, 21);
    EXPECT_EQ(key.second, 19);
    EXPECT_EQ(frames[1].info.framedatalen, 150);
}

TEST(RawMPEG4Stream, PrivateAudioFrames)
{
    struct Case {
        const char* name;
        uint8_t encodeType;
        uint8_t rateIndex;
        bool ex;
        int32_t rate, bits;
    };
    const Case cases[] = {
        {"index 8", 22, 8, false, 44100, 16},
        {"8-bit type 7", 7, 8, false, 44100, 8},
        {"8-bit type 48", 48, 4, false, 16000, 8},
        {"index 0", 14, 0, false, 8000, 16},
        {"index above the table", 14, 14, false, 8000, 16},
        {"16-byte headers", 22, 9, true, 48000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int headerLen = c.ex ? 16 : 8;
        Bytes stream = audio(c.encodeType, c.rateIndex, 320, headerLen);
        append(stream, audio(c.encodeType, c.rateIndex, 100, headerLen));
        append(stream, sequenceStart());
        append(stream, vop(0));
        append(stream, audio(c.encodeType, c.rateIndex, 60, headerLen)); // last: ended by the end of input
        const auto frames = readAll(stream, 33, c.ex);
        ASSERT_EQ(frames.size(), 4u);
        const int bodies[] = {320, 100, 0, 60};
        int audioSeq = 0;
        for (int k : {0, 1, 3}) {
            const SP_FRAME_INFO& f = frames[size_t(k)].info;
            EXPECT_EQ(f.frametype, 2);
            EXPECT_EQ(f.streamtype, 6);
            EXPECT_EQ(f.encodetype, c.encodeType);
            EXPECT_EQ(f.samplespersec, c.rate);
            EXPECT_EQ(f.bitspersample, c.bits);
            EXPECT_EQ(f.channels, 1);
            EXPECT_EQ(f.framebodylen, bodies[k]);
            EXPECT_EQ(f.framedatalen, bodies[k] + headerLen);
            EXPECT_EQ(f.bodyptr - f.frameptr, headerLen);
            EXPECT_EQ(f.frameseq, ++audioSeq);
            EXPECT_EQ(frames[size_t(k)].body, Bytes(size_t(bodies[k]), 0x33));
        }
        EXPECT_EQ(frames[2].info.frametype, 1);
        EXPECT_EQ(frames[2].info.frameseq, 1);
    }
}

TEST(RawMPEG4Stream, AudioFrameWithAWrongLengthEndsAtTheNextHeader)
{
    // Claims 40 bytes but the next header follows after 20: the frame is
    // cut there, its body inside it.
    Bytes stream = {0, 0, 1, 0xF0, 22, 8, 40, 0};
    stream.resize(28, 0x33);
    append(stream, vop(0));
    append(stream, vop(1));
    const auto frames = readAll(stream, stream.size());
    ASSERT_EQ(frames.size(), 3u);
    const SP_FRAME_INFO& f = frames[0].info;
    EXPECT_EQ(f.frametype, 2);
    EXPECT_EQ(f.framedatalen, 28);
    EXPECT_LE(f.bodyptr + f.framebodylen, f.frameptr + f.framedatalen);
    EXPECT_EQ(frames[1].info.framesubtype, 0);
}

TEST(RawMPEG4Stream, FactoryMakesItForBothTypeCodes)
{
    for (int32_t type : {1, 21}) {
        std::unique_ptr<IStreamAnalzyer> reader(CStreamAnalyzer::createStreamAnalyzer(type));
        ASSERT_NE(dynamic_cast<CRawMPEG4Stream*>(reader.get()), nullptr) << type;
        EXPECT_EQ(reader->GetStreamType(), 21);
    }
}

} // namespace vl_test_RawMPEG4StreamTest
