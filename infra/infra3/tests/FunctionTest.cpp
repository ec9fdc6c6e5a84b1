#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "infra/infra3/Function.h"
#include "infra/infra3/ThreadLocal.h"

using namespace Zolva::Infra;

namespace {

int twice(int v) { return 2 * v; }
int thrice(int v) { return 3 * v; }

struct Target {
    int base = 0;
    int add(int v) { return base + v; }
    int sub(int v) { return base - v; }
    int peek(int v) const { return base * v; }
    std::string order;
    void three(int a, const std::string& b, char c) { order = std::to_string(a) + b + c; }
    void bump(int& counter) { ++counter; }
};

using F1 = TFunction1<int, int>;

} // namespace

TEST(FunctionTest, BindsAndCalls)
{
    Target t;
    t.base = 10;
    EXPECT_EQ(F1(&twice)(4), 8);
    EXPECT_EQ(F1(&Target::add, &t)(5), 15);
    EXPECT_EQ(F1(&Target::peek, static_cast<const Target*>(&t))(3), 30);
    EXPECT_EQ(F1(&Target::add, &t).kind(), kindMember);
    EXPECT_EQ(F1(&twice).kind(), kindFunction);
    EXPECT_EQ(F1(&twice).typeName(), nullptr);
    ASSERT_NE(F1(&Target::add, &t).typeName(), nullptr);
    EXPECT_STREQ(F1(&Target::add, &t).typeName(), "(anonymous namespace)::Target const*");

    TFunction3<void, int, const std::string&, char> f3(&Target::three, &t);
    f3(1, "b", 'c');
    EXPECT_EQ(t.order, "1bc");

    int counter = 0;
    TFunction1<void, int&> byRef(&Target::bump, &t);
    byRef(counter);
    byRef(counter);
    EXPECT_EQ(counter, 2); // reference arguments reach the target

    TFunction0<int> none;
    TFunction5<int, int, int, int, int, int> sum5(
        +[](int a, int b, int c, int d, int e) { return a + b + c + d + e; });
    EXPECT_EQ(sum5(1, 2, 3, 4, 5), 15);
    F1 copy = F1(&Target::sub, &t);
    F1 assigned;
    assigned = copy;
    EXPECT_EQ(assigned(1), 9);
    EXPECT_TRUE(none.empty());
}

TEST(FunctionTest, EqualityByKind)
{
    Target a, b;
    F1 nullFn(static_cast<int (*)(int)>(nullptr));
    EXPECT_TRUE(nullFn.empty());
    EXPECT_TRUE(nullFn == F1());
    EXPECT_FALSE(F1().isInvalid());

    struct Case {
        F1 x, y;
        bool equal;
        const char* what;
    } cases[] = {
        {F1(&Target::add, &a), F1(&Target::add, &a), true, "same member, same object"},
        {F1(&Target::add, &a), F1(&Target::add, &b), false, "same member, other object"},
        {F1(&Target::add, &a), F1(&Target::sub, &a), false, "other member"},
        {F1(&twice), F1(&twice), true, "same function"},
        {F1(&twice), F1(&thrice), false, "other function"},
        {F1(&twice), F1(&Target::add, &a), false, "function vs member"},
        {F1(&Target::add, &a), F1(&Target::add, &a, kindInvalid), false, "member vs invalid"},
        {F1(&twice), F1(&Target::add, &a, kindInvalid), false, "function vs invalid"},
        {F1(&Target::add, &a, 17), F1(&Target::add, &a, 18), false, "two tags"},
        {F1(&Target::add, &a, 17), F1(&Target::add, &a, 17), true, "same tag"},
        {F1(&Target::add, &a, 17), F1(&Target::add, &a, kindInvalid), true, "tag vs invalid marker"},
        {F1(&Target::add, &a, kindInvalid), F1(&Target::add, &b, 17), false, "invalid, other object"},
        {F1(&Target::add, &a, 17), F1(&Target::add, &a), false, "tag vs plain member"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.x == c.y, c.equal) << c.what;
        EXPECT_EQ(c.y == c.x, c.equal) << c.what << " (swapped)";
    }
    F1 invalid(&Target::add, &a, kindInvalid);
    EXPECT_TRUE(invalid.isInvalid());
    EXPECT_FALSE(invalid.empty());
}

TEST(FunctionTest, TaggedMemberCallsThroughInvalidDoesNot)
{
    Target t;
    t.base = 1;
    EXPECT_EQ(F1(&Target::add, &t, 40)(1), 2);
    EXPECT_EQ(getFunctionCallTag(), 40);  // the tag is recorded for the call
    EXPECT_EQ(F1(&Target::add, &t)(1), 2);
    EXPECT_EQ(getFunctionCallTag(), 40);  // a plain member call records none

    // Empty and invalid callables print a line and never call through.
    testing::internal::CaptureStdout();
    EXPECT_EQ(F1()(5), 0);
    EXPECT_EQ(F1(&Target::add, &t, kindInvalid)(5), 0);
    TFunction0<void>()();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FUNCTION_FUNCTION::operator() invalid function type : 0, typeid : "), std::string::npos) << out;
    EXPECT_NE(out.find("FUNCTION_FUNCTION::operator() invalid function type : 4294967295, typeid : "), std::string::npos) << out;
}
