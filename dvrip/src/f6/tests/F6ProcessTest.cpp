// JSON-RPC calls over DVRIP (0xF6): reassembly limits, the reply pieces and
// their flags, and the real service with the program's JSON-RPC server in
// process, driven by an independent Python client (f6_wire.py).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <json/value.h>

#include "dvrip/src/f6/CmdsF6Process.h"
#include "dvrip/src/auth/tests/LoginFixture.h"
#include "dvrip/src/f6/tests/F6TestService.h"
#include "infra/memory/Packet.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_F6ProcessTest {

std::vector<uint8_t> pieceHeader(uint32_t reqid, uint32_t session, uint8_t words, uint8_t index, uint32_t json,
                                 uint32_t binary, uint32_t extLength)
{
    std::vector<uint8_t> h(kDvripHeaderSize, 0);
    h[0] = 0xF6;
    writeLE32(h.data() + 4, extLength);
    writeLE32(h.data() + 8, reqid);
    h[14] = words;
    h[15] = index;
    writeLE32(h.data() + 16, json);
    writeLE32(h.data() + 20, binary);
    writeLE32(h.data() + 24, session);
    return h;
}

CF6Assembler::Result feed(CF6Assembler& a, uint32_t reqid, uint32_t session, uint8_t words, uint8_t index,
                          uint32_t json, uint32_t binary, const std::string& ext, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> h = pieceHeader(reqid, session, words, index, json, binary, ext.size());
    return a.feed(h.data(), reinterpret_cast<const uint8_t*>(ext.data()), ext.size(), out);
}

TEST(F6Assembler, PiecesSessionsAndLimits)
{
    const std::string text = "{\"id\":1}";
    const std::string whole = std::string("\x07\x00\x00\x00", 4) + text + "BIN";
    std::vector<uint8_t> out;
    CF6Assembler a;

    // Three pieces in order make the request; the sub-link word comes first.
    EXPECT_EQ(feed(a, 1, 9, 1, 0, text.size(), 3, whole.substr(0, 5), out), CF6Assembler::pending);
    EXPECT_EQ(feed(a, 1, 9, 0, 1, 0, 0, whole.substr(5, 4), out), CF6Assembler::pending);
    ASSERT_EQ(feed(a, 1, 9, 0, 2, 0, 0, whole.substr(9), out), CF6Assembler::whole);
    EXPECT_EQ(std::string(out.begin() + kDvripHeaderSize, out.end()), whole);
    EXPECT_EQ(a.pendingCount(), 0u);

    // A wrong index or another session drops the pending request.
    for (int wrong = 0; wrong < 2; ++wrong) {
        EXPECT_EQ(feed(a, 2, 9, 1, 0, text.size(), 3, whole.substr(0, 5), out), CF6Assembler::pending);
        EXPECT_EQ(feed(a, 2, wrong ? 8 : 9, 0, wrong ? 1 : 2, 0, 0, whole.substr(5), out), CF6Assembler::dropped);
        EXPECT_EQ(a.pendingCount(), 0u);
        EXPECT_EQ(feed(a, 2, 9, 0, 1, 0, 0, whole.substr(5), out), CF6Assembler::dropped);
    }

    // A sixth pending request evicts the oldest.
    for (uint32_t id = 10; id < 16; ++id)
        EXPECT_EQ(feed(a, id, 9, 0, 0, 100, 0, "{", out), CF6Assembler::pending);
    EXPECT_EQ(a.pendingCount(), 5u);
    EXPECT_EQ(feed(a, 10, 9, 0, 1, 0, 0, "x", out), CF6Assembler::dropped);
    EXPECT_EQ(feed(a, 11, 9, 0, 1, 0, 0, "x", out), CF6Assembler::pending);

    // Totals over the cap or near 2^32 are refused before any allocation
    // (ASan would report a huge one); so is a piece that passes its total.
    CF6Assembler b;
    EXPECT_EQ(feed(b, 1, 9, 255, 0, 0xFFFFFFF0u, 0xFFFFFFF0u, "{", out), CF6Assembler::dropped);
    EXPECT_EQ(feed(b, 2, 9, 0, 0, 64u << 20, 0, "{", out), CF6Assembler::dropped);
    EXPECT_EQ(feed(b, 3, 9, 0, 0, 0xFFFFFFFFu, 0, "{", out), CF6Assembler::dropped);
    EXPECT_EQ(b.pendingCount(), 0u);
    EXPECT_EQ(feed(b, 4, 9, 0, 0, 4, 0, "{", out), CF6Assembler::pending);
    EXPECT_EQ(feed(b, 4, 9, 0, 1, 0, 0, "1234", out), CF6Assembler::dropped);

    // A first piece at or past its total is handled at once, leaving no
    // entry (one left behind would drop the next request of that id).
    EXPECT_EQ(b.pendingCount(), 0u);
    EXPECT_EQ(feed(b, 5, 9, 0, 0, text.size(), 0, text + "extra", out), CF6Assembler::whole);
    EXPECT_EQ(std::string(out.begin() + kDvripHeaderSize, out.end()), text + "extra");
    EXPECT_EQ(b.pendingCount(), 0u);
    EXPECT_EQ(feed(b, 5, 9, 0, 0, text.size(), 0, text, out), CF6Assembler::whole);
    // A first piece without the words its count announces is short of its
    // total like any other: it waits for them, and they may come next.
    EXPECT_EQ(feed(b, 6, 9, 2, 0, text.size(), 0, "", out), CF6Assembler::pending);
    EXPECT_EQ(b.pendingCount(), 1u);
    const std::string words = std::string("\x21\x00\x00\x00\x00\x00\x00\x00", 8);
    ASSERT_EQ(feed(b, 6, 9, 0, 1, 0, 0, words + text, out), CF6Assembler::whole);
    EXPECT_EQ(std::string(out.begin() + kDvripHeaderSize, out.end()), words + text);
    uint32_t start = 0, json = 0, binary = 0;
    ASSERT_TRUE(CF6Assembler::layout(out, start, json, binary));
    EXPECT_EQ(start, kDvripHeaderSize + 8);
    EXPECT_EQ(json, text.size());
    EXPECT_EQ(b.pendingCount(), 0u);
}

