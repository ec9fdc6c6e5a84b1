#include "infra/memory/SharedPtr.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "infra/memory/ScopedArray.h"

namespace vl_test_SharedPtrTest {
namespace {

using Zolva::Memory::scoped_array;
using Zolva::Memory::TSharedPtr;
using Zolva::Memory::XArrayDeleter;

// Counts live objects and deletions, so each test sees exactly when and how
// often an object goes.
struct Tracked {
    static inline int alive = 0;
    static inline int deleted = 0;
    int value;
    explicit Tracked(int v = 0) : value(v) { ++alive; }
    virtual ~Tracked()
    {
        --alive;
        ++deleted;
    }
};

struct Derived : Tracked {
    static inline int derivedDeleted = 0;
    Derived() : Tracked(7) {}
    ~Derived() override { ++derivedDeleted; }
};

// Not polymorphic: only a block built from Plain itself deletes it rightly.
struct Plain {
    static inline int deleted = 0;
    ~Plain() { ++deleted; }
};

struct CountingDeleter {
    int* calls;
    void operator()(Tracked* p) const
    {
        ++*calls;
        delete p;
    }
};

class SharedPtr : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tracked::alive = 0;
        Tracked::deleted = 0;
    }
};

TEST_F(SharedPtr, EmptyPointerHoldsNothing)
{
    {
        TSharedPtr<Tracked> p;
        EXPECT_EQ(p.get(), nullptr);
        EXPECT_FALSE(p);
        EXPECT_TRUE(!p);
        EXPECT_EQ(p.use_count(), 0);
        TSharedPtr<Tracked> q(p);
        EXPECT_EQ(q.use_count(), 0);
        TSharedPtr<Tracked> r(0);
        EXPECT_FALSE(r);
    }
    EXPECT_EQ(Tracked::deleted, 0);
}

TEST_F(SharedPtr, LastHolderDeletesOnce)
{
    {
        TSharedPtr<Tracked> a(new Tracked(3));
        EXPECT_EQ(a.use_count(), 1);
        {
            TSharedPtr<Tracked> b(a);
            EXPECT_EQ(a.use_count(), 2);
            EXPECT_EQ(b->value, 3);
            EXPECT_EQ((*b).value, 3);
            EXPECT_TRUE(a == b);
        }
        EXPECT_EQ(Tracked::deleted, 0);
        EXPECT_EQ(a.use_count(), 1);
    }
    EXPECT_EQ(Tracked::deleted, 1);
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(SharedPtr, AssignmentMovesCountsBetweenBlocks)
{
    TSharedPtr<Tracked> a(new Tracked(1));
    TSharedPtr<Tracked> b(a);
    TSharedPtr<Tracked> c(new Tracked(2));

    b = a; // same block: no change
    EXPECT_EQ(a.use_count(), 2);
    b = b;
    EXPECT_EQ(a.use_count(), 2);

    c = a; // the old object of c goes
    EXPECT_EQ(Tracked::deleted, 1);
    EXPECT_EQ(a.use_count(), 3);

    a = TSharedPtr<Tracked>();
    b = TSharedPtr<Tracked>();
    EXPECT_EQ(Tracked::deleted, 1);
    EXPECT_EQ(c->value, 1);
    c = TSharedPtr<Tracked>();
    EXPECT_EQ(Tracked::deleted, 2);
}

TEST_F(SharedPtr, ResetAndSwap)
{
    TSharedPtr<Tracked> a(new Tracked(1));
    TSharedPtr<Tracked> a2(a);
    TSharedPtr<Tracked> b(new Tracked(2));

    a.swap(b);
    EXPECT_EQ(a->value, 2);
    EXPECT_EQ(b->value, 1);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 2);

    a.reset(new Tracked(3));
    EXPECT_EQ(Tracked::deleted, 1); // the object of value 2
    EXPECT_EQ(a->value, 3);

    b.reset(0);
    EXPECT_FALSE(b);
    EXPECT_EQ(Tracked::deleted, 1); // a2 still holds value 1
    a2.reset(static_cast<Tracked*>(nullptr));
    EXPECT_EQ(Tracked::deleted, 2);
}

TEST_F(SharedPtr, ConvertedPointerDeletesTheBuiltType)
{
    {
        TSharedPtr<Tracked> base(new Derived);
        EXPECT_EQ(base->value, 7);
        TSharedPtr<Derived> back = Zolva::Memory::dynamic_pointer_cast<Derived>(base);
        ASSERT_TRUE(back);
        EXPECT_EQ(base.use_count(), 2);
        TSharedPtr<Tracked> up(back);
        EXPECT_EQ(base.use_count(), 3);
    }
    EXPECT_EQ(Derived::derivedDeleted, 1);

    {
        TSharedPtr<void> opaque(new Plain);
        EXPECT_TRUE(opaque);
    }
    EXPECT_EQ(Plain::deleted, 1);
}

TEST_F(SharedPtr, DeleterIsFoundByItsType)
{
    unsigned char* bytes = new unsigned char[16];
    TSharedPtr<unsigned char> array(bytes, XArrayDeleter());
    EXPECT_NE(Zolva::Memory::get_deleter<XArrayDeleter>(array), nullptr);
    EXPECT_EQ(Zolva::Memory::get_deleter<CountingDeleter>(array), nullptr);

    TSharedPtr<Tracked> plain(new Tracked);
    EXPECT_EQ(Zolva::Memory::get_deleter<XArrayDeleter>(plain), nullptr);

    int calls = 0;
    {
        TSharedPtr<Tracked> p(new Tracked, CountingDeleter{&calls});
        TSharedPtr<Tracked> q(p);
        CountingDeleter* d = Zolva::Memory::get_deleter<CountingDeleter>(q);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->calls, &calls);
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(SharedPtr, CopiesOnManyThreadsDeleteOnce)
{
    TSharedPtr<Tracked> shared(new Tracked);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
            }
            for (int i = 0; i < 20000; ++i) {
                TSharedPtr<Tracked> copy(shared);
                TSharedPtr<Tracked> other;
                other = copy;
            }
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared.use_count(), 1);
    EXPECT_EQ(Tracked::deleted, 0);
    shared.reset();
    EXPECT_EQ(Tracked::deleted, 1);
}

TEST_F(SharedPtr, MisuseRaisesTheAssertion)
{
    TSharedPtr<Tracked> empty;
    EXPECT_DEATH(empty->value = 1, "assertion \\(px != 0\\) failed");
    EXPECT_DEATH((*empty).value = 1, "assertion \\(px != 0\\) failed");

    Tracked* raw = new Tracked;
    TSharedPtr<Tracked> p(raw);
    EXPECT_DEATH(p.reset(raw), "assertion \\(p == 0 \\|\\| p != px\\) failed");
}

struct Element {
    static inline int deleted = 0;
    int v = 5;
    ~Element() { ++deleted; }
};

TEST(ScopedArray, OwnsAndIndexesTheArray)
{
    {
        scoped_array<Element> a(new Element[3]);
        a[2].v = 9;
        EXPECT_EQ(a.get()[2].v, 9);
        EXPECT_EQ(a[0].v, 5);
        a.reset(new Element[2]);
        EXPECT_EQ(Element::deleted, 3);
        EXPECT_DEATH(a[-1].v = 0, "assertion \\(i >= 0\\) failed");
        scoped_array<Element> none;
        EXPECT_DEATH(none[0].v = 0, "assertion \\(px != 0\\) failed");
    }
    EXPECT_EQ(Element::deleted, 5);
}

} // namespace
} // namespace vl_test_SharedPtrTest
