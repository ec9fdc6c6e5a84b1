// Framing: the splitter's fragments against a framer written here from the
// wire description, and the reassembler against streams cut anywhere.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "rpcframework/common/RPCPacket.h"

namespace Zolva {
namespace RPCFramework {
namespace vl_test_RPCPacketTest {

using Bytes = std::vector<uint8_t>;

void le32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Header {
    uint32_t session = 0, id = 0, payload = 0, index = 0, json = 0, binary = 0;
    const char* magic = "ZVIP";
};

Bytes header(const Header& h)
{
    Bytes out;
    le32(out, 32);
    out.insert(out.end(), h.magic, h.magic + 4);
    le32(out, h.session);
    le32(out, h.id);
    le32(out, h.payload);
    le32(out, h.index);
    le32(out, h.json);
    le32(out, h.binary);
    return out;
}

// The fragments of one message, built independently of the splitter.
std::vector<Bytes> referenceFragments(uint32_t session, uint32_t id, const std::string& text, const Bytes& binary)
{
    Bytes data(text.begin(), text.end());
    data.insert(data.end(), binary.begin(), binary.end());
    std::vector<Bytes> out;
    for (size_t pos = 0, index = 0; pos < data.size(); ++index) {
        const size_t n = std::min<size_t>(32768, data.size() - pos);
        Header h;
        h.session = session;
        h.id = id;
        h.payload = static_cast<uint32_t>(n);
        h.index = static_cast<uint32_t>(index);
        h.json = static_cast<uint32_t>(text.size());
        h.binary = static_cast<uint32_t>(binary.size());
        Bytes frag = header(h);
        frag.insert(frag.end(), data.begin() + pos, data.begin() + pos + n);
        out.push_back(frag);
        pos += n;
    }
    return out;
}

Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

Memory::CPacket packetOf(const Bytes& b)
{
    Memory::CPacket p(b.size());
    p.resize(0);
    p.putBuffer(b.data(), b.size());
    return p;
}

std::vector<Bytes> splitAll(CRPCSplitPacket& split)
{
    std::vector<Bytes> out;
    while (const uint8_t* frag = split.GetNextPacket())
        out.emplace_back(frag, frag + split.GetPacketLen());
    return out;
}

struct SplitCase {
    size_t jsonLength;
    size_t binaryLength;
    std::vector<uint32_t> payloads;
};

TEST(RPCSplitPacket, FragmentsMatchTheWireDescription)
{
    const SplitCase cases[] = {
        {32768, 0, {32768}},
        {32769, 0, {32768, 1}},
        {100, 40000, {32768, 7332}},
        {1, 0, {1}},
        {32767, 1, {32768}},
        {32768, 1, {32768, 1}},
        {70000, 65536, {32768, 32768, 32768, 32768, 4464}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "json " << c.jsonLength << " binary " << c.binaryLength);
        std::string text(c.jsonLength, 'j');
        const Bytes binary = pattern(c.binaryLength, 3);
        CRPCSplitPacket split;
        ASSERT_EQ(split.Put(7, 9), 0);
        ASSERT_EQ(split.Put(text.data(), text.size()), 0);
        if (!binary.empty()) {
            ASSERT_EQ(split.Put(packetOf(binary)), 0);
        }
        const std::vector<Bytes> got = splitAll(split);
        const std::vector<Bytes> want = referenceFragments(7, 9, text, binary);
        ASSERT_EQ(got.size(), c.payloads.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].size(), 32 + c.payloads[i]);
            EXPECT_TRUE(got[i] == want[i]) << "fragment " << i;
        }
        EXPECT_EQ(split.PendingCount(), 0u);
    }
}

TEST(RPCSplitPacket, JsonValueIsWrittenCompactWithNewline)
{
    Json::Value v;
    v["method"] = "a.b";
    v["id"] = 5;
    CRPCSplitPacket split;
    ASSERT_EQ(split.Put(0, 5), 0);
    ASSERT_EQ(split.Put(v), 0);
    const uint8_t* frag = split.GetNextPacket();
    ASSERT_NE(frag, nullptr);
    const std::string body(reinterpret_cast<const char*>(frag) + 32, split.GetPacketLen() - 32);
    EXPECT_EQ(body, "{\"id\":5,\"method\":\"a.b\"}\n");
}

TEST(RPCSplitPacket, QueueLimitAndPutOrder)
{
    CRPCSplitPacket split;
    // Text before any header, binary before any header.
    EXPECT_EQ(split.Put("x", 1), -1);
    EXPECT_EQ(split.Put(packetOf(pattern(4, 0))), -1);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(split.Put(0, i), 0);
        if (i == 0) {
            // A second header before the first one's text, and an empty text.
            EXPECT_EQ(split.Put(0, 99), -1);
            EXPECT_EQ(split.Put("", 0), -1);
        }
        ASSERT_EQ(split.Put("{}\n", 3), 0);
        EXPECT_EQ(split.Put("{}\n", 3), -1);
    }
    EXPECT_EQ(split.Put(0, 10), -2);
    EXPECT_EQ(split.PendingCount(), 10u);
    // An empty packet is refused; a header taken back frees its place.
    ASSERT_NE(split.GetNextPacket(), nullptr);
    ASSERT_EQ(split.Put(0, 11), 0);
    EXPECT_EQ(split.Put(Memory::CPacket()), -1);
    EXPECT_EQ(split.DropLast(), 0);
    EXPECT_EQ(split.PendingCount(), 9u);
    EXPECT_EQ(splitAll(split).size(), 9u);
    EXPECT_EQ(split.GetNextPacket(), nullptr);
}

