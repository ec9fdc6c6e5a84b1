#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "infra/component/Component.h"
#include "infra/component/ComponentError.h"
#include "infra/component/ComponentHelper.h"
#include "infra/component/ComponentModule.h"
#include "infra/component/tests/ComponentFakes.h"

namespace vl_test_LookupTest {

using namespace Zolva::Component;
using namespace Zolva::Component::Testing;
using Zolva::Infra::getErrorMessageString;
using Zolva::Infra::getLastError;
using Zolva::Infra::setLastError;

TEST(ComponentErrors, TextsAreRegisteredWithTheFirstFactoryExactlyAsWritten)
{
    EXPECT_EQ(getErrorMessageString(0x10030001), "");
    CFakeFactory factory("Local", FakeMode::fresh);
    const struct {
        uint32_t code;
        const char* text;
    } table[] = {
        {0x10030000, "Component error: interface not found!"},
        {0x10030001, "Component error: class not found!"},
        {0x10030002, "Component error: client not found!"},
        {0x10030003, "Component error: client not exist!"},
        {0x10030004, "Component error: not login yet!"},
        {0x10030005, "Component error: tring login!"},
        {0x10030006, "Component error: user's name not valid!"},
        {0x10030007, "Component error: password not valid!"},
        {0x10030008, "Component error: peer has been blocked!"},
        {0x10030009, "Component error: peer in blacklist!"},
        {0x1003000A, "Component error: user's name has been used!"},
        {0x1003000B, "Component error: too many connections!"},
        {0x1003000C, "Component error: no authority!"},
        {0x1003000D, "Component error: creating object failed!"},
        {0x1003000E, "Component error: getting instance failed!"},
        {0x1003000F, "Component error: login challenge!"},
        {0x10030010, ""},
        {0x10030011, ""},
        {0x10030015, "Component error: User or password not valid!"},
        {0x10030016, ""},
    };
    for (const auto& e : table)
        EXPECT_EQ(getErrorMessageString(static_cast<int>(e.code)), e.text) << std::hex << e.code;

    // A second call registers nothing again: a text changed since stays.
    Zolva::Infra::registerErrorMessage(0x10030001, "changed");
    registerComponentErrors();
    EXPECT_EQ(getErrorMessageString(0x10030001), "changed");
}

TEST(Registry, LastRegistrationWinsAndUnregisterLeavesANullEntry)
{
    auto first = std::make_unique<CFakeFactory>("Local", FakeMode::fresh);
    auto second = std::make_unique<CFakeFactory>("Local", FakeMode::fresh);
    IClient* client = nullptr;
    EXPECT_EQ(getComponentFactory<IFake>(localClassId, emptyServerInfo, client), second.get());

    second.reset();  // unregisters: the entry now holds null
    setLastError(0x1234);
    EXPECT_EQ(getComponentFactory<IFake>(localClassId, emptyServerInfo, client), nullptr);
    EXPECT_EQ(getLastError(), 0x1234u);
    EXPECT_FALSE(getLocalInstance<IFake>());
    EXPECT_EQ(getLastError(), 0x1234u);
}

TEST(Registry, ClassNamesMatchAsWholeTexts)
{
    CFakeFactory local("Local", FakeMode::fresh);
    CFakeFactory source("Local.StreamSource", FakeMode::fresh);
    IClient* client = nullptr;
    EXPECT_EQ(getComponentFactory<IFake>(ClassID("Local.StreamSource"), emptyServerInfo, client), &source);
    EXPECT_EQ(getComponentFactory<IFake>(ClassID("Local"), emptyServerInfo, client), &local);
    setLastError(0);
    EXPECT_EQ(getComponentFactory<IFake>(ClassID("Local.Other"), emptyServerInfo, client), nullptr);
    EXPECT_EQ(getLastError(), 0x10030001u);
}

// Which error each failing lookup leaves.
TEST(Lookup, FailuresLeaveTheirErrorCodes)
{
    CFakeFactory nullFactory("Local.Null", FakeMode::null);
    struct Case {
        const char* name;
        std::function<bool()> lookup;  // true when the result tests empty
        uint32_t code;
    };
    const Case cases[] = {
        {"interface not registered", [] { return !getLocalInstance<IOther>(); },
         0x10030000},
        {"class not registered",
         [] { return !getComponentInstance<IFake>(ClassID("Remote"), emptyServerInfo); }, 0x10030001},
        {"instance factory gives null",
         [] { return !getComponentInstance<IFake>(ClassID("Local.Null"), emptyServerInfo); }, 0x1003000E},
        {"object factory gives null",
         [] { return !createComponentObject<IFake>(ClassID("Local.Null"), emptyServerInfo); }, 0x1003000D},
        {"client by unknown id", [] { return !getComponentInstance<IClient>(42, localClassId, emptyServerInfo); },
         0x10030000},  // no client factory registered at all
    };
    for (const Case& c : cases) {
        setLastError(0);
        EXPECT_TRUE(c.lookup()) << c.name;
        EXPECT_EQ(getLastError(), c.code) << c.name;
    }
}

TEST(Lookup, SharedInstanceGivesEachTakerItsOwnReference)
{
    CFakeFactory factory("Local", FakeMode::shared);
    {
        TComPtr<IFake> a = getLocalInstance<IFake>();
        ASSERT_TRUE(a);
        EXPECT_EQ(a.getClient(), nullptr);
        EXPECT_EQ(getRefCount(a.get()), 3);  // the factory's two and a's
        TComPtr<IFake> b = getLocalInstance<IFake>();
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(getRefCount(a.get()), 4);
    }
    // The two holders gave back exactly what they took.
    EXPECT_EQ(getRefCount(factory.m_shared), 2);
    EXPECT_EQ(factory.destroyed.load(), 0);
}

TEST(Lookup, CreatedObjectKeepsTheFactorysCount)
{
    CFakeFactory factory("Local", FakeMode::fresh);
    TComPtr<IFake> a = createComponentObject<IFake>(localClassId, emptyServerInfo);
    TComPtr<IFake> b = createComponentObject<IFake>(localClassId, emptyServerInfo);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(getRefCount(a.get()), 1);
    a = TComPtr<IFake>();
    EXPECT_EQ(factory.destroyed.load(), 1);
}

TEST(Lookup, CreateArgumentsChooseTheFactoryOverload)
{
    CFakeFactory factory("Local", FakeMode::fresh);
    EXPECT_EQ(getComponentInstance<IFake>(5, localClassId, emptyServerInfo)->value(), 1005);
    EXPECT_EQ(getComponentInstance<IFake>(std::string("abc"), localClassId, emptyServerInfo)->value(), 2003);
    const char* name = "abcd";  // a text reaches the string form
    EXPECT_EQ(getComponentInstance<IFake>(name, localClassId, emptyServerInfo)->value(), 2004);
}

TEST(Lookup, FactoryCountAnswersOrLeavesTheOutArgument)
{
    int count = -1;
    EXPECT_FALSE(getFactoryCount<IFake>(count, localClassId, emptyServerInfo));
    EXPECT_EQ(count, -1);
    CFakeFactory factory("Local", FakeMode::fresh);
    EXPECT_TRUE(getFactoryCount<IFake>(count, localClassId, emptyServerInfo));
    EXPECT_EQ(count, 3);
}

TEST(Lookup, OnlyTheEmptyServerInfoObjectStaysLocal)
{
    CFakeClientFactory clients("Local");
    CFakeFactory factory("Local", FakeMode::shared);
    TComPtr<IFake> local = getLocalInstance<IFake>();
    EXPECT_TRUE(local);
    EXPECT_EQ(local.getClient(), nullptr);
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 0);

