#include "infra/utils/JsonRead.h"

#include <gtest/gtest.h>

namespace vl_test_JsonReadTest {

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

TEST(JsonRead, RecordConversions)
{
    struct Case {
        const char* json;
        unsigned bits;
        uint64_t width;
        bool truth;
        const char* text;
        bool integral;
    };
    const Case cases[] = {
        {"[70000]", 16, 4464, true, "", true},
        {"[-1]", 8, 255, true, "", true},
        {"[-1]", 32, 0xFFFFFFFFu, true, "", true},
        {"[4294967297]", 32, 1, true, "", true},
        {"[300.7]", 8, 44, true, "", false},
        {"[-2.5]", 16, 0xFFFE, true, "", false},
        {"[2.0]", 8, 2, true, "", false},  // integral value, still a real
        {"[1e300]", 64, UINT64_MAX, true, "", false},
        {"[true]", 8, 1, true, "true", true},
        {"[false]", 8, 0, false, "false", true},
        {"[\"12\"]", 32, 0, true, "12", false},
        {"[\"\"]", 32, 0, false, "", false},
        {"[null]", 32, 0, false, "", false},
        {"[[1]]", 32, 0, false, "", false},
        {"[{}]", 32, 0, false, "", false},
    };
    for (const Case& c : cases) {
        Json::Value v = parse(c.json)[0];
        EXPECT_EQ(jsonToWidth(v, c.bits), c.width) << c.json;
        EXPECT_EQ(jsonToTruth(v), c.truth) << c.json;
        EXPECT_EQ(jsonToText(v), c.text) << c.json;
        EXPECT_EQ(jsonIsIntegral(v), c.integral) << c.json;
    }
}

TEST(JsonRead, WritableAccessNeverReplacesAnotherKind)
{
    Json::Value t = parse(R"({"a": {"b": [1, {"c": 2}]}, "s": "text", "n": 5})");
    Json::Value* m = jsonPathToWrite(t, "a.b[1].c");
    ASSERT_NE(m, nullptr);
    *m = 3;
    EXPECT_EQ(t["a"]["b"][1]["c"], 3);
    // Missing steps are made, arrays grow to the index.
    m = jsonPathToWrite(t, "x.y[2].z");
    ASSERT_NE(m, nullptr);
    *m = "new";
    EXPECT_EQ(t["x"]["y"].size(), 3u);
    EXPECT_EQ(t["x"]["y"][2]["z"], "new");

    // A step that meets another kind, a malformed path or a huge index
    // gives null and leaves the value as it was.
    const Json::Value before = t;
    for (const char* path : {"s.k", "n[0]", "a.b.k", "a[0]", "a.b[x]", "a.b[99999999]"})
        EXPECT_EQ(jsonPathToWrite(t, path), nullptr) << path;
    EXPECT_EQ(t, before);

    Json::Value null;
    ASSERT_NE(jsonIndexToWrite(null, 1), nullptr);
    EXPECT_TRUE(null.isArray());
    EXPECT_EQ(jsonIndexToWrite(null, -1), nullptr);
    EXPECT_EQ(jsonMemberToWrite(null, "k"), nullptr);  // now an array
}

} // namespace vl_test_JsonReadTest