TEST(RPCSplitPacket, GetPacketRepeatsTheCurrentFragment)
{
    CRPCSplitPacket split;
    ASSERT_EQ(split.Put(1, 2), 0);
    ASSERT_EQ(split.Put(std::string(40000, 'a').c_str(), 40000), 0);
    const uint8_t* first = split.GetPacket();
    ASSERT_NE(first, nullptr);
    const Bytes copy(first, first + split.GetPacketLen());
    const uint8_t* again = split.GetPacket();
    EXPECT_TRUE(Bytes(again, again + split.GetPacketLen()) == copy);
    const uint8_t* next = split.GetNextPacket();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(split.GetPacketLen(), 32u + 40000 - 32768);
}

struct Message {
    std::string text;
    Bytes binary;
};

Bytes streamOf(const std::vector<Message>& messages)
{
    Bytes out;
    uint32_t id = 1;
    for (const Message& m : messages)
        for (const Bytes& frag : referenceFragments(3, id++, m.text, m.binary))
            out.insert(out.end(), frag.begin(), frag.end());
    return out;
}

std::vector<Message> drain(CRPCRebuiltPacket& rebuilt)
{
    std::vector<Message> out;
    char* text = nullptr;
    uint32_t length = 0;
    Memory::CPacket binary;
    while (rebuilt.GetMessage(text, length, binary) == 0) {
        Message m;
        m.text.assign(text, length);
        EXPECT_EQ(text[length], '\0');
        delete[] text;
        if (binary.valid())
            m.binary.assign(binary.getBuffer(), binary.getBuffer() + binary.size());
        out.push_back(m);
        binary = Memory::CPacket();
    }
    return out;
}

void expectSame(const std::vector<Message>& got, const std::vector<Message>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << "message " << i;
        EXPECT_TRUE(got[i].binary == want[i].binary) << "message " << i;
    }
}

TEST(RPCRebuiltPacket, SameMessagesWhereverTheBytesAreCut)
{
    const std::vector<Message> messages = {
        {"{\"a\":1}\n", {}},
        {std::string(33000, 'q'), pattern(5000, 9)},
        {"{}", pattern(40000, 1)},
    };
    const Bytes stream = streamOf(messages);

    {
        CRPCRebuiltPacket rebuilt;
        ASSERT_EQ(rebuilt.Consume(stream.data(), stream.size()), 1);
        expectSame(drain(rebuilt), messages);
    }
    {
        CRPCRebuiltPacket rebuilt;
        for (uint8_t byte : stream)
            ASSERT_EQ(rebuilt.Consume(&byte, 1), 1);
        expectSame(drain(rebuilt), messages);
    }
    // Every cut point of a two-message stream, headers included.
    const std::vector<Message> small = {{"{\"x\":\"y\"}\n", pattern(30, 2)}, {"[1,2]\n", {}}};
    const Bytes smallStream = streamOf(small);
    for (size_t cut = 0; cut <= smallStream.size(); ++cut) {
        CRPCRebuiltPacket rebuilt;
        ASSERT_EQ(rebuilt.Consume(smallStream.data(), cut), 1) << cut;
        const std::vector<Message> early = drain(rebuilt);
        ASSERT_EQ(rebuilt.Consume(smallStream.data() + cut, smallStream.size() - cut), 1) << cut;
        std::vector<Message> all = early;
        for (const Message& m : drain(rebuilt))
            all.push_back(m);
        expectSame(all, small);
    }
}

TEST(RPCRebuiltPacket, ReceiveBufferPath)
{
    CRPCRebuiltPacket rebuilt;
    EXPECT_EQ(rebuilt.GetBufferLen(), 65536u);
    uint8_t* buffer = rebuilt.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    const Bytes stream = streamOf({{"{}\n", {}}, {"[]\n", {}}});
    std::memcpy(buffer, stream.data(), stream.size());
    EXPECT_EQ(rebuilt.SetValidDataLen(static_cast<uint32_t>(stream.size())), 1);
    EXPECT_TRUE(rebuilt.is_full_node());
    const std::vector<Message> got = drain(rebuilt);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "{}\n");
    EXPECT_EQ(rebuilt.SetValidDataLen(0), 1);
    EXPECT_EQ(rebuilt.SetValidDataLen(65537), -1);
}

