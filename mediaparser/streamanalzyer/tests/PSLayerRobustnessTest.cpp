// Random, start-code-dense, truncated and bit-flipped input to the frame
// cutter, the vendor PS demultiplexer and the PES helpers: nothing crashes,
// hangs or reads outside its pieces (each lies in a block of its exact
// size), and every delivered frame lies inside the bytes it points to.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "mediaparser/streamanalzyer/IStreamAnalzyer.h"
#include "mediaparser/streamanalzyer/mpeg-2/CutFrames.h"
#include "mediaparser/streamanalzyer/mpeg-2/MPEG2PSDemux.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESHelpers.h"
#include "mediaparser/streamanalzyer/mpeg-2/PESParser.h"
#include "mediaparser/streamanalzyer/tests/PsBuilder.h"

namespace vl_test_PSLayerRobustnessTest {

using namespace Zolva::StreamParser;
using namespace PsBuilder;

namespace {

class Sink : public IFrameCallBack, public IDemuxFrameCallBack {
public:
    int OnFrame(SP_FRAME_INFO* info, SP_FRAME_INFO_EX*) override
    {
        EXPECT_GE(info->framedatalen, 0);
        volatile uint8_t sum = 0;
        for (int i = 0; info->frameptr && i < info->framedatalen; ++i)
            sum = uint8_t(sum + info->frameptr[i]);
        ++frames;
        return 0;
    }
    int onDemuxedFrame(SP_FRAME_INFO* info) override { return OnFrame(info, nullptr); }
    int frames = 0;
};

// Random bytes with start codes followed by the unit headers all the codecs
// and containers here look for.
Bytes seasoned(std::mt19937& rng, size_t size)
{
    static const uint8_t kHeaders[] = {0x67, 0x68, 0x65, 0x41, 0x09, 0x06, 0x40, 0x42, 0x44, 0x26, 0x4E,
                                       0xB0, 0xB3, 0xB5, 0xB6, 0xB8, 0x00, 0x20, 0x1C, 0x08, 0xBA, 0xBC,
                                       0xE0, 0xC0, 0xBD, 0xBF};
    Bytes out(size);
    for (auto& b : out)
        b = uint8_t(rng());
    for (size_t i = 0; size > 8 && i < size / 12; ++i) {
        const size_t at = rng() % (size - 5);
        out[at] = 0;
        out[at + 1] = 0;
        out[at + 2] = 1;
        out[at + 3] = kHeaders[rng() % sizeof kHeaders];
    }
    return out;
}

Bytes vendorStream()
{
    Bytes time = {0x40, 10, 'H', 'K', 0, 0, 24, 0x63, 0xF7, 0xBE, 0xCC, 0x2D};
    Bytes video = {0x42, 14, 0, 1, 0, 0, 2, 0xC0, 2, 0x40, 0x40, 0, 0, 0, 0x1C, 0x20};
    Bytes b = packHeader(90000, 1);
    append(b, streamMap(time, {{0x1B, 0xE0, video}, {0x0F, 0xC0, {0x43, 9, 0, 1, 1, 0, 0xFA, 0, 1, 0xF4, 0}}}));
    for (int k = 0; k < 6; ++k) {
        Pes p;
        p.id = k == 4 ? 0xC0 : k == 5 ? 0xBD : 0xE0;
        p.priority = k % 3 != 2;
        p.pts = 90000 + 3600 * uint64_t(k);
        p.extraHeader = {uint8_t(0xFC | (k & 3))};
        p.payload.assign(100 + size_t(k) * 30, uint8_t(k));
        append(b, pes(p));
        append(b, packHeader(p.pts, k + 2));
    }
    return b;
}

} // namespace

TEST(PSLayerRobustness, CutterOnGarbageOfEveryType)
{
    std::mt19937 rng(31337);
    for (int32_t type : {0, 1, 4, 9, 11, 12, 129, 3}) {
        SCOPED_TRACE(type);
        Sink sink;
        CCutFrames cut;
        cut.setSink(&sink);
        cut.setType(type);
        for (int k = 0; k < 400; ++k) {
            const Bytes piece = seasoned(rng, rng() % 3000);
            auto copy = exactCopy(piece.data(), piece.size());
            PESPayload p{};
            p.data = copy.get();
            p.length = uint32_t(piece.size());
            p.headerTail = uint8_t(rng());
            p.skipParse = uint8_t(k % 5 == 0);
            cut.input(p);
        }
        cut.flush();
    }
}

TEST(PSLayerRobustness, DemuxOnTruncatedFlippedAndRandomStreams)
{
    std::mt19937 rng(4242);
    const Bytes good = vendorStream();
    Sink sink;
    // Every prefix, as one block and as the end of a block.
    for (size_t n = 1; n <= good.size(); n += 3) {
        CMPEG2PSDemux demux;
        demux.allocateBuffers();
        demux.setOwner(&sink);
        auto copy = exactCopy(good.data(), n);
        demux.inputData(int(n & 1), copy.get(), int(n));
    }
    for (int round = 0; round < 300; ++round) {
        Bytes bad = round % 3 == 0 ? seasoned(rng, 4000) : good;
        for (int f = 0; f < 4; ++f)
            bad[rng() % bad.size()] ^= uint8_t(1u << (rng() % 8));
        CMPEG2PSDemux demux;
        demux.allocateBuffers();
        demux.setOwner(&sink);
        for (size_t at = 0; at < bad.size();) {
            const size_t n = std::min<size_t>(bad.size() - at, 1 + rng() % 400);
            auto copy = exactCopy(bad.data() + at, n);
            demux.inputData(int(rng() % 2), copy.get(), int(n));
            at += n;
        }
    }
    EXPECT_GT(sink.frames, 0);
}

TEST(PSLayerRobustness, PesHelpersOnEveryPrefix)
{
    std::mt19937 rng(99);
    Pes p;
    p.pts = 0x1ABCDEF01ull;
    p.extraHeader = {0xFF, 0xFE};
    p.payload.assign(60, 7);
    const Bytes packet = pes(p);
    for (int round = 0; round < 50; ++round) {
        Bytes b = round == 0 ? packet : seasoned(rng, 64);
        if (round % 2)
            b[rng() % b.size()] ^= 0x40;
        for (size_t n = 0; n <= b.size(); ++n) {
            auto copy = exactCopy(b.data(), n);
            PESRange r;
            getPESPayload(copy.get(), int(n), r);
            if (r.length > 0) {
                EXPECT_GE(r.data, copy.get());
                EXPECT_LE(r.data + r.length, copy.get() + n);
            }
            uint32_t last = 1;
            getPTSFrameRate(copy.get(), int(n), last);
            PESHeaderInfo h;
            parsePESHeader(copy.get(), int(n), &h);
        }
    }
}

} // namespace vl_test_PSLayerRobustnessTest