    // The same content in another object names a remote server: a lookup
    // client is made, logged in and owns the result.
    ServerInfo zeros{};
    TComPtr<IFake> remote = getComponentInstance<IFake>(localClassId, zeros);
    ASSERT_TRUE(remote);
    ASSERT_NE(remote.getClient(), nullptr);
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 1);
    EXPECT_EQ(clients.last->logins.load(), 1);
    EXPECT_TRUE(clientIsLogined(remote.getClient()));
    EXPECT_EQ(getRefCount(remote.getClient()), 1);  // the list's own reference went at first use
    EXPECT_EQ(Detail::getCurrentClientId(), 1);

    // A second lookup finds the logged-in client again.
    TComPtr<IFake> again = getComponentInstance<IFake>(localClassId, zeros);
    EXPECT_EQ(again.getClient(), remote.getClient());
    EXPECT_EQ(getRefCount(remote.getClient()), 2);
    EXPECT_EQ(clients.last->logins.load(), 1);

    remote = TComPtr<IFake>();
    again = TComPtr<IFake>();
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 0);
    EXPECT_EQ(clients.logouts.load(), 1);
    EXPECT_EQ(clients.destroyed.load(), 1);
}

TEST(Lookup, RemoteClientErrors)
{
    CFakeFactory factory("Local", FakeMode::shared);
    ServerInfo remote{};
    remote.address = "10.0.0.9";
    setLastError(0);
    EXPECT_FALSE(getComponentInstance<IFake>(localClassId, remote));
    EXPECT_EQ(getLastError(), 0x10030002u);  // no client factory of the type

    CFakeClientFactory clients("Local");
    clients.failCreate = true;
    setLastError(0);
    EXPECT_FALSE(getComponentInstance<IFake>(localClassId, remote));
    EXPECT_EQ(getLastError(), 0x10030003u);
}

