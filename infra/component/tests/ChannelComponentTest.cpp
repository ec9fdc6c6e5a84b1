#include <gtest/gtest.h>

#include <string>

#include "infra/component/ChannelComponent.h"
#include "infra/component/ClassName.h"
#include "infra/component/tests/ComponentFakes.h"

namespace vl_test_ChannelComponentTest {
namespace {

using namespace Zolva::Component;
using namespace Zolva::Component::Testing;
using Zolva::Infra::getLastError;
using Zolva::Infra::setLastError;

TEST(ClassName, NamesAndChannelServers)
{
    EXPECT_EQ(makeClassName("Local", "StreamSource"), "Local.StreamSource");
    EXPECT_EQ(makeClassName("Local", ""), "Local");
    EXPECT_EQ(makeClassName("", "x"), ".x");
    EXPECT_EQ(getClassNameOf("Ptz"), "Local");
    EXPECT_EQ(getClassNameOf(nullptr), "");
    for (int channel : {-1, 0, 100}) {
        std::string cls = "before";
        ServerInfo info{};
        info.port = 99;
        EXPECT_TRUE(getServerInfoByChannel(channel, cls, info));
        EXPECT_EQ(cls, "Local");
        EXPECT_EQ(info.port, 99);
    }
}

class ChannelLookup : public ::testing::Test {
protected:
    CFakeClientFactory clients{"Local"};
    CFakeFactory shared{"Local", FakeMode::shared};
    CFakeFactory sub{"Local.Sub", FakeMode::fresh};
};

TEST_F(ChannelLookup, DefaultSelectionIsTheLocalLookup)
{
    for (int channel : {-1, 0, 7}) {
        TComPtr<IFake> p = getComponentInstance<IFake>(ComSelChannelInfo(channel, nullptr, -1));
        ASSERT_TRUE(p);
        EXPECT_EQ(p.get(), shared.m_shared);
        EXPECT_EQ(p.getClient(), nullptr);
    }
    TComPtr<IFake> d = getComponentInstance<IFake>(ComSelChannelInfo());
    EXPECT_EQ(d.get(), shared.m_shared);
    // Every create form reaches the factory.
    EXPECT_EQ(getComponentInstance<IFake>(4, ComSelChannelInfo())->value(), 1004);
    EXPECT_EQ(createComponentObject<IFake>(std::string("ab"), ComSelChannelInfo())->value(), 2002);
}

TEST_F(ChannelLookup, SubClassSelectsItsFactory)
{
    TComPtr<IFake> a = createComponentObject<IFake>(ComSelChannelInfo(-1, "Sub", -1));
    TComPtr<IFake> b = createComponentObject<IFake>(ComSelChannelInfo(-1, "Sub", -1));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(sub.creates.load(), 2);
    setLastError(0);
    EXPECT_FALSE(getComponentInstance<IFake>(ComSelChannelInfo(-1, "None", -1)));
    EXPECT_EQ(getLastError(), 0x10030001u);
}

TEST_F(ChannelLookup, ClientIdMakesTheLoginsClientTheOwner)
{
    TComPtr<IClient> login = getComponentInstance<IClient>(emptyServerInfo, localClassId, emptyServerInfo);
    int id = 0;
    login->getID(id);
    ASSERT_EQ(getRefCount(login.get()), 1);
    Detail::resetCurrentClient();
    TComPtr<IFake> plain = getComponentInstance<IFake>(ComSelChannelInfo());
    const int before = getRefCount(plain.get());
    {
        TComPtr<IFake> p = getComponentInstance<IFake>(ComSelChannelInfo(-1, nullptr, id));
        ASSERT_TRUE(p);
        EXPECT_EQ(p.getClient(), login.get());
        EXPECT_EQ(getRefCount(login.get()), 2);
        EXPECT_EQ(getRefCount(p.get()), before + 1);
        p->value();
        EXPECT_EQ(Detail::getCurrentClientId(), id);
    }
    EXPECT_EQ(getRefCount(login.get()), 1);

    // A failed lookup holds no client.
    TComPtr<IFake> none = getComponentInstance<IFake>(ComSelChannelInfo(-1, "None", id));
    EXPECT_FALSE(none);
    EXPECT_EQ(none.getClient(), nullptr);
    EXPECT_EQ(getRefCount(login.get()), 1);

    // An unknown client id still gives the component, without an owner.
    setLastError(0);
    TComPtr<IFake> orphan = getComponentInstance<IFake>(ComSelChannelInfo(-1, nullptr, id + 50));
    EXPECT_TRUE(orphan);
    EXPECT_EQ(orphan.getClient(), nullptr);
    EXPECT_EQ(getLastError(), 0x1003000Eu);
}

} // namespace
} // namespace vl_test_ChannelComponentTest
