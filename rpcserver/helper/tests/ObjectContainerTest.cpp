#include <atomic>

#include <gtest/gtest.h>

#include "infra/component/Unknown.h"
#include "rpcserver/helper/ObjectContainer.h"
#include "rpcserver/helper/tests/HelperFakes.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_ObjectContainerTest {

using Pointer = Component::TComPtr<Component::IUnknown>;

TEST(ObjectContainerTest, IdsAreSerialsAndEntriesHoldReferences)
{
    std::atomic<int> destroyed{0};
    TObjectContainer<Component::IUnknown> container;
    Pointer a(new Fakes::CFakeObject(&destroyed), nullptr);
    Pointer b(new Fakes::CFakeObject(&destroyed), nullptr);
    const uint32_t idA = container.add(a);
    const uint32_t idB = container.add(b);
    EXPECT_NE(idA, 0u);
    EXPECT_NE(idA, idB);
    // Never the address, not even its low 32 bits.
    EXPECT_EQ(idA, Component::getObjectId(a.get()));
    EXPECT_NE(idA, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.get())));
    EXPECT_EQ(container.add(Pointer()), 0u);
    EXPECT_EQ(container.size(), 2u);

    EXPECT_EQ(container.find(idB).get(), b.get());
    EXPECT_FALSE(container.find(0));
    EXPECT_FALSE(container.find(idB + 1000));

    a = Pointer();
    b = Pointer();
    EXPECT_EQ(destroyed.load(), 0);  // the container keeps both alive
    EXPECT_TRUE(container.remove(idA));
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_FALSE(container.remove(idA));
    EXPECT_FALSE(container.remove(0));
}

TEST(ObjectContainerTest, DuplicatesAreKeptAndRemovedOneAtATime)
{
    std::atomic<int> destroyed{0};
    TObjectContainer<Component::IUnknown> container;
    uint32_t id = 0;
    {
        Pointer a(new Fakes::CFakeObject(&destroyed), nullptr);
        id = container.add(a);
        EXPECT_EQ(container.add(a), id);
    }
    EXPECT_EQ(container.size(), 2u);
    EXPECT_TRUE(container.remove(id));
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_TRUE(container.find(id));
    EXPECT_TRUE(container.remove(id));
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(container.size(), 0u);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
