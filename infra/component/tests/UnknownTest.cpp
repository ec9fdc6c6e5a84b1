#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "infra/component/ObjectTable.h"
#include "infra/component/SingletonFactory.h"
#include "infra/component/Unknown.h"
#include "infra/component/tests/ComponentFakes.h"

namespace vl_test_UnknownTest {

using namespace Zolva::Component;
using namespace Zolva::Component::Testing;
using Zolva::Infra::getLastError;
using Zolva::Infra::setLastError;

namespace {

// One step of a reference-count script and the count it must leave.
struct Step {
    const char* op;
    int count;  // expected count after the step; 0 means destroyed
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

void runScript(const Script& s)
{
    std::atomic<int> destroyed{0};
    IUnknown* o = new CountedObject(&destroyed);
    for (const Step& st : s.steps) {
        std::string op = st.op;
        int n = -100;
        if (op == "created")
            Detail::takeCreatedObject(o);
        else if (op == "instance")
            Detail::takeInstanceObject(o);
        else if (op == "addRef")
            n = o->addRef();
        else if (op == "release")
            n = Detail::releaseUnknown(o);
        else
            FAIL() << "bad op " << op;
        if (st.count == 0) {
            EXPECT_EQ(destroyed.load(), 1) << s.name << " " << op;
            EXPECT_EQ(n, 0) << s.name;
            return;
        }
        EXPECT_EQ(destroyed.load(), 0) << s.name << " " << op;
        EXPECT_EQ(getRefCount(o), st.count) << s.name << " " << op;
        if (n != -100) {
            EXPECT_EQ(n, st.count) << s.name << " " << op;
        }
    }
    while (getRefCount(o) > 1)
        o->release();
    o->release();
    EXPECT_EQ(destroyed.load(), 1) << s.name;
}

}  // namespace

TEST(Unknown, ReferenceCountTable)
{
    const Script scripts[] = {
        {"created then release", {{"created", 1}, {"release", 0}}},
        {"instance twice", {{"instance", 1}, {"instance", 2}, {"release", 1}, {"release", 0}}},
        {"addRef then instance", {{"addRef", 2}, {"instance", 3}}},
        {"created then instance", {{"created", 1}, {"instance", 2}}},
        {"created never adds", {{"created", 1}, {"created", 1}}},
        {"instance after release", {{"instance", 1}, {"addRef", 2}, {"release", 1}, {"instance", 2}}},
    };
    for (const Script& s : scripts)
        runScript(s);
}

TEST(Unknown, NullHandOverSetsItsErrorCode)
{
    setLastError(0);
    EXPECT_EQ(Detail::takeCreatedObject(nullptr), nullptr);
    EXPECT_EQ(getLastError(), 0x1003000Du);
    setLastError(0);
    EXPECT_EQ(Detail::takeInstanceObject(nullptr), nullptr);
    EXPECT_EQ(getLastError(), 0x1003000Eu);
    EXPECT_EQ(Detail::addRefUnknown(nullptr), 0);
    EXPECT_EQ(Detail::releaseUnknown(nullptr), 0);
}

TEST(Unknown, ObjectIdsAreNonZeroSerials)
{
    CountedObject* a = new CountedObject;
    CountedObject* b = new CountedObject;
    EXPECT_NE(getObjectId(a), 0u);
    EXPECT_EQ(getObjectId(b), getObjectId(a) + 1);
    EXPECT_EQ(getObjectId(a), getObjectId(a));
    EXPECT_EQ(getObjectId(nullptr), 0u);
    a->release();
    b->release();
}

namespace {
class AnyKey : public Detail::key_base {
public:
    explicit AnyKey(IUnknown* wanted) : m_wanted(wanted) {}
    bool same_as(IUnknown* object) const override { return object == m_wanted; }

private:
    IUnknown* m_wanted;
};

// Records whether the object was still listed when it was destroyed.
class ListedProbe : public CountedObject {
public:
    ListedProbe(Detail::CObjectTable* table, bool* listedAtDestroy) : m_table(table), m_listed(listedAtDestroy) {}
    void destroy() override
    {
        m_table->lock();
        AnyKey key(this);
        IUnknown* found = m_table->find(key);
        m_table->unlock();
        *m_listed = found != nullptr;
        CountedObject::destroy();
    }

private:
    Detail::CObjectTable* m_table;
    bool* m_listed;
};
}  // namespace

TEST(ObjectTable, ListedObjectsKeepTheirCountThroughHandOvers)
{
    Detail::CObjectTable table;
    bool listedAtDestroy = true;
    IUnknown* o = new ListedProbe(&table, &listedAtDestroy);
    table.lock();
    table.add(o);
    table.unlock();
    EXPECT_EQ(getRefCount(o), 1);
    Detail::takeCreatedObject(o);
    Detail::takeInstanceObject(o);
    EXPECT_EQ(getRefCount(o), 1);

    table.lock();
    AnyKey key(o);
    EXPECT_EQ(table.find(key), o);
    table.unlock();
    EXPECT_EQ(getRefCount(o), 2);

    EXPECT_EQ(o->release(), 1);
    table.lock();
    EXPECT_EQ(table.find(key), o);  // still listed at count 1 (+1 again)
    table.unlock();
    o->release();
    o->release();
    EXPECT_FALSE(listedAtDestroy);
}

TEST(ObjectTable, RemoveErasesEveryEntryOfThePointer)
{
    Detail::CObjectTable table;
    CountedObject* a = new CountedObject;
    CountedObject* b = new CountedObject;
    table.lock();
    table.add(a);
    table.add(b);
    table.add(a);
    table.remove(a);
    AnyKey keyA(a), keyB(b);
    EXPECT_EQ(table.find(keyA), nullptr);
    EXPECT_EQ(table.find(keyB), b);
    table.unlock();
    EXPECT_EQ(getRefCount(a), 2);  // the second add counted as a hand-over
    setObjectTable(a, nullptr);
    a->release();
    a->release();
    setObjectTable(b, nullptr);
    b->release();
    b->release();
}

namespace {
struct RaceKey {
    int n;
    bool operator==(const RaceKey& o) const { return n == o.n; }
};
struct RaceTag {};
std::atomic<int> g_raceDestroyed{0};
std::atomic<int> g_raceMade{0};

class CRaceObject : public CountedObject {
public:
    explicit CRaceObject(const RaceKey& key) : CountedObject(&g_raceDestroyed), m_key(key) { ++g_raceMade; }
    const RaceKey& key() const { return m_key; }

private:
    RaceKey m_key;
};
typedef TSingletonFactory<RaceTag, CRaceObject, RaceKey> RaceFactory;
}  // namespace

// Many threads take and drop the same keyed object at once: every object
// made is destroyed exactly once and a search never revives a dying one.
TEST(ObjectTable, ReleaseAndFindRaceDestroysExactlyOnce)
{
    const int threads = 4;
    const int rounds = 20000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([] {
            for (int i = 0; i < rounds; ++i) {
                CRaceObject* o = RaceFactory::create(RaceKey{i % 2});
                ASSERT_NE(o, nullptr);
                ASSERT_GE(getRefCount(o), 1);
                o->release();
            }
        });
    }
    for (std::thread& t : pool)
        t.join();
    EXPECT_GT(g_raceMade.load(), 0);
    EXPECT_EQ(g_raceDestroyed.load(), g_raceMade.load());
}

} // namespace vl_test_UnknownTest
