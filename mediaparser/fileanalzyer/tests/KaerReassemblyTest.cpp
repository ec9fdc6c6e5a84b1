// Kaer frame reassembly: the stored frame followed by the payloads of its
// sub-packets, the marked video and the audio sub-packets less their first
// four data bytes; a foreign frame number, a data length below the skipped
// bytes and a sub-packet running past the frame end the rebuild.
#include <gtest/gtest.h>

#include "mediaparser/fileanalzyer/KaerReassembly.h"
#include "mediaparser/streamanalzyer/StreamHelpers.h"
#include "streampackage/frameinfo/FrameInfoMap.h"

namespace vl_test_KaerReassemblyTest {

using namespace Zolva::StreamParser;
using Bytes = std::vector<uint8_t>;

namespace {

struct Sub {
    uint16_t frame;
    bool marker;
    uint16_t length;       // the data length field
    int dataBytes = -1;    // data bytes actually there (-1: length)
};

Bytes dataOf(size_t index, size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(index * 50 + i);
    return b;
}

Bytes stored(const std::vector<Sub>& subs)
{
    Bytes out;
    for (size_t k = 0; k < subs.size(); ++k) {
        const Sub& s = subs[k];
        Bytes h(12, 0xEE);
        h[0] = uint8_t(s.frame), h[1] = uint8_t(s.frame >> 8);
        h[9] = s.marker ? 0x80 : 0x00;
        h[10] = uint8_t(s.length), h[11] = uint8_t(s.length >> 8);
        out.insert(out.end(), h.begin(), h.end());
        const Bytes d = dataOf(k, size_t(s.dataBytes < 0 ? s.length : s.dataBytes));
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

// Data bytes [from, from + n) of sub-packet `index`.
Bytes part(size_t index, size_t from, size_t n)
{
    const Bytes d = dataOf(index, from + n);
    return Bytes(d.begin() + long(from), d.end());
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

TEST(KaerReassembly, PayloadBehindTheStoredFrame)
{
    const struct {
        const char* name;
        bool video;
        std::vector<Sub> subs;
        Bytes payload;
    } cases[] = {
        {"two video sub-packets", true, {{7, false, 100}, {7, false, 50}}, cat({part(0, 0, 100), part(1, 0, 50)})},
        {"marker set", true, {{7, true, 104}}, part(0, 4, 100)},
        {"audio leaves out four bytes", false, {{3, false, 10}, {3, true, 6}}, cat({part(0, 4, 6), part(1, 4, 2)})},
        {"foreign frame number stops", true, {{7, false, 20}, {7, false, 20}, {8, false, 20}, {7, false, 20}},
         cat({part(0, 0, 20), part(1, 0, 20)})},
        {"marked length below 4 stops", true, {{7, false, 20}, {7, true, 3}, {7, false, 20}}, part(0, 0, 20)},
        {"audio length 0 stops", false, {{1, false, 8}, {1, false, 0, 4}, {1, false, 8}}, part(0, 4, 4)},
        {"unmarked length 0 goes on", true, {{7, false, 0}, {7, false, 8}}, part(1, 0, 8)},
        {"past the frame stops", true, {{7, false, 30}, {7, false, 500, 40}}, part(0, 0, 30)},
        // The 16 sub-header bytes of the last one are not all there.
        {"sub-header cut by the frame end", true, {{7, false, 30}, {7, false, 0}}, part(0, 0, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes frame = stored(c.subs);
        CKaerReassembly r;
        SP_FRAME_INFO info{};
        const int result = c.video ? r.reassembleVideo(frame.data(), int(frame.size()), &info)
                                   : r.reassembleAudio(frame.data(), int(frame.size()), &info);
        EXPECT_EQ(result, 0);
        const Bytes buffer(r.buffer().data(), r.buffer().data() + r.buffer().size());
        EXPECT_TRUE(buffer == cat({frame, c.payload}));

        OwnedBufferList copies;
        ASSERT_TRUE(r.takeFrame(copies, int(frame.size()), info));
        EXPECT_TRUE(Bytes(info.frameptr, info.frameptr + info.framedatalen) == frame);
        EXPECT_TRUE(Bytes(info.bodyptr, info.bodyptr + info.framebodylen) == c.payload);
        EXPECT_EQ(r.buffer().size(), 0);
    }
}

TEST(KaerReassembly, NullFrameAndNextFrame)
{
    CKaerReassembly r;
    SP_FRAME_INFO info{};
    EXPECT_EQ(r.reassembleVideo(nullptr, 10, &info), 6);
    EXPECT_EQ(r.reassembleAudio(nullptr, 10, &info), 6);
    // Frame numbers are compared within one frame only.
    const Bytes first = stored({{1, false, 10}});
    const Bytes second = stored({{2, false, 10}, {2, false, 5}});
    OwnedBufferList copies;
    ASSERT_EQ(r.reassembleVideo(first.data(), int(first.size()), &info), 0);
    ASSERT_TRUE(r.takeFrame(copies, int(first.size()), info));
    ASSERT_EQ(r.reassembleVideo(second.data(), int(second.size()), &info), 0);
    ASSERT_TRUE(r.takeFrame(copies, int(second.size()), info));
    EXPECT_EQ(info.framebodylen, 15);
}

TEST(KaerReassembly, Differs16)
{
    const uint8_t a[2] = {1, 2}, b[2] = {1, 2}, c[2] = {2, 1};
    EXPECT_FALSE(differs16(a, b));
    EXPECT_TRUE(differs16(a, c));
    EXPECT_FALSE(differs16(nullptr, c));
    EXPECT_FALSE(differs16(a, nullptr));
}

} // namespace vl_test_KaerReassemblyTest
