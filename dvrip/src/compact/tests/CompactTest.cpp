// The compact framework: registration through the module initialiser, the
// three instance styles, default entries, and the login information
// compact's device type.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/local/IMagicBox.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/CompactFactory.h"
#include "dvrip/src/compact/LoginInfoCompact.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "infra/component/ChannelComponent.h"
#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {
namespace vl_test_CompactTest {

using Zolva2ProtocolCompact::ILoginInfoCompact;

// The query-configuration family: handlers look it up, nothing registers
// it.
class IUnregisteredCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create() = 0;
    };
    static const char* iid() { return "Zolva2ProtocolCompact::QueryConfigCompact"; }
};

template <class I>
Component::TComPtr<I> lookup()
{
    return Component::getLocalInstance<I>();
}

TEST(Compact, StaticCompactIsOneObjectThatOutlivesItsPointers)
{
    CoreTest::TempWorkDir dir;
    CoreTest::initLocalDevice(dir, 1);
    initCompactFactories();
    initCompactFactories();  // a second call changes nothing
    ILoginInfoCompact* first = nullptr;
    {
        Component::TComPtr<ILoginInfoCompact> a = lookup<ILoginInfoCompact>();
        Component::TComPtr<ILoginInfoCompact> b = lookup<ILoginInfoCompact>();
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_EQ(a.get(), b.get());
        first = a.get();
    }
    Component::TComPtr<ILoginInfoCompact> c = lookup<ILoginInfoCompact>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c.get(), first);
    Infra::CVersion v = c->getVersion();
    EXPECT_STREQ(v.name, "ILoginInfoCompact");

    // The device class of this device is "DVR": type 0.
    int32_t code = -1;
    EXPECT_TRUE(c->getDeviceType(code));
    EXPECT_EQ(code, 0);
    uint8_t loginCode = 0;
    EXPECT_TRUE(c->getLoginCode(loginCode));
    EXPECT_EQ(loginCode, 6);
    for (uint8_t t : {0, 4, 255})
        EXPECT_FALSE(c->checkLoginRestriction(t));

    // An entry the compact leaves alone.
    Infra::setLastError(0);
    EXPECT_FALSE(c->reserved9());
    EXPECT_EQ(Infra::getLastError(), 0x10030010u);
    // A family that the handlers ask for but that has no factory.
    EXPECT_FALSE(lookup<IUnregisteredCompact>());
}

TEST(Compact, DeviceTypeTableFirstMatchWins)
{
    struct Case {
        const char* deviceClass;
        bool found;
        int32_t code;
    } cases[] = {
        {"DVR", true, 0},
        {"HDVR-NVR", true, 0},  // both fragments occur: the first row wins
        {"NVR", true, 0x060000},
        {"PC", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        int32_t code = -1;
        EXPECT_EQ(CLoginInfoCompact::deviceTypeOfClass(c.deviceClass, code), c.found) << c.deviceClass;
        EXPECT_EQ(code, c.code) << c.deviceClass;
    }
}

// A family of the keyed style (as talkback): one compact per key while it
// is held; keys with a negative channel are refused.
struct FakeKey {
    int channel;
    int client;
    bool operator==(const FakeKey&) const = default;
};

class IKeyedFakeCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(FakeKey key) = 0;
    };
    static const char* iid() { return "Zolva2ProtocolCompact::IKeyedFakeCompact"; }
};

class CKeyedFakeCompact : public IKeyedFakeCompact {
public:
    explicit CKeyedFakeCompact(const FakeKey& key) : m_key(key) { ++alive; }
    ~CKeyedFakeCompact() override { --alive; }
    void destroy() override { delete this; }
    Infra::CVersion getVersion() override { return Infra::CVersion("CKeyedFakeCompact", 1, 0, 0, "", ""); }
    const FakeKey& key() const { return m_key; }
    static inline std::atomic<int> alive{0};

private:
    FakeKey m_key;
};

class CKeyedFakeFactory
    : public Zolva2ProtocolCompact::TKeyedCompactFactory<IKeyedFakeCompact, CKeyedFakeCompact, FakeKey> {
protected:
    bool acceptKey(const FakeKey& key) override { return key.channel >= 0; }
};

