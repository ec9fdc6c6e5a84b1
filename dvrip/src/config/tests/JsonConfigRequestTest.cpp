// Command 0xF5 on a logged-in connection over a socket pair, with a fake
// configuration service: the statuses, the malformed requests answered
// before the service and the rights check, the echoed header and the
// GetConfig answer.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "dvrip/src/compact/f5compact/IF5ServiceCompact.h"
#include "dvrip/src/config/tests/ConfigTestSupport.h"
#include "dvrip/src/config/tests/F4TestSupport.h"

namespace Zolva {
namespace DVRIP {
namespace Config {
namespace vl_test_JsonConfigRequestTest {

using ConfigTest::parseJson;
using ConfigTest::same;

class FakeF5Service : public DVRIPTest::TFake<Zolva2ProtocolCompact::IF5ServiceCompact> {
public:
    bool processRequest(const Json::Value& request, Json::Value& reply, int& result) override
    {
        ++calls;
        received = request;
        result = status;
        if (status == 0)
            reply[Utils::jsonPathString(request, "Request.Name")] = parseJson(R"({"Enable": true, "Text": "é"})");
        return status == 0;
    }
    int status = 0;
    int calls = 0;
    Json::Value received;
};

bool g_allowed = true;

class JsonRequestTest : public ConfigTest::F4ConnectionTest {
protected:
    void SetUp() override
    {
        g_allowed = true;
        openConnection("JsonRequestRights", [](const char*) { return g_allowed; });
        m_factory = std::make_unique<DVRIPTest::TFakeFactory<Zolva2ProtocolCompact::IF5ServiceCompact>>(&m_service);
    }

    // The whole reply to one 0xF5 request (an empty head when none came).
    struct Reply {
        std::vector<uint8_t> head;
        std::string text;
    };
    Reply ask(const std::string& extension, std::initializer_list<std::pair<int, uint8_t>> bytes = {})
    {
        std::vector<uint8_t> m = CoreTest::message(0xF5, extension, bytes);
        CoreTest::writeAll(m_conn->peer, m);
        CoreTest::waitBytes(m_conn->c->sock->GetHandle(), static_cast<int>(m.size()));
        NetCoreIoProcess(m_conn->c);
        Reply reply;
        reply.head = CoreTest::readExactly(m_conn->peer, kDvripHeaderSize, 2000);
        if (reply.head.size() == kDvripHeaderSize) {
            uint32_t length = readLE32(reply.head.data() + kHdrExtLen);
            std::vector<uint8_t> text = CoreTest::readExactly(m_conn->peer, length);
            reply.text.assign(text.begin(), text.end());
        }
        return reply;
    }
    // The status byte of the reply; 0xFF without one.
    uint8_t status(const std::string& extension)
    {
        Reply r = ask(extension);
        if (r.head.size() != kDvripHeaderSize || r.head[0] != 0xF5) {
            ADD_FAILURE() << "no reply to " << extension;
            return 0xFF;
        }
        return r.head[12];
    }

    FakeF5Service m_service;
    std::unique_ptr<DVRIPTest::TFakeFactory<Zolva2ProtocolCompact::IF5ServiceCompact>> m_factory;
};

const char* const kGetRecord = R"({"Request": {"Name": "Record", "OperateType": "GetConfig", "Channel": 0}})";
const char* const kSetRecord = R"({"Request": {"Name": "Record", "OperateType": "SetConfig"}})";

TEST_F(JsonRequestTest, StatusesOfTheService)
{
    struct Case {
        const char* request;
        int serviceStatus;
        uint8_t status;
        bool answered;  // the service's answer follows
    } cases[] = {
        {kGetRecord, 0, 0, true},
        {kSetRecord, 0, 0, false},
        {kGetRecord, 1, 1, false},
        {kGetRecord, 2, 2, false},
        // Only the status word's low byte is sent.
        {kSetRecord, 0x101, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        m_service.status = c.serviceStatus;
        Reply r = ask(c.request);
        ASSERT_EQ(r.head.size(), kDvripHeaderSize);
        EXPECT_EQ(r.head[12], c.status);
        EXPECT_EQ(readLE32(r.head.data() + kHdrExtLen), r.text.size());
        if (c.answered) {
            // The compact form, ending in a line feed.
            EXPECT_EQ(r.text, "{\"Record\":{\"Enable\":true,\"Text\":\"é\"}}\n");
        } else {
            EXPECT_TRUE(r.text.empty()) << r.text;
        }
    }
    EXPECT_TRUE(same(m_service.received, parseJson(kSetRecord)));
}

TEST_F(JsonRequestTest, MalformedRequestsNeverReachTheService)
{
    // Even a user without rights gets the malformed answer, not a refusal.
    g_allowed = false;
    const char* const requests[] = {
        "",
        "not json",
        "[1, 2]",
        R"({"Name": "Record"})",
        R"({"Request": "Record"})",
        R"({"Request": {"Name": 5}})",
        R"({"Request": {"OperateType": "GetConfig"}})",
        R"({"Request": {"Name": null}})",
    };
    for (const char* request : requests)
        EXPECT_EQ(status(request), 2) << request;
    EXPECT_EQ(m_service.calls, 0);
}

TEST_F(JsonRequestTest, RefusedNamesAndUsers)
{
    // A name the rights checker does not know, and a known one without the
    // right.
    EXPECT_EQ(status(R"({"Request": {"Name": "NoSuchConfig", "OperateType": "GetConfig"}})"), 4);
    g_allowed = false;
    EXPECT_EQ(status(kGetRecord), 4);
    EXPECT_EQ(m_service.calls, 0);
}

TEST_F(JsonRequestTest, WithoutTheServiceStatus1)
{
    m_factory.reset();
    Reply r = ask(kGetRecord);
    ASSERT_EQ(r.head.size(), kDvripHeaderSize);
    EXPECT_EQ(r.head[12], 1);
    EXPECT_TRUE(r.text.empty());
}

TEST_F(JsonRequestTest, ReplyEchoesTheRequestHeader)
{
    std::initializer_list<std::pair<int, uint8_t>> marks = {{1, 0x11}, {2, 0x22}, {3, 0x58}, {8, 0x88},
                                                            {12, 0x77}, {16, 0x16}, {24, 0x24}, {31, 0x31}};
    for (int serviceStatus : {0, 1}) {
        m_service.status = serviceStatus;
        for (const char* request : {kGetRecord, "{}", R"({"Request": {"Name": "NoSuchConfig"}})"}) {
            SCOPED_TRACE(request);
            std::string text(request);
            Reply r = ask(text, marks);
            std::vector<uint8_t> want = CoreTest::message(0xF5, text, marks);
            want.resize(kDvripHeaderSize);
            ASSERT_EQ(r.head.size(), kDvripHeaderSize);
            // All but the length and the status are the request's.
            writeLE32(want.data() + kHdrExtLen, static_cast<uint32_t>(r.text.size()));
            want[12] = r.head[12];
            EXPECT_EQ(r.head, want);
        }
    }
}

}  // namespace
}  // namespace Config
}  // namespace DVRIP
}  // namespace Zolva