Bytes fragment(Header h, size_t payloadBytes)
{
    Bytes b = header(h);
    const Bytes p = pattern(payloadBytes, 0);
    b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes concat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

TEST(RPCRebuiltPacket, MalformedInputIsRefused)
{
    auto h = [](uint32_t payload, uint32_t index, uint32_t json, uint32_t binary) {
        Header x;
        x.payload = payload;
        x.index = index;
        x.json = json;
        x.binary = binary;
        return x;
    };
    Header badMagic = h(4, 0, 4, 0);
    badMagic.magic = "ZVIQ";
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {"bad magic", fragment(badMagic, 4), 0},
        {"first fragment not index 0", fragment(h(4, 1, 4, 0), 4), -1},
        {"payload length 0", fragment(h(0, 0, 4, 0), 0), -1},
        {"payload past the message", fragment(h(5, 0, 4, 0), 5), -1},
        {"payload past the message with binary", fragment(h(9, 0, 4, 4), 9), -1},
        {"JSON length 0", fragment(h(4, 0, 0, 4), 4), -1},
        {"JSON length over the limit", fragment(h(4, 0, 536870913, 0), 0), -1},
        {"binary length over the limit", fragment(h(4, 0, 4, 536870913), 0), -1},
        {"continuation with index 0", concat(fragment(h(2, 0, 4, 0), 2), fragment(h(2, 0, 4, 0), 2)), -1},
        {"continuation with other lengths", concat(fragment(h(2, 0, 4, 0), 2), fragment(h(2, 1, 5, 0), 2)), -1},
        {"second fragment past the message", concat(fragment(h(2, 0, 4, 0), 2), fragment(h(3, 1, 4, 0), 3)), -1},
    };
    for (const Case& c : cases) {
        CRPCRebuiltPacket rebuilt;
        EXPECT_EQ(rebuilt.Consume(c.bytes.data(), c.bytes.size()), c.result) << c.name;
        EXPECT_FALSE(rebuilt.is_full_node()) << c.name;
    }
}

TEST(RPCRebuiltPacket, LimitsAreInclusiveAndBuffersFollowTheBytes)
{
    // The largest announced sizes pass the header check; nothing of that
    // size is reserved before the bytes come.
    Header big;
    big.payload = 10;
    big.json = 536870912;
    big.binary = 536870912;
    const Bytes frag = fragment(big, 10);
    CRPCRebuiltPacket rebuilt;
    EXPECT_EQ(rebuilt.Consume(frag.data(), frag.size()), 1);
    EXPECT_FALSE(rebuilt.is_full_node());
    rebuilt.Reset();
    // After Reset the reassembler starts clean.
    const Bytes stream = streamOf({{"{}\n", {}}});
    EXPECT_EQ(rebuilt.Consume(stream.data(), stream.size()), 1);
    EXPECT_EQ(drain(rebuilt).size(), 1u);
}

TEST(RPCRebuiltPacket, MessagesOfAnySplitterRoundTrip)
{
    CRPCSplitPacket split;
    CRPCRebuiltPacket rebuilt;
    const Bytes binary = pattern(100000, 4);
    ASSERT_EQ(split.Put(1, 1), 0);
    ASSERT_EQ(split.Put("{\"big\":true}\n", 13), 0);
    ASSERT_EQ(split.Put(packetOf(binary)), 0);
    ASSERT_EQ(split.Put(1, 2), 0);
    ASSERT_EQ(split.Put("{}\n", 3), 0);
    for (const Bytes& frag : splitAll(split))
        ASSERT_EQ(rebuilt.Consume(frag.data(), frag.size()), 1);
    const std::vector<Message> got = drain(rebuilt);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "{\"big\":true}\n");
    EXPECT_TRUE(got[0].binary == binary);
    EXPECT_EQ(got[1].text, "{}\n");
}

TEST(RPCPortReuseFilter, RecognisesTheMagicOnly)
{
    Header h;
    const Bytes withMagic = header(h);
    Header other;
    other.magic = "HTTP";
    const Bytes without = header(other);
    EXPECT_EQ(portReuseFilterRPCRequest(reinterpret_cast<const char*>(withMagic.data()), 31), -2);
    EXPECT_EQ(portReuseFilterRPCRequest(reinterpret_cast<const char*>(withMagic.data()), 32), 0);
    EXPECT_EQ(portReuseFilterRPCRequest(reinterpret_cast<const char*>(without.data()), 32), -1);
    EXPECT_EQ(portReuseFilterRPCRequest(nullptr, 32), -1);
    EXPECT_EQ(portReuseFilterRPCRequest(reinterpret_cast<const char*>(withMagic.data()), 0), -1);
}

} // namespace
} // namespace RPCFramework
} // namespace Zolva