TEST(Lookup, ClientInterfaceSkipsTheClientStepAndGivesTheWrapper)
{
    CFakeClientFactory clients("Local");
    ServerInfo remote{};
    remote.address = "10.0.0.9";
    IClient* client = nullptr;
    IFactoryUnknown* a = Detail::CComponentHelper::getComponentFactory("Client", localClassId, remote, client);
    IFactoryUnknown* b =
        Detail::CComponentHelper::getComponentFactory("Client", localClassId, emptyServerInfo, client);
    EXPECT_NE(dynamic_cast<IClientFactoryWrap*>(a), nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 0);
}

TEST(Lookup, FactoryByClientId)
{
    CFakeClientFactory clients("Local");
    CFakeFactory factory("Local", FakeMode::shared);
    IClient* client = nullptr;
    EXPECT_EQ(Detail::CComponentHelper::getComponentFactoryById(IFake::iid(), localClassId, -1, client), &factory);
    EXPECT_EQ(client, nullptr);

    setLastError(0x77);
    EXPECT_EQ(Detail::CComponentHelper::getComponentFactoryById(IFake::iid(), localClassId, 9, client), nullptr);
    EXPECT_EQ(getLastError(), 0x77u);

    TComPtr<IClient> login = getComponentInstance<IClient>(emptyServerInfo, localClassId, emptyServerInfo);
    ASSERT_TRUE(login);
    int id = 0;
    login->getID(id);
    EXPECT_EQ(Detail::CComponentHelper::getComponentFactoryById(IFake::iid(), localClassId, id, client), &factory);
    EXPECT_EQ(client, login.get());
    EXPECT_EQ(getRefCount(login.get()), 2);
    Detail::releaseUnknown(client);
}

TEST(ComponentModule, InitialiserRegistersTheTextsWithoutAnyFactory)
{
    initComponentFramework();
    initComponentFramework();
    EXPECT_EQ(getErrorMessageString(0x10030000), "Component error: interface not found!");
    EXPECT_EQ(CClientInstanceList::instance()->clientCount(), 0);
}

} // namespace vl_test_LookupTest
