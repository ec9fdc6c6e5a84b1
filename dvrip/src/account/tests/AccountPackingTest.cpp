// Reassembly of split account payloads, the cipher envelope and its caps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "dvrip/src/account/AccountPacking.h"
#include "dvrip/src/core/DvripHeader.h"
#include "dvrip/src/tests/FakeComponent.h"
#include "dvrip/src/tests/FlipCipher.h"
#include "rpcframework/service/OptionalComponents.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_AccountPackingTest {

std::vector<uint8_t> bytes(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A header of a split, enciphered account piece.
std::vector<uint8_t> pieceHeader(uint32_t total, uint32_t length, int index, uint32_t requestId)
{
    std::vector<uint8_t> h(kDvripHeaderSize, 0);
    h[0] = 0xA6;
    h[9] = 1;
    h[15] = static_cast<uint8_t>(index);
    writeLE32(h.data() + 4, length);
    writeLE32(h.data() + 16, total);
    writeLE32(h.data() + 20, requestId);
    return h;
}

TEST(AccountPacking, ThreePiecesCompleteInOrder)
{
    CPacking packing;
    std::vector<uint8_t> out;
    EXPECT_FALSE(packing.addPacket(7, 0, (const uint8_t*)"abc", 3, 9, out));
    EXPECT_FALSE(packing.addPacket(7, 1, (const uint8_t*)"def", 3, 9, out));
    EXPECT_TRUE(packing.addPacket(7, 2, (const uint8_t*)"ghi", 3, 9, out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdefghi");
    EXPECT_EQ(packing.size(), 0u);
}

TEST(AccountPacking, OrderRulesEvictionAndCaps)
{
    CPacking packing;
    std::vector<uint8_t> out;
    // An index that skips one drops the request.
    packing.addPacket(1, 0, (const uint8_t*)"ab", 2, 6, out);
    EXPECT_FALSE(packing.addPacket(1, 2, (const uint8_t*)"cd", 2, 6, out));
    EXPECT_EQ(packing.find(1), nullptr);
    // A first piece with index 1 is ignored.
    EXPECT_FALSE(packing.addPacket(2, 1, (const uint8_t*)"ab", 2, 6, out));
    EXPECT_EQ(packing.size(), 0u);
    // Pieces passing the announced total drop the request.
    packing.addPacket(3, 0, (const uint8_t*)"ab", 2, 3, out);
    EXPECT_FALSE(packing.addPacket(3, 1, (const uint8_t*)"cd", 2, 3, out));
    EXPECT_EQ(packing.find(3), nullptr);
    // A total above the cap is refused before anything is kept.
    EXPECT_FALSE(packing.addNode(4, (const uint8_t*)"ab", 2, kMaxAccountPayload + 1));
    EXPECT_FALSE(packing.addNode(4, (const uint8_t*)"ab", 2, 0xFFFFFFFFu));
    EXPECT_EQ(packing.size(), 0u);
    // The sixth pending request evicts the oldest.
    for (int id = 10; id < 16; ++id)
        EXPECT_TRUE(packing.addNode(id, (const uint8_t*)"x", 1, 100));
    EXPECT_EQ(packing.size(), 5u);
    EXPECT_EQ(packing.find(10), nullptr);
    EXPECT_NE(packing.find(11), nullptr);
    EXPECT_NE(packing.find(15), nullptr);
}

TEST(AccountPacking, EnvelopeLayoutAndBounds)
{
    std::string name, params;
    uint32_t offset = 0;
    // 0x90 0x00: 144 parameter bytes.
    std::string env = "AES\r\n";
    env += '\x90';
    env += '\x00';
    env += std::string(144, 'p') + "CIPHER";
    ASSERT_TRUE(parseEncodeParms((const uint8_t*)env.data(), env.size(), name, params, offset));
    EXPECT_EQ(name, "AES");
    EXPECT_EQ(params.size(), 144u);
    EXPECT_EQ(env.substr(offset), "CIPHER");

    struct Case {
        std::string data;
        bool ok;
    } cases[] = {
        {"", false},
        {"no separator", false},
        {"AES\r\n", false},                                 // no length field
        {std::string("AES\r\n\x05\x00", 7) + "abc", false},  // parameters beyond the payload
        {std::string("AES\r\n\x03\x00", 7) + "abc", true},   // ends right after the parameters
    };
    for (const Case& c : cases) {
        offset = 99;
        EXPECT_EQ(parseEncodeParms((const uint8_t*)c.data.data(), c.data.size(), name, params, offset), c.ok)
            << c.data;
        if (c.ok) {
            EXPECT_EQ(offset, c.data.size());
        }
    }
}

TEST(AccountPacking, PreparePlainSplitAndEnciphered)
{
    CPacking packing;
    std::string name = "old", params = "old";
    std::vector<uint8_t> text;
    // A plain request: the extension as it is.
    std::vector<uint8_t> plain(kDvripHeaderSize, 0);
    std::vector<uint8_t> ext = bytes("Name:x");
    EXPECT_EQ(prepareAccountPayload(packing, plain.data(), ext.data(), ext.size(), name, params, text),
              accountPayloadReady);
    EXPECT_EQ(text, ext);
    EXPECT_TRUE(name.empty() && params.empty());

    // An envelope in two pieces that ends after its parameters: empty text.
    std::string env = std::string("AES\r\n\x02\x00", 7) + "kk";
    std::vector<uint8_t> a = bytes(env.substr(0, 4)), b = bytes(env.substr(4));
    std::vector<uint8_t> h0 = pieceHeader(env.size(), a.size(), 0, 42);
    std::vector<uint8_t> h1 = pieceHeader(env.size(), b.size(), 1, 42);
    EXPECT_EQ(prepareAccountPayload(packing, h0.data(), a.data(), a.size(), name, params, text),
              accountPayloadPending);
    text = bytes("stale");
    EXPECT_EQ(prepareAccountPayload(packing, h1.data(), b.data(), b.size(), name, params, text),
              accountPayloadReady);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(name, "AES");
    EXPECT_EQ(params, "kk");

    // Ciphertext needs the cipher component, which this device lacks.
    std::string full = env + "ciphertext";
    std::vector<uint8_t> f = bytes(full);
    std::vector<uint8_t> hf = pieceHeader(full.size(), full.size(), 0, 43);
    EXPECT_EQ(prepareAccountPayload(packing, hf.data(), f.data(), f.size(), name, params, text),
              accountPayloadDropped);
    // A total below the piece's length, and a total above the cap.
    std::vector<uint8_t> small = pieceHeader(2, f.size(), 0, 44);
    EXPECT_EQ(prepareAccountPayload(packing, small.data(), f.data(), f.size(), name, params, text),
              accountPayloadDropped);
    std::vector<uint8_t> huge = pieceHeader(0xFFFFFFF0u, f.size(), 0, 45);
    EXPECT_EQ(prepareAccountPayload(packing, huge.data(), f.data(), f.size(), name, params, text),
              accountPayloadDropped);
    EXPECT_EQ(packing.size(), 0u);
}

TEST(AccountPacking, PlainTextReplyIsOneMessage)
{
    std::vector<uint8_t> reply(kDvripHeaderSize, 0), request(kDvripHeaderSize, 0);
    reply[0] = 0xB5;
    reply[3] = 0x68;
    std::vector<std::vector<uint8_t>> messages;
    ASSERT_TRUE(buildAccountTextReply(reply.data(), request.data(), "text", "", "", messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].size(), kDvripHeaderSize + 4);
    EXPECT_EQ(readLE32(messages[0].data() + 4), 4u);
    EXPECT_EQ(messages[0][9], 0);
    // Enciphering without a cipher component sends nothing.
    EXPECT_FALSE(buildAccountTextReply(reply.data(), request.data(), "text", "AES", "kk", messages));
    EXPECT_TRUE(messages.empty());
}

TEST(AccountPacking, EncipheredRequestAndReplyInPieces)
{
    Component::initComponentFramework();
    DVRIPTest::FlipCipher cipher;
    DVRIPTest::TFakeFactory<RPCServer::IRPCCipher> factory(&cipher);

    std::string plain = "Method:GetUser";
    std::string env = std::string("FLIP\r\n\x01\x00", 8) + "p";
    for (char c : plain)
        env += static_cast<char>(~c);
    CPacking packing;
    std::string name, params;
    std::vector<uint8_t> text;
    std::vector<uint8_t> h = pieceHeader(env.size(), env.size(), 0, 9);
    std::vector<uint8_t> e = bytes(env);
    ASSERT_EQ(prepareAccountPayload(packing, h.data(), e.data(), e.size(), name, params, text), accountPayloadReady);
    EXPECT_EQ(std::string(text.begin(), text.end()), plain);

    std::vector<uint8_t> reply(kDvripHeaderSize, 0);
    reply[0] = 0xB5;
    reply[3] = 0x68;
    writeLE32(h.data() + 20, 0xA1B2C3D4u);
    std::string answer(70000, 'r');
    std::vector<std::vector<uint8_t>> messages;
    ASSERT_TRUE(buildAccountTextReply(reply.data(), h.data(), answer, name, params, messages));
    ASSERT_EQ(messages.size(), 3u);
    uint32_t sizes[] = {32768, 32768, 70000 - 2 * 32768};
    std::string joined;
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::vector<uint8_t>& m = messages[i];
        EXPECT_EQ(m[0], 0xB5);
        EXPECT_EQ(m[9], 1);
        EXPECT_EQ(m[15], i);
        EXPECT_EQ(readLE32(m.data() + 4), sizes[i]);
        EXPECT_EQ(readLE32(m.data() + 16), 70000u);
        EXPECT_EQ(readLE32(m.data() + 20), 0xA1B2C3D4u);
        ASSERT_EQ(m.size(), kDvripHeaderSize + sizes[i]);
        joined.append(m.begin() + kDvripHeaderSize, m.end());
    }
    for (char& c : joined)
        c = static_cast<char>(~c);
    EXPECT_EQ(joined, answer);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
