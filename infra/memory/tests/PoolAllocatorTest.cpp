#include "infra/memory/PoolAllocator.h"

#include <list>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace vl_test_PoolAllocatorTest {

using Zolva::Memory::TPoolAllocator;

namespace {

struct Msg {
    int id;
    char text[24];
};

using MsgAllocator =
    TPoolAllocator<Msg, Zolva::Memory::Detail::CMemPool, Zolva::Memory::Pool::NullMutex, 64, 0>;
using MsgList = std::list<Msg, MsgAllocator>;

} // namespace

TEST(PoolAllocator, FreedBlockIsHandedOutNext)
{
    MsgAllocator alloc;
    Msg* a = alloc.allocate(1);
    Msg* b = alloc.allocate(1);
    EXPECT_NE(a, b);
    alloc.deallocate(a, 1);
    EXPECT_EQ(alloc.allocate(1), a);
    alloc.deallocate(b, 1);
    alloc.deallocate(a, 1);
    EXPECT_EQ(alloc.allocate(1), a);
    EXPECT_EQ(alloc.allocate(1), b);
}

TEST(PoolAllocator, ListsOfOneNodeTypeShareThePool)
{
    MsgList first;
    MsgList second;
    first.push_back(Msg{1, "one"});
    const Msg* node = &first.back();
    first.pop_back();
    second.push_back(Msg{2, "two"});
    EXPECT_EQ(&second.back(), node);

    // Many nodes across several chunks, in and out in mixed order.
    for (int i = 0; i < 1000; ++i)
        first.push_back(Msg{i, "x"});
    first.remove_if([](const Msg& m) { return m.id % 3 == 0; });
    for (int i = 0; i < 500; ++i)
        second.push_front(Msg{-i, "y"});
    EXPECT_EQ(first.size(), 666u);
    EXPECT_EQ(second.size(), 501u);
    int expected = 1;
    for (const Msg& m : first) {
        EXPECT_EQ(m.id, expected);
        expected += (expected % 3 == 1) ? 1 : 2;
    }
    MsgList moved(std::move(first));
    EXPECT_EQ(moved.size(), 666u);
}

TEST(PoolAllocator, RebindsForMapNodes)
{
    std::map<int, std::string, std::less<int>,
             TPoolAllocator<std::pair<const int, std::string>>>
        table;
    for (int i = 0; i < 300; ++i)
        table[i] = std::to_string(i);
    for (int i = 0; i < 300; i += 2)
        table.erase(i);
    EXPECT_EQ(table.size(), 150u);
    EXPECT_EQ(table.at(151), "151");
    EXPECT_TRUE(MsgAllocator() == TPoolAllocator<int>());
}

TEST(PoolAllocator, ManyNodesAtOnceRaiseTheAssertion)
{
    MsgAllocator alloc;
    EXPECT_DEATH(alloc.allocate(2), "assertion \\(n == 1\\) failed");
}

} // namespace vl_test_PoolAllocatorTest
