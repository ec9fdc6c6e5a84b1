#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dvrip/src/config/DPStrParse.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_DPStrParseTest {

// Joins lines, each ended by CRLF.
std::string lines(const std::vector<std::string>& ls)
{
    std::string out;
    for (const std::string& l : ls)
        out += l + "\r\n";
    return out;
}

TEST(DPStrParseTest, ValueNamePairs)
{
    CDPSValueName p;
    EXPECT_EQ(p.parse(" Channel : 1 2 "), 0);
    EXPECT_EQ(p.getName(), "Channel");
    EXPECT_EQ(p.getValue(), "12");
    EXPECT_EQ(p.parse("a:b:c"), 0);
    EXPECT_EQ(p.getValue(), "b:c");
    EXPECT_EQ(p.parse("no colon"), -1);
    EXPECT_EQ(p.parse("  :value"), -1);
    EXPECT_EQ(p.getName(), "a");  // a failed parse changes nothing
    EXPECT_EQ(p.parse(std::string(400, 'n') + ":" + std::string(400, 'v')), 0);
    EXPECT_EQ(p.getName().size(), CDPSValueName::maxFieldLength);
    EXPECT_EQ(p.getValue().size(), CDPSValueName::maxFieldLength);
    p.setValue(nullptr);
    EXPECT_EQ(p.getValue(), "");
}

struct MessageCase {
    const char* label;
    std::string text;
    int result;
    bool error;
    int type;
    int response;
    int envelopes;
};

TEST(DPStrParseTest, MessageTable)
{
    const std::vector<std::string> envelope = {"TransactionID:7", "Method:GetParameterValues", "<Envelope>",
                                               "ParameterName:A.B", "A:1", "</Envelope>"};
    std::vector<std::string> complete = envelope;
    complete.push_back("");
    const MessageCase cases[] = {
        {"complete envelope", lines(complete), 0, false, 3, 0, 1},
        {"no empty line", lines(envelope), 0, true, 3, 0, 1},
        {"no parameters", lines({"TransactionID:7", "Method:Inform", ""}), 0, false, 7, 0, 0},
        {"bare block", lines({"TransactionID:7", "Method:SetParameterValuesResponse", "X:1", ""}), 0, false, 4, 1, 1},
        {"substring method", lines({"TransactionID:1", "Method:FooAction", ""}), 0, false, 8, 0, 0},
        {"lower-case method", lines({"TransactionID:1", "method:Inform", ""}), -1, true, 0, 0, 0},
        {"unknown method", lines({"TransactionID:1", "Method:Frobnicate", ""}), -1, true, 0, 0, 0},
        {"no transaction", lines({"Method:Inform", ""}), -1, true, 0, 0, 0},
        {"transaction without line end", "TransactionID:1", -1, true, 0, 0, 0},
        {"no method", lines({"TransactionID:1", ""}), -1, true, 0, 0, 0},
        {"transaction after empty line", "\r\n\r\nTransactionID:1\r\nMethod:Inform\r\n", -1, true, 0, 0, 0},
        {"method without line end", "TransactionID:1\r\nMethod:Inform", 0, true, 7, 0, 0},
        {"unterminated envelope", lines({"TransactionID:1", "Method:AddObject", "<Envelope>", "A:1", ""}), 0, true,
         5, 0, 0},
        {"broken pair in envelope",
         lines({"TransactionID:1", "Method:AddObject", "<Envelope>", "nocolon", "</Envelope>", ""}), -1, true, 5, 0,
         0},
        {"broken pair in bare block", lines({"TransactionID:1", "Method:AddObject", ":x", ""}), -1, true, 5, 0, 0},
        {"two envelopes",
         lines({"TransactionID:2", "Method:DeleteObject", "<Envelope>", "ParameterName:P", "</Envelope>",
                "<Envelope>", "ParameterName:Q", "B:2", "</Envelope>", ""}),
         0, false, 6, 0, 2},
        {"response form", lines({"TransactionID:12", "Method:GetParameterNamesResponse", "ParameterName:A.B"}), 0,
         false, 1, 1, 1},
    };
    for (const MessageCase& c : cases) {
        CDPStrParse p(c.text);
        EXPECT_EQ(p.parse(c.text), c.result) << c.label;
        EXPECT_EQ(p.hasError(), c.error) << c.label;
        int type = -1;
        int response = -1;
        p.getType(type, response);
        if (c.result == 0) {
            EXPECT_EQ(type, c.type) << c.label;
            EXPECT_EQ(response, c.response) << c.label;
            EXPECT_EQ(p.getEnvelopeCount(), c.envelopes) << c.label;
        }
    }
}

