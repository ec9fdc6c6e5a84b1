#include <gtest/gtest.h>

#include <type_traits>

#include "infra/component/Noncopyable.h"

namespace vl_test_NoncopyableTest {

namespace {
bool g_destroyed = false;
class Container : public Zolva::noncopyable {
public:
    ~Container() override { g_destroyed = true; }
    int table[16] = {};
};
}  // namespace

static_assert(!std::is_copy_constructible_v<Container>);
static_assert(!std::is_copy_assignable_v<Container>);
static_assert(!std::is_constructible_v<Zolva::noncopyable_::noncopyable>, "only derived classes construct it");

TEST(Noncopyable, DeletingThroughTheBaseRunsTheDerivedDestructor)
{
    Zolva::noncopyable_::noncopyable* base = new Container;
    delete base;
    EXPECT_TRUE(g_destroyed);
}

} // namespace vl_test_NoncopyableTest
