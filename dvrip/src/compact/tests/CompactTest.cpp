// The compact framework: registration through the module initialiser, the
// static instance style, default entries, and the login information
// compact's device type.
#include <gtest/gtest.h>
#include <cstdio>

#include "app/local/IMagicBox.h"
#include "dvrip/src/compact/CompactFactories.h"
#include "dvrip/src/compact/IControlDeviceCompact.h"
#include "dvrip/src/compact/LoginInfoCompact.h"
#include "dvrip/src/tests/CoreTestSupport.h"
#include "infra/component/Component.h"
#include "infra/infra3/Error.h"
#include "infra/infra3/Version.h"

namespace Zolva {
namespace DVRIP {
namespace {

using Zolva2ProtocolCompact::ILoginInfoCompact;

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
    // A family without a factory in this build.
    EXPECT_FALSE(lookup<Zolva2ProtocolCompact::IControlDeviceCompact>());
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

}  // namespace
}  // namespace DVRIP
}  // namespace Zolva