// A family of the map style (as PTZ): one compact per channel for the
// process's life; negative channels are refused.
class IMapFakeCompact : public Component::IUnknown {
public:
    class IFactory : public Component::IFactoryUnknown {
    public:
        virtual Component::IUnknown* create(int channel) = 0;
    };
    static const char* iid() { return "Zolva2ProtocolCompact::IMapFakeCompact"; }
};

class CMapFakeCompact : public IMapFakeCompact {
public:
    explicit CMapFakeCompact(int channel) : channel(channel) { ++made; }
    void destroy() override {}
    Infra::CVersion getVersion() override { return Infra::CVersion("CMapFakeCompact", 1, 0, 0, "", ""); }
    const int channel;
    static inline std::atomic<int> made{0};
};

class CMapFakeFactory : public Zolva2ProtocolCompact::TMapCompactFactory<IMapFakeCompact, CMapFakeCompact> {
public:
    Component::IUnknown* create(int channel) override
    {
        if (channel < 0)
            return nullptr;
        return compactFor(channel, [channel] { return new CMapFakeCompact(channel); });
    }
};

template <class I, class A>
Component::TComPtr<I> lookupWith(const A& argument)
{
    return Component::getComponentInstance<I>(argument, Component::ComSelChannelInfo());
}

TEST(Compact, KeyedCompactLivesWhileHeldAndPerKey)
{
    Component::initComponentFramework();
    CKeyedFakeFactory factory;
    uint32_t firstId = 0;
    {
        Component::TComPtr<IKeyedFakeCompact> a = lookupWith<IKeyedFakeCompact>(FakeKey{1, 7});
        Component::TComPtr<IKeyedFakeCompact> b = lookupWith<IKeyedFakeCompact>(FakeKey{1, 7});
        Component::TComPtr<IKeyedFakeCompact> other = lookupWith<IKeyedFakeCompact>(FakeKey{1, 8});
        ASSERT_TRUE(a);
        EXPECT_EQ(a.get(), b.get());
        ASSERT_TRUE(other);
        EXPECT_NE(other.get(), a.get());
        EXPECT_EQ(CKeyedFakeCompact::alive.load(), 2);
        EXPECT_FALSE(lookupWith<IKeyedFakeCompact>(FakeKey{-1, 7}));
        firstId = Component::getObjectId(a.get());
    }
    // The last release ended both; the key makes a fresh object.
    EXPECT_EQ(CKeyedFakeCompact::alive.load(), 0);
    Component::TComPtr<IKeyedFakeCompact> again = lookupWith<IKeyedFakeCompact>(FakeKey{1, 7});
    ASSERT_TRUE(again);
    EXPECT_NE(Component::getObjectId(again.get()), firstId);
    EXPECT_EQ(CKeyedFakeCompact::alive.load(), 1);
}

TEST(Compact, MapCompactIsMadeOncePerKeyAndKept)
{
    Component::initComponentFramework();
    CMapFakeFactory factory;
    // First requests for one key racing each other make one compact.
    std::vector<IMapFakeCompact*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = lookupWith<IMapFakeCompact>(3).get(); });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(CMapFakeCompact::made.load(), 1);
    ASSERT_NE(seen[0], nullptr);
    for (IMapFakeCompact* p : seen)
        EXPECT_EQ(p, seen[0]);
    // No pointer holds it now: the same object is handed out again.
    Component::TComPtr<IMapFakeCompact> three = lookupWith<IMapFakeCompact>(3);
    EXPECT_EQ(three.get(), seen[0]);
    Component::TComPtr<IMapFakeCompact> four = lookupWith<IMapFakeCompact>(4);
    ASSERT_TRUE(four);
    EXPECT_NE(four.get(), three.get());
    EXPECT_EQ(static_cast<CMapFakeCompact*>(four.get())->channel, 4);
    EXPECT_FALSE(lookupWith<IMapFakeCompact>(-1));
    EXPECT_EQ(CMapFakeCompact::made.load(), 2);
}

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
