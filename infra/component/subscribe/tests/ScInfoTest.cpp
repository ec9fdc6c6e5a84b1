#include <gtest/gtest.h>

#include <json/json.h>

#include <string>

#include "infra/component/subscribe/ScInfo.h"

namespace vl_test_ScInfoTest {

using Zolva::Subscribe::sc_info_impl;

namespace {
// Compared as compact text: the numbers are unsigned or signed JSON
// integers, which jsoncpp's equality tells apart.
std::string text(const Json::Value& v)
{
    return Json::FastWriter().write(v);
}

Json::Value targetsOf(sc_info_impl& r, int sid)
{
    Json::Value t;
    r.collect(sid, t);
    return t;
}
}  // namespace

TEST(ScInfo, BindCountsUsesOfOneSubscriber)
{
    sc_info_impl r;
    EXPECT_FALSE(r.bind(0, 5, 1));
    EXPECT_FALSE(r.unbind(0, 5));
    EXPECT_TRUE(targetsOf(r, -1).isNull());

    EXPECT_TRUE(r.bind(7, 5, 100));
    EXPECT_TRUE(r.bind(7, 5, 101));
    EXPECT_EQ(targetsOf(r, -1).size(), 1u);
    EXPECT_TRUE(r.unbind(7, 5));
    EXPECT_EQ(targetsOf(r, -1).size(), 1u);
    EXPECT_TRUE(r.unbind(7, 5));
    EXPECT_TRUE(targetsOf(r, -1).isNull());
    EXPECT_FALSE(r.unbind(7, 5));
}

TEST(ScInfo, ProcZeroMatchesAnyCallbackOfTheSid)
{
    sc_info_impl r;
    r.bind(7, 5, 100);
    r.bind(7, 0, 200);  // raises the count of (7, 5); makes no record
    Json::Value t = targetsOf(r, 7);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0]["callback"].asUInt(), 5u);
    EXPECT_EQ(t[0]["id"].asInt(), 100);
    EXPECT_TRUE(r.unbind(7, 0));
    EXPECT_FALSE(r.unbind(7, 9));
    EXPECT_TRUE(r.unbind(7, 0));
    EXPECT_TRUE(targetsOf(r, 7).isNull());
}

TEST(ScInfo, CollectBuildsOneTargetPerRecordInOrder)
{
    sc_info_impl r;
    r.bind(7, 5, 100);
    r.bind(9, 3, 0);
    Json::Value expected;
    Json::Reader().parse(R"([{"params":{"SID":7},"callback":5,"id":100},{"params":{"SID":9},"callback":3}])",
                         expected);
    EXPECT_EQ(text(targetsOf(r, -1)), text(expected));
    Json::Value only9(Json::arrayValue);
    only9.append(expected[1]);
    EXPECT_EQ(text(targetsOf(r, 9)), text(only9));
    EXPECT_TRUE(targetsOf(r, 8).isNull());

    // Existing targets are kept and appended to.
    Json::Value more(Json::arrayValue);
    more.append("first");
    r.collect(7, more);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1]["params"]["SID"].asUInt(), 7u);

    // A container that is neither null nor an array gets nothing.
    Json::Value object(Json::objectValue), text("x");
    r.collect(-1, object);
    r.collect(-1, text);
    EXPECT_TRUE(object.empty());
    EXPECT_EQ(text.asString(), "x");
}

} // namespace vl_test_ScInfoTest
