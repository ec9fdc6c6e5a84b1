#include <gtest/gtest.h>

#include "dvrip/src/core/NameValue.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_NameValueTest {

const NameValue kTable[] = {
    {"a", 1}, {"b", 2}, {"c", 2}, {"a", 9}, {nullptr, 7},
};
const NameValue kEmpty[] = {{nullptr, 5}};

TEST(NameValueTest, FirstMatchInTableOrder)
{
    EXPECT_EQ(NameValueIndexByName(kTable, "a"), 0);
    EXPECT_EQ(NameValueIndexByName(kTable, "c"), 2);
    EXPECT_EQ(NameValueIndexByName(kTable, "A"), -1);  // case-sensitive
    EXPECT_EQ(NameValueIndexByValue(kTable, 2), 1);    // shared value: the earlier entry
    EXPECT_EQ(NameValueIndexByValue(kTable, 9), 3);
    EXPECT_EQ(findNameValueByName(kTable, "b"), &kTable[1]);
    EXPECT_EQ(findNameValueByValue(kTable, 1), &kTable[0]);
}

TEST(NameValueTest, TerminatorAndNullArguments)
{
    EXPECT_EQ(NameValueIndexByValue(kTable, 7), -1);  // the terminator's value never matches
    EXPECT_EQ(NameValueIndexByName(kEmpty, "a"), -1);
    EXPECT_EQ(NameValueIndexByValue(kEmpty, 5), -1);
    EXPECT_EQ(findNameValueByName(kEmpty, "a"), nullptr);
    EXPECT_EQ(findNameValueByValue(kEmpty, 5), nullptr);
    EXPECT_EQ(NameValueIndexByName(kTable, nullptr), -1);
    EXPECT_EQ(NameValueIndexByName(nullptr, "a"), -1);
    EXPECT_EQ(NameValueIndexByValue(nullptr, 1), -1);
    EXPECT_EQ(findNameValueByName(nullptr, "a"), nullptr);
    EXPECT_EQ(findNameValueByValue(nullptr, 1), nullptr);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