TEST(F6Reply, PiecesAndFlags)
{
    // 70000 bytes of JSON text (with its "\n"), no binary.
    Json::Value big(Json::objectValue);
    big["id"] = 1;
    big["params"]["blob"] = std::string(70000 - 32, 'x');
    std::string text = Utils::jsonWriteCompact(big);
    big["params"]["blob"] = std::string(70000 - 32 - (text.size() - 70000), 'x');
    text = Utils::jsonWriteCompact(big);
    ASSERT_EQ(text.size(), 70000u);
    uint8_t header[kDvripHeaderSize];
    fillF6ReplyHeader(big, text.size(), 0, header);
    auto pieces = buildF6ReplyPieces(header, text, nullptr, 0);
    ASSERT_EQ(pieces.size(), 3u);
    const uint32_t sizes[] = {32768, 32768, 4464};
    std::string joined;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces[i].size(), kDvripHeaderSize + sizes[i]);
        EXPECT_EQ(readLE32(pieces[i].data() + 4), sizes[i]);
        EXPECT_EQ(pieces[i][15], i);
        EXPECT_EQ(readLE32(pieces[i].data() + 16), 70000u);
        joined.append(reinterpret_cast<const char*>(pieces[i].data()) + kDvripHeaderSize, sizes[i]);
    }
    EXPECT_EQ(joined, text);

    // The JSON's tail and the binary share a piece.
    std::string bin(40000, 'b');
    auto mixed = buildF6ReplyPieces(header, std::string(100, 'j'),
                                    reinterpret_cast<const uint8_t*>(bin.data()), bin.size());
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[0][kDvripHeaderSize + 99], 'j');
    EXPECT_EQ(mixed[0][kDvripHeaderSize + 100], 'b');
    EXPECT_EQ(mixed[1].size(), kDvripHeaderSize + 100 + 40000 - 32768);
    EXPECT_TRUE(buildF6ReplyPieces(header, "", nullptr, 0).empty());

    struct Case {
        const char* json;
        uint8_t error, reboot;
        uint32_t session;
    } cases[] = {
        {"{\"error\":{\"code\":5}}", 1, 0, 0},
        {"{\"error\":{\"code\":null}}", 0, 0, 0},
        {"{\"error\":null}", 0, 0, 0},
        {"{\"params\":{\"options\":[\"a\",\"NeedReboot\"]},\"session\":77}", 0, 1, 77},
        {"{\"params\":{\"options\":\"NeedReboot\"}}", 0, 1, 0},
        {"{\"params\":{\"options\":[\"NeedRebootNot\"]},\"session\":\"77\"}", 0, 0, 0},
        {"[1,2]", 0, 0, 0},
        {"{\"session\":-5}", 0, 0, 0},
        {"{\"session\":99999999999}", 0, 0, 0},
    };
    for (const Case& c : cases) {
        Json::Value v;
        ASSERT_TRUE(Utils::jsonParse(c.json, v));
        fillF6ReplyHeader(v, 10, 2, header);
        EXPECT_EQ(header[0], 0xF6) << c.json;
        EXPECT_EQ(header[12], c.error) << c.json;
        EXPECT_EQ(header[13], c.reboot) << c.json;
        EXPECT_EQ(readLE32(header + 24), c.session) << c.json;
        EXPECT_EQ(readLE32(header + 20), 2u);
    }
}

class F6Wire : public LoginTest::LoginFixture {
protected:
    void startWithService()
    {
        start();
        RPCFramework::CRPCServer* server = RPCFramework::CRPCServer::instance();
        ASSERT_NE(server, nullptr);
        server->RegisterSupplier("testGroup", new F6Test::TestSupplier);
    }

    void runWire(const std::string& scenario)
    {
        std::string cmd = "python3 '" VL_SOURCE_DIR "/dvrip/src/f6/tests/f6_wire.py' " + std::to_string(m_port) + " '" +
                          LoginTest::kUser + "' '" + m_password + "' " + scenario + " 2>&1";
        int rc = 0;
        std::string out = CoreTest::shell(cmd, &rc);
        EXPECT_EQ(rc, 0) << cmd << "\n" << out;
    }
};

TEST_F(F6Wire, CallsRepliesAndSubscriptions)
{
    startWithService();
    runWire("calls");
}

TEST_F(F6Wire, EachConnectionReachesOnlyItsSession)
{
    startWithService();
    runWire("sessions");
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