TEST(DPStrParseTest, EnvelopeContentAndRoundTrip)
{
    std::string text = lines({"TransactionID:7", "Method:GetParameterValues", "<Envelope>", "ParameterName:A.B",
                              "A:1", "Zed : 2 3", "</Envelope>", ""});
    CDPStrParse p(text);
    ASSERT_FALSE(p.hasError());
    EXPECT_EQ(p.getTransactionID(), 7u);
    const CDPStrEnvelope* e = p.getEnvelope(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(p.getEnvelope(1), nullptr);
    EXPECT_EQ(p.getEnvelope(-1), nullptr);
    char name[8];
    EXPECT_EQ(e->getParameterName(name, sizeof name), 0);
    EXPECT_STREQ(name, "A.B");
    EXPECT_EQ(e->getParameterName(name, 3), -1);  // "A.B" needs 4 bytes
    ASSERT_EQ(e->getParameterCount(), 2);
    EXPECT_EQ(e->getParameters()[1].getName(), "Zed");
    EXPECT_EQ(e->getParameters()[1].getValue(), "23");

    std::string out;
    EXPECT_EQ(p.serialize(out), 0);
    EXPECT_EQ(out, lines({"TransactionID:7", "Method:GetParameterValues", "<Envelope>", "ParameterName:A.B", "A:1",
                          "Zed:23", "</Envelope>", ""}));
    CDPStrParse again(out);
    ASSERT_FALSE(again.hasError());
    std::string second;
    again.serialize(second);
    EXPECT_EQ(second, out);
}

TEST(DPStrParseTest, BuildResponseIsBounded)
{
    CDPStrParse p(lines({"TransactionID:12", "Method:GetParameterNames", "<Envelope>", "ParameterName:A.B",
                         "</Envelope>", ""}));
    char buf[128];
    ASSERT_EQ(p.buildResponse(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "TransactionID:12\r\nMethod:GetParameterNamesResponse\r\nParameterName:A.B\r\n");
    // The response form parses back with the parameter name in a bare block.
    CDPStrParse back(buf);
    ASSERT_EQ(back.getEnvelopeCount(), 1);
    EXPECT_EQ(back.getEnvelope(0)->parameterName(), "A.B");

    char small[20] = "unchanged";
    EXPECT_EQ(p.buildResponse(small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(p.buildResponse(nullptr, 10), -1);

    // A request that already carries "Response" gets it twice.
    CDPStrParse r(lines({"TransactionID:3", "Method:InformResponse", "ParameterName:Z", ""}));
    ASSERT_EQ(r.buildResponse(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "TransactionID:3\r\nMethod:InformResponseResponse\r\nParameterName:Z\r\n");

    // Without an envelope there is nothing to answer from.
    CDPStrParse none(lines({"TransactionID:3", "Method:Inform", ""}));
    EXPECT_EQ(none.buildResponse(buf, sizeof buf), -1);
}

TEST(DPStrParseTest, GarbageNeverCrashes)
{
    std::string pieces[] = {"TransactionID", "Method", ":", "\r\n", "<Envelope>", "</Envelope>", "x", " ", "\r\n\r\n",
                            "GetParameterValues"};
    uint32_t seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int n = static_cast<int>(seed % 24);
        for (int i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % 10];
        }
        seed = seed * 1103515245u + 12345u;
        CDPStrParse p(text);
        std::string out;
        p.serialize(out);
        char buf[256];
        p.buildResponse(buf, sizeof buf);
    }
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
