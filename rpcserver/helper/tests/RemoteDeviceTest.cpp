#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <json/value.h>

#include "infra/component/ComponentModule.h"
#include "infra/utils/JsonRead.h"
#include "rpcserver/helper/RemoteDeviceImp.h"
#include "rpcserver/helper/tests/HelperFakes.h"

namespace Zolva {
namespace RPCServer {
namespace vl_test_RemoteDeviceTest {

Json::Value J(const char* text)
{
    Json::Value v;
    EXPECT_TRUE(Utils::jsonParse(text, v)) << text;
    return v;
}

struct Filled {
    bool ok = false;
    std::string cls;
    int port = -1;
};

Filled fill(const char* config)
{
    Component::ServerInfo info{};
    Filled f;
    f.ok = CRemoteDeviceImp::instance()->fillFromConfig(J(config), info, f.cls);
    f.port = info.port;
    CRemoteDeviceImp::instance()->freeServerInfo(info);
    EXPECT_EQ(info.address, nullptr);
    EXPECT_EQ(info.password, nullptr);
    return f;
}

TEST(RemoteDeviceTest, ValidationAndPortChoice)
{
    const char* base = R"("Address":"10.0.0.9","UserName":"u","Password":"p")";
    struct Case {
        std::string config;
        bool ok;
        const char* cls;
        int port;
    } cases[] = {
        {std::string("{") + base + R"(,"Enable":true,"ProtocolType":"Private","Port":37777,"HttpPort":80})",
         true, "Zolva2", 37777},
        {std::string("{") + base + R"(,"Enable":true,"ProtocolType":"Onvif","Port":37777,"HttpPort":80})",
         true, "Onvif", 80},
        {std::string("{") + base + R"(,"Enable":true,"ProtocolType":"Zolva3","Port":0,"HttpPort":80})",
         true, "Zolva3", 0},
        {std::string("{") + base + R"(,"Enable":1,"ProtocolType":"Onvif","Port":1})", false, "", 0},
        {std::string("{") + base + R"(,"Enable":false,"ProtocolType":"Onvif","Port":1})", false, "", 0},
        {std::string("{") + base + R"(,"Enable":true,"ProtocolType":"Onvif","Port":0,"HttpPort":0})", false, "", 0},
        {std::string("{") + base + R"(,"Enable":true,"ProtocolType":"Onvif","Port":"80"})", false, "", 0},
        {std::string("{") + base + R"(,"Enable":true,"ProtocolType":"","Port":1})", false, "", 0},
        {R"({"Address":"","UserName":"u","Password":"p","Enable":true,"ProtocolType":"Onvif","Port":1})", false,
         "", 0},
        {R"({"Address":"a","UserName":"u","Password":7,"Enable":true,"ProtocolType":"Onvif","Port":1})", false,
         "", 0},
        {"[1,2]", false, "", 0},
        {"null", false, "", 0},
    };
    for (const Case& c : cases) {
        Filled f = fill(c.config.c_str());
        EXPECT_EQ(f.ok, c.ok) << c.config;
        if (c.ok) {
            EXPECT_EQ(f.cls, c.cls) << c.config;
            EXPECT_EQ(f.port, c.port) << c.config;
        }
    }
}

TEST(RemoteDeviceTest, AsksTheRemoteDeviceManagerComponent)
{
    Component::initComponentFramework();
    Component::ServerInfo info{};
    std::string cls;
    // No component registered: the request is served without a remote client.
    EXPECT_FALSE(CRemoteDeviceImp::instance()->getRemoteDeviceInfo("dev1", Component::localClassId,
                                                                   Component::emptyServerInfo, info, cls));
    EXPECT_FALSE(CRemoteDeviceImp::instance()->getRemoteDeviceInfo("dev1", Component::localClassId, -1, info, cls));

    Fakes::CFakeRemoteDeviceManagerFactory factory;
    Fakes::CFakeRemoteDeviceManager::answer() = J(R"({"Enable":true,"Address":"192.168.1.8","Port":37777,)"
                                                 R"("HttpPort":80,"ProtocolType":"Private","UserName":"admin",)"
                                                 R"("Password":"secret"})");
    EXPECT_FALSE(CRemoteDeviceImp::instance()->getRemoteDeviceInfo(nullptr, Component::localClassId,
                                                                   Component::emptyServerInfo, info, cls));
    EXPECT_FALSE(CRemoteDeviceImp::instance()->getRemoteDeviceInfo("other", Component::localClassId,
                                                                   Component::emptyServerInfo, info, cls));
    ASSERT_TRUE(CRemoteDeviceImp::instance()->getRemoteDeviceInfo("dev1", Component::localClassId,
                                                                  Component::emptyServerInfo, info, cls));
    EXPECT_STREQ(info.address, "192.168.1.8");
    EXPECT_STREQ(info.userName, "admin");
    EXPECT_STREQ(info.password, "secret");
    EXPECT_EQ(info.port, 37777);
    EXPECT_EQ(cls, "Zolva2");
    CRemoteDeviceImp::instance()->freeServerInfo(info);

    cls.clear();
    ASSERT_TRUE(CRemoteDeviceImp::instance()->getRemoteDeviceInfo("dev1", Component::localClassId, -1, info, cls));
    EXPECT_EQ(cls, "Zolva2");
    CRemoteDeviceImp::instance()->freeServerInfo(info);
}

} // namespace
} // namespace RPCServer
} // namespace Zolva
