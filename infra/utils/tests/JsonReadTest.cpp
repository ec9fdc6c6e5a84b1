#include "infra/utils/JsonRead.h"

#include <gtest/gtest.h>

using namespace Zolva::Utils;

namespace {

Json::Value parse(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(jsonParse(text, v)) << text;
    return v;
}

} // namespace

TEST(JsonRead, ConversionsNeverThrow)
{
    struct Case {
        const char* json;
        int32_t asInt;
        uint32_t asUInt;
        bool asBool;
        const char* asString;
    };
    const Case cases[] = {
        {"[5]", 5, 5, true, "5"},
        {"[-7]", -7, 0, true, "-7"},
        {"[2.5]", 2, 2, true, "2.5"},
        {"[true]", 1, 1, true, "true"},
        {"[false]", 0, 0, false, "false"},
        {"[null]", 0, 0, false, ""},
        {"[\"12\"]", 0, 0, false, "12"},
        {"[[1,2]]", 0, 0, false, ""},
        {"[{\"a\":1}]", 0, 0, false, ""},
        {"[4294967296]", 2147483647, 4294967295u, true, "4294967296"},
        {"[-3000000000]", -2147483647 - 1, 0, true, "-3000000000"},
        {"[1e300]", 2147483647, 4294967295u, true, nullptr},
    };
    for (const Case& c : cases) {
        Json::Value v = parse(c.json)[0];
        EXPECT_EQ(jsonToInt(v), c.asInt) << c.json;
        EXPECT_EQ(jsonToUInt(v), c.asUInt) << c.json;
        EXPECT_EQ(jsonToBool(v), c.asBool) << c.json;
        if (c.asString) {
            EXPECT_EQ(jsonToString(v), c.asString) << c.json;
        }
    }
}

TEST(JsonRead, MembersFallBackToDefault)
{
    Json::Value o = parse(R"({"n": 3, "s": "x", "o": {"k": 1}, "a": [1, 2], "b": true, "z": null})");
    EXPECT_EQ(jsonGetInt(o, "n", 9), 3);
    EXPECT_EQ(jsonGetInt(o, "s", 9), 9);      // wrong type
    EXPECT_EQ(jsonGetInt(o, "o", 9), 9);
    EXPECT_EQ(jsonGetInt(o, "missing", 9), 9);
    EXPECT_EQ(jsonGetInt(o, "z", 9), 9);
    EXPECT_EQ(jsonGetInt(o, "b", 9), 1);
    EXPECT_EQ(jsonGetString(o, "s", "d"), "x");
    EXPECT_EQ(jsonGetString(o, "n", "d"), "d");
    EXPECT_EQ(jsonGetBool(o, "a", true), true);
    EXPECT_EQ(jsonGetBool(o, "n", false), true);

    // Member access on non-objects is harmless.
    Json::Value arr = parse("[1,2,3]");
    EXPECT_EQ(jsonGetInt(arr, "n", 4), 4);
    EXPECT_TRUE(jsonMember(Json::Value("str"), "x").isNull());
    EXPECT_TRUE(jsonIndex(o, 0).isNull());
    EXPECT_TRUE(jsonIndex(arr, -1).isNull());
    EXPECT_TRUE(jsonIndex(arr, 3).isNull());
    EXPECT_EQ(jsonToInt(jsonIndex(arr, 2)), 3);
}

TEST(JsonRead, DottedPaths)
{
    Json::Value r = parse(R"({"params": {"channel": 2, "list": [{"id": 7}, {"id": "x"}]}, "id": 5})");
    EXPECT_EQ(jsonPathInt(r, ".params.channel", -1), 2);
    EXPECT_EQ(jsonPathInt(r, "params.channel", -1), 2);
    EXPECT_EQ(jsonPathInt(r, ".params.list[0].id", -1), 7);
    EXPECT_EQ(jsonPathInt(r, ".params.list[1].id", -1), -1);
    EXPECT_EQ(jsonPathInt(r, ".params.list[2].id", -1), -1);
    EXPECT_EQ(jsonPathInt(r, ".params.channel.deeper", -1), -1);
    EXPECT_EQ(jsonPathInt(r, ".params.list[x].id", -1), -1);
    EXPECT_EQ(jsonPathInt(r, ".params.list[].id", -1), -1);
    EXPECT_EQ(jsonPathInt(r, ".id", -1), 5);
    EXPECT_TRUE(jsonPath(r, "").isObject());
}

TEST(JsonRead, ParseAndWrite)
{
    Json::Value v;
    std::string err;
    EXPECT_FALSE(jsonParse("{\"a\":", v, &err));
    EXPECT_TRUE(v.isNull());
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(jsonParse(std::string_view(), v));

    // Deep nesting is refused, not a stack overflow.
    std::string deep(100000, '[');
    EXPECT_FALSE(jsonParse(deep, v));

    ASSERT_TRUE(jsonParse(R"({"b":[1,"\u4e2d"],"a":1})", v));
    EXPECT_EQ(jsonWriteCompact(v), "{\"a\":1,\"b\":[1,\"\xe4\xb8\xad\"]}\n");
}

TEST(JsonRead, TypeTestsOfTheDeviceTables)
{
    struct Case {
        Json::Value v;
        bool arrayOrNull;
        bool objectOrNull;
        bool signedInt32;
    };
    const Case cases[] = {
        {Json::Value(), true, true, false},
        {Json::Value(Json::arrayValue), true, false, false},
        {Json::Value(Json::objectValue), false, true, false},
        {parse("[1]")[0], false, false, true},
        {parse("[-2147483648]")[0], false, false, true},
        {parse("[2147483647]")[0], false, false, true},
        {parse("[2147483648]")[0], false, false, false},  // read as a signed 64-bit value
        {parse("[4294967297]")[0], false, false, false},
        {parse("[1.0]")[0], false, false, false},
        {Json::Value(1u), false, false, false},
        {Json::Value(true), false, false, false},
        {Json::Value("1"), false, false, false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(jsonIsArrayOrNull(c.v), c.arrayOrNull) << i;
        EXPECT_EQ(jsonIsObjectOrNull(c.v), c.objectOrNull) << i;
        EXPECT_EQ(jsonIsSignedInt32(c.v), c.signedInt32) << i;
    }

    Json::Value o = parse(R"({"z": null, "n": 1})");
    EXPECT_TRUE(jsonHasMember(o, "z"));
    EXPECT_TRUE(jsonHasMember(o, "n"));
    EXPECT_FALSE(jsonHasMember(o, "x"));
    EXPECT_FALSE(jsonHasMember(parse("[1]"), "0"));
    EXPECT_FALSE(jsonHasMember(Json::Value(), "z"));
}
