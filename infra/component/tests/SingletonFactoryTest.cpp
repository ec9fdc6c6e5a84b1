#include <gtest/gtest.h>

#include <atomic>

#include "infra/component/ComPtr.h"
#include "infra/component/SingletonFactory.h"
#include "infra/component/tests/ComponentFakes.h"

namespace vl_test_SingletonFactoryTest {

using namespace Zolva::Component;
using namespace Zolva::Component::Testing;

namespace {
struct AdapterKey {
    int a, b, c;
    bool operator==(const AdapterKey& o) const { return a == o.a && b == o.b && c == o.c; }
};
struct AdapterTag {};
std::atomic<int> g_destroyed{0};

class CAdapter : public CountedObject {
public:
    explicit CAdapter(const AdapterKey& key) : CountedObject(&g_destroyed), m_key(key) {}
    const AdapterKey& key() const { return m_key; }

private:
    AdapterKey m_key;
};
typedef TSingletonFactory<AdapterTag, CAdapter, AdapterKey> AdapterFactory;
}  // namespace

TEST(SingletonFactory, EqualKeysShareOneObjectOtherKeysDoNot)
{
    CAdapter* a = AdapterFactory::create({1, 2, 3});
    CAdapter* b = AdapterFactory::create({1, 2, 3});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(getRefCount(a), 2);

    // One differing field is another key.
    const AdapterKey others[] = {{0, 2, 3}, {1, 0, 3}, {1, 2, 0}};
    for (const AdapterKey& k : others) {
        CAdapter* o = AdapterFactory::create(k);
        EXPECT_NE(o, a);
        EXPECT_EQ(getRefCount(o), 1);
        EXPECT_EQ(AdapterFactory::create(k), o);  // listed too
        o->release();
        o->release();
    }
    EXPECT_EQ(g_destroyed.load(), 3);
    a->release();
    b->release();
    EXPECT_EQ(g_destroyed.load(), 4);
}

TEST(SingletonFactory, AfterTheLastReleaseTheKeyMakesANewObject)
{
    // Adopted into a counted pointer without a further reference.
    TComPtr<CAdapter> first(AdapterFactory::create({5, 5, 5}), nullptr);
    uint32_t firstId = getObjectId(first.get());
    first = TComPtr<CAdapter>();
    EXPECT_EQ(g_destroyed.load(), 1);
    TComPtr<CAdapter> second(AdapterFactory::create({5, 5, 5}), nullptr);
    EXPECT_NE(getObjectId(second.get()), firstId);
    EXPECT_EQ(getRefCount(second.get()), 1);
}

} // namespace vl_test_SingletonFactoryTest
