// PES packet helpers: time stamps, payload location on short, open-ended and
// overlong packets, and the start-code classes.
#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include "mediaparser/streamanalzyer/mpeg-2/PESParser.h"

namespace vl_test_PESParserTest {

using namespace Zolva::StreamParser;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes pes(uint8_t id, uint16_t packetLength, uint8_t flags7, Bytes headerData, size_t total)
{
    const uint8_t head[] = {0, 0, 1, id, uint8_t(packetLength >> 8), uint8_t(packetLength), 0x88, flags7,
                            uint8_t(headerData.size())};
    Bytes b(sizeof(head) + headerData.size());
    std::copy(std::begin(head), std::end(head), b.begin());
    std::copy(headerData.begin(), headerData.end(), b.begin() + sizeof(head));
    b.resize(total, 0xAB);
    return b;
}

} // namespace

TEST(PESParser, PresentationTimeStamps)
{
    struct Case {
        Bytes pts;
        uint8_t flags;
        bool ok;
        uint64_t value;
    } cases[] = {
        {{0x21, 0x00, 0x01, 0x00, 0x01}, 0x80, true, 0},
        {{0x29, 0x00, 0x01, 0x00, 0x01}, 0x80, true, uint64_t(1) << 32},
        {{0x2F, 0xFF, 0xFF, 0xFF, 0xFF}, 0xC0, true, (uint64_t(1) << 33) - 1},
        {{0x21, 0x00, 0x05, 0xBF, 0x21}, 0x80, true, 90000},
        {{0x21, 0x00, 0x01, 0x00, 0x01}, 0x40, false, 0}, // forbidden flags 1
        {{0x21, 0x00, 0x01, 0x00, 0x01}, 0x00, false, 0},
        {{0x21, 0x00, 0x01, 0x00}, 0x80, false, 0},       // header data too short
    };
    for (const Case& c : cases) {
        Bytes p = pes(0xE0, 100, c.flags, c.pts, 40);
        uint64_t v = 12345;
        EXPECT_EQ(CPESParser::GetPTS(p.data(), int(p.size()), &v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
    const Bytes eight(8, 0);
    uint64_t v = 0;
    EXPECT_FALSE(CPESParser::GetPTS(eight.data(), 8, &v));
    EXPECT_FALSE(CPESParser::GetPTS(nullptr, 100, &v));
    // A header that claims more than the buffer has.
    Bytes p = pes(0xE0, 100, 0x80, {0x21, 0, 1, 0, 1}, 12);
    EXPECT_FALSE(CPESParser::GetPTS(p.data(), int(p.size()), &v));
}

// The DTS behind the PTS: every one of its 33 bits on its own, and the
// headers that carry none.
TEST(PESParser, DecodeTimeStamps)
{
    const auto field = [](uint8_t prefix, uint64_t t) {
        return Bytes{uint8_t(prefix << 4 | ((t >> 29) & 0x0E) | 1), uint8_t(t >> 22), uint8_t(((t >> 14) & 0xFE) | 1),
                     uint8_t(t >> 7), uint8_t(((t << 1) & 0xFE) | 1)};
    };
    const uint64_t pts = 123456789;
    for (int bit = -1; bit < 33; ++bit) {
        const uint64_t dts = bit < 0 ? 0 : uint64_t(1) << bit;
        Bytes header = field(3, pts);
        const Bytes d = field(1, dts);
        header.insert(header.end(), d.begin(), d.end());
        const Bytes p = pes(0xE0, 100, 0xC0, header, 40);
        uint64_t v = 7;
        ASSERT_TRUE(CPESParser::GetDTS(p.data(), int(p.size()), &v)) << bit;
        EXPECT_EQ(v, dts) << bit;
        ASSERT_TRUE(CPESParser::GetPTS(p.data(), int(p.size()), &v)) << bit;
        EXPECT_EQ(v, pts) << bit;
    }
    struct Refused {
        const char* name;
        uint8_t flags;
        size_t headerData;
        size_t total;
    } refused[] = {
        {"a PTS alone", 0x80, 10, 40},
        {"header data too short for a DTS", 0xC0, 9, 40},
        {"a header that claims more than the buffer has", 0xC0, 10, 15},
        {"fewer bytes than a header", 0xC0, 10, 8},
    };
    for (const Refused& r : refused) {
        Bytes header = field(3, pts);
        const Bytes d = field(1, 90000);
        header.insert(header.end(), d.begin(), d.end());
        header.resize(r.headerData);
        const Bytes p = pes(0xE0, 100, r.flags, header, r.total);
        uint64_t v = 7;
        EXPECT_FALSE(CPESParser::GetDTS(p.data(), int(p.size()), &v)) << r.name;
    }
    uint64_t v = 7;
    EXPECT_FALSE(CPESParser::GetDTS(nullptr, 100, &v));
}

TEST(PESParser, PayloadLocation)
{
    PESPayload out{};
    const Bytes eight(8, 0);
    EXPECT_EQ(CPESParser::GetPayloadWithParse(eight.data(), 8, &out), 4);
    EXPECT_EQ(CPESParser::GetPayloadWithParse(nullptr, 100, &out), 4);

    // Length 0 (open-ended video packet): everything behind the header.
    Bytes open = pes(0xE0, 0, 0x80, {0x21, 0, 1, 0, 1}, 100);
    out = PESPayload{};
    EXPECT_EQ(CPESParser::GetPayloadWithParse(open.data(), 100, &out), 100);
    EXPECT_EQ(out.data, open.data() + 14);
    EXPECT_EQ(out.length, 86u);
    EXPECT_EQ(out.error, 1);
    EXPECT_EQ(out.priority, 1);

    // Longer than the buffer: the packet ends at the next start code.
    Bytes longer = pes(0xE0, 200, 0x00, {}, 120);
    longer[90] = 0;
    longer[91] = 0;
    longer[92] = 1;
    longer[93] = 0xE0;
    out = PESPayload{};
    EXPECT_EQ(CPESParser::GetPayloadWithParse(longer.data(), 120, &out), 90);
    EXPECT_EQ(out.data, longer.data() + 9);
    EXPECT_EQ(out.length, 81u);
    EXPECT_EQ(out.error, 1);

    // A whole packet with one byte beyond the time stamp in its header.
    Bytes whole = pes(0xC0, 30, 0x80, {0x21, 0, 1, 0, 1, 0x03}, 60);
    out = PESPayload{};
    EXPECT_EQ(CPESParser::GetPayloadWithParse(whole.data(), 60, &out), 36);
    EXPECT_EQ(out.length, 36u - 15u);
    EXPECT_EQ(out.headerTail, 0x83);
    EXPECT_EQ(out.error, 0);

    // The header data fills the buffer: nothing left for a payload.
    Bytes tight = pes(0xE0, 10, 0x80, {0x21, 0, 1, 0, 1}, 14);
    out = PESPayload{};
    EXPECT_EQ(CPESParser::GetPayloadWithParse(tight.data(), 14, &out), 4);
    EXPECT_EQ(out.error, 1);
}

TEST(PESParser, LengthsAndStartCodes)
{
    Bytes p = pes(0xE0, 20, 0x80, {}, 40);
    EXPECT_EQ(CPESParser::getPesLength(p.data(), 40), 26);
    EXPECT_EQ(CPESParser::getPesLength(p.data(), 25), 4);
    EXPECT_EQ(CPESParser::getPesLength(p.data(), 5), 4);
    EXPECT_EQ(CPESParser::getPesLength(nullptr, 40), 4);
    p[30] = 0;
    p[31] = 0;
    p[32] = 1;
    p[33] = 0xBB; // not a PES start code
    p[34] = 0;
    p[35] = 0;
    p[36] = 1;
    p[37] = 0xBD;
    EXPECT_EQ(CPESParser::findNextStartCode(p.data(), 40, 4), 34);
    EXPECT_EQ(CPESParser::findNextStartCode(p.data(), 40, 35), 40);
    EXPECT_EQ(CPESParser::findNextStartCode(p.data(), 40, 0), 0);

    EXPECT_TRUE(CPESParser::isAudioStreamId(0x1C0));
    EXPECT_TRUE(CPESParser::isAudioStreamId(0x1DF));
    EXPECT_FALSE(CPESParser::isAudioStreamId(0x1E0));
    EXPECT_TRUE(CPESParser::isVideoStreamId(0x1EF));
    EXPECT_FALSE(CPESParser::isVideoStreamId(0x1F0));
    EXPECT_TRUE(CPESParser::isPesStartCode(0x1BC));
    EXPECT_FALSE(CPESParser::isPesStartCode(0x1BB));
    EXPECT_TRUE(CPESParser::isPrivateStream1(0x1BD));
    EXPECT_FALSE(CPESParser::isPrivateStream1(0x1BF));
}

} // namespace vl_test_PESParserTest
