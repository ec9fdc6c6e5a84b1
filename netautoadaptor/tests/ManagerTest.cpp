#include <gtest/gtest.h>

#include <vector>

#include "netautoadaptor/NAAManagerImp.h"
#include "netautoadaptor/NAAPolicyImp.h"
#include "netautoadaptor/RandomArray.h"
#include "netautoadaptor/SimpleFactory.h"
#include "netautoadaptor/tests/NaaTestSupport.h"

namespace vl_test_ManagerTest {

using namespace Zolva::NetAutoAdaptor;
using Testing::user;
using Zolva::Memory::TSharedPtr;

namespace {

TEST(ManagerTest, TotalStartsAtFallbackAndFollowsSetBufferSize)
{
    CNAAManagerImp* m = CNAAManagerImp::instance();
    // No packet pool is configured in the tests: the fallback applies.
    EXPECT_EQ(m->getTotalBuffer(), 67108864u);
    EXPECT_EQ(m->setBufferSize(4096), 0);
    EXPECT_EQ(m->getTotalBuffer(), 4194304u);
    EXPECT_EQ(m->getShare(), 4194304u);
}

TEST(ManagerTest, SharesFollowKeys)
{
    CNAAManagerImp* m = CNAAManagerImp::instance();
    m->setBufferSize(4096);
    TSharedPtr<INAAPolicy> a1 = INAAPolicy::create(user(1, 0, 1));
    TSharedPtr<INAAPolicy> a2 = INAAPolicy::create(user(1, 0, 2));  // same key
    EXPECT_EQ(m->keyCount(), 1u);
    EXPECT_EQ(m->policyCount(1, 0), 2u);
    EXPECT_EQ(m->getShare(), 4194304u);
    TSharedPtr<INAAPolicy> b = INAAPolicy::create(user(2, 0));
    TSharedPtr<INAAPolicy> c = INAAPolicy::create(user(1, 1));
    EXPECT_EQ(m->keyCount(), 3u);
    EXPECT_EQ(m->getShare(), 4194304u / 3);
    // Every policy got the share as its queue capacity.
    for (INAAPolicy* p : {a1.get(), a2.get(), b.get(), c.get()}) {
        INAAPolicy::FramePtr big = Testing::frame(levelPriority, 4194304 / 3 + 1);
        EXPECT_EQ(p->pushFrame(big), -1);
        INAAPolicy::FramePtr fits = Testing::frame(levelPriority, 4194304 / 3);
        EXPECT_EQ(p->pushFrame(fits), 0);
        p->reset();
    }
    c.reset();
    EXPECT_EQ(m->keyCount(), 2u);
    EXPECT_EQ(m->getShare(), 4194304u / 2);
    a1.reset();
    EXPECT_EQ(m->keyCount(), 2u);
    EXPECT_EQ(m->policyCount(1, 0), 1u);
    a2.reset();
    b.reset();
    EXPECT_EQ(m->keyCount(), 0u);
    EXPECT_EQ(m->getShare(), 4194304u);
}

TEST(ManagerTest, NullPolicyAndUnknownKeys)
{
    CNAAManagerImp* m = CNAAManagerImp::instance();
    Testing::LogCollector log;
    EXPECT_EQ(m->join(nullptr), -1);
    EXPECT_EQ(m->leave(nullptr), -1);
    EXPECT_TRUE(log.contains("policy != NULL field."));
    EXPECT_EQ(m->keyCount(), 0u);
    EXPECT_EQ(m->setBufferStrategy(9, 9, 1), -1);
    EXPECT_EQ(m->setAlgorithm(9, 9, ALG_LEVEL_DROP, 1, 0), -1);
    EXPECT_EQ(m->config(9, 9, NAAConfig::defaults()), -1);
    EXPECT_EQ(m->dump(9, 9), -1);
    EXPECT_EQ(m->dump(-1, 0), 0);
}

TEST(ManagerTest, KeyTakesChannelHighAndSignExtendedStreamLow)
{
    EXPECT_EQ(CNAAManagerImp::makeKey(1, 2), 0x0000000100000002ull);
    EXPECT_EQ(CNAAManagerImp::makeKey(3, -1), 0xFFFFFFFFFFFFFFFFull);
}

struct Item : CArrayItem<0> {
    explicit Item(int v) : value(v) {}
    int value;
};

TEST(RandomArrayTest, RemovalMovesTheLastElement)
{
    Item a(0), b(1), c(2);
    CRandomArray<Item, 0> array;
    array.add(&a);
    array.add(&b);
    array.add(&c);
    EXPECT_EQ(c.getArrayIndex(), 2);
    array.removeAt(0);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array[0], &c);
    EXPECT_EQ(c.getArrayIndex(), 0);
    EXPECT_EQ(a.getArrayIndex(), -1);
    array.removeAt(5);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_FALSE(array.remove(&a));  // not in the array any more
    EXPECT_TRUE(array.remove(&b));
    EXPECT_EQ(array.size(), 1u);
    EXPECT_TRUE(array.remove(&c));
    EXPECT_TRUE(array.empty());
}

struct Thing {
    class CFactory : public ISimpleFactory {
    public:
        Thing* create(int v) { return new Thing{v}; }
    };
    int value;
};
struct Other {
    class CFactory : public ISimpleFactory {
    public:
        Other* create(int) { return new Other; }
    };
};

TEST(SimpleFactoryTest, RegistryByName)
{
    Thing::CFactory thing;
    Other::CFactory other;
    EXPECT_TRUE(SimpleFactoryRegistry::registerFactory("Thing", &thing));
    EXPECT_FALSE(SimpleFactoryRegistry::registerFactory("Thing", &other));  // the first keeps it
    Thing* t = createObject<Thing>("Thing", 7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->value, 7);
    delete t;
    EXPECT_EQ(createObject<Other>("Thing", 1), nullptr);  // wrong factory type
    EXPECT_EQ(createObject<Thing>("Nothing", 1), nullptr);
    SimpleFactoryRegistry::unregisterFactory("Thing", &other);  // not its entry
    EXPECT_EQ(SimpleFactoryRegistry::find("Thing"), &thing);
    SimpleFactoryRegistry::unregisterFactory("Thing", &thing);
    EXPECT_EQ(SimpleFactoryRegistry::find("Thing"), nullptr);
}

}  // namespace

} // namespace vl_test_ManagerTest
