#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/utils/JsonRead.h"
#include "rpcserver/helper/Algorithm.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_AlgorithmTest {

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

CAlgorithm& algo()
{
    return *CAlgorithm::instance();
}

TEST(AlgorithmTest, HasIntersectionByKind)
{
    struct Case {
        const char* a;
        const char* b;
        bool expected;
    } cases[] = {
        {"[1,2]", "[2,3]", true},
        {"[1,2]", "[3,4]", false},
        {"[\"a\"]", "[1]", false},                         // different kinds
        {"{\"x\":1,\"y\":2}", "{\"y\":5}", true},          // names, not values
        {"{\"x\":1}", "{\"z\":1}", false},
        {"{\"Manual\":1}", "[\"Manual\"]", false},         // names and strings differ in kind
        {"[\"a\",\"b\",3,\"c\"]", "[\"c\"]", false},       // reading stops at 3
        {"[true,2]", "[1]", true},                         // booleans read as integers
        {"[4294967295]", "[4294967295, -1]", true},        // unsigned beyond int
        {"[-1]", "[4294967295]", false},
        {"[]", "[]", false},
        {"{}", "{}", false},
        {"null", "[1]", false},
        {"[1.5]", "[1.5]", false},                         // reals are no set
        {"\"a\"", "\"a\"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(algo().hasIntersection(J(c.a), J(c.b)), c.expected) << c.a << " / " << c.b;
}

TEST(AlgorithmTest, Contains)
{
    EXPECT_TRUE(algo().contains(J("[\"Manual\",\"Timing\"]"), "Timing"));
    EXPECT_FALSE(algo().contains(J("[\"Manual\",5,\"Timing\"]"), "Timing"));
    EXPECT_TRUE(algo().contains(J("[\"Manual\",5,\"Timing\"]"), "Manual"));
    EXPECT_FALSE(algo().contains(J("[]"), "Manual"));
    EXPECT_TRUE(algo().contains(J("{\"Event\":0}"), "Event"));
    EXPECT_FALSE(algo().contains(J("{\"Event\":0}"), "event"));
    EXPECT_FALSE(algo().contains(J("\"Manual\""), "Manual"));
    EXPECT_FALSE(algo().contains(J("[\"Manual\"]"), nullptr));
    EXPECT_FALSE(algo().contains(J("[1,2]"), "1"));
}

TEST(AlgorithmTest, IntersectionAndDifferenceAreSortedMultisets)
{
    Json::Value out = J("\"untouched\"");
    EXPECT_TRUE(algo().intersection(J("[3,1,2,2,2]"), J("[2,3,2,9]"), out));
    EXPECT_EQ(out, J("[2,2,3]"));
    EXPECT_TRUE(algo().intersection(J("[\"b\",\"B\",\"a\"]"), J("[\"a\",\"B\",\"b\"]"), out));
    EXPECT_EQ(out, J("[\"B\",\"a\",\"b\"]"));
    EXPECT_TRUE(algo().intersection(J("{\"z\":1,\"a\":2}"), J("{\"a\":0,\"z\":0,\"q\":0}"), out));
    EXPECT_EQ(out, J("[\"a\",\"z\"]"));

    Json::Value keep = J("[7]");
    EXPECT_FALSE(algo().intersection(J("[1]"), J("[2]"), keep));
    EXPECT_EQ(keep, J("[7]"));

    EXPECT_TRUE(algo().difference(J("[5,1,2,2]"), J("[2]"), out));
    EXPECT_EQ(out, J("[1,2,5]"));
    EXPECT_FALSE(algo().difference(J("[1,2]"), J("[2,1,3]"), out));
    EXPECT_TRUE(algo().difference(J("[-3,4294967295]"), J("[0]"), out));
    EXPECT_EQ(out, J("[-3,4294967295]"));
}

TEST(AlgorithmTest, ContainsInt)
{
    EXPECT_TRUE(algo().containsInt(J("[1,2,3]"), 3));
    EXPECT_FALSE(algo().containsInt(J("[1,\"x\",3]"), 3));
    EXPECT_TRUE(algo().containsInt(J("[false]"), 0));
    EXPECT_FALSE(algo().containsInt(J("{\"3\":3}"), 3));
    EXPECT_FALSE(algo().containsInt(J("[4294967295]"), -1));
    EXPECT_EQ(CAlgorithm::instance(), CAlgorithm::instance());
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
