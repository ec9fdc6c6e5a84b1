#include <gtest/gtest.h>

#include <atomic>
#include <type_traits>

#include "infra/component/ComPtr.h"
#include "infra/component/Component.h"
#include "infra/component/tests/ComponentFakes.h"

namespace vl_test_ComPtrTest {
namespace {

using namespace Zolva::Component;
using namespace Zolva::Component::Testing;

static_assert(!std::is_convertible_v<TComPtr<IFake>, int>, "tests as a boolean only");

// A component and a listed client held by the test, each at count 1.
class ComPtrFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        object = new CFake(&destroyed);
        client = static_cast<IClient*>(
            Detail::takeCreatedObject(Detail::getClientFactoryWrap(&clients)->create(emptyServerInfo)));
    }
    std::atomic<int> destroyed{0};
    CFakeClientFactory clients{"Local"};
    CFake* object = nullptr;
    IClient* client = nullptr;
};

TEST_F(ComPtrFixture, EmptyPointer)
{
    {
        TComPtr<IFake> p;
        EXPECT_FALSE(p);
        EXPECT_TRUE(!p);
        EXPECT_EQ(p.get(), nullptr);
        EXPECT_EQ(get_pointer(p), nullptr);
    }
    {
        // A null interface with a client tests empty and gives the client back.
        TComPtr<IFake> p(static_cast<IFake*>(nullptr), client);
        EXPECT_FALSE(p);
    }
    EXPECT_EQ(clients.destroyed.load(), 1);
    object->release();
}

TEST_F(ComPtrFixture, CopyAssignSwapResetCountInterfaceAndClient)
{
    TComPtr<IFake> p(object, client);
    {
        TComPtr<IFake> copy(p);
        EXPECT_EQ(getRefCount(object), 2);
        EXPECT_EQ(getRefCount(client), 2);
    }
    EXPECT_EQ(getRefCount(object), 1);
    EXPECT_EQ(getRefCount(client), 1);

    TComPtr<IFake>& self = p;
    p = self;
    TComPtr<IFake> same(p);
    p = same;  // the same component: never passes through 0
    EXPECT_EQ(getRefCount(object), 2);
    EXPECT_EQ(destroyed.load(), 0);

    TComPtr<IFake> other;
    other.swap(p);
    p.swap(p);
    EXPECT_EQ(getRefCount(object), 2);
    EXPECT_FALSE(p);
    EXPECT_EQ(other.get(), object);

    CFake* next = new CFake(&destroyed);
    same = TComPtr<IFake>();
    other.reset(next);
    EXPECT_EQ(other.getClient(), nullptr);
    EXPECT_EQ(destroyed.load(), 1);         // the old interface went back
    EXPECT_EQ(clients.destroyed.load(), 1);  // and so did the old client
}

TEST_F(ComPtrFixture, ArrowRecordsTheOwningClient)
{
    Detail::resetCurrentClient();
    TComPtr<IFake> noClient(object, nullptr);
    object->addRef();
    TComPtr<IFake> withClient(object, client);
    noClient->value();
    EXPECT_EQ(Detail::getCurrentClientId(), 0);
    withClient->value();
    EXPECT_EQ(Detail::getCurrentClientId(), 1);
    noClient->value();  // keeps what the previous call recorded
    EXPECT_EQ(Detail::getCurrentClientId(), 1);
    EXPECT_EQ(noClient.get(), withClient.get());
}

TEST_F(ComPtrFixture, CastingConstructorChecksTheType)
{
    TComPtr<IOther> wrong(static_cast<IUnknown*>(object), nullptr);
    EXPECT_FALSE(wrong);
    EXPECT_EQ(destroyed.load(), 1);  // the rejected reference was given back
    TComPtr<IFake> none(static_cast<IUnknown*>(nullptr), nullptr);
    EXPECT_FALSE(none);
    Detail::releaseUnknown(client);
}

TEST_F(ComPtrFixture, ClientPointerReleasesThroughTheClientList)
{
    {
        TComPtr<IClient> p(client, nullptr);
        EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 1);
    }
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 0);
    EXPECT_EQ(clients.logouts.load(), 1);
    object->release();
}

TEST(ComPtrDeath, CallThroughAnEmptyPointerStops)
{
    TComPtr<IFake> p;
    EXPECT_DEATH(p->value(), "m_ptr != NULL");
}

} // namespace
} // namespace vl_test_ComPtrTest
