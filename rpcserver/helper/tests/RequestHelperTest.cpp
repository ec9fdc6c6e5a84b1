#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/utils/JsonRead.h"
#include "rpcserver/helper/RequestHelper.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_RequestHelperTest {

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

TEST(RequestHelperTest, GetParamIntTable)
{
    struct Case {
        const char* request;
        int expected;
    } cases[] = {
        {"{}", -1},
        {"{\"params\":null}", -1},
        {"{\"params\":{\"channel\":2}}", 2},
        {"{\"params\":{\"channel\":\"2\"}}", -1},
        {"{\"params\":{\"channel\":true}}", 1},
        {"{\"params\":{\"channel\":false}}", 0},
        {"{\"params\":{\"channel\":2.5}}", -1},
        {"{\"params\":{\"channel\":null}}", -1},
        {"{\"params\":{\"channel\":[1]}}", -1},
        {"{\"params\":{\"channel\":{}}}", -1},
        {"{\"params\":[1,2]}", -1},
        {"{\"params\":\"x\"}", -1},
        {"[1]", -1},
        // 32-bit words: the low 32 bits of -2^31..2^32-1; beyond, a real.
        {"{\"params\":{\"channel\":4294967295}}", -1},
        {"{\"params\":{\"channel\":2147483648}}", INT32_MIN},
        {"{\"params\":{\"channel\":-2147483648}}", INT32_MIN},
        {"{\"params\":{\"channel\":4294967296}}", -1},
        {"{\"params\":{\"channel\":-2147483649}}", -1},
        {"{\"params\":{\"channel\":1e300}}", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getParam<int>(J(c.request), ".params.channel", -1), c.expected) << c.request;
}

TEST(RequestHelperTest, GetParamOtherTypes)
{
    const Json::Value r = J("{\"params\":{\"n\":3,\"t\":true,\"r\":2.5,\"s\":\"text\",\"neg\":-1,"
                            "\"list\":[{\"a\":7},{\"a\":8}],\"nul\":null,\"one\":1}}");
    EXPECT_DOUBLE_EQ(getParam<double>(r, ".params.n", 0.0), 3.0);
    EXPECT_DOUBLE_EQ(getParam<double>(r, ".params.t", 0.0), 1.0);
    EXPECT_DOUBLE_EQ(getParam<double>(r, ".params.r", 0.0), 2.5);
    EXPECT_DOUBLE_EQ(getParam<double>(r, ".params.s", 9.0), 9.0);
    EXPECT_TRUE(getParam<bool>(r, ".params.t", false));
    EXPECT_FALSE(getParam<bool>(r, ".params.one", false));  // 1 is not a bool
    EXPECT_EQ(getParam<std::string>(r, ".params.s", "d"), "text");
    EXPECT_EQ(getParam(r, ".params.n", "d"), "d");
    EXPECT_EQ(getParam<unsigned int>(r, ".params.n", 0u), 3u);
    EXPECT_EQ(getParam<unsigned int>(r, ".params.neg", 5u), 4294967295u);  // the token -1 of a peer
    const Json::Value big = J("{\"u\":4294967295,\"over\":4294967296,\"low\":-2147483649}");
    EXPECT_EQ(getParam<unsigned int>(big, ".u", 5u), 4294967295u);
    EXPECT_EQ(getParam<unsigned int>(big, ".over", 5u), 5u);
    EXPECT_EQ(getParam<unsigned int>(big, ".low", 5u), 5u);
    EXPECT_DOUBLE_EQ(getParam<double>(big, ".over", 0.0), 4294967296.0);  // read as the real it is
    EXPECT_EQ(getParam<int>(r, "params.list[1].a", 0), 8);
    EXPECT_EQ(getParam<int>(r, ".params.list[2].a", -3), -3);
    EXPECT_EQ(getParam<int>(r, ".params.list[x].a", -3), -3);
    EXPECT_EQ(getParam<int>(r, ".params..n", -3), -3);
    EXPECT_EQ(getParam<int>(r, ".params.n[0]", -3), -3);
    EXPECT_EQ(getParam<int>(r, ".params.list.a", -3), -3);

    // Json::Value: any value found, null included; the default when absent.
    EXPECT_EQ(getParam<Json::Value>(r, ".params.list[0]", Json::Value(1)), J("{\"a\":7}"));
    EXPECT_TRUE(getParam<Json::Value>(r, ".params.nul", Json::Value(1)).isNull());
    EXPECT_EQ(getParam<Json::Value>(r, ".params.none", Json::Value(1)), Json::Value(1));
    EXPECT_EQ(getParam<std::string>(J("{\"params\":[\"name\"]}"), ".params.name", "def"), "def");
}

TEST(RequestHelperTest, NumbersBeyondTheFloatRangeNarrowToItsEnds)
{
    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(narrowToFloat(1e300), largest);
    EXPECT_EQ(narrowToFloat(-1e300), -largest);
    EXPECT_EQ(narrowToFloat(std::numeric_limits<double>::infinity()), largest);
    EXPECT_EQ(narrowToFloat(0.5), 0.5f);
    EXPECT_EQ(narrowToFloat(-1.0), -1.0f);
    EXPECT_TRUE(std::isnan(narrowToFloat(std::nan(""))));
}

TEST(RequestHelperTest, ObjectChecks)
{
    struct Case {
        const char* request;
        bool check;       // checkRequestObject with id 77
        bool hasObject;   // hasRequestObject
    } cases[] = {
        {"{}", true, false},
        {"{\"object\":0}", true, false},
        {"{\"object\":false}", true, false},
        {"{\"object\":77}", true, true},
        {"{\"object\":78}", false, true},
        {"{\"object\":\"1\"}", false, false},
        {"{\"object\":\"77\"}", false, false},
        {"{\"object\":null}", false, false},
        {"{\"object\":-1}", false, true},  // the word 4294967295
        {"{\"object\":4294967296}", false, false},
        {"{\"object\":4294967373}", false, false},  // 2^32 + 77: a real, not 77
        {"{\"object\":77.0}", false, false},
        {"{\"object\":true}", false, true},
        {"null", true, false},
        {"[77]", false, false},
    };
    for (const Case& c : cases) {
        const Json::Value r = J(c.request);
        EXPECT_EQ(checkRequestObject(r, 77), c.check) << c.request;
        EXPECT_EQ(hasRequestObject(r), c.hasObject) << c.request;
    }
    EXPECT_TRUE(hasNoObjectMember(J("null")));
    EXPECT_FALSE(hasZeroObjectMember(J("{\"object\":[0]}")));
}

TEST(RequestHelperTest, IntMembersAndNameTables)
{
    Json::Value o = J("{\"i\":5,\"n\":-2,\"s\":\"5\",\"b\":true}");
    o["u"] = Json::Value(Json::UInt(4000000000u));  // an unsigned-typed member
    o["big"] = Json::Value(Json::Int64(1) << 40);   // beyond 32 bits: a real
    int v = 99;
    EXPECT_TRUE(getIntMember(o, "i", v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(getIntMember(o, "u", v));
    EXPECT_FALSE(getIntMember(o, "s", v));
    EXPECT_FALSE(getIntMember(o, "b", v));
    EXPECT_FALSE(getIntMember(J("[1]"), "i", v));
    v = 99;
    EXPECT_FALSE(getIntOrUIntMember(o, "n", v));
    EXPECT_EQ(v, 99);
    EXPECT_TRUE(getIntOrUIntMember(o, "u", v));
    EXPECT_TRUE(getIntOrUIntMember(o, "i", v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(getIntOrUIntMember(o, "missing", v));
    EXPECT_FALSE(getIntMember(o, "big", v));
    EXPECT_FALSE(getIntOrUIntMember(o, "big", v));

    const NameValue table[4] = {{"Auto", 0}, {"Manual", 1}, {"Timing", 2}, {"Manual", 3}};
    EXPECT_EQ(findNameIndex(table, "Manual"), 1);
    EXPECT_EQ(findNameIndex(table, "manual"), -1);
    EXPECT_EQ(findNameIndex(table, nullptr), -1);
    EXPECT_EQ(findNameValue(table, "Timing", -1), 2);
    EXPECT_EQ(findNameValue(table, "Event", -1), -1);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
